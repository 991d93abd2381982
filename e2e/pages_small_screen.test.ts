// The shell at a till's usual size, 1024 × 768 with a touch screen, in Chromium:
// the keys never cover the field or a dialog's footer, the side bar fits,
// dialogs hold focus, re-choosing the screen keeps it, no browser bubbles,
// every text readable (contrast 4.5:1), and a damaged browser database
// leads to the recovery screen.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { usePages } from "./lib/pages_fixture";
import { screenshotPath } from "./lib/preview";
import { MANAGER, storeBrowserDatabase } from "./lib/shop_fixture";

const pages = usePages();

type Lang = "ar" | "en";

async function withPage(
  run: (page: Page) => Promise<void>,
  { lang = "ar", size = { width: 1024, height: 768 }, database }: { lang?: Lang; size?: { width: number; height: number }; database?: Uint8Array } = {},
) {
  const context = await pages.browser.newContext({ viewport: size, hasTouch: true });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.goto(`${pages.preview.url}/favicon.png`);
    await page.evaluate((l) => localStorage.setItem("qantel.lang", l), lang);
    await storeBrowserDatabase(page, database ?? pages.image);
    await page.goto(pages.preview.url);
    await run(page);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

async function signIn(page: Page) {
  await page.locator("input[name=username]").fill(MANAGER.username);
  await page.locator("input[name=password]").fill(MANAGER.password);
  await page.locator("button[type=submit]").click();
  await page.locator(".sidebar").waitFor({ timeout: 20_000 });
}

const texts = { ar, en };
const box = async (locator: Locator) => (await locator.boundingBox())!;

describe("the touch keyboard over a dialog", () => {
  it.each<Lang>(["ar", "en"])("leaves the last field and the footer of the change-password dialog above the keys (%s)", async (lang) => {
    await withPage(
      async (page) => {
        const t = texts[lang];
        await signIn(page);
        await page.getByRole("button", { name: t.auth.change_password }).tap();
        const dialog = page.getByRole("dialog");
        const last = dialog.getByLabel(t.auth.confirm_password);
        await last.tap();
        const osk = page.locator(".osk");
        await osk.waitFor();
        await expect.poll(() => page.evaluate(() => document.body.classList.contains("osk-open"))).toBe(true);
        await expect
          .poll(async () => {
            const keys = await box(osk);
            const field = await box(last);
            const foot = await box(dialog.locator(".dialog-foot"));
            return field.y + field.height <= keys.y && foot.y + foot.height <= keys.y && field.y >= 0;
          })
          .toBe(true);
        await page.screenshot({ path: screenshotPath(`keyboard-over-dialog-${lang}`) });

        // The keys type into the field, and Escape closes only the keyboard.
        await osk.getByRole("button", { name: "a", exact: true }).tap();
        expect(await last.inputValue()).toBe("a");
        await page.keyboard.press("Escape");
        await expect.poll(() => osk.count()).toBe(0);
        expect(await dialog.count()).toBe(1);
      },
      { lang },
    );
  });

  it("opens the English letters for the support reply in the Arabic interface", async () => {
    await withPage(async (page) => {
      await page.getByRole("button", { name: ar.auth.support_login }).click();
      await page.getByLabel(ar.auth.support_response).tap();
      const osk = page.locator(".osk");
      await osk.waitFor();
      expect(await osk.getByRole("button", { name: "q", exact: true }).count()).toBe(1);
      expect(await osk.getByRole("button", { name: "ب", exact: true }).count()).toBe(0);
    });
  });
});

describe("the side bar", () => {
  it.each([
    [1024, 768],
    [1366, 768],
  ])("shows a manager's user card and all its buttons without scrolling at %i × %i", async (width, height) => {
    for (const lang of ["ar", "en"] as const) {
      await withPage(
        async (page) => {
          const t = texts[lang];
          await signIn(page);
          // Help mode (the default) shows the Alt hints too.
          for (const name of ["English", "العربية", t.about.title, t.auth.change_password, t.auth.logout]) {
            const button = page.locator(".user-actions").getByRole("button", { name, exact: true });
            if ((await button.count()) === 0) continue;
            const b = await box(button);
            expect(b.y + b.height, `${name} at ${width}×${height}`).toBeLessThanOrEqual(height);
            expect(b.height).toBeGreaterThanOrEqual(44);
          }
          const sidebar = page.locator(".sidebar");
          expect(await sidebar.evaluate((el) => el.scrollHeight <= el.clientHeight)).toBe(true);
          if (width === 1024) await page.screenshot({ path: screenshotPath(`layout-1024x768-${lang}`) });
        },
        { lang, size: { width, height } },
      );
    }
  });

  it.each<Lang>(["ar", "en"])("keeps the F1 key whole in the icon-only bar at 800 × 600 (%s)", async (lang) => {
    await withPage(
      async (page) => {
        await signIn(page);
        const help = page.locator(".help-switch");
        const cap = await box(help.locator(".key-cap"));
        const button = await box(help);
        expect(cap.x).toBeGreaterThanOrEqual(button.x);
        expect(cap.x + cap.width).toBeLessThanOrEqual(button.x + button.width);
        expect(await help.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
        await page.screenshot({ path: screenshotPath(`layout-800x600-${lang}`) });
      },
      { lang, size: { width: 800, height: 600 } },
    );
  });
});

describe("dialogs and screens", () => {
  it("Tab and Shift+Tab stay inside an open dialog, and closing it gives focus back", async () => {
    await withPage(async (page) => {
      await signIn(page);
      const opener = page.getByRole("button", { name: ar.auth.change_password });
      await opener.click();
      const dialog = page.getByRole("dialog");
      const inside = () => dialog.evaluate((el) => el.contains(document.activeElement));
      for (let i = 0; i < 8; i++) {
        await page.keyboard.press("Tab");
        expect(await inside()).toBe(true);
      }
      for (let i = 0; i < 8; i++) {
        await page.keyboard.press("Shift+Tab");
        expect(await inside()).toBe(true);
      }
      await page.keyboard.press("Escape");
      await expect.poll(() => dialog.count()).toBe(0);
      expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);
    });
  });

  it("choosing the screen on display again, by its entry or its Alt+digit, keeps that screen", async () => {
    await withPage(async (page) => {
      await signIn(page);
      await page.locator(".main > :last-child:not(.screen-loading)").waitFor();
      const mark = () =>
        page.evaluate(() => {
          const screen = document.querySelector(".main > :last-child:not(.screen-loading)") as (HTMLElement & { mark?: number }) | null;
          return screen?.mark ?? 0;
        });
      await page.evaluate(() => ((document.querySelector(".main > :last-child:not(.screen-loading)") as HTMLElement & { mark?: number }).mark = 7));
      await page.locator('.nav-item[aria-current="page"]').click();
      expect(await mark()).toBe(7);
      await page.keyboard.press("Alt+1");
      expect(await mark()).toBe(7);
      await page.keyboard.press("Alt+2");
      await page.keyboard.press("Alt+1");
      await expect.poll(mark).toBe(0);
    });
  });

  it("checks required fields itself, in the interface language, with no browser bubble", async () => {
    for (const lang of ["ar", "en"] as const) {
      await withPage(
        async (page) => {
          const username = page.locator("input[name=username]");
          await username.waitFor({ timeout: 20_000 });
          const suppressed = username.evaluate(
            (el) => new Promise<boolean>((resolve) => el.addEventListener("invalid", (e) => resolve(e.defaultPrevented), { once: true })),
          );
          await page.locator("button[type=submit]").click();
          expect(await suppressed).toBe(true);
          await expect.poll(() => page.locator(".field-problem").first().innerText()).toBe(texts[lang].common.required);
          expect(await username.evaluate((el) => el === document.activeElement)).toBe(true);
        },
        { lang },
      );
    }
  });
});

// Every shown text against what is drawn behind it (colours, layers with
// alpha, each stop of a gradient), at least 4.5:1; disabled controls are exempt.
async function lowContrast(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    type C = { r: number; g: number; b: number; a: number };
    const parse = (text: string): C[] =>
      [...text.matchAll(/rgba?\(([^)]+)\)/g)].map((m) => {
        const [r, g, b, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
        return { r, g, b, a };
      });
    const over = (top: C, under: C): C => ({
      r: top.r * top.a + under.r * (1 - top.a),
      g: top.g * top.a + under.g * (1 - top.a),
      b: top.b * top.a + under.b * (1 - top.a),
      a: 1,
    });
    const lum = (c: C) => {
      const f = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
    };
    const ratio = (a: C, b: C) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
    /**
     * Every background the text may stand on, from the first opaque layer up.
     * A gradient with opaque stops covers what is below it: its candidates are
     * those stops, bare or under its translucent ones.
     */
    const backgrounds = (el: Element): C[] => {
      const layers: C[][] = [];
      for (let e: Element | null = el; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        const stops = s.backgroundImage === "none" ? [] : parse(s.backgroundImage).filter((c) => c.a > 0);
        const opaque = stops.filter((c) => c.a === 1);
        const translucent = stops.filter((c) => c.a < 1);
        if (opaque.length) {
          layers.push([...opaque, ...translucent.flatMap((t) => opaque.map((o) => over(t, o)))]);
          break;
        }
        if (translucent.length) layers.push([{ r: 0, g: 0, b: 0, a: 0 }, ...translucent]);
        const colour = parse(s.backgroundColor).filter((c) => c.a > 0);
        if (colour.length) layers.push(colour);
        if (colour.some((c) => c.a === 1)) break;
      }
      let out: C[] = [{ r: 255, g: 255, b: 255, a: 1 }];
      for (const layer of layers.reverse()) out = out.flatMap((under) => layer.map((top) => over(top, under)));
      return out;
    };
    const found: string[] = [];
    for (const el of document.querySelectorAll("body *")) {
      const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== "");
      if (!own || el.closest("[aria-hidden=true], :disabled, option, title, script, style")) continue;
      const rect = el.getBoundingClientRect();
      const s = getComputedStyle(el);
      if (rect.width === 0 || s.visibility === "hidden" || s.webkitTextFillColor === "rgba(0, 0, 0, 0)") continue;
      let alpha = 1;
      for (let e: Element | null = el; e; e = e.parentElement) alpha *= Number(getComputedStyle(e).opacity);
      const [fg] = parse(s.color);
      for (const bg of backgrounds(el)) {
        const shown = over({ ...fg, a: fg.a * alpha }, bg);
        const r = ratio(shown, bg);
        if (r < 4.5) {
          found.push(`${el.className || el.tagName} "${el.textContent!.trim().slice(0, 30)}" ${r.toFixed(2)}`);
          break;
        }
      }
    }
    return found;
  });
}

