// The screens' layer rule: a screen reaches services and persistence only
// through `api`. Besides `api` it may import the pure rules of `core/units`,
// `i18n`, `shell`, `print`, `spreadsheet`, its own folder and packages.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "..");
const ALLOWED = ["api", "core/units", "i18n", "shell", "print", "spreadsheet"];

/**
 * Pieces one screen folder still takes from another's. They are to move to a
 * neutral home; nothing may join this list.
 */
const SHARED_ACROSS_FOLDERS = [
  "screens/shift/close_shift_dialog",
  "screens/shift/open_shift_view",
  "screens/shift/z_report_dialog",
  "screens/figures/day_range",
  "screens/figures/day_range_picker",
  "screens/figures/stat_card",
  "screens/figures/figures.css",
  "screens/pos/product_search",
  "screens/catalogue/busy_overlay",
  "screens/catalogue/file_job",
  "screens/catalogue/import_result_dialog",
];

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

/** What is wrong with one import of a screen file, or nothing. */
function violation(file: string, specifier: string): string | undefined {
  if (!specifier.startsWith(".")) return undefined; // a package
  const target = relative(SRC, resolve(dirname(file), specifier)).replace(/\.tsx?$/, "");
  if (ALLOWED.some((place) => target === place || target.startsWith(`${place}/`))) return undefined;
  const ownFolder = relative(SRC, dirname(file)).split("/").slice(0, 2).join("/");
  if (target.startsWith(`${ownFolder}/`)) return undefined;
  if (SHARED_ACROSS_FOLDERS.includes(target)) return undefined;
  return `${relative(SRC, file)} imports ${target}`;
}

describe("the screens' layer rule", () => {
  it("holds for every screen file", () => {
    const files = sources(join(SRC, "screens"));
    expect(files.length).toBeGreaterThan(50);
    const wrong = files.flatMap((file) => specifiers(readFileSync(file, "utf8")).flatMap((s) => violation(file, s) ?? []));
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
