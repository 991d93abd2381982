// The About and change-password dialogs of the user card.
import { useState, type FormEvent } from "react";
import { useApp } from "./app_context";
import { Dialog, DialogCancel } from "./dialog";
import { Field, FormError } from "./form_parts";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { Logo } from "./logo";
import { Ltr } from "./ltr";

export const APP_VERSION = "0.2.0";
/** The vendor's WhatsApp contact (international form, digits only), a build-time setting. */
export const VENDOR_WHATSAPP: string = __QANTEL_VENDOR_WHATSAPP__;

export function AboutDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTexts();
  return (
    <Dialog title={t("about.title")} size="sm" onClose={onClose}>
      <div className="about">
        <Logo size={84} />
        <div className="about-name">{t("app.name")}</div>
        <Ltr className="about-version">{`v${APP_VERSION}`}</Ltr>
        <p>{t("about.body")}</p>
        <a
          className="btn-whatsapp"
          href={`https://wa.me/${VENDOR_WHATSAPP}`}
          target="_blank"
          rel="noopener noreferrer"
        >
          <Icon name="whatsapp" />
          {t("about.contact")}
          <Ltr>{`+${VENDOR_WHATSAPP}`}</Ltr>
        </a>
        <p className="about-thanks">{t("about.thanks")}</p>
      </div>
    </Dialog>
  );
}

export function ChangePasswordDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTexts();
  const { run } = useApp();
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirm, setConfirm] = useState("");
  const [mismatch, setMismatch] = useState(false);

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (next !== confirm) {
      setMismatch(true);
      return;
    }
    setMismatch(false);
    const done = await run(async (api) => {
      await api.changeOwnPassword({ current, next });
      return true;
    }, t("common.saved"));
    if (done) onClose();
  };

  return (
    <Dialog
      title={t("auth.change_password")}
      size="sm"
      onClose={onClose}
      dirty={current !== "" || next !== "" || confirm !== ""}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="change-password" className="btn-gold">
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="change-password" onSubmit={save}>
        <Field label={t("auth.current_password")} type="password" value={current} onChange={(e) => setCurrent(e.target.value)} autoComplete="current-password" />
        <Field label={t("auth.new_password")} hint={t("auth.min_chars")} type="password" value={next} onChange={(e) => setNext(e.target.value)} autoComplete="new-password" />
        <Field label={t("auth.confirm_password")} type="password" value={confirm} onChange={(e) => setConfirm(e.target.value)} autoComplete="new-password" />
        {mismatch && <FormError>{t("auth.mismatch")}</FormError>}
      </form>
    </Dialog>
  );
}
