// Other devices on the shop's network: the switch, the address and
// certificate code, pairing codes, and the paired devices.
import { useEffect, useState } from "react";
import type { LanTools } from "../../api";
import { formatDateTime } from "../../core/units";
import { CheckBox, type Column, ConfirmDialog, Ltr, Table, useAction, useData, useTexts, useToast } from "../../shell";
import { groupFingerprint } from "./settings_tabs";

type LanInfo = Awaited<ReturnType<LanTools["start"]>>;
type Device = Awaited<ReturnType<LanTools["devices"]>>[number];

export function DevicesTab({ lan }: { lan: LanTools }) {
  const { t, errText } = useTexts();
  const toast = useToast();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [info, setInfo] = useState<LanInfo | null>(() => lan.info());
  const [code, setCode] = useState<{ code: string; expires: number } | null>(null);
  const [revoking, setRevoking] = useState<Device | null>(null);
  const { data: devices, reload } = useData<Device[]>(() => lan.devices(), [lan], []);
  const switching = useAction();

  useEffect(() => {
    let live = true;
    void (async () => {
      const on = await lan.isEnabled();
      if (!live) return;
      setEnabled(on);
      if (!on) return;
      try {
        const started = await lan.start();
        if (live) setInfo(started);
      } catch (err) {
        console.error(err);
        if (live) setInfo(null);
      }
    })();
    return () => {
      live = false;
    };
  }, [lan]);

  // A code disappears by itself at its expiry time.
  useEffect(() => {
    if (!code) return;
    const timer = setTimeout(() => setCode(null), Math.max(0, code.expires - Date.now()));
    return () => clearTimeout(timer);
  }, [code]);

  const toggle = (on: boolean) =>
    switching.act(async () => {
      try {
        const answer = await lan.setEnabled(on);
        setEnabled(on);
        setInfo(answer);
        setCode(null);
      } catch (err) {
        toast(errText(err), "error");
      }
    });

  const revoke = async (device: Device) => {
    setRevoking(null);
    try {
      await lan.revoke(device.id);
      reload();
    } catch (err) {
      toast(errText(err), "error");
    }
  };

  if (enabled === null) return null;

  const columns: Column<Device>[] = [
    { key: "name", header: t("lan.device_name"), cell: (d) => d.name },
    { key: "paired", header: t("lan.paired_at"), cell: (d) => <Ltr>{formatDateTime(d.created_at)}</Ltr> },
    { key: "seen", header: t("lan.last_seen"), cell: (d) => (d.last_seen ? <Ltr>{formatDateTime(d.last_seen)}</Ltr> : "—") },
    {
      key: "revoke",
      header: "",
      cell: (d) => (
        <button type="button" className="btn-ghost" aria-label={`${t("lan.revoke")} · ${d.name}`} onClick={() => setRevoking(d)}>
          {t("lan.revoke")}
        </button>
      ),
    },
  ];

  return (
    <div className="devices">
      <section className="settings-card" aria-labelledby="lan-title">
        <h2 id="lan-title">{t("lan.title")}</h2>
        <p className="muted">{t("lan.intro")}</p>
        <CheckBox label={t("lan.enable")} checked={enabled} onChange={(on) => void toggle(on)} />
        {enabled && !info && <p className="notice-amber">{t("lan.not_running")}</p>}
        {enabled && info && (
          <div className="card-grid two">
            <div className="lan-box" aria-label={t("lan.address")}>
              <h3>{t("lan.address")}</h3>
              {info.urls.map((url) => (
                <p key={url} className="lan-url">
                  <Ltr>{url}</Ltr>
                </p>
              ))}
              <h3>{t("lan.fingerprint")}</h3>
              <p className="lan-fingerprint">
                <Ltr>{groupFingerprint(info.fingerprint)}</Ltr>
              </p>
            </div>
            <div className="lan-box">
              {code ? (
                <>
                  <h3>{t("lan.code_valid")}</h3>
                  <p className="lan-code">
                    <Ltr>{code.code}</Ltr>
                  </p>
                </>
              ) : (
                <button type="button" className="btn-gold" onClick={() => setCode(lan.newPairCode())}>
                  + {t("lan.add_device")}
                </button>
              )}
              <ol>
                <li>{t("lan.step1")}</li>
                <li>{t("lan.step2")}</li>
                <li>{t("lan.step3")}</li>
              </ol>
            </div>
          </div>
        )}
      </section>
      <section className="settings-card" aria-labelledby="lan-devices">
        <h2 id="lan-devices">{t("lan.devices")}</h2>
        <Table columns={columns} rows={devices} rowKey={(d) => d.id} empty={t("lan.no_devices")} />
      </section>
      {revoking && (
        <ConfirmDialog
          danger
          yes={t("lan.revoke")}
          message={t("lan.revoke_confirm", { name: revoking.name })}
          onYes={() => void revoke(revoking)}
          onNo={() => setRevoking(null)}
        />
      )}
    </div>
  );
}
