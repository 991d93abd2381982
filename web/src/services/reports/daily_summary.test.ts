import { createServer } from "node:http";
import type { IncomingHttpHeaders, Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeStationApi } from "../../api";
import { openShop, waitFor } from "../../testing/shop";
import type { Shop } from "../../testing/shop";
import { sendDailySummaries, startDailySummary, type DailySummarySource } from "./daily_summary";

interface Received {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

/**
 * The vendor's report service, played by a local server answering with
 * `status` (a redirect to "/elsewhere" for 3xx), or with `statusOf` per day.
 */
class ReportService {
  readonly received: Received[] = [];
  status = 200;
  statusOf: (day: string) => number = () => this.status;
  private server: Server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      this.received.push({ method: req.method ?? "", url: req.url ?? "", headers: req.headers, body });
      if (req.url !== "/v1/daily") return void res.writeHead(200).end();
      const status = this.statusOf(body === "" ? "" : JSON.parse(body).day);
      res.writeHead(status, status >= 300 && status < 400 ? { Location: "/elsewhere" } : {}).end();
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
let source: DailySummarySource;

beforeEach(async () => {
  shop = await openShop({ at: "2025-03-02T06:00:00.000Z" });
  source = makeStationApi(shop.db, shop.clock);
  await shop.exec("INSERT INTO app_state (key, value) VALUES ('install_day', '2025-03-01'), ('install_id', ?)", [
    "0123456789abcdef0123456789abcdef",
  ]);
  service = new ReportService();
  await service.start();
});
afterEach(async () => {
  await service.stop();
});

const send = () => sendDailySummaries(source, { base: service.base + "/" });
const daysPosted = () => service.received.filter((r) => r.url === "/v1/daily").map((r) => JSON.parse(r.body).day);
const configure = (patch: Record<string, unknown>) => shop.call("saveSettings", patch, shop.manager);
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

    shop.now = new Date("2025-03-02T20:00:00.000Z"); // business day 2025-03-03
    expect(await send()).toBe("sent");
    expect(await dailySent()).toBe("2025-03-02");
  });

  it("counts an unreachable service as a failure", async () => {
    await configure({ manager_email: "boss@shop.om" });
    const base = service.base;
    await service.stop();
    expect(await sendDailySummaries(source, { base })).toBe("failed");
    expect(await dailySent()).toBeNull();
    service = new ReportService();
    await service.start();
  });

  it("sends nothing without a manager e-mail, a configured service, or before installation", async () => {
    expect(await send()).toBe("nothing");
    await configure({ manager_email: "boss@shop.om" });
    expect(await sendDailySummaries(source, { base: "" })).toBe("nothing");
    await shop.exec("UPDATE app_state SET value = '2025-03-02' WHERE key = 'install_day'");
    expect(await send()).toBe("nothing");
    expect(service.received).toEqual([]);
    expect(await source.pendingDailySummaries()).toEqual([]);
  });

  it.each([301, 302, 303, 307, 308])("counts a %i redirect as a failure, not a delivery", async (status) => {
    await configure({ manager_email: "boss@shop.om" });
    service.status = status;
    expect(await send()).toBe("failed");
    expect(await dailySent()).toBeNull();
    // The redirect was not followed: nothing reached the other address.
    expect(service.received.map((r) => r.url)).toEqual(["/v1/daily"]);
  });

  it("catches up the last 7 missed days oldest first, each once, and resumes at a day that failed", async () => {
    await configure({ manager_email: "boss@shop.om" });
    await shop.exec("UPDATE app_state SET value = '2025-02-01' WHERE key = 'install_day'");
    await shop.exec("INSERT INTO app_state (key, value) VALUES ('daily_sent', '2025-02-10')");
    shop.now = new Date("2025-03-10T06:00:00.000Z"); // off since 2025-02-11
    service.statusOf = (day) => (day === "2025-03-06" ? 500 : 200);
    expect(await send()).toBe("failed");
    expect(daysPosted()).toEqual(["2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06"]);
    expect(await dailySent()).toBe("2025-03-05");
    service.statusOf = () => 200;
    expect(await send()).toBe("sent");
    expect(await send()).toBe("nothing");
    expect(daysPosted()).toEqual(["2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09"]);
  });

  it("sends by the shop's e-mail where it is set up, oldest first, and by the report service where not", async () => {
    await configure({ manager_email: "boss@shop.om" });
    await shop.exec("UPDATE app_state SET value = '2025-02-25' WHERE key = 'install_day'");
    shop.now = new Date("2025-03-02T06:00:00.000Z");
    const mailed: string[] = [];
    let account = true;
    let fails = "2025-02-27";
    const mail = async () =>
      account
        ? async (summary: { day: string }) => {
            mailed.push(summary.day);
            return summary.day !== fails;
          }
        : null;
    expect(await sendDailySummaries(source, { base: "", mail })).toBe("failed");
    expect(mailed).toEqual(["2025-02-25", "2025-02-26", "2025-02-27"]);
    expect(await dailySent()).toBe("2025-02-26");
    expect(daysPosted()).toEqual([]);
    // The account is taken away: the same days go to the report service, the failed one first.
    account = false;
    fails = "";
    expect(await sendDailySummaries(source, { base: service.base, mail })).toBe("sent");
    expect(daysPosted()).toEqual(["2025-02-27", "2025-02-28", "2025-03-01"]);
    expect(await sendDailySummaries(source, { base: "", mail })).toBe("nothing");
  });

  it("posts each day once when two sends start together", async () => {
    await configure({ manager_email: "boss@shop.om" });
    shop.now = new Date("2025-03-04T06:00:00.000Z");
    const results = await Promise.all([send(), send()]);
    expect(results.sort()).toEqual(["nothing", "sent"]);
    expect(daysPosted()).toEqual(["2025-03-01", "2025-03-02", "2025-03-03"]);
  });

  describe("on its timer", () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    it("keeps trying until the day is sent, and stops when told", async () => {
      await configure({ manager_email: "boss@shop.om" });
      service.status = 500;
      const stop = startDailySummary(source, { base: service.base, intervalMs: 20 });
      await waitFor(() => service.received.length === 1);
      service.status = 200;
      // Each tick tries again, unless the failed send is still finishing.
      await waitFor(async () => {
        vi.advanceTimersByTime(20);
        return (await dailySent()) === "2025-03-01";
      });
      stop();
      shop.now = new Date("2025-03-02T20:00:00.000Z"); // a new day is due, but the timer is gone
      vi.advanceTimersByTime(200);
      expect(vi.getTimerCount()).toBe(0);
      expect(daysPosted().at(-1)).toBe("2025-03-01");
      expect(daysPosted().every((day) => day === "2025-03-01")).toBe(true);
    });

    it("starts no timer without a configured service", async () => {
      await configure({ manager_email: "boss@shop.om" });
      startDailySummary(source, { base: "", intervalMs: 5 });
      expect(vi.getTimerCount()).toBe(0);
      expect(service.received).toEqual([]);
    });
  });
});
