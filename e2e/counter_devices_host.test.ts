// The counter's devices in the real host window: the cash drawer opens
// through a CUPS queue whose backend records the exact bytes it gets (on a
// cash sale, a pay-out and "Open drawer", never when the drawer fails, which
// stops no sale), and the customer display window follows the scans and the
// payment.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { canRunCups, startCups, type Cups, type RecordingQueue } from "./lib/cups";
import { openHostSession, reportingScript, windowTitle, type HostSession } from "./lib/host";
import { CODES, MANAGER, tillImage } from "./lib/till_fixture";

const runs = canRunCups();
if (!runs) console.warn("the counter devices test is skipped: its CUPS server needs root");

const DISPLAY_TITLE = "Qantel POS display";

/** ESC p 1 25 250: the pulse on pin 5. */
const PULSE_PIN_5 = [0x1b, 0x70, 0x01, 0x19, 0xfa];

function counterScript(drawerQueue: string): string {
  const t = {
    float: ar.shift.float,
    pos: ar.nav.pos,
    settings: ar.nav.settings,
    printers: ar.settings.printers,
    drawer: ar.settings.drawer_connection,
    display: ar.settings.display_screen,
    cash: ar.pos.methods.cash,
    complete: ar.pos.complete_sale,
    closeWord: ar.common.close,
    payOut: ar.shift.pay_out,
    openDrawer: ar.shift.open_drawer,
    amount: ar.common.amount,
    reason: ar.shift.move_reason,
    asExpense: ar.shift.move_as_expense,
    failed: ar.shift.drawer_failed,
    close: ar.shift.close,
    counted: ar.shift.counted,
    confirm: ar.common.confirm,
  };
  return `localStorage.setItem("qantel.printer.receipt", ${JSON.stringify(drawerQueue)});
localStorage.setItem("qantel.drawer", "5");
localStorage.setItem("qantel.display.monitor", "0");
localStorage.setItem("qantel.help", "0");
` + reportingScript(`
    const t = ${JSON.stringify(t)};
    const until = async (what, test, ms = 30000, every = 50) => {
      const end = Date.now() + ms;
      for (;;) {
        const value = await test();
        if (value) return value;
        // A text, not an Error: WebKit's stack of an Error leaves its message out.
        if (Date.now() > end) throw "timed out waiting for " + what;
        await new Promise((r) => setTimeout(r, every));
      }
    };
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
    const key = (target, k) => target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text && !b.disabled);
    const labelled = (text, root = document) => { const l = [...root.querySelectorAll("label")].find((x) => x.textContent === text); return l && (l.htmlFor ? document.getElementById(l.htmlFor) : l.querySelector("input")); };
    const step = (name, extra = {}) => hostBridge.invoke("test_report", { step: name, ...extra }).then(() => new Promise((r) => setTimeout(r, 1500)));
    let display = null;
    const displayText = async () => (display = await hostBridge.invoke("test_display_text")).text;
    const displayShows = (what, ...parts) =>
      until(what, async () => { const text = await displayText(); return parts.every((p) => text.includes(p)) && text; }, 30000, 5)
        .catch((e) => { throw e + " | " + JSON.stringify(display); });

    const user = await until("sign-in", () => document.querySelector('input[name="username"]'));
    type(user, ${JSON.stringify(MANAGER.username)});
    type(document.querySelector('input[name="password"]'), ${JSON.stringify(MANAGER.password)});
    user.form.requestSubmit();
    // This PC's drawer and display, as the printers tab shows them.
    const nav = (name) => until("the entry " + name, () => [...document.querySelectorAll(".nav-item")].find((n) => n.textContent.includes(name)));
    (await nav(t.settings)).click();
    (await until("the printers tab", () => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent.includes(t.printers)))).click();
    const drawerChoice = (await until("the drawer choice", () => labelled(t.drawer))).value;
    const monitors = [...(await until("the display choice", () => labelled(t.display))).options].map((o) => o.textContent);
    await step("settings");
    // A manager starts on the dashboard.
    (await until("the sales screen's entry", () => [...document.querySelectorAll(".nav-item")].find((n) => n.textContent.includes(t.pos)))).click();
    type(await until("the open-shift view", () => labelled(t.float)), "20");
    (await until("the open button", () => document.querySelector(".open-shift-card button[type=submit]:not([disabled])"))).click();
    const box = await until("the search box", () => document.querySelector("input[role=combobox]"));
    const welcome = await displayShows("the display's welcome", ${JSON.stringify(ar.display.welcome)});
    await step("display-open");

    const scan = async (code) => {
      for (let i = 1; i <= code.length; i++) type(box, code.slice(0, i));
      key(box, "Enter");
    };
    const shown = [];
    for (const [code, name, total] of [[${JSON.stringify(CODES.tea)}, "شاي", "1.313"], [${JSON.stringify(CODES.soap)}, "صابون", "5.563"]]) {
      const sent = performance.now();
      await scan(code);
      shown.push({ text: await displayShows("the display after a scan", name, total), ms: performance.now() - sent });
    }
    await step("display-cart");

    const pay = async (given) => {
      (await until("the pay button", () => document.querySelector(".btn-pay:not([disabled])")).catch((e) => { throw e + " | " + document.querySelector(".pos-side")?.innerText; })).click();
      (await until("the cash button", () => button(t.cash)).catch((e) => { throw e + " | " + [...document.querySelectorAll("[role=dialog] button, .pay-method")].map((b) => b.textContent + (b.disabled ? "(off)" : "")).join(" / "); })).click();
      type(await until("the cash field", () => document.getElementById("cash-received")), given);
      (await until("complete", () => button(t.complete))).click();
      return until("the receipt", () => document.querySelector(".receipt-preview .receipt-doc"));
    };
    const closeReceipt = async () => (await until("close", () => button(t.closeWord, document.querySelector(".dialog-foot")))).click();

    localStorage.setItem("qantel.display.langs", "both");
    await pay("10");
    const paid = await displayShows("the display after payment", "10.000", "4.437", ${JSON.stringify(ar.display.thanks)}, ${JSON.stringify(en.display.thanks)});
    await step("display-paid");
    await closeReceipt();

    // A pay-out recorded as an expense, then the drawer opened without a sale.
    (await until("pay out", () => button(t.payOut))).click();
    const dialog = await until("the pay-out dialog", () => document.querySelector("#drawer-move-form"));
    type(labelled(t.amount, dialog), "2");
    type(labelled(t.reason, dialog), "Taxi");
    labelled(t.asExpense, dialog).click();
    (await until("the pay-out button", () => button(t.payOut, document.querySelector(".dialog-foot")))).click();
    await until("the dialog closed", () => !document.querySelector("#drawer-move-form"));
    (await until("open drawer", () => button(t.openDrawer))).click();
    await step("drawer-opened");

    // The drawer's printer is gone: the sale completes all the same and says so.
    localStorage.setItem("qantel.printer.receipt", "no-such-queue-" + Date.now());
    await scan(${JSON.stringify(CODES.soap)});
    const second = await pay("5");
    const secondText = second.innerText;
    const toast = await until("the drawer's message", () => [...document.querySelectorAll(".toast")].find((x) => x.textContent.includes(t.failed)));
    await closeReceipt();

    (await until("close shift", () => button(t.close))).click();
    type(await until("the counted field", () => labelled(t.counted)), "23");
    (await until("the red close", () => button(t.close, document.querySelector(".dialog-foot")))).click();
    (await until("the confirmation", () => button(t.confirm))).click();
    const z = await until("the Z report", () => document.querySelector(".receipt-preview .z-report-doc"));
    return { drawerChoice, monitors, welcome, shown, paid, secondText, toast: toast.textContent, zText: z.innerText };
  `);
}

