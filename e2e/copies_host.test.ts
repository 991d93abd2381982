// Automatic copies off the PC in the real host window. The manager chooses a
// folder on a "USB drive" (a small tmpfs) in the host's folder chooser, sets
// the copies' password and makes a copy, which Debian's Argon2 and AES-GCM
// open; then the drive fills up (the banner, the earlier copy untouched and
// no half-written file), the folder goes away (the banner again, the folder
// not made anew), and once it is back the next occasion writes the copy and
// the banner goes.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statfsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { openWithPython } from "./lib/backup_reader";
import { chooseFolderInDialog, pressInWindow } from "./lib/file_dialog";
import { figuresShop } from "./lib/figures_shop";
import { openHostSession, type HostProcess, type HostSession } from "./lib/host";
import { hostSteps, pageSteps } from "./lib/page_steps";
import { MANAGER } from "./lib/shop_fixture";

const PASSWORD = "copies-pass-9";
const texts = (t: typeof en) => ({
  settings: t.nav.settings,
  backupTab: t.settings.backup,
  title: t.copies.title,
  choose: t.copies.choose,
  password: t.copies.password,
  confirm: t.copies.confirm,
  savePassword: t.copies.save_password,
  copyNow: t.copies.copy_now,
});

const script = `
if (!sessionStorage.getItem("e2e.stage")) { localStorage.setItem("qantel.lang", "ar"); localStorage.setItem("qantel.help", "0"); }
(() => {
  ${pageSteps(MANAGER)}
  const T = ${JSON.stringify({ ar: texts(ar as unknown as typeof en), en: texts(en) })};
  const card = () => document.querySelector(".copies-card");
  const lastLine = () => card().querySelector(".copies-last").textContent;
  const banner = () => document.querySelector(".copies-banner");
  const copyNow = async (lang) => {
    const b = await until("the enabled copy button", () => { const x = button(T[lang].copyNow, card()); return x && !x.disabled && x; });
    b.click();
    await until("the copy's end", () => card().getAttribute("aria-busy") === "false" && !button(T[lang].copyNow, card()).disabled);
  };
  run({
    async first() {
      await signIn();
      (await until("the settings entry", () => [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(T.ar.settings)))).click();
      (await until("the backup tab", () => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === T.ar.backupTab))).click();
      await until("the copies card", () => card() && card().textContent.includes(T.ar.title));
      await pause("card-ar");
      await english();
      await pause("card-en");
      const before = lastLine();
      button(T.en.choose, card()).click();
      await report({ step: "chooser" });
      await until("the chosen folder", () => card().querySelector(".copies-folder").textContent.includes("copies"), 60000);
      type(labelled(T.en.password), ${JSON.stringify(PASSWORD)});
      type(labelled(T.en.confirm), ${JSON.stringify(PASSWORD)});
      const save = await until("the save button", () => { const b = button(T.en.savePassword, card()); return b && !b.disabled && b; });
      save.click();
      await until("the kept password", () => !labelled(T.en.password).value && !button(T.en.copyNow, card()).disabled);
      await copyNow("en");
      await until("the copy's line", () => lastLine() !== before && lastLine().includes("qantel-copy-"));
      await pause("copied", { line: lastLine(), banner: !!banner() });
      // The drive is full now.
      await copyNow("en");
      const full = await until("the banner", () => banner());
      await pause("full", { banner: full.textContent, line: lastLine() });
      document.querySelector('button[aria-label="العربية"]').click();
      await until("Arabic", () => document.documentElement.lang === "ar" && banner());
      await pause("full-ar");
      await english();
      // The folder is gone now.
      await copyNow("en");
      await until("a newer failure", () => banner() && banner().textContent.includes("not there"));
      await pause("gone", { banner: banner().textContent });
      // The folder is back: the next occasion writes the copy.
      await copyNow("en");
      await until("no banner", () => !banner());
      await report({ step: "retried", line: lastLine() });
    },
  });
})();
`;

describe("automatic copies to a folder off the PC", () => {
  let session: HostSession;
  let app: HostProcess;
  let drive = "";
  let mounted = false;
  const { step, shot } = hostSteps(() => ({ session, app }));

  beforeAll(async () => {
    session = await openHostSession();
    drive = join(session.root, "usb");
    mkdirSync(drive);
    const mount = spawnSync("mount", ["-t", "tmpfs", "-o", "size=4m", "tmpfs", drive], { encoding: "utf8" });
    if (mount.status !== 0) throw new Error(`cannot mount a tmpfs (root needed): ${mount.stderr}`);
    mounted = true;
  }, 60_000);

  afterAll(async () => {
    await app?.stop();
    if (mounted) spawnSync("umount", ["-l", drive]);
    await session?.close();
  });

  it("writes a copy any reader of the format opens; a full drive and a removed folder give the banner and lose nothing; the next occasion retries", async () => {
    const seed = await figuresShop();
    const seedFile = join(session.root, "seed.db");
    writeFileSync(seedFile, seed.image);
    const folder = join(drive, "copies");
    mkdirSync(folder);
    app = await session.launch({ script, env: { QANTEL_TEST_SEED_IMAGE: seedFile } });

    await step("card-ar");
    await shot("host-copies-card-ar");
    await step("card-en");
    await shot("host-copies-card-en");
    await step("chooser");
    await chooseFolderInDialog(session, folder, "host-copies-chooser");

    const copied = await step("copied", 120_000);
    expect(copied.banner).toBe(false);
    const files = readdirSync(folder);
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^qantel-copy-\d{4}(-\d\d){5}\.qantelbak$/);
    expect(copied.line).toContain(files[0]);
    const image = join(session.root, "copy.db");
    expect(openWithPython(join(folder, files[0]!), PASSWORD, image).magic).toBe("RAREDID1");
    const db = await openDatabase({ data: new Uint8Array(readFileSync(image)) });
    try {
      expect((await db.get<{ n: number }>("SELECT COUNT(*) AS n FROM invoices"))!.n).toBe(5);
    } finally {
      await db.close();
    }

    // Fill the drive so that the next copy cannot fit.
    const { bavail, bsize } = statfsSync(drive);
    writeFileSync(join(drive, "filler"), Buffer.alloc(Math.max(0, bavail * bsize - 4096)));
    pressInWindow(session, "ctrl+shift+F12");
    const full = await step("full", 120_000);
    expect(full.banner).toContain(folder);
    expect(full.line).toContain(files[0]);
    expect(readdirSync(folder)).toEqual(files);
    expect(openWithPython(join(folder, files[0]!), PASSWORD).length).toBeGreaterThan(0);
    await shot("host-copies-banner-en");
    await step("full-ar");

    rmSync(join(drive, "filler"));
    rmSync(folder, { recursive: true });
    await shot("host-copies-banner-ar");
    const gone = await step("gone", 120_000);
    expect(gone.banner).toContain(folder);
    expect(existsSync(folder)).toBe(false);
    mkdirSync(folder);
    pressInWindow(session, "ctrl+shift+F12");
    const retried = await step("retried", 120_000);
    const after = readdirSync(folder);
    expect(after).toHaveLength(1);
    expect(retried.line).toContain(after[0]);
    expect(openWithPython(join(folder, after[0]!), PASSWORD).magic).toBe("RAREDID1");
  }, 400_000);
});
