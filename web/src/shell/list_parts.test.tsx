// @vitest-environment happy-dom
// The parts every list page shares: a row's actions with their "⋯" menu, the
// tabs' keys, and the tooltip of a table cell whose text is cut.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ar } from "../i18n/ar";
import { LanguageProvider } from "./language";
import { RowActions } from "./row_actions";
import { markClippedCells } from "./table";
import { Tabs } from "./tabs";

afterEach(() => {
  cleanup();
  document.documentElement.dir = "";
});

describe("row actions", () => {
  const three = (done: string[]) =>
    ["edit", "adjust", "delete"].map((key) => ({ key, label: key, danger: key === "delete", onPress: () => done.push(key) }));

  it("stand as buttons while they fit the row's room", () => {
    render(
      <LanguageProvider>
        <RowActions name="Milk" actions={three([]).slice(0, 2)} />
      </LanguageProvider>,
    );
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["edit · Milk", "adjust · Milk"]);
    expect(screen.queryByRole("button", { name: new RegExp(ar.common.more_actions) })).toBeNull();
  });

  it("put the rest behind ⋯: arrows move through it, a choice runs and closes it, Escape closes it alone", () => {
    const done: string[] = [];
    const screenKeys = vi.fn();
    render(
      <LanguageProvider>
        <RowActions name="Milk" actions={three(done)} />
      </LanguageProvider>,
    );
    const more = screen.getByRole("button", { name: `${ar.common.more_actions} · Milk` });
    expect(screen.getAllByRole("button")).toHaveLength(2);
    act(() => more.click());
    const items = screen.getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(["adjust", "delete"]);
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0], { key: "ArrowDown" });
    expect(document.activeElement).toBe(items[1]);
    fireEvent.keyDown(items[1], { key: "ArrowDown" });
    expect(document.activeElement).toBe(items[0]);

    window.addEventListener("keydown", screenKeys);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(more);
    expect(screenKeys).not.toHaveBeenCalled();
    window.removeEventListener("keydown", screenKeys);

    act(() => more.click());
    act(() => screen.getByRole("menuitem", { name: "delete" }).click());
    expect(done).toEqual(["delete"]);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("tabs", () => {
  function Held({ dir }: { dir: "ltr" | "rtl" }) {
    const [tab, setTab] = useState("a");
    return (
      <div dir={dir}>
        <Tabs tabs={["a", "b", "c"].map((key) => ({ key, label: key.toUpperCase() }))} current={tab} onChange={setTab} label="tabs">
          <p>panel {tab}</p>
        </Tabs>
      </div>
    );
  }

  it.each([
    ["ltr", "ArrowRight", "B"],
    ["ltr", "ArrowLeft", "C"],
    ["rtl", "ArrowLeft", "B"],
    ["rtl", "ArrowRight", "C"],
    ["ltr", "End", "C"],
  ] as const)("in %s, %s from the first chooses %s and focuses it", (dir, key, expected) => {
    render(<Held dir={dir} />);
    const first = screen.getByRole("tab", { name: "A" });
    expect(first.tabIndex).toBe(0);
    expect(screen.getByRole("tab", { name: "B" }).tabIndex).toBe(-1);
    first.focus();
    fireEvent.keyDown(first, { key });
    const chosen = screen.getByRole("tab", { name: expected });
    expect(chosen.getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(chosen);
    const panel = screen.getByRole("tabpanel", { name: expected });
    expect(panel.id).toBe(chosen.getAttribute("aria-controls"));
    expect(panel.textContent).toBe(`panel ${expected.toLowerCase()}`);
    fireEvent.keyDown(chosen, { key: "Home" });
    expect(screen.getByRole("tab", { name: "A" }).getAttribute("aria-selected")).toBe("true");
  });
});

describe("table cells", () => {
  it("give a cut text its whole text as a tooltip, and take it back once it fits", () => {
    document.body.innerHTML = `<table><tr id="t"><td class="cell-clip">INV-20250301-000042 <span class="clip">Ahmed Al-Balushi</span></td></tr></table>`;
    const root = document.getElementById("t")!;
    const cell = root.querySelector<HTMLElement>(".cell-clip")!;
    const inner = root.querySelector<HTMLElement>(".clip")!;
    const width = (el: HTMLElement, scroll: number, client: number) => {
      Object.defineProperty(el, "scrollWidth", { configurable: true, value: scroll });
      Object.defineProperty(el, "clientWidth", { configurable: true, value: client });
    };
    width(cell, 100, 100);
    width(inner, 180, 90);
    markClippedCells(root);
    expect(cell.title).toBe("INV-20250301-000042 Ahmed Al-Balushi");
    width(inner, 90, 90);
    markClippedCells(root);
    expect(cell.hasAttribute("title")).toBe(false);
  });
});
