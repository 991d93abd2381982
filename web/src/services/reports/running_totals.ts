// Running totals of the report figures, kept in the image beside the
// documents (tables and triggers named "rt_…", outside the numbered schema):
// per business day, per day and payment method, per day and VAT rate, per
// month and product. Triggers on every write path keep them current in the
// same transaction as the change, whichever handle writes. Built once from
// the stored rows, in short slices, oldest id first; a start finds them
// ready. A row counts in a trigger only once the build has passed its id
// (or when it is newer than the build), so no row is counted twice or
// missed. `RT_VERSION` marks their definitions: an image whose marker
// differs has them dropped and built again, and a restored image never
// brings its own (core/db/restored_image.ts).
import { nextTurn, registerDerivedObjects } from "../../core/db";
import type { Database, Query } from "../../core/db";
import { businessDaySql, lineAmountSql } from "../../core/units";

/** The business day of a stored timestamp (UTC+4). */
const dayOf = businessDaySql;
/**
 * Only a timestamp in the one stored form orders by its text as by its time,
 * which is what the plain queries compare; any other keeps the totals unused.
 */
const canonical = (at: string) => `strftime('%Y-%m-%dT%H:%M:%fZ', ${at}) IS ${at}`;
const SIGN = "(CASE WHEN i.kind = 'sale' THEN 1 ELSE -1 END)";
const LINE_COST = lineAmountSql("it.qty * it.unit_cost");

/** The tables whose rows the build folds in, each with its progress columns in `rt_state`. */
const SOURCES = ["invoices", "expenses", "customer_payments", "supplier_payments", "drawer_moves"] as const;
type Source = (typeof SOURCES)[number];

/** The definitions' version: change it with any change of the tables, triggers or what they count. */
export const RT_VERSION = 1;

const TABLES = `
CREATE TABLE rt_state (
  one INTEGER PRIMARY KEY CHECK (one = 1),
  version INTEGER NOT NULL,
  ${SOURCES.map((s) => `${s}_done INTEGER NOT NULL, ${s}_top INTEGER NOT NULL`).join(",\n  ")},
  odd INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE rt_day (
  day TEXT PRIMARY KEY,
  invoices INTEGER NOT NULL DEFAULT 0, returns INTEGER NOT NULL DEFAULT 0,
  gross INTEGER NOT NULL DEFAULT 0, refunds INTEGER NOT NULL DEFAULT 0,
  vat INTEGER NOT NULL DEFAULT 0, discounts INTEGER NOT NULL DEFAULT 0,
  revenue INTEGER NOT NULL DEFAULT 0, cogs INTEGER NOT NULL DEFAULT 0,
  collections INTEGER NOT NULL DEFAULT 0, cash_collections INTEGER NOT NULL DEFAULT 0,
  supplier_payments INTEGER NOT NULL DEFAULT 0, cash_supplier_payments INTEGER NOT NULL DEFAULT 0,
  expenses INTEGER NOT NULL DEFAULT 0,
  drawer_in INTEGER NOT NULL DEFAULT 0, drawer_out INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE rt_day_method (
  day TEXT NOT NULL, method TEXT NOT NULL, amount INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY (day, method)
) WITHOUT ROWID;
CREATE TABLE rt_day_rate (
  day TEXT NOT NULL, vat_rate INTEGER NOT NULL, taxable INTEGER NOT NULL, vat INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY (day, vat_rate)
) WITHOUT ROWID;
CREATE TABLE rt_month_product (
  month TEXT NOT NULL, product_id INTEGER NOT NULL, qty INTEGER NOT NULL, revenue INTEGER NOT NULL, cogs INTEGER NOT NULL,
  PRIMARY KEY (month, product_id)
) WITHOUT ROWID;
-- A month's products by revenue, for its best sellers without reading them all.
CREATE INDEX rt_month_product_rank ON rt_month_product (month, revenue DESC);
`;

/** INSERT … SELECT that adds to existing rows of `table` (keyed by `key`). */
function upsert(table: string, key: string[], columns: string[], select: string): string {
  return `INSERT INTO ${table} (${[...key, ...columns].join(", ")}) ${select}
ON CONFLICT (${key.join(", ")}) DO UPDATE SET ${columns.map((c) => `${c} = ${c} + excluded.${c}`).join(", ")}`;
}

/** Whether row `id` of `source` is in the totals' reach: already passed by the build, or newer than it. */
const counted = (source: Source, id: string) =>
  `EXISTS (SELECT 1 FROM rt_state WHERE ${id} <= ${source}_done OR ${id} > ${source}_top)`;

