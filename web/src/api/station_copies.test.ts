import { afterEach, describe, expect, it, vi } from "vitest";
import { openShop } from "../testing/shop";
import { mainStation } from "./station";

afterEach(() => {
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
});

describe("the main station's automatic copies", () => {
  it("asks the host for the day's copy at start and for one after each shift close, never after other operations", async () => {
    const shop = await openShop();
    const calls: { command: string; payload: unknown }[] = [];
    const invoke = vi.fn(async (command: string, payload?: unknown) => {
      calls.push({ command, payload });
      return { folder: "/media/usb", password: true, last: null, failure: null };
    });
    (globalThis as { hostBridge?: unknown }).hostBridge = { invoke };
    const station = mainStation(shop.db, shop.clock);
    station.startCopies!();
    await vi.waitFor(() => expect(calls.map((c) => (c.payload as { occasion: string }).occasion)).toEqual(["day_start"]));

    await shop.call("openShift", 20000, shop.cashier);
    await shop.product();
    await shop.call("closeShift", 20000, shop.cashier);
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    expect(calls[1]).toEqual({ command: "copies_make", payload: { occasion: "shift_close", day: expect.stringMatching(/^\d{4}-\d\d-\d\d$/) } });
    // A refused close makes no copy.
    await expect(shop.call("closeShift", 20000, shop.cashier)).rejects.toThrow();
    await new Promise((r) => setTimeout(r, 50));
    expect(calls).toHaveLength(2);
    await shop.db.close();
  });
});
