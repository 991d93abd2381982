// A sale: priced from the catalogue, discounted, taxed, paid, numbered, taken
// out of stock and audited, all inside the caller's one transaction.
import { closeNewInvoices, openNewInvoice } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";
import { businessDay, computeCartTotals, isQtyForUnit, timestamp } from "../../core/units";
import { checkLabelLine } from "../catalog/scale_codes";
import { recordStockMovement } from "../catalog/stock_movements";
import { readInvoice, type FullInvoice } from "./invoices";
import { settlePayments } from "./payments";
import { documentNumber, nextSequence } from "./sequences";

interface CatalogueEntry {
  id: number;
  name: string;
  name_ar: string | null;
  price_sell: number;
  price_cost: number;
  vat_rate: number;
  warranty_months: number;
  unit: string;
  active: number;
  scale_code: string | null;
}

export interface Cart {
  lines?: unknown;
  invoiceDiscount?: unknown;
  customerId?: unknown;
  payments?: unknown;
  notes?: unknown;
}

const entries = (value: unknown): Record<string, unknown>[] =>
  Array.isArray(value) ? value.map((v) => (typeof v === "object" && v !== null ? v : {})) : [];

/**
 * Whether the cart asks for any discount, so that its seller needs
 * "pos.discount". A price label's line is not counted: its discount is the
 * label's, which `checkout` checks.
 */
export function cartHasDiscount(cart: Cart): boolean {
  const positive = (v: unknown) => typeof v === "number" && v > 0;
  return positive(cart.invoiceDiscount) || entries(cart.lines).some((line) => line.label === undefined && positive(line.discount));
}

export function cartPaysOnCredit(cart: Cart): boolean {
  return entries(cart.payments).some((p) => p.method === "credit");
}

export function trimmedOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : text;
}

export async function checkout(ctx: OpContext, cart: Cart): Promise<FullInvoice> {
  const { q, actor } = ctx;
  const cartLines = entries(cart.lines);
  if (cartLines.length === 0) throw new AppError("cart_empty");

  const catalogue = new Map<unknown, CatalogueEntry>();
  const lines = [];
  for (const line of cartLines) {
    const id = line.productId;
    let product = catalogue.get(id);
    if (!product) {
      product = Number.isSafeInteger(id)
        ? await q.get<CatalogueEntry>(
            "SELECT id, name, name_ar, price_sell, price_cost, vat_rate, warranty_months, unit, active, scale_code FROM products WHERE id = ?",
            [id as number],
          )
        : undefined;
      if (!product || product.active !== 1) throw new AppError("product_unavailable", { id: id ?? null });
      catalogue.set(id, product);
    }
    // Counted units sell whole: 1.5 pieces is refused, 1.5 kg is fine.
    if (Number.isSafeInteger(line.qty) && !isQtyForUnit(line.qty, product.unit)) throw new AppError("qty_invalid");
    if (line.label !== undefined) await checkLabelLine(q, { label: line.label, qty: line.qty, discount: line.discount }, product);
    lines.push({
      product,
      qty: line.qty as number,
      unitPrice: product.price_sell,
      vatRate: product.vat_rate,
      discount: (line.discount ?? 0) as number,
    });
  }

  const invoiceDiscount = (cart.invoiceDiscount ?? 0) as number;
  const totals = computeCartTotals(lines, invoiceDiscount);
  if (cart.payments !== undefined && cart.payments !== null && !Array.isArray(cart.payments)) {
    throw new AppError("payment_invalid");
  }
  const settlement = settlePayments(totals.total, (cart.payments ?? []) as unknown[]);

  const customerId = cart.customerId ?? null;
  if (customerId !== null) {
    const customer = Number.isSafeInteger(customerId)
      ? await q.get("SELECT 1 FROM customers WHERE id = ? AND active = 1", [customerId as number])
      : undefined;
    if (!customer) throw new AppError("customer_not_found");
  }

  const clock = ctx.clock();
  const now = timestamp(clock);
  const number = documentNumber("INV", businessDay(clock), await nextSequence(q, "invoice"));
  const { lastId: invoiceId } = await q.run(
    "INSERT INTO invoices (number, kind, customer_id, user_id, subtotal, discount, vat_total, total, paid, " +
      "change_given, notes, created_at) VALUES (?, 'sale', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    [
      number,
      customerId as number | null,
      actor.id,
      totals.subtotal,
      totals.discount,
      totals.vat,
      totals.total,
      settlement.tendered,
      settlement.change,
      trimmedOrNull(cart.notes),
      now,
    ],
  );
  await openNewInvoice(q, invoiceId);

  for (const line of totals.lines) {
    const { product } = line;
    await q.run(
      "INSERT INTO invoice_items (invoice_id, product_id, name, name_en, qty, unit_price, unit_cost, discount, vat_rate, " +
        "vat_amount, line_total, warranty_months) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      [
        invoiceId,
        product.id,
        product.name_ar !== null && product.name_ar !== "" ? product.name_ar : product.name,
        product.name,
        line.qty,
        line.unitPrice,
        product.price_cost,
        line.discount + line.allocDiscount,
        line.vatRate,
        line.vat,
        line.net,
        product.warranty_months,
      ],
    );
    await recordStockMovement(q, {
      productId: product.id,
      delta: -line.qty,
      reason: "sale",
      refType: "invoice",
      refId: invoiceId,
      userId: actor.id,
      at: now,
    });
  }

  for (const payment of settlement.payments) {
    await q.run("INSERT INTO invoice_payments (invoice_id, method, amount, reference) VALUES (?, ?, ?, ?)", [
      invoiceId,
      payment.method,
      payment.amount,
      payment.reference,
    ]);
  }
  await closeNewInvoices(q);
  await writeAudit(q, actor.id, "create", "invoice", invoiceId, { number, total: totals.total });
  return (await readInvoice(q, invoiceId, settlement.payments))!;
}