/** Where a fold reads invoices (as alias i) and how it gets their business day. */
interface Invoices {
  from: string;
  day: string;
  /** How the lines and payments join: CROSS JOIN keeps the batch the outer loop. */
  join: string;
}
const STORED: Invoices = { from: "invoices i", day: dayOf("i.created_at"), join: "JOIN" };
/** The build's scratch batch (TEMP, never stored): completed invoices of a range of ids with their day worked out once. */
const BATCH_TABLE =
  "CREATE TEMP TABLE IF NOT EXISTS rt_batch (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, total INTEGER NOT NULL, vat_total INTEGER NOT NULL, discount INTEGER NOT NULL, day TEXT NOT NULL)";
const BATCH: Invoices = { from: "rt_batch i", day: "i.day", join: "CROSS JOIN" };

/**
 * The statements that add (m = 1) or take away (m = −1) the invoices matching
 * `where` (on alias i): the documents, their lines, their payments.
 */
function foldInvoices(src: Invoices, where: string, m: number): string[] {
  return [
    upsert(
      "rt_day",
      ["day"],
      ["invoices", "returns", "gross", "refunds", "vat", "discounts"],
      `SELECT ${src.day} AS d, ${m} * SUM(i.kind = 'sale'), ${m} * SUM(i.kind <> 'sale'),
        ${m} * SUM(CASE WHEN i.kind = 'sale' THEN i.total ELSE 0 END), ${m} * SUM(CASE WHEN i.kind = 'sale' THEN 0 ELSE i.total END),
        ${m} * SUM(${SIGN} * i.vat_total), ${m} * SUM(${SIGN} * i.discount)
       FROM ${src.from} WHERE ${where} GROUP BY d`,
    ),
    ...foldLines(src, where, m),
    foldPayments(src, where, m),
  ];
}

/** The lines matching `where` (aliases i, it). */
function foldLines(src: Invoices, where: string, m: number): string[] {
  const from = `FROM ${src.from} ${src.join} invoice_items it ON it.invoice_id = i.id WHERE ${where}`;
  return [
    upsert(
      "rt_day",
      ["day"],
      ["revenue", "cogs"],
      `SELECT ${src.day} AS d, ${m} * SUM(${SIGN} * it.line_total), ${m} * SUM(${SIGN} * ${LINE_COST})
       ${from} GROUP BY d`,
    ),
    upsert(
      "rt_day_rate",
      ["day", "vat_rate"],
      ["taxable", "vat", "n"],
      `SELECT ${src.day} AS d, it.vat_rate, ${m} * SUM(${SIGN} * it.line_total), ${m} * SUM(${SIGN} * it.vat_amount), ${m} * COUNT(*)
       ${from} GROUP BY d, it.vat_rate`,
    ),
    upsert(
      "rt_month_product",
      ["month", "product_id"],
      ["qty", "revenue", "cogs"],
      `SELECT substr(${src.day}, 1, 7) AS mo, it.product_id, ${m} * SUM(${SIGN} * it.qty),
        ${m} * SUM(${SIGN} * it.line_total), ${m} * SUM(${SIGN} * ${LINE_COST})
       ${from} GROUP BY mo, it.product_id`,
    ),
  ];
}

function foldPayments(src: Invoices, where: string, m: number): string {
  return upsert(
    "rt_day_method",
    ["day", "method"],
    ["amount", "n"],
    `SELECT ${src.day} AS d, p.method, ${m} * SUM(${SIGN} * p.amount), ${m} * COUNT(*)
     FROM ${src.from} ${src.join} invoice_payments p ON p.invoice_id = i.id WHERE ${where} GROUP BY d, p.method`,
  );
}

/**
 * Customer and supplier payments, expenses and drawer moves, each summed into
 * its own day columns: the whole amount, or only the rows a condition picks.
 */
const SIMPLE: Record<Exclude<Source, "invoices">, { column: string; when?: (row: string) => string }[]> = {
  expenses: [{ column: "expenses" }],
  customer_payments: [{ column: "collections" }, { column: "cash_collections", when: (r) => `${r}.method = 'cash'` }],
  supplier_payments: [
    { column: "supplier_payments" },
    { column: "cash_supplier_payments", when: (r) => `${r}.method = 'cash'` },
  ],
  drawer_moves: [
    { column: "drawer_in", when: (r) => `${r}.direction = 'in'` },
    { column: "drawer_out", when: (r) => `${r}.direction = 'out'` },
  ],
};

/** The amount of `row` that a part of a simple source takes. */
const partAmount = (part: { when?: (row: string) => string }, row: string) =>
  part.when ? `CASE WHEN ${part.when(row)} THEN ${row}.amount ELSE 0 END` : `${row}.amount`;

function foldSimple(source: Exclude<Source, "invoices">, where: string, m: number): string {
  const parts = SIMPLE[source];
  return upsert(
    "rt_day",
    ["day"],
    parts.map((p) => p.column),
    `SELECT ${dayOf("x.created_at")} AS d, ${parts.map((p) => `${m} * SUM(${partAmount(p, "x")})`).join(", ")}
     FROM ${source} x WHERE ${where} AND ${canonical("x.created_at")} GROUP BY d`,
  );
}

