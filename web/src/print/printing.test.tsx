// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { en } from "../i18n/en";
import { AppContext, type AppContextValue } from "../shell/app_context";
import { LanguageProvider } from "../shell/language";
import type { FullInvoice } from "../services/sales";
import { PrintArea } from "./print_area";
import { documentHeightMm, listPrinters, print, printA4, printerChoice, storePrinterChoice } from "./printing";
import { ReceiptModal } from "./receipt_modal";
import { testInvoice, testItem } from "./test_invoice";

type Invoke = (command: string, payload?: unknown) => Promise<unknown>;

/** A host whose print commands are recorded (the page also tells it its language, which these tests leave aside). */
function installHost(invoke: Invoke) {
  const spy = vi.fn(invoke);
  const bridge: Invoke = (command, payload) => (command === "set_language" ? Promise.resolve(null) : spy(command, payload));
  (globalThis as { hostBridge?: unknown }).hostBridge = { invoke: bridge };
  return spy;
}

let dialog: ReturnType<typeof vi.fn>;
beforeEach(() => {
  localStorage.clear();
  dialog = vi.fn();
  window.print = dialog as () => void;
});
afterEach(() => {
  cleanup();
  document.getElementById("print-hold")?.remove();
  document.body.classList.remove("print-holding");
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
  vi.restoreAllMocks();
});

describe("the measuring rule", () => {
  it.each([
    [300, 88],
    [100, 40],
    [0, 40],
    [1200, 326],
  ])("%i px of content needs %i mm of paper", (px, mm) => {
    expect(documentHeightMm(px)).toBe(mm);
  });
});

describe("printer choices", () => {
  it("are kept per kind on this device, and an empty choice removes the entry", () => {
    storePrinterChoice("receipt", "Thermal 80");
    storePrinterChoice("warranty", "Office A4");
    expect(localStorage.getItem("qantel.printer.receipt")).toBe("Thermal 80");
    storePrinterChoice("warranty", "");
    expect(localStorage.getItem("qantel.printer.warranty")).toBeNull();
    expect([printerChoice("receipt"), printerChoice("warranty")]).toEqual(["Thermal 80", ""]);
  });

  it("lists the host's printers, and none outside the host or when the host fails", async () => {
    expect(await listPrinters()).toEqual([]);
    installHost(async () => ["Thermal 80", "Office A4"]);
    expect(await listPrinters()).toEqual(["Thermal 80", "Office A4"]);
    installHost(async () => Promise.reject("boom"));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await listPrinters()).toEqual([]);
  });
});

