// The sales screen in Chromium against the built pages (browser backend).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { buildPages, launchChromium, screenshotPath, startPreview, type Preview } from "./lib/preview";
import { storeBrowserDatabase } from "./lib/shop_fixture";
import { CASHIER, CODES, HELD_STALE, MANAGER, tillImage } from "./lib/till_fixture";
import { savedDatabase } from "./lib/signed_in_page";
import { scannerBurst } from "./lib/scanner_keys";

let preview: Preview | undefined;
let browser: Browser | undefined;
let shop: Uint8Array;
let noShiftShop: Uint8Array;

beforeAll(async () => {
  const [outDir, a, b] = await Promise.all([
    Promise.resolve(buildPages()),
    tillImage(),
    tillImage({ settings: { require_shift: false } }),
  ]);
  shop = a;
  noShiftShop = b;
  preview = await startPreview(outDir);
  browser = await launchChromium();
}, 240_000);

afterAll(async () => {
  await browser?.close().catch(() => {});
  await preview?.stop();
});

type Texts = typeof en;
interface Till {
  page: Page;
  t: Texts;
}

async function withTill(
  run: (till: Till) => Promise<void>,
  options: { lang?: "en" | "ar"; user?: typeof CASHIER; image?: Uint8Array; width?: number; shift?: boolean; clock?: boolean } = {},
) {
  const lang = options.lang ?? "en";
  const context = await browser!.newContext({ viewport: { width: options.width ?? 1600, height: 900 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    if (options.clock) await page.clock.install();
    await page.goto(`${preview!.url}/favicon.png`);
    await page.evaluate((l) => localStorage.setItem("qantel.lang", l), lang);
    await page.evaluate(() => localStorage.setItem("qantel.help", "0"));
    await storeBrowserDatabase(page, options.image ?? shop);
    await page.goto(preview!.url);
    const user = options.user ?? CASHIER;
    await page.locator("input[name=username]").fill(user.username);
    await page.locator("input[name=password]").fill(user.password);
    await page.locator("button[type=submit]").click();
    await page.locator(".sidebar").waitFor({ timeout: 20_000 });
    const t = (lang === "ar" ? ar : en) as unknown as Texts;
    if (user === MANAGER) await page.locator(".nav-item[data-screen=pos]").click(); // the side bar's entry, not the dashboard's own button
    if (options.shift !== false && options.image !== noShiftShop) {
      await page.getByLabel(t.shift.float).fill("20");
      await page.getByRole("button", { name: t.shift.open, exact: true }).click();
      await page.getByRole("combobox").waitFor();
    }
    await run({ page, t });
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

/** Types a code and Enter into the search box, as a scanner does. */
async function scan(page: Page, code: string) {
  await page.getByRole("combobox").pressSequentially(code, { delay: 2 });
  await page.getByRole("combobox").press("Enter");
}

const qtyOf = (page: Page, t: Texts, name: string) => page.getByLabel(`${t.common.qty} ${name}`);
const total = (page: Page) => page.getByTestId("cart-total").innerText();

async function openCash(page: Page, t: Texts) {
  await page.keyboard.press("F9");
  await page.getByRole("button", { name: t.pos.methods.cash }).click();
}

const quickAmounts = (page: Page) => page.locator(".quick-amount").allInnerTexts();

/** Pays the whole total by card: the method, then the terminal's approval. */
async function payByCard(page: Page, t: Texts) {
  await page.keyboard.press("F9");
  await page.getByRole("button", { name: t.pos.methods.card }).click();
  await page.getByRole("button", { name: t.pos.approved }).click();
}

type Case = [string, (till: Till) => Promise<void>, { user?: typeof CASHIER; image?: "no_shift"; shift?: boolean; clock?: boolean }?];

const cases: Case[] = [
  [
    "scanning one barcode three times gives one line of 3",
    async ({ page, t }) => {
      for (let i = 0; i < 3; i++) await scan(page, CODES.tea);
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("3");
      expect(await page.locator(".cart-line").count()).toBe(1);
    },
  ],
  [
    "a kg product scanned twice is 2, then − gives 1.9",
    async ({ page, t }) => {
      await scan(page, CODES.rice);
      await scan(page, CODES.rice);
      await expect.poll(() => qtyOf(page, t, "أرز").inputValue()).toBe("2");
      await page.getByRole("button", { name: "− أرز" }).click();
      await expect.poll(() => qtyOf(page, t, "أرز").inputValue()).toBe("1.9");
    },
  ],
  [
    "− on 1 pcs does nothing; only ✕ removes the line",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.getByRole("button", { name: "− شاي" }).click();
      expect(await qtyOf(page, t, "شاي").inputValue()).toBe("1");
      await page.getByRole("button", { name: `${t.common.delete} شاي` }).click();
      await page.getByText(t.pos.empty_cart).waitFor();
    },
  ],
  [
    "0.5 on pcs turns the field red and keeps 1; 0,25 on kg gives 0.25",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await scan(page, CODES.rice);
      await qtyOf(page, t, "شاي").fill("0.5");
      await qtyOf(page, t, "شاي").press("Enter");
      await expect.poll(() => qtyOf(page, t, "شاي").getAttribute("aria-invalid")).toBe("true");
      expect(await total(page)).toContain("2.113"); // 1 tea with VAT + 1 kg rice, unchanged
      await qtyOf(page, t, "أرز").fill("0,25");
      await qtyOf(page, t, "أرز").press("Tab");
      await expect.poll(() => qtyOf(page, t, "أرز").inputValue()).toBe("0.25");
      await expect.poll(() => total(page)).toContain("1.513");
    },
  ],
  [
    "quick amounts for 4.250, 60.000 and 5.000",
    async ({ page, t }) => {
      await scan(page, CODES.soap);
      await openCash(page, t);
      expect(await quickAmounts(page)).toEqual([t.pos.exact, "5.000", "10.000", "20.000"]);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: `${t.common.delete} صابون` }).click();
      await scan(page, CODES.cable);
      await openCash(page, t);
      expect(await quickAmounts(page)).toEqual([t.pos.exact]);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: `${t.common.delete} كيبل` }).click();
      await scan(page, CODES.bag);
      await openCash(page, t);
      expect(await quickAmounts(page)).toEqual([t.pos.exact, "10.000", "20.000", "50.000"]);
    },
  ],
  [
    "3.000 against 4.250 shows the shortfall and keeps complete disabled; a scan into the cash field is refused",
    async ({ page, t }) => {
      await scan(page, CODES.soap);
      await openCash(page, t);
      await page.locator("#cash-received").fill("3.000");
      await expect.poll(() => page.locator(".cash-panel").innerText()).toMatch(new RegExp(`${t.pos.missing}\\s+OMR 1.250`));
      // Short cash is a part payment, never the whole sale.
      expect(await page.getByRole("button", { name: t.pos.complete_sale }).count()).toBe(0);
      await page.locator("#cash-received").fill(CODES.tea);
      await page.locator("#cash-received").press("Enter");
      await expect.poll(() => page.locator(".cash-panel").innerText()).toBe(t.errors.barcode_typed);
      expect(await page.getByRole("button", { name: t.pos.complete_sale }).isDisabled()).toBe(true);
      expect(await page.getByRole("dialog").count()).toBe(1);
    },
  ],
  [
    "a 10% invoice discount on 1.005 is 0.101",
    async ({ page, t }) => {
      await scan(page, CODES.cheese);
      await page.getByRole("button", { name: t.pos.invoice_discount }).click();
      await page.getByRole("radio", { name: "%" }).click();
      await page.getByRole("textbox", { name: t.pos.invoice_discount }).fill("10");
      await page.getByRole("button", { name: t.common.apply }).click();
      await expect.poll(() => page.locator(".totals-row").nth(1).innerText()).toContain("OMR -0.101");
      expect(await total(page)).toContain("0.904");
    },
    { user: MANAGER },
  ],
  [
    "recalling a held cart parks the current one under a time label, and a stale price is brought up to date",
    async ({ page, t }) => {
      await scan(page, CODES.soap);
      await page.keyboard.press("F8");
      await page.getByRole("button", { name: new RegExp(HELD_STALE) }).click();
      await page.getByText(t.pos.prices_changed.split(":")[0]).first().waitFor();
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("2");
      expect(await total(page)).toContain("2.625"); // 2 × 1.250 + 5% VAT, not the held 2.000
      await page.keyboard.press("F8");
      const parked = page.getByRole("dialog").locator(".held-label");
      await expect.poll(() => parked.allInnerTexts()).toEqual([expect.stringMatching(new RegExp(`^${t.pos.cart} \\d\\d:\\d\\d$`))]);
      await page.keyboard.press("Escape");
      // The recalled cart pays by card at the catalogue's price.
      await payByCard(page, t);
      await page.getByRole("dialog").getByText(t.pos.sold).waitFor();
    },
  ],
  [
    "with a shift required and none open, only the open-shift view shows",
    async ({ page, t }) => {
      await page.getByRole("heading", { name: t.shift.open_title }).waitFor();
      expect(await page.getByRole("combobox").count()).toBe(0);
      await page.getByLabel(t.shift.float).fill("abc");
      await page.getByText(t.errors.amount_invalid).waitFor();
      expect(await page.getByRole("button", { name: t.shift.open, exact: true }).isDisabled()).toBe(true);
    },
    { shift: false },
  ],
  [
    "a cashier sees no discount column or link; a manager sees both",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.locator(".cart-grid").waitFor();
      expect(await page.getByRole("columnheader", { name: t.pos.line_discount }).count()).toBe(0);
      expect(await page.getByRole("button", { name: t.pos.invoice_discount }).count()).toBe(0);
    },
  ],
  [
    "a manager sees the discount column and link",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.getByRole("columnheader", { name: t.pos.line_discount }).waitFor();
      expect(await page.getByRole("button", { name: t.pos.invoice_discount }).count()).toBe(1);
    },
    { user: MANAGER },
  ],
  [
    "a double Enter on hold holds one cart",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.keyboard.press("F4");
      await page.getByLabel(t.pos.hold_label).fill("red shirt");
      // Two Enters in the same moment, faster than the hold can finish.
      await page.locator("#hold-form").evaluate((form: HTMLFormElement) => {
        form.requestSubmit();
        form.requestSubmit();
      });
      await page.getByText(t.pos.empty_cart).waitFor();
      await page.keyboard.press("F8");
      await expect.poll(() => page.getByRole("dialog").locator(".held-label").allInnerTexts()).toEqual(["red shirt", HELD_STALE]);
    },
  ],
  [
    "the cart survives Alt+digit away and back",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await expect.poll(() => page.locator(".cart-line").count()).toBe(1);
      await page.keyboard.press("Alt+2");
      await page.getByRole("combobox").waitFor({ state: "detached" });
      await page.keyboard.press("Alt+1");
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("1");
    },
  ],
  [
    "the idle sign-out holds a non-empty cart under the time of day",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await expect.poll(() => page.locator(".cart-line").count()).toBe(1);
      await page.clock.fastForward("31:00");
      await page.locator("input[name=username]").waitFor();
      await page.locator("input[name=username]").fill(CASHIER.username);
      await page.locator("input[name=password]").fill(CASHIER.password);
      await page.locator("button[type=submit]").click();
      await page.getByText(t.pos.empty_cart).waitFor();
      await page.keyboard.press("F8");
      const labels = page.getByRole("dialog").locator(".held-label");
      await expect.poll(() => labels.allInnerTexts()).toEqual([expect.stringMatching(new RegExp(`^${t.pos.cart} \\d\\d:\\d\\d$`)), HELD_STALE]);
      await page.getByRole("button", { name: new RegExp(`^${t.pos.cart}`) }).click();
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("1");
    },
    { clock: true },
  ],
  [
    "suggestions: arrows move the highlight, Enter picks it, a press picks without taking the focus, Escape clears",
    async ({ page, t }) => {
      const box = page.getByRole("combobox");
      const options = page.getByRole("option");
      await box.fill("يب");
      await expect.poll(() => options.allInnerTexts()).toEqual([expect.stringContaining("حقيبة"), expect.stringContaining("كيبل")]);
      await box.press("ArrowDown");
      await box.press("Enter");
      await expect.poll(() => qtyOf(page, t, "كيبل").inputValue()).toBe("1");
      expect(await box.inputValue()).toBe("");
      await box.fill("يب");
      await options.first().click();
      await expect.poll(() => qtyOf(page, t, "حقيبة").inputValue()).toBe("1");
      expect(await page.evaluate(() => document.activeElement?.getAttribute("role"))).toBe("combobox");
      await box.fill("يب");
      await options.first().waitFor();
      await box.press("Escape");
      expect(await box.inputValue()).toBe("");
      expect(await options.count()).toBe(0);
      await box.fill("nothing-here");
      await box.press("Enter");
      await page.getByText(`${t.pos.not_found}: nothing-here`).waitFor();
    },
  ],
  [
    "a sale of a product at its alert level warns of low stock",
    async ({ page, t }) => {
      await scan(page, CODES.cheese);
      await payByCard(page, t);
      await page.getByText(t.pos.low_stock_warn.replace("{{names}}", "جبن")).waitFor();
    },
  ],
  [
    "a customer added from the picker is attached, and ✕ returns to walk-in",
    async ({ page, t }) => {
      await page.getByRole("button", { name: t.pos.pick_customer }).click();
      await page.getByRole("button", { name: `+ ${t.parties.add_customer}` }).click();
      await page.getByRole("dialog").getByLabel(t.common.name, { exact: true }).fill("  Salma  ");
      await page.getByRole("dialog").getByLabel(t.common.phone, { exact: true }).fill("9123 4567");
      await page.getByRole("button", { name: t.common.save }).click();
      const box = page.getByRole("region", { name: t.pos.customer });
      await expect.poll(() => box.locator("strong").innerText()).toBe("Salma");
      await box.getByRole("button", { name: t.pos.walk_in }).click();
      await expect.poll(() => box.locator("strong").innerText()).toBe(t.pos.walk_in);
    },
    { user: MANAGER },
  ],
  [
    "a scan while the receipt is open starts the next cart",
    async ({ page, t }) => {
      await scan(page, CODES.bag);
      await payByCard(page, t);
      await page.getByRole("dialog").getByText(t.pos.sold).waitFor();
      await scannerBurst(page, CODES.tea);
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("1");
      expect(await page.getByRole("dialog").count()).toBe(0);
      expect(await page.locator(".cart-line").count()).toBe(1);
    },
  ],
];

