// The layout check against small pages with one known fault each, and their
// sound twins, in Chromium.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium } from "./lib/preview";
import { checkLayout, type LayoutOptions } from "./lib/layout_check";

let browser: Browser | undefined;
beforeAll(async () => {
  browser = await launchChromium();
}, 60_000);
afterAll(async () => {
  await browser?.close().catch(() => {});
});

const PAGE = `<style>body { margin: 0; font: 16px sans-serif; } button { min-height: 44px; }</style>`;

type Case = [name: string, html: string, expected: string[], options?: LayoutOptions & { width?: number }];

const cases: Case[] = [
  ["an ellipsis with no tooltip", `<div style="width:60px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">A rather long product name</div>`, ["clipped div"]],
  ["an ellipsis with the whole text as tooltip", `<div title="A rather long product name" style="width:60px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">A rather long product name</div>`, []],
  ["a tooltip on the cell around the text", `<table><tr><td title="A rather long name"><span style="display:block;width:60px;white-space:nowrap;overflow:hidden">A rather long name</span></td></tr></table>`, []],
  ["a name clamped to two lines", `<div style="width:80px;display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical;overflow:hidden">one two three four five six seven eight</div>`, ["clipped div"]],
  ["a number cut by its cell", `<div style="width:30px;overflow:hidden"><span style="white-space:nowrap">69.000</span></div>`, ["clipped span"]],
  ["a number cut by its cell, even with a tooltip", `<div style="width:30px;overflow:hidden"><span title="69.000" style="white-space:nowrap">69.000</span></div>`, ["clipped span"]],
  ["a clamped name with a tooltip inside a clipping tile", `<button title="one two three four five six seven" style="width:90px;height:60px;overflow:hidden"><span style="display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical;overflow:hidden">one two three four five six seven</span></button>`, []],
  ["a number that fits", `<div style="width:90px;overflow:hidden"><span style="white-space:nowrap">69.000</span></div>`, []],
  ["a number wider than its field", `<input style="width:30px" value="123456.789">`, ["clipped input"]],
  ["a row of text scrolled sideways", `<div style="width:100px;overflow-x:auto"><p style="white-space:nowrap;margin:0">one two three four five six</p></div>`, ["clipped p"]],
  ["chips meant to scroll sideways", `<div data-scroll-x style="width:100px;overflow-x:auto;white-space:nowrap"><button>One</button><button>Two</button><button>Three</button></div>`, []],
  ["a control beyond the window's side", `<button style="position:absolute;left:990px;top:10px;width:80px">Save</button>`, ["offscreen button"], { width: 1024 }],
  ["a control below the fold of a scrolling list", `<div style="height:200px;overflow:auto"><div style="height:900px"></div><button>Last</button></div>`, []],
  ["the same with no scrolling allowed", `<div style="height:200px;overflow:auto"><div style="height:900px"></div><button>Last</button></div>`, ["offscreen button"], { aboveFold: true }],
  ["a control cut by a clipping box", `<div style="height:40px;overflow:hidden"><div style="height:60px"></div><button>Hidden</button></div>`, ["offscreen button"]],
  ["a visually hidden helper", `<span style="position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)">Screen reader text</span>`, []],
  [
    "a table wider than its scrolling box at 1024 px",
    `<div style="width:300px;overflow-x:auto"><table><tr><td style="white-space:nowrap" title="x">a very very very long column</td><td style="white-space:nowrap" title="y">more columns here</td></tr></table></div>`,
    ["table_scroll table"],
    { width: 1024 },
  ],
  [
    "the same table on a phone-sized window",
    `<div style="width:300px;overflow-x:auto"><table><tr><td style="white-space:nowrap" title="x">a very very very long column</td><td style="white-space:nowrap" title="y">more columns here</td></tr></table></div>`,
    [],
    { width: 800 },
  ],
  ["a button drawn over a price", `<div style="display:flex;width:120px"><span style="flex:none;width:40px">9.250</span><button style="margin-inline-start:-20px;width:44px">+</button></div>`, ["overlap button"]],
  ["a clamped name over the buttons of the next line", `<div style="width:90px"><span title="one two three four five six seven" style="display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical;overflow:hidden;line-height:20px">one two three four five six seven</span><button>+</button></div>`, []],
  ["a button beside a price", `<div style="display:flex;width:120px"><span style="flex:none;width:40px">9.250</span><button style="width:44px">+</button></div>`, []],
  [
    "a bar drawn over a dialog's overlay",
    `<div style="position:fixed;top:0;left:0;right:0;height:40px;z-index:60;background:#fff">Chips</div>
     <div class="dialog-backdrop" style="position:fixed;inset:0;z-index:50;background:rgba(0,0,0,.5)"><div style="margin:100px auto;width:200px;background:#fff">Dialog</div></div>`,
    ["over_overlay div"],
  ],
  [
    "a dialog inside a clipping box, on a fixed overlay",
    `<div style="width:200px;height:100px;overflow:hidden"><div class="dialog-backdrop" style="position:fixed;inset:0;display:flex;align-items:center;justify-content:center"><div style="width:400px"><button>Cash</button> A title wider than the box</div></div></div>`,
    [],
  ],
  [
    "a toast over the overlay",
    `<div class="toasts" style="position:fixed;top:0;left:0;right:0;height:40px;z-index:80">Saved</div>
     <div class="dialog-backdrop" style="position:fixed;inset:0;z-index:50"><div>Dialog</div></div>`,
    [],
  ],
];

describe("the layout check", () => {
  it.each(cases)("%s", async (_name, html, expected, options = {}) => {
    const { width = 1366, ...check } = options;
    const page = await browser!.newPage({ viewport: { width, height: 768 } });
    try {
      await page.setContent(`${PAGE}${html}`);
      const found = await checkLayout(page, check);
      expect(found.map((f) => `${f.check} ${f.element.split(/[.#[]/)[0]}`)).toEqual(expected);
    } finally {
      await page.close();
    }
  });
});
