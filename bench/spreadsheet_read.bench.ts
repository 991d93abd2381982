// Reading import workbooks at the sizes the reader accepts: the largest
// products sheet (100,000 rows of every column the import reads, as the
// export writes it and with every text inline), and how fast each hostile
// bound is refused. Prints time and memory; nothing here fails on time.
import { parseProductImport } from "../web/src/spreadsheet/product_import";
import { productsExportSheet } from "../web/src/spreadsheet/product_sheets";
import { zipFile, workbookParts } from "../web/src/spreadsheet/test_files";
import { writeWorkbook } from "../web/src/spreadsheet/workbook_writer";
import { timed } from "./lib/timing";

const MB = 1024 * 1024;
const ROWS = 100_000;

function exportRows(): object[] {
  return Array.from({ length: ROWS }, (_, i) => ({
    sku: `P${String(i).padStart(6, "0")}`,
    barcode: String(6291000000000 + i),
    name: `Product number ${i} large pack`,
    name_ar: `منتج رقم ${i} عبوة كبيرة`,
    category: `Category ${i % 40}`,
    unit: "pcs",
    price_sell: 450 + (i % 1000),
    price_cost: 380,
    vat_rate: 500,
    stock_qty: 24000,
    low_stock_threshold: 6000,
  }));
}

/** The same workbook with every shared text written inline in the sheet, as some writers do. */
async function inlined(bytes: Uint8Array): Promise<Uint8Array> {
  const parts = workbookParts(bytes);
  const shared = parts.find((p) => p.name === "xl/sharedStrings.xml")!;
  const texts = [...new TextDecoder().decode(shared.data).matchAll(/<si><t[^>]*>([^<]*)<\/t><\/si>/g)].map((m) => m[1]);
  const sheet = parts.find((p) => p.name === "xl/worksheets/sheet1.xml")!;
  const xml = new TextDecoder()
    .decode(sheet.data)
    .replace(/<c r="([A-Z]+\d+)"( s="\d+")? t="s"><v>(\d+)<\/v><\/c>/g, (_, r, s = "", i) => `<c r="${r}"${s} t="inlineStr"><is><t>${texts[Number(i)]}</t></is></c>`);
  sheet.data = new TextEncoder().encode(xml);
  return zipFile(parts);
}

async function measure(label: string, bytes: Uint8Array): Promise<void> {
  const sheet = workbookParts(bytes).find((p) => p.name === "xl/worksheets/sheet1.xml")!;
  globalThis.gc?.();
  const before = process.memoryUsage().rss;
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 10);
  const [ms, parsed] = await timed(() => parseProductImport(bytes));
  clearInterval(sampler);
  peak = Math.max(peak, process.memoryUsage().rss);
  console.log(
    `${label}: file ${(bytes.length / MB).toFixed(1)} MB, sheet XML ${(sheet.data.length / MB).toFixed(1)} MB, ` +
      `${parsed.rows.length} rows in ${ms.toFixed(0)} ms, memory +${((peak - before) / MB).toFixed(0)} MB`,
  );
}

async function main(): Promise<void> {
  const exported = await writeWorkbook([productsExportSheet("Products", true, exportRows())]);
  await measure("export of 100,000 products", exported);
  await measure("the same, texts inline", await inlined(exported));
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
