// The one test shop: a migrated in-memory database with users, a movable
// clock, and operations called by name through the real dispatch.
import "../api";
import type { OpName, OpResult } from "../api";
import type { Actor, Role } from "../core/base";
import { closeNewInvoices, openDatabase, openNewInvoice, runMigrations } from "../core/db";
import type { Database, OpenOptions, SqlValue } from "../core/db";
import { dispatch, dispatchStation } from "../core/ops";
import { hashPassword } from "../services/users/password_hash";

export interface UserSeed {
  username: string;
  role: Role;
  /** Without one the account has no usable password ("!"). */
  password?: string;
  display_name?: string;
  active?: number;
}

export interface ProductSeed {
  sku: string;
  name: string;
  name_ar: string | null;
  unit: string;
  price_sell: number;
  price_cost: number;
  vat_rate: number;
  stock_qty: number;
  low_stock_threshold: number;
  active: number;
}

export interface LineSeed {
  productId: number;
  qty: number;
  unitPrice?: number;
  unitCost?: number;
  vatRate?: number;
  vatAmount?: number;
  discount?: number;
  /** Net after discounts; defaults to qty × unitPrice / 1000. */
  lineTotal?: number;
}

export interface InvoiceSeed {
  kind?: "sale" | "return";
  user: Actor;
  at: string;
  total: number;
  vat?: number;
  discount?: number;
  status?: "completed" | "void";
  originalId?: number;
  customerId?: number;
  lines?: LineSeed[];
  payments?: { method: string; amount: number }[];
}

export interface ShopOptions {
  /** The users to create in place of the manager "mona" and the cashier "karim". */
  users?: UserSeed[];
  /** The clock's start. */
  at?: string;
  /** Passed to the database handle (onWrite…). */
  database?: OpenOptions;
}

export interface Shop {
  db: Database;
  /** The first manager and the first cashier among the users, when there are any. */
  manager: Actor;
  cashier: Actor;
  /** Every created user by user name. */
  actors: Record<string, Actor>;
  /** The instant every call sees; tests move it. */
  now: Date;
  clock: () => Date;
  /** Calls an operation as the manager, or as `actor`. */
  call<N extends OpName>(name: N, arg?: unknown, actor?: Actor): Promise<OpResult<N>>;
  /** Calls one of the station's own operations (sign-in, setup, daily summaries). */
  station<N extends OpName>(name: N, arg?: unknown): Promise<OpResult<N>>;
  /** A user named `name` (its user name in lower case). */
  addUser(role: Role, name: string, seed?: Partial<UserSeed>): Promise<Actor>;
  /** Creates a product through createProduct as the manager; name and price default. */
  product(input?: Record<string, unknown>): Promise<OpResult<"createProduct">>;
  /** Writes a product row straight into the table. */
  addProduct(p?: Partial<ProductSeed>): Promise<number>;
  /** Writes a document with its lines and payments straight into the tables. */
  addInvoice(doc: InvoiceSeed): Promise<number>;
  one<T = any>(sql: string, params?: SqlValue[]): Promise<T>;
  all<T = any>(sql: string, params?: SqlValue[]): Promise<T[]>;
  exec(sql: string, params?: SqlValue[]): Promise<void>;
  count(table: string, where?: string): Promise<number>;
}

const DEFAULT_USERS: UserSeed[] = [
  { username: "mona", display_name: "Mona", role: "manager" },
  { username: "karim", display_name: "Karim", role: "cashier" },
];

let documents = 0;

