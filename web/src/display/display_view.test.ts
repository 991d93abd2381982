// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, expect, it } from "vitest";
import type { DisplayView } from "../print/customer_display";
import { drawView, SHOWN_LINES } from "./display_view";

beforeEach(() => {
  const html = readFileSync(join(__dirname, "../../display.html"), "utf8");
  document.body.innerHTML = /<body[^>]*>([\s\S]*)<\/body>/.exec(html)![1].replace(/<script[\s\S]*?<\/script>/g, "");
});

const view = (over: Partial<DisplayView> = {}): DisplayView => ({
  seq: 1,
  lang: "ar",
  shop: "دكان الزاوية",
  lines: [{ name: "شاي", detail: "2 × 1.250", amount: "2.625 ر.ع." }],
  labels: { total: "الإجمالي", paid: "المبلغ المدفوع", change: "الباقي" },
  total: "2.625 ر.ع.",
  paid: null,
  change: null,
  message: "",
  ...over,
});

it("draws the shop, the lines and the total, each amount's number isolated left to right", () => {
  drawView(document, view());
  expect(document.documentElement.dir).toBe("rtl");
  expect(document.getElementById("shop")!.textContent).toBe("دكان الزاوية");
  const amount = document.querySelector("#lines .cd-amount")!;
  expect(amount.textContent).toBe("2.625 ر.ع.");
  expect(amount.querySelector("bdi[dir=ltr]")!.textContent).toBe("2.625");
  expect((document.getElementById("paid") as HTMLElement).hidden).toBe(true);
  expect(document.querySelector("#total .cd-amount bdi")!.textContent).toBe("2.625");
});

it("keeps the newest lines in view and shows a text as text, never as markup", () => {
  const lines = Array.from({ length: SHOWN_LINES + 3 }, (_, i) => ({ name: `<b>item ${i}</b>`, detail: "1 × 1.000", amount: "OMR 1.000" }));
  drawView(document, view({ lang: "en", lines }));
  const names = [...document.querySelectorAll("#lines .cd-name")].map((n) => n.textContent);
  expect(names).toHaveLength(SHOWN_LINES);
  expect(names.at(-1)).toBe(`<b>item ${SHOWN_LINES + 2}</b>`);
  expect(document.querySelector("#lines b")).toBeNull();
  expect(document.documentElement.dir).toBe("ltr");
});
