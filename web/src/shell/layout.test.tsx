// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { lazy, useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Actor } from "../core/base/roles";
import type { Api } from "../api";
import { SETTING_DEFAULTS } from "../services/settings";
import { ar } from "../i18n/ar";
import { AppContext, type AppContextValue } from "./app_context";
import { Dialog } from "./dialog";
import { HelpProvider } from "./help";
import { LanguageProvider } from "./language";
import { MainLayout } from "./layout";
import type { ScreenProps } from "./screen_props";
import { SCREEN_KEYS, ScreenTableContext, type ScreenTable } from "./screen_table";
import { ToastProvider } from "./toast_host";

// Stand-in screens: each names itself, keeps a typed value and can open a dialog of its own.
function stub(key: string) {
  return function StubScreen(_: ScreenProps) {
    const [dialog, setDialog] = useState(false);
    return (
      <section data-testid="screen" data-key={key}>
        <input aria-label="typed" />
        <button type="button" onClick={() => setDialog(true)}>
          screen dialog
        </button>
        {dialog && (
          <Dialog title="screen's own" onClose={() => setDialog(false)}>
            <input aria-label="inside" />
          </Dialog>
        )}
      </section>
    );
  };
}
const TABLE: ScreenTable = SCREEN_KEYS.map((key) => {
  const Screen = stub(key);
  return { key, permissions: ["pos.sell"], preload: async () => Screen, Screen: lazy(async () => ({ default: Screen })) };
});

const MANAGER: Actor = { id: 2, username: "salim", display_name: "Salim", role: "manager", active: 1 };

function app(): AppContextValue {
  return {
    api: {} as Api,
    clock: () => new Date(),
    user: MANAGER,
    settings: { ...SETTING_DEFAULTS },
    version: 0,
    refresh: async () => {},
    run: async () => undefined,
    errText: String,
    lang: "ar",
    can: () => true,
    logout: () => {},
  };
}

function Frame({ children }: { children: ReactNode }) {
  return (
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>
          <ScreenTableContext.Provider value={TABLE}>
            <AppContext.Provider value={app()}>{children}</AppContext.Provider>
          </ScreenTableContext.Provider>
        </HelpProvider>
      </ToastProvider>
    </LanguageProvider>
  );
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

// A switch remounts the screen behind a placeholder, so a stale screen never passes for the new one.
const expectScreen = (key: string) => waitFor(() => expect(screen.getByTestId("screen").getAttribute("data-key")).toBe(key));
const altDigit = (digit: number) => fireEvent.keyDown(document.activeElement ?? window, { key: String(digit), code: `Digit${digit}`, altKey: true });

describe("Alt+digit shortcuts", () => {
  it("switch screens when no dialog is open", async () => {
    render(<MainLayout />, { wrapper: Frame });
    await expectScreen("dashboard");
    altDigit(2);
    await expectScreen("pos");
    altDigit(0);
    await expectScreen("reports");
  });

  it.each([
    ["the About dialog", () => fireEvent.click(screen.getByRole("button", { name: ar.about.title }))],
    ["the change password dialog", () => fireEvent.click(screen.getByRole("button", { name: ar.auth.change_password }))],
    ["a screen's own dialog", () => fireEvent.click(screen.getByRole("button", { name: "screen dialog" }))],
  ])("do nothing while %s is open, and work again once it closes", async (_, openDialog) => {
    render(<MainLayout />, { wrapper: Frame });
    await expectScreen("dashboard");
    openDialog();
    const dialog = screen.getByRole("dialog");
    altDigit(2);
    await expectScreen("dashboard");
    expect(dialog.isConnected).toBe(true);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    altDigit(2);
    await expectScreen("pos");
  });
});

describe("choosing a screen", () => {
  const typed = () => screen.getByRole<HTMLInputElement>("textbox", { name: "typed" });
  const type = (value: string) => fireEvent.change(typed(), { target: { value } });

  it.each([
    ["its side bar entry", () => fireEvent.click(document.querySelector('[data-screen="dashboard"]')!)],
    ["its Alt+digit", () => altDigit(1)],
  ])("again by %s keeps the screen as it was", async (_, reselect) => {
    render(<MainLayout />, { wrapper: Frame });
    await expectScreen("dashboard");
    type("half a cart");
    reselect();
    await expectScreen("dashboard");
    expect(typed().value).toBe("half a cart");
  });

  it("shows a fresh instance once another screen was chosen", async () => {
    render(<MainLayout />, { wrapper: Frame });
    await expectScreen("dashboard");
    type("left behind");
    altDigit(2);
    await expectScreen("pos");
    altDigit(1);
    await expectScreen("dashboard");
    expect(typed().value).toBe("");
  });
});
