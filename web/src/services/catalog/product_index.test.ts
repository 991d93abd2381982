import { describe, expect, it } from "vitest";
import { openDatabase } from "../../core/db";
import type { Query } from "../../core/db";
import { stockValue } from "../reports/figures";
import { seededRandom as random } from "../../testing/random";
import type { Random } from "../../testing/random";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";
import { buildProductIndex } from "./product_index";
import { indexedStockValue, listProducts, listProductsByQuery, searchText } from "./product_queries";
import type { ProductFilter } from "./product_queries";
import { compareBinary } from "./search_fold";


// Letters in both cases, LIKE's own wildcards and escape, a character beyond
// the BMP and one just below the surrogates' range (they order differently
// by code point than by UTF-16 unit), so names tie and collide often.
const LETTERS = ["a", "A", "b", "B", "e", "x", "Z", " ", "%", "_", "\\", "1", "2", "é", "É", "😀", "\uFF21", "ش"];
const word = (r: Random, n: number) => Array.from({ length: n }, () => r.pick(LETTERS)).join("");

async function randomCatalogue(shop: Shop, r: Random, count: number): Promise<void> {
  const categories = [null, (await shop.db.run("INSERT INTO categories (name) VALUES ('c1')")).lastId, (await shop.db.run("INSERT INTO categories (name) VALUES ('c2')")).lastId];
  for (let i = 0; i < count; i++) await addRandomProduct(shop, r, categories, i);
}

async function addRandomProduct(shop: Shop, r: Random, categories: (number | null)[], i: number): Promise<void> {
  await shop.db.run(
    `INSERT INTO products (sku, barcode, name, name_ar, category_id, unit, price_sell, active, stock_qty, price_cost)
     VALUES (?, ?, ?, ?, ?, ?, 100, ?, ?, ?)`,
    [
      `S${i}${r.pick(["", "x", "X"])}`,
      r.next() < 0.5 ? `629${i}` : null,
      r.next() < 0.1 ? "Same" : word(r, r.int(1, 8)),
      r.next() < 0.5 ? word(r, r.int(1, 6)) : null,
      r.pick(categories),
      r.pick(["pcs", "kg", "service"]),
      r.next() < 0.85 ? 1 : 0,
      r.int(-3, 40) * r.pick([1, 250, 1000]),
      r.int(0, 3) * r.pick([1, 499, 1000]),
    ],
  );
}

/** A sale, a count, a new cost, a product that stops being stocked. */
async function randomStockChange(q: Query, r: Random, id: number): Promise<void> {
  const roll = r.int(0, 3);
  if (roll === 0) await q.run("UPDATE products SET stock_qty = stock_qty - ? WHERE id = ?", [r.int(1, 5000), id]);
  else if (roll === 1) await q.run("UPDATE products SET stock_qty = ? WHERE id = ?", [r.int(-2, 30) * 1000, id]);
  else if (roll === 2) await q.run("UPDATE products SET price_cost = ?, price_sell = ? WHERE id = ?", [r.int(0, 2000), r.int(0, 3000), id]);
  else await q.run("UPDATE products SET unit = ? WHERE id = ?", [r.pick(["pcs", "service"]), id]);
}

function randomFilter(r: Random): ProductFilter {
  const searches = [() => word(r, 2), () => word(r, 1), () => word(r, 3), () => `S${r.int(0, 60)}`, () => `629${r.int(0, 60)}`, () => "", () => ` ${word(r, 2)} `];
  return {
    search: r.pick(searches)(),
    categoryId: r.next() < 0.2 ? r.pick([1, 2, 99, 1.5]) : undefined,
    unit: r.next() < 0.2 ? r.pick(["pcs", "kg"]) : undefined,
    includeInactive: r.next() < 0.3,
    limit: r.pick([undefined, 1, 5, 12]),
    offset: r.pick([undefined, 0, 3, 40]),
  };
}

