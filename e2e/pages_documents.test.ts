// The document screens in Chromium with the browser backend, one flow each:
// what the screen does is checked against what the database then holds.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { MANAGER } from "./lib/shop_fixture";
import { pressRowAction } from "./lib/row_actions";
import { savedDatabase, withSignedInPage } from "./lib/signed_in_page";
import { documentsShop, type DocumentsShop } from "./lib/documents_shop";

const pages = pagesInChromium({ beforeAll, afterAll });
let shop: DocumentsShop;

beforeAll(async () => {
  shop = await documentsShop();
});

const texts = { ar, en };
const open = (lang: "ar" | "en", work: (page: Page) => Promise<void>) =>
  withSignedInPage({ browser: pages.browser(), url: pages.url(), image: shop.image, user: MANAGER, lang }, work);
const go = (page: Page, name: string) => page.locator(".nav-item", { hasText: name }).click();
const rows = (page: Page) => page.locator("main tbody tr, .main tbody tr");
const toast = (page: Page, text: string) => page.locator(".toast", { hasText: text }).last().waitFor();

describe("invoices", () => {
  it("a number typed into the search finds any date; a return offers what is left; a return invoice offers only void", async () => {
    const t = en;
    await open("en", async (page) => {
      await go(page, t.nav.invoices);
      // Today: the sale and its return.
      await expect.poll(() => rows(page).count()).toBe(2);
      const search = page.getByRole("searchbox", { name: t.invoices.search });
      await search.fill(shop.oldSale);
      await expect.poll(() => rows(page).allInnerTexts()).toEqual([expect.stringContaining(shop.oldSale)]);
      await search.fill("");
      await expect.poll(() => rows(page).count()).toBe(2);

      await rows(page).filter({ hasText: shop.returnedSale }).click();
      const receipt = page.getByRole("dialog");
      await receipt.getByRole("button", { name: t.invoices.return_items }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: `${t.common.all} · Cable` }).click();
      expect(await dialog.getByLabel(`${t.common.qty} · Cable`).inputValue()).toBe("1");
      // A quantity that cannot be read is refused in the dialog before anything is sent.
      await dialog.getByLabel(`${t.common.qty} · هاتف`).fill("abc");
      await dialog.getByRole("button", { name: t.common.confirm }).click();
      await expect.poll(() => dialog.locator(".form-error").innerText()).toBe(t.errors.qty_invalid);
      await dialog.getByLabel(`${t.common.qty} · هاتف`).fill("");
      // The refund and its method show before Confirm, priced by the core.
      const preview = dialog.locator(".refund-preview");
      await expect.poll(() => preview.innerText()).toContain(t.pos.methods.cash);
      const refundShown = await preview.innerText();
      await page.screenshot({ path: screenshotPath("invoices-return-refund-en") });
      await dialog.getByRole("button", { name: t.common.confirm }).click();
      await toast(page, t.common.saved);
      const returned = page.getByRole("dialog").locator(".receipt-preview .receipt-doc");
      const total = (await returned.locator(".receipt-totals tr").filter({ hasText: `${t.pos.total} (` }).innerText()).split("\t").pop()!.trim();
      expect(refundShown).toContain(total);
      // The return's receipt names the sale it came from.
      expect(await returned.locator(".doc-pairs").first().innerText()).toContain(`${t.pos.original_invoice}\t${shop.returnedSale}`);
      await page.screenshot({ path: screenshotPath("invoices-return-receipt-en") });
      await page.getByRole("dialog").getByRole("button", { name: t.common.close, exact: true }).last().click();
      // The sale again: nothing of the cable is left to return.
      await page.getByRole("dialog").getByRole("button", { name: t.invoices.return_items }).click();
      expect(await page.getByRole("dialog").getByLabel(`${t.common.qty} · Cable`).isDisabled()).toBe(true);
      await page.keyboard.press("Escape");
      await page.keyboard.press("Escape");

      await rows(page).filter({ hasText: shop.returnNumber }).click();
      const ret = page.getByRole("dialog");
      await ret.getByRole("button", { name: t.invoices.void }).waitFor();
      expect(await ret.getByRole("button", { name: t.invoices.return_items }).count()).toBe(0);
      await ret.getByRole("button", { name: t.invoices.void }).click();
      await page.getByRole("dialog").getByLabel(t.invoices.void_reason).fill("Wrong item");
      await page.getByRole("dialog").getByRole("button", { name: t.invoices.void }).click();
      await toast(page, t.common.saved);
      await page.keyboard.press("Escape");
      await expect.poll(() => rows(page).filter({ hasText: shop.returnNumber }).innerText()).toContain(t.invoices.status.void);

      // What the screen said is what the saved database holds: the second
      // return is in, the first is void, and the cable's stock follows both.
      await expect
        .poll(async () => {
          const db = await savedDatabase(page);
          try {
            return await db.all<{ status: string; kind: string }>("SELECT kind, status FROM invoices ORDER BY id");
          } finally {
            await db.close();
          }
        })
        .toEqual([
          { kind: "sale", status: "completed" },
          { kind: "sale", status: "completed" },
          { kind: "return", status: "void" },
          { kind: "return", status: "completed" },
        ]);
      const db = await savedDatabase(page);
      try {
        // 50 bought in, 2 sold, 1 returned and kept, 1 returned and voided again.
        expect((await db.get<{ stock_qty: number }>("SELECT stock_qty FROM products WHERE name = 'Cable'"))!.stock_qty).toBe(49_000);
        const audit = await db.all<{ action: string }>("SELECT action FROM audit_log WHERE entity = 'invoice' ORDER BY id DESC LIMIT 2");
        expect(audit.map((a) => a.action)).toEqual(["void", "return"]);
      } finally {
        await db.close();
      }
    });
  });
});

