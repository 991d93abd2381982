// Every list screen at a till's 1024 × 768 in both languages, on a shop with
// long names: nothing cut without a tooltip, nothing out of reach, no table
// that needs sideways scrolling, and product rows one line of actions high.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { checkLayout, describeFindings } from "./lib/layout_check";
import { LONG_CUSTOMER, LONG_PRODUCT, listsShop } from "./lib/lists_shop";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { MANAGER } from "./lib/shop_fixture";
import { withSignedInPage } from "./lib/signed_in_page";

const pages = pagesInChromium({ beforeAll, afterAll });
let image: Uint8Array;
beforeAll(async () => {
  image = await listsShop();
});

const texts = { ar, en };
type Texts = typeof en;

/** The list screens: how to reach each, and how many rows it must show once loaded. */
const SCREENS: { key: string; open: (page: Page, t: Texts) => Promise<void>; rows: number }[] = [
  { key: "products", open: (page, t) => nav(page, t.nav.products), rows: 15 },
  { key: "invoices", open: (page, t) => nav(page, t.nav.invoices), rows: 4 },
  { key: "warranties", open: (page, t) => nav(page, t.nav.warranties), rows: 2 },
  { key: "customers", open: (page, t) => nav(page, t.nav.customers), rows: 2 },
  { key: "suppliers", open: (page, t) => nav(page, t.nav.suppliers), rows: 1 },
  { key: "purchases", open: (page, t) => nav(page, t.nav.purchases), rows: 1 },
  { key: "expenses", open: (page, t) => nav(page, t.nav.expenses), rows: 2 },
  {
    key: "audit",
    open: async (page, t) => {
      await nav(page, t.nav.settings);
      await page.getByRole("tab", { name: t.settings.audit }).click();
    },
    rows: 20,
  },
];

async function nav(page: Page, label: string) {
  await page.locator(".nav-item", { hasText: label }).click();
}

describe.each(["ar", "en"] as const)("list screens at 1024 × 768 in %s", (lang) => {
  it("fit: no cut text without its tooltip, every control in reach, no sideways scrolling", async () => {
    const t = texts[lang] as Texts;
    await withSignedInPage(
      { browser: pages.browser(), url: pages.url(), image, user: MANAGER, lang, viewport: { width: 1024, height: 768 } },
      async (page) => {
        // The side bar's shop name is cut: its tooltip holds it whole.
        expect(await page.locator(".brand-shop").getAttribute("title")).toContain("محلات الخليج");
        for (const screen of SCREENS) {
          await screen.open(page, t);
          const rows = page.locator(".main tbody tr");
          await expect.poll(() => rows.count(), { message: screen.key }).toBeGreaterThanOrEqual(screen.rows);
          // Tooltips follow the cells once laid out.
          await page.waitForTimeout(100);
          await page.screenshot({ path: screenshotPath(`list-${screen.key}-${lang}-1024`) });
          const findings = await checkLayout(page, { ignore: [".help-panel"] });
          expect(findings, `${screen.key}:\n${describeFindings(findings)}`).toEqual([]);
        }
      },
    );
  });
});

describe("names in the interface's language, as the shop chose", () => {
  it("show English names on English screens, and receipts print both names", async () => {
    const named = await listsShop(new Date(), { names_in_ui_language: true, receipt_item_names: "both" });
    await withSignedInPage(
      { browser: pages.browser(), url: pages.url(), image: named, user: MANAGER, lang: "en", viewport: { width: 1366, height: 900 } },
      async (page) => {
        await nav(page, en.nav.products);
        const row = page.locator(".main tbody tr", { hasText: "Basmati Rice" });
        // The English name first, the Arabic one on the second line.
        await expect.poll(() => row.locator(".product-name-line").innerText()).toBe("Basmati Rice");
        expect(await row.locator("small").innerText()).toContain("أرز بسمتي");
        // Categories too: the English name first in their dialog.
        await page.getByRole("button", { name: en.products.categories, exact: true }).click();
        const category = page.getByRole("dialog").locator(".category-names").first();
        await expect.poll(() => category.locator("span").first().innerText()).toBe("Dairy, Eggs and Chilled Breakfast Products");
        expect(await category.locator("small").innerText()).toBe("الألبان والبيض ومنتجات الإفطار المبردة");
        await page.keyboard.press("Escape");
        await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
        await nav(page, en.nav.warranties);
        await expect.poll(() => page.locator(".main tbody").innerText()).toContain(LONG_PRODUCT.name.slice(0, 12));
        await page.screenshot({ path: screenshotPath("names-by-language-warranties-en") });
        await nav(page, en.nav.invoices);
        await page.locator(".main tbody tr").last().click();
        const receipt = page.getByRole("dialog").locator(".receipt-items");
        await expect.poll(() => receipt.innerText()).toContain(LONG_PRODUCT.name_ar);
        expect(await receipt.innerText()).toContain(LONG_PRODUCT.name);
        await page.screenshot({ path: screenshotPath("receipt-both-names-en") });
      },
    );
  });
});

describe("the products list", () => {
  it("keeps rows at most 56 px with every column in view, and shows a cut name whole as a tooltip", async () => {
    await withSignedInPage(
      { browser: pages.browser(), url: pages.url(), image, user: MANAGER, lang: "en", viewport: { width: 1024, height: 768 } },
      async (page) => {
        await nav(page, en.nav.products);
        const rows = page.locator(".main tbody tr");
        await expect.poll(() => rows.count()).toBe(15);
        const heights = await rows.evaluateAll((trs) => trs.map((tr) => tr.getBoundingClientRect().height));
        expect(Math.max(...heights)).toBeLessThanOrEqual(56);
        const main = await page.locator(".main").boundingBox();
        for (const header of await page.locator(".main thead th").all()) {
          const box = (await header.boundingBox())!;
          expect(box.x).toBeGreaterThanOrEqual(main!.x);
          expect(box.x + box.width).toBeLessThanOrEqual(main!.x + main!.width + 1);
        }
        const long = rows.filter({ hasText: LONG_PRODUCT.name_ar.slice(0, 12) });
        await expect.poll(() => long.locator(".cell-clip[title]").first().getAttribute("title")).toContain(LONG_PRODUCT.name_ar);
      },
    );
  });

  it("invoices never break a customer's name: one line, cut with its tooltip", async () => {
    await withSignedInPage(
      { browser: pages.browser(), url: pages.url(), image, user: MANAGER, lang: "ar", viewport: { width: 1024, height: 768 } },
      async (page) => {
        await nav(page, ar.nav.invoices);
        const cell = page.locator(".main tbody td.grow.cell-clip", { hasText: LONG_CUSTOMER.slice(0, 10) }).first();
        await expect.poll(() => cell.getAttribute("title")).toBe(LONG_CUSTOMER);
        // Every piece of its text on one line.
        const lines = await cell.evaluate((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
        });
        expect(lines).toBe(1);
      },
    );
  });
});
