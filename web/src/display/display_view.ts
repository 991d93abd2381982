// Draws a view of the customer display into its page, as text only.
import type { DisplayView } from "../print/customer_display";

/** The most lines the screen holds; the newest stay in view. */
export const SHOWN_LINES = 12;

const NUMBER = /-?[\d,]+(?:\.\d+)?/;

/**
 * An amount with its currency in the text's own direction and the number
 * isolated left to right, so "5.563 ر.ع." reads as it should in Arabic.
 */
function putAmount(target: HTMLElement, text: string): void {
  const doc = target.ownerDocument;
  const found = NUMBER.exec(text);
  if (!found) {
    target.textContent = text;
    return;
  }
  const number = doc.createElement("bdi");
  number.dir = "ltr";
  number.textContent = found[0];
  target.replaceChildren(text.slice(0, found.index), number, text.slice(found.index + found[0].length));
}

function setRow(row: HTMLElement, label: string, amount: string | null): void {
  row.hidden = amount === null;
  row.querySelector(".cd-label")!.textContent = label;
  putAmount(row.querySelector<HTMLElement>(".cd-amount")!, amount ?? "");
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
    const amount = doc.createElement("span");
    amount.className = "cd-amount";
    putAmount(amount, line.amount);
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
