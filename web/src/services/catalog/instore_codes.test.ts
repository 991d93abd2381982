import { describe, expect, it } from "vitest";
import { DEFAULT_SCALE_FORMATS, hasValidCheckDigit, instoreCode, readScaleCode } from "../../core/codes";
import { importInBatches } from "../../spreadsheet/import_batches";
import { codeOf, openShop } from "../../testing/shop";

describe("making a barcode", () => {
  it("gives a product without one an in-store EAN-13, audited like any change", async () => {
    const shop = await openShop();
    const { id } = await shop.product();
    const { code, product } = await shop.call("makeBarcode", { id });
    expect(code).toMatch(/^04\d{11}$/);
    expect(hasValidCheckDigit(code)).toBe(true);
    expect(product!.barcode).toBe(code);
    const audit = await shop.one("SELECT action, diff FROM audit_log WHERE entity = 'product' AND entity_id = ? ORDER BY id DESC", [id]);
    expect(audit.action).toBe("update");
    expect(JSON.parse(audit.diff)).toEqual({ barcode: [null, code] });
    expect(await codeOf(shop.call("makeBarcode", { id }))).toBe("barcode_present");
    expect(await codeOf(shop.call("makeBarcode", { id: 999 }))).toBe("not_found");
    expect(await codeOf(shop.call("makeBarcode", { id }, shop.cashier))).toBe("forbidden");
  });

  it("keeps a code for a product not saved yet, and never gives it twice", async () => {
    const shop = await openShop();
    const first = await shop.call("makeBarcode", {});
    const second = await shop.call("makeBarcode", {});
    expect(first.product).toBeNull();
    expect(second.code).not.toBe(first.code);
  });

  it("skips codes other products hold as barcode or SKU", async () => {
    const shop = await openShop();
    await shop.product({ barcode: instoreCode("04", 1) });
    await shop.product({ sku: instoreCode("04", 2) });
    const { id } = await shop.product();
    expect((await shop.call("makeBarcode", { id })).code).toBe(instoreCode("04", 3));
  });

  it("uses the shop's prefix, which no scale format may claim", async () => {
    const shop = await openShop();
    expect(await codeOf(shop.call("saveSettings", { instore_prefix: "21" }))).toBe("instore_prefix_claimed");
    expect(await codeOf(shop.call("saveSettings", { scale_formats: [{ prefix: "0", itemDigits: 6, kind: "weight", valueDigits: 5, priceCheck: false }] }))).toBe(
      "instore_prefix_claimed",
    );
    expect(await codeOf(shop.call("saveSettings", { instore_prefix: "2x" }))).toBe("instore_prefix_invalid");
    await shop.call("saveSettings", { instore_prefix: "0299" });
    const { id } = await shop.product();
    expect((await shop.call("makeBarcode", { id })).code).toMatch(/^0299\d{9}$/);
  });
});

describe("an import that asks for codes", () => {
  it("gives every row without a barcode its own, 10,000 of them without a collision", async () => {
    const shop = await openShop();
    // Codes the counter will reach, already held by products.
    for (const serial of [2, 3, 500, 9999]) await shop.product({ barcode: instoreCode("04", serial) });
    const withCode = await shop.product({ sku: "HAS", barcode: "6291041500213" });
    const rows: { row: number; data: Record<string, unknown>; makeBarcode: boolean }[] = Array.from({ length: 10_000 }, (_, i) => ({
      row: i + 2,
      data: { name: `Row ${i}`, price_sell: 100 },
      makeBarcode: true,
    }));
    rows.push({ row: 10_002, data: { sku: "HAS", name: "Has one", price_sell: 100 }, makeBarcode: true });
    const totals = await importInBatches(rows, [], (batch) => shop.call("importProducts", batch), undefined, 500);
    expect(totals).toMatchObject({ created: 10_000, updated: 1, errors: [] });

    const codes = (await shop.all<{ barcode: string }>("SELECT barcode FROM products WHERE name LIKE 'Row %'")).map((r) => r.barcode);
    expect(codes).toHaveLength(10_000);
    expect(new Set(codes).size).toBe(10_000);
    const held = await shop.count("products", "barcode IS NOT NULL");
    expect(await shop.one("SELECT COUNT(DISTINCT barcode) AS n FROM products")).toEqual({ n: held });
    for (const code of codes) {
      expect(hasValidCheckDigit(code) && code.startsWith("04")).toBe(true);
      expect(readScaleCode(code, DEFAULT_SCALE_FORMATS)).toBeNull();
    }
    // A product that had a barcode keeps it.
    expect((await shop.one("SELECT barcode FROM products WHERE id = ?", [withCode.id])).barcode).toBe("6291041500213");
  }, 120_000);

  it("leaves rows without the question alone", async () => {
    const shop = await openShop();
    await shop.call("importProducts", [{ row: 2, data: { name: "Plain", price_sell: 100 } }]);
    expect((await shop.one("SELECT barcode FROM products WHERE name = 'Plain'")).barcode).toBeNull();
  });
});
