import { describe, expect, it } from "vitest";
import type { ChangeRecord } from "../db/types";
import { openDatabase, runMigrations } from "../db";
import { ApplicationStore } from "./application_store";
import type { HostBridge } from "./host_bridge";
import { createHostBackend } from "./host_backend";
import { HostJournal, SEND_FAILURES_BEFORE_REJECT } from "./host_journal";

const tick = () => new Promise((r) => setTimeout(r, 5));

const record = (n: number): ChangeRecord => ({ ranges: [{ offset: n, bytes: new Uint8Array([n]) }], size: 100, counters: { invoice: n } });

/** Records in a batch body, by their one written byte. */
function bytesOf(body: Uint8Array): number[] {
  const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
  const out: number[] = [];
  for (let at = 0; at < body.length; ) {
    const length = view.getUint32(at, true);
    out.push(body[at + length + 4 - 1]!);
    at += 4 + length;
  }
  return out;
}

/** A bridge whose db_append answers when told to. */
function slowHost() {
  const sent: number[][] = [];
  const waiting: ((fail?: string) => void)[] = [];
  const bridge: HostBridge = {
    invoke: (command, payload) => {
      if (command !== "db_append") return Promise.resolve(null);
      sent.push(bytesOf(payload as Uint8Array));
      return new Promise((resolve, reject) => waiting.push((fail) => (fail ? reject(fail) : resolve(null))));
    },
  };
  /** Answers the next request, once it has come (retries come after a pause). */
  const answer = async (fail?: string) => {
    for (let waited = 0; waiting.length === 0 && waited < 10_000; waited += 5) await tick();
    waiting.shift()!(fail);
  };
  return { bridge, sent, answer };
}


describe("host journal", () => {
  it("keeps one request in flight and sends what committed meanwhile together, in order", async () => {
    const host = slowHost();
    const journal = new HostJournal(host.bridge);
    const done: number[] = [];
    const appended = [1, 2, 3].map((n) => journal.append(record(n)).then(() => done.push(n)));
    await tick();
    expect(host.sent).toEqual([[1]]);
    await host.answer();
    await tick();
    expect(done).toEqual([1]);
    expect(host.sent).toEqual([[1], [2, 3]]);
    await host.answer();
    await Promise.all(appended);
    expect(done).toEqual([1, 2, 3]);
  });

  it("sends a failed batch again and tells the callers once sends keep failing", async () => {
    const host = slowHost();
    const alarms: boolean[] = [];
    const journal = new HostJournal(host.bridge, { onFailingChange: (f) => alarms.push(f), log: () => undefined });
    let outcome = "waiting";
    journal.append(record(7)).then(() => (outcome = "durable"), () => (outcome = "refused"));
    for (let i = 1; i < SEND_FAILURES_BEFORE_REJECT; i++) {
      await host.answer("io: disk full");
      await tick();
      expect(outcome).toBe("waiting");
    }
    await host.answer("io: disk full");
    await tick();
    expect(outcome).toBe("refused");
    expect(alarms).toEqual([true]);
    // The record is still sent, once the host takes it.
    await host.answer();
    expect(host.sent.every((batch) => batch.join() === "7")).toBe(true);
    await journal.idle();
    expect(alarms).toEqual([true, false]);
  });
});

describe("application store with the host's journal", () => {
  it("saves no images, answers commits once appended, and continues every counter after its mark", async () => {
    const seed = await openDatabase();
    await runMigrations(seed);
    await seed.run("INSERT INTO sequences (name, value) VALUES ('invoice', 5)");
    const image = await seed.snapshot();
    await seed.close();
    const calls: string[] = [];
    const bridge: HostBridge = {
      invoke: async (command) => {
        calls.push(command);
        if (command === "db_load") return image;
        if (command === "db_journal_state") return { marks: { invoice: 42, ret: 3 }, lost: null };
        if (command === "snap_list") return [];
        return null;
      },
    };
    const store = new ApplicationStore(createHostBackend(bridge), { events: new EventTarget() });
    const db = await store.open();
    expect(db.journaled).toBe(true);
    expect(await db.all("SELECT name, value FROM sequences ORDER BY name")).toEqual([
      { name: "invoice", value: 42 },
      { name: "ret", value: 3 },
    ]);
    await db.tx((q) => q.run("INSERT INTO products (sku, name, price_sell) VALUES ('A', 'Tea', 1)"));
    await new Promise((r) => setTimeout(r, 300));
    expect(calls).not.toContain("db_save");
    expect(calls).not.toContain("snap_save");
    expect(calls.filter((c) => c === "db_append").length).toBeGreaterThan(0);
  });
});
