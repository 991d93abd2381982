// A shop ready to sell, made in Node with the real core: the manager and the
// cashier of the shop fixture, categories, and products with the prices and
// units the till's cases need.
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { makeApi } from "../../web/src/api";
import { setupFirstManager } from "../../web/src/services/users";
import { CASHIER, MANAGER } from "./shop_fixture";

export { CASHIER, MANAGER };

/** Barcodes of the fixture's products, by what the cases use them for. */
export const CODES = {
  tea: "6281000000011", // 1.250, pcs, 5% VAT
  rice: "6281000000028", // 0.800 per kg, no VAT, scale code 123
  soap: "6281000000035", // 4.250, pcs, no VAT
  cable: "6281000000042", // 60.000, pcs, no VAT
  cheese: "6281000000059", // 1.005, pcs, no VAT
  bag: "6281000000066", // 5.000, pcs, no VAT
} as const;

/** The label of the fixture's held cart, whose line carries an old price. */
export const HELD_STALE = "old price";
/** The label of a held cart of 30 lines with long names and wide amounts (with `longCart`). */
export const HELD_LONG = "thirty lines";

const LONG_NAMES: [string, string][] = [
  ["Head & Shoulders Anti-Dandruff Shampoo Classic Clean 400 ml", "شامبو هيد آند شولدرز ضد القشرة كلاسيك ٤٠٠ مل"],
  ["Almarai Full Fat Fresh Milk Family Pack 2 litres", "حليب المراعي طازج كامل الدسم عبوة عائلية ٢ لتر"],
  ["Samsung 65-inch Crystal UHD 4K Smart Television", "تلفزيون سامسونج ذكي كريستال ٤ك مقاس ٦٥ بوصة"],
  ["Basmati Rice Extra Long Grain Premium 10 kg bag", "أرز بسمتي حبة طويلة ممتاز كيس ١٠ كيلو"],
  ["Omani Halwa with Saffron and Rose Water 1 kg tin", "حلوى عمانية بالزعفران وماء الورد علبة ١ كيلو"],
];

export interface TillOptions {
  settings?: Record<string, unknown>;
  /** Adds 30 products with long names and the held cart `HELD_LONG` of all of them. */
  longCart?: boolean;
}

export async function tillImage(options: TillOptions = {}): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const manager = await setupFirstManager(db, clock, { ...MANAGER, shopName: "متجر الاختبار" });
  const api = makeApi(db, manager, clock) as unknown as Record<string, (arg?: unknown) => Promise<any>>;
  const call = (name: string, arg?: unknown) => api[name](arg);
  await call("createUser", { ...CASHIER, role: "cashier" });
  const drinks = await call("saveCategory", { name: "Drinks", name_ar: "مشروبات" });
  const food = await call("saveCategory", { name: "Food", name_ar: "أغذية" });
  const product = (p: Record<string, unknown>) => call("createProduct", { vat_rate: 0, opening_qty: 50000, ...p });
  const tea = await product({ name: "Tea", name_ar: "شاي", barcode: CODES.tea, price_sell: 1250, vat_rate: 500, category_id: drinks });
  await product({ name: "Rice", name_ar: "أرز", barcode: CODES.rice, scale_code: "123", price_sell: 800, unit: "kg", category_id: food });
  await product({ name: "Soap", name_ar: "صابون", barcode: CODES.soap, price_sell: 4250 });
  await product({ name: "Cable", name_ar: "كيبل", barcode: CODES.cable, price_sell: 60000 });
  await product({ name: "Cheese", name_ar: "جبن", barcode: CODES.cheese, price_sell: 1005, category_id: food, low_stock_threshold: 50000 });
  await product({ name: "Bag", name_ar: "حقيبة", barcode: CODES.bag, price_sell: 5000 });
  await call("createProduct", { name: "Gift wrap", name_ar: "تغليف هدايا", unit: "service", price_sell: 500, vat_rate: 0 });
  // Held while tea still sold at 1.000 without VAT.
  const staleLine = { productId: tea.id, name: "شاي", unit: "pcs", qty: 2000, unitPrice: 1000, vatRate: 0, discount: 0 };
  await call("holdCart", { label: HELD_STALE, cart: { lines: [staleLine], invoiceDiscount: 0, customer: null } });
  if (options.longCart) {
    const lines = [];
    for (let i = 0; i < 30; i++) {
      const [name, name_ar] = LONG_NAMES[i % LONG_NAMES.length];
      // Prices from 0.250 to 1,269.000: the widest amounts a small shop sees.
      const price_sell = i % 5 === 2 ? 1_269_000 : 250 + i * 2_375;
      const p = await product({ name: `${name} ${i + 1}`, name_ar: `${name_ar} ${i + 1}`, barcode: `62820000${String(i).padStart(5, "0")}`, price_sell, vat_rate: 500 });
      lines.push({ productId: p.id, name: `${name_ar} ${i + 1}`, unit: "pcs", qty: (1 + (i % 12)) * 1000, unitPrice: price_sell, vatRate: 500, discount: i % 4 === 0 ? 125 : 0 });
    }
    await call("holdCart", { label: HELD_LONG, cart: { lines, invoiceDiscount: 0, customer: null } });
  }
  // A test's keystrokes come slower than a scanner's on a busy machine: its bursts may pause up to 300 ms.
  await call("saveSettings", { shop_name: "Test Shop", auto_print: false, scanner_max_gap_ms: 300, ...options.settings });
  const image = await db.snapshot();
  await db.close();
  return image;
}
