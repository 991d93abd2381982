// The dashboard and the reports screen in Chromium against the built pages,
// on a shop with a few days of documents: every figure is the core's.
import { readFileSync } from "node:fs";
import ExcelJS from "exceljs";
import * as XLSX from "@e965/xlsx";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { openDatabase } from "../web/src/core/db";
import { addDays, formatDate, formatMoney, formatMoneyWithCurrency, formatPercent } from "../web/src/core/units";
import { checkLayout, describeFindings } from "./lib/layout_check";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { MANAGER } from "./lib/shop_fixture";
import { withSignedInPage } from "./lib/signed_in_page";
import { figuresShop, type FiguresShop } from "./lib/figures_shop";

const pages = pagesInChromium({ beforeAll, afterAll });
let shop: FiguresShop;

beforeAll(async () => {
  shop = await figuresShop();
});

type Lang = "ar" | "en";
const texts = { ar, en };

function signedIn(lang: Lang, run: (page: Page) => Promise<void>) {
  return withSignedInPage({ browser: pages.browser(), url: pages.url(), image: shop.image, user: MANAGER, lang }, run);
}

const card = (page: Page, label: string) => page.getByRole("region", { name: label, exact: true }).locator(".stat-value");
const panel = (page: Page) => page.getByRole("tabpanel");

describe("dashboard", () => {
  it.each(["ar", "en"] as const)("shows today's figures, the last days and the backup reminder (%s)", async (lang) => {
    const t = texts[lang];
    const today = (await shop.reports(shop.today, shop.today)).summary;
    await signedIn(lang, async (page) => {
      await expect.poll(() => card(page, t.dashboard.today_sales).innerText()).toBe(formatMoneyWithCurrency(today.netSales, lang));
      expect(await card(page, t.dashboard.today_invoices).innerText()).toBe(String(today.invoices));
      const drawers = (await shop.dashboard()).drawers;
      // The open shift's drawer: its opening cash and what was paid in.
      expect(drawers).toEqual({ shifts: 1, expectedCash: 1250 });
      expect(await card(page, t.dashboard.cash_in_drawer).innerText()).toBe(formatMoneyWithCurrency(drawers.expectedCash, lang));
      await expect.poll(() => card(page, t.dashboard.month_profit).count()).toBe(1);
      // Three days with documents, the day of only a return among them.
      expect(await page.locator(".bars li").count()).toBe(3);
      // No backup was ever made on this station: the manager is reminded.
      await page.getByRole("button", { name: t.settings.backup_now }).waitFor();
      await page.screenshot({ path: screenshotPath(`dashboard-${lang}`), fullPage: true });
    });
  });
});

/** The figures shop with one dated batch each of three products: two inside the 30-day warning window, one after it. */
async function withBatches(image: Uint8Array, today: string) {
  const db = await openDatabase({ data: image });
  const batches = [
    { name: "Yogurt", name_ar: "زبادي", expiry: addDays(today, -1), soon: true },
    { name: "Labneh", name_ar: "لبنة", expiry: addDays(today, 30), soon: true },
    { name: "Honey", name_ar: "عسل", expiry: addDays(today, 31), soon: false },
  ];
  for (const [i, b] of batches.entries()) {
    const { lastId: product } = await db.run("INSERT INTO products (sku, name, name_ar, unit, price_sell, stock_qty) VALUES (?, ?, ?, 'pcs', 900, 4000)", [
      `EXP${i}`,
      b.name,
      b.name_ar,
    ]);
    const { lastId: purchase } = await db.run(
      "INSERT INTO purchases (number, user_id, total, paid) VALUES (?, (SELECT MIN(id) FROM users), 0, 0)",
      [`PO-EXP${i}`],
    );
    await db.run("INSERT INTO purchase_items (purchase_id, product_id, qty, unit_cost, line_total, expiry) VALUES (?, ?, 4000, 0, 0, ?)", [
      purchase,
      product,
      b.expiry,
    ]);
  }
  const bytes = await db.snapshot();
  await db.close();
  return { image: bytes, soon: batches.filter((b) => b.soon) };
}

