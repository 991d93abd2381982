// A shop whose database file was damaged (one flipped byte, no backup copy)
// comes back from the recovery screen in the real host: the day snapshot is
// restored, sign-in follows, and the damaged file stays on disk under a new name.
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PAGE_HELPERS, openHostSession, reportingScript, type HostSession } from "./lib/host";

const manager = { username: "e2e-manager", password: "e2e-pass-123", display: "مدير الاختبار" };
const YESTERDAY = "2020-06-14";

// Shared by both launches: waiting, filling fields as React sees them.
const helpers = `
  ${PAGE_HELPERS}
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const m = ${JSON.stringify(manager)};
`;

// First run: set up the shop, then keep an image of it as an earlier day's snapshot.
const setUpShop = reportingScript(`${helpers}
  await until("the setup screen", () => field("confirm"));
  fill("shop", "متجر الاختبار");
  fill("email", "manager@shop.om");
  fill("display", m.display);
  fill("username", m.username);
  fill("password", m.password);
  fill("confirm", m.password);
  field("confirm").form.requestSubmit();
  const image = await until("the manager in the stored image", async () => {
    const bytes = new Uint8Array(await hostBridge.invoke("db_load"));
    return new TextDecoder().decode(bytes).includes(m.username) && bytes;
  });
  await until("today's snapshot of the set-up shop", async () => (await hostBridge.invoke("snap_list")).length === 1);
  await hostBridge.invoke("snap_save", image, { headers: { "x-day": "${YESTERDAY}" } });
  return await hostBridge.invoke("snap_list");
`);

// Second run: the recovery screen, in Arabic then in English (each held a moment
// for the screenshot), the restore of the earlier day, then sign-in.
const recover = `(() => {
  const report = (value) => hostBridge.invoke("test_report", value);
  const run = async () => {
    ${helpers}
    const heading = await until("the recovery screen", () => document.querySelector(".recovery h1"));
    const days = await until("the readable snapshots", () => {
      const found = [...document.querySelectorAll(".recovery-day")];
      const checking = document.querySelector('.recovery-note[aria-busy="true"]');
      return !checking && found.length > 0 && found;
    });
    await report({ step: "arabic", heading: heading.textContent, lang: document.documentElement.lang, days: days.map((d) => d.textContent) });
    await sleep(3000);
    [...document.querySelectorAll("button")].find((b) => b.textContent === "English").click();
    await until("English", () => document.documentElement.lang === "en");
    await report({ step: "english", heading: document.querySelector(".recovery h1").textContent });
    await sleep(3000);
    const day = [...document.querySelectorAll(".recovery-day")].find((d) => d.textContent.includes("2020"));
    day.click();
    const confirm = await until("the confirmation", () => document.querySelector('[role="dialog"] .btn-gold'));
    confirm.click();
    const done = await until("the restore", () => document.querySelector(".recovery .recovery-files") || document.querySelector(".form-error"));
    if (done.classList.contains("form-error")) throw new Error(done.textContent);
    const kept = { folder: document.querySelector(".recovery-path").textContent, files: done.textContent };
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Continue to sign-in").click();
    await until("the sign-in screen", () => field("password"));
    fill("username", m.username);
    fill("password", m.password);
    field("password").form.requestSubmit();
    const shown = await until("the signed-in user's name", () => document.querySelector(".user-name"));
    return { kept, userName: shown.textContent };
  };
  const start = () => run().then(
    (result) => report({ step: "done", ok: true, result }),
    (error) => report({ step: "done", ok: false, error: String(error && error.stack || error) }),
  );
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();`;

describe("recovery from a damaged database in the host", () => {
  let session: HostSession;

  beforeAll(async () => {
    session = await openHostSession();
  });
  afterAll(async () => {
    await session?.close();
  });

  it("restores the day snapshot, keeps the damaged file under a dated name and signs in", async () => {
    const first = await session.launch({ script: setUpShop });
    const days = await first.waitForReport(undefined, 60000);
    await first.stop();
    expect(days.ok, days.error).toBe(true);
    expect(days.result).toContain(YESTERDAY);

    const dbFile = join(session.dataFolder, "qantel.db.enc");
    const damaged = readFileSync(dbFile);
    damaged[damaged.length >> 1] ^= 0x01;
    writeFileSync(dbFile, damaged);
    rmSync(join(session.dataFolder, "qantel.db.bak"), { force: true });

    const second = await session.launch({ script: recover });
    const arabic = await second.waitForReport((r) => r.step === "arabic" || r.step === "done", 60000);
    expect(arabic).toMatchObject({ step: "arabic", heading: "ما قدرنا نفتح بيانات المحل", lang: "ar" });
    // Newest first: today's snapshot (taken after setup), then the earlier day.
    expect(arabic.days).toHaveLength(2);
    expect(arabic.days[1]).toContain("2020");
    await new Promise((r) => setTimeout(r, 1500));
    session.screenshot("recovery-screen-ar");
    const english = await second.waitForReport((r) => r.step === "english" || r.step === "done");
    expect(english).toMatchObject({ step: "english", heading: "The shop's data could not be opened" });
    await new Promise((r) => setTimeout(r, 1500));
    session.screenshot("recovery-screen-en");

    const done = await second.waitForReport((r) => r.step === "done", 60000);
    expect(done.ok, done.error).toBe(true);
    expect(done.result.userName).toBe(manager.display);
    expect(done.result.kept.folder).toBe(session.dataFolder);

    const keptNames = readdirSync(session.dataFolder).filter((f) => /^qantel\.db\.damaged-\d{4}(-\d\d){5}\.enc$/.test(f));
    expect(keptNames).toHaveLength(1);
    expect(done.result.kept.files).toBe(keptNames[0]);
    expect(readFileSync(join(session.dataFolder, keptNames[0]))).toEqual(damaged);
    expect(existsSync(dbFile)).toBe(true);
    await second.stop();
  }, 240_000);
});
