// The warranties sold: what each covers, until when, for whom.
import { useState, type ReactNode } from "react";
import type { Api } from "../../api";
import { formatDate, formatQty } from "../../core/units";
import { Choice, Ltr, PageHead, Table, useApp, useData, useNames, useTexts, type Column, type ScreenProps, StatCard } from "../../shell";
import "./documents.css";

type Warranty = Awaited<ReturnType<Api["warranties"]>>[number];

function TwoLines({ first, second }: { first: ReactNode; second: ReactNode }) {
  return (
    <>
      <span className="clip">{first}</span>
      <small className="sub-line clip">{second}</small>
    </>
  );
}

const STATUSES = ["active", "expired", "all"] as const;
const ENDING_SOON_DAYS = 30;

export function WarrantiesPage(_props: ScreenProps) {
  const { t, lang } = useTexts();
  const names = useNames();
  const { api, version } = useApp();
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<string>("active");
  const { data: rows } = useData<Warranty[]>(
    () => api.warranties({ search: search.trim(), status: status === "all" ? undefined : status }),
    [api, search, status, version],
    [],
  );
  const endingSoon = rows.filter((r) => r.left >= 0 && r.left <= ENDING_SOON_DAYS).length;

  const columns: Column<Warranty>[] = [
    // Each day under what it belongs to, so the eight facts fit a till's 1024 px.
    {
      key: "invoice",
      header: <TwoLines first={t("warranty.invoice")} second={t("warranty.sold")} />,
      cell: (r) => <TwoLines first={<Ltr>{r.number}</Ltr>} second={formatDate(r.sold, lang)} />,
    },
    { key: "item", header: t("warranty.item"), cell: names.stored, grow: 25 },
    { key: "qty", header: t("common.qty"), numeric: true, cell: (r) => formatQty(r.qty) },
    {
      key: "customer",
      header: t("warranty.customer"),
      grow: 18,
      cell: (r) =>
        r.customer ? (
          <>
            {r.customer}
            {r.phone && (
              <small className="sub-line">
                <Ltr className="clip">{r.phone}</Ltr>
              </small>
            )}
          </>
        ) : (
          <span className="muted">{t("warranty.walk_in")}</span>
        ),
    },
    {
      key: "until",
      header: <TwoLines first={t("warranty.until_col")} second={t("warranty.term")} />,
      cell: (r) => (
        <TwoLines
          first={formatDate(r.until, lang)}
          second={r.months % 12 === 0 ? t("warranty.years", { n: r.months / 12 }) : t("warranty.months", { n: r.months })}
        />
      ),
    },
    {
      key: "status",
      header: t("common.status"),
      cell: (r) =>
        r.left < 0 ? (
          <span className="badge badge-red">{t("warranty.expired")}</span>
        ) : (
          <span className={r.left <= ENDING_SOON_DAYS ? "badge badge-amber" : "badge badge-green"}>{t("warranty.days_left", { n: r.left })}</span>
        ),
    },
  ];

  return (
    <div className="documents">
      <PageHead title={t("nav.warranties")} />
      <div className="stat-row">
        <StatCard label={t("warranty.shown")} value={rows.length} />
        <StatCard label={t("warranty.ending_soon")} value={endingSoon} tone={endingSoon > 0 ? "gold" : "plain"} />
      </div>
      <section className="doc-card">
        <div className="field">
          <label htmlFor="warranty-search">{t("common.search")}</label>
          <input
            id="warranty-search"
            className="doc-search"
            type="search"
            placeholder={t("warranty.search_hint")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <Choice
          label={t("common.status")}
          value={status}
          options={STATUSES.map((s) => ({ value: s, label: t(`warranty.${s}`) }))}
          onChange={setStatus}
        />
      </section>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} empty={t("warranty.empty")} />
    </div>
  );
}