export async function openShop(options: ShopOptions = {}): Promise<Shop> {
  const db = await openDatabase(options.database);
  await runMigrations(db);
  let skus = 0;
  let made = 0;

  const addUser = async (role: Role, name: string, seed: Partial<UserSeed> = {}): Promise<Actor> => {
    const hash = seed.password === undefined ? "!" : await hashPassword(seed.password);
    const username = name.toLowerCase();
    const display = seed.display_name ?? name;
    const active = seed.active ?? 1;
    const { lastId } = await db.run(
      "INSERT INTO users (username, display_name, password_hash, role, active) VALUES (?, ?, ?, ?, ?)",
      [username, display, hash, role, active],
    );
    const actor: Actor = { id: lastId, username, display_name: display, role, active };
    shop.actors[username] = actor;
    return actor;
  };

  const addProduct = async (p: Partial<ProductSeed> = {}): Promise<number> => {
    skus += 1;
    const { lastId } = await db.run(
      `INSERT INTO products (sku, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold, active)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        p.sku ?? `T${skus}`,
        p.name ?? `Product ${skus}`,
        p.name_ar ?? null,
        p.unit ?? "pcs",
        p.price_sell ?? 1000,
        p.price_cost ?? 0,
        p.vat_rate ?? 0,
        p.stock_qty ?? 0,
        p.low_stock_threshold ?? 0,
        p.active ?? 1,
      ],
    );
    return lastId;
  };

  const addInvoice = async (doc: InvoiceSeed): Promise<number> => {
    documents += 1;
    const kind = doc.kind ?? "sale";
    // One transaction, as the core writes a document: its lines go only under it.
    return db.tx(async (q) => {
      const { lastId } = await q.run(
        `INSERT INTO invoices (number, kind, original_invoice_id, customer_id, user_id, subtotal, discount, vat_total, total, paid, status, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        [
          `${kind === "sale" ? "INV" : "RET"}-T-${documents}`,
          kind,
          doc.originalId ?? null,
          doc.customerId ?? null,
          doc.user.id,
          doc.total - (doc.vat ?? 0) + (doc.discount ?? 0),
          doc.discount ?? 0,
          doc.vat ?? 0,
          doc.total,
          doc.total,
          doc.status ?? "completed",
          doc.at,
        ],
      );
      await openNewInvoice(q, lastId);
      for (const l of doc.lines ?? []) {
        const unitPrice = l.unitPrice ?? 0;
        await q.run(
          `INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, unit_cost, discount, vat_rate, vat_amount, line_total)
           VALUES (?, ?, 'line', ?, ?, ?, ?, ?, ?, ?)`,
          [
            lastId,
            l.productId,
            l.qty,
            unitPrice,
            l.unitCost ?? 0,
            l.discount ?? 0,
            l.vatRate ?? 0,
            l.vatAmount ?? 0,
            l.lineTotal ?? Math.round((l.qty * unitPrice) / 1000),
          ],
        );
      }
      for (const p of doc.payments ?? [{ method: "cash", amount: doc.total }]) {
        await q.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (?, ?, ?)", [
          lastId,
          p.method,
          p.amount,
        ]);
      }
      await closeNewInvoices(q);
      return lastId;
    });
  };

  const shop: Shop = {
    db,
    manager: undefined as unknown as Actor,
    cashier: undefined as unknown as Actor,
    actors: {},
    now: new Date(options.at ?? "2025-03-01T08:00:00.000Z"),
    clock: () => shop.now,
    call: (name, arg, actor = shop.manager) =>
      dispatch(db, { actor, clock: shop.clock }, name, arg) as Promise<OpResult<typeof name>>,
    station: (name, arg) => dispatchStation(db, shop.clock, name, arg) as Promise<OpResult<typeof name>>,
    addUser,
    product: (input = {}) => shop.call("createProduct", { name: `Item ${++made}`, price_sell: 1000, ...input }),
    addProduct,
    addInvoice,
    one: async <T>(sql: string, params: SqlValue[] = []) => (await db.get(sql, params)) as T,
    all: async <T>(sql: string, params: SqlValue[] = []) => (await db.all(sql, params)) as T[],
    exec: async (sql, params = []) => {
      await db.run(sql, params);
    },
    count: async (table, where = "1") => (await db.get<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`))!.n,
  };
  for (const user of options.users ?? DEFAULT_USERS) {
    const actor = await addUser(user.role, user.username, user);
    if (user.role === "manager") shop.manager ??= actor;
    if (user.role === "cashier") shop.cashier ??= actor;
  }
  return shop;
}

/** The application error code a promise fails with ("" when it fails otherwise, "ok" when it succeeds). */
export async function codeOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
    return "ok";
  } catch (error) {
    return (error as { code?: string }).code ?? "";
  }
}

/** The audit entries about users and the database, oldest first. */
export function userAuditActions(db: Database): Promise<{ action: string; user_id: number | null; diff: string | null }[]> {
  return db.all("SELECT action, user_id, diff FROM audit_log WHERE entity IN ('user', 'database') ORDER BY id");
}

/** Waits until `check` holds, trying every few milliseconds; fails after `timeoutMs`. */
export async function waitFor(check: () => boolean | Promise<boolean>, timeoutMs = 3000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error("timed out waiting for a condition");
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
