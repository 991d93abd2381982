// After an import with failed rows: each row by its sheet number, with why.
import { useTexts, Dialog, Table, Ltr } from "../../shell";
import type { RowError } from "../../spreadsheet";

export function ImportResultDialog({ summary, errors, onClose }: { summary: string; errors: RowError[]; onClose: () => void }) {
  const { t, errText } = useTexts();
  return (
    <Dialog
      title={t("products.import_errors")}
      size="md"
      onClose={onClose}
      footer={
        <button type="button" className="btn-gold" onClick={onClose}>
          {t("common.close")}
        </button>
      }
    >
      <p className="import-summary">{summary}</p>
      <Table
        columns={[
          { key: "row", header: t("products.import_row"), cell: (e: RowError) => e.row, numeric: true },
          { key: "reason", header: t("common.reason"), cell: (e: RowError) =>
              // An operation's code reads as its error text; the sheet's "price: abc" stays as written.
              e.code ? errText({ name: "AppError", code: e.message }) : <Ltr>{e.message}</Ltr>,
          },
        ]}
        rows={errors}
        rowKey={(e, i) => `${e.row}-${i}`}
      />
    </Dialog>
  );
}
