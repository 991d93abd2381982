// The shell in the real host window under Xvfb: a first run shows the setup
// screen, and setting up the manager leads to sign-in.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { openHostSession, reportingScript, type HostSession } from "./lib/host";

const script = reportingScript(`
  const until = async (what, test, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = test();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out waiting for " + what);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const heading = () => document.querySelector(".auth-form h1")?.textContent ?? "";
  const field = (name) => document.querySelector('input[name="' + name + '"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (name, value) => {
    setValue.call(field(name), value);
    field(name).dispatchEvent(new Event("input", { bubbles: true }));
  };
  await until("the setup screen", () => field("confirm"));
  const setup = { heading: heading(), lang: document.documentElement.lang, dir: document.documentElement.dir,
    font: getComputedStyle(document.body).fontFamily };
  await hostBridge.invoke("test_report", { step: "setup", ...setup });
  // Give the test a moment to photograph the window.
  await new Promise((r) => setTimeout(r, 4000));
  fill("shop", "محل الاختبار");
  fill("email", "owner@shop.om");
  fill("display", "سالم");
  fill("username", "salim");
  fill("password", "host-pass-123");
  fill("confirm", "host-pass-123");
  document.querySelector("form.auth-form").requestSubmit();
  await until("the sign-in screen", () => !field("confirm") && field("username") && field("password"));
  return { heading: heading() };
`);

let session: HostSession | undefined;

beforeAll(async () => {
  session = await openHostSession();
});

afterAll(async () => {
  await session?.close();
});

describe("the shell in the host window", () => {
  it("shows setup on a first run, and setup leads to sign-in", async () => {
    const app = await session!.launch({ script });
    const setup = await app.waitForReport((r) => r.step === "setup", 45_000);
    expect(setup).toMatchObject({ heading: ar.auth.setup_title, lang: "ar", dir: "rtl" });
    expect(setup.font).toContain("Readex Pro Variable");
    await session!.waitForWindow();
    // Let the web view paint the page before the photograph.
    await new Promise((r) => setTimeout(r, 2000));
    session!.screenshot("host-setup-ar");
    const done = await app.waitForReport((r) => "ok" in r, 45_000);
    expect(done).toEqual({ ok: true, result: { heading: ar.auth.login } });
  });
});
