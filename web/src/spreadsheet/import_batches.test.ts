import { describe, expect, it } from "vitest";
import { openShop } from "../testing/shop";
import { allPages, importInBatches } from "./import_batches";

describe("importInBatches", () => {
  it("sums the batches, merges parser and operation errors by row, keeps the notes, and reports progress", async () => {
    const rows = Array.from({ length: 5 }, (_, i) => ({ row: i + 2 }));
    const progress: [number, number][] = [];
    const priceError = { row: 4, field: "price_sell", problem: "not_number", text: "x" };
    const totals = await importInBatches(
      rows,
      [priceError],
      async (batch) => ({
        created: batch.length - 1,
        updated: 1,
        errors: [{ row: batch[0].row, message: "barcode_taken", field: "barcode" }],
        notes: [{ row: batch[1]?.row ?? batch[0].row, field: "stock", problem: "stock_not_applied", params: { sheet: "2", shop: "1" } }],
      }),
      (done, total) => progress.push([done, total]),
      2,
    );
    const taken = (row: number) => ({ row, field: "barcode", problem: "barcode_taken", code: true });
    const note = (row: number) => ({ row, field: "stock", problem: "stock_not_applied", params: { sheet: "2", shop: "1" } });
    expect(totals).toEqual({ created: 2, updated: 3, errors: [taken(2), priceError, taken(4), taken(6)], notes: [note(3), note(5), note(6)] });
    expect(progress).toEqual([[0, 5], [2, 5], [4, 5], [5, 5]]);
  });

  it("stops at a failing batch and says so, keeping what earlier batches did", async () => {
    const failure = new Error("network");
    let calls = 0;
    const totals = await importInBatches([1, 2, 3], [], async () => {
      if (++calls === 2) throw failure;
      return { created: 1, errors: [] };
    }, undefined, 1);
    expect(totals).toEqual({ created: 1, updated: 0, errors: [], notes: [], failure });
  });
});

describe("allPages", () => {
  it("reads every product of a catalogue past the list operation's cap", async () => {
    const shop = await openShop();
    await shop.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) " +
      "INSERT INTO products (sku, name, unit, price_sell) SELECT printf('S%05d', i), printf('Item %05d', i), 'pcs', i FROM n");
    const rows = await allPages<{ sku: string }>((offset, limit) => shop.call("listProducts", { offset, limit }));
    expect(rows).toHaveLength(2500);
    expect(new Set(rows.map((r) => r.sku)).size).toBe(2500);
  });
});
