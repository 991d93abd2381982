// Which header texts fill which import field (compared trimmed, in lower case).
import type { ImportColumnMap } from "./sheet_types";

function mapOf(entries: Record<string, string[]>): ImportColumnMap {
  const map: Record<string, string> = {};
  for (const [field, headers] of Object.entries(entries)) for (const header of headers) map[header] = field;
  return map;
}

export const PRODUCT_IMPORT_MAP = mapOf({
  sku: ["sku", "رمز"],
  barcode: ["barcode", "باركود", "الباركود"],
  name: ["name", "الاسم", "اسم"],
  name_ar: ["name_ar", "الاسم بالعربي", "الاسم العربي"],
  unit: ["unit", "الوحدة"],
  price_sell: ["price", "price_sell", "سعر البيع", "السعر"],
  price_cost: ["cost", "price_cost", "التكلفة", "سعر التكلفة"],
  vat: ["vat", "vat %", "الضريبة", "الضريبة %"],
  stock: ["stock", "qty", "الكمية", "المخزون"],
  low_stock: ["low_stock", "حد التنبيه"],
  category: ["category", "الفئة", "التصنيف"],
  scale_code: ["scale_code", "scale code", "رمز الميزان"],
});

export const CUSTOMER_IMPORT_MAP = mapOf({
  name: ["name", "الاسم"],
  phone: ["phone", "الهاتف", "رقم الهاتف"],
  // The Arabic customers export heads this column "البريد الإلكتروني": it must import again.
  email: ["email", "البريد", "البريد الإلكتروني"],
  address: ["address", "العنوان"],
});
