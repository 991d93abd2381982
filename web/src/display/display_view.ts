// Draws a view of the customer display into its page, as text only.
import type { DisplayView } from "../print/customer_display";

/** The most lines the screen holds; the newest stay in view. */
export const SHOWN_LINES = 12;

function setRow(row: HTMLElement, label: string, amount: string | null): void {
  row.hidden = amount === null;
  row.querySelector(".cd-label")!.textContent = label;
  row.querySelector(".cd-amount")!.textContent = amount ?? "";
}

export function drawView(doc: Document, view: DisplayView): void {
  doc.documentElement.lang = view.lang;
  doc.documentElement.dir = view.lang === "ar" ? "rtl" : "ltr";
  doc.getElementById("shop")!.textContent = view.shop;
  const list = doc.getElementById("lines")!;
  const items = view.lines.slice(-SHOWN_LINES).map((line) => {
    const item = doc.createElement("li");
    const name = doc.createElement("span");
    name.className = "cd-name";
    name.textContent = line.name;
    const detail = doc.createElement("bdi");
    detail.className = "cd-detail";
    detail.dir = "ltr";
    detail.textContent = line.detail;
    const amount = doc.createElement("bdi");
    amount.className = "cd-amount";
    amount.dir = "ltr";
    amount.textContent = line.amount;
    item.append(name, detail, amount);
    return item;
  });
  list.replaceChildren(...items);
  const message = doc.getElementById("message")!;
  message.textContent = view.message;
  message.hidden = view.message === "";
  setRow(doc.getElementById("total")!, view.labels.total, view.total);
  setRow(doc.getElementById("paid")!, view.labels.paid, view.paid);
  setRow(doc.getElementById("change")!, view.labels.change, view.change);
}
