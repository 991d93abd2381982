// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { backspace, clearField, focusNext, pressEnter, typeText } from "./key_effects";
import { fieldOf, isTextField, modeFor } from "./fields";

function field(html: string): HTMLInputElement {
  document.body.innerHTML = html;
  return document.querySelector("input,textarea") as HTMLInputElement;
}

function at(el: HTMLInputElement, value: string, start: number, end = start) {
  el.value = value;
  el.setSelectionRange(start, end);
  return el;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("key effects at the caret", () => {
  it.each<[string, string, number, number, (el: HTMLInputElement) => void, string, number]>([
    ["types at the caret", "abcd", 2, 2, (el) => typeText(el, "x"), "abxcd", 3],
    ["replaces the selection", "abcd", 1, 3, (el) => typeText(el, "ي"), "aيd", 2],
    ["types several characters", "12", 2, 2, (el) => typeText(el, "00"), "1200", 4],
    ["deletes before the caret", "abcd", 2, 2, backspace, "acd", 1],
    ["deletes the selection", "abcd", 1, 3, backspace, "ad", 1],
    ["deletes nothing at position 0", "abcd", 0, 0, backspace, "abcd", 0],
    ["clears the field", "abcd", 2, 2, clearField, "", 0],
  ])("%s", (_, value, start, end, press, expected, caret) => {
    const el = at(field(`<input type="text">`), value, start, end);
    const seen: string[] = [];
    el.addEventListener("input", () => seen.push(el.value));
    press(el);
    expect(el.value).toBe(expected);
    expect(el.selectionStart).toBe(caret);
    if (expected !== value) expect(seen).toEqual([expected]);
  });

  it("deletes a whole emoji, not half of it", () => {
    const el = at(field(`<input>`), "a😀", 3);
    backspace(el);
    expect(el.value).toBe("a");
  });

  it("appends where the field has no caret", () => {
    const el = field(`<input type="email">`);
    el.value = "ali@";
    typeText(el, "x");
    expect(el.value).toBe("ali@x");
  });
});

describe("Enter and next", () => {
  it("submits the form of the target unless Enter was cancelled", () => {
    document.body.innerHTML = `<form><input id="a"></form>`;
    const el = document.getElementById("a") as HTMLInputElement;
    const form = el.form!;
    const submitted = vi.fn((e: Event) => e.preventDefault());
    form.addEventListener("submit", submitted);
    pressEnter(el);
    expect(submitted).toHaveBeenCalledTimes(1);
    el.addEventListener("keydown", (e) => e.preventDefault());
    pressEnter(el);
    expect(submitted).toHaveBeenCalledTimes(1);
  });

  it("moves to the next field inside the dialog and wraps to its first", () => {
    document.body.innerHTML = `<input id="outside">
      <div role="dialog"><input id="one"><input type="checkbox"><input id="off" disabled><textarea id="two"></textarea></div>`;
    const one = document.getElementById("one") as HTMLInputElement;
    const two = document.getElementById("two") as HTMLTextAreaElement;
    expect(focusNext(one)).toBe(two);
    expect(document.activeElement).toBe(two);
    expect(focusNext(two)).toBe(one);
  });
});

describe("which fields the keyboard serves", () => {
  it("takes text-like fields and labels bound to them, in the right mode", () => {
    document.body.innerHTML = `<label id="l">Qty <input id="q" type="number"></label>
      <input id="p" type="password"><input id="t"><input id="d" inputmode="decimal">
      <input id="r" readonly><input id="c" type="checkbox"><select id="s"></select>
      <textarea id="latin" lang="en" dir="ltr"></textarea>`;
    const get = (id: string) => document.getElementById(id)!;
    expect(fieldOf(get("l"))).toBe(get("q"));
    expect(["r", "c", "s"].map((id) => isTextField(get(id)))).toEqual([false, false, false]);
    expect(modeFor(get("q") as HTMLInputElement, "ar")).toBe("num");
    expect(modeFor(get("d") as HTMLInputElement, "ar")).toBe("num");
    expect(modeFor(get("p") as HTMLInputElement, "ar")).toBe("en");
    expect(modeFor(get("t") as HTMLInputElement, "ar")).toBe("ar");
    expect(modeFor(get("t") as HTMLInputElement, "en")).toBe("en");
    expect(modeFor(get("latin") as HTMLTextAreaElement, "ar")).toBe("en");
  });
});
