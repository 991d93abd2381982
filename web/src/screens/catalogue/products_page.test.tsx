// @vitest-environment happy-dom
// The products screen on the real core: the low-stock hint, and the actions
// each right allows.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makeApi } from "../../api";
import { hasPermission } from "../../core/base";
import type { Actor } from "../../core/base/roles";
import { ar } from "../../i18n/ar";
import { SETTING_DEFAULTS } from "../../services/settings";
import { AppContext, type AppContextValue } from "../../shell/app_context";
import { HelpProvider } from "../../shell/help";
import { LanguageProvider } from "../../shell/language";
import { ToastProvider } from "../../shell/toast_host";
import { openShop, type Shop } from "../../testing/shop";
import { ProductsPage } from "./products_page";

let shop: Shop;

beforeEach(async () => {
  localStorage.clear();
  shop = await openShop();
  await shop.product({ name: "Low milk", price_sell: 400, low_stock_threshold: 5000, opening_qty: 2000 });
  await shop.product({ name: "Plenty rice", price_sell: 900, low_stock_threshold: 5000, opening_qty: 9000 });
  await shop.product({ name: "Repair", price_sell: 5000, unit: "service" });
});
afterEach(() => cleanup());

function showPage(user: Actor, can: (p: string) => boolean, open?: string) {
  const app: AppContextValue = {
    api: makeApi(shop.db, user, shop.clock),
    clock: shop.clock,
    user,
    settings: { ...SETTING_DEFAULTS },
    version: 0,
    refresh: async () => {},
    run: async (op) => op(makeApi(shop.db, user, shop.clock)),
    errText: String,
    lang: "ar",
    can,
    logout: () => {},
  };
  render(
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>
          <AppContext.Provider value={app}>
            <ProductsPage go={() => {}} open={open} />
          </AppContext.Provider>
        </HelpProvider>
      </ToastProvider>
    </LanguageProvider>,
  );
}

/** The name's column, after the tick box and the SKU. */
const NAME = 2;
const rowNames = () => screen.queryAllByRole("row").slice(1).map((r) => within(r).queryAllByRole("cell")[NAME]?.textContent ?? "");

/** A row's actions as a person finds them: the buttons on the row, then those in its "⋯" menu. */
async function actionsOf(name: string): Promise<string[]> {
  const row = screen.getAllByRole("row").find((r) => within(r).queryAllByRole("cell")[NAME]?.textContent?.startsWith(name))!;
  const buttons = within(row).queryAllByRole("button");
  const more = buttons.find((b) => b.getAttribute("aria-haspopup") === "menu");
  const labels = buttons.filter((b) => b !== more).map((b) => b.textContent ?? "");
  if (!more) return labels;
  act(() => more.click());
  const items = within(await screen.findByRole("menu")).getAllByRole("menuitem").map((b) => b.textContent ?? "");
  fireEvent.keyDown(window, { key: "Escape" });
  await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
  return [...labels, ...items];
}

describe("products screen", () => {
  it("opens with the low-stock filter on when the hint says low", async () => {
    showPage(shop.manager, (p) => hasPermission(shop.manager.role, p as never), "low");
    await waitFor(() => expect(rowNames()).toEqual(["Low milk"]));
    expect((screen.getByLabelText(ar.products.low_only) as HTMLInputElement).checked).toBe(true);
  });

  it("shows every action to a manager, and to someone who may only adjust stock just that (never for a service)", async () => {
    showPage(shop.manager, (p) => hasPermission(shop.manager.role, p as never));
    await waitFor(() => expect(rowNames()).toHaveLength(3));
    expect(screen.getByRole("button", { name: "+ " + ar.products.add })).toBeTruthy();
    expect(await actionsOf("Low milk")).toEqual([ar.common.edit, ar.products.adjust, ar.products.history, ar.labels.make_barcode, ar.common.delete]);
    expect(await actionsOf("Repair")).toEqual([ar.common.edit, ar.common.delete]);
    cleanup();

    showPage(shop.manager, (p) => p === "stock.adjust");
    await waitFor(() => expect(rowNames()).toHaveLength(3));
    expect(screen.queryByRole("button", { name: "+ " + ar.products.add })).toBeNull();
    expect(screen.queryByRole("button", { name: ar.common.import })).toBeNull();
    expect(screen.getByRole("button", { name: ar.common.export })).toBeTruthy();
    expect(await actionsOf("Low milk")).toEqual([ar.products.adjust]);
    expect(await actionsOf("Plenty rice")).toEqual([ar.products.adjust]);
    expect(await actionsOf("Repair")).toEqual([]);
    expect(screen.queryByRole("columnheader", { name: ar.products.price_cost })).toBeNull();
  });

  it("prints labels for the ticked rows and makes a barcode for a product without one", async () => {
    showPage(shop.manager, (p) => hasPermission(shop.manager.role, p as never));
    await waitFor(() => expect(rowNames()).toHaveLength(3));
    expect(screen.queryByRole("button", { name: ar.labels.print_n.replace("{{n}}", "2") })).toBeNull();
    fireEvent.click(screen.getByRole("checkbox", { name: ar.labels.select.replace("{{name}}", "Low milk") }));
    fireEvent.click(screen.getByRole("checkbox", { name: ar.labels.select.replace("{{name}}", "Repair") }));
    // Ticking a row never opens it.
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: ar.labels.print_n.replace("{{n}}", "2") }));
    const dialog = await screen.findByRole("dialog");
    const copies = within(dialog).getAllByRole("textbox", { name: /^عدد نسخ/ }) as HTMLInputElement[];
    expect(copies.map((c) => [c.getAttribute("aria-label"), c.value])).toEqual([
      [ar.labels.copies_of.replace("{{name}}", "Low milk"), "1"],
      [ar.labels.copies_of.replace("{{name}}", "Repair"), "1"],
    ]);
    fireEvent.click(within(dialog).getByRole("button", { name: ar.common.cancel }));

    const row = screen.getAllByRole("row").find((r) => within(r).queryAllByRole("cell")[NAME]?.textContent?.startsWith("Low milk"))!;
    act(() => within(row).getAllByRole("button").find((b) => b.getAttribute("aria-haspopup") === "menu")!.click());
    fireEvent.click(await screen.findByRole("menuitem", { name: ar.labels.make_barcode }));
    await waitFor(async () => expect((await shop.one("SELECT barcode FROM products WHERE name = 'Low milk'")).barcode).toMatch(/^04\d{11}$/));
  });
});