describe("a return in Arabic", () => {
  it("shows the refund with its method before Confirm", async () => {
    const t = ar;
    await open("ar", async (page) => {
      await go(page, t.nav.invoices);
      await rows(page).filter({ hasText: shop.returnedSale }).click();
      await page.getByRole("dialog").getByRole("button", { name: t.invoices.return_items }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: `${t.common.all} · هاتف` }).click();
      await expect.poll(() => dialog.locator(".refund-preview").innerText()).toContain(t.invoices.refund);
      await page.screenshot({ path: screenshotPath("invoices-return-refund-ar") });
    });
  });
});

describe("purchases", () => {
  it("a line of 2 at 0.375 adds 0.750, a cost of abc blocks saving, the same product twice stays one line", async () => {
    const t = en;
    await open("en", async (page) => {
      await go(page, t.nav.purchases);
      await page.getByRole("button", { name: `+ ${t.purchases.new}` }).click();
      const dialog = page.getByRole("dialog");
      const search = dialog.getByRole("combobox", { name: t.purchases.add_line });
      const pick = async () => {
        await search.fill("Cable");
        await dialog.getByRole("option", { name: /Cable/ }).click();
      };
      await pick();
      await dialog.getByLabel(`${t.common.qty} · Cable`).waitFor();
      await pick();
      await expect.poll(() => dialog.locator("tbody tr").count()).toBe(1);
      // A dialog with edits asks before Escape throws them away.
      await page.keyboard.press("Escape");
      await page.getByText(t.common.discard_title).waitFor();
      await page.getByRole("button", { name: t.common.keep_editing }).click();
      expect(await dialog.getByLabel(`${t.common.qty} · Cable`).count()).toBe(1);
      await dialog.getByLabel(`${t.common.qty} · Cable`).fill("2");
      await dialog.getByLabel(`${t.purchases.unit_cost} · Cable`).fill("0.375");
      await expect.poll(() => dialog.locator(".doc-total").innerText()).toContain("0.750");
      await dialog.getByLabel(`${t.purchases.unit_cost} · Cable`).fill("abc");
      await dialog.getByRole("button", { name: t.common.save }).click();
      await expect.poll(() => dialog.locator(".form-error").innerText()).toBe(t.errors.price_invalid);
      await dialog.getByLabel(`${t.purchases.unit_cost} · Cable`).fill("0.375");
      await page.screenshot({ path: screenshotPath("purchase-dialog-en") });
      await dialog.getByRole("button", { name: t.common.save }).click();
      await toast(page, t.common.saved);
      await expect.poll(() => rows(page).count()).toBe(1);
      await page.screenshot({ path: screenshotPath("purchases-en"), fullPage: true });

      // The stock took the purchase, and the purchase is paid in full.
      await expect
        .poll(async () => {
          const db = await savedDatabase(page);
          try {
            return await db.get<{ total: number; paid: number }>("SELECT total, paid FROM purchases");
          } finally {
            await db.close();
          }
        })
        .toEqual({ total: 750, paid: 750 });
      const db = await savedDatabase(page);
      try {
        expect((await db.get<{ stock_qty: number }>("SELECT stock_qty FROM products WHERE name = 'Cable'"))!.stock_qty).toBe(51_000);
      } finally {
        await db.close();
      }

      // Its labels: one for each of the two cables received.
      await pressRowAction(page, rows(page).first(), t.labels.print, t.common.more_actions);
      const labels = page.getByRole("dialog");
      await expect.poll(() => labels.getByLabel(t.labels.copies_of.replace("{{name}}", "Cable")).inputValue()).toBe("2");
      expect(await labels.getByRole("button", { name: t.labels.print_n.replace("{{n}}", "2") }).isEnabled()).toBe(true);
      await labels.locator(".label-preview img").waitFor();
      await page.screenshot({ path: screenshotPath("purchase-labels-en") });
    });
  });
});

