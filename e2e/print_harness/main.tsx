// Test page script: shows the receipt view of a given invoice in the real
// page (beside the application, which it leaves alone) and prints the
// receipt on open and then the warranty certificate: through the host's
// bridge in the host, through the print dialog elsewhere. Built into one
// script by print_harness/vite.config.ts; the test puts
// window.__printHarness = { invoice, warranties, settings, printers, lang } before it.
// The outcome goes to the host's test_report when there is a host, and to
// window.__printHarnessResult in any case.
import { createRoot } from "react-dom/client";
import { AppContext, type AppContextValue } from "../../web/src/shell/app_context";
import { LanguageProvider } from "../../web/src/shell/language";
import { ToastProvider } from "../../web/src/shell/toast_host";
import { ReceiptModal, storePrinterChoice } from "../../web/src/print";
import { ZReportDialog } from "../../web/src/shell/shift/z_report_dialog";
import type { ShiftRow } from "../../web/src/services/shifts";
import type { FullInvoice, WarrantyRow } from "../../web/src/services/sales";

interface Harness {
  invoice: FullInvoice;
  warranties: WarrantyRow[];
  settings: Record<string, unknown>;
  printers: { receipt: string; warranty: string };
  lang?: "ar" | "en";
  /** Closes the receipt view as soon as the host has the job printed on open, and reports then. */
  closeWhilePrinting?: boolean;
  /** Shows this closed shift's Z report instead, prints it once and reports what it printed. */
  zShift?: ShiftRow;
}

const config = (window as unknown as { __printHarness: Harness }).__printHarness;
const report = (value: unknown) => {
  (window as unknown as { __printHarnessResult: unknown }).__printHarnessResult = value;
  const bridge = (window as unknown as { hostBridge?: { invoke(c: string, p: unknown): Promise<unknown> } }).hostBridge;
  return bridge?.invoke("test_report", value);
};
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function until<T>(what: string, test: () => T | undefined | null | false, ms = 60000): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

async function run() {
  localStorage.setItem("qantel.lang", config.lang ?? "ar");
  storePrinterChoice("receipt", config.printers.receipt);
  storePrinterChoice("warranty", config.printers.warranty);
  await document.fonts.ready;
  const app = {
    api: { warranties: async () => config.warranties, expiringCount: async () => 0 },
    settings: config.settings,
  } as unknown as AppContextValue;
  const host = document.createElement("div");
  document.body.appendChild(host);
  const view = createRoot(host);
  const ar = (config.lang ?? "ar") === "ar";
  const button = (name: string) =>
    [...host.ownerDocument.querySelectorAll<HTMLButtonElement>(".dialog-foot button")].find((b) => b.textContent?.trim() === name);
  if (config.zShift) {
    const shift = config.zShift;
    view.render(
      <LanguageProvider>
        <ToastProvider>
          <AppContext.Provider value={app}>
            <ZReportDialog shift={shift} onClose={() => {}} />
          </AppContext.Provider>
        </ToastProvider>
      </LanguageProvider>,
    );
    const print = await until("the print button", () => button(ar ? "طباعة" : "Print"));
    print.click();
    // The button is disabled while the host has the job; it comes back once the job is handed over.
    await until("the Z report printing", () => print.disabled || document.body.classList.contains("print-holding"));
    await until("the Z report printed", () => !print.disabled && !document.body.classList.contains("print-holding"));
    const doc = document.querySelector<HTMLElement>(".receipt-preview .z-report-doc")!;
    return { zText: doc.innerText, zWidthPx: doc.getBoundingClientRect().width };
  }
  const open = () =>
    view.render(
      <LanguageProvider>
        <AppContext.Provider value={app}>
          <ReceiptModal invoice={config.invoice} onClose={() => {}} printOnOpen />
        </AppContext.Provider>
      </LanguageProvider>,
    );
  if (config.closeWhilePrinting) {
    const closed = new Promise<void>((resolve) => {
      const watch = new MutationObserver(() => {
        if (!document.body.classList.contains("print-holding")) return;
        watch.disconnect();
        view.unmount();
        resolve();
      });
      watch.observe(document.body, { attributes: true, attributeFilter: ["class"] });
    });
    open();
    await closed;
    const printRootAfterClose = document.getElementById("print-root")!.textContent;
    await until("the job handed over", () => !document.body.classList.contains("print-holding"));
    return { printRootAfterClose };
  }
  open();
  // Printing on open: the print button comes back once the host has taken the job.
  await until("the receipt printed on open", () => {
    const print = button(ar ? "طباعة" : "Print");
    return print && !print.disabled && print.getAttribute("aria-busy") !== "true" && document.getElementById("print-root")!.textContent ? print : null;
  });
  const warranty = await until("the warranty button", () => {
    const b = button(ar ? "طباعة الضمان" : "Print warranty");
    return b && !b.disabled ? b : null;
  });
  const root = document.getElementById("print-root")!;
  const receiptText = root.textContent;
  // Every document the print area held while the certificate printed.
  const held: string[] = [];
  const watch = new MutationObserver(() => held.push(root.textContent ?? ""));
  watch.observe(root, { childList: true, subtree: true, characterData: true });
  warranty.click();
  await until("the warranty printed", () => held.length > 0 && !warranty.disabled && root.textContent === receiptText);
  watch.disconnect();
  const certificateText = held.find((text) => text !== receiptText) ?? "";
  return { receiptText, certificateText, back: root.textContent === receiptText };
}

const start = () =>
  run().then(
    (result) => report({ ok: true, result }),
    (error) => report({ ok: false, error: String(error?.stack ?? error) }),
  );
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
else start();
