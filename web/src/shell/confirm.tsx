// A yes/no question in a small dialog; "no" is the safe default.
import type { ReactNode } from "react";
import { Dialog } from "./dialog";
import { useTexts } from "./language";

export function ConfirmDialog({
  message,
  yes,
  onYes,
  onNo,
  danger = false,
  extra,
}: {
  message: ReactNode;
  /** The label of the yes button (default `common.confirm`). */
  yes?: string;
  onYes: () => void;
  onNo: () => void;
  danger?: boolean;
  /** A further button between no and yes. */
  extra?: ReactNode;
}) {
  const { t } = useTexts();
  return (
    <Dialog
      title={t("common.confirm")}
      size="sm"
      onClose={onNo}
      footer={
        <>
          <button type="button" className="btn-ghost" data-autofocus onClick={onNo}>
            {t("common.cancel")}
          </button>
          {extra}
          <button type="button" className={danger ? "btn-danger" : "btn-gold"} onClick={onYes}>
            {yes ?? t("common.confirm")}
          </button>
        </>
      }
    >
      <div className="confirm-text">{message}</div>
    </Dialog>
  );
}
