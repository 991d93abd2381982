import { beforeEach, describe, expect, it } from "vitest";
import { LOW_STOCK } from "../../core/db";
import { codeOf, openShop, type Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const auditOf = (entity = "product") =>
  shop.db.all<{ action: string; diff: string }>("SELECT action, diff FROM audit_log WHERE entity = ? ORDER BY id", [entity]);

describe("createProduct", () => {
  it("stores a trimmed record with defaults, audits the name as received, and books the opening stock", async () => {
    const p = await shop.product({ name: "  Milk 1L ", name_ar: " ", barcode: " 6291234567890 ", price_sell: 450, opening_qty: 24000 });
    expect(p).toMatchObject({
      sku: "P000001",
      name: "Milk 1L",
      name_ar: null,
      barcode: "6291234567890",
      unit: "pcs",
      price_cost: 0,
      vat_rate: 0,
      warranty_months: 0,
      image: "",
      active: 1,
      stock_qty: 24000,
      created_at: "2025-03-01T08:00:00.000Z",
    });
    const [audit] = await auditOf();
    expect(JSON.parse(audit.diff)).toEqual({ sku: "P000001", name: "  Milk 1L ", price_sell: 450 });
    expect(await shop.db.all("SELECT delta, reason, ref_type FROM stock_movements")).toEqual([
      { delta: 24000, reason: "opening", ref_type: null },
    ]);
  });

  it("numbers automatic SKUs past the ones typed by hand, and refuses a typed one already taken", async () => {
    expect((await shop.product()).sku).toBe("P000001");
    expect((await shop.product({ sku: "" })).sku).toBe("P000002");
    for (const sku of ["P000003", "P000005", "P000006"]) expect((await shop.product({ sku })).sku).toBe(sku);
    expect((await shop.product()).sku).toBe("P000004");
    expect((await shop.product()).sku).toBe("P000007");
    expect(await codeOf(shop.product({ sku: " P000001 " }))).toBe("sku_taken");
  });

  it("refuses a barcode already used", async () => {
    await shop.product({ barcode: "123" });
    expect(await codeOf(shop.product({ barcode: "123" }))).toBe("barcode_taken");
  });

  it.each([
    { input: { name: "   " }, code: "name_required" },
    { input: { name: undefined }, code: "name_required" },
    { input: { price_sell: undefined }, code: "price_invalid" },
    { input: { price_sell: -1 }, code: "price_invalid" },
    { input: { price_sell: 1.5 }, code: "price_invalid" },
    { input: { price_sell: 2 ** 53 }, code: "price_invalid" },
    { input: { price_cost: "100" }, code: "price_invalid" },
    { input: { vat_rate: 10001 }, code: "vat_invalid" },
    { input: { vat_rate: 10000 }, code: "ok" },
    { input: { unit: "KG" }, code: "unit_invalid" },
    { input: { unit: "kg" }, code: "ok" },
    { input: { low_stock_threshold: -1 }, code: "qty_invalid" },
    { input: { opening_qty: 0.5 }, code: "qty_invalid" },
    { input: { opening_qty: -2000 }, code: "ok" },
    { input: { warranty_months: 601 }, code: "warranty_invalid" },
    { input: { warranty_months: 600 }, code: "ok" },
    { input: { barcode: "12 34" }, code: "barcode_invalid" },
    { input: { barcode: "x".repeat(65) }, code: "barcode_invalid" },
    { input: { barcode: "٦٢٩" }, code: "barcode_invalid" },
    { input: { barcode: "x".repeat(64) }, code: "ok" },
    { input: { image: PNG }, code: "ok" },
    { input: { image: "data:image/webp;base64,UklGRg==" }, code: "ok" },
    { input: { image: "data:image/svg+xml;base64,PHN2Zz4=" }, code: "image_invalid" },
    { input: { image: "data:image/png;base64,not base64!" }, code: "image_invalid" },
    { input: { image: "data:image/png;base64," }, code: "image_invalid" },
    { input: { image: "javascript:alert(1)" }, code: "image_invalid" },
    { input: { image: "data:image/jpeg;base64," + "A".repeat(200000) }, code: "image_invalid" },
  ])("$input → $code", async ({ input, code }) => {
    expect(await codeOf(shop.product(input))).toBe(code);
    expect(await shop.count("products")).toBe(code === "ok" ? 1 : 0);
  });
});

describe("updateProduct", () => {
  it("keeps the SKU when given an empty one and drops the barcode when given an empty one", async () => {
    const p = await shop.product({ sku: "A1", barcode: "555", name_ar: "شاي" });
    shop.now = new Date("2025-03-02T08:00:00.000Z");
    const updated = await shop.call("updateProduct", { id: p.id, patch: { sku: " ", barcode: "", name_ar: "" } });
    expect(updated).toMatchObject({ sku: "A1", barcode: null, name_ar: null, updated_at: "2025-03-02T08:00:00.000Z" });
    const diff = JSON.parse((await auditOf()).at(-1)!.diff);
    expect(diff).toEqual({ barcode: ["555", null], name_ar: ["شاي", null] });
  });

  it("writes and audits nothing when nothing changes", async () => {
    const p = await shop.product({ name: "Tea", price_sell: 300 });
    const same = await shop.call("updateProduct", { id: p.id, patch: { name: " Tea ", price_sell: 300, sku: "" } });
    expect(same).toEqual(p);
    expect(await auditOf()).toHaveLength(1);
  });

  it("records a photo change as a mark, never the data", async () => {
    const p = await shop.product();
    await shop.call("updateProduct", { id: p.id, patch: { image: PNG } });
    await shop.call("updateProduct", { id: p.id, patch: { image: "" } });
    const diffs = (await auditOf()).slice(1).map((a) => JSON.parse(a.diff));
    expect(diffs).toEqual([{ image: ["", "photo"] }, { image: ["photo", ""] }]);
  });

  it("checks codes against other products only, and the patch before the product", async () => {
    const a = await shop.product({ sku: "A", barcode: "111" });
    const b = await shop.product({ sku: "B" });
    expect(await codeOf(shop.call("updateProduct", { id: a.id, patch: { sku: "A", barcode: "111", price_sell: 5 } }))).toBe("ok");
    expect(await codeOf(shop.call("updateProduct", { id: b.id, patch: { sku: "A" } }))).toBe("sku_taken");
    expect(await codeOf(shop.call("updateProduct", { id: b.id, patch: { barcode: "111" } }))).toBe("barcode_taken");
    expect(await codeOf(shop.call("updateProduct", { id: 999, patch: { vat_rate: -1 } }))).toBe("vat_invalid");
    expect(await codeOf(shop.call("updateProduct", { id: 999, patch: {} }))).toBe("not_found");
  });

  it("is refused to a cashier before the patch is read", async () => {
    const p = await shop.product();
    expect(await codeOf(shop.call("updateProduct", { id: p.id, patch: { price_sell: -1 } }, shop.cashier))).toBe("forbidden");
    expect(await codeOf(shop.call("createProduct", {}, shop.cashier))).toBe("forbidden");
  });
});

describe("setProductActive", () => {
  it("hides a product from sale, code look-up and lists until it is restored", async () => {
    const p = await shop.product({ name: "Soap", barcode: "777" });
    await shop.call("setProductActive", { id: p.id, active: false });
    expect(await shop.call("findByCode", "777")).toBeNull();
    expect(await shop.call("listProducts", { search: "Soap" })).toEqual([]);
    expect(await shop.call("listProducts", { search: "Soap", includeInactive: true })).toHaveLength(1);
    await shop.call("setProductActive", { id: p.id, active: true });
    expect((await shop.call("findByCode", "777"))?.id).toBe(p.id);
    expect((await auditOf()).slice(1).map((a) => [a.action, JSON.parse(a.diff)])).toEqual([
      ["delete", { active: [1, 0] }],
      ["update", { active: [0, 1] }],
    ]);
    expect(await codeOf(shop.call("setProductActive", { id: 999, active: true }))).toBe("not_found");
  });
});

describe("finding products", () => {
  it("matches a search with wildcards literally", async () => {
    for (const name of ["Juice 50% off", "Juice 500ml", "Cola 50", "a_b", "axb", "back\\slash"]) await shop.product({ name });
    const names = async (search: string) =>
      ((await shop.call("listProducts", { search })) as { name: string }[]).map((p) => p.name);
    expect(await names("50%")).toEqual(["Juice 50% off"]);
    expect(await names("a_b")).toEqual(["a_b"]);
    expect(await names("\\")).toEqual(["back\\slash"]);
    expect(await names("juice")).toEqual(["Juice 50% off", "Juice 500ml"]);
  });

  it("searches the Arabic name and exact codes, and filters", async () => {
    const cat = await shop.call("saveCategory", { name: "Drinks" });
    const tea = await shop.product({ name: "Tea", name_ar: "شاي أخضر", sku: "T-1", barcode: "999", category_id: cat });
    const rice = await shop.product({ name: "Rice", unit: "kg", low_stock_threshold: 5000, opening_qty: 5000 });
    const ids = async (filter: object) => ((await shop.call("listProducts", filter)) as { id: number }[]).map((p) => p.id);
    expect(await ids({ search: "أخضر" })).toEqual([tea.id]);
    expect(await ids({ search: "T-1" })).toEqual([tea.id]);
    expect(await ids({ search: "T-" })).toEqual([]);
    expect(await ids({ search: "999" })).toEqual([tea.id]);
    expect(await ids({ categoryId: cat })).toEqual([tea.id]);
    expect(await ids({ unit: "kg" })).toEqual([rice.id]);
    expect(await ids({ lowOnly: true })).toEqual([rice.id]);
    expect(await ids({})).toEqual([rice.id, tea.id]);
  });

  it("reads the low-stock list from its own index, in name order, whatever the catalogue's size", async () => {
    const plan = await shop.db.all<{ detail: string }>(
      `EXPLAIN QUERY PLAN SELECT * FROM products WHERE active = 1 AND ${LOW_STOCK} ORDER BY name LIMIT 1000`,
    );
    expect(plan.map((row) => row.detail)).toEqual(["SCAN products USING INDEX idx_products_low"]);
  });

  it("clamps the page size", async () => {
    await shop.db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) " +
        "INSERT INTO products (sku, name, price_sell) SELECT 'S' || i, printf('N%05d', i), 100 FROM n",
    );
    const count = async (filter: object) => ((await shop.call("listProducts", filter)) as unknown[]).length;
    expect(await count({ limit: 5000 })).toBe(1000);
    for (const limit of [0, -1, 2.5, "12"]) expect(await count({ limit })).toBe(200);
    expect(await count({ limit: 12, offset: 1095 })).toBe(5);
  });

  it("finds by barcode first, then by SKU in any letter case", async () => {
    const byBarcode = await shop.product({ sku: "ABC", barcode: "abc" });
    const bySku = await shop.product({ sku: "Q-77" });
    expect((await shop.call("findByCode", " abc "))?.id).toBe(byBarcode.id);
    expect((await shop.call("findByCode", "q-77"))?.id).toBe(bySku.id);
    expect(await shop.call("findByCode", "   ")).toBeNull();
    expect(await shop.call("findByCode", "nothing")).toBeNull();
    expect(await shop.call("findByCode", 42)).toBeNull();
  });

  it("names low products in Arabic when it can, and checks the id list", async () => {
    const low = await shop.product({ name: "Bread", name_ar: "خبز", low_stock_threshold: 2000, opening_qty: 1000 });
    const fine = await shop.product({ name: "Salt", low_stock_threshold: 2000, opening_qty: 3000 });
    const none = await shop.product({ name: "Pen" });
    expect(await shop.call("lowStockOf", [low.id, fine.id, none.id], shop.cashier)).toEqual([{ name: "خبز" }]);
    expect(await shop.call("lowStockOf", [])).toEqual([]);
    for (const bad of [null, "1", [1.5], Array.from({ length: 501 }, (_, i) => i)]) {
      expect(await codeOf(shop.call("lowStockOf", bad))).toBe("invalid");
    }
    expect(await codeOf(shop.call("lowStockOf", Array.from({ length: 500 }, (_, i) => i)))).toBe("ok");
  });

  it("reads listed products as they are now, inactive ones included", async () => {
    const kept = await shop.product({ name: "Tea", price_sell: 900 });
    const gone = await shop.product({ name: "Milk" });
    await shop.call("updateProduct", { id: kept.id, patch: { price_sell: 950 } });
    await shop.call("setProductActive", { id: gone.id, active: false });
    const rows = (await shop.call("productsByIds", [gone.id, kept.id, 99999], shop.cashier)) as { id: number; price_sell: number; active: number }[];
    expect(rows.map((r) => [r.id, r.price_sell, r.active])).toEqual([
      [kept.id, 950, 1],
      [gone.id, gone.price_sell, 0],
    ]);
    expect(await codeOf(shop.call("productsByIds", ["1"]))).toBe("invalid");
  });
});

