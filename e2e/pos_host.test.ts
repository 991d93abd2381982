// A full sale in the real host window: the cashier opens a shift, scans two
// products (the code typed, then Enter, as a scanner does), pays cash with
// change, the receipt prints silently to a cups-pdf queue, the stored database
// holds the sale's stock and cash, the shift closes and its Z report shows the
// stored figures.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { canRunCups, pdfPageSizesMm, startCups, type Cups, type PdfQueue } from "./lib/cups";
import { openHostSession, reportingScript, type HostSession } from "./lib/host";
import { CASHIER, CODES, tillImage } from "./lib/till_fixture";

const runs = canRunCups();
if (!runs) console.warn("the host sale test is skipped: cups-pdf needs root");

function saleScript(printer: string): string {
  return `localStorage.setItem("qantel.printer.receipt", ${JSON.stringify(printer)});
localStorage.setItem("qantel.help", "0");
` + reportingScript(`
    const t = ${JSON.stringify({ float: ar.shift.float, cash: ar.pos.methods.cash, complete: ar.pos.complete_sale, close: ar.shift.close, confirm: ar.common.confirm, counted: ar.shift.counted, closeWord: ar.common.close })};
    const until = async (what, test, ms = 30000) => {
      const end = Date.now() + ms;
      for (;;) {
        const value = await test();
        if (value) return value;
        if (Date.now() > end) throw new Error("timed out waiting for " + what);
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
    const key = (target, k) => target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text && !b.disabled);
    const labelled = (text) => { const l = [...document.querySelectorAll("label")].find((x) => x.textContent === text); return l && document.getElementById(l.htmlFor); };
    const pause = (step) => hostBridge.invoke("test_report", { step }).then(() => new Promise((r) => setTimeout(r, 2500)));

    const user = await until("sign-in", () => document.querySelector('input[name="username"]'));
    type(user, ${JSON.stringify(CASHIER.username)});
    type(document.querySelector('input[name="password"]'), ${JSON.stringify(CASHIER.password)});
    user.form.requestSubmit();
    type(await until("the open-shift view", () => labelled(t.float)), "20");
    (await until("the open button", () => document.querySelector(".open-shift-card button[type=submit]:not([disabled])"))).click();
    const box = await until("the search box", () => document.querySelector("input[role=combobox]"));
    for (const code of [${JSON.stringify(CODES.tea)}, ${JSON.stringify(CODES.soap)}]) {
      for (let i = 1; i <= code.length; i++) type(box, code.slice(0, i));
      key(box, "Enter");
    }
    await until("two lines", () => document.querySelectorAll(".cart-line").length === 2);
    await pause("cart");
    key(window, "F9");
    (await until("the cash button", () => button(t.cash))).click();
    type(await until("the cash field", () => document.getElementById("cash-received")), "10");
    await pause("payment");
    (await until("complete", () => button(t.complete))).click();
    const receipt = await until("the receipt", () => document.querySelector(".receipt-preview .receipt-doc"));
    const receiptText = receipt.innerText;
    await pause("receipt");
    (await until("close", () => button(t.closeWord, document.querySelector(".dialog-foot")))).click();
    // The sale in the stored image, once the autosave has run.
    const invoiceNumber = /INV-\\d{8}-\\d{6}/.exec(receiptText)[0];
    const saved = await until("the sale stored", async () => {
      const image = new Uint8Array(await hostBridge.invoke("db_load"));
      return new TextDecoder("latin1").decode(image).includes(invoiceNumber) && image;
    });
    let binary = "";
    for (let i = 0; i < saved.length; i += 8192) binary += String.fromCharCode(...saved.subarray(i, i + 8192));
    (await until("close shift", () => button(t.close))).click();
    type(await until("the counted field", () => labelled(t.counted)), "25.5");
    (await until("the red close", () => button(t.close, document.querySelector(".dialog-foot")))).click();
    (await until("the confirmation", () => button(t.confirm))).click();
    const z = await until("the Z report", () => document.querySelector(".receipt-preview .z-report-doc"));
    const zText = z.innerText;
    await pause("z");
    return { receiptText, zText, invoiceNumber, image: btoa(binary) };
  `);
}

describe.runIf(runs)("a sale in the host window", () => {
  let cups: Cups;
  let queue: PdfQueue;
  let session: HostSession;
  let report: any;
  const shots: string[] = [];

  beforeAll(async () => {
    cups = await startCups();
    queue = cups.addPdfQueue();
    session = await openHostSession();
    // The host stores the shop before its window opens, so the page's own first start never races it.
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, await tillImage({ settings: { auto_print: true } }));
    const app = await session.launch({ env: { CUPS_SERVER: cups.server, QANTEL_TEST_SEED_IMAGE: seed }, script: saleScript(queue.name) });
    for (const step of ["cart", "payment", "receipt", "z"]) {
      await app.waitForReport((r) => r.step === step, 60_000);
      await new Promise((r) => setTimeout(r, 800));
      shots.push(session.screenshot(`host-pos-${step}-ar`));
    }
    report = await app.waitForReport((r) => "ok" in r, 60_000);
  }, 240_000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it("records the sale, prints its receipt silently and keeps the stock and cash right", async () => {
    expect(report.ok, report.error).toBe(true);
    const { receiptText, image } = report.result;
    // Tea 1.250 + 5% VAT = 1.313, soap 4.250: 5.563; 10.000 given, 4.437 back.
    expect(receiptText).toContain("5.563");
    expect(receiptText).toContain("4.437");
    const pdfs = await queue.waitForPdfs(1, 60_000);
    const [page] = pdfPageSizesMm(pdfs[0]);
    expect(Math.round(page.widthMm)).toBe(80);

    const db = await openDatabase({ data: Uint8Array.from(Buffer.from(image, "base64")) });
    const stock = await db.all<{ barcode: string; stock_qty: number }>("SELECT barcode, stock_qty FROM products WHERE barcode IN (?, ?) ORDER BY barcode", [CODES.tea, CODES.soap]);
    expect(stock).toEqual([
      { barcode: CODES.tea, stock_qty: 49000 },
      { barcode: CODES.soap, stock_qty: 49000 },
    ]);
    const payments = await db.all("SELECT method, amount FROM invoice_payments");
    expect(payments).toEqual([{ method: "cash", amount: 5563 }]);
    await db.close();
  });

  it("closes the shift with its stored figures in the Z report", () => {
    const { zText } = report.result;
    // Opening cash 20.000 + cash sales 5.563 = 25.563; counted 25.500.
    expect(zText).toContain("25.563");
    expect(zText).toContain("25.500");
    expect(zText).toContain(`${ar.shift.short} 0.063`);
  });
});
