// The print area: while shown, its document is what a print puts on paper.
// Only the area shown last (the dialog on top) is in the page's print root.
import "./print.css";
import { useEffect, useId, useSyncExternalStore, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { printRoot } from "./printing";

const stack: string[] = [];
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());
const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};
const topArea = () => stack.at(-1);

const PAGE_RULE = "print-page-rule";

/** The page rule for a size text ("A5", "80mm 120mm"); a height of "auto" is settled when printing. */
export function pageRule(page: string): string {
  const size = /\bauto\b/.test(page) ? "" : ` size: ${page};`;
  return `@page {${size} margin: 0; }`;
}

function showPage(page: string | undefined): void {
  document.getElementById(PAGE_RULE)?.remove();
  document.body.classList.toggle("has-print-area", page !== undefined);
  if (page === undefined) return;
  const style = document.createElement("style");
  style.id = PAGE_RULE;
  style.textContent = pageRule(page);
  document.head.appendChild(style);
}

const pages = new Map<string, string>();

/**
 * `page`: the printed page's size as CSS size text ("A5", "A4", "80mm auto").
 * `children`: the document, rendered into the print root (hidden on screen).
 */
export function PrintArea({ page, children }: { page: string; children: ReactNode }) {
  const id = useId();
  const top = useSyncExternalStore(subscribe, topArea);

  useEffect(() => {
    stack.push(id);
    notify();
    return () => {
      stack.splice(stack.indexOf(id), 1);
      pages.delete(id);
      showPage(stack.length ? pages.get(stack.at(-1)!) : undefined);
      notify();
    };
  }, [id]);

  useEffect(() => {
    pages.set(id, page);
    if (top === id) showPage(page);
  }, [id, page, top]);

  return top === id ? createPortal(children, printRoot()) : null;
}
