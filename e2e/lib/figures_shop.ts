// A shop with a few business days of sales, a return, an expense and a closed
// shift, made in Node with the real core through the operation table.
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { dispatch } from "../../web/src/core/ops";
import { addDays, businessDay, dayBounds } from "../../web/src/core/units";
import type { Actor } from "../../web/src/core/base/roles";
import "../../web/src/api";
import { computeCartTotals } from "../../web/src/core/units";
import { setupFirstManager } from "../../web/src/services/users";
import { MANAGER } from "./shop_fixture";

export interface FiguresShop {
  image: Uint8Array;
  today: string;
  /** The core's answer for a range, from the same image. */
  reports(fromDay: string, toDay: string): Promise<any>;
  /** The dashboard's figures as the core gives them today. */
  dashboard(): Promise<any>;
  shifts(): Promise<any[]>;
}

/** Noon of a business day, as the clock of an operation. */
function noonOf(day: string, minutes = 0): Date {
  return new Date(Date.parse(dayBounds(day)[0]) + (8 * 60 + minutes) * 60_000);
}

export async function figuresShop(now = new Date()): Promise<FiguresShop> {
  const db = await openDatabase();
  await runMigrations(db);
  let at = noonOf(addDays(businessDay(now), -3));
  const clock = () => at;
  const manager: Actor = await setupFirstManager(db, clock, { ...MANAGER, shopName: "متجر الأرقام" });
  const call = (name: string, arg?: unknown) => dispatch(db, { actor: manager, clock }, name, arg) as Promise<any>;

  const tea = await call("createProduct", { name: "Tea", name_ar: "شاي", unit: "pcs", price_sell: 1250, price_cost: 800, vat_rate: 500, opening_qty: 40000, low_stock_threshold: 5000 });
  const rice = await call("createProduct", { name: "Rice", name_ar: "أرز", unit: "kg", price_sell: 600, price_cost: 450, vat_rate: 0, opening_qty: 3000, low_stock_threshold: 5000 });
  const teaId = typeof tea === "number" ? tea : tea.id;
  const riceId = typeof rice === "number" ? rice : rice.id;

  const today = businessDay(now);
  // Each sale is paid exactly by its method; the cash sale hands back change.
  const sell = async (day: string, minutes: number, lines: { productId: number; qty: number }[], method: string) => {
    at = noonOf(day, minutes);
    const quote = await totalOf(lines);
    const amount = method === "cash" ? quote + 2000 : quote;
    return call("checkout", { lines, payments: [{ method, amount }] });
  };
  const totalOf = async (lines: { productId: number; qty: number }[]) => {
    const rows = await Promise.all(
      lines.map(async (l) => {
        const p = await db.get<{ price_sell: number; vat_rate: number }>("SELECT price_sell, vat_rate FROM products WHERE id = ?", [l.productId]);
        return { qty: l.qty, unitPrice: p!.price_sell, vatRate: p!.vat_rate, discount: 0 };
      }),
    );
    return computeCartTotals(rows, 0).total;
  };

  const d2 = addDays(today, -2);
  const d1 = addDays(today, -1);
  await sell(d2, 0, [{ productId: teaId, qty: 2000 }], "cash");
  const big = await sell(d2, 30, [{ productId: teaId, qty: 3000 }, { productId: riceId, qty: 2500 }], "card");
  at = noonOf(d1, 10);
  await call("createReturn", { originalId: big.id, lines: [{ productId: teaId, qty: 1000 }], refundMethod: "cash" });
  await call("addExpense", { category: "rent", amount: 1500 });
  at = noonOf(today, 0);
  await call("openShift", 5000);
  await sell(today, 5, [{ productId: teaId, qty: 4000 }], "cash");
  await sell(today, 10, [{ productId: riceId, qty: 1250 }], "mobile");
  at = noonOf(today, 12);
  await call("drawerMove", { direction: "in", amount: 500, reason: "Coins" });
  await call("drawerMove", { direction: "out", amount: 300, reason: "Taxi", expenseCategory: "transport" });
  await dispatch(db, { actor: manager, clock, local: true }, "openDrawer");
  at = noonOf(today, 20);
  await call("closeShift", 9700);
  at = noonOf(today, 25);
  await call("openShift", 1000);
  await call("drawerMove", { direction: "in", amount: 250, reason: "Change" });

  const image = await db.snapshot();
  return {
    image,
    today,
    reports: (fromDay, toDay) => call("reports", { fromDay, toDay }),
    dashboard: () => {
      const week = { fromDay: addDays(today, -6), toDay: today };
      return call("dashboard", { today: { fromDay: today, toDay: today }, week, month: { fromDay: `${today.slice(0, 8)}01`, toDay: today } });
    },
    shifts: () => call("listShifts"),
  };
}