describe("scale labels on the sales screen", () => {
  it.each(["en", "ar"] as const)("0.750 kg of rice at 0.600, a 0.333 price label as a line of its own, a misread refused; sold as printed (%s)", async (lang) => {
    await withTill(async ({ page, t }) => {
      await scan(page, "2100123007509"); // 21 · item 00123 · 750 g
      await expect.poll(() => qtyOf(page, t, "أرز").inputValue()).toBe("0.75");
      await expect.poll(() => total(page)).toContain("0.600");
      await scan(page, "2100123007508"); // the same label, its check digit misread
      await page.getByText(t.errors.scale_check_digit).first().waitFor();
      await scan(page, "2201230003337"); // 22 · item 0123 · 0.333 to pay
      await expect.poll(() => page.locator(".cart-line").count()).toBe(2);
      await expect.poll(() => total(page)).toContain("0.933");
      await page.screenshot({ path: screenshotPath(`pos-scale-labels-${lang}`) });
      await payByCard(page, t);
      await page.getByRole("dialog").getByText(t.pos.sold).waitFor();
      const db = await savedDatabaseWhen(page, "SELECT count(*) AS n FROM invoice_items", 2);
      expect(await db.all("SELECT qty, unit_price, discount, line_total FROM invoice_items ORDER BY id")).toEqual([
        { qty: 750, unit_price: 800, discount: 0, line_total: 600 },
        { qty: 417, unit_price: 800, discount: 1, line_total: 333 },
      ]);
      await db.close();
    }, { lang });
  });
});