describe("the expiring-soon card", () => {
  it.each(["ar", "en"] as const)("opens the products list narrowed to exactly the products expiring soon (%s)", async (lang) => {
    const t = texts[lang];
    const { image, soon } = await withBatches(shop.image, shop.today);
    const size = { width: 1024, height: 768 };
    await withSignedInPage({ browser: pages.browser(), url: pages.url(), image, user: MANAGER, lang, viewport: size }, async (page) => {
      await page.getByRole("heading", { name: `${t.dashboard.expiring} (${soon.length})` }).waitFor({ timeout: 20_000 });
      // The main pane scrolls on its own: the card itself is the picture.
      await page.locator("section[aria-labelledby=dash-exp]").screenshot({ path: screenshotPath(`dashboard-expiring-${lang}`) });
      await page.getByRole("button", { name: `${t.dashboard.expiring} · ${t.dashboard.open_details}` }).click();
      const filter = page.getByRole("checkbox", { name: t.products.expiring_only });
      await expect.poll(() => filter.isChecked()).toBe(true);
      const rows = page.locator(".products-screen tbody tr");
      await expect.poll(() => rows.count(), { timeout: 20_000 }).toBe(soon.length);
      // Arabic names come first in both languages; each row shows its batch's day.
      const shown = await rows.allInnerTexts();
      expect(soon.map((b) => shown.some((r) => r.includes(b.name_ar) && r.includes(formatDate(b.expiry, lang))))).toEqual(soon.map(() => true));
      expect(shown.join("\n")).not.toContain("عسل");
      expect(await rows.first().innerText()).toContain(t.dashboard.expired);
      await page.screenshot({ path: screenshotPath(`products-expiring-${lang}`) });
      expect(describeFindings(await checkLayout(page))).toBe("");
      // The filter is removable: untick it and the whole catalogue is back, the expiry column gone.
      await filter.uncheck();
      await expect.poll(() => rows.count(), { timeout: 20_000 }).toBe(soon.length + 3);
      expect(await page.getByRole("columnheader", { name: t.products.expiry }).count()).toBe(0);
    });
  });
});

