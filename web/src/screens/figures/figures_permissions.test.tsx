// @vitest-environment happy-dom
// What a user with "reports" but without "reports.profit" sees: no profit tab,
// no profit column in the top list, no month profit card; and where the
// dashboard's cards lead.
import { cleanup, render, screen, fireEvent } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Api, Settings } from "../../api";
import { en } from "../../i18n/en";
import { AppContext, type AppContextValue } from "../../shell/app_context";
import { LanguageProvider } from "../../shell/language";
import { ToastProvider } from "../../shell/toast_host";
import { Dashboard } from "./dashboard";
import type { DashboardData, ReportData } from "./figures_types";
import { ReportsPage } from "./reports_page";

const summary = {
  invoices: 2, returns: 0, grossSales: 3000, refunds: 0, netSales: 3000, vat: 0, discounts: 0,
  byMethod: { cash: 3000 }, collections: 0, cashCollections: 0, supplierPayments: 0, cashSupplierPayments: 0,
  expenses: 0, drawerIn: 0, drawerOut: 0, cashNet: 3000,
};
const profit = { revenue: 3000, cogs: 2000, grossProfit: 1000, expenses: 0, netProfit: 1000, marginBp: 3333 };

/** The core leaves the profit figures out for a role without "reports.profit". */
function answers(withProfit: boolean) {
  const report: ReportData = {
    summary,
    daily: [{ day: "2025-03-15", invoices: 2, netSales: 3000, vat: 0 }],
    prof: withProfit ? profit : null,
    top: [{ product_id: 1, name: "Tea", name_en: "Tea", qty: 2000, revenue: 3000, profit: 1000 }],
    stock: [],
    vat: [],
  };
  const dash: DashboardData = { today: summary, week: report.daily, month: withProfit ? profit : null, low: [], expiring: [], drawers: { shifts: 0, expectedCash: 0 } };
  return { reports: async () => report, dashboard: async () => dash, listShifts: async () => [] } as unknown as Api;
}

function renderWith(node: ReactNode, withProfit: boolean) {
  localStorage.setItem("qantel.lang", "en");
  const value: AppContextValue = {
    api: answers(withProfit),
    clock: () => new Date("2025-03-15T08:00:00.000Z"),
    user: { id: 3, username: "acc", display_name: "Accountant", role: "manager", active: 1 },
    settings: {} as Settings,
    version: 0,
    refresh: async () => {},
    run: async (op) => op(answers(withProfit)),
    errText: String,
    lang: "en",
    can: (p) => p === "reports" || (withProfit && p === "reports.profit"),
    logout: () => {},
  };
  return render(
    <LanguageProvider>
      <ToastProvider>
        <AppContext.Provider value={value}>{node}</AppContext.Provider>
      </ToastProvider>
    </LanguageProvider>,
  );
}

afterEach(cleanup);

describe.each([true, false])("with the profit right: %s", (withProfit) => {
  it("the reports screen shows the profit tab and the top list's profit column only with it", async () => {
    renderWith(<ReportsPage go={() => {}} />, withProfit);
    await screen.findByRole("region", { name: en.reports.net_sales });
    expect(screen.queryAllByRole("tab", { name: en.reports.profit })).toHaveLength(withProfit ? 1 : 0);
    fireEvent.click(screen.getByRole("tab", { name: en.reports.top }));
    await screen.findByText("Tea");
    expect(screen.queryAllByRole("columnheader", { name: en.reports.gross_profit })).toHaveLength(withProfit ? 1 : 0);
  });

  it("the dashboard shows the month profit card only with it", async () => {
    renderWith(<Dashboard go={() => {}} />, withProfit);
    await screen.findByRole("region", { name: en.dashboard.today_sales });
    expect(screen.queryAllByRole("region", { name: en.dashboard.month_profit })).toHaveLength(withProfit ? 1 : 0);
  });
});

describe("the dashboard's cards", () => {
  it("each open their details, as buttons reached with Tab", async () => {
    const go = vi.fn();
    renderWith(<Dashboard go={go} />, true);
    await screen.findByRole("region", { name: en.dashboard.today_sales });
    const open = (label: string) => screen.getByRole("button", { name: `${label} · ${en.dashboard.open_details}` });
    for (const [label, screenKey, hint] of [
      [en.dashboard.today_sales, "reports", "summary:today"],
      [en.dashboard.today_invoices, "invoices", undefined],
      [en.dashboard.cash_in_drawer, "reports", "shifts:today"],
      [en.dashboard.month_profit, "reports", "profit:this_month"],
      [en.dashboard.last7, "reports", "daily:this_week"],
    ] as const) {
      const button = open(label);
      expect(button.tabIndex).toBe(0);
      fireEvent.click(button);
      expect(go).toHaveBeenLastCalledWith(screenKey, hint);
    }
  });

  it("open the reports on the card's tab and period", async () => {
    renderWith(<ReportsPage go={() => {}} open="profit:this_month" />, true);
    await screen.findByRole("region", { name: en.reports.revenue });
    expect(screen.getByRole("tab", { name: en.reports.profit }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("button", { name: en.common.this_month }).getAttribute("aria-pressed")).toBe("true");
  });
});
