// Backup and restore on the settings screen of the real host window. The
// manager makes a backup (it lands in the Downloads folder and opens with
// Debian's Argon2 and AES-GCM, independently of the web code), changes the
// shop, restores the day snapshot, then the backup file through the web
// view's own file chooser; after each reload the shop is as it was and the
// sealed database holds the restore entry naming the manager.
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { BACKUP_MAGIC } from "../web/src/core/persist/backup_file";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { openWithPython } from "./lib/backup_reader";
import { chooseInFileDialog, sh } from "./lib/file_dialog";
import { openHostSession, type HostProcess, type HostSession } from "./lib/host";
import { pageSteps } from "./lib/page_steps";
import { MANAGER, shopImage } from "./lib/shop_fixture";

const PASSWORD = "نسخة-backup-1";
const SEEDED_NAME = "متجر الاختبار";
const texts = (t: typeof en) => ({
  settings: t.nav.settings,
  tabs: { shop: t.settings.shop, backup: t.settings.backup, audit: t.settings.audit },
  backupPassword: t.settings.backup_password,
  confirmPassword: t.auth.confirm_password,
  backupNow: t.settings.backup_now,
  // "Saved {{name}} in Downloads": the words before the name.
  saved_in_downloads: t.common.saved_in_downloads.split("{{")[0],
  showInFolder: t.common.show_in_folder,
  shopNameEn: t.settings.shop_name_en,
  save: t.common.save,
  saved: t.common.saved,
  restore: t.settings.restore,
  restoreDone: t.settings.restore_done,
});

/**
 * One script for every load of the page: sessionStorage, which a reload
 * keeps, says which stage comes next. Each stage reports its step; a stage
 * that waits for the test (a screenshot, the file chooser) waits for
 * Ctrl+Shift+F12.
 */
