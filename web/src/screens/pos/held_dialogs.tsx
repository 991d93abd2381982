// Parking a cart under a label, and the list of parked carts.
import { useState } from "react";
import { formatDateTime } from "../../core/units";
import type { HeldCartRow } from "../../api";
import { useApp, useData } from "../../shell/app_context";
import { Dialog } from "../../shell/dialog";
import { Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";

export const HOLD_LABEL_MAX = 60;

export function HoldDialog({ busy, onSave, onClose }: { busy: boolean; onSave: (label: string) => void; onClose: () => void }) {
  const { t } = useTexts();
  const [label, setLabel] = useState("");
  return (
    <Dialog
      title={t("pos.hold")}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn-ghost" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" form="hold-form" className="btn-gold" disabled={busy}>
            {busy && <Spinner />}
            {t("common.save")}
          </button>
        </>
      }
    >
      <form
        id="hold-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy) onSave(label);
        }}
      >
        <div className="field">
          <label htmlFor="hold-label">{t("pos.hold_label")}</label>
          <input id="hold-label" maxLength={HOLD_LABEL_MAX} value={label} onChange={(e) => setLabel(e.target.value)} />
        </div>
      </form>
    </Dialog>
  );
}

function lineCount(payload: string): number {
  try {
    const lines = (JSON.parse(payload) as { lines?: unknown }).lines;
    return Array.isArray(lines) ? lines.length : 0;
  } catch {
    return 0;
  }
}

export function HeldCartsDialog({ busy, onTake, onClose }: { busy: boolean; onTake: (row: HeldCartRow) => void; onClose: () => void }) {
  const { api, version } = useApp();
  const { t } = useTexts();
  const { data: held, loading } = useData<HeldCartRow[] | null>(() => api.listHeld(), [api, version], null);
  return (
    <Dialog title={t("pos.held_carts")} onClose={onClose}>
      {held === null ? (
        loading && <Spinner />
      ) : held.length === 0 ? (
        <p className="muted">{t("common.no_data")}</p>
      ) : (
        <ul className="pick-list">
          {held.map((row) => (
            <li key={row.id}>
              <button type="button" className="pick-item held-item" disabled={busy} onClick={() => onTake(row)}>
                <span className="held-label">{row.label}</span>
                <Ltr className="badge">{lineCount(row.payload)}</Ltr>
                <Ltr className="muted">{formatDateTime(row.created_at)}</Ltr>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
