// The morning view: today's takings, the last week, what runs low and what expires.
import { businessDay, formatDate, formatMoney, formatQty } from "../../core/units";
import { decideMode, ExpiryBadge, Icon, Ltr, Money, PageHead, useApp, useData, useNames, useTexts, type ScreenProps, presetRange, signTone, StatCard } from "../../shell";
import { barPercent, needsBackupReminder } from "./backup_reminder";
import { reportsHint } from "./reports_hint";
import type { DashboardData } from "./figures_types";
import "./figures.css";

const LIST_LENGTH = 10;

export function Dashboard({ go }: ScreenProps) {
  const { t, lang } = useTexts();
  const names = useNames();
  const { api, user, can, version, clock } = useApp();
  const { data } = useData<DashboardData | null>(
    () => {
      const today = businessDay(clock());
      return api.dashboard({
        today: presetRange("today", today),
        week: presetRange("this_week", today),
        month: presetRange("this_month", today),
      });
    },
    [api, version],
    null,
  );
  const mainStation = decideMode() !== "lan";
  const mayBackup = can("backup");
  // The station's own marker, asked only where a reminder can show; "unknown" until it answers.
  const { data: lastBackup } = useData<string | null | "unknown">(
    () => (mainStation && mayBackup ? api.lastBackup() : Promise.resolve(null)),
    [api, mainStation, mayBackup],
    "unknown",
  );
  /** A card's way to its details: the screen (and hint) that shows them. */
  const opens = (labelKey: string, screen: "reports" | "invoices", hint?: string) => ({
    onOpen: () => go(screen, hint),
    openLabel: `${t(labelKey)} · ${t("dashboard.open_details")}`,
  });
  const remind = lastBackup !== "unknown" && needsBackupReminder(mainStation, mayBackup, clock(), lastBackup ?? undefined);

  return (
    <div className="figures">
      <PageHead title={`${t("nav.dashboard")} · ${user.display_name}`}>
        {can("pos.sell") && (
          <button type="button" className="btn-gold big-btn" onClick={() => go("pos")}>
            <Icon name="pos" size={26} />
            {t("nav.pos")}
          </button>
        )}
      </PageHead>

      {remind && (
        <div className="backup-banner" role="note">
          <span>{t("settings.backup_hint")}</span>
          <button type="button" className="btn-gold" onClick={() => go("settings", "backup")}>
            {t("settings.backup_now")}
          </button>
        </div>
      )}

      {data && (
        <>
          <div className="stat-row">
            <StatCard
              label={t("dashboard.today_sales")}
              tone="green"
              value={<Money value={data.today.netSales} lang={lang} />}
              {...opens("dashboard.today_sales", "reports", reportsHint("summary", "today"))}
            />
            <StatCard label={t("dashboard.today_invoices")} value={data.today.invoices} {...opens("dashboard.today_invoices", "invoices")} />
            <StatCard
              label={t("dashboard.cash_in_drawer")}
              tone="gold"
              {...opens("dashboard.cash_in_drawer", "reports", reportsHint("shifts", "today"))}
              value={<Money value={data.drawers.expectedCash} lang={lang} />}
              sub={t("dashboard.open_shifts", { n: data.drawers.shifts })}
            />
            {data.month && (
              <StatCard
                label={t("dashboard.month_profit")}
                tone={signTone(data.month.netProfit)}
                value={<Money value={data.month.netProfit} lang={lang} />}
                {...opens("dashboard.month_profit", "reports", reportsHint("profit", "this_month"))}
              />
            )}
          </div>

          <div className="card-grid">
            <LastSevenDays rows={data.week} />
            <section className="figure-card" aria-labelledby="dash-low">
              <header className="figure-card-head">
                <h2 id="dash-low">
                  {t("dashboard.low_stock")} (<Ltr>{data.low.length}</Ltr>)
                </h2>
                <button
                  type="button"
                  className="icon-btn go-btn"
                  aria-label={t("nav.products")}
                  onClick={() => go("products", "low")}
                >
                  <span className="arrow" aria-hidden="true">→</span>
                </button>
              </header>
              {data.low.length === 0 ? (
                <p className="muted">{t("dashboard.no_alerts")}</p>
              ) : (
                <ul className="figure-list">
                  {data.low.slice(0, LIST_LENGTH).map((p) => (
                    <li key={p.id}>
                      <span>{names.of(p)}</span>
                      <Ltr className="neg strong">{formatQty(p.stock_qty)}</Ltr>
                    </li>
                  ))}
                </ul>
              )}
            </section>
            <section className="figure-card" aria-labelledby="dash-exp">
              <header className="figure-card-head">
                <h2 id="dash-exp">
                  {t("dashboard.expiring")} (<Ltr>{data.expiring.length}</Ltr>)
                </h2>
                <button
                  type="button"
                  className="icon-btn go-btn"
                  aria-label={`${t("dashboard.expiring")} · ${t("dashboard.open_details")}`}
                  onClick={() => go("products", "expiring")}
                >
                  <span className="arrow" aria-hidden="true">→</span>
                </button>
              </header>
              {data.expiring.length === 0 ? (
                <p className="muted">{t("dashboard.no_alerts")}</p>
              ) : (
                <ul className="figure-list">
                  {data.expiring.slice(0, LIST_LENGTH).map((b, i) => (
                    <li key={`${b.product_id}-${b.expiry}-${i}`}>
                      <span>
                        {names.stored(b)} × <Ltr>{formatQty(b.qty)}</Ltr>
                      </span>
                      <ExpiryBadge daysLeft={b.days_left} />
                    </li>
                  ))}
                </ul>
              )}
            </section>
          </div>
        </>
      )}
    </div>
  );

  function LastSevenDays({ rows }: { rows: DashboardData["week"] }) {
    const largest = Math.max(1, ...rows.map((r) => r.netSales));
    return (
      <section className="figure-card" aria-labelledby="dash-7">
        <header className="figure-card-head">
          <h2 id="dash-7">{t("dashboard.last7")}</h2>
          <button
            type="button"
            className="icon-btn go-btn"
            aria-label={`${t("dashboard.last7")} · ${t("dashboard.open_details")}`}
            onClick={() => go("reports", reportsHint("daily", "this_week"))}
          >
            <span className="arrow" aria-hidden="true">→</span>
          </button>
        </header>
        {rows.length === 0 ? (
          <p className="muted">{t("common.no_data")}</p>
        ) : (
          <ul className="figure-list bars">
            {rows.map((r) => (
              <li key={r.day}>
                <div className="bar-line">
                  <span>{formatDate(r.day, lang)}</span>
                  <Ltr>{formatMoney(r.netSales)}</Ltr>
                </div>
                <div className="bar-track">
                  <div className="bar" style={{ width: `${barPercent(r.netSales, largest)}%` }} />
                </div>
              </li>
            ))}
          </ul>
        )}
      </section>
    );
  }
}
