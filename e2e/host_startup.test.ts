// Start-up of the real host: single instance, the data folder and its
// failures, and the web view's profile across restarts.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { patient } from "./lib/patience";
import {
  closeStartFailureDialog,
  openHostSession,
  productBinary,
  reportingScript,
  startFailureDialogs,
  testHostBinary,
  type HostSession,
} from "./lib/host";

function windowState(id: string, env: NodeJS.ProcessEnv): string {
  return spawnSync("xprop", ["-id", id, "_NET_WM_STATE"], { env, encoding: "utf8", timeout: 10000 }).stdout;
}

async function waitFor(check: () => boolean, timeoutMs: number, what: string) {
  const deadline = Date.now() + patient(timeoutMs);
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

describe("host start-up", () => {
  let host: HostSession | undefined;
  afterEach(async () => {
    await host?.close();
    host = undefined;
  });

  it("opens one maximised window and creates the data folder", async () => {
    host = await openHostSession();
    const app = await host.launch({ binary: productBinary });
    const id = await host.waitForWindow();
    await waitFor(() => windowState(id, host!.env).includes("_NET_WM_STATE_MAXIMIZED_HORZ"), 10000, "maximised");
    expect(statSync(join(host.dataFolder, "snapshots")).isDirectory()).toBe(true);
    expect(statSync(host.dataFolder).mode & 0o777).toBe(0o700);
    expect(app.child.exitCode).toBeNull();
  });

  it("shows what the page draws, without any graphics setting from outside", async () => {
    host = await openHostSession();
    // Once the app has drawn something, cover the page with one colour and
    // wait for two frames: the window must show that colour soon after.
    const app = await host.launch({
      script: reportingScript(`
        const end = Date.now() + 30000;
        while (!document.getElementById("root")?.children.length) {
          if (Date.now() > end) throw new Error("the app drew nothing");
          await new Promise((r) => setTimeout(r, 50));
        }
        const cover = document.createElement("div");
        cover.style.cssText = "position:fixed;inset:0;z-index:2147483647;background:#ff00ff";
        document.body.append(cover);
        for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
        return "covered";
      `),
    });
    expect(await app.waitForReport(undefined, 45000)).toEqual({ ok: true, result: "covered" });
    await host.waitForWindow();
    const centre = () => {
      const shot = host!.screenshot("host-painted");
      const args = [shot, "-crop", "1x1+800+500", "-depth", "8", "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"];
      return spawnSync("convert", args, { encoding: "utf8", timeout: 10000 }).stdout.trim();
    };
    let seen = centre();
    for (let i = 0; i < patient(25) && seen !== "255,0,255"; i++) {
      await new Promise((r) => setTimeout(r, 200));
      seen = centre();
    }
    expect(seen).toBe("255,0,255");
  });

  it("a second launch brings the first window back and exits 0", async () => {
    host = await openHostSession();
    const first = await host.launch({ binary: productBinary });
    const id = await host.waitForWindow();
    spawnSync("xdotool", ["windowminimize", "--sync", id], { env: host.env, timeout: 10000 });
    await waitFor(() => windowState(id, host!.env).includes("_NET_WM_STATE_HIDDEN"), 10000, "minimised");

    const second = await host.launch({ binary: productBinary });
    expect(await second.waitForExit(20000)).toEqual({ code: 0, signal: null });
    await waitFor(() => !windowState(id, host!.env).includes("_NET_WM_STATE_HIDDEN"), 10000, "restored");
    expect(host.windows({ visibleOnly: false })).toEqual([id]);
    expect(first.child.exitCode).toBeNull();
    host.screenshot("host-second-launch");
  });

  it.each([
    [
      "snapshots cannot be created (a file is in its place, which holds for root too)",
      (folder: string) => writeFileSync(join(folder, "snapshots"), ""),
      /^error while running Qantel: io: Not a directory \(os error 20\)$/m,
      null,
    ],
    [
      "the key cannot be unprotected",
      (folder: string) => writeFileSync(join(folder, "key.dpapi"), Buffer.alloc(96, 7)),
      /^error while running Qantel: database file is damaged or belongs to another Windows user$/m,
      "host-start-failure-key",
    ],
  ])("when %s: the error on stderr and in a native dialog, no main window, a non-zero exit once closed", async (_, spoil, stderr, shot) => {
    host = await openHostSession();
    mkdirSync(host.dataFolder, { recursive: true });
    spoil(host.dataFolder);
    const app = await host.launch({ script: reportingScript("return 'page loaded';") });
    await waitFor(() => startFailureDialogs(host!.env).length === 1, 20000, "the start failure dialog");
    expect(app.stderr()).toMatch(stderr);
    if (shot) {
      // Software rendering under Xvfb paints the first frame late.
      await new Promise((r) => setTimeout(r, 2500));
      host.screenshot(shot);
    }
    expect(host.windows({ visibleOnly: false })).toEqual([]);
    await closeStartFailureDialog(host.env);
    const exit = await app.waitForExit(20000);
    expect(exit.code).not.toBe(0);
    expect(exit.code).not.toBeNull();
    expect(app.stdout()).not.toContain("QANTEL_TEST_REPORT");
    expect(host.windows({ visibleOnly: false })).toEqual([]);
  });

  // Root writes anywhere; the case above covers root.
  it.skipIf(process.getuid?.() === 0)("reports an unwritable data folder", async () => {
    host = await openHostSession();
    const { chmodSync } = await import("node:fs");
    chmodSync(host.dataHome, 0o500);
    const app = await host.launch({ binary: productBinary });
    await closeStartFailureDialog(host.env);
    const exit = await app.waitForExit(20000);
    chmodSync(host.dataHome, 0o700);
    expect(exit.code).not.toBe(0);
    expect(app.stderr()).toMatch(/^error while running Qantel: io: Permission denied \(os error 13\)$/m);
  });

  it("the product carries none of the test host's code paths", () => {
    const markers = ["QANTEL_TEST_SCRIPT", "QANTEL_TEST_REPORT", "test_echo", "test_channel"];
    const product = readFileSync(productBinary);
    const testHost = readFileSync(testHostBinary);
    for (const marker of markers) {
      expect(testHost.includes(marker), marker).toBe(true);
      expect(product.includes(marker), marker).toBe(false);
    }
  });

  it("keeps the page's local storage and IndexedDB across restarts", async () => {
    host = await openHostSession();
    const write = reportingScript(`
      localStorage.setItem("qantel.test", "kept");
      await new Promise((res, rej) => {
        const open = indexedDB.open("qantel-test", 1);
        open.onupgradeneeded = () => open.result.createObjectStore("s");
        open.onerror = () => rej(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction("s", "readwrite");
          tx.objectStore("s").put("value", "key");
          tx.oncomplete = () => { open.result.close(); res(); };
        };
      });
      return "written";
    `);
    const first = await host.launch({ script: write });
    expect(await first.waitForReport()).toEqual({ ok: true, result: "written" });
    await first.stop();

    const read = reportingScript(`
      const idb = await new Promise((res, rej) => {
        const open = indexedDB.open("qantel-test", 1);
        open.onerror = () => rej(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction("s").objectStore("s").get("key");
          get.onsuccess = () => res(get.result);
          get.onerror = () => rej(get.error);
        };
      });
      return { local: localStorage.getItem("qantel.test"), idb };
    `);
    const second = await host.launch({ script: read });
    expect(await second.waitForReport()).toEqual({ ok: true, result: { local: "kept", idb: "value" } });
    expect(existsSync(join(host.dataFolder, "EBWebView"))).toBe(true);
  });
});
