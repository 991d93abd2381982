// Closing the signed-in user's shift: its figures, the counted cash, the
// difference, and a confirmation before the final close.
import { useState } from "react";
import type { ShiftFigures, ShiftRow } from "../../api";
import { useApp, useData } from "../app_context";
import { Dialog } from "../dialog";
import { FormError, Spinner } from "../form_parts";
import { HelpHint } from "../help";
import { useTexts } from "../language";
import { useAction } from "../action";
import { ConfirmDialog } from "../confirm";
import { readCountText } from "../typed_numbers";
import { DifferenceText, differenceTone, SummaryTables } from "./summary_tables";

export function DifferencePanel({ counted, expected }: { counted: number; expected: number }) {
  const { t } = useTexts();
  const diff = counted - expected;
  return (
    <div className={`difference-panel ${differenceTone(diff).tone}`} role="status">
      {t("shift.difference")}: <DifferenceText diff={diff} />
    </div>
  );
}

export function CloseShiftDialog({
  shift,
  onClosed,
  onClose,
}: {
  shift: ShiftRow;
  onClosed: (closed: ShiftRow) => void;
  onClose: () => void;
}) {
  const { api, run } = useApp();
  const { t } = useTexts();
  const [text, setText] = useState("");
  const [confirming, setConfirming] = useState(false);
  const { busy, act: once } = useAction();
  const { data: figures } = useData<ShiftFigures | null>(() => api.shiftSummary(shift.id), [api, shift.id], null);
  const { amount: counted, problem } = readCountText(text);
  const ready = figures !== null && counted !== undefined;

  const close = () =>
    once(async () => {
      setConfirming(false);
      if (counted === undefined) return;
      const closed = await run((a) => a.closeShift(counted), t("shift.closed_ok"));
      if (closed) onClosed(closed as ShiftRow);
    });

  return (
    <Dialog
      title={t("shift.close")}
      size="lg"
      onClose={() => !busy && onClose()}
      footer={
        <>
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" form="close-shift-form" className="btn-danger" disabled={!ready || busy}>
            {busy && <Spinner />}
            {t("shift.close")}
          </button>
        </>
      }
    >
      {figures ? <SummaryTables figures={figures} /> : <Spinner />}
      <form
        id="close-shift-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (ready && !busy) setConfirming(true);
        }}
      >
        <div className="field">
          <label htmlFor="shift-counted">{t("shift.counted")}</label>
          <input
            id="shift-counted"
            dir="ltr"
            className="ltr-input money-input"
            inputMode="decimal"
            placeholder="0.000"
            value={text}
            aria-invalid={problem !== undefined || undefined}
            onChange={(e) => setText(e.target.value)}
          />
          <FormError>{problem && t(`errors.${problem}`)}</FormError>
          <HelpHint text={t("shift.open_sub")} />
        </div>
      </form>
      {ready && <DifferencePanel counted={counted} expected={figures.expectedCash} />}
      {confirming && <ConfirmDialog message={t("shift.close_confirm")} danger onYes={() => void close()} onNo={() => setConfirming(false)} />}
    </Dialog>
  );
}
