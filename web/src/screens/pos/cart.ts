// The till's cart: one line per product in the order first added, and one
// more for each price label scanned (its price is the label's). Pure
// functions over plain records; the same record is the payload of a held cart.
import { isMeasuredUnit, type Money, type Quantity } from "../../core/units";
import type { ProductRow } from "../../api";
import { shownName } from "../../i18n/names";

export interface CartLine {
  productId: number;
  /** The name the sale line stores: Arabic first. */
  name: string;
  /** The product's (English) name, for screens that show names in the interface's language (absent in older held carts). */
  nameEn?: string;
  unit: string;
  qty: Quantity;
  /** The sell price when added (display only; the core prices the sale). */
  unitPrice: Money;
  vatRate: number;
  discount: Money;
  /** A price label's code: the line's quantity and discount are the label's, never edited. */
  label?: string;
}

export interface Cart {
  lines: CartLine[];
  invoiceDiscount: Money;
  customer: { id: number; name: string } | null;
}

export const EMPTY_CART: Cart = { lines: [], invoiceDiscount: 0, customer: null };

export type PosProduct = Pick<ProductRow, "id" | "name" | "name_ar" | "unit" | "price_sell" | "vat_rate">;

/** The Arabic name when there is one, else the name: what a sale line stores. */
export function productName(p: { name: string; name_ar?: string | null }): string {
  return shownName(p, "ar", false);
}

/**
 * A product already in the cart grows by one whole unit (also when measured);
 * a new one starts at 1. A code that carries its quantity adds that instead.
 */
export function addProduct(cart: Cart, product: PosProduct, qty: Quantity = 1000): Cart {
  const index = cart.lines.findIndex((l) => l.productId === product.id && l.label === undefined);
  if (index >= 0) return updateLine(cart, index, { qty: cart.lines[index].qty + qty });
  return { ...cart, lines: [...cart.lines, newLine(product, qty, 0)] };
}

/** A price label's own line, at the quantity its price buys with the label's discount. */
export function addLabelLine(cart: Cart, product: PosProduct, label: { code: string; qty: Quantity; discount: Money }): Cart {
  return { ...cart, lines: [...cart.lines, { ...newLine(product, label.qty, label.discount), label: label.code }] };
}

function newLine(product: PosProduct, qty: Quantity, discount: Money): CartLine {
  return {
    productId: product.id,
    name: productName(product),
    nameEn: product.name,
    unit: product.unit,
    qty,
    unitPrice: product.price_sell,
    vatRate: product.vat_rate,
    discount,
  };
}

export function updateLine(cart: Cart, index: number, patch: Partial<Pick<CartLine, "qty" | "discount">>): Cart {
  return { ...cart, lines: cart.lines.map((l, i) => (i === index ? { ...l, ...patch } : l)) };
}

export function removeLine(cart: Cart, index: number): Cart {
  return { ...cart, lines: cart.lines.filter((_, i) => i !== index) };
}

/** 0.1 for measured units, 1 for counted ones. */
export function qtyStep(unit: string): Quantity {
  return isMeasuredUnit(unit) ? 100 : 1000;
}

/** "+" adds a step; "−" takes one away only while the result stays above 0. */
export function steppedQty(line: CartLine, direction: 1 | -1): Quantity {
  const next = line.qty + direction * qtyStep(line.unit);
  return next > 0 ? next : line.qty;
}

/** The record `checkout` receives: never a price. */
export function checkoutLines(cart: Cart) {
  return cart.lines.map((l) => ({ productId: l.productId, qty: l.qty, discount: l.discount, ...(l.label === undefined ? {} : { label: l.label }) }));
}

/** Reads a held cart's payload defensively: anything malformed is left out. */
export function cartFromPayload(payload: unknown): Cart {
  const record = (payload ?? {}) as Partial<Cart>;
  const int = (n: unknown, min: number) => (Number.isSafeInteger(n) && (n as number) >= min ? (n as number) : undefined);
  const lines: CartLine[] = [];
  for (const raw of Array.isArray(record.lines) ? record.lines : []) {
    const l = (raw ?? {}) as Partial<CartLine>;
    const productId = int(l.productId, 1);
    const qty = int(l.qty, 1);
    if (productId === undefined || qty === undefined) continue;
    lines.push({
      productId,
      name: typeof l.name === "string" ? l.name : "",
      unit: typeof l.unit === "string" ? l.unit : "pcs",
      qty,
      unitPrice: int(l.unitPrice, 0) ?? 0,
      vatRate: int(l.vatRate, 0) ?? 0,
      discount: int(l.discount, 0) ?? 0,
      ...(typeof l.label === "string" && /^\d{1,64}$/.test(l.label) ? { label: l.label } : {}),
    });
  }
  const c = record.customer as Cart["customer"] | undefined;
  const customer = c && int(c.id, 1) !== undefined && typeof c.name === "string" ? { id: c.id, name: c.name } : null;
  return { lines, invoiceDiscount: int(record.invoiceDiscount, 0) ?? 0, customer };
}

/**
 * Price labels' lines at what their labels buy now (`reads`, by code, as the
 * core reads them at the current prices); a label the core no longer reads is
 * reported as gone and its line kept for the cashier to remove.
 */
export function relabelLines(
  cart: Cart,
  reads: ReadonlyMap<string, { qty: Quantity; discount: Money } | null>,
): { cart: Cart; gone: string[] } {
  const gone: string[] = [];
  let changed = false;
  const lines = cart.lines.map((line) => {
    if (line.label === undefined || !reads.has(line.label)) return line;
    const read = reads.get(line.label);
    if (!read) {
      gone.push(line.name);
      return line;
    }
    if (read.qty === line.qty && read.discount === line.discount) return line;
    changed = true;
    return { ...line, qty: read.qty, discount: read.discount };
  });
  return { cart: changed ? { ...cart, lines } : cart, gone };
}

export interface PriceChange {
  name: string;
  kind: "price" | "vat" | "gone";
}

/**
 * Brings each line's shown price and VAT rate to the catalogue's current
 * ones. `current` holds the products as read now; a product missing from it
 * (or inactive) is reported as gone and its line kept for the cashier to remove.
 */
export function repriceCart(
  cart: Cart,
  current: ReadonlyMap<number, PosProduct & { active?: number }>,
): { cart: Cart; changes: PriceChange[] } {
  const changes: PriceChange[] = [];
  let changed = false;
  const lines = cart.lines.map((line) => {
    const product = current.get(line.productId);
    if (!product || product.active === 0) {
      changes.push({ name: line.name, kind: "gone" });
      return line;
    }
    if (product.price_sell === line.unitPrice && product.vat_rate === line.vatRate) return line;
    changes.push({ name: line.name, kind: product.price_sell !== line.unitPrice ? "price" : "vat" });
    changed = true;
    return { ...line, unitPrice: product.price_sell, vatRate: product.vat_rate };
  });
  return { cart: changed ? { ...cart, lines } : cart, changes };
}
