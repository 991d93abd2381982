// How a document reaches paper: the host's silent print on the printer this
// device chose for the kind, else (and whenever that fails) the print dialog.
import { hostBridge, invokeHost } from "../core/persist/host_bridge";
import { readDevicePref, storeDevicePref } from "./device_prefs";

export type PrintKind = "receipt" | "warranty" | "label";

export const PRINTER_PREFIX = "qantel.printer.";

/** The printer chosen on this device for a kind; "" means the print dialog. */
export function printerChoice(kind: PrintKind): string {
  return readDevicePref(PRINTER_PREFIX + kind);
}

/** Stores the choice on this device; an empty choice removes it. */
export function storePrinterChoice(kind: PrintKind, printer: string): void {
  storeDevicePref(PRINTER_PREFIX + kind, printer);
}

/** The host's printer names; none outside the host or when the host cannot list them. */
export async function listPrinters(): Promise<string[]> {
  const bridge = hostBridge();
  if (!bridge) return [];
  try {
    const names = await invokeHost(bridge, "printers");
    return Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : [];
  } catch (error) {
    console.warn("printers:", error);
    return [];
  }
}

/** The paper height for a document P CSS pixels tall: the content, 8 mm to spare, never under 40 mm. */
export function documentHeightMm(px: number): number {
  return Math.max(Math.ceil((px * 25.4) / 96) + 8, 40);
}

const PRINT_ROOT = "print-root";
const SIZE_RULE = "print-size-rule";

export function printRoot(): HTMLElement {
  let root = document.getElementById(PRINT_ROOT);
  if (!root) {
    root = document.createElement("div");
    root.id = PRINT_ROOT;
    document.body.appendChild(root);
  }
  return root;
}

/** Two display frames, so that a document just put in the print area is drawn. A hidden page draws no frames: then a moment instead. */
function nextFrames(count: number): Promise<void> {
  return new Promise((resolve) => {
    const step = (left: number) => {
      if (left === 0) return resolve();
      let done = false;
      const next = () => {
        if (done) return;
        done = true;
        step(left - 1);
      };
      requestAnimationFrame(next);
      setTimeout(next, 100);
    };
    step(count);
  });
}

/** The print root's content height in CSS pixels, laid out off screen at the paper's width. */
function measurePrintRoot(widthMm: number): number {
  const root = printRoot();
  const saved = root.getAttribute("style");
  root.setAttribute(
    "style",
    `display:block;position:fixed;top:0;left:-10000px;width:${widthMm}mm;visibility:hidden;`,
  );
  const height = root.scrollHeight;
  if (saved === null) root.removeAttribute("style");
  else root.setAttribute("style", saved);
  return height;
}

/** A page rule that holds until the print dialog has closed. */
function setSizeRule(css: string): void {
  document.getElementById(SIZE_RULE)?.remove();
  const style = document.createElement("style");
  style.id = SIZE_RULE;
  style.textContent = css;
  document.head.appendChild(style);
  const drop = () => {
    style.remove();
    window.removeEventListener("afterprint", drop);
  };
  window.addEventListener("afterprint", drop);
}

function openPrintDialog(): void {
  try {
    window.print();
  } catch (error) {
    console.warn("print dialog:", error);
  }
}

const HOLD = "print-hold";

/**
 * A copy of what the print area holds now, with its paper size. The host
 * prints the page as it is when the job starts, which may be after the
 * receipt view has closed: the copy stands in for the print area until the
 * job is handed over, so the job prints what was asked, never a blank page.
 */
function copyPrintArea(widthMm: number, heightMm: number): HTMLElement {
  const copy = document.createElement("div");
  copy.id = HOLD;
  const size = document.createElement("style");
  size.textContent = `@page { size: ${widthMm}mm ${heightMm}mm; margin: 0; }`;
  copy.appendChild(size);
  for (const child of printRoot().childNodes) copy.appendChild(child.cloneNode(true));
  return copy;
}

/** Shows the copy as the printed page; the returned function takes it away again. */
function showCopy(copy: HTMLElement): () => void {
  document.getElementById(HOLD)?.remove();
  document.body.appendChild(copy);
  document.body.classList.add("print-holding");
  return () => {
    if (!copy.isConnected) return;
    copy.remove();
    document.body.classList.remove("print-holding");
  };
}

// The host prints this page's jobs one after another; each copy is shown in its turn.
let turns: Promise<unknown> = Promise.resolve();
function inTurn<T>(job: () => Promise<T>): Promise<T> {
  const turn = turns.then(job);
  turns = turn.catch(() => undefined);
  return turn;
}

/**
 * Prints what the print area holds. Resolves once printing was handed over
 * (to the host or to the print dialog); never rejects and never shows an error.
 */
export async function print(kind: PrintKind, widthMm: number, heightMm?: number): Promise<void> {
  try {
    const printer = printerChoice(kind);
    const bridge = hostBridge();
    await nextFrames(2);
    const height = heightMm ?? documentHeightMm(measurePrintRoot(widthMm));
    if (bridge && printer !== "") {
      const copy = copyPrintArea(widthMm, height);
      const printed = await inTurn(async () => {
        const hide = showCopy(copy);
        try {
          await invokeHost(bridge, "print_to", { printer, widthMm, heightMm: height });
          hide();
          return true;
        } catch (error) {
          console.warn("print_to:", error);
          // The dialog shows the same copy; it goes once the dialog has closed.
          window.addEventListener("afterprint", hide, { once: true });
          return false;
        }
      });
      if (printed) return;
    }
    // The dialog gets the same paper, so a roll printer picked there wastes nothing either.
    setSizeRule(`@page { size: ${widthMm}mm ${height}mm; margin: 0; }`);
    openPrintDialog();
  } catch (error) {
    console.warn("print:", error);
  }
}

/** Prints what the print area holds through the print dialog, on paper of this size (A4 label sheets). */
export async function printThroughDialog(widthMm: number, heightMm: number): Promise<void> {
  try {
    setSizeRule(`@page { size: ${widthMm}mm ${heightMm}mm; margin: 0; }`);
    await nextFrames(2);
    openPrintDialog();
  } catch (error) {
    console.warn("print dialog:", error);
  }
}

/** Prints the current screen on A4 through the print dialog. */
export async function printA4(): Promise<void> {
  try {
    setSizeRule("@page { size: A4; margin: 12mm; }");
    await nextFrames(2);
    openPrintDialog();
  } catch (error) {
    console.warn("print A4:", error);
  }
}
