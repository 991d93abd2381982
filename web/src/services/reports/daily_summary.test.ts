import { createServer } from "node:http";
import type { IncomingHttpHeaders, Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { registerOperations } from "../../core/ops";
import { settingsOperations } from "../settings";
import { openShop } from "./shop_fixture";
import type { Shop } from "./shop_fixture";
import { buildDailySummary, sendDailySummary, startDailySummary } from "./daily_summary";

interface Received {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

/** The vendor's report service, played by a local server answering with `status`. */
class ReportService {
  readonly received: Received[] = [];
  status = 200;
  private server: Server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      this.received.push({ method: req.method ?? "", url: req.url ?? "", headers: req.headers, body });
      res.writeHead(this.status).end();
    });
  });
  base = "";
  async start(): Promise<void> {
    await new Promise<void>((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.base = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }
  stop(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

let shop: Shop;
let service: ReportService;
const clock = () => new Date(shop.now.at);

beforeEach(async () => {
  registerOperations(settingsOperations);
  shop = await openShop("2025-03-02T06:00:00.000Z");
  await shop.exec("INSERT INTO app_state (key, value) VALUES ('install_day', '2025-02-01'), ('install_id', ?)", [
    "0123456789abcdef0123456789abcdef",
  ]);
  service = new ReportService();
  await service.start();
});
afterEach(async () => {
  await service.stop();
});

const send = () => sendDailySummary(shop.db, clock, { base: service.base + "/" });
const configure = (patch: Record<string, unknown>) => shop.call(shop.manager, "saveSettings", patch);
const dailySent = async () => (await shop.one("SELECT value FROM app_state WHERE key = 'daily_sent'"))?.value ?? null;

describe("the daily summary", () => {
  it("posts yesterday's figures as text/plain JSON, members in order", async () => {
    await configure({ manager_email: "boss@shop.om", shop_name: "Qantel Shop", shop_name_ar: "متجر " + "ق".repeat(70) });
    const sale = await shop.addInvoice({
      user: shop.cashier,
      at: "2025-02-28T20:00:00.000Z",
      total: 3000,
      payments: [{ method: "cash", amount: 2000 }, { method: "card", amount: 1000 }],
      lines: [{ productId: await shop.addProduct(), qty: 1000, lineTotal: 3000, unitCost: 1000 }],
    });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at: "2025-03-01T10:00:00.000Z", total: 500 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T20:00:00.000Z", total: 7777 });

    expect(await send()).toBe("sent");
    expect(service.received).toHaveLength(1);
    const [request] = service.received;
    expect([request.method, request.url, request.headers["content-type"]]).toEqual(["POST", "/v1/daily", "text/plain"]);
    expect(request.headers.cookie).toBeUndefined();
    expect(request.headers.referer).toBeUndefined();
    const body = JSON.parse(request.body);
    expect(Object.keys(body)).toEqual([
      "install_id", "email", "day", "shop", "invoices", "returns", "net_sales", "refunds",
      "cash", "card", "mobile", "credit", "expenses", "gross_profit", "collections",
    ]);
    expect(body).toEqual({
      install_id: "0123456789abcdef0123456789abcdef",
      email: "boss@shop.om",
      day: "2025-03-01",
      shop: ("متجر " + "ق".repeat(70)).slice(0, 60),
      invoices: 1,
      returns: 1,
      net_sales: 2500,
      refunds: 500,
      cash: 1500,
      card: 1000,
      mobile: 0,
      credit: 0,
      expenses: 0,
      gross_profit: 2000,
      collections: 0,
    });
    expect(await dailySent()).toBe("2025-03-01");
  });

  it("sends a day once, and retries a day whose send failed", async () => {
    await configure({ manager_email: "boss@shop.om" });
    service.status = 503;
    expect(await send()).toBe("failed");
    expect(await dailySent()).toBeNull();
    service.status = 204;
    expect(await send()).toBe("sent");
    expect(await send()).toBe("nothing");
    expect(service.received.map((r) => JSON.parse(r.body).day)).toEqual(["2025-03-01", "2025-03-01"]);

    shop.now.at = "2025-03-02T20:00:00.000Z"; // business day 2025-03-03
    expect(await send()).toBe("sent");
    expect(await dailySent()).toBe("2025-03-02");
  });

  it("counts an unreachable service as a failure", async () => {
    await configure({ manager_email: "boss@shop.om" });
    const base = service.base;
    await service.stop();
    expect(await sendDailySummary(shop.db, clock, { base })).toBe("failed");
    expect(await dailySent()).toBeNull();
    service = new ReportService();
    await service.start();
  });

  it("sends nothing without a manager e-mail, a configured service, or before installation", async () => {
    expect(await send()).toBe("nothing");
    await configure({ manager_email: "boss@shop.om" });
    expect(await sendDailySummary(shop.db, clock, { base: "" })).toBe("nothing");
    await shop.exec("UPDATE app_state SET value = '2025-03-02' WHERE key = 'install_day'");
    expect(await send()).toBe("nothing");
    expect(service.received).toEqual([]);
    expect(await shop.db.tx((q) => buildDailySummary(q, clock()))).toBeNull();
  });

  it("keeps trying on its timer until the day is sent, and stops when told", async () => {
    await configure({ manager_email: "boss@shop.om" });
    service.status = 500;
    const stop = startDailySummary(shop.db, clock, { base: service.base, intervalMs: 20 });
    try {
      await waitFor(() => service.received.length >= 2);
      service.status = 200;
      await waitFor(async () => (await dailySent()) === "2025-03-01");
      const sentAfter = service.received.length;
      await new Promise((r) => setTimeout(r, 100));
      expect(service.received.length).toBe(sentAfter);
    } finally {
      stop();
    }
  });

  it("starts no timer without a configured service", async () => {
    await configure({ manager_email: "boss@shop.om" });
    const stop = startDailySummary(shop.db, clock, { base: "", intervalMs: 5 });
    await new Promise((r) => setTimeout(r, 50));
    stop();
    expect(service.received).toEqual([]);
    expect(await dailySent()).toBeNull();
  });
});

async function waitFor(check: () => boolean | Promise<boolean>, timeoutMs = 10000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error("timed out waiting");
    await new Promise((r) => setTimeout(r, 10));
  }
}
