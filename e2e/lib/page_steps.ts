// Page-script helpers for host tests that go step by step: the page reports a
// step and waits for Ctrl+Shift+F12 (pressed by the test once it has looked,
// say taken a screenshot), signs in, switches to English, finds buttons and
// labelled fields, and runs the stage named in session storage (a reload
// continues where it was).
import { pressInWindow } from "./file_dialog";
import { PAGE_HELPERS, type HostProcess, type HostSession } from "./host";

/**
 * The test's side of a step-by-step page: `step` waits for the page's report
 * of a step (a "failed" report throws with the host's output), `shot` takes
 * a screenshot and lets the page go on.
 */
export function hostSteps(current: () => { session: HostSession; app: HostProcess }) {
  const step = (name: string, ms = 90_000) => {
    const { app } = current();
    return app.waitForReport((r) => r.step === name || r.step === "failed", ms).then((r) => {
      if (r.step === "failed") throw new Error(`${r.stage}: ${r.error}\nhost output:\n${app.stdout().slice(-3000)}\n${app.stderr().slice(-3000)}`);
      return r;
    });
  };
  const shot = async (name: string) => {
    const { session } = current();
    await new Promise((r) => setTimeout(r, 500));
    session.screenshot(name);
    pressInWindow(session, "ctrl+shift+F12");
  };
  return { step, shot };
}

export function pageSteps(user: { username: string; password: string }): string {
  return `
  ${PAGE_HELPERS}
  const m = ${JSON.stringify({ username: user.username, password: user.password })};
  const report = (value) => hostBridge.invoke("test_report", value);
  const goOn = () => new Promise((resolve) => addEventListener("keydown", function onKey(e) {
    if (e.ctrlKey && e.shiftKey && e.key === "F12") { removeEventListener("keydown", onKey, true); resolve(); }
  }, true));
  const pause = async (step, extra = {}) => { const go = goOn(); await report({ step, ...extra }); await go; };
  const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  const labelled = (text, nth = 0) => {
    const label = [...document.querySelectorAll("label")].filter((l) => l.textContent === text)[nth];
    return label && document.getElementById(label.htmlFor);
  };
  const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
  const signIn = async () => {
    await until("the sign-in screen", () => field("username") && field("password"));
    fill("username", m.username);
    fill("password", m.password);
    field("password").form.requestSubmit();
    await until("the layout", () => document.querySelector(".sidebar"));
  };
  const english = async () => {
    document.querySelector('button[aria-label="English"], .auth-lang').click();
    await until("English", () => document.documentElement.lang === "en");
  };
  const run = (stages) => {
    const stage = sessionStorage.getItem("e2e.stage") || "first";
    const start = () => stages[stage]().catch((error) => report({ step: "failed", stage, error: String(error && error.stack || error) }));
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
    else start();
  };
`;
}
