// A fresh Chromium page on the built application with a shop image stored as
// the browser's live database, signed in as a user, and the page's errors collected.
import type { Browser, Page } from "playwright-core";
import { expect } from "vitest";
import { storeBrowserDatabase } from "./shop_fixture";

export interface PageOptions {
  browser: Browser;
  url: string;
  image: Uint8Array;
  user: { username: string; password: string };
  lang: "ar" | "en";
  viewport?: { width: number; height: number };
}

export async function signIn(page: Page, user: { username: string; password: string }): Promise<void> {
  await page.locator("input[name=username]").fill(user.username);
  await page.locator("input[name=password]").fill(user.password);
  await page.locator("button[type=submit]").click();
  await page.locator(".sidebar").waitFor({ timeout: 20_000 });
}

/** Runs `work` on a signed-in page and fails when the page threw meanwhile. */
export async function withSignedInPage(options: PageOptions, work: (page: Page) => Promise<void>): Promise<void> {
  const context = await options.browser.newContext({ viewport: options.viewport ?? { width: 1366, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.goto(`${options.url}/favicon.png`);
    await page.evaluate((l) => localStorage.setItem("qantel.lang", l), options.lang);
    await storeBrowserDatabase(page, options.image);
    await page.goto(options.url);
    await signIn(page, options.user);
    await work(page);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

/** The database image the page has saved to the browser's storage, opened in Node. */
export async function savedDatabase(page: Page) {
  const bytes = await page.evaluate(
    () =>
      new Promise<number[]>((resolve, reject) => {
        const req = indexedDB.open("qantel", 1);
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const get = req.result.transaction("kv").objectStore("kv").get("db");
          get.onsuccess = () => {
            req.result.close();
            resolve(Array.from(get.result as Uint8Array));
          };
          get.onerror = () => reject(get.error);
        };
      }),
  );
  const { openDatabase } = await import("../../web/src/core/db");
  return openDatabase({ data: new Uint8Array(bytes) });
}
