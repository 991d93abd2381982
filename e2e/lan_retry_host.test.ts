// LAN mode switched off and on while 8 devices sell through the real host: a
// device told "lan_busy", or finding no listener, sends its sale again with
// the same request key until the main station answers, and every sale is in
// the database exactly once. Needs root (network namespaces).
import { spawn, spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { LAN_ORIGIN, lanShopImage, makePairingCode, openLanStation, pageHelpers, type LanStation } from "./lib/lan_station";
import { CASHIER } from "./lib/shop_fixture";

const isRoot = process.getuid?.() === 0;
const DEVICES = 8;
const SWITCHES = 4;
const CLIENT = new URL("./lib/lan_client.mjs", import.meta.url).pathname;

/** The main station: a pairing code, then on Ctrl+Shift+F10 the LAN switch off and on again, four times. */
const mainScript = `(() => { ${pageHelpers}
  const goOn = keyPressed("F10");
  run(async () => {
    ${makePairingCode}
    await report({ step: "code", code });
    await goOn;
    const box = () => [...document.querySelectorAll("label.check-row")]
      .find((l) => l.textContent.includes(${JSON.stringify(ar.lan.enable)})).querySelector("input");
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    for (let i = 0; i < ${SWITCHES}; i++) {
      await pause(500);
      box().click();
      await until("LAN off", () => !box().checked && !box().disabled && !document.querySelector(".lan-url"));
      await pause(700);
      box().click();
      await until("LAN on", () => box().checked && document.querySelector(".lan-url"));
    }
    await report({ step: "switched" });
  });
})();`;

let station: LanStation | undefined;

beforeAll(async () => {
  if (isRoot) station = await openLanStation(await lanShopImage());
}, 120_000);

afterAll(async () => {
  await station?.close();
});

interface Outcome {
  answered: { key: string; number: string }[];
  retries: number;
  recorded: string[];
}

describe("LAN mode switched off and on during checkouts", () => {
  it.skipIf(!isRoot)(
    "records every checkout of 8 devices exactly once, each answered with its own sale (needs root)",
    async () => {
      const main = await station!.launch(mainScript);
      const made = await main.waitForReport((r) => r.step === "code" || r.step === "failed", 90_000);
      expect(made.step).toBe("code");

      const node = station!.inNamespace("node-in-ns", process.execPath);
      const base = { origin: LAN_ORIGIN, caFile: station!.fetchCa() };
      const client = (task: Record<string, unknown>) => {
        const result = spawnSync(node, [CLIENT, JSON.stringify({ ...base, ...task })], { encoding: "utf8", timeout: 120_000 });
        if (result.status !== 0) throw new Error(`lan client: ${result.stderr}`);
        return JSON.parse(result.stdout);
      };
      const { token } = client({ mode: "pair", code: made.code, name: "Tills" });
      const { sessions } = client({ mode: "login", token, count: DEVICES, username: CASHIER.username, password: CASHIER.password });
      // Each device from an address of its own: the listener limits connections per address.
      const localAddresses = sessions.map((_: string, i: number) => `10.77.0.${21 + i}`);
      for (const address of localAddresses) station!.addClientAddress(address);

      station!.press("F10");
      const outcome = await new Promise<Outcome>((resolve, reject) => {
        const task = { ...base, mode: "retrying", token, sessions, localAddresses, seconds: 8, pauseMs: 50, sku: "TEA" };
        const child = spawn(node, [CLIENT, JSON.stringify(task)]);
        let out = "";
        let err = "";
        child.stdout.on("data", (d) => (out += d));
        child.stderr.on("data", (d) => (err += d));
        child.on("exit", (code) => (code === 0 ? resolve(JSON.parse(out)) : reject(new Error(`lan client: ${err}`))));
      });
      expect(await main.waitForReport((r) => r.step === "switched" || r.step === "failed", 60_000)).toEqual({ step: "switched" });

      // The switching really cut sales off: some were sent again.
      expect(outcome.retries).toBeGreaterThan(0);
      const numbers = outcome.answered.map((a) => a.number);
      expect(numbers.length).toBeGreaterThan(DEVICES);
      // One sale per checkout: no answer shared, nothing recorded twice or without its answer.
      expect(new Set(numbers).size).toBe(numbers.length);
      expect([...outcome.recorded].sort()).toEqual([...numbers].sort());
    },
    240_000,
  );
});