describe("the sales screen's cases", () => {
  it.each(cases)("%s", async (_name, body, options = {}) => {
    await withTill(body, { ...options, image: options.image === "no_shift" ? noShiftShop : undefined });
  });
});

describe("the sales screen", () => {
  it.each(["en", "ar"] as const)("sells, closes the shift and shows the stored Z report (%s)", async (lang) => {
    await withTill(
      async ({ page, t }) => {
        await scan(page, CODES.tea);
        await scan(page, CODES.rice);
        await expect.poll(() => page.locator(".cart-line").count()).toBe(2);
        await page.screenshot({ path: screenshotPath(`pos-cart-${lang}`) });
        await openCash(page, t);
        await page.locator("#cash-received").fill("5");
        await page.screenshot({ path: screenshotPath(`pos-payment-${lang}`) });
        await page.getByRole("button", { name: t.pos.complete_sale }).click();
        const receipt = page.getByRole("dialog");
        await receipt.getByText(`${t.pos.change}: OMR 2.887`.replace("OMR 2.887", lang === "en" ? "OMR 2.887" : "2.887 ر.ع.")).waitFor();
        expect(await receipt.locator(".receipt-doc").innerText()).toContain("2.113");
        await page.screenshot({ path: screenshotPath(`pos-receipt-${lang}`) });
        await receipt.locator(".dialog-foot").getByRole("button", { name: t.common.close }).click();
        await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("role"))).toBe("combobox");

        // Change brought into the drawer.
        await page.getByRole("button", { name: t.shift.pay_in, exact: true }).click();
        const payIn = page.getByRole("dialog", { name: t.shift.pay_in_title });
        await payIn.getByLabel(t.common.amount).fill("1");
        await payIn.getByLabel(t.shift.move_reason).fill("Coins");
        await page.screenshot({ path: screenshotPath(`pos-pay-in-${lang}`) });
        await payIn.locator(".dialog-foot").getByRole("button", { name: t.shift.pay_in }).click();
        await page.locator(".toast", { hasText: t.shift.paid_in_ok }).waitFor();

        await page.getByRole("button", { name: t.shift.close }).click();
        const dialog = page.getByRole("dialog");
        // Opening cash 20.000 + cash sales 2.113 + 1.000 paid in.
        await dialog.getByText(lang === "en" ? "OMR 23.113" : "23.113 ر.ع.").waitFor();
        await dialog.getByLabel(t.shift.counted).fill("22");
        await dialog.getByText(t.shift.short).waitFor();
        await dialog.getByRole("button", { name: t.shift.close }).click();
        await page.getByRole("button", { name: t.common.confirm }).click();
        const z = page.getByRole("dialog");
        await z.getByRole("heading", { name: new RegExp(t.shift.z_report.replace(/[()]/g, ".")) }).waitFor();
        const doc = await z.locator(".receipt-preview").innerText();
        expect(doc).toContain("23.113");
        expect(doc).toContain("Coins");
        expect(doc).toContain(`${t.shift.short} ${lang === "en" ? "OMR 1.113" : "1.113 ر.ع."}`);
        expect(await z.getByText(t.shift.no_owner_phone).count()).toBe(1);
        await page.screenshot({ path: screenshotPath(`pos-z-report-${lang}`) });
        await z.locator(".dialog-foot").getByRole("button", { name: t.common.close }).click();
        await page.getByRole("heading", { name: t.shift.open_title }).waitFor();
      },
      { lang },
    );
  });

  it("puts tiles and cart behind two tabs below 1280 px, the cart tab counting its lines", async () => {
    await withTill(
      async ({ page, t }) => {
        const cartTab = page.getByRole("tab", { name: new RegExp(t.pos.cart) });
        expect(await page.getByRole("tab", { name: t.pos.tiles }).getAttribute("aria-selected")).toBe("true");
        await scan(page, CODES.tea);
        await expect.poll(() => cartTab.getAttribute("aria-selected")).toBe("true");
        await scan(page, CODES.rice);
        await expect.poll(() => cartTab.locator(".gold-badge").innerText()).toBe("2");
        await page.screenshot({ path: screenshotPath("pos-narrow-ar") });
      },
      { lang: "ar", width: 1100 },
    );
  });
});

