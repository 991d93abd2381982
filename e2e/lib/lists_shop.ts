// A shop whose lists are as full as a real one's: long Arabic and English
// names, categories, a service, sales with returns and a void, purchases,
// expenses with long notes, customers and suppliers with long names.
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { dispatch } from "../../web/src/core/ops";
import type { Actor } from "../../web/src/core/base/roles";
import "../../web/src/api";
import { computeCartTotals } from "../../web/src/core/units";
import { setupFirstManager } from "../../web/src/services/users";
import { MANAGER } from "./shop_fixture";

export const LONG_PRODUCT = { name: "Almarai Full Fat Fresh Milk with Vitamins 2 Litres Family Pack", name_ar: "حليب المراعي الطازج كامل الدسم بالفيتامينات عبوة عائلية ٢ لتر" };
export const LONG_CUSTOMER = "Mohammed bin Abdullah bin Salim Al-Balushi Trading and Contracting LLC";

/** `settings`: shop settings saved last (names in the interface's language, receipt names…). */
export async function listsShop(now = new Date(), settings?: Record<string, unknown>): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  let at = new Date(now.getTime() - 3 * 86_400_000);
  const clock = () => at;
  const manager: Actor = await setupFirstManager(db, clock, { ...MANAGER, shopName: "محلات الخليج للمواد الغذائية والاستهلاكية بالجملة والتجزئة" });
  const call = (name: string, arg?: unknown) => dispatch(db, { actor: manager, clock }, name, arg) as Promise<any>;
  const id = (p: any): number => (typeof p === "number" ? p : p.id);

  const dairy = id(await call("saveCategory", { name: "Dairy, Eggs and Chilled Breakfast Products", name_ar: "الألبان والبيض ومنتجات الإفطار المبردة" }));
  const milk = id(
    await call("createProduct", {
      ...LONG_PRODUCT, barcode: "6281007012345", category_id: dairy, unit: "pcs", price_sell: 1_234_500, price_cost: 1_000_000,
      vat_rate: 500, opening_qty: 1_200_000, low_stock_threshold: 5000, warranty_months: 12,
    }),
  );
  const rice = id(await call("createProduct", { name: "Basmati Rice", name_ar: "أرز بسمتي", unit: "kg", price_sell: 650, price_cost: 480, vat_rate: 0, opening_qty: 12_500 }));
  await call("createProduct", { name: "Phone repair", name_ar: "صيانة هاتف", unit: "service", price_sell: 15_000, vat_rate: 500 });
  for (let i = 1; i <= 12; i++) {
    await call("createProduct", { name: `Item ${i}`, name_ar: `صنف رقم ${i}`, unit: "pcs", price_sell: 100 * i, price_cost: 50 * i, vat_rate: 500, opening_qty: 3000 * i });
  }
  const customer = id(await call("saveParty", { kind: "customer", input: { name: LONG_CUSTOMER, phone: "99112233" } }));
  await call("saveParty", { kind: "customer", input: { name: "عبدالرحمن بن سعيد بن ناصر الحارثي للتجارة", phone: "+968 9123 4567" } });
  const supplier = id(await call("saveParty", { kind: "supplier", input: { name: "شركة الخليج المتحدة لتوزيع المواد الغذائية والمشروبات ش.م.م", phone: "24567890" } }));

  const sell = async (lines: { productId: number; qty: number }[], customerId: number | null) => {
    const rows = await Promise.all(
      lines.map(async (l) => {
        const p = await db.get<{ price_sell: number; vat_rate: number }>("SELECT price_sell, vat_rate FROM products WHERE id = ?", [l.productId]);
        return { qty: l.qty, unitPrice: p!.price_sell, vatRate: p!.vat_rate, discount: 0 };
      }),
    );
    return call("checkout", { lines, customerId, payments: [{ method: "cash", amount: computeCartTotals(rows, 0).total }] });
  };

  at = new Date(now.getTime() - 120_000);
  const big = await sell([{ productId: milk, qty: 3000 }, { productId: rice, qty: 2500 }], customer);
  await call("createReturn", { originalId: big.id, lines: [{ productId: milk, qty: 1000 }], refundMethod: "cash" });
  const voided = await sell([{ productId: rice, qty: 1000 }], null);
  await call("voidInvoice", { id: voided.id, reason: "Wrong item scanned" });
  await sell([{ productId: milk, qty: 1000 }], null);

  await call("createPurchase", {
    supplierId: supplier,
    lines: [{ productId: milk, qty: 100_000, unitCost: 1_000_000, expiry: null }],
    paid: 100_000_000,
    notes: null,
    updateCost: false,
  });
  await call("addExpense", { category: "maintenance", amount: 48_200, notes: "إصلاح مكيف المستودع الخلفي وتغيير الفلاتر وتنظيف مجاري التصريف بالكامل" });
  await call("addExpense", { category: "utilities", amount: 1_234_567, notes: "Electricity and water bill for the main shop and the back store, February" });

  if (settings) await call("saveSettings", settings);
  const image = await db.snapshot();
  await db.close();
  return image;
}
