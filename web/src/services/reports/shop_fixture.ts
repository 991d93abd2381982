// A small shop in a real in-memory database, for the tests of the back-office
// services: users, products, and documents written straight into the tables.
import type { Actor, Role } from "../../core/base";
import { openDatabase, runMigrations } from "../../core/db";
import type { Database, SqlValue } from "../../core/db";
import { dispatch, registerOperations } from "../../core/ops";
import { partiesOperations } from "../parties/operations";
import { purchasesOperations } from "../purchases/operations";
import { shiftsOperations } from "../shifts/operations";

export interface Shop {
  db: Database;
  manager: Actor;
  cashier: Actor;
  /** The clock every call sees; tests move it. */
  now: { at: string };
  call<T = any>(actor: Actor, name: string, arg?: unknown): Promise<T>;
  addUser(role: Role, name: string): Promise<Actor>;
  addProduct(p?: Partial<ProductSeed>): Promise<number>;
  addInvoice(doc: InvoiceSeed): Promise<number>;
  one<T = any>(sql: string, params?: SqlValue[]): Promise<T>;
  all<T = any>(sql: string, params?: SqlValue[]): Promise<T[]>;
  exec(sql: string, params?: SqlValue[]): Promise<void>;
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
  lines?: LineSeed[];
  payments?: { method: string; amount: number }[];
}

let documents = 0;

export async function openShop(at = "2025-03-01T08:00:00.000Z"): Promise<Shop> {
  for (const set of [partiesOperations, purchasesOperations, shiftsOperations]) {
    registerOperations(set);
  }
  const db = await openDatabase();
  await runMigrations(db);
  const now = { at };
  let skus = 0;

  const exec = async (sql: string, params: SqlValue[] = []) => {
    await db.run(sql, params);
  };
  const addUser = async (role: Role, name: string): Promise<Actor> => {
    const { lastId } = await db.run(
      "INSERT INTO users (username, display_name, password_hash, role) VALUES (?, ?, '!', ?)",
      [name.toLowerCase(), name, role],
    );
    return { id: lastId, username: name.toLowerCase(), display_name: name, role, active: 1 };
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
    const { lastId } = await db.run(
      `INSERT INTO invoices (number, kind, original_invoice_id, user_id, subtotal, discount, vat_total, total, paid, status, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        `${kind === "sale" ? "INV" : "RET"}-T-${documents}`,
        kind,
        doc.originalId ?? null,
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
    for (const l of doc.lines ?? []) {
      const unitPrice = l.unitPrice ?? 0;
      await db.run(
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
      await db.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (?, ?, ?)", [
        lastId,
        p.method,
        p.amount,
      ]);
    }
    return lastId;
  };

  return {
    db,
    manager: await addUser("manager", "Maryam"),
    cashier: await addUser("cashier", "Salim"),
    now,
    call: (actor, name, arg) => dispatch(db, { actor, clock: () => new Date(now.at) }, name, arg) as Promise<any>,
    addUser,
    addProduct,
    addInvoice,
    one: async (sql, params = []) => (await db.get(sql, params)) as any,
    all: async (sql, params = []) => (await db.all(sql, params)) as any[],
    exec,
  };
}
