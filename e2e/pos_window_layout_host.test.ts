// The layout check in the real window (WebKitGTK, the test host maximised on
// a private screen of a till's size): the sales screen with a 30-line cart
// and its payment dialog (over the tiles and their chips where they show
// beside the cart), help on, in both languages.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { openHostSession, openSalesScreenSteps, PAGE_HELPERS, reportingScript } from "./lib/host";
import { describeFindings, layoutCheckExpression, type LayoutFinding } from "./lib/layout_check";
import { startScreen } from "./lib/screen_display";
import { HELD_LONG, MANAGER, tillImage } from "./lib/till_fixture";

let folder: string;
let seed: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "qantel-window-layout-"));
  seed = join(folder, "shop.db");
  writeFileSync(seed, await tillImage({ longCart: true, settings: { require_shift: false } }));
}, 60_000);

afterAll(() => {
  rmSync(folder, { recursive: true, force: true });
});

function script(lang: "ar" | "en"): string {
  const t = { ar, en }[lang];
  return `localStorage.setItem("qantel.lang", ${JSON.stringify(lang)});
${reportingScript(`
  ${PAGE_HELPERS}
  ${openSalesScreenSteps(MANAGER)}
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const key = (k) => window.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  key("F8");
  (await until("the held cart", () => [...document.querySelectorAll("button")].find((b) => b.textContent.includes(${JSON.stringify(HELD_LONG)})))).click();
  const cartTab = [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent.includes(${JSON.stringify(t.pos.cart)}));
  if (cartTab) cartTab.click();
  await until("30 lines", () => document.querySelectorAll(".cart-line").length === 30);
  await frames();
  const viewport = [document.documentElement.clientWidth, document.documentElement.clientHeight];
  const cart = ${layoutCheckExpression()};
  await hostBridge.invoke("test_report", { step: "cart" });
  await new Promise((r) => setTimeout(r, 1500));
  key("F9");
  await until("the payment dialog", () => document.querySelector(".pay-method"));
  await frames();
  const payment = ${layoutCheckExpression()};
  return { viewport, cart, payment };
`)}`;
}

const SCREENS = [
  [1024, 768],
  [1366, 768],
  [1920, 1080],
] as const;

describe("the sales screen in the real window", () => {
  it.each(SCREENS.flatMap(([w, h]) => (["ar", "en"] as const).map((lang) => [`${w} × ${h} (${lang})`, w, h, lang] as const)))(
    "fits at %s",
    async (_name, width, height, lang) => {
      const screen = await startScreen(width, height);
      const session = await openHostSession({ display: screen.display });
      try {
        const app = await session.launch({ script: script(lang), env: { QANTEL_TEST_SEED_IMAGE: seed } });
        await app.waitForReport((r) => r.step === "cart", 90_000);
        await new Promise((r) => setTimeout(r, 800));
        session.screenshot(`host-pos-layout-${width}x${height}-${lang}`);
        const report = await app.waitForReport((r) => "ok" in r, 60_000);
        expect(report.ok, report.error).toBe(true);
        const { viewport, cart, payment } = report.result as { viewport: number[]; cart: LayoutFinding[]; payment: LayoutFinding[] };
        // Maximised on that screen: the whole width, the height less the title bar.
        expect(viewport[0]).toBe(width);
        expect(describeFindings(cart)).toBe("");
        expect(describeFindings(payment)).toBe("");
      } finally {
        await session.close();
        await screen.stop();
      }
    },
    150_000,
  );
});