describe("print", () => {
  function showArea() {
    render(
      <PrintArea page="80mm auto">
        <div>receipt</div>
      </PrintArea>,
    );
    // happy-dom lays nothing out: give the print root a content height.
    const root = document.getElementById("print-root")!;
    Object.defineProperty(root, "scrollHeight", { configurable: true, get: () => 300 });
  }

  it("goes to the chosen printer through the host at the measured height", async () => {
    showArea();
    storePrinterChoice("receipt", "Thermal 80");
    const invoke = installHost(async () => null);
    await print("receipt", 80);
    expect(invoke.mock.calls.map((c) => c.slice(0, 2))).toEqual([
      ["print_to", { printer: "Thermal 80", widthMm: 80, heightMm: 88 }],
    ]);
    expect(dialog).not.toHaveBeenCalled();
  });

  it("still prints from a hidden page, which draws no frames", async () => {
    showArea();
    storePrinterChoice("receipt", "Thermal 80");
    const invoke = installHost(async () => null);
    vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    await print("receipt", 80);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("keeps the document on the printed page while the host prints, even when its view has closed", async () => {
    storePrinterChoice("receipt", "Thermal 80");
    const view = render(
      <PrintArea page="80mm auto">
        <div>INV-1 receipt</div>
      </PrintArea>,
    );
    // What a print would show while the host has the job: the body's mark and the copy it points to.
    let printed: { holding: boolean; text: string | undefined } | undefined;
    installHost(async () => {
      view.unmount();
      printed = {
        holding: document.body.classList.contains("print-holding"),
        text: document.getElementById("print-hold")?.textContent,
      };
      return null;
    });
    await print("receipt", 80);
    expect(printed).toEqual({ holding: true, text: expect.stringContaining("INV-1 receipt") });
    expect(printed!.text).toMatch(/size: 80mm \d+mm; margin: 0;/);
    // Handed over: the copy is gone.
    expect(document.getElementById("print-hold")).toBeNull();
    expect(document.body.classList.contains("print-holding")).toBe(false);
  });

  it("keeps a given height", async () => {
    showArea();
    storePrinterChoice("warranty", "Office");
    const invoke = installHost(async () => null);
    await print("warranty", 148, 210);
    expect(invoke.mock.calls.map((c) => c.slice(0, 2))).toEqual([["print_to", { printer: "Office", widthMm: 148, heightMm: 210 }]]);
  });

  it.each([
    { name: "the host refuses the job", host: true, choice: "Thermal 80", fails: true },
    { name: "no printer is chosen", host: true, choice: "", fails: false },
    { name: "not in the host", host: false, choice: "Thermal 80", fails: false },
  ])("opens the print dialog when $name, at the document's size, and never rejects", async ({ host, choice, fails }) => {
    showArea();
    storePrinterChoice("receipt", choice);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const invoke = host ? installHost(async () => (fails ? Promise.reject("printer_unavailable") : null)) : undefined;
    await expect(print("receipt", 80)).resolves.toBeUndefined();
    expect(dialog).toHaveBeenCalledTimes(1);
    if (invoke) expect(invoke).toHaveBeenCalledTimes(fails ? 1 : 0);
    expect(document.getElementById("print-size-rule")!.textContent).toContain("size: 80mm 88mm");
  });

  it("prints A4 through the dialog only, with 12 mm margins", async () => {
    storePrinterChoice("receipt", "Thermal 80");
    const invoke = installHost(async () => null);
    await printA4();
    expect(invoke).not.toHaveBeenCalled();
    expect(dialog).toHaveBeenCalledTimes(1);
    expect(document.getElementById("print-size-rule")!.textContent).toBe("@page { size: A4; margin: 12mm; }");
    window.dispatchEvent(new Event("afterprint"));
    expect(document.getElementById("print-size-rule")).toBeNull();
  });

  it("puts only the top print area in the print root and marks the body while one is shown", () => {
    const { rerender, unmount } = render(
      <>
        <PrintArea page="80mm auto">
          <p>receipt</p>
        </PrintArea>
      </>,
    );
    const root = document.getElementById("print-root")!;
    expect(root.textContent).toBe("receipt");
    expect(document.body.classList.contains("has-print-area")).toBe(true);
    rerender(
      <>
        <PrintArea page="80mm auto">
          <p>receipt</p>
        </PrintArea>
        <PrintArea page="A5">
          <p>certificate</p>
        </PrintArea>
      </>,
    );
    expect(root.textContent).toBe("certificate");
    expect(document.getElementById("print-page-rule")!.textContent).toBe("@page { size: A5; margin: 0; }");
    unmount();
    expect(root.textContent).toBe("");
    expect(document.body.classList.contains("has-print-area")).toBe(false);
    expect(document.getElementById("print-page-rule")).toBeNull();
  });
});

describe("the receipt view", () => {
  function open(invoice: FullInvoice, settings: Record<string, unknown>, covered = [{ id: 1, invoice_id: 1, qty: 1000 }]) {
    localStorage.setItem("qantel.lang", "en");
    const api = { warranties: vi.fn(async () => covered) };
    const app = { api, settings: { receipt_width_mm: 80, ...settings } } as unknown as AppContextValue;
    const onClose = vi.fn();
    render(
      <LanguageProvider>
        <AppContext.Provider value={app}>
          <ReceiptModal invoice={invoice} onClose={onClose} />
        </AppContext.Provider>
      </LanguageProvider>,
    );
    return { api, onClose };
  }
  const warrantyButton = () => screen.queryByRole("button", { name: en.warranty.print });
  const withWarranty = testInvoice({ items: [testItem({ warranty_months: 12 })] });

  it.each([
    { name: "a sale with a warranty item", invoice: withWarranty, settings: { warranty_printing: true }, shown: true },
    { name: "warranty printing off", invoice: withWarranty, settings: { warranty_printing: false }, shown: false },
    { name: "a void sale", invoice: { ...withWarranty, status: "void" as const }, settings: { warranty_printing: true }, shown: false },
    { name: "a return", invoice: { ...withWarranty, kind: "return" as const }, settings: { warranty_printing: true }, shown: false },
    { name: "no item under warranty", invoice: testInvoice(), settings: { warranty_printing: true }, shown: false },
  ])("offers the warranty certificate for $name: $shown", async ({ invoice, settings, shown }) => {
    open(invoice, settings);
    await waitFor(() => expect(warrantyButton() !== null && !warrantyButton()!.hasAttribute("disabled")).toBe(shown));
  });

  it("offers no certificate once returns took back every covered item", async () => {
    const { api } = open(withWarranty, { warranty_printing: true }, []);
    await waitFor(() => expect(api.warranties).toHaveBeenCalledWith({ search: withWarranty.number }));
    await waitFor(() => expect(warrantyButton()).toBeNull());
  });

  it("prints the certificate at the paper's size, then puts the receipt back in the print area", async () => {
    storePrinterChoice("warranty", "Office");
    let release!: () => void;
    const sizes: unknown[] = [];
    let printedText = "";
    installHost(async (_command, payload) => {
      sizes.push(payload);
      printedText = document.getElementById("print-root")!.textContent ?? "";
      await new Promise<void>((r) => (release = r));
      return null;
    });
    open(withWarranty, { warranty_printing: true, warranty_paper: "A4" });
    await waitFor(() => expect(warrantyButton()).not.toHaveProperty("disabled", true));
    fireEvent.click(warrantyButton()!);
    await waitFor(() => expect(sizes).toEqual([{ printer: "Office", widthMm: 210, heightMm: 297 }]));
    expect(printedText).toContain(en.warranty.doc_title);
    expect(warrantyButton()).toHaveProperty("disabled", true);
    await act(async () => release());
    await waitFor(() => expect(warrantyButton()).toHaveProperty("disabled", false));
    expect(document.getElementById("print-root")!.textContent).toContain(en.pos.tax_invoice);
  });

  it("prints on open when asked, once, and Close is focused", async () => {
    storePrinterChoice("receipt", "Thermal 80");
    const invoke = installHost(async () => null);
    localStorage.setItem("qantel.lang", "en");
    const app = { api: {}, settings: { receipt_width_mm: 58 } } as unknown as AppContextValue;
    render(
      <LanguageProvider>
        <AppContext.Provider value={app}>
          <ReceiptModal invoice={testInvoice()} onClose={() => {}} printOnOpen title="Sold ✓" />
        </AppContext.Provider>
      </LanguageProvider>,
    );
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(1));
    expect(invoke.mock.calls[0][1]).toMatchObject({ printer: "Thermal 80", widthMm: 58 });
    expect(screen.getByRole("heading", { name: "Sold ✓" })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getAllByRole("button", { name: en.common.close }).at(-1));
  });
});
