// The shop's expenses by period, with their categories.
import { useState, type FormEvent } from "react";
import { EXPENSE_CATEGORIES, type Api } from "../../api";
import { formatDateTime, formatMoney, formatMoneyPlain } from "../../core/units";
import { readTypedMoney } from "../../shell/typed_numbers";
import { Choice, ConfirmDialog, Dialog, DialogCancel, Field, FormError, Ltr, Money, PageHead, RowActions, Table, useAction, useApp, useData, useTexts, type Column, type ScreenProps, DayRangePicker, useDayRange } from "../../shell";
import { periodOf } from "./period";
import "./documents.css";

type Expense = Awaited<ReturnType<Api["listExpenses"]>>[number];

const NOTES_MAX = 200;

/** The choices of the category field; a stored category outside the list stays a choice. */
export function categoryChoices(stored?: string): string[] {
  const known: readonly string[] = EXPENSE_CATEGORIES;
  return stored && !known.includes(stored) ? [...known, stored] : [...known];
}

export function ExpensesPage(_props: ScreenProps) {
  const { t, lang } = useTexts();
  const { api, version, run } = useApp();
  const picker = useDayRange("this_month");
  const { data: rows } = useData<Expense[]>(() => api.listExpenses(periodOf(picker.range)), [api, picker.range.fromDay, picker.range.toDay, version], []);
  const [editing, setEditing] = useState<Expense | "new" | null>(null);
  const [deleting, setDeleting] = useState<Expense | null>(null);
  const removing = useAction();
  const label = (category: string) => ((EXPENSE_CATEGORIES as readonly string[]).includes(category) ? t(`expenses.categories.${category}`) : category);
  const total = rows.reduce((sum, r) => sum + r.amount, 0);

  const columns: Column<Expense>[] = [
    { key: "date", header: t("common.date"), cell: (r) => <Ltr>{formatDateTime(r.created_at)}</Ltr>, sort: (r) => r.created_at },
    { key: "category", header: t("expenses.category"), cell: (r) => label(r.category), sort: (r) => label(r.category), grow: 12 },
    {
      key: "notes",
      header: t("common.notes"),
      cell: (r) => (
        <>
          {r.from_drawer === 1 && <><span className="badge badge-amber">{t("expenses.from_drawer")}</span> </>}
          {r.notes ?? ""}
        </>
      ),
      grow: 30,
    },
    { key: "user", header: t("common.user"), cell: (r) => r.display_name || r.username, grow: 10 },
    { key: "amount", header: t("common.amount"), numeric: true, cell: (r) => formatMoney(r.amount), sort: (r) => r.amount },
    {
      key: "actions",
      header: "",
      controls: true,
      cell: (r) => (
        <RowActions
          name={`${label(r.category)} ${formatMoney(r.amount)}`}
          actions={[
            { key: "edit", label: t("common.edit"), onPress: () => setEditing(r) },
            { key: "delete", label: t("common.delete"), danger: true, onPress: () => setDeleting(r) },
          ]}
        />
      ),
    },
  ];

  return (
    <div className="documents">
      <PageHead title={t("nav.expenses")}>
        <button type="button" className="btn-gold" onClick={() => setEditing("new")}>
          + {t("expenses.add")}
        </button>
      </PageHead>
      <section className="doc-card">
        <DayRangePicker {...picker} />
        <span className="doc-total">
          {t("common.total")}: <Money value={total} lang={lang} />
        </span>
      </section>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
      {editing && <ExpenseDialog expense={editing === "new" ? undefined : editing} onClose={() => setEditing(null)} />}
      {deleting && (
        <ConfirmDialog
          danger
          yes={t("common.delete")}
          message={t("expenses.delete_confirm")}
          onNo={() => setDeleting(null)}
          onYes={() => {
            const id = deleting.id;
            setDeleting(null);
            void removing.act(() => run((a) => a.deleteExpense(id), t("common.saved")));
          }}
        />
      )}
    </div>
  );
}

function ExpenseDialog({ expense, onClose }: { expense?: Expense; onClose: () => void }) {
  const { t, errText } = useTexts();
  const { run } = useApp();
  const [category, setCategory] = useState(expense?.category ?? "rent");
  const [amount, setAmount] = useState(expense ? formatMoneyPlain(expense.amount) : "");
  const [notes, setNotes] = useState(expense?.notes ?? "");
  const [error, setError] = useState("");
  const { busy, act } = useAction();
  const label = (c: string) => ((EXPENSE_CATEGORIES as readonly string[]).includes(c) ? t(`expenses.categories.${c}`) : c);

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    let value: number;
    try {
      value = readTypedMoney(amount);
    } catch (err) {
      setError(errText(err));
      return;
    }
    setError("");
    void act(async () => {
      const done = await run(async (a) => {
        const input = { category, amount: value, notes: notes.trim() || null };
        if (expense) await a.updateExpense({ id: expense.id, ...input });
        else await a.addExpense(input);
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });
  };

  return (
    <Dialog
      title={t(expense ? "expenses.edit" : "expenses.add")}
      dirty={category !== (expense?.category ?? "rent") || amount !== (expense ? formatMoneyPlain(expense.amount) : "") || notes !== (expense?.notes ?? "")}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="expense-form" className="btn-gold" disabled={busy} aria-busy={busy}>
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="expense-form" onSubmit={save} noValidate>
        <Choice
          label={t("expenses.category")}
          value={category}
          options={categoryChoices(expense?.category).map((c) => ({ value: c, label: label(c) }))}
          onChange={setCategory}
        />
        <Field
          label={`${t("common.amount")} (${t("currency.omr")})`}
          ltr
          inputMode="decimal"
          placeholder="0.000"
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
        <FormError>{error}</FormError>
        <Field label={t("common.notes")} maxLength={NOTES_MAX} value={notes} onChange={(e) => setNotes(e.target.value)} />
      </form>
    </Dialog>
  );
}
