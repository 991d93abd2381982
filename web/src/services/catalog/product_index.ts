// The catalogue in memory: every product's searched texts in list order
// (name, then id, as the name index reads), so a search walks plain strings
// instead of a LIKE over every row; the two-letter pieces of those texts
// that few products hold, so a rare search looks at those products alone;
// and the stocked products by what their stock is worth, so the stock value
// is read, not computed. A TEMP trigger logs each product whose columns of
// interest change (a sale's stock included); a read first replays the log.
// Every log entry carries a random token: when the entry last replayed is
// gone or differs, a transaction that the index had already followed was
// rolled back, and the index is read again from the table.
import { nextTurn } from "../../core/db";
import type { Database, Query } from "../../core/db";
import { lineAmount } from "../../core/units";
import { compareBinary, foldArabic, foldAscii, foldDigits, hasArabic } from "./search_fold";

/** What the stock on hand of one product is worth at cost (the stock value report's row). */
export interface StockValueRow {
  id: number;
  sku: string;
  /** Arabic first; `name_en` is the product's name, for screens that show the interface's language. */
  name: string;
  name_en: string;
  unit: string;
  stock_qty: number;
  price_cost: number;
  price_sell: number;
  value: number;
}

interface Entry {
  id: number;
  name: string;
  active: number;
  categoryId: number | null;
  unit: string;
  sku: string;
  barcode: string | null;
  /** name and Arabic name folded as LIKE folds (null: no Arabic name). */
  low: string;
  lowAr: string | null;
  /** The same, and the codes, with the Arabic spellings made one (the same strings when there is nothing Arabic). */
  fold: string;
  foldAr: string | null;
  skuFold: string;
  barcodeFold: string | null;
  /** The stock value row; null for a product that is not counted (inactive, or a service). */
  stock: StockValueRow | null;
}

const COLUMNS = "id, name, active, category_id, unit, sku, barcode, name_ar, stock_qty, price_cost, price_sell";
type Row = [number, string, number, number | null, string, string, string | null, string | null, number, number, number];

const WATCHED = "id, name, name_ar, sku, barcode, active, category_id, unit, stock_qty, price_cost, price_sell";
const LOG = `
CREATE TEMP TABLE pi_changes (seq INTEGER PRIMARY KEY, id INTEGER NOT NULL, tok BLOB NOT NULL);
CREATE TEMP TRIGGER pi_insert AFTER INSERT ON main.products
BEGIN INSERT INTO pi_changes (id, tok) VALUES (NEW.id, randomblob(8)); END;
CREATE TEMP TRIGGER pi_update AFTER UPDATE OF ${WATCHED} ON main.products
BEGIN
  INSERT INTO pi_changes (id, tok) VALUES (OLD.id, randomblob(8));
  INSERT INTO pi_changes (id, tok) SELECT NEW.id, randomblob(8) WHERE NEW.id IS NOT OLD.id;
END;
CREATE TEMP TRIGGER pi_delete AFTER DELETE ON main.products
BEGIN INSERT INTO pi_changes (id, tok) VALUES (OLD.id, randomblob(8)); END;
`;

/**
 * A two-letter piece held by more products than this is "common": its
 * products are not listed (a search made only of common pieces walks the
 * whole list, where its matches come soon). Rare pieces keep the memory
 * small and make a rare search cost its few candidates.
 */
export const RARE_PIECE_LIMIT = 2000;

const arabicFold = (text: string, low: string) => (hasArabic(text) ? foldArabic(text) : low);
const codeFold = (code: string) => (hasArabic(code) ? foldDigits(code) : code);

function entryOf(row: Row): Entry {
  const [id, name, active, categoryId, unit, sku, barcode, nameAr, stockQty, priceCost, priceSell] = row;
  const low = foldAscii(name);
  const lowAr = nameAr === null ? null : foldAscii(nameAr);
  const counted = active === 1 && unit !== "service";
  return {
    id,
    name,
    active,
    categoryId,
    unit,
    sku,
    barcode,
    low,
    lowAr,
    fold: arabicFold(name, low),
    foldAr: nameAr === null ? null : arabicFold(nameAr, lowAr!),
    skuFold: codeFold(sku),
    barcodeFold: barcode === null ? null : codeFold(barcode),
    stock: counted
      ? {
          id,
          sku,
          name: nameAr !== null && nameAr !== "" ? nameAr : name,
          name_en: name,
          unit,
          stock_qty: stockQty,
          price_cost: priceCost,
          price_sell: priceSell,
          // Negative stock is worth nothing.
          value: lineAmount(Math.max(stockQty, 0), priceCost),
        }
      : null,
  };
}

