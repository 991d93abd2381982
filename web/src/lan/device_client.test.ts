import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEVICE_TOKEN_KEY, DeviceClient, isLanClient } from "./device_client";
import { openStation, PASSWORDS, type Station } from "./test_fixture";

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, String(v)),
    removeItem: (k: string) => void items.delete(k),
  };
}

interface Sent {
  url: string;
  init: RequestInit;
  headers: Record<string, string>;
}

/** A network between a device and the station's LAN handler, as the host relays it. */
function network(st: Station) {
  const sent: Sent[] = [];
  let down = false;
  let answerWith: ((sent: Sent) => Response | Promise<Response>) | undefined;
  let held: Promise<void> | undefined;
  const fetch = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    const headers = init!.headers as Record<string, string>;
    const request = { url: String(url), init: init!, headers };
    sent.push(request);
    const gate = held;
    held = undefined;
    if (gate) await gate;
    if (down) throw new TypeError("Failed to fetch");
    if (answerWith) return answerWith(request);
    const [status, answer] = await st.host.handle(headers["x-device"], headers["x-session"], String(init!.body));
    return new Response(JSON.stringify(answer), { status, headers: { "content-type": "application/json" } });
  });
  return {
    fetch: fetch as unknown as typeof globalThis.fetch,
    sent,
    last: () => sent[sent.length - 1],
    setDown: (value: boolean) => void (down = value),
    answer: (fn: ((sent: Sent) => Response | Promise<Response>) | undefined) => void (answerWith = fn),
    /** Hands a request to the main station as the host would. */
    deliver: async ({ headers, init }: Sent) => {
      const [status, answer] = await st.host.handle(headers["x-device"], headers["x-session"], String(init.body));
      return new Response(JSON.stringify(answer), { status, headers: { "content-type": "application/json" } });
    },
    /** Holds the next request's answer until the returned function is called. */
    holdNext: () => {
      let release!: () => void;
      held = new Promise<void>((r) => (release = r));
      return release;
    },
  };
}

let st: Station;
let net: ReturnType<typeof network>;
let storage: ReturnType<typeof memoryStorage>;
let client: DeviceClient;
let signedOut: ReturnType<typeof vi.fn<() => void>>;

let waits: number[];
beforeEach(async () => {
  st = await openStation();
  st.now = Date.now();
  net = network(st);
  storage = memoryStorage();
  waits = [];
  client = new DeviceClient({ fetch: net.fetch, storage, sleep: async (ms) => void waits.push(ms) });
  signedOut = vi.fn<() => void>();
  client.onSignedOut(signedOut);
});
afterEach(() => {
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
});

async function pairAndSignIn(username: keyof typeof PASSWORDS = "karim") {
  await client.pairDevice(st.host.newPairCode().code.toLowerCase(), "Till 2");
  return client.deviceSignIn(username, PASSWORDS[username]);
}

describe("isLanClient", () => {
  it.each([
    ["https without the host bridge", "https:", false, true],
    ["plain http without the host bridge", "http:", false, false],
    ["inside the host", "https:", true, false],
  ])("%s", (_, protocol, bridge, expected) => {
    if (bridge) Object.assign(globalThis, { hostBridge: { invoke: async () => null } });
    expect(isLanClient(protocol)).toBe(expected);
  });
});

