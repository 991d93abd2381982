// The layout check of the end-to-end suite: no text cut without a tooltip,
// no control out of reach, no table that needs sideways scrolling at 1024 px
// or wider, no control drawn over another or over a text, nothing drawn over
// a dialog's overlay. The check itself lives in
// layout_check.page.js and runs inside the page, so the real window (through
// the test host's script) and Chromium run the same code.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";

export interface LayoutOptions {
  /** Selectors of elements left out (with everything inside them). */
  ignore?: string[];
  /** Selectors of elements meant to scroll sideways (elements with `data-scroll-x` always are). */
  scrollX?: string[];
  /** No scrolling allowed: every control must be in view as the page is laid out. */
  aboveFold?: boolean;
  /** The overlay's selector (default ".dialog-backdrop"). */
  overlay?: string;
  /** What may be drawn over the overlay (default toasts and the on-screen keyboard). */
  overlayAllow?: string[];
}

export interface LayoutFinding {
  check: "clipped" | "offscreen" | "table_scroll" | "over_overlay" | "overlap";
  element: string;
  text: string;
  detail: string;
}

/** The in-page source: defines `qantelLayoutCheck(options)` on the page's global object. */
export const LAYOUT_CHECK_SOURCE = readFileSync(new URL("./layout_check.page.js", import.meta.url), "utf8");

/** Runs the check on a Playwright page and returns what it found. */
export async function checkLayout(page: Page, options: LayoutOptions = {}): Promise<LayoutFinding[]> {
  await page.evaluate(LAYOUT_CHECK_SOURCE);
  return page.evaluate((o) => (globalThis as unknown as { qantelLayoutCheck: (o: LayoutOptions) => LayoutFinding[] }).qantelLayoutCheck(o), options);
}

/** A test-host script fragment that evaluates to the findings (inside an async function body). */
export function layoutCheckExpression(options: LayoutOptions = {}): string {
  return `(() => { ${LAYOUT_CHECK_SOURCE}; return globalThis.qantelLayoutCheck(${JSON.stringify(options)}); })()`;
}

/** One line per finding, for an assertion's message. */
export function describeFindings(findings: LayoutFinding[]): string {
  return findings.map((f) => `${f.check}: ${f.element} "${f.text}" — ${f.detail}`).join("\n");
}
