// The real host under X: the page from the embedded assets and the command
// bridge as the page sees it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openHostSession, reportingScript, type HostProcess, type HostSession } from "./lib/host";

// Runs in the page once it has loaded; every check's outcome goes into one report.
const pageChecks = reportingScript(`
  const out = {};
  out.page = {
    href: location.href,
    title: document.title,
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    hasRoot: !!document.getElementById("root"),
    hasPrintRoot: !!document.getElementById("print-root"),
  };
  const get = async (path) => {
    const r = await fetch(path);
    return { status: r.status, type: r.headers.get("Content-Type"), text: await r.text() };
  };
  const start = await get("/");
  const unknown = await get("/no/such/page?x=1");
  const icon = await get("/favicon.png");
  const script = document.querySelector("script[type=module]");
  const mainScript = script ? await get(new URL(script.src).pathname) : null;
  out.assets = {
    startHasRoot: start.text.includes('id="root"'),
    startType: start.type,
    unknownIsStart: unknown.status === 200 && unknown.text === start.text,
    badEscapeIsStart: (await get("/favicon.png%00")).text === start.text,
    iconType: icon.type,
    mainScriptType: mainScript && mainScript.type,
  };

  // Raw bytes: 1 MiB out and back, byte for byte.
  const bytes = new Uint8Array(1 << 20);
  let x = 12345;
  for (let i = 0; i < bytes.length; i++) { x = (x * 1103515245 + 12345) >>> 0; bytes[i] = x >>> 24; }
  const back = await hostBridge.invoke("test_echo", bytes);
  const backBytes = new Uint8Array(back);
  out.raw = {
    isArrayBuffer: back instanceof ArrayBuffer,
    length: backBytes.length,
    mismatches: backBytes.reduce((n, b, i) => n + (b !== bytes[i] ? 1 : 0), 0),
  };
  const view = bytes.subarray(10, 20);
  // A view sends only its own bytes, not the whole buffer behind it.
  out.rawView = { sent: Array.from(view), back: Array.from(new Uint8Array(await hostBridge.invoke("test_echo", view))) };
  out.rawEmpty = (await hostBridge.invoke("test_echo", new Uint8Array(0))).byteLength;

  // A large answer comes as a parcel (the web extension reads it in): the
  // scheme response is only the note naming it. Without the extension's
  // flag the same answer takes the scheme, byte for byte too.
  const big = new Uint8Array(24 << 20);
  for (let i = 0; i < big.length; i += 997) big[i] = (i / 997) & 255;
  big[big.length - 1] = 7;
  const sameAsBig = (buffer) => {
    const b = new Uint8Array(buffer);
    if (b.length !== big.length) return false;
    for (let i = 0; i < b.length; i += 997) if (b[i] !== big[i]) return false;
    return b[b.length - 1] === 7;
  };
  const sent = () => hostBridge.invoke("test_parcels");
  out.parcel = { flag: window.__qantelParcels === true, before: await sent() };
  out.parcel.same = sameAsBig(await hostBridge.invoke("test_echo", big));
  out.parcel.small = (await hostBridge.invoke("test_echo", new Uint8Array(1000))).byteLength;
  out.parcel.after = await sent();
  const flag = Object.getOwnPropertyDescriptor(window, "__qantelParcels");
  delete window.__qantelParcels;
  out.parcel.sameWithout = sameAsBig(await hostBridge.invoke("test_echo", big));
  out.parcel.afterWithout = await sent();
  Object.defineProperty(window, "__qantelParcels", flag);

  // JSON: named arguments and headers in, JSON value out.
  out.json = await hostBridge.invoke(
    "test_echo",
    { text: "مرحبا \\u2028 \\"q\\"", n: [1, 2.5, null, -0.001], nested: { ok: true } },
    { headers: { "x-day": "2025-03-01", "x-name": "d985" } },
  );

  const rejection = async (promise) => {
    try { await promise; return { resolved: true }; } catch (e) { return { type: typeof e, value: e }; }
  };
  out.failure = await rejection(hostBridge.invoke("test_fail", { text: "io: Permission denied (os error 13)" }));
  out.argErrors = [
    await rejection(hostBridge.invoke("test_args", { count: 3 })),
    await rejection(hostBridge.invoke("test_args", { name: "a", count: "3" })),
    await rejection(hostBridge.invoke("test_args", { name: "a", count: 1.5 })),
    await rejection(hostBridge.invoke("test_args")),
    await rejection(hostBridge.invoke("test_args", new Uint8Array([1]))),
  ];
  out.argsOk = await hostBridge.invoke("test_args", { name: "a", count: 3 });
  out.unknownCommand = await rejection(hostBridge.invoke("no_such_command"));

  // Only POST reaches a command (a link or an image cannot call one).
  const viaGet = await fetch("/__ipc/test_echo");
  out.viaGet = { status: viaGet.status, body: await viaGet.json() };

  // A Channel: 2000 messages, half from the UI thread, half from a worker.
  const count = 2000;
  const got = [];
  const channel = new hostBridge.Channel();
  const all = new Promise((res) => {
    channel.onmessage = (m) => { got.push(m.n); if (got.length === count) res(); };
  });
  out.channelCall = await hostBridge.invoke("test_channel", { channel, count });
  await Promise.race([all, new Promise((r) => setTimeout(r, 20000))]);
  out.channel = { received: got.length, inOrder: got.every((n, i) => n === i) };
  out.channelWrongType = await rejection(hostBridge.invoke("test_channel", { channel: "x", count: 1 }));

  // Answers from worker threads that hold on to them afterwards: every
  // scheme request is still given back on the main thread.
  out.lateAnswers = await Promise.all(Array.from({ length: 10 }, (_, n) => hostBridge.invoke("test_late_answer", { n })));
  await new Promise((r) => setTimeout(r, 800));
  out.releases = await hostBridge.invoke("test_releases");

  // The bridge cannot be replaced by the page.
  try { window.hostBridge = null; } catch {}
  out.bridgeStays = typeof hostBridge.invoke === "function";
  return out;
`);

