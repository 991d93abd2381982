// The customer display in the real host window: time from a scan's Enter on
// the till to the display's page showing the new line and total (its text
// read through the test host, so the figure includes that read). Aim: within
// 100 ms. Prints figures; never fails on time.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { openHostSession, reportingScript } from "../e2e/lib/host";
import { CODES, MANAGER, tillImage } from "../e2e/lib/till_fixture";
import { runUnderPrivateDisplay } from "./lib/display";
import { printFigures } from "./lib/timing";

const SCANS = 40;

const script = `localStorage.setItem("qantel.display.monitor", "0");
localStorage.setItem("qantel.help", "0");
` + reportingScript(`
  const until = async (test, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > end) throw "timed out";
      await new Promise((r) => setTimeout(r, 2));
    }
  };
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
  const user = await until(() => document.querySelector('input[name="username"]'));
  type(user, ${JSON.stringify(MANAGER.username)});
  type(document.querySelector('input[name="password"]'), ${JSON.stringify(MANAGER.password)});
  user.form.requestSubmit();
  (await until(() => [...document.querySelectorAll(".nav-item")].find((n) => n.getAttribute("href")?.includes("pos") || n.textContent.includes("نقطة البيع")))).click();
  const float = await until(() => document.querySelector(".open-shift-card input"));
  type(float, "20");
  (await until(() => document.querySelector(".open-shift-card button[type=submit]:not([disabled])"))).click();
  const box = await until(() => document.querySelector("input[role=combobox]"));
  const shown = async () => (await hostBridge.invoke("test_display_text")).text;
  await until(async () => (await shown()).length > 0);
  const times = [];
  for (let i = 0; i < ${SCANS}; i++) {
    const code = i % 2 ? ${JSON.stringify(CODES.tea)} : ${JSON.stringify(CODES.soap)};
    const before = await shown();
    type(box, code);
    const start = performance.now();
    box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    await until(async () => (await shown()) !== before);
    times.push(performance.now() - start);
    await new Promise((r) => setTimeout(r, 50));
  }
  return { times };
`);

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  const session = await openHostSession();
  try {
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, await tillImage());
    const host = await session.launch({ env: { QANTEL_TEST_SEED_IMAGE: seed }, script });
    const report = await host.waitForReport((r) => "ok" in r, 180_000);
    if (!report.ok) throw new Error(report.error);
    printFigures("scan's Enter → customer display shows it (aim ≤ 100 ms)", report.result.times, 56, 1);
  } finally {
    await session.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
