// Returns against a sale: what is still returnable, and the return document.
import { closeNewInvoices, openNewInvoice, type Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";
import { businessDay, isQtyForUnit, timestamp } from "../../core/units";
import { recordStockMovement } from "../catalog/stock_movements";
import { trimmedOrNull } from "./checkout";
import { getInvoice, readInvoice, type FullInvoice, type InvoiceItemRow, type InvoicePayment } from "./invoices";
import { documentNumber, nextSequence } from "./sequences";

/** Per product on the invoice: sold minus what completed returns took back, in line order. */
export async function returnable(q: Query, invoiceId: unknown): Promise<[number, number][]> {
  if (!Number.isSafeInteger(invoiceId)) return [];
  const rows = await q.all<{ product_id: number; qty: number }>(
    "SELECT s.product_id, s.sold - COALESCE((" +
      "SELECT SUM(ri.qty) FROM invoices r JOIN invoice_items ri ON ri.invoice_id = r.id " +
      "WHERE r.original_invoice_id = ? AND r.kind = 'return' AND r.status = 'completed' " +
      "AND ri.product_id = s.product_id), 0) AS qty " +
      "FROM (SELECT product_id, SUM(qty) AS sold, MIN(id) AS first FROM invoice_items " +
      "WHERE invoice_id = ? GROUP BY product_id) s ORDER BY s.first",
    [invoiceId as number, invoiceId as number],
  );
  return rows.map((r) => [r.product_id, r.qty]);
}

/** value × part / whole, to the nearest baisa with halves up, in exact integer arithmetic. */
export function prorate(value: number, part: number, whole: number): number {
  const v = BigInt(value);
  const p = BigInt(part);
  const w = BigInt(whole);
  return Number((2n * v * p + w) / (2n * w));
}

/** What a sale line still holds after the completed returns: quantity and amounts. */
interface LineLeft {
  qty: number;
  discount: number;
  line_total: number;
  vat_amount: number;
}

type ReturnItemRow = InvoiceItemRow & { sale_item_id: number | null };

const AMOUNTS = ["discount", "line_total", "vat_amount"] as const;

/** Whether a return line written before lines named their source came from this sale line: its amounts are the line's, prorated. */
function cameFrom(item: InvoiceItemRow, back: InvoiceItemRow, room: number): boolean {
  return (
    back.product_id === item.product_id &&
    back.qty <= room &&
    AMOUNTS.every((key) => back[key] === prorate(item[key], back.qty, item.qty))
  );
}

/** Takes `qty` with `amounts` off a line's state; a line emptied keeps no amounts. */
function takeFrom(left: LineLeft, qty: number, amounts: Pick<LineLeft, (typeof AMOUNTS)[number]>): void {
  left.qty -= qty;
  for (const key of AMOUNTS) left[key] = left.qty === 0 ? 0 : left[key] - amounts[key];
}

/**
 * What each sale line still holds after the completed returns. A return line
 * names its sale line; one written before that is matched by its prorated
 * amounts (lines of one product differ only in their discounts) and, failing
 * a match, uses up the product's lines in line order. A later return then
 * prices the lines that are really left, never one twice, also after an
 * earlier return was voided.
 */
export async function lineStates(q: Query, sale: FullInvoice): Promise<Map<number, LineLeft>> {
  const left = new Map<number, LineLeft>(
    sale.items.map((item) => [
      item.id,
      { qty: item.qty, discount: item.discount, line_total: item.line_total, vat_amount: item.vat_amount },
    ]),
  );
  const returned = await q.all<ReturnItemRow>(
    "SELECT ri.* FROM invoices r JOIN invoice_items ri ON ri.invoice_id = r.id " +
      "WHERE r.original_invoice_id = ? AND r.kind = 'return' AND r.status = 'completed' ORDER BY ri.id",
    [sale.id],
  );
  for (const back of returned) {
    const named = back.sale_item_id === null ? undefined : left.get(back.sale_item_id);
    const source = named
      ? sale.items.find((item) => item.id === back.sale_item_id)
      : sale.items.find((item) => cameFrom(item, back, left.get(item.id)!.qty));
    if (source) {
      const state = left.get(source.id)!;
      takeFrom(state, Math.min(back.qty, state.qty), back);
      continue;
    }
    let rest = back.qty;
    for (const item of sale.items.filter((i) => i.product_id === back.product_id)) {
      const state = left.get(item.id)!;
      const used = Math.min(rest, state.qty);
      if (used === 0) continue;
      takeFrom(state, used, amountsOf(item, state, used));
      rest -= used;
    }
  }
  return left;
}

/**
 * The amounts of `take` taken back from a sale line: its share of the line,
 * never more than is left; the return that empties the line takes exactly
 * what is left, so the returns of a line always add up to the line.
 */
function amountsOf(item: InvoiceItemRow, left: LineLeft, take: number): Pick<LineLeft, (typeof AMOUNTS)[number]> {
  if (take === left.qty) return { discount: left.discount, line_total: left.line_total, vat_amount: left.vat_amount };
  const share = (key: (typeof AMOUNTS)[number]) => Math.max(0, Math.min(prorate(item[key], take, item.qty), left[key]));
  return { discount: share("discount"), line_total: share("line_total"), vat_amount: share("vat_amount") };
}

async function unitOf(q: Query, productId: number): Promise<string | undefined> {
  return (await q.get<{ unit: string }>("SELECT unit FROM products WHERE id = ?", [productId]))?.unit;
}

export interface ReturnRequest {
  originalId?: unknown;
  lines?: unknown;
  refundMethod?: unknown;
  notes?: unknown;
}

/** A return as it would be recorded: its lines and totals, checked against what the sale still holds. */
interface PricedReturn {
  sale: FullInvoice;
  items: Omit<ReturnItemRow, "id" | "invoice_id">[];
  subtotal: number;
  discount: number;
  vat: number;
  total: number;
}

async function priceReturn(q: Query, request: ReturnRequest): Promise<PricedReturn> {
  const sale = await getInvoice(q, request.originalId);
  if (!sale || sale.kind !== "sale" || sale.status !== "completed") throw new AppError("return_not_allowed");
  const requested = Array.isArray(request.lines) ? request.lines : [];
  if (requested.length === 0) throw new AppError("cart_empty");

  const remaining = new Map(await returnable(q, sale.id));
  const itemLeft = await lineStates(q, sale);
  const items: (Omit<ReturnItemRow, "id" | "invoice_id">)[] = [];
  for (const entry of requested) {
    const { productId, qty } = (typeof entry === "object" && entry !== null ? entry : {}) as Record<string, unknown>;
    if (!Number.isSafeInteger(qty) || (qty as number) <= 0) throw new AppError("qty_invalid");
    const max = remaining.get(productId as number) ?? 0;
    if ((qty as number) > max) throw new AppError("return_exceeds", { max });
    // Counted units come back whole, but what is left of a line sold by measure can always come back.
    if (qty !== max && !isQtyForUnit(qty, await unitOf(q, productId as number))) throw new AppError("qty_invalid");
    remaining.set(productId as number, max - (qty as number));

    let left = qty as number;
    for (const item of sale.items) {
      if (left <= 0) break;
      const state = itemLeft.get(item.id)!;
      if (item.product_id !== productId || state.qty <= 0) continue;
      const take = Math.min(left, state.qty);
      const amounts = amountsOf(item, state, take);
      takeFrom(state, take, amounts);
      left -= take;
      items.push({
        product_id: item.product_id,
        name: item.name,
        name_en: item.name_en,
        qty: take,
        unit_price: item.unit_price,
        unit_cost: item.unit_cost,
        ...amounts,
        vat_rate: item.vat_rate,
        warranty_months: 0,
        sale_item_id: item.id,
      });
    }
  }

  const discount = items.reduce((sum, it) => sum + it.discount, 0);
  const subtotal = items.reduce((sum, it) => sum + it.line_total, 0) + discount;
  const vat = items.reduce((sum, it) => sum + it.vat_amount, 0);
  return { sale, items, subtotal, discount, vat, total: subtotal - discount + vat };
}

export interface ReturnQuote {
  subtotal: number;
  discount: number;
  vat: number;
  /** What the customer gets back. */
  total: number;
}

/** The refund a return would give, by the same rule that records it; nothing is written. */
export async function quoteReturn(q: Query, request: ReturnRequest): Promise<ReturnQuote> {
  const { subtotal, discount, vat, total } = await priceReturn(q, request);
  return { subtotal, discount, vat, total };
}

export async function createReturn(ctx: OpContext, request: ReturnRequest): Promise<FullInvoice> {
  const { q, actor } = ctx;
  const { sale, items, subtotal, discount, vat, total } = await priceReturn(q, request);

  const clock = ctx.clock();
  const now = timestamp(clock);
  const number = documentNumber("RET", businessDay(clock), await nextSequence(q, "return"));
  const { lastId: returnId } = await q.run(
    "INSERT INTO invoices (number, kind, original_invoice_id, customer_id, user_id, subtotal, discount, vat_total, " +
      "total, paid, change_given, notes, created_at) VALUES (?, 'return', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
    [number, sale.id, sale.customer_id, actor.id, subtotal, discount, vat, total, total, trimmedOrNull(request.notes), now],
  );
  await openNewInvoice(q, returnId);
  for (const it of items) {
    await q.run(
      "INSERT INTO invoice_items (invoice_id, product_id, name, name_en, qty, unit_price, unit_cost, discount, vat_rate, " +
        "vat_amount, line_total, warranty_months, sale_item_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
      [
        returnId,
        it.product_id,
        it.name,
        it.name_en ?? null,
        it.qty,
        it.unit_price,
        it.unit_cost,
        it.discount,
        it.vat_rate,
        it.vat_amount,
        it.line_total,
        it.sale_item_id,
      ],
    );
    await recordStockMovement(q, {
      productId: it.product_id,
      delta: it.qty,
      reason: "return",
      refType: "invoice",
      refId: returnId,
      userId: actor.id,
      at: now,
    });
  }
  const refund: InvoicePayment[] = [];
  if (total > 0) {
    // A missing or unknown method is refused by the database's check.
    const method = typeof request.refundMethod === "string" ? request.refundMethod : null;
    await q.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (?, ?, ?)", [returnId, method, total]);
    refund.push({ method: method!, amount: total, reference: null });
  }
  await closeNewInvoices(q);
  await writeAudit(q, actor.id, "return", "invoice", returnId, { number, original: sale.number, total });
  return (await readInvoice(q, returnId, refund))!;
}
