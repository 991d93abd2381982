// The settings screen in Chromium with the browser backend: the tabs, the shop
// form's VAT text, users, and a backup made and restored on screen.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { decryptBackup } from "../web/src/core/persist/backup_file";
import { isDatabaseImage } from "../web/src/core/persist";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { CASHIER, MANAGER, shopImage } from "./lib/shop_fixture";
import { signIn, withSignedInPage } from "./lib/signed_in_page";

const pages = pagesInChromium({ beforeAll, afterAll });
let image: Uint8Array;

beforeAll(async () => {
  image = await shopImage();
});

const texts = { ar, en };
const open = (lang: "ar" | "en", user: typeof MANAGER, work: (page: Page) => Promise<void>) =>
  withSignedInPage({ browser: pages.browser(), url: pages.url(), image, user, lang }, work);

async function settings(page: Page, t: typeof en) {
  await page.locator(".nav-item", { hasText: t.nav.settings }).click();
  await page.getByRole("tablist", { name: t.nav.settings }).waitFor();
}
const tabNames = (page: Page) => page.getByRole("tab").allInnerTexts();
const toast = (page: Page, text: string) => page.locator(".toast", { hasText: text }).last().waitFor();

describe("settings", () => {
  it.each(["ar", "en"] as const)("a manager in a browser main station sees every tab but devices (%s)", async (lang) => {
    const t = texts[lang] as typeof en;
    await open(lang, MANAGER, async (page) => {
      await settings(page, t);
      expect(await tabNames(page)).toEqual([t.settings.shop, t.settings.printers, t.settings.barcodes, t.settings.users, t.settings.backup, t.settings.audit]);
      for (const tab of ["shop", "barcodes", "users", "backup", "audit"] as const) {
        await page.getByRole("tab", { name: t.settings[tab] }).click();
        await page.getByRole("tabpanel", { name: t.settings[tab] }).waitFor();
        await page.waitForTimeout(100);
        await page.screenshot({ path: screenshotPath(`settings-${tab}-${lang}`), fullPage: true });
      }
      // The names' choices at the foot of the shop tab.
      await page.getByRole("tab", { name: t.settings.shop }).click();
      const receiptNames = page.getByLabel(t.settings.receipt_item_names);
      await receiptNames.scrollIntoViewIfNeeded();
      expect(await receiptNames.inputValue()).toBe("ar");
      await page.screenshot({ path: screenshotPath(`settings-shop-names-${lang}`) });
    });
  });

  it("reads the default VAT with a comma, refuses letters, and adds a user", async () => {
    const t = en;
    await open("en", MANAGER, async (page) => {
      await settings(page, t);
      const vat = page.getByLabel(t.settings.default_vat);
      await vat.fill("abc");
      await page.getByRole("button", { name: t.common.save }).click();
      await toast(page, t.errors.vat_invalid);
      await vat.fill("5,5");
      await page.getByRole("button", { name: t.common.save }).click();
      await toast(page, t.common.saved);
      // Another tab and back: the form is read again from the saved settings.
      await page.getByRole("tab", { name: t.settings.audit }).click();
      await page.getByRole("tab", { name: t.settings.shop }).click();
      expect(await page.getByLabel(t.settings.default_vat).inputValue()).toBe("5.5");

      await page.getByRole("tab", { name: t.settings.users }).click();
      await page.getByRole("button", { name: `+ ${t.settings.add_user}` }).first().click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel(t.auth.display_name).fill("Khalid");
      await dialog.getByLabel(t.auth.username).fill("khalid");
      await dialog.getByLabel(t.auth.password).fill("khalid-pass-1");
      await dialog.getByRole("button", { name: t.common.save }).click();
      await expect.poll(() => page.getByRole("tabpanel").innerText()).toContain("khalid");
    });
  });

  it("a cashier has no settings entry", async () => {
    await open("en", CASHIER, async (page) => {
      expect(await page.locator(".nav-item", { hasText: en.nav.settings }).count()).toBe(0);
    });
  });

  it("a backup downloads, and restoring it brings the shop back with the restore entry", async () => {
    const t = en;
    await open("en", MANAGER, async (page) => {
      await settings(page, t);
      await page.getByRole("tab", { name: t.settings.backup }).click();
      const button = page.getByRole("button", { name: t.settings.backup_now });
      await page.getByLabel(t.settings.backup_password).first().fill("1234567");
      expect(await button.isDisabled()).toBe(true);
      await page.getByLabel(t.settings.backup_password).first().fill("backup-pw-1");
      await page.getByLabel(t.auth.confirm_password).fill("backup-pw-2");
      await button.click();
      await toast(page, t.auth.mismatch);

      await page.getByLabel(t.auth.confirm_password).fill("backup-pw-1");
      const [download] = await Promise.all([page.waitForEvent("download"), button.click()]);
      const file = await download.path();
      // A browser downloads it: the toast names the file.
      await toast(page, t.common.downloaded.replace("{{name}}", download.suggestedFilename()));
      // The file opens with its password, independently of the page.
      expect(isDatabaseImage(await decryptBackup(new Uint8Array(readFileSync(file)), "backup-pw-1"))).toBe(true);

      // Change the shop after the backup, then restore it.
      await page.getByRole("tab", { name: t.settings.shop }).click();
      await page.getByLabel(t.settings.shop_name_en).fill("Changed Shop");
      await page.getByRole("button", { name: t.common.save }).click();
      await toast(page, t.common.saved);

      await page.getByRole("tab", { name: t.settings.backup }).click();
      await page.getByLabel(t.settings.backup_password).nth(1).fill("backup-pw-1");
      const [chooser] = await Promise.all([
        page.waitForEvent("filechooser"),
        page.getByRole("button", { name: `${t.settings.restore} (.qantelbak)` }).click(),
      ]);
      await chooser.setFiles(file);
      const confirm = page.getByRole("dialog");
      await confirm.getByText(t.settings.restore_warn).waitFor();
      await page.screenshot({ path: screenshotPath("settings-restore-confirm-en") });
      await confirm.getByRole("button", { name: t.settings.restore }).click();
      await toast(page, t.settings.restore_done);

      // The page reloads on the restored shop.
      await page.locator("input[name=username]").waitFor({ timeout: 20_000 });
      await signIn(page, MANAGER);
      await settings(page, t);
      expect(await page.getByLabel(t.settings.shop_name_en).inputValue()).not.toBe("Changed Shop");
      await page.getByRole("tab", { name: t.settings.audit }).click();
      // Newest first: the sign-in just now, then the restore naming who restored.
      const restoreRow = page.getByRole("tabpanel").locator("tbody tr", { hasText: t.settings.audit_actions.restore });
      await expect.poll(() => restoreRow.count()).toBe(1);
      // In words on the line; the stored code and change text in the tooltips.
      expect(await restoreRow.innerText()).toContain(`${t.settings.audit_fields.by}: \u2068${MANAGER.username}\u2069`);
      expect(await restoreRow.locator(".badge").getAttribute("title")).toBe("restore");
      expect(await restoreRow.locator("[title*='\"by\"']").getAttribute("title")).toContain(`"by":"${MANAGER.username}"`);
    });
  });
});
