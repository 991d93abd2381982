// Reading import workbooks at the sizes the reader accepts: the largest
// products sheet (100,000 rows of every column the import reads, as the
// export writes it and with every text inline), and how fast each hostile
// bound is refused. Prints time and memory; nothing here fails on time.
import { parseProductImport } from "../web/src/spreadsheet/product_import";
import { productsExportSheet } from "../web/src/spreadsheet/product_sheets";
import { handMadeFile, handMadeParts, zipFile, workbookParts } from "../web/src/spreadsheet/test_files";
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

/** Runs `work`, giving its wall time and the most the process grew by while it ran. */
async function withMemory<T>(work: () => Promise<T>): Promise<[number, number, T | unknown]> {
  globalThis.gc?.();
  const before = process.memoryUsage().rss;
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 5);
  const [ms, result] = await timed(() => work().catch((error: unknown) => error));
  clearInterval(sampler);
  peak = Math.max(peak, process.memoryUsage().rss);
  return [ms, (peak - before) / MB, result];
}

async function measure(label: string, bytes: Uint8Array): Promise<void> {
  const sheet = workbookParts(bytes).find((p) => p.name === "xl/worksheets/sheet1.xml")!;
  const [ms, grown, parsed] = await withMemory(() => parseProductImport(bytes));
  const rows = (parsed as { rows?: unknown[] }).rows?.length ?? String(parsed);
  console.log(
    `${label}: file ${(bytes.length / MB).toFixed(1)} MB, sheet XML ${(sheet.data.length / MB).toFixed(1)} MB, ` +
      `${rows} rows in ${ms.toFixed(0)} ms, memory +${grown.toFixed(0)} MB`,
  );
}

const header = `<row r="1"><c r="A1" t="inlineStr"><is><t>name</t></is></c><c r="B1" t="inlineStr"><is><t>price</t></is></c></row>`;

/** The hostile files the reader must refuse at once (aim: within 100 ms and 200 MB each). */
const HOSTILE: [string, () => Promise<Uint8Array>][] = [
  ["100,000 rows of 162 cells", () => handMadeFile({ rows: header + Array.from({ length: 100_000 }, () => `<row>${"<c><v>1</v></c>".repeat(162)}</row>`).join("") })],
  ["20,000 rows of 162 cells (within the sheet's size)", () => handMadeFile({ rows: header + Array.from({ length: 20_000 }, () => `<row>${"<c><v>1</v></c>".repeat(162)}</row>`).join("") })],
  ["one row numbered 999,999,999", () => handMadeFile({ rows: header + `<row r="999999999"><c r="A999999999"><v>1</v></c></row>` })],
  ["a price of ten million digits", () => handMadeFile({ rows: header + `<row r="2"><c r="A2" t="inlineStr"><is><t>Milk</t></is></c><c r="B2" t="s"><v>0</v></c></row>`, shared: ["9".repeat(10_000_000)] })],
  ["1,000,000 rows under a sheet part named with a leading /", () => handMadeFile({ rows: header + "<row><c><v>1</v></c></row>".repeat(1_000_000), sheetName: "/xl/worksheets/sheet1.xml", sheetTarget: "/xl/worksheets/sheet1.xml" })],
  [
    "a 1 GiB part hidden from the end record's count",
    async () => {
      const parts = handMadeParts({ rows: header });
      return zipFile([...parts, { name: "xl/media/hidden.bin", data: new Uint8Array(1024 * MB) }], { endCount: parts.length });
    },
  ],
];

async function main(): Promise<void> {
  const exported = await writeWorkbook([productsExportSheet("Products", true, exportRows())]);
  console.log("largest products sheet (aim: a few seconds, a few hundred MB):");
  await measure("  export of 100,000 products", exported);
  await measure("  the same, texts inline", await inlined(exported));
  console.log("hostile files (aim: each refused within 100 ms and 200 MB):");
  for (const [label, make] of HOSTILE) {
    const bytes = await make();
    const [ms, grown, outcome] = await withMemory(() => parseProductImport(bytes));
    const refusal = outcome as { code?: string; params?: { reason?: string } };
    console.log(`  ${label}: ${refusal.code ?? "not refused"} ${refusal.params?.reason ?? ""} in ${ms.toFixed(0)} ms, memory +${grown.toFixed(0)} MB`);
  }
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
