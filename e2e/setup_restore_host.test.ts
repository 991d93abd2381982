// A shop moves to a new PC in the real host window. On the old PC (one data
// folder) the day's snapshot says what it holds and the manager downloads a
// backup; on the new PC (a fresh data folder) the setup screen takes no
// snapshot of the empty shop and restores that backup file, chosen in the
// file chooser with its password; the page starts again at sign-in, the
// shop's manager signs in, and the restored database records the restore
// with no acting user.
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { figuresShop } from "./lib/figures_shop";
import { chooseInFileDialog, pressInWindow } from "./lib/file_dialog";
import { openHostSession, type HostProcess, type HostSession } from "./lib/host";
import { pageSteps } from "./lib/page_steps";
import { MANAGER } from "./lib/shop_fixture";

const PASSWORD = "move-the-shop-1";
const texts = (t: typeof en) => ({
  settings: t.nav.settings,
  backupTab: t.settings.backup,
  backupPassword: t.settings.backup_password,
  confirmPassword: t.auth.confirm_password,
  backupNow: t.settings.backup_now,
  saved: t.common.saved_in_downloads.split("{{")[0],
  restoreOpen: t.setup_restore.open,
  restorePassword: t.setup_restore.password,
  restoreChoose: t.setup_restore.choose,
  setupTitle: t.auth.setup_title,
});

const SCRIPT_HEAD = `
  ${pageSteps(MANAGER)}
  const T = ${JSON.stringify({ ar: texts(ar as unknown as typeof en), en: texts(en) })};
`;

/** The old PC: the snapshot's label in the backup tab, then a backup into Downloads. */
const oldPcScript = `
if (!sessionStorage.getItem("e2e.stage")) { localStorage.setItem("qantel.lang", "ar"); localStorage.setItem("qantel.help", "0"); }
(() => {
  ${SCRIPT_HEAD}
  run({
    async first() {
      await signIn();
      const info = await until("today's snapshot with its label", async () => {
        const list = await hostBridge.invoke("snap_info");
        return list.length > 0 && list[0].sales !== undefined && list;
      });
      (await until("the settings entry", () => [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(T.ar.settings)))).click();
      (await until("the backup tab", () => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === T.ar.backupTab))).click();
      const line = await until("the snapshot's line", () => document.querySelector(".snapshot-list li .snapshot-what"));
      await pause("labels-ar", { info, line: line.textContent });
      await english();
      const lineEn = await until("the English line", () => document.querySelector(".snapshot-list li .snapshot-what"));
      await pause("labels-en", { line: lineEn.textContent });
      type(labelled(T.en.backupPassword), ${JSON.stringify(PASSWORD)});
      type(labelled(T.en.confirmPassword), ${JSON.stringify(PASSWORD)});
      const backup = button(T.en.backupNow);
      await until("the enabled backup button", () => !backup.disabled);
      backup.click();
      await until("the saved toast", () => [...document.querySelectorAll(".toast")].some((e) => e.textContent.includes(T.en.saved)));
      await report({ step: "backed-up" });
    },
  });
})();
`;

/** The new PC: setup, no snapshot; the restore; after the reload, sign-in as the shop's manager. */
const newPcScript = `
if (!sessionStorage.getItem("e2e.stage")) { localStorage.setItem("qantel.lang", "ar"); localStorage.setItem("qantel.help", "0"); }
(() => {
  ${SCRIPT_HEAD}
  run({
    async first() {
      await until("the setup screen", () => document.querySelector("h1") && document.querySelector("h1").textContent === T.ar.setupTitle);
      // A start of an empty shop, then a while: still no snapshot.
      await new Promise((r) => setTimeout(r, 1500));
      const before = await hostBridge.invoke("snap_info");
      await pause("setup-ar", { before });
      (await until("the way to a restore", () => button(T.ar.restoreOpen))).click();
      await until("the restore part", () => labelled(T.ar.restorePassword));
      await pause("restore-ar");
      await english();
      await until("the English restore part", () => labelled(T.en.restorePassword));
      await pause("restore-en");
      type(labelled(T.en.restorePassword), ${JSON.stringify(PASSWORD)});
      const choose = await until("the restore button", () => { const b = button(T.en.restoreChoose + " (.qantelbak)"); return b && !b.disabled && b; });
      sessionStorage.setItem("e2e.stage", "restored");
      // A file chooser opens only on the person's own action: the test presses Enter on the focused button.
      choose.focus();
      await report({ step: "chooser" });
    },
    async restored() {
      await signIn();
      const info = await until("the restored shop's snapshot", async () => { const list = await hostBridge.invoke("snap_info"); return list.length > 0 && list; });
      const image = new Uint8Array(await hostBridge.invoke("db_load"));
      let text = "";
      for (let i = 0; i < image.length; i += 8192) text += String.fromCharCode(...image.subarray(i, i + 8192));
      await report({ step: "signed-in", info, image: btoa(text), shopName: document.querySelector(".sidebar").textContent });
    },
  });
})();
`;

