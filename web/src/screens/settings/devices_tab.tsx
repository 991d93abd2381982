// The devices tab of the main station: the LAN switch, the listener's
// addresses and certificate code, pairing codes, and the paired devices.
import { useCallback, useEffect, useState } from "react";
import type { LanInfo, PairCode, PairedDevice } from "../../api";
import { formatDateTime } from "../../core/units";
import { Dialog, Ltr, RowActions, Table, useApp, useTexts, useToast, type Column } from "../../shell";
import "./settings.css";

/** The paired-devices list is read again this often while the tab is open (new pairings, sign-ins). */
const DEVICES_REFRESH_MS = 10_000;
/** While a code is shown, the main station is asked this often whether it can still pair. */
const CODE_CHECK_MS = 1000;

/** A shown code that can no longer pair a device: used by one, or run out. */
type Spent = "used" | "expired";

/** "ABCDEFGHJKMNPQRS" as "ABCD EFGH JKMN PQRS". */
export function fingerprintGroups(fingerprint: string): string {
  return (fingerprint.replace(/[^0-9A-Za-z]/g, "").match(/.{1,4}/g) ?? []).join(" ");
}

export function DevicesTab() {
  const { api: lan, errText } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [info, setInfo] = useState<LanInfo | null>(null);
  const [code, setCode] = useState<PairCode | null>(null);
  const [spent, setSpent] = useState<Spent | null>(null);
  const [devices, setDevices] = useState<PairedDevice[]>([]);
  const [busy, setBusy] = useState(false);
  const [asking, setAsking] = useState<PairedDevice | null>(null);

  const reloadDevices = useCallback(
    () =>
      lan.listDevices().then(
        (rows) => setDevices(rows),
        (err: unknown) => toast(errText(err), "error"),
      ),
    [lan, toast, errText],
  );

  useEffect(() => {
    let live = true;
    lan.lanState().then(
      ({ enabled: on, info: running }) => {
        if (!live) return;
        setEnabled(on);
        setInfo(running);
        // Starts the listener, or takes the running one's relay over for this page.
        if (on) lan.startLan().then((answer) => live && setInfo(answer), () => live && setInfo(null));
      },
      (err: unknown) => toast(errText(err), "error"),
    );
    void reloadDevices();
    const timer = setInterval(() => void reloadDevices(), DEVICES_REFRESH_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [lan, reloadDevices, toast, errText]);

  // The shown code is marked spent the moment it is: at its expiry, or once
  // the main station no longer holds it (a device paired with it).
  useEffect(() => {
    if (!code || spent) return;
    const expiry = setTimeout(() => setSpent("expired"), Math.max(0, code.expires - Date.now()));
    const check = setInterval(() => {
      lan.currentPairCode().then(
        (live) => {
          if (live?.code === code.code) return;
          setSpent(Date.now() > code.expires ? "expired" : "used");
          void reloadDevices();
        },
        () => {},
      );
    }, CODE_CHECK_MS);
    return () => {
      clearTimeout(expiry);
      clearInterval(check);
    };
  }, [code, spent, lan, reloadDevices]);

  const newCode = () =>
    lan.newPairCode().then(
      (made) => {
        setCode(made);
        setSpent(null);
      },
      (err: unknown) => toast(errText(err), "error"),
    );

  const toggle = async (on: boolean) => {
    setBusy(true);
    try {
      const answer = await lan.setLanEnabled(on);
      setEnabled(on);
      setInfo(answer);
      setCode(null);
      setSpent(null);
    } catch (err) {
      toast(errText(err), "error");
    } finally {
      setBusy(false);
    }
  };

  const revoke = async (device: PairedDevice) => {
    setAsking(null);
    try {
      await lan.revokeDevice(device.id);
    } catch (err) {
      toast(errText(err), "error");
    }
    await reloadDevices();
  };

  const columns: Column<PairedDevice>[] = [
    { key: "name", header: t("lan.device_name"), cell: (d) => d.name, sort: (d) => d.name, grow: 30 },
    { key: "paired", header: t("lan.paired_at"), cell: (d) => <Ltr>{formatDateTime(d.created_at)}</Ltr>, sort: (d) => d.created_at },
    {
      key: "seen",
      header: t("lan.last_seen"),
      cell: (d) => <Ltr>{d.last_seen ? formatDateTime(d.last_seen) : "—"}</Ltr>,
      sort: (d) => d.last_seen ?? "",
    },
    {
      key: "revoke",
      header: "",
      controls: true,
      cell: (d) => <RowActions name={d.name} actions={[{ key: "revoke", label: t("lan.revoke"), danger: true, onPress: () => setAsking(d) }]} />,
    },
  ];

  return (
    <div className="devices-tab">
      <section className="settings-card">
        <h2>{t("lan.title")}</h2>
        <p className="muted">{t("lan.intro")}</p>
        {enabled !== null && (
          <label className="check-row">
            <input type="checkbox" checked={enabled} disabled={busy} onChange={(e) => void toggle(e.target.checked)} />
            {t("lan.enable")}
          </label>
        )}
        {enabled && !info && (
          <p className="notice-amber" role="status">
            {t("lan.not_running")}
          </p>
        )}
        {enabled && info && (
          <div className="lan-boxes">
            <div className="lan-box">
              <h3>{t("lan.address")}</h3>
              {info.urls.map((url) => (
                <Ltr key={url} className="lan-url">
                  {url}
                </Ltr>
              ))}
              <h3>{t("lan.fingerprint")}</h3>
              <Ltr className="lan-fingerprint">{fingerprintGroups(info.fingerprint)}</Ltr>
            </div>
            <div className="lan-box">
              {code ? (
                <>
                  <h3 role="status">{t(spent === "used" ? "lan.code_used" : spent === "expired" ? "lan.code_expired" : "lan.code_valid")}</h3>
                  <Ltr className={spent ? "pair-code-spent" : "pair-code"}>{code.code}</Ltr>
                  <button type="button" className={spent ? "btn-gold" : "btn-ghost"} onClick={() => void newCode()}>
                    {t("lan.new_code")}
                  </button>
                </>
              ) : (
                <button type="button" className="btn-gold" onClick={() => void newCode()}>
                  {"+ "}
                  {t("lan.add_device")}
                </button>
              )}
              <ol className="lan-steps">
                <li>{t("lan.step1")}</li>
                <li>{t("lan.step2")}</li>
                <li>{t("lan.step3")}</li>
              </ol>
            </div>
          </div>
        )}
      </section>
      <section className="settings-card">
        <h2>{t("lan.devices")}</h2>
        <Table columns={columns} rows={devices} rowKey={(d) => d.id} empty={t("lan.no_devices")} />
      </section>
      {asking && (
        <Dialog
          size="sm"
          title={t("lan.revoke")}
          onClose={() => setAsking(null)}
          footer={
            <>
              <button type="button" className="btn-ghost" onClick={() => setAsking(null)}>
                {t("common.cancel")}
              </button>
              <button type="button" className="btn-danger" onClick={() => void revoke(asking)}>
                {t("lan.revoke")}
              </button>
            </>
          }
        >
          <p>{t("lan.revoke_confirm", { name: asking.name })}</p>
        </Dialog>
      )}
    </div>
  );
}
