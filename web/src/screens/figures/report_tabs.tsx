// The contents of the reports screen's tabs, each from the one `reports` answer.
import { formatMoney, formatPercent, formatQty, formatDate } from "../../core/units";
import { Ltr, Money, Table, useNames, useTexts, type Column, signTone, StatCard } from "../../shell";
import type { DailyRow, Profit, ReportData, StockValueRow, TopProduct, VatRow } from "./figures_types";

const money = (m: number) => <Ltr>{formatMoney(m)}</Ltr>;

export function SummaryTab({ data }: { data: ReportData }) {
  const { t, lang } = useTexts();
  const s = data.summary;
  const methods = Object.entries(s.byMethod);
  return (
    <>
      <div className="stat-row">
        <StatCard
          label={t("reports.net_sales")}
          tone="green"
          value={<Money value={s.netSales} lang={lang} />}
          sub={<>{t("reports.invoices_count")}: <Ltr>{s.invoices}</Ltr></>}
        />
        <StatCard
          label={t("reports.refunds")}
          tone="red"
          value={<Money value={s.refunds} lang={lang} />}
          sub={<>{t("reports.returns_count")}: <Ltr>{s.returns}</Ltr></>}
        />
        <StatCard label={t("reports.vat")} value={<Money value={s.vat} lang={lang} />} />
        <StatCard label={t("reports.cash_net")} tone="gold" value={<Money value={s.cashNet} lang={lang} />} />
      </div>
      <div className="card-grid two">
        <section className="figure-card">
          <h2>{t("reports.by_method")}</h2>
          <Table
            columns={[
              { key: "m", header: t("common.method"), cell: ([m]) => t(`pos.methods.${m}`) },
              { key: "a", header: t("common.amount"), numeric: true, cell: ([, a]) => money(a) },
            ]}
            rows={methods}
            rowKey={([m]) => m}
          />
        </section>
        <section className="figure-card">
          <dl className="figure-dl">
            <dt>{t("reports.gross_sales")}</dt>
            <dd>{money(s.grossSales)}</dd>
            <dt>{t("reports.discounts")}</dt>
            <dd>{money(s.discounts)}</dd>
            <dt>{t("reports.expenses")}</dt>
            <dd>{money(s.expenses)}</dd>
            <dt>{t("reports.drawer_in")}</dt>
            <dd>{money(s.drawerIn)}</dd>
            <dt>{t("reports.drawer_out")}</dt>
            <dd>{money(s.drawerOut)}</dd>
          </dl>
        </section>
      </div>
    </>
  );
}

export function DailyTab({ rows }: { rows: DailyRow[] }) {
  const { t, lang } = useTexts();
  const columns: Column<DailyRow>[] = [
    { key: "day", header: t("reports.day"), cell: (r) => formatDate(r.day, lang), sort: (r) => r.day },
    { key: "n", header: t("reports.invoices_count"), numeric: true, cell: (r) => <Ltr>{r.invoices}</Ltr>, sort: (r) => r.invoices },
    { key: "net", header: t("reports.net_sales"), numeric: true, cell: (r) => money(r.netSales), sort: (r) => r.netSales },
    { key: "vat", header: t("reports.vat"), numeric: true, cell: (r) => money(r.vat), sort: (r) => r.vat },
  ];
  return <Table columns={columns} rows={rows} rowKey={(r) => r.day} />;
}

export function ProfitTab({ p }: { p: Profit }) {
  const { t, lang } = useTexts();
  const cur = (m: number) => <Money value={m} lang={lang} />;
  return (
    <div className="stat-row">
      <StatCard label={t("reports.revenue")} value={cur(p.revenue)} />
      <StatCard label={t("reports.cogs")} value={cur(p.cogs)} />
      <StatCard
        label={t("reports.gross_profit")}
        tone="green"
        value={cur(p.grossProfit)}
        sub={<>{t("reports.margin")}: <Ltr>{formatPercent(p.marginBp)}</Ltr></>}
      />
      <StatCard label={t("reports.expenses")} tone="red" value={cur(p.expenses)} />
      <StatCard label={t("reports.net_profit")} tone={signTone(p.netProfit)} value={cur(p.netProfit)} />
    </div>
  );
}

export function TopTab({ rows, withProfit }: { rows: TopProduct[]; withProfit: boolean }) {
  const { t } = useTexts();
  const names = useNames();
  const columns: Column<TopProduct>[] = [
    { key: "name", header: t("common.name"), cell: names.stored, sort: names.stored, grow: 40 },
    { key: "qty", header: t("common.qty"), numeric: true, cell: (r) => <Ltr>{formatQty(r.qty)}</Ltr>, sort: (r) => r.qty },
    { key: "rev", header: t("reports.revenue"), numeric: true, cell: (r) => money(r.revenue), sort: (r) => r.revenue },
  ];
  if (withProfit) {
    columns.push({ key: "gp", header: t("reports.gross_profit"), numeric: true, cell: (r) => money(r.profit), sort: (r) => r.profit });
  }
  return <Table columns={columns} rows={rows} rowKey={(r) => r.product_id} />;
}

export function StockTab({ rows }: { rows: StockValueRow[] }) {
  const { t } = useTexts();
  const names = useNames();
  const total = rows.reduce((sum, r) => sum + r.value, 0);
  const columns: Column<StockValueRow>[] = [
    { key: "sku", header: t("products.sku"), cell: (r) => <Ltr>{r.sku}</Ltr>, sort: (r) => r.sku },
    { key: "name", header: t("common.name"), cell: names.stored, sort: names.stored, grow: 40 },
    {
      key: "qty",
      header: t("products.stock"),
      numeric: true,
      cell: (r) => <Ltr className={r.stock_qty < 0 ? "neg" : undefined}>{formatQty(r.stock_qty)}</Ltr>,
      sort: (r) => r.stock_qty,
    },
    { key: "cost", header: t("products.price_cost"), numeric: true, cell: (r) => money(r.price_cost), sort: (r) => r.price_cost },
    { key: "value", header: t("reports.stock_value"), numeric: true, cell: (r) => money(r.value), sort: (r) => r.value },
  ];
  return (
    <section className="figure-card">
      <h2>
        {t("reports.stock_value")}: {money(total)}
      </h2>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
    </section>
  );
}

export function VatTab({ rows }: { rows: VatRow[] }) {
  const { t } = useTexts();
  const columns: Column<VatRow>[] = [
    { key: "rate", header: t("reports.rate"), cell: (r) => <Ltr>{formatPercent(r.vat_rate)}</Ltr> },
    { key: "taxable", header: t("reports.taxable"), numeric: true, cell: (r) => money(r.taxable) },
    { key: "vat", header: t("reports.vat"), numeric: true, cell: (r) => money(r.vat) },
  ];
  const footer = (
    <tr>
      <th scope="row">{t("common.total")}</th>
      <td className="num">{money(rows.reduce((s, r) => s + r.taxable, 0))}</td>
      <td className="num">{money(rows.reduce((s, r) => s + r.vat, 0))}</td>
    </tr>
  );
  return <Table columns={columns} rows={rows} rowKey={(r) => r.vat_rate} footer={footer} />;
}