const pageScript = `
if (!sessionStorage.getItem("e2e.stage")) {
  localStorage.setItem("qantel.lang", "ar");
  localStorage.setItem("qantel.help", "0");
}
(() => {
  ${pageSteps(MANAGER)}
  const T = ${JSON.stringify({ ar: texts(ar as unknown as typeof en), en: texts(en) })};
  const toast = (text) => until("the toast " + text, () => [...document.querySelectorAll(".toast")].some((e) => e.textContent.includes(text)));
  const storedText = async () => {
    const image = new Uint8Array(await hostBridge.invoke("db_load"));
    let text = "";
    for (let i = 0; i < image.length; i += 8192) text += String.fromCharCode(...image.subarray(i, i + 8192));
    return text;
  };
  const stored = (what, test) => until(what, async () => { const text = await storedText(); return test(text) && btoa(text); });

  const openTab = async (t, tab) => {
    if (!document.querySelector(".settings")) {
      (await until("the settings entry", () => [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(t.settings)))).click();
    }
    (await until("the tab " + tab, () => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === t.tabs[tab]))).click();
    await until("the tab's panel", () => document.querySelector('[role=tabpanel][aria-label="' + t.tabs[tab] + '"]'));
  };
  const renameShop = async (t, name) => {
    await openTab(t, "shop");
    type(await until("the shop name", () => labelled(t.shopNameEn)), name);
    button(t.save).click();
    await toast(t.saved);
    await stored("the new name stored", (text) => text.includes(name));
  };
  // The restore asks first; once confirmed, the page reloads on the restored shop.
  const confirmRestore = async (t, next) => {
    const dialog = await until("the confirmation", () => document.querySelector('[role=dialog]'));
    const question = dialog.querySelector(".confirm-text").textContent;
    sessionStorage.setItem("e2e.stage", next);
    button(t.restore, dialog).click();
    await toast(t.restoreDone);
    return question;
  };
  // After a reload: signed in again, the shop's name on screen, the audit tab and the sealed database.
  const afterRestore = async (t) => {
    await signIn();
    await openTab(t, "shop");
    const shopName = (await until("the shop name", () => labelled(t.shopNameEn))).value;
    await openTab(t, "audit");
    const auditRows = await until("the audit rows", () => {
      // The entry in words, and the stored code and change text in its tooltips.
      const rows = [...document.querySelectorAll("[role=tabpanel] tbody tr")].map(
        (tr) => tr.textContent + " " + [...tr.querySelectorAll("[title]")].map((el) => el.getAttribute("title")).join(" "),
      );
      return rows.length > 0 && rows;
    });
    const image = await stored("the restore entry stored", (text) => text.includes('"by":"' + m.username + '"'));
    return { shopName, auditRows, image };
  };

  const stages = {
    async first() {
      await signIn();
      // The day's snapshot is taken at the first save of the day.
      await until("today's snapshot", async () => (await hostBridge.invoke("snap_list")).length > 0);
      await openTab(T.ar, "backup");
      await until("the snapshot list", () => document.querySelector(".snapshot-list li"));
      type(labelled(T.ar.backupPassword), ${JSON.stringify(PASSWORD)});
      await pause("backup-ar");
      document.querySelector('button[aria-label="English"]').click();
      await until("English", () => document.documentElement.lang === "en" && labelled(T.en.backupPassword));
      await pause("backup-en");

      const t = T.en;
      const backup = button(t.backupNow);
      type(labelled(t.backupPassword), "1234567");
      await new Promise((r) => setTimeout(r, 100));
      const disabledAtSeven = backup.disabled;
      type(labelled(t.backupPassword), ${JSON.stringify(PASSWORD)});
      type(labelled(t.confirmPassword), ${JSON.stringify(PASSWORD)});
      await until("the enabled button", () => !backup.disabled);
      backup.click();
      await toast(t.saved_in_downloads);
      const folderButton = [...document.querySelectorAll(".toast button")].find((b) => b.textContent === t.showInFolder);
      if (!folderButton) throw new Error("no Show in folder on the saved toast");
      // The host shows the file it saved (no file manager here: it answers all the same).
      folderButton.click();
      await new Promise((r) => setTimeout(r, 500));
      if (document.querySelector(".toast-error")) throw new Error("Show in folder failed: " + document.querySelector(".toast-error").textContent);
      await report({ step: "backed-up", disabledAtSeven });

      await renameShop(t, "Renamed Before Snapshot");
      await openTab(t, "backup");
      const day = await until("the snapshot's restore button", () => document.querySelector(".snapshot-list li button"));
      day.click();
      const question = await confirmRestore(t, "afterSnapshot");
      await report({ step: "restoring-snapshot", question });
    },
    async afterSnapshot() {
      const t = T.en;
      const restored = await afterRestore(t);
      await report({ step: "snapshot-restored", ...restored });

      await renameShop(t, "Renamed Before File");
      await openTab(t, "backup");
      type(labelled(t.backupPassword, 1), ${JSON.stringify(PASSWORD)});
      const fromFile = await until("the file restore button", () => button(t.restore + " (.qantelbak)"));
      await until("the enabled file button", () => !fromFile.disabled);
      // A file chooser opens only on the person's own action: the test presses Enter on the focused button.
      fromFile.focus();
      await report({ step: "chooser" });
      const question = await confirmRestore(t, "afterFile");
      await report({ step: "restoring-file", question });
    },
    async afterFile() {
      await report({ step: "file-restored", ...(await afterRestore(T.en)) });
    },
  };
  run(stages);
})();
`;