describe("reports", () => {
  it.each(["ar", "en"] as const)("every tab shows the core's figures for the range (%s)", async (lang) => {
    const t = texts[lang];
    await signedIn(lang, async (page) => {
      await page.locator(".nav-item", { hasText: t.nav.reports }).click();
      // Last 7 days holds every document of the shop.
      await page.getByRole("button", { name: t.common.this_week, exact: true }).click();
      const from = new Date(Date.parse(`${shop.today}T00:00:00Z`) - 6 * 86_400_000).toISOString().slice(0, 10);
      const core = await shop.reports(from, shop.today);

      const tab = async (name: string, shot: string) => {
        await page.getByRole("tab", { name }).click();
        await page.getByRole("tabpanel", { name }).waitFor();
        await page.screenshot({ path: screenshotPath(`reports-${shot}-${lang}`), fullPage: true });
      };

      await tab(t.reports.summary, "summary");
      await expect.poll(() => card(page, t.reports.net_sales).innerText()).toBe(formatMoneyWithCurrency(core.summary.netSales, lang));
      expect(await card(page, t.reports.refunds).innerText()).toBe(formatMoneyWithCurrency(core.summary.refunds, lang));
      expect(await card(page, t.reports.cash_net).innerText()).toBe(formatMoneyWithCurrency(core.summary.cashNet, lang));
      const methods = await panel(page).locator("table tbody tr").allInnerTexts();
      expect(methods).toHaveLength(Object.keys(core.summary.byMethod).length);
      expect(methods.join("\n")).toContain(formatMoney(core.summary.byMethod.card));

      await tab(t.reports.daily, "daily");
      const days = await panel(page).locator("tbody tr").allInnerTexts();
      expect(days).toHaveLength(core.daily.length);
      core.daily.forEach((row: { netSales: number }, i: number) => expect(days[i]).toContain(formatMoney(row.netSales)));

      await tab(t.reports.profit, "profit");
      expect(await card(page, t.reports.gross_profit).innerText()).toBe(formatMoneyWithCurrency(core.prof.grossProfit, lang));
      expect(await panel(page).innerText()).toContain(formatPercent(core.prof.marginBp));

      await tab(t.reports.top, "top");
      const top = await panel(page).locator("tbody tr").allInnerTexts();
      expect(top).toHaveLength(core.top.length);
      expect(top[0]).toContain(core.top[0].name);
      expect(top[0]).toContain(formatMoney(core.top[0].revenue));

      await tab(t.reports.stock, "stock");
      const total = core.stock.reduce((s: number, r: { value: number }) => s + r.value, 0);
      expect(await panel(page).locator("h2").innerText()).toContain(formatMoney(total));

      await tab(t.reports.vat, "vat");
      const foot = await panel(page).locator("tfoot").innerText();
      expect(foot).toContain(formatMoney(core.vat.reduce((s: number, r: { vat: number }) => s + r.vat, 0)));

      await tab(t.reports.shifts, "shifts");
      const shifts = await shop.shifts();
      await expect.poll(() => panel(page).locator("tbody tr").count()).toBe(shifts.length);
      expect(await panel(page).innerText()).toContain(t.shift.open_now);
      // A closed shift's row opens its Z report with the stored figures.
      const closed = shifts.find((r: { closed_at: string | null }) => r.closed_at);
      await panel(page).locator("tbody tr", { hasText: t.shift.open_now }).waitFor();
      await panel(page).locator("tbody tr").filter({ hasNotText: t.shift.open_now }).click();
      await page.getByRole("dialog", { name: new RegExp(`#${closed.id}`) }).waitFor();
      await page.keyboard.press("Escape");
    });
  });

  it.each(["ar", "en"] as const)("the Z report shows every stored figure of the closed shift (%s)", async (lang) => {
    const t = texts[lang];
    const closed = (await shop.shifts()).find((r: { closed_at: string | null }) => r.closed_at);
    const f = JSON.parse(closed.summary);
    await signedIn(lang, async (page) => {
      await page.locator(".nav-item", { hasText: t.nav.reports }).click();
      await page.getByRole("tab", { name: t.reports.shifts }).click();
      await panel(page).locator("tbody tr").filter({ hasNotText: t.shift.open_now }).click();
      const doc = page.getByRole("dialog", { name: new RegExp(`#${closed.id}`) }).locator(".receipt-preview .z-report-doc");
      await doc.waitFor();
      const rows = Object.fromEntries(
        (await doc.locator("tr").allInnerTexts()).map((row) => {
          const [label, ...value] = row.split("\t");
          return [label.trim(), value.join(" ").trim()];
        }),
      );
      // As the amount component writes it: the sign on the number, the currency in its place.
      const money = (m: number) => formatMoneyWithCurrency(Math.abs(m), lang).replace(formatMoney(Math.abs(m)), (m < 0 ? "-" : "") + formatMoney(Math.abs(m)));
      const counted = (n: number, m: number) => `${n} (${money(m)})`;
      expect(rows).toMatchObject({
        [t.shift.opening_float]: money(f.openingFloat),
        [t.shift.cash_sales]: money(f.cashSales),
        [t.shift.cash_refunds]: money(-f.cashRefunds),
        [t.shift.cash_collections]: money(f.cashCollections),
        [t.shift.cash_paid_out]: money(-f.cashPaidOut),
        [t.shift.paid_in]: money(f.drawerIn),
        Coins: money(500),
        [t.shift.paid_out]: money(-f.drawerOut),
        Taxi: money(-300),
        [t.shift.expected]: money(f.expectedCash),
        [t.shift.card_sales]: money(f.cardSales),
        [t.shift.mobile_sales]: money(f.mobileSales),
        [t.shift.vat_total]: money(f.vat),
        [t.shift.discounts]: money(f.discounts),
        [t.shift.returns]: counted(f.returns, f.returnsTotal),
        [t.shift.voids]: counted(f.voids, f.voidsTotal),
        [t.shift.drawer_opens]: "1",
        [t.shift.counted]: money(closed.counted_cash),
        [t.shift.difference]: `${t.shift.short} ${formatMoneyWithCurrency(closed.expected_cash - closed.counted_cash, lang)}`,
      });
      expect(f.expectedCash).toBe(closed.expected_cash);
      await page.screenshot({ path: screenshotPath(`z-report-${lang}`), fullPage: true });
    });
  });

  it("a custom range entered backwards is swapped, and an empty range says so", async () => {
    await signedIn("en", async (page) => {
      await page.locator(".nav-item", { hasText: en.nav.reports }).click();
      await page.getByRole("button", { name: en.common.custom, exact: true }).click();
      // Days are typed day first, whatever the system's locale.
      await page.getByLabel(en.common.from, { exact: true }).fill("10/03/2020");
      await page.getByLabel(en.common.to, { exact: true }).fill("05/03/2020");
      await expect.poll(() => page.getByLabel(en.common.from, { exact: true }).inputValue()).toBe("05/03/2020");
      expect(await page.getByLabel(en.common.to, { exact: true }).inputValue()).toBe("10/03/2020");
      // The month calendar: the chosen day marked, a day picked with the keys, Escape closes it alone.
      await page.getByRole("button", { name: `${en.common.pick_date} · ${en.common.from}` }).click();
      const calendar = page.getByRole("dialog", { name: `${en.common.pick_date} · ${en.common.from}` });
      await calendar.waitFor();
      expect(await calendar.locator(".calendar-day.chosen").getAttribute("data-day")).toBe("2020-03-05");
      await page.screenshot({ path: screenshotPath("date-calendar-en") });
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.getByLabel(en.common.from, { exact: true }).inputValue()).toBe("10/03/2020");
      expect(await page.getByLabel(en.common.to, { exact: true }).inputValue()).toBe("12/03/2020");
      expect(await calendar.count()).toBe(0);
      await page.getByRole("tab", { name: en.reports.daily }).click();
      await expect.poll(() => panel(page).innerText()).toContain(en.common.no_data);
    });
  });

  it("the month calendar reads right to left in Arabic, its arrows too", async () => {
    await signedIn("ar", async (page) => {
      await page.locator(".nav-item", { hasText: ar.nav.reports }).click();
      await page.getByRole("button", { name: ar.common.custom, exact: true }).click();
      await page.getByLabel(ar.common.from, { exact: true }).fill("05/03/2020");
      await page.getByRole("button", { name: `${ar.common.pick_date} · ${ar.common.from}` }).click();
      const calendar = page.getByRole("dialog", { name: `${ar.common.pick_date} · ${ar.common.from}` });
      await calendar.waitFor();
      // Sunday, the week's first day, stands at the right.
      const weekdays = calendar.locator(".calendar-weekday");
      const sunday = (await weekdays.first().boundingBox())!;
      const saturday = (await weekdays.last().boundingBox())!;
      expect(sunday.x).toBeGreaterThan(saturday.x);
      await page.screenshot({ path: screenshotPath("date-calendar-ar") });
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.getByLabel(ar.common.from, { exact: true }).inputValue()).toBe("06/03/2020");
    });
  });

  it("print / PDF opens the print dialog with A4 pages", async () => {
    await signedIn("en", async (page) => {
      await page.evaluate(() => {
        const w = window as unknown as { printed: string[]; print: () => void };
        w.printed = [];
        w.print = () => {
          const rules = [...document.styleSheets].flatMap((sheet) => {
            try {
              return [...sheet.cssRules].map((r) => r.cssText);
            } catch {
              return [];
            }
          });
          w.printed.push(rules.filter((r) => r.startsWith("@page")).join(" "));
        };
      });
      await page.locator(".nav-item", { hasText: en.nav.reports }).click();
      await page.getByRole("button", { name: `${en.common.print} / PDF` }).click();
      await expect.poll(() => page.evaluate(() => (window as unknown as { printed: string[] }).printed)).toHaveLength(1);
      const [rule] = await page.evaluate(() => (window as unknown as { printed: string[] }).printed);
      expect(rule.toLowerCase()).toContain("size: a4; margin: 12mm");
    });
  });

  it("the export is a workbook of the range's figures, right to left in Arabic", async () => {
    const t = ar;
    await signedIn("ar", async (page) => {
      await page.locator(".nav-item", { hasText: t.nav.reports }).click();
      await page.getByRole("button", { name: t.common.this_week, exact: true }).click();
      const from = new Date(Date.parse(`${shop.today}T00:00:00Z`) - 6 * 86_400_000).toISOString().slice(0, 10);
      const core = await shop.reports(from, shop.today);
      await card(page, t.reports.net_sales).waitFor();
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: t.common.export }).click()]);
      expect(download.suggestedFilename()).toBe(`qantel-report-${from}_${shop.today}.xlsx`);
      const workbook = new ExcelJS.Workbook();
      await workbook.xlsx.load(readFileSync(await download.path()) as never);
      expect(workbook.worksheets.map((w) => w.name)).toEqual(
        [t.reports.summary, t.reports.profit, t.reports.daily, t.reports.top, t.reports.stock, t.reports.vat, t.reports.shifts].map((n) => n.slice(0, 31)),
      );
      expect(workbook.worksheets.every((w) => w.views[0]?.rightToLeft === true)).toBe(true);
      const summary = workbook.worksheets[0];
      const row = (label: string) => summary.getColumn(1).values.indexOf(label);
      expect(summary.getRow(row(t.reports.net_sales)).getCell(2).value).toBe(core.summary.netSales / 1000);
      expect(workbook.worksheets[2].rowCount).toBe(core.daily.length + 1);
      // The shifts sheet as another reader sees it: the shifts tab's columns, one row per shift of the range.
      const book = XLSX.read(readFileSync(await download.path()));
      const sheet = XLSX.utils.sheet_to_json<unknown[]>(book.Sheets[t.reports.shifts], { header: 1, raw: true });
      expect(sheet[0]).toEqual(["#", t.shift.opened_at, t.shift.closed_at, t.shift.expected, t.shift.counted, t.shift.difference]);
      const shifts = await shop.shifts();
      expect(sheet.slice(1).map((r) => [r[0], r[3], r[4], r[5]])).toEqual(
        shifts.map((s: { id: number; expected_cash: number | null; counted_cash: number | null }) => [
          s.id,
          ...[s.expected_cash, s.counted_cash, s.counted_cash === null ? null : s.counted_cash - s.expected_cash!].map((v) => (v === null ? "" : v / 1000)),
        ]),
      );
      expect(String(sheet[1][2])).toContain(t.shift.open_now);
    });
  });
});