describe.runIf(runs)("the counter's devices in the host window", () => {
  let cups: Cups;
  let drawer: RecordingQueue;
  let session: HostSession;
  let report: any;
  let activeAfterOpen = "";

  beforeAll(async () => {
    cups = await startCups();
    drawer = cups.addRecordingQueue();
    session = await openHostSession();
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, await tillImage());
    const app = await session.launch({ env: { CUPS_SERVER: cups.server, QANTEL_TEST_SEED_IMAGE: seed }, script: counterScript(drawer.name) });
    // The first report that is not a step's is the end: its error tells what failed.
    const next = (step: string) => app.waitForReport((r) => r.step === step || "ok" in r, 90_000);
    try {
      let seen = await next("settings");
      if (!("ok" in seen)) {
        await new Promise((r) => setTimeout(r, 500));
        session.screenshot("host-settings-printers-ar");
        seen = await next("display-open");
      }
      activeAfterOpen = spawnSync("xdotool", ["getactivewindow", "getwindowname"], { env: session.env, encoding: "utf8" }).stdout.trim();
      const raise = (title: string) =>
        spawnSync("xdotool", ["search", "--name", `^${title}$`, "windowraise"], { env: session.env, encoding: "utf8" });
      for (const step of ["display-cart", "display-paid"]) {
        if ("ok" in seen) break;
        seen = await next(step);
        // The display lies under the till on the one screen of the test: brought up for its picture.
        raise(DISPLAY_TITLE);
        await new Promise((r) => setTimeout(r, 500));
        session.screenshot(`host-customer-${step}-${step === "display-paid" ? "both" : "ar"}`);
        raise(windowTitle);
      }
      report = "ok" in seen ? seen : await app.waitForReport((r) => "ok" in r, 120_000);
      if (!report.ok) console.error(app.stdout().slice(-6000), app.stderr().slice(-6000));
    } catch (error) {
      console.error(app.stdout().slice(-4000), app.stderr().slice(-4000));
      throw error;
    }
  }, 300_000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it("shows the customer the scans, the total, the cash given, the change and thanks, and leaves the keyboard with the till", () => {
    expect(report.ok, report.error).toBe(true);
    const { welcome, shown, paid } = report.result;
    expect(welcome).toContain("متجر الاختبار");
    expect(shown[0].text).toContain("شاي");
    expect(shown[1].text).toMatch(/صابون[\s\S]*5\.563/);
    expect(paid).toContain(`${ar.display.change} · ${en.display.change}`);
    expect(activeAfterOpen).toBe(windowTitle);
  });

  it("offers this PC's drawer pin and its monitors in the printers tab", () => {
    expect(report.ok, report.error).toBe(true);
    expect(report.result.drawerChoice).toBe("5");
    expect(report.result.monitors[0]).toBe(ar.settings.display_off);
    expect(report.result.monitors.length).toBeGreaterThan(1);
  });

  it("opens the drawer with the exact pulse on the cash sale, the pay-out and Open drawer, and a failing drawer stops no sale", async () => {
    expect(report.ok, report.error).toBe(true);
    await drawer.waitForJobs(3);
    expect([...drawer.bytes()]).toEqual([...PULSE_PIN_5, ...PULSE_PIN_5, ...PULSE_PIN_5]);
    expect(report.result.secondText).toMatch(/INV-\d{8}-\d{6}/);
    expect(report.result.toast).toContain(ar.shift.drawer_failed);
  });

  it("counts the pay-out and the opening in the Z report", () => {
    const { zText } = report.result;
    // 20.000 + 5.563 + 4.250 in cash − 2.000 paid out = 27.813; counted 23.000.
    expect(zText).toContain("Taxi");
    expect(zText).toContain("27.813");
    expect(zText).toContain(ar.shift.short);
    expect(zText).toContain("4.813");
    expect(zText).toMatch(new RegExp(`${ar.shift.drawer_opens}\\s*1`));
  });
});