describe("moving a shop to a new PC through the setup screen", () => {
  let oldPc: HostSession;
  let newPc: HostSession;
  let app: HostProcess;
  let backupFile: string;
  let seed: Awaited<ReturnType<typeof figuresShop>>;
  const step = (name: string, ms = 90_000) =>
    app.waitForReport((r) => r.step === name || r.step === "failed", ms).then((r) => {
      if (r.step === "failed") throw new Error(`${r.stage}: ${r.error}\nhost output:\n${app.stdout().slice(-3000)}\n${app.stderr().slice(-3000)}`);
      return r;
    });

  beforeAll(async () => {
    seed = await figuresShop();
    oldPc = await openHostSession();
    newPc = await openHostSession();
  }, 60_000);

  afterAll(async () => {
    await oldPc?.close();
    await newPc?.close();
  });

  it("on the old PC, the day's snapshot says what it holds and a backup is made", async () => {
    const home = join(oldPc.root, "home");
    mkdirSync(home);
    const seedFile = join(oldPc.root, "seed.db");
    writeFileSync(seedFile, seed.image);
    app = await oldPc.launch({ script: oldPcScript, env: { HOME: home, QANTEL_TEST_SEED_IMAGE: seedFile } });

    const labels = await step("labels-ar");
    const held = await openDatabase({ data: seed.image });
    const expected = {
      sales: (await held.get<{ value: number }>("SELECT value FROM sequences WHERE name = 'invoice'"))!.value,
      last: (await held.get<{ at: string }>("SELECT MAX(created_at) AS at FROM invoices"))!.at,
    };
    await held.close();
    expect(expected.sales).toBe(4);
    expect(labels.info).toEqual([{ day: seed.today, ...expected }]);
    expect(labels.line).toContain(`${expected.sales}`);
    await new Promise((r) => setTimeout(r, 500));
    oldPc.screenshot("host-snapshot-labels-ar");
    pressInWindow(oldPc, "ctrl+shift+F12");
    const english = await step("labels-en");
    expect(english.line).toContain("Sales:");
    await new Promise((r) => setTimeout(r, 500));
    oldPc.screenshot("host-snapshot-labels-en");
    pressInWindow(oldPc, "ctrl+shift+F12");
    await step("backed-up");
    const downloads = join(home, "Downloads");
    const files = readdirSync(downloads).filter((f) => f.endsWith(".qantelbak"));
    expect(files).toHaveLength(1);
    // xdotool cannot type the Arabic name into the chooser: the same bytes under a plain one.
    backupFile = join(newPc.root, "shop-backup.qantelbak");
    copyFileSync(join(downloads, files[0]!), backupFile);
    await app.stop();
  }, 180_000);

  it("on a new PC, the setup screen restores that backup and the shop's manager signs in", async () => {
    const home = join(newPc.root, "home");
    mkdirSync(home);
    app = await newPc.launch({ script: newPcScript, env: { HOME: home } });
    const setup = await step("setup-ar");
    expect(setup.before).toEqual([]);
    await new Promise((r) => setTimeout(r, 500));
    newPc.screenshot("host-setup-ar");
    pressInWindow(newPc, "ctrl+shift+F12");
    for (const lang of ["ar", "en"]) {
      await step(`restore-${lang}`);
      await new Promise((r) => setTimeout(r, 500));
      newPc.screenshot(`host-setup-restore-${lang}`);
      pressInWindow(newPc, "ctrl+shift+F12");
    }

    await step("chooser");
    pressInWindow(newPc, "Return");
    await chooseInFileDialog(newPc, backupFile, "host-setup-restore-chooser");
    const signedIn = await step("signed-in", 120_000);
    expect(signedIn.info.map((e: { day: string }) => e.day)).toEqual([seed.today]);
    expect(signedIn.shopName).toContain("متجر الأرقام");

    const db = await openDatabase({ data: Buffer.from(signedIn.image, "base64") });
    try {
      expect((await db.get<{ n: number }>("SELECT COUNT(*) AS n FROM invoices"))!.n).toBe(5);
      const restore = await db.all<{ user_id: number | null; diff: string }>("SELECT user_id, diff FROM audit_log WHERE action = 'restore'");
      expect(restore).toHaveLength(1);
      expect(restore[0]!.user_id).toBeNull();
      expect(JSON.parse(restore[0]!.diff)).toMatchObject({ by: "" });
      // The sign-in after the restore is the manager's own.
      const login = await db.get<{ username: string }>(
        "SELECT u.username FROM audit_log a JOIN users u ON u.id = a.user_id WHERE a.action = 'login' ORDER BY a.id DESC LIMIT 1",
      );
      expect(login?.username).toBe(MANAGER.username);
    } finally {
      await db.close();
    }
  }, 240_000);
});
