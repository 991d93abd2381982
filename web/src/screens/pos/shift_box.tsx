// The till's drawer in its end column: the open shift with pay in, pay out
// and its close button, and "Open drawer" for who may open it without a sale.
import { useState } from "react";
import { formatDateTime } from "../../core/units";
import { hasDrawer, useDrawerPulse } from "../../print";
import type { ShiftRow } from "../../api";
import { useApp } from "../../shell/app_context";
import { useAction } from "../../shell/action";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";
import { DrawerMoveDialog, type MoveDirection } from "./drawer_move_dialog";

export function ShiftBox({ shift, canClose, onClose }: { shift: ShiftRow | null; canClose: boolean; onClose: () => void }) {
  const { t } = useTexts();
  const { can, run } = useApp();
  const [moving, setMoving] = useState<MoveDirection | null>(null);
  const pulse = useDrawerPulse();
  const opening = useAction();
  const mayOpen = can("drawer.open") && hasDrawer();
  if (!shift && !mayOpen) return null;

  const openDrawer = () =>
    opening.act(async () => {
      // The opening is recorded first; the drawer opens only once it is.
      if ((await run((a) => a.openDrawer().then(() => true))) !== true) return;
      await pulse(t("shift.drawer_opened"));
    });

  const [before, after = ""] = t("shift.open_since", { time: "\u0000" }).split("\u0000");
  return (
    <section className="shift-box" aria-label={shift ? t("shift.open") : t("shift.open_drawer")}>
      {shift && (
        <div className="shift-line">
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
        </div>
      )}
      <div className="shift-actions">
        {shift && (
          <>
            <button type="button" className="btn-ghost btn-small" onClick={() => setMoving("in")}>
              {t("shift.pay_in")}
            </button>
            <button type="button" className="btn-ghost btn-small" onClick={() => setMoving("out")}>
              {t("shift.pay_out")}
            </button>
          </>
        )}
        {mayOpen && (
          <button type="button" className="btn-ghost btn-small" disabled={opening.busy} onClick={() => void openDrawer()}>
            {t("shift.open_drawer")}
          </button>
        )}
      </div>
      {moving && (
        <DrawerMoveDialog
          direction={moving}
          onClose={() => setMoving(null)}
          onDone={() => {
            setMoving(null);
            void pulse();
          }}
        />
      )}
    </section>
  );
}
