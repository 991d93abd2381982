// The open shift in the till's end column, with its close button.
import { formatDateTime } from "../../core/units";
import type { ShiftRow } from "../../api";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";

export function ShiftBox({ shift, canClose, onClose }: { shift: ShiftRow; canClose: boolean; onClose: () => void }) {
  const { t } = useTexts();
  const [before, after = ""] = t("shift.open_since", { time: "\u0000" }).split("\u0000");
  return (
    <section className="shift-box" aria-label={t("shift.open")}>
      <p>
        {before}
        <Ltr>{formatDateTime(shift.opened_at)}</Ltr>
        {after}
        {" · "}
        {shift.opened_by_name}
      </p>
      <button type="button" className="btn-ghost btn-small" disabled={!canClose} onClick={onClose}>
        {t("shift.close")}
      </button>
    </section>
  );
}