const odd = (source: Source, where: string, alias: string) =>
  `UPDATE rt_state SET odd = odd + (SELECT COUNT(*) FROM ${source} ${alias} WHERE ${where} AND NOT (${canonical(`${alias}.created_at`)}))`;

function trigger(name: string, event: string, table: string, when: string, statements: string[]): string {
  return `CREATE TRIGGER ${name} ${event} ON ${table}${when ? ` WHEN ${when}` : ""}
BEGIN
${statements.map((s) => s + ";").join("\n")}
END;`;
}

function triggers(): string[] {
  const out: string[] = [];
  const ofCounted = `i.status = 'completed' AND ${canonical("i.created_at")} AND ${counted("invoices", "i.id")}`;
  const one = (ref: "NEW" | "OLD") => `i.id = ${ref}.id AND ${ofCounted}`;
  out.push(
    // A new invoice has no lines or payments yet: they are counted as they are inserted.
    trigger("rt_invoice_insert", "AFTER INSERT", "invoices", "NEW.status = 'completed'", [foldInvoices(STORED, one("NEW"), 1)[0]]),
    // Completed → void is the one change a stored invoice allows; any other is
    // taken as a whole: the old row out before the change, the new one in after it.
    trigger("rt_invoice_out", "BEFORE UPDATE", "invoices", "OLD.status = 'completed'", foldInvoices(STORED, one("OLD"), -1)),
    trigger("rt_invoice_in", "AFTER UPDATE", "invoices", "NEW.status = 'completed'", foldInvoices(STORED, one("NEW"), 1)),
    trigger("rt_item_insert", "AFTER INSERT", "invoice_items", "", foldLines(STORED, `it.id = NEW.id AND ${ofCounted}`, 1)),
    trigger("rt_payment_insert", "AFTER INSERT", "invoice_payments", "", [foldPayments(STORED, `p.id = NEW.id AND ${ofCounted}`, 1)]),
  );
  for (const source of SOURCES) {
    // A timestamp in another form leaves the totals unused for good (the plain queries answer).
    const oddWhen = `NOT (${canonical("NEW.created_at")})`;
    out.push(
      trigger(`rt_${source}_odd_insert`, "AFTER INSERT", source, oddWhen, ["UPDATE rt_state SET odd = odd + 1"]),
      trigger(`rt_${source}_odd_update`, "AFTER UPDATE OF created_at", source, oddWhen, ["UPDATE rt_state SET odd = odd + 1"]),
    );
    if (source === "invoices") continue;
    const mine = `x.id = NEW.id AND ${counted(source, "NEW.id")}`;
    out.push(
      trigger(`rt_${source}_insert`, "AFTER INSERT", source, "", [foldSimple(source, mine, 1)]),
      trigger(`rt_${source}_update`, "AFTER UPDATE", source, "", [upsertOld(source), foldSimple(source, mine, 1)]),
      trigger(`rt_${source}_delete`, "AFTER DELETE", source, "", [upsertOld(source)]),
    );
  }
  return out;
}

/** Takes away a changed or deleted row of a simple source, from the trigger's OLD values. */
function upsertOld(source: Exclude<Source, "invoices">): string {
  const parts = SIMPLE[source];
  return upsert(
    "rt_day",
    ["day"],
    parts.map((p) => p.column),
    `SELECT ${dayOf("OLD.created_at")}, ${parts.map((p) => `-(${partAmount(p, "OLD")})`).join(", ")}
     WHERE ${canonical("OLD.created_at")} AND ${counted(source, "OLD.id")}`,
  );
}

/** Whether the totals can answer: built to the end, and every timestamp in the stored form. */
export async function totalsReady(q: Query): Promise<boolean> {
  const installed = await q.get("SELECT 1 AS x FROM sqlite_master WHERE type = 'table' AND name = 'rt_state'");
  if (!installed) return false;
  const row = await q.get<{ ready: number }>(
    `SELECT odd = 0 AND ${SOURCES.map((s) => `${s}_done >= ${s}_top`).join(" AND ")} AS ready FROM rt_state`,
  );
  return row?.ready === 1;
}

const TRIGGER_NAMES = triggers().map((sql) => /^CREATE TRIGGER (\w+)/.exec(sql)![1]);
const TABLE_NAMES = [...TABLES.matchAll(/CREATE (?:TABLE|INDEX) (\w+)/g)].map((m) => m[1]);
registerDerivedObjects(...TABLE_NAMES, ...TRIGGER_NAMES);