describe.each(["ar", "en"] as const)("screens in %s", (lang) => {
  it("expenses keep a category no longer listed; warranties filter by status; a disabled customer leaves the list", async () => {
    const t = texts[lang] as typeof en;
    await open(lang, async (page) => {
      await go(page, t.nav.invoices);
      await expect.poll(() => rows(page).count()).toBe(2);
      await page.screenshot({ path: screenshotPath(`invoices-${lang}`), fullPage: true });

      await go(page, t.nav.expenses);
      await expect.poll(() => rows(page).allInnerTexts()).toEqual([
        expect.stringContaining(t.expenses.from_drawer),
        expect.stringContaining("fuel"),
      ]);
      expect(await rows(page).first().innerText()).toContain("Water delivery");
      expect(await rows(page).last().innerText()).not.toContain(t.expenses.from_drawer);
      await page.screenshot({ path: screenshotPath(`expenses-${lang}`), fullPage: true });
      await rows(page).filter({ hasText: "fuel" }).getByRole("button", { name: t.common.edit }).click();
      const category = page.getByRole("dialog").getByLabel(t.expenses.category);
      expect(await category.inputValue()).toBe("fuel");
      await page.screenshot({ path: screenshotPath(`expenses-dialog-${lang}`) });
      await page.getByRole("dialog").getByRole("button", { name: t.common.save }).click();
      await toast(page, t.common.saved);
      expect(await rows(page).filter({ hasText: "fuel" }).count()).toBe(1);

      await go(page, t.nav.warranties);
      // Active: today's phone and the cable left after the return; the old phone's month is over.
      await expect.poll(() => rows(page).count()).toBe(2);
      await page.getByLabel(t.common.status).selectOption("all");
      await expect.poll(() => rows(page).count()).toBe(3);
      const old = rows(page).filter({ hasText: shop.oldSale });
      expect(await old.locator(".badge-red").innerText()).toBe(t.warranty.expired);
      await page.screenshot({ path: screenshotPath(`warranties-${lang}`), fullPage: true });

      await go(page, t.nav.customers);
      await expect.poll(() => rows(page).count()).toBe(2);
      await rows(page).filter({ hasText: "Old Customer" }).getByRole("button", { name: `${t.common.edit} · Old Customer` }).click();
      await page.getByRole("dialog").getByRole("button", { name: t.common.disable }).click();
      await expect.poll(() => rows(page).count()).toBe(1);
      await page.screenshot({ path: screenshotPath(`customers-${lang}`), fullPage: true });
    });
  });
});
