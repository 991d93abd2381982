// A small shop for the catalogue and sales tests: a migrated database, a
// manager and a cashier, and calls through the real dispatch.
import { openDatabase, runMigrations, type Database } from "../../core/db";
import { dispatch, registerOperations } from "../../core/ops";
import type { Actor } from "../../core/base";
import { catalogOperations } from "../catalog/operations";
import { salesOperations } from "./operations";

registerOperations(catalogOperations);
registerOperations(salesOperations);

export interface Shop {
  db: Database;
  manager: Actor;
  cashier: Actor;
  /** The clock every call sees; tests move it. */
  now: Date;
  /** Calls an operation as the manager, or as `actor`. */
  call<T = any>(name: string, arg?: unknown, actor?: Actor): Promise<T>;
  /** Creates a product as the manager; name and price default. */
  product(input?: Record<string, unknown>): Promise<{ id: number; stock_qty: number; [key: string]: unknown }>;
  count(table: string, where?: string): Promise<number>;
}

async function addUser(db: Database, username: string, role: Actor["role"]): Promise<Actor> {
  const { lastId } = await db.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES (?, ?, '!', ?)",
    [username, username.toUpperCase(), role],
  );
  return { id: lastId, username, display_name: username.toUpperCase(), role, active: 1 };
}

export async function openShop(): Promise<Shop> {
  const db = await openDatabase();
  await runMigrations(db);
  const manager = await addUser(db, "mona", "manager");
  const cashier = await addUser(db, "karim", "cashier");
  let made = 0;
  const shop: Shop = {
    db,
    manager,
    cashier,
    now: new Date("2025-03-01T08:00:00.000Z"),
    call: (name, arg, actor = manager) => dispatch(db, { actor, clock: () => shop.now }, name, arg) as Promise<any>,
    product: (input = {}) => shop.call("createProduct", { name: `Item ${++made}`, price_sell: 1000, ...input }),
    count: async (table, where = "1") =>
      ((await db.get<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`))!.n),
  };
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