const byQuery = (q: Query, filter: ProductFilter) => listProductsByQuery(q, filter, searchText(filter.search) ?? "");

async function compareSearches(shop: Shop, r: Random, count: number): Promise<void> {
  await shop.db.tx(async (q) => {
    expect(await indexedStockValue(q)).toEqual(await stockValue(q));
    for (let i = 0; i < count; i++) {
      const filter = randomFilter(r);
      const expected = await byQuery(q, filter);
      expect({ filter, ids: (await listProducts(q, filter)).map((p) => p.id) }).toEqual({ filter, ids: expected.map((p) => p.id) });
    }
  });
}

describe("product search index", () => {
  it.each([
    [1, undefined],
    [2, undefined],
    [3, 4], // most pieces common: searches walk the list
  ])("lists what the plain query lists, in its order, and the stock value, on a random catalogue that changes (seed %i)", async (seed, rarePieceLimit) => {
    const r = random(seed);
    const stored = await openShop();
    await randomCatalogue(stored, r, 150);
    const shop: Shop = { ...stored, db: await openDatabase({ data: await stored.db.snapshot() }) };
    await buildProductIndex(shop.db, { rarePieceLimit });
    expect(await indexedStockValue(shop.db)).toBeDefined();
    await compareSearches(shop, r, 300);
    // Renames, (de)activations, new products; some in a transaction that fails after searching.
    for (let round = 0; round < 20; round++) {
      const id = r.int(1, 150);
      const change = async (q: Query) => {
        await q.run("UPDATE products SET name = ?, active = ?, category_id = ? WHERE id = ?", [word(r, r.int(1, 6)), r.int(0, 1), r.pick([null, 1, 2]), id]);
        for (let k = 0; k < 3; k++) await randomStockChange(q, r, r.int(1, 150));
        await listProducts(q, { search: word(r, 1), includeInactive: true });
        await indexedStockValue(q);
      };
      if (round % 4 === 0) {
        await expect(shop.db.tx(async (q) => {
          await change(q);
          throw new Error("rolled back");
        })).rejects.toThrow("rolled back");
      } else {
        await shop.db.tx(change);
      }
      if (round % 5 === 0) await addRandomProduct(shop, r, [null, 1, 2], 1000 + round);
      await compareSearches(shop, r, 20);
    }
    // An import: many products renamed and added in one transaction.
    await shop.db.tx(async (q) => {
      for (let k = 0; k < 60; k++) await q.run("UPDATE products SET name = ? WHERE id = ?", [word(r, r.int(1, 6)), r.int(1, 150)]);
    });
    for (let k = 0; k < 40; k++) await addRandomProduct(shop, r, [null, 1, 2], 2000 + k);
    await compareSearches(shop, r, 200);
  });

  it("is built while products change, and pages deep into a long list", async () => {
    const shop = await openShop();
    const r = random(7);
    await randomCatalogue(shop, r, 120);
    // The session's own build started with the shop; one with small batches on a
    // copy sees renames and new products between its reads.
    const { openDatabase } = await import("../../core/db");
    const db = await openDatabase({ data: await shop.db.snapshot() });
    let step = 0;
    await buildProductIndex(db, {
      batch: 10,
      schedule: (next) =>
        void (async () => {
          step++;
          await db.run("UPDATE products SET name = ? WHERE id = ?", [step % 2 ? "~last" : "!first", r.int(1, 120)]);
          if (step % 3 === 0) await db.run("INSERT INTO products (sku, name, price_sell) VALUES (?, ?, 1)", [`N${step}`, word(r, 3)]);
        })().then(next),
    });
    expect(step).toBeGreaterThan(10);
    const copy: Shop = { ...shop, db };
    await compareSearches(copy, r, 200);
    await db.tx(async (q) => {
      for (const offset of [0, 50, 100, 119, 130, 1000]) {
        const filter = { search: "", includeInactive: true, limit: 7, offset };
        expect((await listProducts(q, filter)).map((p) => p.id)).toEqual((await byQuery(q, filter)).map((p) => p.id));
      }
    });
  });

  it.each([
    ["أحمد الأصيل", "احمد", true],
    ["احمد", "أحمد", true],
    ["إبريق", "ابريق", true],
    ["آلة", "الة", true],
    ["مكتبة", "مكتبه", true],
    ["مستشفى", "مستشفي", true],
    ["مُحَمَّد", "محمد", true],
    ["محمد", "مُحَمَّد", true],
    ["مـحـمد", "محمد", true],
    ["كابل 12 متر", "١٢", true],
    ["كابل ۱۲", "12", false], // a Latin search keeps the plain rule
    ["حليب", "خبز", false],
  ])("matches %s for the search %s across Arabic spellings: %s, before the index is built too", async (nameAr, search, found) => {
    const shop = await openShop();
    await shop.addProduct({ name: "Item", name_ar: nameAr });
    // What answers in the first second, before the index is ready.
    expect((await shop.db.tx((q) => byQuery(q, { search }))).length).toBe(found ? 1 : 0);
    await buildProductIndex(shop.db);
    expect((await shop.call("listProducts", { search })).length).toBe(found ? 1 : 0);
  });

  it.each([
    ["SKU", "١٢٣٤٥", "12345"],
    ["SKU", "12345", "١٢٣٤٥"],
    ["SKU", "۱۲۳۴۵", "12345"],
    ["barcode", "٦٢٩١٠٤١٥٠٠٢١٣", "6291041500213"],
    ["barcode", "6291041500213", "٦٢٩١٠٤١٥٠٠٢١٣"],
  ])("finds a %s stored as %s by the search %s, from the query and from the index", async (column, stored, search) => {
    const shop = await openShop();
    const id = await shop.addProduct({ name: "Cable" });
    await shop.exec(`UPDATE products SET ${column === "SKU" ? "sku" : "barcode"} = ? WHERE id = ?`, [stored, id]);
    expect((await shop.db.tx((q) => byQuery(q, { search }))).map((p) => p.id)).toEqual([id]);
    await buildProductIndex(shop.db);
    expect((await shop.call("listProducts", { search })).map((p) => p.id)).toEqual([id]);
    // Still exact: a part of the code is no match.
    expect(await shop.call("listProducts", { search: search.slice(0, 3) })).toEqual([]);
  });

  it("finds a barcode typed in Arabic-Indic digits and keeps Arabic matches in name order", async () => {
    const shop = await openShop();
    const names = ["Tea", "Bread", "apple"];
    for (const [i, name] of names.entries()) await shop.addProduct({ name, name_ar: `شاي ${i}`, sku: `A${i}` });
    await shop.exec("UPDATE products SET barcode = '6291041500213' WHERE name = 'Tea'");
    await buildProductIndex(shop.db);
    expect((await shop.call("listProducts", { search: "٦٢٩١٠٤١٥٠٠٢١٣" })).map((p) => p.name)).toEqual(["Tea"]);
    expect((await shop.call("listProducts", { search: "شآي" })).map((p) => p.name)).toEqual(["Bread", "Tea", "apple"]);
  });

  it("follows a product switched off and on again, with nothing else changed", async () => {
    const shop = await openShop();
    const tea = await shop.product({ name: "Karak tea" });
    await buildProductIndex(shop.db);
    const found = async () => (await shop.call("listProducts", { search: "karak" })).map((p) => p.id);
    expect(await found()).toEqual([tea.id]);
    await shop.call("setProductActive", { id: tea.id, active: false });
    expect(await found()).toEqual([]);
    await shop.call("setProductActive", { id: tea.id, active: true });
    expect(await found()).toEqual([tea.id]);
  });

  it("orders texts by code point as SQLite does", () => {
    const texts = ["b", "a", "😀", "\uFF21", "é", "A", ""];
    expect([...texts].sort(compareBinary)).toEqual(["", "A", "a", "b", "é", "\uFF21", "😀"]);
  });
});