/** The database the page saved, once `sql` (a count as n) gives `n`. */
async function savedDatabaseWhen(page: Page, sql: string, n: number) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const db = await savedDatabase(page);
    if ((await db.get<{ n: number }>(sql))?.n === n || Date.now() > deadline) return db;
    await db.close();
    await page.waitForTimeout(200);
  }
}

const focusedRole = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("role") ?? document.activeElement?.tagName);

type BurstCase = [
  field: string,
  /** Puts the focus in the field and gives it (or the control) back. */
  focus: (till: Till) => Promise<ReturnType<Page["locator"]>>,
  /** What the field holds after the burst. */
  after: (till: Till) => Promise<string | null> | string | null,
  options?: { user?: typeof CASHIER; dialog?: boolean },
];

const soapQty = (page: Page, t: Texts) => qtyOf(page, t, "صابون").inputValue();

const burstCases: BurstCase[] = [
  [
    "a quantity field",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await qtyOf(page, t, "شاي").click();
      return qtyOf(page, t, "شاي");
    },
    () => "1",
  ],
  [
    "a line discount field",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.getByLabel(`${t.pos.line_discount} شاي`).click();
      return page.getByLabel(`${t.pos.line_discount} شاي`);
    },
    () => "",
    { user: MANAGER },
  ],
  [
    "the cash field",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await openCash(page, t);
      return page.locator("#cash-received");
    },
    // The cart grew by the soap: the field offers the new total.
    () => "5.563",
    { dialog: true },
  ],
  [
    "the card amount",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.keyboard.press("F9");
      await page.getByRole("button", { name: t.pos.methods.card }).click();
      return page.locator("#terminal-amount");
    },
    () => "5.563",
    { dialog: true },
  ],
  [
    "the customer picker's search",
    async ({ page, t }) => {
      await page.getByRole("button", { name: t.pos.pick_customer }).click();
      return page.getByRole("dialog").getByRole("searchbox");
    },
    () => "",
    { dialog: true },
  ],
  [
    "the hold label",
    async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.keyboard.press("F4");
      return page.getByLabel(t.pos.hold_label);
    },
    () => "",
    { dialog: true },
  ],
  [
    "the customer button reached with Tab",
    async ({ page, t }) => {
      const button = page.getByRole("button", { name: t.pos.pick_customer });
      await button.focus();
      return button;
    },
    () => null,
  ],
];

