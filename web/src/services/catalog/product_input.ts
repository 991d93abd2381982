// Reading a product input (create) or patch (update). Every check runs here,
// before anything is written.
import { AppError } from "../../core/base";
import { argFields } from "../../core/ops";
import { canonicalScaleCode } from "../../core/codes";
import { isQtyForUnit, isUnit } from "../../core/units";

export interface ProductFields {
  sku: string;
  barcode: string | null;
  name: string;
  name_ar: string | null;
  category_id: number | null;
  unit: string;
  price_sell: number;
  price_cost: number;
  vat_rate: number;
  low_stock_threshold: number;
  warranty_months: number;
  image: string;
  /** The item code a label scale prints for it (digits, no leading zeros); null for none. */
  scale_code: string | null;
}

export const PRODUCT_FIELDS: readonly (keyof ProductFields)[] = [
  "sku",
  "barcode",
  "name",
  "name_ar",
  "category_id",
  "unit",
  "price_sell",
  "price_cost",
  "vat_rate",
  "low_stock_threshold",
  "warranty_months",
  "image",
  "scale_code",
];

export const MAX_IMAGE_CHARS = 200000;
const IMAGE_PATTERN = /^data:image\/(?:jpeg|png|webp);base64,((?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?)$/;
const BARCODE_PATTERN = /^[\x21-\x7e]{1,64}$/;
const SCALE_CODE_PATTERN = /^\d{1,10}$/;

export interface ProductInput {
  /** The keys present in the input, checked and normalised. */
  fields: Partial<ProductFields>;
  /** Opening stock (create only); 0 means none. */
  openingQty: number;
  /** The name exactly as received, for the audit entry. */
  rawName: unknown;
}

function optionalText(value: unknown, code: string): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== "string") throw new AppError(code);
  const text = value.trim();
  return text === "" ? null : text;
}

function integerIn(value: unknown, min: number, max: number, code: string): number {
  if (!Number.isSafeInteger(value)) throw new AppError(code);
  const n = value as number;
  if (n < min || n > max) throw new AppError(code);
  return n;
}

function readImage(value: unknown): string {
  if (value === null || value === "") return "";
  if (typeof value !== "string" || value.length > MAX_IMAGE_CHARS) throw new AppError("image_invalid");
  const match = IMAGE_PATTERN.exec(value);
  if (!match || match[1] === "") throw new AppError("image_invalid");
  return value;
}

const FIELD_READERS: { [K in keyof ProductFields]: (value: unknown) => ProductFields[K] } = {
  sku: (v) => optionalText(v, "invalid") ?? "",
  barcode: (v) => {
    const text = optionalText(v, "barcode_invalid");
    if (text !== null && !BARCODE_PATTERN.test(text)) throw new AppError("barcode_invalid");
    return text;
  },
  name: (v) => {
    const text = optionalText(v, "name_required");
    if (text === null) throw new AppError("name_required");
    return text;
  },
  name_ar: (v) => optionalText(v, "invalid"),
  category_id: (v) => {
    if (v === null) return null;
    return integerIn(v, 1, Number.MAX_SAFE_INTEGER, "invalid");
  },
  unit: (v) => {
    if (!isUnit(v)) throw new AppError("unit_invalid");
    return v;
  },
  price_sell: (v) => integerIn(v, 0, Number.MAX_SAFE_INTEGER, "price_invalid"),
  price_cost: (v) => integerIn(v, 0, Number.MAX_SAFE_INTEGER, "price_invalid"),
  vat_rate: (v) => integerIn(v, 0, 10000, "vat_invalid"),
  low_stock_threshold: (v) => integerIn(v, 0, Number.MAX_SAFE_INTEGER, "qty_invalid"),
  warranty_months: (v) => integerIn(v, 0, 600, "warranty_invalid"),
  image: readImage,
  scale_code: (v) => {
    const text = optionalText(v, "scale_code_invalid");
    if (text !== null && !SCALE_CODE_PATTERN.test(text)) throw new AppError("scale_code_invalid");
    return text === null ? null : canonicalScaleCode(text);
  },
};

const CREATE_DEFAULTS: Omit<ProductFields, "name" | "price_sell"> = {
  sku: "",
  barcode: null,
  name_ar: null,
  category_id: null,
  unit: "pcs",
  price_cost: 0,
  vat_rate: 0,
  low_stock_threshold: 0,
  warranty_months: 0,
  image: "",
  scale_code: null,
};

/** Checks an input; on create the missing keys take their defaults and name and price are required. */
export function readProductInput(raw: unknown, mode: "create" | "patch"): ProductInput {
  const input = argFields(raw);
  const fields: Partial<ProductFields> = {};
  const set = <K extends keyof ProductFields>(key: K, value: ProductFields[K]) => {
    fields[key] = value;
  };
  for (const key of PRODUCT_FIELDS) {
    const value = input[key];
    if (value !== undefined) set(key, FIELD_READERS[key](value));
  }
  let openingQty = 0;
  if (mode === "create") {
    if (input.name === undefined) throw new AppError("name_required");
    if (input.price_sell === undefined) throw new AppError("price_invalid");
    if (input.opening_qty !== undefined && input.opening_qty !== null) {
      if (!Number.isSafeInteger(input.opening_qty)) throw new AppError("qty_invalid");
      openingQty = input.opening_qty as number;
    }
    for (const [key, value] of Object.entries(CREATE_DEFAULTS)) {
      if (fields[key as keyof ProductFields] === undefined) set(key as keyof ProductFields, value as never);
    }
    // Opening stock in the product's unit: whole units unless the unit is measured (a service's is never stocked).
    if (openingQty !== 0 && fields.unit !== "service" && !isQtyForUnit(Math.abs(openingQty), fields.unit)) {
      throw new AppError("qty_invalid");
    }
  }
  return { fields, openingQty, rawName: input.name };
}
