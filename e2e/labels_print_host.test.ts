// Labels printed by the real host from the products screen: three ticked
// products at every label-printer size, silently to cups-pdf queues of a
// private CUPS server, and an A4 sheet of them. Each PDF is turned into an
// image with pdftoppm and read back by an independent reader (zbarimg, Debian's
// zbar-tools): the same symbology and the same digits the products carry.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { canRunCups, pdfPageSizesMm, startCups, type Cups, type PdfQueue } from "./lib/cups";
import { openHostSession, PAGE_HELPERS, repoRoot, reportingScript, type HostSession } from "./lib/host";
import { CODES, MANAGER, tillImage } from "./lib/till_fixture";

const runs = canRunCups() && existsSync("/usr/bin/zbarimg");
if (!runs) console.warn("the label print test is skipped: it needs root (cups-pdf) and zbarimg");

const SIZES = ["58x40", "50x30", "38x25"] as const;
const TEA_EAN13 = "6281000000014";
/** The ticked products: an EAN-13, a 13-digit code that is no EAN-13, and a service without a barcode (its SKU). */
const TICKED = ["شاي", "أرز", "تغليف هدايا"];
const shots = join(repoRoot, "build/screenshots");

/** The codes zbarimg finds on each page of a PDF, as "EAN-13:…" or "CODE-128:…". */
function readBack(pdf: string, name: string): string[][] {
  mkdirSync(shots, { recursive: true });
  const prefix = join(shots, name);
  const r = spawnSync("pdftoppm", ["-png", "-r", "600", pdf, prefix], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`pdftoppm: ${r.stderr}`);
  const pages = spawnSync("sh", ["-c", `ls ${prefix}-*.png`], { encoding: "utf8" }).stdout.split("\n").filter(Boolean).sort();
  return pages.map((png) => {
    const z = spawnSync("zbarimg", ["-q", png], { encoding: "utf8" });
    return z.stdout.split("\n").filter(Boolean).sort();
  });
}

function labelScript(printers: Record<string, string>): string {
  return `localStorage.setItem("qantel.help", "0");
localStorage.setItem("qantel.lang", "ar");
` + reportingScript(`
    ${PAGE_HELPERS}
    const t = ${JSON.stringify({ products: ar.nav.products, select: ar.labels.select, printN: ar.labels.print_n, cancel: ar.common.cancel })};
    const printers = ${JSON.stringify(printers)};
    const ticked = ${JSON.stringify(TICKED)};
    const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
    await until("sign-in", () => field("username"));
    fill("username", ${JSON.stringify(MANAGER.username)});
    fill("password", ${JSON.stringify(MANAGER.password)});
    field("username").form.requestSubmit();
    (await until("the products entry", () => [...document.querySelectorAll(".sidebar a, .sidebar button")].find((e) => e.textContent.includes(t.products)))).click();
    for (const name of ticked) {
      (await until("the tick box of " + name, () => document.querySelector('input[aria-label="' + t.select.replace("{{name}}", name) + '"]'))).click();
    }
    const printButton = t.printN.replace("{{n}}", String(ticked.length));
    /** Opens the label dialog with the paper chosen, prints, and waits until the job is handed over. */
    const printOnce = async (paper) => {
      (await until("print labels", () => button(printButton, document.querySelector(".page-head") || document))).click();
      const dialog = await until("the label dialog", () => document.querySelector(".label-dialog")?.closest("[role=dialog]"));
      const select = [...dialog.querySelectorAll("select")][1];
      const setSelect = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
      setSelect.call(select, paper);
      select.dispatchEvent(new Event("change", { bubbles: true }));
      await until("the labels drawn", () => document.querySelectorAll("#print-root .label-barcode").length === ticked.length);
      const go = await until("the print button", () => button(printButton, dialog.querySelector(".dialog-foot")));
      // The busy state may come and go between two looks: an observer sees every change.
      let started = false;
      const watch = new MutationObserver((records) => {
        if (records.some((r) => r.oldValue === "true") || go.getAttribute("aria-busy") === "true") started = true;
      });
      watch.observe(go, { attributes: true, attributeFilter: ["aria-busy"], attributeOldValue: true });
      go.click();
      await until("printing started", () => started);
      watch.disconnect();
      await until("printing handed over", () => go.getAttribute("aria-busy") !== "true", 90000);
      if (window.__sheetJob) await window.__sheetJob;
      button(t.cancel, dialog.querySelector(".dialog-foot")).click();
      await until("the dialog closed", () => !document.querySelector(".label-dialog"));
    };
    for (const size of ${JSON.stringify(SIZES)}) {
      localStorage.setItem("qantel.labels.size", size);
      localStorage.setItem("qantel.printer.label", printers[size]);
      await printOnce(size);
    }
    // An A4 sheet goes through the print dialog; here the dialog's job goes to a queue at A4.
    window.print = () => { window.__sheetJob = hostBridge.invoke("print_to", { printer: printers.a4, widthMm: 210, heightMm: 297 }); };
    await printOnce("a4");
    return { done: true };
  `);
}