describe("backup and restore in the host window", () => {
  let session: HostSession;
  let app: HostProcess;
  let home: string;
  const step = (name: string, ms = 90_000) =>
    app.waitForReport((r) => r.step === name || r.step === "failed", ms).catch((error) => {
      throw new Error(`${error.message}\nhost output:\n${app.stdout().slice(-4000)}\n${app.stderr().slice(-4000)}`);
    });
  const press = () => {
    const win = session.windows()[0];
    sh("xdotool", ["windowactivate", "--sync", win, "key", "--clearmodifiers", "ctrl+shift+F12"]);
  };

  beforeAll(async () => {
    session = await openHostSession();
    home = join(session.root, "home");
    mkdirSync(home);
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, await shopImage());
    app = await session.launch({ script: pageScript, env: { HOME: home, QANTEL_TEST_SEED_IMAGE: seed } });
  }, 60_000);

  afterAll(async () => {
    await session?.close();
  });

  let backupFile: string;

  it("makes a backup into the Downloads folder that opens with its password independently", async () => {
    for (const [name, lang] of [["backup-ar", "ar"], ["backup-en", "en"]]) {
      expect(await step(name)).toEqual({ step: name });
      await new Promise((r) => setTimeout(r, 800));
      session.screenshot(`host-settings-backup-${lang}`);
      press();
    }
    expect(await step("backed-up")).toEqual({ step: "backed-up", disabledAtSeven: true });

    const downloads = join(home, "Downloads");
    const files = readdirSync(downloads);
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^متجر_الاختبار-\d{4}(-\d\d){4}\.qantelbak$/);
    backupFile = join(downloads, files[0]);
    const opened = openWithPython(backupFile, PASSWORD);
    expect(opened.magic).toBe(BACKUP_MAGIC);
    expect(Buffer.from(opened.start, "hex").toString("latin1")).toBe("SQLite format 3\0");
    expect(readFileSync(backupFile).length).toBe(36 + opened.length + 16);
    expect(() => openWithPython(backupFile, PASSWORD + "x")).toThrow(/InvalidTag/);
  }, 180_000);

  it("restores the day snapshot: after the reload the shop is as it was and the restore is recorded", async () => {
    const restoring = await step("restoring-snapshot");
    expect(restoring.step, restoring.error).toBe("restoring-snapshot");
    expect(restoring.question).toContain(en.settings.restore_warn);
    expect(restoring.question).toContain(en.settings.restore_devices);

    const restored = await step("snapshot-restored");
    expect(restored.step, restored.error).toBe("snapshot-restored");
    expect(restored.shopName).toBe(SEEDED_NAME);
    expect(restored.auditRows.some((row: string) => row.includes("restore") && row.includes(`"by":"${MANAGER.username}"`))).toBe(true);

    const db = await openDatabase({ data: Buffer.from(restored.image, "base64") });
    try {
      const settings = await db.all<{ key: string; value: string }>("SELECT key, value FROM settings WHERE key = 'shop_name'");
      expect(settings.map((s) => JSON.parse(s.value))).toEqual([SEEDED_NAME]);
      const entries = await db.all<{ action: string; diff: string }>("SELECT action, diff FROM audit_log WHERE action IN ('backup', 'restore')");
      // Taken at the day's start, the snapshot predates the backup.
      expect(entries.map((e) => e.action)).toEqual(["restore"]);
      expect(JSON.parse(entries[0].diff)).toMatchObject({ by: MANAGER.username });
    } finally {
      await db.close();
    }
  }, 180_000);

  it("restores the backup file chosen in the file chooser, with its password", async () => {
    expect(await step("chooser")).toEqual({ step: "chooser" });
    sh("xdotool", ["windowactivate", "--sync", session.windows()[0], "key", "--clearmodifiers", "Return"]);
    // The same bytes under a plain name: xdotool cannot type the Arabic one into the chooser.
    const chosen = join(session.root, "shop-backup.qantelbak");
    copyFileSync(backupFile, chosen);
    await chooseInFileDialog(session, chosen, "host-file-chooser-en");
    const restoring = await step("restoring-file");
    expect(restoring.step, restoring.error).toBe("restoring-file");
    expect(restoring.question).toContain(en.settings.restore_replaces);

    const restored = await step("file-restored");
    expect(restored.step, restored.error).toBe("file-restored");
    expect(restored.shopName).toBe(SEEDED_NAME);
    const db = await openDatabase({ data: Buffer.from(restored.image, "base64") });
    try {
      const entries = await db.all<{ action: string; diff: string }>("SELECT action, diff FROM audit_log WHERE action IN ('backup', 'restore') ORDER BY id");
      // The backup holds its own entry; the snapshot's restore came after it.
      expect(entries.map((e) => e.action)).toEqual(["backup", "restore"]);
      expect(JSON.parse(entries[1].diff)).toMatchObject({ by: MANAGER.username });
    } finally {
      await db.close();
    }
  }, 180_000);
});