describe("a scanner burst on the sales screen", () => {
  it.each(burstCases)("into %s adds the item and leaves the field as it was", async (_name, focus, after, options = {}) => {
    await withTill(
      async (till) => {
        const { page, t } = till;
        const field = await focus(till);
        await scannerBurst(page, CODES.soap);
        await expect.poll(() => soapQty(page, t)).toBe("1");
        const expected = await after(till);
        if (expected !== null) expect(await field.inputValue()).toBe(expected);
        expect(await page.getByRole("dialog").count()).toBe(options.dialog ? 1 : 0);
        if (!options.dialog) expect(await focusedRole(page)).toBe("combobox");
      },
      { user: options.user },
    );
  });

  it("after Enter in a quantity the focus is back in the scan box; after Tab the next scan still lands in the cart", async () => {
    await withTill(async ({ page, t }) => {
      await scan(page, CODES.tea);
      // A click selects the quantity, so typing replaces it.
      await qtyOf(page, t, "شاي").click();
      await page.keyboard.type("2");
      await page.keyboard.press("Enter");
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("2");
      expect(await focusedRole(page)).toBe("combobox");
      await qtyOf(page, t, "شاي").click();
      await page.keyboard.type("3");
      await page.keyboard.press("Tab");
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("3");
      await scannerBurst(page, CODES.soap);
      await expect.poll(() => soapQty(page, t)).toBe("1");
      expect(await qtyOf(page, t, "شاي").inputValue()).toBe("3");
      expect(await page.getByRole("dialog").count()).toBe(0);
    });
  });

  it("cut in two by a pause in the scan box still finds its product", async () => {
    await withTill(async ({ page, t }) => {
      await page.keyboard.type(CODES.tea.slice(0, 4));
      // Longer than the fixture's 300 ms: the tail alone is a burst.
      await page.waitForTimeout(700);
      await scannerBurst(page, CODES.tea.slice(4));
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("1");
      expect(await page.getByRole("combobox").inputValue()).toBe("");
    });
  });

  it("into the opening cash is taken back and refused; the barcode typed slowly is refused with its message", async () => {
    await withTill(
      async ({ page, t }) => {
        const float = page.getByLabel(t.shift.float);
        await float.click();
        await scannerBurst(page, CODES.tea);
        await page.getByText(t.pos.open_shift_first).waitFor();
        expect(await float.inputValue()).toBe("");
        expect(await page.getByRole("heading", { name: t.shift.open_title }).count()).toBe(1);
        await float.fill(CODES.tea);
        await page.getByText(t.errors.barcode_typed).waitFor();
        expect(await page.getByRole("button", { name: t.shift.open, exact: true }).isDisabled()).toBe(true);
      },
      { shift: false },
    );
  });
});