describe("device client", () => {
  it("pairs, signs in and sells through the main station, with the request the listener expects", async () => {
    expect(client.isPaired()).toBe(false);
    expect(await pairAndSignIn()).toEqual({
      ok: true,
      user: { id: st.cashier.id, username: "karim", display_name: "KARIM", role: "cashier", active: 1 },
    });
    expect(client.isPaired()).toBe(true);
    const token = storage.items.get(DEVICE_TOKEN_KEY)!;
    expect(token).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const invoice = await client.remoteApi.checkout({
      lines: [{ productId: st.productId, qty: 1000 }],
      payments: [{ method: "cash", amount: 2000 }],
    });
    expect(invoice).toMatchObject({ total: 1000, change_given: 1000, cashier: "KARIM" });
    expect(await st.count("invoices")).toBe(1);

    const { url, init, headers } = net.last();
    expect([url, init.method, init.cache, init.credentials]).toEqual(["/api", "POST", "no-store", "omit"]);
    expect(headers["content-type"]).toBe("application/json");
    expect(headers["x-device"]).toBe(token);
    expect(headers["x-session"]).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(JSON.parse(String(init.body))).toMatchObject({ op: "checkout", arg: { lines: [{ qty: 1000 }] } });
    expect(signedOut).not.toHaveBeenCalled();
  });

  it("raises business refusals with their parameters, as on the main station", async () => {
    await pairAndSignIn();
    const short = client.remoteApi.checkout({
      lines: [{ productId: st.productId, qty: 1000 }],
      payments: [{ method: "cash", amount: 750 }],
    });
    await expect(short).rejects.toMatchObject({ name: "AppError", code: "underpaid", params: { missing: 250 } });
    const remote = client.remoteApi as unknown as Record<string, () => Promise<unknown>>;
    await expect(remote.noSuchOperation()).rejects.toMatchObject({ code: "forbidden", params: {} });
    // No operation is named "then": awaiting the operation set gives the set itself.
    expect(await Promise.resolve(client.remoteApi)).toBe(client.remoteApi);
  });

  it("sends an empty device header while unpaired, and every operation is refused as device", async () => {
    await expect(client.remoteApi.boot()).rejects.toMatchObject({ code: "device" });
    expect(net.last().headers).toMatchObject({ "x-device": "", "x-session": "" });
    expect(signedOut).toHaveBeenCalledTimes(1);
    expect(client.isPaired()).toBe(false);
  });

  it.each([
    ["an operation", (c: DeviceClient) => expect(c.remoteApi.boot()).rejects.toMatchObject({ code: "device" })],
    ["the sign-out", (c: DeviceClient) => c.deviceSignOut()],
  ])("removes the token and signs out when the main station unpaired the device, at %s", async (_, next) => {
    await pairAndSignIn();
    await st.call("revokeDevice", 1);
    await next(client);
    expect(storage.items.has(DEVICE_TOKEN_KEY)).toBe(false);
    expect(client.isPaired()).toBe(false);
    expect(signedOut).toHaveBeenCalledTimes(1);
  });

  it("drops only the session when it expired, keeping the device paired", async () => {
    await pairAndSignIn();
    st.now += 31 * 60_000;
    await expect(client.remoteApi.boot()).rejects.toMatchObject({ code: "session_expired" });
    expect(signedOut).toHaveBeenCalledTimes(1);
    expect(client.isPaired()).toBe(true);
    await client.remoteApi.boot().catch(() => {});
    expect(net.last().headers["x-session"]).toBe("");
  });

  it.each([
    ["a 404 with an empty body", () => new Response("", { status: 404 })],
    ["a 405 with an empty body", () => new Response(null, { status: 405 })],
    ["an HTML page", () => new Response("<html></html>", { status: 200 })],
    ["a JSON value that is no answer", () => new Response("[1]", { status: 200 })],
  ])("surfaces %s as network", async (_, answer) => {
    net.answer(answer);
    await expect(client.callMainStation("boot")).rejects.toMatchObject({ code: "network" });
    expect(signedOut).not.toHaveBeenCalled();
  });

  it("surfaces an unreachable main station as network and the host's own refusals with their codes", async () => {
    net.setDown(true);
    await expect(client.callMainStation("boot")).rejects.toMatchObject({ code: "network" });
    net.setDown(false);
    net.answer(() => new Response('{"error":"lan_busy"}', { status: 503 }));
    await expect(client.callMainStation("boot")).rejects.toMatchObject({ code: "lan_busy", params: {} });
  });

  it("gives a refused sign-in as its result, not as an error", async () => {
    await client.pairDevice(st.host.newPairCode().code, "Till 2");
    expect(await client.deviceSignIn("karim", "wrong-pass")).toEqual({ ok: false, reason: "invalid" });
    await client.remoteApi.boot().catch(() => {});
    expect(net.last().headers["x-session"]).toBe("");
  });

  it("signs out on the device even when the main station cannot be reached", async () => {
    await pairAndSignIn();
    net.setDown(true);
    await client.deviceSignOut();
    net.setDown(false);
    await expect(client.remoteApi.boot()).rejects.toMatchObject({ code: "session_expired" });
    expect(net.last().headers["x-session"]).toBe("");
  });

  it("keeps a new session when a request of the old one is refused afterwards", async () => {
    await pairAndSignIn();
    st.now += 31 * 60_000;
    const release = net.holdNext();
    const stale = client.remoteApi.boot();
    await client.deviceSignIn("karim", PASSWORDS.karim);
    release();
    await expect(stale).rejects.toMatchObject({ code: "session_expired" });
    expect(signedOut).not.toHaveBeenCalled();
    expect(await client.remoteApi.boot()).toHaveProperty("settings");
  });

  describe("a sale whose answer is lost", () => {
    const sale = { lines: [{ productId: 0, qty: 1000 }], payments: [{ method: "cash", amount: 1000 }] };
    const keys = () => net.sent.filter((r) => JSON.parse(String(r.init.body)).op === "checkout").map((r) => JSON.parse(String(r.init.body)).arg.requestKey);
    const lost = () => new Response('{"error":"lan_busy"}', { status: 503 });

    it.each([
      ["recorded, the device told lan_busy", async (sent: Sent) => (await net.deliver(sent), lost())],
      ["never delivered: the main station unreachable", () => Promise.reject(new TypeError("Failed to fetch"))],
    ])("is sent again with its key until answered, and recorded once: %s", async (_, first) => {
      await pairAndSignIn();
      let failures = 2;
      net.answer((sent) => (failures-- > 0 ? first(sent) : net.deliver(sent)));
      const invoice = await client.remoteApi.checkout({ ...sale, lines: [{ productId: st.productId, qty: 1000 }] });
      expect(invoice).toMatchObject({ total: 1000 });
      expect(await st.count("invoices")).toBe(1);
      expect(keys()).toHaveLength(3);
      expect(new Set(keys()).size).toBe(1);
      expect(keys()[0]).toMatch(/^[0-9a-f]{32}$/);
      expect(waits).toEqual([250, 500]);
    });

    it("gives the error up after the last try, and the caller's same key then learns of the sale", async () => {
      await pairAndSignIn();
      const requestKey = "0123456789abcdef0123456789abcdef";
      const arg = { ...sale, lines: [{ productId: st.productId, qty: 1000 }], requestKey };
      net.answer(async (sent) => (await net.deliver(sent), lost()));
      await expect(client.remoteApi.checkout(arg)).rejects.toMatchObject({ code: "lan_busy" });
      expect(waits).toEqual([250, 500, 1000, 2000, 4000]);
      expect(keys()).toEqual(Array(6).fill(requestKey));
      net.answer(undefined);
      const invoice = await client.remoteApi.checkout(arg);
      expect(await st.count("invoices")).toBe(1);
      expect(invoice.number).toBe((await st.db.get<{ number: string }>("SELECT number FROM invoices"))!.number);
    });

    it("is not sent again after a refusal, nor is an operation that creates nothing", async () => {
      await pairAndSignIn();
      const before = net.sent.length;
      await expect(client.remoteApi.checkout({ ...sale, lines: [{ productId: st.productId, qty: 1000 }], payments: [] })).rejects.toMatchObject({ code: "underpaid" });
      net.answer(lost);
      await expect(client.remoteApi.boot()).rejects.toMatchObject({ code: "lan_busy" });
      expect(net.sent.length - before).toBe(2);
      expect(waits).toEqual([]);
    });
  });
});
