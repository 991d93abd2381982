// The screens' layer rule: a screen reaches services and persistence only
// through `api`. Besides `api` it may import the pure rules of `core/units`,
// `i18n`, `shell`, `print`, `spreadsheet`, its own folder and packages.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "..");
const ALLOWED = ["api", "core/units", "i18n", "shell", "print", "spreadsheet"];

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** Every module a file imports or re-exports, statically or lazily. */
function specifiers(text: string): string[] {
  const found = [...text.matchAll(/(?:from|import)\s*\(?\s*["']([^"']+)["']/g)].map((m) => m[1]);
  return [...new Set(found)];
}

/** The module one import of a screen file names, when it lies outside what the file may use. */
function outsideTarget(file: string, specifier: string): string | undefined {
  if (!specifier.startsWith(".")) return undefined; // a package
  const target = relative(SRC, resolve(dirname(file), specifier)).replace(/\.tsx?$/, "");
  if (ALLOWED.some((place) => target === place || target.startsWith(`${place}/`))) return undefined;
  const ownFolder = relative(SRC, dirname(file)).split("/").slice(0, 2).join("/");
  if (target.startsWith(`${ownFolder}/`)) return undefined;
  return target;
}

/** What is wrong with one import of a screen file, or nothing. */
function violation(file: string, specifier: string): string | undefined {
  const target = outsideTarget(file, specifier);
  return target === undefined ? undefined : `${relative(SRC, file)} imports ${target}`;
}

function screenImports(): [string, string][] {
  return sources(join(SRC, "screens")).flatMap((file) =>
    specifiers(readFileSync(file, "utf8")).map((s): [string, string] => [file, s]),
  );
}

describe("the screens' layer rule", () => {
  it("holds for every screen file", () => {
    expect(sources(join(SRC, "screens")).length).toBeGreaterThan(50);
    const wrong = screenImports().flatMap(([file, s]) => violation(file, s) ?? []);
    expect(wrong).toEqual([]);
  });

  it.each([
    ["screens/pos/cart.ts", "../../services/catalog", "screens/pos/cart.ts imports services/catalog"],
    ["screens/figures/backup_reminder.ts", "../../core/persist/local_markers", "screens/figures/backup_reminder.ts imports core/persist/local_markers"],
    ["screens/settings/users_tab.tsx", "../../core/base", "screens/settings/users_tab.tsx imports core/base"],
    ["screens/documents/invoices_page.tsx", "../pos/cart", "screens/documents/invoices_page.tsx imports screens/pos/cart"],
    ["screens/pos/totals.ts", "../../core/units", undefined],
    ["screens/pos/totals.ts", "./cart", undefined],
    ["screens/settings/shop_tab.tsx", "../../shell", undefined],
    ["screens/pos/pos.css", "react", undefined],
  ])("judges %s importing %s", (file, specifier, expected) => {
    expect(violation(join(SRC, file), specifier)).toBe(expected);
  });
});