/** The distinct two-letter pieces of a text. */
function piecesOf(text: string, into: Set<string>): void {
  for (let k = 0; k + 2 <= text.length; k++) into.add(text.slice(k, k + 2));
}

/** Every piece a search could need of this entry: of the plain and of the Arabic-folded texts. */
function entryPieces(e: Entry): Set<string> {
  const pieces = new Set<string>();
  for (const text of [e.low, e.lowAr, e.fold, e.foldAr]) if (text !== null) piecesOf(text, pieces);
  return pieces;
}

/** An entry's codes with Latin digits, where they differ from the codes as stored. */
function foldedCodesOf(e: Entry): string[] {
  const out: string[] = [];
  if (e.skuFold !== e.sku) out.push(e.skuFold);
  if (e.barcodeFold !== null && e.barcodeFold !== e.barcode) out.push(e.barcodeFold);
  return out;
}

const before = (a: Entry, name: string, id: number) => compareBinary(a.name, name) < 0 || (a.name === name && a.id < id);
/** Stock value order: the most valuable first, then by id. */
const valueBefore = (a: StockValueRow, value: number, id: number) => a.value > value || (a.value === value && a.id < id);

export interface SearchFilter {
  search: string;
  categoryId?: number | null;
  unit?: string;
  includeInactive: boolean;
  limit: number;
  offset: number;
  /** The ids whose SKU or barcode equals the search or its code fold (read by the caller, from the code indexes). */
  codeMatches: ReadonlySet<number>;
}

export class ProductIndex {
  private entries: Entry[] = [];
  private readonly byId = new Map<number, Entry>();
  /** For each rare piece the entries holding it; null for a common piece. */
  private readonly pieces = new Map<string, Set<Entry> | null>();
  /** Entries whose SKU or barcode holds Arabic-Indic digits, by the code with Latin digits. */
  private readonly foldedCodes = new Map<string, Set<Entry>>();
  /** The counted products in stock value order, made on first use. */
  private byValue: StockValueRow[] | null = null;
  private seq = 0;
  private tok: Uint8Array | null = null;
  /** Set once every stored product has been read. */
  ready = false;

  constructor(private readonly rarePieceLimit = RARE_PIECE_LIMIT) {}

