// @vitest-environment happy-dom
// Amounts with their currency and days in date fields, as both languages show
// them: one table of what is given and what is on screen.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { parseDayField } from "../core/units";
import { Money } from "./amount";
import { DateField, type DayValue } from "./date_field";
import { LanguageProvider } from "./language";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

type Case =
  | { kind: "money"; lang: "ar" | "en"; value: number; sign?: string; compact?: boolean; text: string; number: string }
  | { kind: "typed"; typed: string; day: string | null }
  | { kind: "field"; lang: "ar" | "en"; day: string; text: string };

const cases: [string, Case][] = [
  ["an Arabic amount reads number then ر.ع., inside one right-to-left isolate", { kind: "money", lang: "ar", value: 48200, text: "48.200 ر.ع.", number: "48.200" }],
  ["an English amount reads OMR then the number, left to right", { kind: "money", lang: "en", value: 48200, text: "OMR 48.200", number: "48.200" }],
  ["a negative amount keeps its sign before the digits", { kind: "money", lang: "ar", value: -1500, text: "-1.500 ر.ع.", number: "-1.500" }],
  ["a sign given by the caller goes before the number", { kind: "money", lang: "en", value: 500, sign: "-", text: "OMR -0.500", number: "-0.500" }],
  ["a compact Arabic amount isolates only the digits", { kind: "money", lang: "ar", value: 1_234_000_000, compact: true, text: "1.23 مليون ر.ع.", number: "1.23" }],
  ["thousands keep their commas", { kind: "money", lang: "ar", value: 1_234_567, text: "1,234.567 ر.ع.", number: "1,234.567" }],
  ["a day is typed day first", { kind: "typed", typed: "09/03/2025", day: "2025-03-09" }],
  ["03/09 is the 3rd of September, never March 9th", { kind: "typed", typed: "03/09/2025", day: "2025-09-03" }],
  ["single digits and other separators are read", { kind: "typed", typed: " 9-3.2025 ", day: "2025-03-09" }],
  ["Arabic-Indic digits are read", { kind: "typed", typed: "٠٩/٠٣/٢٠٢٥", day: "2025-03-09" }],
  ["a pasted ISO day is read", { kind: "typed", typed: "2025-03-09", day: "2025-03-09" }],
  ["a day that does not exist is refused", { kind: "typed", typed: "29/02/2025", day: null }],
  ["a two-digit year is refused", { kind: "typed", typed: "09/03/25", day: null }],
  ["a field in Arabic shows dd/mm/yyyy in Latin digits", { kind: "field", lang: "ar", day: "2025-03-09", text: "09/03/2025" }],
  ["a field in English shows the same", { kind: "field", lang: "en", day: "2025-12-31", text: "31/12/2025" }],
];

describe("amounts and days on screen", () => {
  it.each(cases)("%s", (_, c) => {
    if (c.kind === "typed") {
      expect(parseDayField(c.typed)).toBe(c.day);
      return;
    }
    localStorage.setItem("qantel.lang", c.lang);
    if (c.kind === "money") {
      const { container } = render(<Money value={c.value} lang={c.lang} sign={c.sign} compact={c.compact} />);
      const outer = container.firstElementChild as HTMLElement;
      expect(outer.getAttribute("dir")).toBe(c.lang === "ar" ? "rtl" : "ltr");
      expect(outer.textContent).toBe(c.text);
      const inner = outer.querySelector("bdi[dir=ltr]")!;
      expect(inner.textContent).toBe(c.number);
      return;
    }
    render(
      <LanguageProvider>
        <DateField ariaLabel="day" value={c.day} today="2025-01-01" onChange={() => {}} />
      </LanguageProvider>,
    );
    const input = screen.getByLabelText("day") as HTMLInputElement;
    expect(input.value).toBe(c.text);
    expect(input.dir).toBe("ltr");
  });
});

describe("a date field", () => {
  function Held({ seen }: { seen: DayValue[] }) {
    const [value, setValue] = useState<DayValue>("");
    return (
      <LanguageProvider>
        <DateField
          ariaLabel="expiry"
          value={value}
          today="2025-03-15"
          onChange={(v) => {
            seen.push(v);
            setValue(v);
          }}
        />
      </LanguageProvider>
    );
  }

  it("reports a day once it is whole, the text itself while it is no day, and says so when left", () => {
    const seen: DayValue[] = [];
    render(<Held seen={seen} />);
    const input = screen.getByLabelText("expiry") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "31/04/2025" } });
    fireEvent.blur(input);
    expect(seen.at(-1)).toBe("31/04/2025");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByRole("alert").textContent).not.toBe("");
    fireEvent.change(input, { target: { value: "30/4/2025" } });
    fireEvent.blur(input);
    expect(seen.at(-1)).toBe("2025-04-30");
    expect(input.value).toBe("30/04/2025");
    expect(input.getAttribute("aria-invalid")).toBeNull();
    fireEvent.change(input, { target: { value: "" } });
    expect(seen.at(-1)).toBe("");
  });

  it("picks a day from the calendar, which opens on today's month when empty", () => {
    const seen: DayValue[] = [];
    render(<Held seen={seen} />);
    fireEvent.click(screen.getByRole("button", { name: /expiry/ }));
    const calendar = screen.getByRole("dialog");
    // The grid starts on the Sunday before the 1st: 23 February 2025.
    const days = [...calendar.querySelectorAll<HTMLButtonElement>("[data-day]")].map((b) => b.dataset.day);
    expect(days[0]).toBe("2025-02-23");
    expect(days).toHaveLength(42);
    expect(document.activeElement?.getAttribute("data-day")).toBe("2025-03-15");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement?.getAttribute("data-day")).toBe("2025-03-22");
    fireEvent.click(document.activeElement!);
    expect(seen.at(-1)).toBe("2025-03-22");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect((screen.getByLabelText("expiry") as HTMLInputElement).value).toBe("22/03/2025");
  });

  // The arrows follow the reading direction: in Arabic the next day is to the left.
  it.each([
    ["ar", "ArrowLeft", "2025-03-16"],
    ["ar", "ArrowRight", "2025-03-14"],
    ["en", "ArrowLeft", "2025-03-14"],
    ["en", "ArrowRight", "2025-03-16"],
    ["en", "PageDown", "2025-04-15"],
    ["ar", "Home", "2025-03-09"],
    ["ar", "ArrowUp", "2025-03-08"],
  ])("in %s, %s moves to %s", (lang, key, day) => {
    localStorage.setItem("qantel.lang", lang);
    render(<Held seen={[]} />);
    fireEvent.click(screen.getByRole("button", { name: /expiry/ }));
    fireEvent.keyDown(document.activeElement!, { key });
    expect(document.activeElement?.getAttribute("data-day")).toBe(day);
  });
});
