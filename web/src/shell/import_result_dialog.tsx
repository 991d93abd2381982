// After an import with rows it could not take, or took only in part: each
// row by its sheet number, with what went wrong in words, naming the column
// by the sheet's own header.
import { Dialog } from "./dialog";
import { useTexts, type Texts } from "./language";
import { Table } from "./table";
import type { RowError } from "../spreadsheet";

export interface ImportOutcome {
  summary: string;
  errors: RowError[];
  notes: RowError[];
  /** Each found field's header as the sheet writes it. */
  headers: Record<string, string>;
}

/** What is wrong with a row, in words: an operation's error text, or the parser's problem with its cell. */
export function rowReason(e: RowError, headers: Record<string, string>, { t, errText }: Pick<Texts, "t" | "errText">): string {
  const column = e.field === undefined ? "" : (headers[e.field] ?? e.field);
  if (e.code) {
    const reason = errText({ name: "AppError", code: e.problem });
    return column ? t("imports.in_column", { column, reason }) : reason;
  }
  const unit = e.params?.unit === undefined ? {} : { unit: t(`products.units.${e.params.unit}`) };
  return t(`imports.problems.${e.problem}`, { column, text: e.text ?? "", ...e.params, ...unit });
}

function RowTable({ rows, headers }: { rows: RowError[]; headers: Record<string, string> }) {
  const texts = useTexts();
  return (
    <Table
      columns={[
        { key: "row", header: texts.t("products.import_row"), cell: (e: RowError) => e.row, numeric: true },
        { key: "reason", header: texts.t("common.reason"), cell: (e: RowError) => rowReason(e, headers, texts) },
      ]}
      rows={rows}
      rowKey={(e, i) => `${e.row}-${i}`}
    />
  );
}

export function ImportResultDialog({ outcome, onClose }: { outcome: ImportOutcome; onClose: () => void }) {
  const { t } = useTexts();
  const { summary, errors, notes, headers } = outcome;
  return (
    <Dialog
      title={t(errors.length > 0 ? "products.import_errors" : "imports.notes_title")}
      size="md"
      onClose={onClose}
      footer={
        <button type="button" className="btn-gold" onClick={onClose}>
          {t("common.close")}
        </button>
      }
    >
      <p className="import-summary">{summary}</p>
      {errors.length > 0 && <RowTable rows={errors} headers={headers} />}
      {notes.length > 0 && (
        <>
          {errors.length > 0 && <h3 className="import-notes">{t("imports.notes_title")}</h3>}
          <RowTable rows={notes} headers={headers} />
        </>
      )}
    </Dialog>
  );
}
