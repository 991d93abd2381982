// The layout check (e2e/lib/layout_check.ts) at a till's three usual sizes in
// both languages, in Chromium: the sales screen with a 30-line cart, its
// payment dialog, and every list screen.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { checkLayout, describeFindings } from "./lib/layout_check";
import { CASHIER, HELD_LONG, MANAGER, tillImage } from "./lib/till_fixture";
import { documentsShop } from "./lib/documents_shop";
import { withSignedInPage } from "./lib/signed_in_page";

const SIZES = [
  { width: 1024, height: 768 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
] as const;
const LANGS = ["ar", "en"] as const;
const texts = { ar, en };

const pages = pagesInChromium({ beforeAll, afterAll });
let shop: Uint8Array;
let documents: Uint8Array;
let shiftShop: Uint8Array;

beforeAll(async () => {
  [shop, documents, shiftShop] = await Promise.all([
    tillImage({ longCart: true, settings: { require_shift: false } }),
    documentsShop().then((d) => d.image),
    tillImage(),
  ]);
}, 120_000);

const cases = SIZES.flatMap((size) => LANGS.map((lang) => [`${size.width} × ${size.height} (${lang})`, size, lang] as const));

async function expectFits(page: Page, where: string, options: Parameters<typeof checkLayout>[1] = {}) {
  const found = await checkLayout(page, options);
  expect(found, `${where}\n${describeFindings(found)}`).toEqual([]);
}

describe("the sales screen with a 30-line cart", () => {
  it.each(cases)("fits at %s", async (name, size, lang) => {
    const t = texts[lang];
    await withSignedInPage({ browser: pages.browser(), url: pages.url(), image: shop, user: MANAGER, lang, viewport: size }, async (page) => {
      await page.locator(".nav-item[data-screen=pos]").click();
      await page.getByRole("combobox").waitFor();
      await page.keyboard.press("F8");
      await page.getByRole("button", { name: new RegExp(HELD_LONG) }).click();
      const cartTab = page.getByRole("tab", { name: new RegExp(t.pos.cart) });
      if (await cartTab.count()) await cartTab.click();
      await expect.poll(() => page.locator(".cart-line").count()).toBe(30);
      const file = `pos-layout-${size.width}x${size.height}-${lang}`;
      await page.screenshot({ path: screenshotPath(file) });
      await expectFits(page, `sales screen ${name}`);
      if (await cartTab.count()) {
        await page.getByRole("tab", { name: t.pos.tiles }).click();
        await expectFits(page, `tiles ${name}`);
      }
      await page.keyboard.press("F9");
      await page.getByRole("dialog").waitFor();
      await page.screenshot({ path: screenshotPath(`${file}-pay`) });
      await expectFits(page, `payment dialog ${name}`);
    });
  });
});

describe("the open-shift view", () => {
  it.each(cases)("fits above the fold with help on at %s", async (name, size, lang) => {
    const t = texts[lang];
    await withSignedInPage({ browser: pages.browser(), url: pages.url(), image: shiftShop, user: CASHIER, lang, viewport: size }, async (page) => {
      await page.getByRole("heading", { name: t.shift.open_title }).waitFor();
      expect(await page.locator(".help-panel").count()).toBe(1);
      await page.screenshot({ path: screenshotPath(`open-shift-${size.width}x${size.height}-${lang}`) });
      await expectFits(page, `open-shift view ${name}`, { aboveFold: true });
    });
  });
});

/** The list screens, by their entry in the side bar; the audit log is a tab of the settings. */
const LISTS = ["invoices", "warranties", "products", "customers", "suppliers", "purchases", "expenses", "audit"] as const;
type List = (typeof LISTS)[number];
async function listFindings(page: Page, lang: "ar" | "en", size: { width: number; height: number }, lists: readonly List[]) {
  const t = texts[lang];
  const problems: string[] = [];
  for (const list of lists) {
    await page.locator(`.nav-item[data-screen=${list === "audit" ? "settings" : list}]`).click();
    if (list === "audit") await page.getByRole("tab", { name: t.settings.audit }).click();
    await page.locator(".main table, .main [role=table]").first().waitFor();
    await page.screenshot({ path: screenshotPath(`list-layout-${list}-${size.width}x${size.height}-${lang}`) });
    const found = await checkLayout(page);
    if (found.length > 0) problems.push(`${list} at ${size.width} × ${size.height} (${lang})\n${describeFindings(found)}`);
  }
  return problems.join("\n\n");
}

const openLists = (lang: "ar" | "en", size: { width: number; height: number }, work: (page: Page) => Promise<void>) =>
  withSignedInPage({ browser: pages.browser(), url: pages.url(), image: documents, user: MANAGER, lang, viewport: size }, work);

describe("the list screens", () => {
  it.each(cases)("fit at %s", async (_name, size, lang) => {
    await openLists(lang, size, async (page) => {
      expect(await listFindings(page, lang, size, LISTS)).toBe("");
    });
  });
});