  /** The first position whose entry comes at or after (name, id). */
  private position(name: string, id: number): number {
    let lo = 0;
    let hi = this.entries.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (before(this.entries[mid], name, id)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  private valuePosition(list: StockValueRow[], value: number, id: number): number {
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (valueBefore(list[mid], value, id)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  private addPieces(e: Entry): void {
    for (const code of foldedCodesOf(e)) {
      const holders = this.foldedCodes.get(code);
      if (holders) holders.add(e);
      else this.foldedCodes.set(code, new Set([e]));
    }
    for (const piece of entryPieces(e)) {
      const holders = this.pieces.get(piece);
      if (holders === null) continue;
      if (holders === undefined) this.pieces.set(piece, new Set([e]));
      else if (holders.size >= this.rarePieceLimit) this.pieces.set(piece, null);
      else holders.add(e);
    }
  }

  private removePieces(e: Entry): void {
    for (const code of foldedCodesOf(e)) this.foldedCodes.get(code)?.delete(e);
    for (const piece of entryPieces(e)) this.pieces.get(piece)?.delete(e);
  }

  private remove(id: number): void {
    const old = this.byId.get(id);
    if (!old) return;
    const at = this.position(old.name, old.id);
    if (this.entries[at] === old) this.entries.splice(at, 1);
    this.byId.delete(id);
    this.removePieces(old);
    if (this.byValue && old.stock) {
      const v = this.valuePosition(this.byValue, old.stock.value, old.id);
      if (this.byValue[v] === old.stock) this.byValue.splice(v, 1);
    }
  }

  private put(entry: Entry): void {
    this.remove(entry.id);
    this.entries.splice(this.position(entry.name, entry.id), 0, entry);
    this.byId.set(entry.id, entry);
    this.addPieces(entry);
    if (this.byValue && entry.stock) this.byValue.splice(this.valuePosition(this.byValue, entry.stock.value, entry.id), 0, entry.stock);
  }

  /** Many changes at once (an import): the changed entries out, the new ones merged in, in one pass. */
  private replace(changed: Set<number>, fresh: Entry[]): void {
    fresh.sort((a, b) => compareBinary(a.name, b.name) || a.id - b.id);
    for (const id of changed) {
      const old = this.byId.get(id);
      if (old) this.removePieces(old);
    }
    const kept = this.entries.filter((e) => !changed.has(e.id));
    const merged: Entry[] = [];
    let k = 0;
    for (const e of fresh) {
      while (k < kept.length && before(kept[k], e.name, e.id)) merged.push(kept[k++]);
      merged.push(e);
    }
    while (k < kept.length) merged.push(kept[k++]);
    this.entries = merged;
    for (const id of changed) this.byId.delete(id);
    for (const e of fresh) {
      this.byId.set(e.id, e);
      this.addPieces(e);
    }
    this.byValue = null;
  }

  /** Appends rows read in list order (the build); a product read twice keeps its latest place. */
  appendInOrder(rows: Row[]): void {
    for (const row of rows) {
      const entry = entryOf(row);
      if (this.byId.has(entry.id)) this.put(entry);
      else {
        this.entries.push(entry);
        this.byId.set(entry.id, entry);
        this.addPieces(entry);
      }
    }
  }

  get last(): Entry | undefined {
    return this.entries[this.entries.length - 1];
  }

  /** Brings the index up to the transaction's view of the products table. */
  async sync(q: Query): Promise<void> {
    if (this.seq > 0) {
      const kept = await q.get<{ tok: Uint8Array }>("SELECT tok FROM pi_changes WHERE seq = ?", [this.seq]);
      if (!kept || !sameBytes(kept.tok, this.tok)) return this.reload(q);
    }
    const changes = await q.all<{ seq: number; id: number; tok: Uint8Array }>(
      "SELECT seq, id, tok FROM pi_changes WHERE seq > ? ORDER BY seq",
      [this.seq],
    );
    if (changes.length === 0) return;
    const ids = [...new Set(changes.map((c) => c.id))];
    const rows = new Map<number, Row>();
    await q.each(`SELECT ${COLUMNS} FROM products WHERE id IN (SELECT value FROM json_each(?))`, [JSON.stringify(ids)], (row) =>
      rows.set(row[0] as number, row as Row),
    );
    if (ids.length <= 32) {
      for (const id of ids) {
        const row = rows.get(id);
        if (row) this.put(entryOf(row));
        else this.remove(id);
      }
    } else {
      this.replace(new Set(ids), [...rows.values()].map(entryOf));
    }
    const last = changes[changes.length - 1];
    this.seq = last.seq;
    this.tok = last.tok;
  }

  /** Reads every product again, in one go (after a rollback the index had followed). */
  private async reload(q: Query): Promise<void> {
    this.entries = [];
    this.byId.clear();
    this.pieces.clear();
    this.foldedCodes.clear();
    this.byValue = null;
    const mark = await q.get<{ seq: number | null; tok: Uint8Array | null }>(
      "SELECT seq, tok FROM pi_changes ORDER BY seq DESC LIMIT 1",
    );
    this.seq = mark?.seq ?? 0;
    this.tok = mark?.tok ?? null;
    const rows: Row[] = [];
    await q.each(`SELECT ${COLUMNS} FROM products ORDER BY name, id`, [], (row) => rows.push(row as Row));
    this.appendInOrder(rows);
  }

  /**
   * The entries that may match a search, when a rare piece narrows them
   * down: every entry whose texts could hold the plain or the Arabic-folded
   * search holds all its pieces. Undefined when the whole list must be walked.
   */
  private candidates(needle: string, arabic: string): Set<Entry> | undefined {
    const rarest = (text: string): Set<Entry> | null | "none" => {
      if (text.length < 2) return null;
      const wanted = new Set<string>();
      piecesOf(text, wanted);
      let best: Set<Entry> | null = null;
      for (const piece of wanted) {
        const holders = this.pieces.get(piece);
        if (holders === undefined) return "none"; // no product holds it
        if (holders !== null && (best === null || holders.size < best.size)) best = holders;
      }
      return best;
    };
    const plain = rarest(needle);
    const folded = arabic === "" ? "none" : rarest(arabic);
    if (plain === null || folded === null) return undefined;
    const found = new Set<Entry>();
    for (const holders of [plain, folded]) if (holders !== "none") for (const e of holders) found.add(e);
    return found;
  }

  /** The ids of one page of the list, in list order. */
  search(filter: SearchFilter): number[] {
    const { search, categoryId, unit, includeInactive, limit, offset, codeMatches } = filter;
    const needle = foldAscii(search);
    // A search of diacritics alone folds to nothing: it keeps the plain rule.
    const arabic = hasArabic(search) ? foldArabic(search) : "";
    // Codes compare with Arabic-Indic digits as Latin ones, whichever side has them.
    const code = foldDigits(search);
    const wanted = (e: Entry) =>
      (includeInactive || e.active === 1) &&
      (categoryId === undefined || e.categoryId === categoryId) &&
      (unit === undefined || e.unit === unit) &&
      (search === "" || codeMatches.has(e.id) || matches(e, needle, arabic, code));
    const few = search === "" ? undefined : this.candidates(needle, arabic);
    if (few) {
      for (const id of codeMatches) {
        const e = this.byId.get(id);
        if (e) few.add(e);
      }
      for (const e of this.foldedCodes.get(code) ?? []) few.add(e);
      const found = [...few];
      return found
        .filter(wanted)
        .sort((a, b) => compareBinary(a.name, b.name) || a.id - b.id)
        .slice(offset, offset + limit)
        .map((e) => e.id);
    }
    const ids: number[] = [];
    let skip = offset;
    for (const e of this.entries) {
      if (!wanted(e)) continue;
      if (skip > 0) {
        skip--;
        continue;
      }
      ids.push(e.id);
      if (ids.length >= limit) break;
    }
    return ids;
  }

  /** Every counted product by stock value, most valuable first: a new list each call, of rows never changed afterwards. */
  stockValue(): StockValueRow[] {
    if (!this.byValue) {
      this.byValue = [];
      for (const e of this.entries) if (e.stock) this.byValue.push(e.stock);
      this.byValue.sort((a, b) => b.value - a.value || a.id - b.id);
    }
    return this.byValue.slice();
  }
}

function matches(e: Entry, needle: string, arabic: string, code: string): boolean {
  if (e.low.includes(needle) || (e.lowAr !== null && e.lowAr.includes(needle)) || e.skuFold === code || e.barcodeFold === code) {
    return true;
  }
  if (arabic === "") return false;
  return e.fold.includes(arabic) || (e.foldAr !== null && e.foldAr.includes(arabic));
}

function sameBytes(a: Uint8Array, b: Uint8Array | null): boolean {
  return b !== null && a.length === b.length && a.every((x, i) => x === b[i]);
}

const indexes = new WeakMap<object, ProductIndex>();

/** The connection's index, when it has been built. */
export function readyIndex(q: Query): ProductIndex | undefined {
  const index = indexes.get(q.connection);
  return index?.ready ? index : undefined;
}

export interface IndexBuildOptions {
  /** Products read per slice. */
  batch?: number;
  /** How many products a piece may have and still be rare (tests make it small). */
  rarePieceLimit?: number;
  schedule?: (next: () => void) => void;
}

/**
 * Installs the change log and reads the products in list order, a batch per
 * short transaction; once at the end, searches use the index. Resolves
 * quietly when the database closes first.
 */
export function buildProductIndex(db: Database, options: IndexBuildOptions = {}): Promise<void> {
  let build = builds.get(db.connection);
  if (!build) {
    build = readAll(db, options);
    builds.set(db.connection, build);
  }
  return build;
}

const builds = new WeakMap<object, Promise<void>>();

async function readAll(db: Database, options: IndexBuildOptions): Promise<void> {
  const batch = options.batch ?? 1000;
  const schedule = options.schedule ?? nextTurn;
  const index = new ProductIndex(options.rarePieceLimit);
  indexes.set(db.connection, index);
  try {
    await db.backgroundTx(async (q) => {
      if (!(await q.get("SELECT 1 AS x FROM sqlite_temp_master WHERE name = 'pi_changes'"))) await q.exec(LOG);
    });
    for (;;) {
      await new Promise<void>((resolve) => schedule(resolve));
      const done = await db.backgroundTx(async (q) => {
        const last = index.last;
        const rows: Row[] = [];
        await q.each(
          `SELECT ${COLUMNS} FROM products ${last ? "WHERE (name, id) > (?, ?)" : ""} ORDER BY name, id LIMIT ?`,
          last ? [last.name, last.id, batch] : [batch],
          (row) => rows.push(row as Row),
        );
        index.appendInOrder(rows);
        return rows.length < batch;
      });
      if (done) break;
    }
    // Every product renamed or added while the build read is in the log: replayed on the first search.
    index.ready = true;
  } catch (error) {
    if (error instanceof Error && error.message === "database is closed") return;
    indexes.delete(db.connection);
    builds.delete(db.connection);
    throw error;
  }
}

export function startProductIndex(db: Database): void {
  buildProductIndex(db).catch((error: unknown) => console.error("product index failed", error));
}
