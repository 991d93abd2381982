// The product search index: every product's searchable texts in memory, in
// the order the list shows them (name, then id, as the name index reads), so a
// search walks plain strings instead of a LIKE over every row. A TEMP trigger
// logs each product whose searched columns change; a search first replays
// the log. Every log entry carries a random token: when the entry last
// replayed is gone or differs, a transaction that the index had already
// followed was rolled back, and the index is read again from the table.
import type { Database, Query } from "../../core/db";
import { compareBinary, foldArabic, foldAscii, foldDigits, hasArabic } from "./search_fold";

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
}

const COLUMNS = "id, name, active, category_id, unit, sku, barcode, name_ar";
type Row = [number, string, number, number | null, string, string, string | null, string | null];

const LOG = `
CREATE TEMP TABLE pi_changes (seq INTEGER PRIMARY KEY, id INTEGER NOT NULL, tok BLOB NOT NULL);
CREATE TEMP TRIGGER pi_insert AFTER INSERT ON main.products
BEGIN INSERT INTO pi_changes (id, tok) VALUES (NEW.id, randomblob(8)); END;
CREATE TEMP TRIGGER pi_update AFTER UPDATE OF id, name, name_ar, sku, barcode, active, category_id, unit ON main.products
BEGIN
  INSERT INTO pi_changes (id, tok) VALUES (OLD.id, randomblob(8));
  INSERT INTO pi_changes (id, tok) SELECT NEW.id, randomblob(8) WHERE NEW.id IS NOT OLD.id;
END;
CREATE TEMP TRIGGER pi_delete AFTER DELETE ON main.products
BEGIN INSERT INTO pi_changes (id, tok) VALUES (OLD.id, randomblob(8)); END;
`;

const arabicFold = (text: string, low: string) => (hasArabic(text) ? foldArabic(text) : low);
const codeFold = (code: string) => (hasArabic(code) ? foldDigits(code) : code);

function entryOf(row: Row): Entry {
  const [id, name, active, categoryId, unit, sku, barcode, nameAr] = row;
  const low = foldAscii(name);
  const lowAr = nameAr === null ? null : foldAscii(nameAr);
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
  };
}

const before = (a: Entry, name: string, id: number) => compareBinary(a.name, name) < 0 || (a.name === name && a.id < id);

export interface SearchFilter {
  search: string;
  categoryId?: number | null;
  unit?: string;
  includeInactive: boolean;
  limit: number;
  offset: number;
}

export class ProductIndex {
  private entries: Entry[] = [];
  private readonly byId = new Map<number, Entry>();
  private seq = 0;
  private tok: Uint8Array | null = null;
  /** Set once every stored product has been read. */
  ready = false;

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

  private remove(id: number): void {
    const old = this.byId.get(id);
    if (!old) return;
    const at = this.position(old.name, old.id);
    if (this.entries[at] === old) this.entries.splice(at, 1);
    this.byId.delete(id);
  }

  private put(entry: Entry): void {
    this.remove(entry.id);
    this.entries.splice(this.position(entry.name, entry.id), 0, entry);
    this.byId.set(entry.id, entry);
  }

  /** Many changes at once (an import): the changed entries out, the new ones merged in, in one pass. */
  private replace(changed: Set<number>, fresh: Entry[]): void {
    fresh.sort((a, b) => compareBinary(a.name, b.name) || a.id - b.id);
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
    for (const e of fresh) this.byId.set(e.id, e);
  }

  /** Appends rows read in list order (the build); a product read twice keeps its latest place. */
  appendInOrder(rows: Row[]): void {
    for (const row of rows) {
      const entry = entryOf(row);
      if (this.byId.has(entry.id)) this.put(entry);
      else {
        this.entries.push(entry);
        this.byId.set(entry.id, entry);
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
    const mark = await q.get<{ seq: number | null; tok: Uint8Array | null }>(
      "SELECT seq, tok FROM pi_changes ORDER BY seq DESC LIMIT 1",
    );
    this.seq = mark?.seq ?? 0;
    this.tok = mark?.tok ?? null;
    const rows: Row[] = [];
    await q.each(`SELECT ${COLUMNS} FROM products ORDER BY name, id`, [], (row) => rows.push(row as Row));
    this.appendInOrder(rows);
  }

  /** The ids of one page of the list, in list order. */
  search(filter: SearchFilter): number[] {
    const { search, categoryId, unit, includeInactive, limit, offset } = filter;
    const needle = foldAscii(search);
    // A search of diacritics alone folds to nothing: it keeps the plain rule.
    const arabic = hasArabic(search) ? foldArabic(search) : "";
    // Codes compare with Arabic-Indic digits as Latin ones, whichever side has them.
    const code = foldDigits(search);
    const ids: number[] = [];
    let skip = offset;
    for (const e of this.entries) {
      if (!includeInactive && e.active !== 1) continue;
      if (categoryId !== undefined && e.categoryId !== categoryId) continue;
      if (unit !== undefined && e.unit !== unit) continue;
      if (search !== "" && !matches(e, needle, arabic, code)) continue;
      if (skip > 0) {
        skip--;
        continue;
      }
      ids.push(e.id);
      if (ids.length >= limit) break;
    }
    return ids;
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
  const schedule = options.schedule ?? ((next) => setTimeout(next, 0));
  const index = new ProductIndex();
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