describe("paying", () => {
  /** 9 bags at 5.000: a total of 45.000. */
  async function cartOf45(page: Page, t: Texts) {
    await scan(page, CODES.bag);
    await qtyOf(page, t, "حقيبة").click();
    await page.keyboard.type("9");
    await page.keyboard.press("Enter");
    await expect.poll(() => total(page)).toContain("45.000");
  }

  it("takes two 50-rial notes for 45.000 after asking about the change", async () => {
    await withTill(async ({ page, t }) => {
      await cartOf45(page, t);
      // F9 puts the focus on cash; Enter opens it with the total selected.
      await page.keyboard.press("F9");
      await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe(t.pos.methods.cash);
      await page.keyboard.press("Enter");
      await page.locator("#cash-received").fill("100");
      await page.locator("#cash-received").press("Enter");
      await page.getByText(t.pos.large_change_confirm.replace("{{change}}", "OMR 55.000")).waitFor();
      await page.getByRole("button", { name: t.common.confirm }).click();
      await page.getByRole("dialog").getByText(`${t.pos.change}: OMR 55.000`).waitFor();
    });
  });

  it("splits a sale between card and cash, change from the cash only, and keeps the approval code", async () => {
    await withTill(async ({ page, t }) => {
      await cartOf45(page, t);
      await page.keyboard.press("F9");
      await page.getByRole("button", { name: t.pos.methods.card }).click();
      await page.locator("#terminal-amount").fill("20");
      await page.getByLabel(t.pos.approval_code).fill("A1B2");
      await page.getByRole("button", { name: t.pos.approved }).click();
      await expect.poll(() => page.getByTestId("pay-due").innerText()).toMatch(/OMR 25\.000/);
      await page.screenshot({ path: screenshotPath("pos-split-payment-en") });
      await page.getByRole("button", { name: t.pos.methods.cash }).click();
      expect(await page.locator("#cash-received").inputValue()).toBe("25.000");
      await page.locator("#cash-received").fill("30");
      await page.getByRole("button", { name: t.pos.complete_sale }).click();
      const receipt = page.getByRole("dialog");
      await receipt.getByText(`${t.pos.change}: OMR 5.000`).waitFor();
      const doc = await receipt.locator(".receipt-doc").innerText();
      expect(doc).toMatch(new RegExp(`${t.pos.methods.card}\\s+20\\.000`));
      // The receipt shows the cash given; the invoice records what stays in the drawer.
      expect(doc).toMatch(new RegExp(`${t.pos.methods.cash}\\s+30\\.000`));
      const db = await savedDatabaseWhen(page, "SELECT count(*) AS n FROM invoice_payments", 2);
      expect(await db.all("SELECT method, amount, reference FROM invoice_payments ORDER BY id")).toEqual([
        { method: "card", amount: 20000, reference: "A1B2" },
        { method: "cash", amount: 25000, reference: null },
      ]);
      await db.close();
    });
  });

  it("completes a card sale only once the terminal's approval is confirmed", async () => {
    await withTill(async ({ page, t }) => {
      await scan(page, CODES.soap);
      await page.keyboard.press("F9");
      await page.getByRole("button", { name: t.pos.methods.card }).click();
      await page.getByText(t.pos.terminal_confirm).waitFor();
      expect(await page.getByText(t.pos.sold).count()).toBe(0);
      // Back to the methods: nothing was paid.
      await page.getByRole("button", { name: t.common.back }).click();
      expect(await page.getByTestId("pay-due").count()).toBe(0);
      await page.getByRole("button", { name: t.pos.methods.mobile }).click();
      await page.getByRole("button", { name: t.pos.approved }).click();
      await page.getByRole("dialog").getByText(t.pos.sold).waitFor();
      expect(await page.getByRole("dialog").locator(".receipt-doc").innerText()).toMatch(new RegExp(`${t.pos.methods.mobile}\\s+4\\.250`));
    });
  });
});