/** Drops every running-totals object the image holds, of whatever version (all are named "rt_…"). */
export async function dropRunningTotals(q: Query): Promise<void> {
  const objects = await q.all<{ type: string; name: string }>(
    "SELECT type, name FROM sqlite_master WHERE name LIKE 'rt\\_%' ESCAPE '\\' AND type IN ('trigger', 'table') ORDER BY type = 'table'",
  );
  for (const { type, name } of objects) await q.exec(`DROP ${type === "table" ? "TABLE" : "TRIGGER"} IF EXISTS "${name.replaceAll(`"`, `""`)}"`);
}

/** Whether the image holds the totals of this version, whole: the state row of `RT_VERSION` and every trigger. */
async function installedHere(q: Query): Promise<boolean> {
  if (!(await q.get("SELECT 1 AS x FROM sqlite_master WHERE type = 'table' AND name = 'rt_state'"))) return false;
  const state = await q.get<{ version: unknown }>("SELECT * FROM rt_state");
  if (state?.version !== RT_VERSION) return false;
  const found = await q.get<{ n: number }>("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rt\\_%' ESCAPE '\\'");
  return found?.n === TRIGGER_NAMES.length;
}

/** Creates the tables and triggers in the image, in place of any of another version; false when they are there already. */
async function install(q: Query): Promise<boolean> {
  await q.exec(BATCH_TABLE);
  if (await installedHere(q)) return false;
  await dropRunningTotals(q);
  await q.exec(TABLES + triggers().join("\n"));
  await q.run(
    `INSERT INTO rt_state (one, version, ${SOURCES.map((s) => `${s}_done, ${s}_top`).join(", ")})
     VALUES (1, ${RT_VERSION}, ${SOURCES.map((s) => `0, (SELECT COALESCE(MAX(id), 0) FROM ${s})`).join(", ")})`,
  );
  return true;
}

/** Folds the next `size` ids of the first unfinished source; false once every source is done. */
async function foldNext(q: Query, size: number): Promise<boolean> {
  const state = (await q.get<Record<string, number>>("SELECT * FROM rt_state"))!;
  const source = SOURCES.find((s) => state[`${s}_done`] < state[`${s}_top`]);
  if (!source) return false;
  const lo = state[`${source}_done`];
  const hi = Math.min(lo + size, state[`${source}_top`]);
  const where = (alias: string) => `${alias}.id > ${lo} AND ${alias}.id <= ${hi}`;
  const statements =
    source === "invoices"
      ? [
          "DELETE FROM rt_batch",
          `INSERT INTO rt_batch SELECT id, kind, total, vat_total, discount, ${dayOf("i.created_at")} FROM invoices i
           WHERE ${where("i")} AND i.status = 'completed' AND ${canonical("i.created_at")}`,
          ...foldInvoices(BATCH, "true", 1),
          odd(source, where("i"), "i"),
        ]
      : [foldSimple(source, where("x"), 1), odd(source, where("x"), "x")];
  for (const sql of statements) await q.run(sql);
  await q.run(`UPDATE rt_state SET ${source}_done = ?`, [hi]);
  return true;
}

export interface BuildOptions {
  /** How long one slice may hold the database, in ms. */
  sliceMs?: number;
  /** Schedules the next slice (the next turn of the event loop by default). */
  schedule?: (next: () => void) => void;
}

/**
 * Installs the totals and folds in what is already stored, one short
 * transaction at a time, each sized to take about `sliceMs`. Resolves once
 * built, or quietly when the database closes first. A second call for the
 * same database waits for the first build.
 */
export function buildRunningTotals(db: Database, options: BuildOptions = {}): Promise<void> {
  let build = builds.get(db.connection);
  if (!build) {
    build = foldStored(db, options);
    builds.set(db.connection, build);
  }
  return build;
}

/** One build per open database: a second call waits for the first. */
const builds = new WeakMap<object, Promise<void>>();

async function foldStored(db: Database, options: BuildOptions): Promise<void> {
  const sliceMs = options.sliceMs ?? 5;
  const schedule = options.schedule ?? nextTurn;
  let size = 200;
  try {
    // Stored rows change in every slice: each is an ordinary transaction, saved as any other.
    await db.tx(install);
    for (;;) {
      await new Promise<void>((resolve) => schedule(resolve));
      const started = performance.now();
      if (!(await db.tx((q) => foldNext(q, size)))) return;
      const took = Math.max(performance.now() - started, 0.1);
      size = Math.max(20, Math.min(50_000, Math.round((size * sliceMs) / took)));
    }
  } catch (error) {
    if (error instanceof Error && error.message === "database is closed") return;
    throw error;
  }
}

/** The session start: build in the background; a failure leaves the plain queries answering. */
export function startRunningTotals(db: Database): void {
  buildRunningTotals(db).catch((error: unknown) => console.error("running totals failed", error));
}
