// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainStation, type Station } from "../api";
import { ar } from "../i18n/ar";
import { openShop, type Shop } from "../testing/shop";
import { useApp } from "./app_context";
import { HelpProvider } from "./help";
import { LanguageProvider } from "./language";
import { screenEntry, ScreenTableContext } from "./screen_table";
import { SignedIn } from "./signed_in";
import { ToastProvider } from "./toast_host";

/** A screen with a call a cashier may make and one a cashier may not. */
function Caller() {
  const { api } = useApp();
  return (
    <>
      <button type="button" onClick={() => void api.listProducts().catch(() => {})}>
        allowed
      </button>
      <button type="button" onClick={() => void api.listUsers().catch(() => {})}>
        refused
      </button>
    </>
  );
}

const TABLE = [
  screenEntry("pos", ["pos.sell"], async () => Caller),
  screenEntry("reports", ["reports"], async () => Caller),
];

function Providers({ children }: { children: ReactNode }) {
  return (
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>
          <ScreenTableContext.Provider value={TABLE}>{children}</ScreenTableContext.Provider>
        </HelpProvider>
      </ToastProvider>
    </LanguageProvider>
  );
}

const entries = () => [...document.querySelectorAll(".nav-item")].map((b) => b.getAttribute("data-screen"));

let shop: Shop;
beforeEach(async () => {
  localStorage.clear();
  shop = await openShop();
});
afterEach(() => cleanup());

describe("the side bar after a change of role", () => {
  it.each([
    ["the main station, which reads the user at every call", "allowed", (s: Station) => s],
    // A device's answers say nothing of the user: a refusal has it read again.
    ["a LAN device, after a refused call", "refused", (s: Station): Station => ({ ...s, apiFor: (user) => s.apiFor(user) })],
  ])("follows at the next call on %s", async (_, call, where) => {
    const station = where(mainStation(shop.db, shop.clock));
    render(
      <Providers>
        <SignedIn station={station} user={shop.manager} onSignOut={() => {}} />
      </Providers>,
    );
    await waitFor(() => expect(entries()).toEqual(["pos", "reports"]));
    expect(screen.getByText(ar.auth.roles.manager)).toBeTruthy();

    await shop.exec("UPDATE users SET role = 'cashier' WHERE id = ?", [shop.manager.id]);
    fireEvent.click(await screen.findByRole("button", { name: call }));
    await waitFor(() => expect(entries()).toEqual(["pos"]));
    expect(screen.getByText(ar.auth.roles.cashier)).toBeTruthy();
  });
});
