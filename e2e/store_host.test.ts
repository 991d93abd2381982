// The store and downloads through the real host: the page saves and loads
// its database image and day snapshots over the bridge, a damaged database
// file never costs the backup, one data folder admits one process, and a
// key file from another user keeps the host from starting.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { closeStartFailureDialog, hostOnlyScript, openHostSession, productBinary, type HostSession } from "./lib/host";

const damaged = "database file is damaged or belongs to another Windows user";

const pageChecks = hostOnlyScript(`
  const pattern = (size, seed) => {
    const bytes = new Uint8Array(size);
    let x = seed;
    for (let i = 0; i < size; i++) { x = (x * 1103515245 + 12345) >>> 0; bytes[i] = x >>> 24; }
    return bytes;
  };
  const same = (buffer, bytes) => {
    const back = new Uint8Array(buffer);
    if (back.length !== bytes.length) return false;
    for (let i = 0; i < back.length; i++) if (back[i] !== bytes[i]) return false;
    return true;
  };
  const rejection = async (promise) => {
    try { await promise; return "resolved"; } catch (e) { return e; }
  };
  const hex = (text) => Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, "0")).join("");
  const out = {};

  out.firstLoad = (await hostBridge.invoke("db_load")).byteLength;
  const image = pattern(5 * 1024 * 1024 + 3, 7);
  out.saved = await hostBridge.invoke("db_save", image);
  out.loadedSame = same(await hostBridge.invoke("db_load"), image);
  out.jsonSave = await rejection(hostBridge.invoke("db_save", { image: [1, 2, 3] }));
  out.emptySave = await rejection(hostBridge.invoke("db_save", new Uint8Array(0)));

  const first = pattern(200000, 1), later = pattern(1000, 2);
  const day = { headers: { "x-day": "2025-03-01" } };
  out.snapSaved = [await hostBridge.invoke("snap_save", first, day), await hostBridge.invoke("snap_save", later, day)];
  await hostBridge.invoke("snap_save", later, { headers: { "x-day": "2025-03-02" } });
  out.days = await hostBridge.invoke("snap_list");
  out.snapFirst = same(await hostBridge.invoke("snap_load", { day: "2025-03-01" }), first);
  out.snapNone = (await hostBridge.invoke("snap_load", { day: "2024-01-01" })).byteLength;
  out.snapNoHeader = await rejection(hostBridge.invoke("snap_save", first));
  out.snapBadDay = await rejection(hostBridge.invoke("snap_save", first, { headers: { "x-day": "2025-3-1" } }));
  out.snapNoDay = await rejection(hostBridge.invoke("snap_load", {}));

  out.download = await hostBridge.invoke("save_download", pattern(3000, 3), { headers: { "x-name": hex("تقرير.xlsx") } });
  out.downloadBad = await rejection(hostBridge.invoke("save_download", pattern(10, 3), { headers: { "x-name": hex("r.XLSX") } }));

  // One byte over the 512 MiB limit: each command answers its own text.
  const tooLarge = new Uint8Array(536870913);
  out.tooLarge = {
    dbSave: await rejection(hostBridge.invoke("db_save", tooLarge)),
    download: await rejection(hostBridge.invoke("save_download", tooLarge, { headers: { "x-name": hex("big.xlsx") } })),
  };
  out.stillSame = same(await hostBridge.invoke("db_load"), image);
  return out;
`);