describe.runIf(runs)("labels printed by the host and read back", () => {
  let cups: Cups;
  let session: HostSession;
  const queues: Record<string, PdfQueue> = {};
  let report: any;
  let expected: Map<string, string>;

  beforeAll(async () => {
    cups = await startCups();
    for (const paper of [...SIZES, "a4"]) queues[paper] = cups.addPdfQueue();
    session = await openHostSession();
    // Tea gets a true EAN-13; rice keeps the fixture's 13 digits, whose check digit is not EAN's.
    const db = await openDatabase({ data: await tillImage() });
    await db.run("UPDATE products SET barcode = ? WHERE barcode = ?", [TEA_EAN13, CODES.tea]);
    const wrap = await db.get<{ sku: string }>("SELECT sku FROM products WHERE unit = 'service'");
    const image = await db.snapshot();
    await db.close();
    expected = new Map([
      [TEA_EAN13, `EAN-13:${TEA_EAN13}`],
      [CODES.rice, `CODE-128:${CODES.rice}`],
      [wrap!.sku, `CODE-128:${wrap!.sku}`],
    ]);
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, image);
    const printers = Object.fromEntries(Object.entries(queues).map(([paper, q]) => [paper, q.name]));
    const host = await session.launch({ env: { CUPS_SERVER: cups.server, QANTEL_TEST_SEED_IMAGE: seed }, script: labelScript(printers) });
    report = await host.waitForReport((r) => "ok" in r, 200_000).catch((error) => {
      throw new Error(`${error}\n${host.stderr().slice(-4000)}`);
    });
    await host.stop();
  }, 300_000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it.each(SIZES)("prints one %s mm page per label, each scanning back to its product's code", async (size) => {
    expect(report.ok, report.error).toBe(true);
    const [pdf] = await queues[size].waitForPdfs(1, 60_000);
    const [w, h] = size.split("x").map(Number);
    const pages = pdfPageSizesMm(pdf);
    expect(pages).toHaveLength(3);
    for (const page of pages) {
      expect(page.widthMm).toBeCloseTo(w, 0);
      expect(page.heightMm).toBeCloseTo(h, 0);
    }
    const read = readBack(pdf, `labels-printed-${size}`);
    expect(read.flat().sort()).toEqual([...expected.values()].sort());
    expect(read.every((codes) => codes.length === 1)).toBe(true);
  });

  it("prints an A4 sheet of 3 × 8 whose labels scan back the same", async () => {
    expect(report.ok, report.error).toBe(true);
    const [pdf] = await queues.a4.waitForPdfs(1, 60_000);
    const pages = pdfPageSizesMm(pdf);
    expect(pages).toHaveLength(1);
    expect(pages[0].widthMm).toBeCloseTo(210, 0);
    expect(pages[0].heightMm).toBeCloseTo(297, 0);
    const [codes] = readBack(pdf, "labels-printed-a4");
    expect(codes).toEqual([...expected.values()].sort());
  });
});
