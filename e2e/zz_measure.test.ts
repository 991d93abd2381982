import { afterAll, beforeAll, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { listsShop } from "./lib/lists_shop";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { MANAGER } from "./lib/shop_fixture";
import { withSignedInPage } from "./lib/signed_in_page";
const pages = pagesInChromium({ beforeAll, afterAll });
it("measure", async () => {
  const image = await listsShop();
  for (const lang of ["ar", "en"] as const) {
  await withSignedInPage({ browser: pages.browser(), url: pages.url(), image, user: MANAGER, lang, viewport: { width: 1024, height: 768 } }, async (page) => {
    for (const nav of process.env.NAVS!.split(",")) {
      await page.locator(".nav-item").nth(Number(nav)).click();
      await page.waitForTimeout(800);
      console.log(lang, nav, JSON.stringify(await page.evaluate(() => ({ wrap: document.querySelector(".table-wrap")?.clientWidth, cols: [...document.querySelectorAll(".main thead th")].map((th) => Math.round(th.getBoundingClientRect().width) + ":" + (th.textContent ?? "").slice(0, 12)) }))));
      await page.screenshot({ path: screenshotPath(`measure-${nav}-${lang}`) });
    }
  });
  }
});