describe("quantities and focus", () => {
  it("asks before a quantity above the stock or above 9,999", async () => {
    await withTill(async ({ page, t }) => {
      await scan(page, CODES.tea); // 50 in stock
      for (const [typed, question] of [
        ["51", t.pos.qty_above_stock.replace("{{qty}}", "51").replace("{{stock}}", "50")],
        ["10000", t.pos.qty_very_large.replace("{{qty}}", "10000")],
      ]) {
        await qtyOf(page, t, "شاي").fill(typed);
        await qtyOf(page, t, "شاي").press("Enter");
        await page.getByText(question).waitFor();
        await page.getByRole("button", { name: t.common.cancel }).click();
        await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("1");
        expect(await focusedRole(page)).toBe("combobox");
      }
      await qtyOf(page, t, "شاي").fill("51");
      await qtyOf(page, t, "شاي").press("Enter");
      await page.getByRole("button", { name: t.common.confirm }).click();
      await expect.poll(() => qtyOf(page, t, "شاي").inputValue()).toBe("51");
    });
  });

  it("gives the focus back to the scan box when a dialog closes or the cart is cleared", async () => {
    await withTill(async ({ page, t }) => {
      await scan(page, CODES.tea);
      await page.keyboard.press("F4");
      await page.keyboard.press("Escape");
      await expect.poll(() => focusedRole(page)).toBe("combobox");
      await page.getByRole("button", { name: t.pos.clear }).click();
      await page.getByRole("button", { name: t.common.confirm }).click();
      await page.getByText(t.pos.empty_cart).waitFor();
      await expect.poll(() => focusedRole(page)).toBe("combobox");
    });
  });
});
