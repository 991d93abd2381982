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

  it("asks for the day's snapshot only once the shop is set up, after every earlier change reached the host, with what it holds", async () => {
    const seed = await openDatabase();
    await runMigrations(seed);
    const image = await seed.snapshot();
    await seed.close();
    const calls: { command: string; arg?: unknown }[] = [];
    // Appends answer at once, but while `holding` only when the test says so.
    let holding = false;
    let answerAppend: (() => void) | undefined;
    let snapshotExists = false;
    const bridge: HostBridge = {
      invoke: async (command, payload) => {
        calls.push({ command, arg: payload instanceof Uint8Array ? undefined : payload });
        if (command === "db_load") return image;
        if (command === "db_journal_state") return { marks: {}, lost: null };
        if (command === "db_append" && holding) return new Promise((resolve) => (answerAppend = () => resolve(null)));
        if (command === "snap_take") return { exists: snapshotExists };
        return null;
      },
    };
    const store = new ApplicationStore(createHostBackend(bridge), {
      events: new EventTarget(),
      clock: () => new Date("2025-03-01T08:00:00.000Z"),
    });
    const db = await store.open();
    const commands = () => calls.map((c) => c.command);
    const until = async (test: () => boolean) => {
      for (let waited = 0; !test() && waited < 5000; waited += 5) await tick();
    };
    const commit = (sql: string) => db.tx((q) => q.exec(sql));
    await commit("INSERT INTO products (sku, name, price_sell) VALUES ('A', 'Tea', 1)");
    await new Promise((r) => setTimeout(r, 50));
    expect(commands()).not.toContain("snap_take");

    // Set up, with a purchase: the ask waits until that change is on the host.
    holding = true;
    const setUp = db.tx((q) =>
      q.exec(`INSERT INTO users (username, display_name, password_hash, role) VALUES ('sara', 'Sara', 'x', 'manager');
              INSERT INTO sequences (name, value) VALUES ('invoice', 7);
              INSERT INTO purchases (number, user_id, total, paid, created_at) VALUES ('PO-1', 1, 100, 100, '2025-03-01T07:00:00.000Z')`),
    );
    await until(() => answerAppend !== undefined);
    await new Promise((r) => setTimeout(r, 50));
    expect(commands()).not.toContain("snap_take");
    holding = false;
    answerAppend!();
    await setUp;
    await until(() => commands().includes("snap_take"));
    const ask = calls.find((c) => c.command === "snap_take");
    expect(ask?.arg).toEqual({ day: "2025-03-01", sales: 7, last: "2025-03-01T07:00:00.000Z" });

    // On its way: the next change asks again; once the host has it, changes ask no more.
    snapshotExists = true;
    await commit("INSERT INTO products (sku, name, price_sell) VALUES ('B', 'Milk', 1)");
    await until(() => commands().filter((c) => c === "snap_take").length === 2);
    await commit("INSERT INTO products (sku, name, price_sell) VALUES ('C', 'Salt', 1)");
    await new Promise((r) => setTimeout(r, 50));
    expect(commands().filter((c) => c === "snap_take")).toHaveLength(2);
  });
});
