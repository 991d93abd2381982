// The shell in Chromium against `vite preview` with the browser backend (IndexedDB).
import { describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { usePages } from "./lib/pages_fixture";
import { screenshotPath } from "./lib/preview";
import { CASHIER, MANAGER, storeBrowserDatabase } from "./lib/shop_fixture";

const pages = usePages();

async function withPage(
  run: (page: Page, context: BrowserContext) => Promise<void>,
  options: { lang?: "en"; shop?: boolean; clock?: boolean; touch?: boolean; query?: string } = {},
) {
  const context = await pages.browser.newContext({ viewport: { width: 1366, height: 860 }, hasTouch: options.touch });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    if (options.clock) await page.clock.install();
    await page.goto(`${pages.preview.url}/favicon.png`);
    if (options.lang) await page.evaluate((l) => localStorage.setItem("qantel.lang", l), options.lang);
    if (options.shop) await storeBrowserDatabase(page, pages.image);
    await page.goto(`${pages.preview.url}/${options.query ?? ""}`);
    await run(page, context);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

const navLabels = (page: Page) => page.locator(".nav-item .nav-label").allInnerTexts();

async function signIn(page: Page, user: { username: string; password: string }) {
  await page.locator("input[name=username]").fill(user.username);
  await page.locator("input[name=password]").fill(user.password);
  await page.locator("button[type=submit]").click();
  await page.locator(".sidebar").waitFor({ timeout: 20_000 });
}

describe("first run, setup and sign-in", () => {
  it("sets up the manager (differing passwords store nothing) and signs in to all eleven entries", async () => {
    await withPage(async (page) => {
      await page.getByRole("heading", { name: ar.auth.setup_title }).waitFor({ timeout: 20_000 });
      await page.screenshot({ path: screenshotPath("setup-ar") });

      const fill = async (confirm: string) => {
        await page.locator("input[name=shop]").fill("  دكان الخير  ");
        await page.locator("input[name=email]").fill("owner@example.om");
        await page.locator("input[name=display]").fill("Salim");
        await page.locator("input[name=username]").fill("salim");
        await page.locator("input[name=password]").fill("secret-pass-1");
        await page.locator("input[name=confirm]").fill(confirm);
        await page.locator("button[type=submit]").click();
      };
      await fill("secret-pass-2");
      await expect.poll(() => page.locator(".form-error").innerText()).toBe(ar.auth.mismatch);
      await page.reload();
      await page.getByRole("heading", { name: ar.auth.setup_title }).waitFor({ timeout: 20_000 });

      await fill("secret-pass-1");
      await page.getByRole("heading", { name: ar.auth.login }).waitFor({ timeout: 20_000 });
      await page.screenshot({ path: screenshotPath("sign-in-ar") });

      // A wrong password is refused and the password field emptied.
      await page.locator("input[name=username]").fill("salim");
      await page.locator("input[name=password]").fill("wrong-password");
      await page.locator("button[type=submit]").click();
      await expect.poll(() => page.locator(".form-error").innerText()).toBe(ar.auth.invalid);
      expect(await page.locator("input[name=password]").inputValue()).toBe("");

      await signIn(page, { username: "salim", password: "secret-pass-1" });
      const labels = await navLabels(page);
      expect(labels).toEqual(
        ["dashboard", "pos", "invoices", "warranties", "products", "customers", "suppliers", "purchases", "expenses", "reports", "settings"].map(
          (key) => ar.nav[key as keyof typeof ar.nav],
        ),
      );
      expect(await page.locator(".brand-shop").innerText()).toBe("دكان الخير");
      expect(await page.locator(".user-role").innerText()).toBe(ar.auth.roles.manager);
      await page.screenshot({ path: screenshotPath("main-ar") });
    });
  });

  it("shows setup in English when English was chosen", async () => {
    await withPage(
      async (page) => {
        await page.getByRole("heading", { name: en.auth.setup_title }).waitFor({ timeout: 20_000 });
        expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual(["en", "ltr"]);
        await page.screenshot({ path: screenshotPath("setup-en") });
      },
      { lang: "en" },
    );
  });
});

describe("a start after a fault", () => {
  it("says once that the application restarted, with a button that closes the notice", async () => {
    await withPage(
      async (page) => {
        const notice = page.locator(".start-notice");
        await notice.waitFor({ timeout: 20_000 });
        expect(await notice.innerText()).toContain(en.common.restarted);
        await page.screenshot({ path: screenshotPath("restart-notice-en") });
        const close = notice.getByRole("button", { name: en.common.close });
        expect((await close.boundingBox())!.height).toBeGreaterThanOrEqual(44);
        await close.click();
        await notice.waitFor({ state: "detached" });
      },
      { lang: "en", shop: true, query: "?restarted=1" },
    );
  });
});

describe("a signed-in shop", () => {
  it("gives a cashier exactly three entries, and Alt+digit only opens those", async () => {
    await withPage(
      async (page) => {
        await signIn(page, CASHIER);
        expect(await navLabels(page)).toEqual([ar.nav.pos, ar.nav.invoices, ar.nav.warranties]);
        const current = () => page.locator(".nav-item.current").getAttribute("data-screen");
        expect(await current()).toBe("pos");
        await page.keyboard.press("Alt+4");
        expect(await current()).toBe("pos");
        expect(await navLabels(page)).toHaveLength(3);
        await page.keyboard.press("Alt+2");
        expect(await current()).toBe("invoices");
        await page.keyboard.press("Control+Alt+3");
        expect(await current()).toBe("invoices");
      },
      { shop: true },
    );
  });

  it("toggles help with F1, also while a dialog is open, and stores it", async () => {
    await withPage(
      async (page) => {
        await signIn(page, MANAGER);
        const hints = page.locator(".nav-shortcut");
        // Help mode starts on: the first ten entries show their shortcut.
        expect(await hints.allInnerTexts()).toEqual(["Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7", "Alt+8", "Alt+9", "Alt+0"]);
        await expect.poll(() => page.locator(".help-panel h2").innerText()).toBe(ar.help.pages.dashboard.title);
        await page.keyboard.press("F1");
        expect(await hints.count()).toBe(0);
        expect(await page.locator(".help-panel").count()).toBe(0);
        expect(await page.evaluate(() => localStorage.getItem("qantel.help"))).toBe("0");

        await page.getByRole("button", { name: ar.about.title }).click();
        const dialog = page.getByRole("dialog");
        await dialog.waitFor();
        await page.keyboard.press("F1");
        expect(await hints.count()).toBe(10);
        expect(await dialog.isVisible()).toBe(true);
        expect(await page.evaluate(() => localStorage.getItem("qantel.help"))).toBe("1");
        await page.keyboard.press("Escape");
        expect(await dialog.count()).toBe(0);
      },
      { shop: true },
    );
  });

  it("switches to English: stores it, sets lang and dir, and changes every label at once", async () => {
    await withPage(
      async (page) => {
        await signIn(page, MANAGER);
        await page.getByRole("button", { name: "English" }).click();
        expect(await page.evaluate(() => localStorage.getItem("qantel.lang"))).toBe("en");
        expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual(["en", "ltr"]);
        expect(await navLabels(page)).toEqual([
          en.nav.dashboard, en.nav.pos, en.nav.invoices, en.nav.warranties, en.nav.products, en.nav.customers,
          en.nav.suppliers, en.nav.purchases, en.nav.expenses, en.nav.reports, en.nav.settings,
        ]);
        expect(await page.locator(".help-switch").innerText()).toContain(en.help.toggle);
        expect(await page.locator(".user-role").innerText()).toBe(en.auth.roles.manager);
        expect(await page.locator(".help-panel h2").innerText()).toBe(en.help.pages.dashboard.title);
        await page.screenshot({ path: screenshotPath("main-en") });

        await page.getByRole("button", { name: en.auth.logout }).click();
        await page.getByRole("heading", { name: en.auth.login }).waitFor();
        await page.screenshot({ path: screenshotPath("sign-in-en") });
      },
      { shop: true },
    );
  });

  it("signs out after thirty minutes without input, within the following minute", async () => {
    await withPage(
      async (page) => {
        await signIn(page, CASHIER);
        await page.clock.runFor(29 * 60_000);
        expect(await page.locator(".sidebar").count()).toBe(1);
        await page.mouse.click(700, 400);
        await page.clock.runFor(29 * 60_000);
        expect(await page.locator(".sidebar").count()).toBe(1);
        await page.clock.runFor(2 * 60_000);
        await page.getByRole("heading", { name: ar.auth.login }).waitFor({ timeout: 5000 });
        expect(await page.locator(".sidebar").count()).toBe(0);
      },
      { shop: true, clock: true },
    );
  });
});

describe("own account", () => {
  it("changes the password: a mismatch stays in the dialog, a wrong current one is a toast", async () => {
    await withPage(
      async (page) => {
        await signIn(page, CASHIER);
        const dialog = page.getByRole("dialog");
        const fill = async (current: string, next: string, confirm: string) => {
          const fields = dialog.locator("input[type=password]");
          await fields.nth(0).fill(current);
          await fields.nth(1).fill(next);
          await fields.nth(2).fill(confirm);
          await dialog.getByRole("button", { name: ar.common.save }).click();
        };
        await page.getByRole("button", { name: ar.auth.change_password }).click();
        await fill(CASHIER.password, "new-secret-1", "new-secret-2");
        await expect.poll(() => dialog.locator(".form-error").innerText()).toBe(ar.auth.mismatch);
        await fill("not-my-password", "new-secret-1", "new-secret-1");
        await page.locator(".toast-error", { hasText: ar.errors.password_wrong }).waitFor({ timeout: 10_000 });
        expect(await dialog.count()).toBe(1);
        await fill(CASHIER.password, "new-secret-1", "new-secret-1");
        await page.locator(".toast-ok", { hasText: ar.common.saved }).waitFor({ timeout: 10_000 });
        expect(await dialog.count()).toBe(0);

        await page.getByRole("button", { name: ar.auth.logout }).click();
        await signIn(page, { username: CASHIER.username, password: "new-secret-1" });
      },
      { shop: true },
    );
  });
});

describe("support sign-in", () => {
  it("shows a fresh request code, refuses a wrong reply under the form, and leads back", async () => {
    await withPage(
      async (page) => {
        await page.getByRole("button", { name: ar.auth.support_login }).click();
        const code = page.locator(".code-text");
        await expect.poll(() => code.innerText(), { timeout: 20_000 }).toMatch(/^([A-Z2-7]{4}-){6}[A-Z2-7]{2}$/);
        const first = await code.innerText();
        const enter = page.getByRole("button", { name: ar.auth.support_enter, exact: true });
        expect(await enter.isDisabled()).toBe(true);
        await page.locator("#support-reply").fill("AAAA-BBBB");
        await enter.click();
        await expect.poll(() => page.locator(".form-error").innerText()).toBe(ar.errors.support_invalid);
        await page.screenshot({ path: screenshotPath("support-ar") });
        await page.getByRole("button", { name: ar.auth.support_new }).click();
        await expect.poll(() => code.innerText()).not.toBe(first);
        await page.getByRole("button", { name: ar.auth.back_to_login }).click();
        await page.getByRole("heading", { name: ar.auth.login }).waitFor();
      },
      { shop: true },
    );
  });
});

describe("the on-screen keyboard", () => {
  it("opens for touch but not for the mouse, types without taking focus, and Enter submits", async () => {
    await withPage(
      async (page) => {
        const osk = page.locator(".osk");
        const key = (label: string) => osk.getByRole("button", { name: label, exact: true }).tap();
        const typeKeys = async (labels: string[]) => {
          for (const label of labels) await key(label);
        };
        const username = page.locator("input[name=username]");
        const password = page.locator("input[name=password]");
        await username.waitFor({ timeout: 20_000 });

        // The mouse never opens it.
        await password.click();
        await page.waitForTimeout(300);
        expect(await osk.count()).toBe(0);

        // Touch on the user name: Arabic letters, as the interface is Arabic. The
        // tap itself lands on the field (the page makes room for the keys only afterwards).
        await username.tap();
        await osk.waitFor();
        expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.name)).toBe("username");
        expect(await osk.getByRole("button", { name: "ب", exact: true }).count()).toBe(1);
        await page.screenshot({ path: screenshotPath("keyboard-ar") });
        await key("EN");
        await typeKeys([..."cashierx"]);
        await key("⌫");
        expect(await username.inputValue()).toBe("cashier");
        expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.name)).toBe("username");

        // The number pad sits at the end side of the Arabic page (its left), and ⇄ moves it across, stored.
        await key("123");
        const padX = async () => (await osk.boundingBox())!.x;
        expect(await padX()).toBeLessThan(683);
        await key("⇄");
        expect(await padX()).toBeGreaterThan(683);
        expect(await page.evaluate(() => JSON.parse(localStorage.getItem("qantel.keypad") ?? "null"))).toEqual({ side: "start", order: "abc" });

        // Next moves to the password field, which types English letters.
        await key(`${ar.keypad.next} ⇥`);
        expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.name)).toBe("password");
        // A password field takes English letters.
        expect(await osk.getByRole("button", { name: "q", exact: true }).count()).toBe(1);
        await typeKeys([..."cashier"]);
        await key("123");
        await typeKeys(["−", "1"]);
        expect(await password.inputValue()).toBe("cashier-1");
        // Keys act at the caret: put it after "cashier" and type "-pass" there.
        await password.evaluate((el: HTMLInputElement) => el.setSelectionRange(7, 7));
        await key("−");
        await key("أ ب");
        await key("EN");
        await typeKeys([..."pass"]);
        expect(await password.inputValue()).toBe(CASHIER.password);

        await key("Enter");
        await page.locator(".sidebar").waitFor({ timeout: 20_000 });
        expect(await page.locator(".user-name").innerText()).toBe(CASHIER.display_name);
      },
      { shop: true, touch: true },
    );
  });
});
