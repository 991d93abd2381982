// A shop for the document screens: sales on several days (one long ago under a
// one-month warranty), a customer, an expense of a category no longer listed.
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { dispatch } from "../../web/src/core/ops";
import type { Actor } from "../../web/src/core/base/roles";
import "../../web/src/api";
import { computeCartTotals } from "../../web/src/core/units";
import { setupFirstManager } from "../../web/src/services/users";
import { MANAGER } from "./shop_fixture";

export interface DocumentsShop {
  image: Uint8Array;
  /** The number of the sale made 40 days ago. */
  oldSale: string;
  /** The number of today's sale of 2 pieces, 1 of them returned. */
  returnedSale: string;
  /** The number of that sale's return. */
  returnNumber: string;
}

export async function documentsShop(now = new Date()): Promise<DocumentsShop> {
  const db = await openDatabase();
  await runMigrations(db);
  let at = new Date(now.getTime() - 40 * 86_400_000);
  const clock = () => at;
  const manager: Actor = await setupFirstManager(db, clock, { ...MANAGER, shopName: "متجر المستندات" });
  const call = (name: string, arg?: unknown) => dispatch(db, { actor: manager, clock }, name, arg) as Promise<any>;

  const phone = await call("createProduct", { name: "Phone", name_ar: "هاتف", unit: "pcs", price_sell: 50_000, price_cost: 40_000, vat_rate: 500, opening_qty: 20_000, warranty_months: 1 });
  const cable = await call("createProduct", { name: "Cable", unit: "pcs", price_sell: 1_500, price_cost: 900, vat_rate: 0, opening_qty: 50_000, warranty_months: 12 });
  const id = (p: any) => (typeof p === "number" ? p : p.id);
  const customer = await call("saveParty", { kind: "customer", input: { name: "Badr Al Harthy", phone: "99112233" } });
  await call("saveParty", { kind: "customer", input: { name: "Old Customer", phone: "99000000" } });

  const sell = async (lines: { productId: number; qty: number }[], customerId: number | null = null) => {
    const rows = await Promise.all(
      lines.map(async (l) => {
        const p = await db.get<{ price_sell: number; vat_rate: number }>("SELECT price_sell, vat_rate FROM products WHERE id = ?", [l.productId]);
        return { qty: l.qty, unitPrice: p!.price_sell, vatRate: p!.vat_rate, discount: 0 };
      }),
    );
    const total = computeCartTotals(rows, 0).total;
    return call("checkout", { lines, customerId, payments: [{ method: "cash", amount: total }] });
  };

  const old = await sell([{ productId: id(phone), qty: 1000 }], customer);
  at = new Date(now.getTime() - 60_000);
  const today = await sell([{ productId: id(cable), qty: 2000 }, { productId: id(phone), qty: 1000 }], customer);
  const ret = await call("createReturn", { originalId: today.id, lines: [{ productId: id(cable), qty: 1000 }], refundMethod: "cash" });
  await call("addExpense", { category: "fuel", amount: 2500, notes: "Van" });
  // A delivery paid out of the manager's drawer, recorded as an expense too.
  await call("openShift", 10000);
  await call("drawerMove", { direction: "out", amount: 1200, reason: "Water delivery", expenseCategory: "supplies" });

  const image = await db.snapshot();
  await db.close();
  return { image, oldSale: old.number, returnedSale: today.number, returnNumber: ret.number };
}
