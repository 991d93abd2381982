// A database image with a shop manager and a cashier, made in Node with the
// real core, and the page-side step that stores it as the browser's live database.
import type { Page } from "playwright-core";
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { setupFirstManager, usersOperations } from "../../web/src/services/users";

export const MANAGER = { username: "manager", password: "manager-pass-1", display_name: "Salim" };
export const CASHIER = { username: "cashier", password: "cashier-pass-1", display_name: "Aisha" };

export async function shopImage(): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const manager = await setupFirstManager(db, clock, { ...MANAGER, shopName: "متجر الاختبار" });
  await db.tx((q) => usersOperations.createUser({ actor: manager, clock, q }, { ...CASHIER, role: "cashier" }));
  const image = await db.snapshot();
  await db.close();
  return image;
}

/**
 * Stores `image` where the browser backend loads the live database from (call
 * before the app starts). The bytes reach the page as a response to a routed
 * request, so a large shop's image crosses as fast as a small one's.
 */
export async function storeBrowserDatabase(page: Page, image: Uint8Array): Promise<void> {
  const url = "/__fixture_database_image";
  await page.route(`**${url}`, (route) => route.fulfill({ body: Buffer.from(image), contentType: "application/octet-stream" }));
  try {
    await page.evaluate(async (url) => {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      await new Promise<void>((resolve, reject) => {
        const req = indexedDB.open("qantel", 1);
        req.onupgradeneeded = () => req.result.createObjectStore("kv");
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const tx = req.result.transaction("kv", "readwrite");
          tx.objectStore("kv").put(bytes, "db");
          tx.oncomplete = () => {
            req.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      });
    }, url);
  } finally {
    await page.unroute(`**${url}`);
  }
}