describe("host window and command bridge", () => {
  let host: HostSession;
  let app: HostProcess;
  let report: any;

  beforeAll(async () => {
    host = await openHostSession();
    app = await host.launch({ script: pageChecks });
    report = await app.waitForReport(undefined, 45000);
    await host.waitForWindow();
    host.screenshot("host-window");
  }, 60000);

  afterAll(async () => {
    await host?.close();
  });

  it("ran the page checks", () => {
    expect(report.error).toBeUndefined();
    expect(report.ok).toBe(true);
  });

  it("loads the start page from the embedded assets", () => {
    const r = report.result;
    expect(r.page).toEqual({
      href: "qantel://app/",
      title: "Qantel POS",
      lang: "ar",
      dir: "rtl",
      hasRoot: true,
      hasPrintRoot: true,
    });
    expect(r.assets).toEqual({
      startHasRoot: true,
      startType: "text/html",
      unknownIsStart: true,
      badEscapeIsStart: true,
      iconType: "image/png",
      mainScriptType: "text/javascript",
    });
  });

  it("carries raw bytes both ways unchanged, never as JSON", () => {
    const r = report.result;
    expect(r.raw).toEqual({ isArrayBuffer: true, length: 1 << 20, mismatches: 0 });
    expect(r.rawView.back).toHaveLength(10);
    expect(r.rawView.back).toEqual(r.rawView.sent);
    expect(r.rawEmpty).toBe(0);
    // The 24 MiB answer went as one parcel; the 1000 bytes and the answer without the flag did not.
    const { before } = r.parcel;
    expect(r.parcel).toEqual({ flag: true, before, same: true, small: 1000, after: before + 1, sameWithout: true, afterWithout: before + 1 });
  });

  it("carries named JSON arguments and headers", () => {
    expect(report.result.json).toEqual({
      args: { text: "مرحبا \u2028 \"q\"", n: [1, 2.5, null, -0.001], nested: { ok: true } },
      headers: { "x-day": "2025-03-01", "x-name": "d985" },
    });
  });

  it("rejects with the command's error string", () => {
    expect(report.result.failure).toEqual({ type: "string", value: "io: Permission denied (os error 13)" });
    expect(report.result.unknownCommand).toEqual({ type: "string", value: "unknown command `no_such_command`" });
  });

  it("refuses missing and ill-typed arguments before the command runs", () => {
    const e = (value: string) => ({ type: "string", value });
    expect(report.result.argErrors).toEqual([
      e("invalid args `name` for command `test_args`: missing required key"),
      e("invalid args `count` for command `test_args`: expected an integer"),
      e("invalid args `count` for command `test_args`: expected an integer"),
      e("invalid args `name` for command `test_args`: missing required key"),
      e("invalid args `name` for command `test_args`: missing required key"),
    ]);
    expect(report.result.argsOk).toEqual({ name: "a", count: 3 });
    expect(report.result.channelWrongType).toEqual(
      e("invalid args `channel` for command `test_channel`: expected a channel"),
    );
  });

  it("answers from worker threads and releases every request on the main thread", () => {
    expect(report.result.lateAnswers).toEqual(Array.from({ length: 10 }, (_, n) => ({ n })));
    expect(report.result.releases.offMain).toBe(0);
    expect(report.result.releases.onMain).toBeGreaterThanOrEqual(10);
  });

  it("refuses a bridge request that is not a POST", () => {
    expect(report.result.viaGet).toEqual({ status: 403, body: "forbidden" });
  });

  it("delivers channel messages in the order the host sent them", () => {
    expect(report.result.channelCall).toBeNull();
    expect(report.result.channel).toEqual({ received: 2000, inOrder: true });
    expect(report.result.bridgeStays).toBe(true);
  });
});
