import { describe, expect, it, vi } from "vitest";
import { ar } from "./ar";
import { en } from "./en";
import { createI18n, translate, translateList } from "./i18n";
import { errorText } from "./errors";

type Tree = { [key: string]: string | string[] | Tree };

function leaves(tree: Tree, prefix = ""): Map<string, string | string[]> {
  const out = new Map<string, string | string[]>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === "string" || Array.isArray(value)) out.set(key, value);
    else for (const [k, v] of leaves(value, key)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string | string[]) =>
  [...[text].flat().join("\n").matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();

class AppError extends Error {
  override name = "AppError";
  constructor(
    readonly code: string,
    readonly params: Record<string, unknown> = {},
  ) {
    super(code);
  }
}

describe("the two catalogues", () => {
  const arLeaves = leaves(ar as unknown as Tree);
  const enLeaves = leaves(en as unknown as Tree);

  it("hold exactly the same keys, namespaces in the same order", () => {
    expect([...arLeaves.keys()].sort()).toEqual([...enLeaves.keys()].sort());
    expect(Object.keys(ar)).toEqual(Object.keys(en));
  });

  it("use the same placeholders and the same kind of leaf per key", () => {
    for (const [key, text] of enLeaves) {
      const other = arLeaves.get(key)!;
      expect(placeholders(other), key).toEqual(placeholders(text));
      expect(Array.isArray(other), key).toBe(Array.isArray(text));
      if (Array.isArray(text)) expect((other as string[]).length, key).toBe(text.length);
      expect([other].flat().every((s) => s.trim() !== ""), key).toBe(true);
    }
  });

  it("write the Arabic texts' own numbers in Arabic-Indic digits", () => {
    // Latin digits may appear only inside key names (F9), paper sizes (A4) and placeholders.
    for (const [key, text] of arLeaves) {
      const bare = [text].flat().join(" ").replace(/\{\{\w+\}\}/g, "").replace(/\b(F\d+|A\d)\b/g, "");
      expect(bare, key).not.toMatch(/[0-9]/);
    }
  });
});

describe("look-up", () => {
  it("fills values as they are, numbers as plain digits, without escaping", () => {
    const i18n = createI18n("en");
    expect(translate(i18n, "products.import_result", { created: 3, updated: 2, errors: 0 })).toBe(
      "Created 3, updated 2, errors: 0",
    );
    expect(translate(i18n, "errors.return_exceeds", { max: 1000 })).toBe("Quantity exceeds returnable (1000)");
    expect(translate(i18n, "pos.low_stock_warn", { names: "<b>Tea & Milk</b> {{x}} $t(app.name)" })).toBe(
      "Low stock: <b>Tea & Milk</b> {{x}} $t(app.name)",
    );
    // A value named like a look-up option stays a value.
    expect(translate(i18n, "dashboard.days_left", { n: 4, count: 9, lng: "ar" })).toBe("4 days left");
  });

  it("falls back to Arabic, then to the key itself", () => {
    const i18n = createI18n("en");
    i18n.addResource("ar", "translation", "pos.only_arabic", "عربي فقط");
    expect(translate(i18n, "pos.only_arabic")).toBe("عربي فقط");
    expect(translate(i18n, "pos.nowhere")).toBe("pos.nowhere");
    expect(translate(createI18n("ar"), "nav.pos")).toBe("نقطة البيع");
  });

  it("gives help steps as lists in the active language", () => {
    expect(translateList(createI18n("en"), "help.pages.expenses.steps")).toEqual(en.help.pages.expenses.steps);
    expect(translateList(createI18n("ar"), "help.pages.expenses.steps")).toEqual(ar.help.pages.expenses.steps);
    expect(translateList(createI18n("ar"), "help.pages.nowhere.steps")).toEqual([]);
  });

  it("switches every text when the language changes", () => {
    const i18n = createI18n("ar");
    expect(translate(i18n, "auth.login")).toBe("تسجيل الدخول");
    void i18n.changeLanguage("en");
    expect(translate(i18n, "auth.login")).toBe("Sign in");
  });
});

describe("error texts", () => {
  const i18n = createI18n("en");

  it.each([
    [new AppError("underpaid", { missing: 250 }), "Short by 250 baisa"],
    [new AppError("password_short", { min: 8 }), "Password must be at least 8 characters"],
    [new AppError("no_such_code"), "no_such_code"],
    [new AppError("backup_invalid", { reason: "newer_schema", version: 99 }), "Not a valid backup file: it was made by a newer version of Qantel POS (schema 99)."],
    [new AppError("backup_invalid", { reason: "no_such_reason" }), "Not a valid backup file"],
    [new AppError("odd:code"), "odd:code"],
  ])("%s shows %j", (err, text) => {
    expect(errorText(i18n, err)).toBe(text);
  });

  it("reads a relayed error by name and code, not by class", () => {
    expect(errorText(i18n, Object.assign(new Error("forbidden"), { name: "AppError", code: "forbidden" }))).toBe(
      "You don't have permission for this",
    );
  });

  it("shows any other failure as the generic text and logs it", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new TypeError("boom");
    expect(errorText(i18n, failure)).toBe("Unexpected error");
    expect(errorText(createI18n("ar"), "x")).toBe("صار خطأ غير متوقع");
    expect(log).toHaveBeenCalledWith(failure);
    log.mockRestore();
  });
});