describe("store through the real host", () => {
  let session: HostSession | undefined;
  afterEach(async () => {
    await session?.close();
    session = undefined;
  });

  it("saves and loads the database image, snapshots and downloads over the bridge", async () => {
    session = await openHostSession();
    const home = join(session.root, "home");
    const app = await session.launch({ script: pageChecks, env: { HOME: home } });
    const report = await app.waitForReport(undefined, 60000);
    expect(report.ok, report.error).toBe(true);
    const r = report.result;
    expect(r.firstLoad).toBe(0);
    expect(r.saved).toBeNull();
    expect(r.loadedSame).toBe(true);
    expect(r.jsonSave).toBe("invalid");
    expect(r.emptySave).toBe("invalid input");
    expect(r.snapSaved).toEqual([null, null]);
    // The application's own start may have given today its snapshot too.
    expect(r.days.filter((d: string) => d < "2026")).toEqual(["2025-03-02", "2025-03-01"]);
    expect(r.snapFirst).toBe(true);
    expect(r.snapNone).toBe(0);
    expect(r.snapNoHeader).toBe("invalid");
    expect(r.snapBadDay).toBe("invalid input");
    expect(r.snapNoDay).toBe("invalid args `day` for command `snap_load`: missing required key");

    const downloaded = join(home, "Downloads", "تقرير.xlsx");
    expect(r.download).toBe(downloaded);
    expect(readFileSync(downloaded).length).toBe(3000);
    expect(r.downloadBad).toBe("invalid");
    expect(r.tooLarge).toEqual({
      dbSave: "invalid input",
      download: "invalid",
    });
    expect(r.stillSame).toBe(true);
    expect(existsSync(join(home, "Downloads", "big.xlsx"))).toBe(false);

    // The file on disk is sealed: 34 bytes longer than the image.
    const sealed = readFileSync(join(session.dataFolder, "qantel.db.enc"));
    expect(sealed.length).toBe(5 * 1024 * 1024 + 3 + 34);
    expect(sealed.subarray(0, 6).toString("latin1")).toBe("QTDB1\n");
  });

  it("a damaged database file: the page gets the backup, the damaged file is set aside, never made the backup", async () => {
    session = await openHostSession();
    const patterns = `
      const pattern = (size, seed) => {
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i++) bytes[i] = (seed * 31 + i * 7) & 255;
        return bytes;
      };
      const same = (buffer, bytes) => {
        const back = new Uint8Array(buffer);
        return back.length === bytes.length && back.every((b, i) => b === bytes[i]);
      };`;
    const first = await session.launch({
      script: hostOnlyScript(`${patterns}
        await hostBridge.invoke("db_save", pattern(70000, 1));
        await hostBridge.invoke("db_save", pattern(80000, 2));
        return "saved";`),
    });
    expect(await first.waitForReport(undefined, 60000)).toEqual({ ok: true, result: "saved" });
    await first.stop();

    const main = join(session.dataFolder, "qantel.db.enc");
    const backup = join(session.dataFolder, "qantel.db.bak");
    const damaged = readFileSync(main);
    damaged[5000] ^= 0x10;
    writeFileSync(main, damaged);
    const goodBackup = readFileSync(backup);

    const second = await session.launch({
      script: hostOnlyScript(`${patterns}
        const loaded = same(await hostBridge.invoke("db_load"), pattern(70000, 1));
        await hostBridge.invoke("db_save", pattern(90000, 3));
        return { loaded, again: same(await hostBridge.invoke("db_load"), pattern(90000, 3)) };`),
    });
    expect(await second.waitForReport(undefined, 60000)).toEqual({ ok: true, result: { loaded: true, again: true } });
    await second.stop();
    const aside = readdirSync(session.dataFolder).filter((name) => name.startsWith("qantel.db.damaged-"));
    expect(aside).toHaveLength(1);
    expect(readFileSync(join(session.dataFolder, aside[0]!)).equals(damaged)).toBe(true);
    // The backup holds the good backup's image again (sealed anew), not the damaged file.
    expect(readFileSync(backup).length).toBe(goodBackup.length);
    expect(readFileSync(main).length).toBe(90000 + 34);
  });

  it("two copies on one data folder without a session bus: the second refuses and opens no window", async () => {
    session = await openHostSession();
    const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(session.root, "no-bus")}` };
    const first = await session.launch({
      env: noBus,
      script: hostOnlyScript(`await hostBridge.invoke("db_save", new Uint8Array([1, 2, 3])); return "saved";`),
    });
    expect(await first.waitForReport(undefined, 60000)).toEqual({ ok: true, result: "saved" });
    await session.waitForWindow();

    const second = await session.launch({ binary: productBinary, env: noBus });
    await closeStartFailureDialog(session.env);
    const exit = await second.waitForExit(30000);
    expect(exit.code).not.toBe(0);
    expect(exit.code).not.toBeNull();
    expect(second.stderr()).toContain(
      `error while running Qantel: another copy of Qantel is using the data folder ${session.dataFolder}`,
    );
    expect(session.windows({ visibleOnly: false })).toHaveLength(1);
    expect(first.child.exitCode).toBeNull();

    // Once the first has ended, the folder is free again.
    await first.stop();
    const third = await session.launch({ env: noBus, script: hostOnlyScript("return (await hostBridge.invoke('db_load')).byteLength;") });
    expect(await third.waitForReport(undefined, 60000)).toEqual({ ok: true, result: 3 });
  });

  it("refuses to start with a key file made for another user, and opens no window", async () => {
    session = await openHostSession();
    const first = await session.launch({ script: hostOnlyScript("return 1;") });
    await first.waitForReport(undefined, 60000);
    await first.stop();
    const keyFile = join(session.dataFolder, "key.dpapi");
    expect(existsSync(keyFile)).toBe(true);
    const key = readFileSync(keyFile);

    // Another user: another per-user secret in another config folder.
    const other = await session.launch({
      binary: productBinary,
      env: { XDG_CONFIG_HOME: join(session.root, "other-user-config") },
    });
    await closeStartFailureDialog(session.env);
    const exit = await other.waitForExit(30000);
    expect(exit.code).not.toBe(0);
    expect(other.stderr()).toContain(`error while running Qantel: ${damaged}`);
    expect(session.windows({ visibleOnly: false })).toEqual([]);
    expect(readFileSync(keyFile).equals(key)).toBe(true);
  });
});
