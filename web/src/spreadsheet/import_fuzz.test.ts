// A short fuzz run over the import: workbooks mutated at random, in their
// bytes (the zip container) and in their XML (the sheet, its shared texts
// and styles), must each be read or refused with an import error, never
// anything else. Seeded, so a failure replays from its
// seed; longer on demand: QANTEL_IMPORT_FUZZ_RUNS=20000 (runs per kind).
import { describe, it } from "vitest";
import { isAppError } from "../core/base/errors";
import { seededRandom, type Random } from "../testing/random";
import { parseCustomerImport } from "./customer_import";
import { parseProductImport } from "./product_import";
import { handMadeParts, sheetFile, workbookParts, zipFile, type ZipPart } from "./test_files";

const RUNS = Number(process.env.QANTEL_IMPORT_FUZZ_RUNS ?? 150);
const IMPORT_CODES = new Set(["import_bad_file", "import_too_large", "import_too_many_rows", "import_missing_columns"]);

const seeds: Promise<ZipPart[]>[] = [
  Promise.resolve(
    workbookParts(
      sheetFile([
        ["sku", "name", "price", "vat", "stock", "unit", "category"],
        ["T1", "Tea", "0.450", { v: 0.05, z: "0.00%" }, 24, "pcs", "Drinks"],
        ["T2", "رز", 1.25, "5%", "12,5", "kg", "ألبان"],
      ]),
    ),
  ),
  Promise.resolve(
    handMadeParts({
      rows:
        `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>price</t></is></c><c r="C1" t="s"><v>1</v></c></row>` +
        `<row r="2"><c r="A2" t="inlineStr"><is><r><t>Fresh </t></r><r><t>Milk</t></r></is></c><c r="B2" s="1"><v>1E-3</v></c><c r="C2"><f>1+1</f><v>2</v></c></row>`,
      shared: ["name", "stock", "&<>"],
      formats: ["0.00%", "dd/mm/yyyy"],
    }),
  ),
];

const XML_PIECES = ["<", ">", "/", '"', "'", "&", "&amp;", "&#0;", "&#x110000;", "]]>", "<![CDATA[", "<!--", "<?x", "<!DOCTYPE", "<row r=\"2\">", "</row>", "<c>", "</c>", "<v>", "</v>", "t=\"s\"", "r=\"ZZZZ9\"", "s=\"99\"", "E+999", "-", "\u0000", "\ud800", "9".repeat(40)];

function mutateText(random: Random, text: string): string {
  let out = text;
  for (let n = random.int(1, 4); n > 0; n--) {
    const at = random.int(0, out.length);
    const end = Math.min(out.length, at + random.int(0, 12));
    switch (random.int(0, 3)) {
      case 0:
        out = out.slice(0, at) + random.pick(XML_PIECES) + out.slice(at);
        break;
      case 1:
        out = out.slice(0, at) + out.slice(end);
        break;
      case 2:
        out = out.slice(0, at) + out.slice(at, end).repeat(random.int(2, 50)) + out.slice(end);
        break;
      default:
        out = out.slice(0, at) + String.fromCharCode(random.int(0, 0x7f)) + out.slice(at + 1);
    }
  }
  return out;
}

function mutateBytes(random: Random, bytes: Uint8Array): Uint8Array {
  const out = random.int(0, 9) === 0 ? bytes.slice(0, random.int(0, bytes.length)) : bytes.slice();
  for (let n = random.int(1, 8); n > 0 && out.length > 0; n--) {
    const at = random.int(0, out.length - 1);
    // Flip a bit, or set a byte to a boundary value (counts, sizes and offsets live here).
    out[at] = random.int(0, 1) === 0 ? out[at] ^ (1 << random.int(0, 7)) : random.pick([0, 1, 0x7f, 0x80, 0xfe, 0xff]);
  }
  return out;
}

/** Reads `bytes` with both imports: each must give rows or an import error (a runaway fails on the test's timeout). */
async function survives(bytes: Uint8Array, seed: number): Promise<void> {
  for (const parse of [parseProductImport, parseCustomerImport]) {
    try {
      await parse(bytes);
    } catch (error) {
      if (!isAppError(error) || !IMPORT_CODES.has(error.code)) {
        throw new Error(`seed ${seed}: ${String((error as Error)?.stack ?? error)}`);
      }
    }
  }
}

describe("import fuzz", () => {
  it("reads or refuses workbooks with mutated XML", async () => {
    const random = seededRandom(37);
    for (let run = 0; run < RUNS; run++) {
      const parts = (await seeds[run % seeds.length]).map((part) => ({ ...part }));
      const xml = parts.filter((p) => p.name.endsWith(".xml") || p.name.endsWith(".rels"));
      const victim = random.pick(xml);
      victim.data = new TextEncoder().encode(mutateText(random, new TextDecoder().decode(victim.data)));
      await survives(await zipFile(parts), 37 * 100_000 + run);
    }
  }, 120_000);

  it("reads or refuses workbooks with mutated container bytes", async () => {
    const random = seededRandom(3737);
    const files = await Promise.all(seeds.map(async (parts) => zipFile(await parts)));
    for (let run = 0; run < RUNS; run++) {
      await survives(mutateBytes(random, files[run % files.length]), 3737 * 100_000 + run);
    }
  }, 120_000);
});
