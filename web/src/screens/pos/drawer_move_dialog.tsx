// Cash into or out of the drawer besides a sale: an amount and a reason; a
// pay-out may be recorded as one of the shop's expenses too.
import { useMemo, useState } from "react";
import { EXPENSE_CATEGORIES, newRequestKey, type DrawerMoveRow } from "../../api";
import { useApp } from "../../shell/app_context";
import { useAction } from "../../shell/action";
import { Dialog } from "../../shell/dialog";
import { CheckBox, Choice, Field, FormError, Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { readCountText } from "../../shell/typed_numbers";

export type MoveDirection = "in" | "out";

const REASON_MAX = 200;

export function DrawerMoveDialog({
  direction,
  onDone,
  onClose,
}: {
  direction: MoveDirection;
  onDone: (move: DrawerMoveRow) => void;
  onClose: () => void;
}) {
  const { run } = useApp();
  const { t } = useTexts();
  const [amountText, setAmountText] = useState("");
  const [reason, setReason] = useState("");
  const [asExpense, setAsExpense] = useState(false);
  const [category, setCategory] = useState<string>(EXPENSE_CATEGORIES[0]);
  // One key per move as entered: sending it again after a lost answer records it once.
  const requestKey = useMemo(newRequestKey, [amountText, reason, asExpense, category]);
  const { busy, act } = useAction();
  const { amount, problem } = readCountText(amountText);
  const ready = amount !== undefined && amount > 0 && reason.trim() !== "";

  const submit = () =>
    act(async () => {
      if (!ready) return;
      const move = await run(
        (a) =>
          a.drawerMove({
            direction,
            amount,
            reason: reason.trim(),
            expenseCategory: direction === "out" && asExpense ? category : null,
            requestKey,
          }),
        t(direction === "in" ? "shift.paid_in_ok" : "shift.paid_out_ok"),
      );
      if (move) onDone(move);
    });

  return (
    <Dialog
      title={t(direction === "in" ? "shift.pay_in_title" : "shift.pay_out_title")}
      size="sm"
      dirty={amountText !== "" || reason !== ""}
      onClose={() => !busy && onClose()}
      footer={
        <>
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" form="drawer-move-form" className="btn-gold" disabled={!ready || busy} aria-busy={busy}>
            {busy && <Spinner />}
            {t(direction === "in" ? "shift.pay_in" : "shift.pay_out")}
          </button>
        </>
      }
    >
      <form
        id="drawer-move-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <Field
          label={t("common.amount")}
          ltr
          inputMode="decimal"
          placeholder="0.000"
          autoFocus
          value={amountText}
          aria-invalid={problem !== undefined || undefined}
          onChange={(e) => setAmountText(e.target.value)}
        />
        <FormError>{problem && t(`errors.${problem}`)}</FormError>
        <Field label={t("shift.move_reason")} maxLength={REASON_MAX} value={reason} onChange={(e) => setReason(e.target.value)} />
        {direction === "out" && (
          <>
            <CheckBox label={t("shift.move_as_expense")} checked={asExpense} onChange={setAsExpense} />
            {asExpense && (
              <Choice
                label={t("expenses.category")}
                value={category}
                options={EXPENSE_CATEGORIES.map((c) => ({ value: c, label: t(`expenses.categories.${c}`) }))}
                onChange={setCategory}
              />
            )}
          </>
        )}
      </form>
    </Dialog>
  );
}