describe("contrast", () => {
  it("keeps every text at 4.5:1 on sign-in, the layout with its Alt hints, About, and the toasts", async () => {
    await withPage(async (page) => {
      await page.locator("input[name=username]").waitFor({ timeout: 20_000 });
      expect(await lowContrast(page)).toEqual([]);
      await signIn(page);
      expect(await lowContrast(page)).toEqual([]);
      await page.getByRole("button", { name: ar.about.title }).click();
      expect(await lowContrast(page)).toEqual([]);
      await page.keyboard.press("Escape");

      const change = async (current: string) => {
        await page.getByRole("button", { name: ar.auth.change_password }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByLabel(ar.auth.current_password).fill(current);
        await dialog.getByLabel(ar.auth.new_password).fill("another-pass-2");
        await dialog.getByLabel(ar.auth.confirm_password).fill("another-pass-2");
        await dialog.getByRole("button", { name: ar.common.save }).click();
      };
      await change("wrong-pass-9");
      await page.locator(".toast-error").waitFor();
      expect(await lowContrast(page)).toEqual([]);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: ar.common.discard }).click();
      await change(MANAGER.password);
      await page.locator(".toast-ok").waitFor();
      expect(await lowContrast(page)).toEqual([]);
    });
  });
});

describe("a damaged database in the browser", () => {
  it("shows the recovery screen with the backup file as the way back", async () => {
    const damaged = new Uint8Array(8192).fill(0x55);
    damaged.set(new TextEncoder().encode("SQLite format 3\0"));
    for (const lang of ["ar", "en"] as const) {
      await withPage(
        async (page) => {
          const t = texts[lang];
          await page.getByRole("heading", { name: t.auth.recovery.title }).waitFor({ timeout: 20_000 });
          await page.getByText(t.auth.recovery.no_snapshots).waitFor();
          expect(await page.getByRole("button", { name: t.auth.recovery.choose_backup }).isDisabled()).toBe(true);
          expect(await lowContrast(page)).toEqual([]);
          await page.screenshot({ path: screenshotPath(`recovery-browser-${lang}`) });
        },
        { lang, database: damaged },
      );
    }
  });
});