describe("categories", () => {
  it("creates and renames categories, listed by name", async () => {
    const b = await shop.call("saveCategory", { name: " Snacks ", name_ar: "" });
    const a = await shop.call("saveCategory", { name: "Bakery", name_ar: "مخبز" });
    await shop.call("saveCategory", { id: b, name: "Sweets", name_ar: " حلويات " });
    expect(await shop.call("listCategories")).toEqual([
      { id: a, name: "Bakery", name_ar: "مخبز", parent_id: null },
      { id: b, name: "Sweets", name_ar: "حلويات", parent_id: null },
    ]);
    expect((await auditOf("category")).map((e) => [e.action, JSON.parse(e.diff)])).toEqual([
      ["create", { name: "Snacks" }],
      ["create", { name: "Bakery" }],
      ["update", { name: "Sweets" }],
    ]);
    expect(await codeOf(shop.call("saveCategory", { name: "  " }))).toBe("name_required");
    expect(await codeOf(shop.call("saveCategory", { id: 99, name: "X" }))).toBe("not_found");
    expect(await codeOf(shop.call("saveCategory", { name: "X" }, shop.cashier))).toBe("forbidden");
  });
});

describe("importProducts", () => {
  it("updates matches without touching stock (saying so), creates the rest, and records bad rows by field", async () => {
    await shop.product({ sku: "M1", name: "Milk", opening_qty: 5000 });
    await shop.product({ barcode: "888", name: "Tea" });
    const result = await shop.call("importProducts", [
      { row: 2, data: { sku: "M1", name: "Milk 1L", price_sell: 480, opening_qty: 9000 } },
      { row: 3, data: { barcode: "888", name: "Green tea", price_sell: 300 } },
      { row: 4, data: { name: "Rice", price_sell: 900, opening_qty: 10000 } },
      { row: 5, data: { name: "Bad", price_sell: -5 } },
      { row: 6, data: { sku: "M1", barcode: "888", name: "Clash", price_sell: 1 } },
      { row: 7, data: { name: "Eggs", price_sell: 100, stock: 2500 } },
    ]);
    expect(result).toEqual({
      created: 1,
      updated: 2,
      errors: [
        { row: 5, message: "price_invalid" },
        { row: 6, message: "barcode_taken", field: "barcode" },
        // A fraction of a counted unit is no opening stock.
        { row: 7, message: "qty_invalid", field: "stock" },
      ],
      notes: [{ row: 2, field: "stock", problem: "stock_not_applied", params: { sheet: "9", shop: "5" } }],
    });
    const rows = await shop.db.all("SELECT name, stock_qty FROM products ORDER BY id");
    expect(rows).toEqual([
      { name: "Milk 1L", stock_qty: 5000 },
      { name: "Green tea", stock_qty: 0 },
      { name: "Rice", stock_qty: 10000 },
    ]);
  });
});
