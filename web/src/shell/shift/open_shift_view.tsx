// The card that opens a shift with the cash counted into the drawer.
import { useState } from "react";
import type { ShiftRow } from "../../api";
import { useApp } from "../app_context";
import { FormError, Spinner } from "../form_parts";
import { useTexts } from "../language";
import { useAction } from "../action";
import { readCountText } from "../typed_numbers";

export function OpenShiftView({ onOpened }: { onOpened?: (shift: ShiftRow) => void }) {
  const { run } = useApp();
  const { t } = useTexts();
  const [text, setText] = useState("");
  const { busy, act: once } = useAction();
  const { amount, problem } = readCountText(text);

  const open = () =>
    once(async () => {
      if (amount === undefined) return;
      const shift = await run((api) => api.openShift(amount), t("shift.opened_ok"));
      if (shift) onOpened?.(shift as ShiftRow);
    });

  return (
    <div className="open-shift">
      <form
        className="open-shift-card"
        onSubmit={(event) => {
          event.preventDefault();
          void open();
        }}
      >
        <h2>{t("shift.open_title")}</h2>
        <p className="muted">{t("shift.open_sub")}</p>
        <div className="field">
          <label htmlFor="shift-float">{t("shift.float")}</label>
          <input
            id="shift-float"
            autoFocus
            dir="ltr"
            className="ltr-input money-input"
            inputMode="decimal"
            placeholder="0.000"
            value={text}
            aria-invalid={problem !== undefined || undefined}
            onChange={(e) => setText(e.target.value)}
          />
          <FormError>{problem && t(`errors.${problem}`)}</FormError>
        </div>
        <button type="submit" className="btn-gold btn-big btn-block" disabled={busy || amount === undefined}>
          {busy && <Spinner />}
          {t("shift.open")}
        </button>
      </form>
    </div>
  );
}
