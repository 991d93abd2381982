// Sales and returns: by period or by number over all dates, each opened in
// the receipt view with its return and void.
import { useState } from "react";
import type { Api } from "../../api";
import { formatDateTime, formatMoney } from "../../core/units";
import { ReceiptModal } from "../../print";
import { Icon, Ltr, PageHead, Table, useApp, useData, useTexts, type Column, type ScreenProps, DayRangePicker, useDayRange } from "../../shell";
import { periodOf } from "./period";
import { ReturnDialog, VoidDialog } from "./invoice_dialogs";
import "./documents.css";

/** The most invoices one list holds (the core's default limit). */
const INVOICE_LIST_CAP = 500;

type InvoiceRow = Awaited<ReturnType<Api["listInvoices"]>>[number];
type FullInvoice = NonNullable<Awaited<ReturnType<Api["getInvoice"]>>>;

export function InvoicesPage(_props: ScreenProps) {
  const { t } = useTexts();
  const { api, version, run, can } = useApp();
  const picker = useDayRange("today");
  const [search, setSearch] = useState("");
  const text = search.trim();
  const { data: rows } = useData<InvoiceRow[]>(
    () => api.listInvoices(text ? { search: text } : periodOf(picker.range)),
    [api, text, picker.range.fromDay, picker.range.toDay, version],
    [],
  );
  const [shown, setShown] = useState<FullInvoice | null>(null);
  const [dialog, setDialog] = useState<"return" | "void" | null>(null);
  const [returned, setReturned] = useState<FullInvoice | null>(null);

  const open = async (id: number) => {
    const invoice = await run((a) => a.getInvoice(id));
    if (invoice) setShown(invoice);
  };

  const columns: Column<InvoiceRow>[] = [
    { key: "number", header: t("invoices.number"), cell: (r) => <Ltr>{r.number}</Ltr>, sort: (r) => r.number },
    { key: "date", header: t("common.date"), cell: (r) => <Ltr>{formatDateTime(r.created_at)}</Ltr>, sort: (r) => r.created_at },
    {
      key: "badge",
      header: "",
      cell: (r) => (
        <>
          {r.kind === "return" && <span className="badge badge-amber">{t("invoices.kind.return")}</span>}
          {r.status === "void" && <span className="badge badge-red">{t("invoices.status.void")}</span>}
        </>
      ),
    },
    { key: "customer", header: t("pos.customer"), cell: (r) => r.customer_name ?? "—", grow: 20 },
    { key: "cashier", header: t("pos.cashier"), cell: (r) => r.cashier ?? "—", grow: 12 },
    {
      key: "total",
      header: t("common.total"),
      numeric: true,
      sort: (r) => r.total,
      cell: (r) => (
        <span className={r.status === "void" ? "struck" : undefined}>
          {r.kind === "return" ? "-" : ""}
          {formatMoney(r.total)}
        </span>
      ),
    },
  ];

  const footerButtons = (invoice: FullInvoice) => (
    <>
      {invoice.kind === "sale" && invoice.status === "completed" && can("pos.return") && (
        <button type="button" className="btn-ghost" onClick={() => setDialog("return")}>
          <Icon name="undo" size={18} />
          {t("invoices.return_items")}
        </button>
      )}
      {invoice.status === "completed" && can("invoice.void") && (
        <button type="button" className="btn-danger" onClick={() => setDialog("void")}>
          {t("invoices.void")}
        </button>
      )}
    </>
  );

  return (
    <div className="documents">
      <PageHead title={t("nav.invoices")} />
      <section className="doc-card">
        <DayRangePicker {...picker} />
        <input
          className="doc-search ltr-input"
          dir="ltr"
          type="search"
          aria-label={t("invoices.search")}
          placeholder={t("invoices.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </section>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} onRowClick={(r) => void open(r.id)} />
      {rows.length >= INVOICE_LIST_CAP && <p className="hint">{t("invoices.list_capped", { count: INVOICE_LIST_CAP })}</p>}

      {shown && !dialog && !returned && (
        <ReceiptModal invoice={shown} title={<Ltr>{shown.number}</Ltr>} onClose={() => setShown(null)} extraButtons={footerButtons(shown)} />
      )}
      {shown && dialog === "return" && (
        <ReturnDialog
          sale={shown}
          onClose={() => setDialog(null)}
          onDone={(ret) => {
            setDialog(null);
            setReturned(ret);
          }}
        />
      )}
      {shown && dialog === "void" && (
        <VoidDialog
          invoice={shown}
          onClose={() => setDialog(null)}
          onDone={() => {
            setDialog(null);
            void open(shown.id);
          }}
        />
      )}
      {returned && (
        <ReceiptModal
          invoice={returned}
          title={<Ltr>{returned.number}</Ltr>}
          onClose={() => {
            setReturned(null);
            if (shown) void open(shown.id);
          }}
        />
      )}
    </div>
  );
}
