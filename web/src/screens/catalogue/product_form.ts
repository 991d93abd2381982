// The product dialog's fields: their starting values and the record saved from them.
import { AppError } from "../../api";
import { formatMoneyPlain, formatQty } from "../../core/units";
import { readTypedMoney, readTypedQty } from "../../shell/typed_numbers";
import { scaledDecimal } from "../../spreadsheet/decimal_text";
import type { Product } from "./product_types";

export interface ProductForm {
  name_ar: string;
  name: string;
  barcode: string;
  sku: string;
  category: string;
  unit: string;
  price_sell: string;
  price_cost: string;
  vat: string;
  low_stock: string;
  warranty: string;
  warrantyUnit: "months" | "years";
  image: string;
  opening_qty: string;
  scale_code: string;
}

export function initialForm(product: Product | null, defaultVatBp: unknown): ProductForm {
  if (!product) {
    const vatBp = Number(defaultVatBp);
    return {
      name_ar: "", name: "", barcode: "", sku: "", category: "", unit: "pcs", price_sell: "", price_cost: "",
      vat: Number.isFinite(vatBp) ? String(vatBp / 100) : "0",
      low_stock: "0", warranty: "", warrantyUnit: "months", image: "", opening_qty: "", scale_code: "",
    };
  }
  const months = product.warranty_months;
  const inYears = months > 0 && months % 12 === 0;
  return {
    name_ar: product.name_ar ?? "",
    name: product.name,
    barcode: product.barcode ?? "",
    sku: product.sku,
    category: product.category_id === null ? "" : String(product.category_id),
    unit: product.unit,
    price_sell: formatMoneyPlain(product.price_sell),
    price_cost: formatMoneyPlain(product.price_cost),
    vat: String(product.vat_rate / 100),
    low_stock: formatQty(product.low_stock_threshold),
    warranty: months === 0 ? "" : String(inYears ? months / 12 : months),
    warrantyUnit: inYears ? "years" : "months",
    image: product.image ?? "",
    opening_qty: "",
    scale_code: product.scale_code ?? "",
  };
}

/** A typed decimal (comma as the decimal point) scaled to `places` decimals, or undefined. */
function typedDecimal(text: string, places: number): number | undefined {
  return scaledDecimal(text.trim().replace(",", "."), places);
}

/** The input for createProduct or the patch for updateProduct; fails with the error to show. */
export function productRecord(form: ProductForm, isNew: boolean): Record<string, unknown> {
  const vatBp = typedDecimal(form.vat, 2);
  if (vatBp === undefined || vatBp < 0 || vatBp > 10000) throw new AppError("vat_invalid");
  const warrantyText = form.warranty.trim();
  if (warrantyText !== "" && !/^\d+$/.test(warrantyText)) throw new AppError("warranty_invalid");
  const warranty = warrantyText === "" ? 0 : Number(warrantyText);
  const isService = form.unit === "service";
  let lowStock = 0;
  if (!isService && form.low_stock.trim() !== "") {
    const q = typedDecimal(form.low_stock, 3);
    if (q === undefined) throw new AppError("qty_invalid");
    lowStock = q;
  }
  const record: Record<string, unknown> = {
    barcode: form.barcode.trim() || null,
    name: isNew ? form.name.trim() || form.name_ar.trim() : form.name,
    name_ar: form.name_ar.trim() || null,
    category_id: form.category === "" ? null : Number(form.category),
    unit: form.unit,
    price_sell: readTypedMoney(form.price_sell),
    price_cost: readTypedMoney(form.price_cost, true),
    vat_rate: vatBp,
    low_stock_threshold: lowStock,
    warranty_months: form.warrantyUnit === "years" ? warranty * 12 : warranty,
    image: form.image,
    scale_code: form.scale_code.trim() || null,
  };
  if (form.sku.trim() !== "") record.sku = form.sku.trim();
  if (isNew && !isService && form.opening_qty.trim() !== "") record.opening_qty = readTypedQty(form.opening_qty, form.unit);
  return record;
}
