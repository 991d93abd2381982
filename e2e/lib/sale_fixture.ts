// A real sale made in Node with the real core: an Arabic shop with Arabic
// product names, items under warranty, cash with change and a partial return.
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { makeApi } from "../../web/src/api";
import { setupFirstManager } from "../../web/src/services/users";
import type { FullInvoice, WarrantyRow } from "../../web/src/services/sales";

export interface SaleFixture {
  invoice: FullInvoice;
  warranties: WarrantyRow[];
  settings: Record<string, unknown>;
}

export async function arabicSale(): Promise<SaleFixture> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const manager = await setupFirstManager(db, clock, {
    username: "manager",
    password: "manager-pass-1",
    display_name: "سالم الهنائي",
    shopName: "متجر النور للإلكترونيات",
  });
  const api = makeApi(db, manager, clock);
  const settings = await api.saveSettings({
    shop_name_ar: "متجر النور للإلكترونيات",
    shop_name: "Al Noor Electronics",
    shop_address: "مسقط، الخوير، شارع ١٨ نوفمبر",
    shop_phone: "+968 2412 3456",
    vat_number: "OM1100123456",
    receipt_footer: "شكراً لزيارتكم\nالاستبدال خلال ٧ أيام مع الإيصال",
    warranty_printing: true,
    warranty_paper: "A5",
    receipt_width_mm: 80,
  });
  const product = (name: string, price: number, warranty: number) =>
    api.createProduct({ name, price_sell: price, vat_rate: 500, unit: "pcs", warranty_months: warranty, opening_qty: 20000 }).then((p) => p.id);
  const phone = await product("هاتف سامسونج جالكسي A15", 65000, 12);
  const charger = await product("شاحن سريع ٢٥ واط", 4500, 18);
  const cable = await product("كيبل USB-C", 1200, 0);
  const earphones = await product("سماعات بلوتوث", 9900, 6);
  const sale = await api.checkout({
    lines: [
      { productId: phone, qty: 1000 },
      { productId: charger, qty: 2000, discount: 500 },
      { productId: cable, qty: 3000 },
      { productId: earphones, qty: 1000 },
    ],
    payments: [{ method: "cash", amount: 100000 }],
  });
  // One charger and the earphones come back: the certificate covers what is left.
  const charged = sale.items.find((i) => i.product_id === charger)!;
  const ear = sale.items.find((i) => i.product_id === earphones)!;
  await api.createReturn({
    originalId: sale.id,
    lines: [
      { productId: charged.product_id, qty: 1000 },
      { productId: ear.product_id, qty: 1000 },
    ],
    refundMethod: "cash",
  });
  const invoice = (await api.getInvoice(sale.id))!;
  const warranties = await api.warranties({ search: invoice.number });
  await db.close();
  return { invoice, warranties, settings: settings as unknown as Record<string, unknown> };
}
