// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ar } from "../i18n/ar";
import type { Api } from "../api";
import { SETTING_DEFAULTS } from "../services/settings";
import { useRunner } from "./app_context";
import { Dialog, DialogCancel } from "./dialog";
import { ErrorGuard } from "./error_guard";
import { HelpProvider } from "./help";
import { LanguageProvider } from "./language";
import { LanDevice, type LanClient } from "./lan_device";
import { ScreenTableContext } from "./screen_table";
import { SCREENS } from "../app/screens";
import { Table, type Column } from "./table";
import { ToastProvider } from "./toast_host";

function Providers({ children }: { children: ReactNode }) {
  return (
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>{children}</HelpProvider>
      </ToastProvider>
    </LanguageProvider>
  );
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("dialogs", () => {
  it("focus the first field that is no check box, and Escape closes only the dialog", () => {
    const screenKeys: string[] = [];
    const onKey = (e: KeyboardEvent) => screenKeys.push(e.key);
    window.addEventListener("keydown", onKey);
    const onClose = vi.fn();
    render(
      <Providers>
        <Dialog title="t" onClose={onClose}>
          <input type="checkbox" aria-label="box" />
          <input aria-label="first" />
        </Dialog>
      </Providers>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText("first"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.keyDown(document.activeElement!, { key: "a" });
    window.removeEventListener("keydown", onKey);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screenKeys).toEqual(["a"]);
  });

  // A screen's dialog that opens from a button and closes itself.
  function Opener({ dirty, children }: { dirty?: boolean; children?: ReactNode }) {
    const [shown, setShown] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setShown(true)}>
          open
        </button>
        {shown && (
          <Dialog title="edit" onClose={() => setShown(false)} dirty={dirty} footer={<DialogCancel />}>
            <input aria-label="name" />
            {children}
          </Dialog>
        )}
      </>
    );
  }

  it("give focus back to what opened them", () => {
    render(<Opener />, { wrapper: Providers });
    const opener = screen.getByRole("button", { name: "open" });
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByLabelText("name"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ["the backdrop", () => fireEvent.pointerDown(document.querySelector(".dialog-backdrop")!)],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: ar.common.cancel }))],
    ["✕", () => fireEvent.click(screen.getByRole("button", { name: ar.common.close }))],
  ])("holding edits, ask before %s discards them", (_, discard) => {
    render(<Opener dirty />, { wrapper: Providers });
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    discard();
    expect(screen.getByRole("heading", { name: ar.common.discard_title })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: ar.common.keep_editing }));
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    discard();
    fireEvent.click(screen.getByRole("button", { name: ar.common.discard }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("without edits, close at once", () => {
    render(<Opener dirty={false} />, { wrapper: Providers });
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    fireEvent.click(screen.getByRole("button", { name: ar.common.cancel }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("let Escape in a search box that holds text clear only that box", () => {
    const typed: string[] = [];
    render(
      <Opener>
        <input type="search" aria-label="find" onInput={(e) => typed.push(e.currentTarget.value)} />
      </Opener>,
      { wrapper: Providers },
    );
    fireEvent.click(screen.getByRole("button", { name: "open" }));
    const find = screen.getByLabelText<HTMLInputElement>("find");
    find.value = "shampoo";
    find.focus();
    fireEvent.keyDown(find, { key: "Escape" });
    expect(find.value).toBe("");
    expect(typed).toEqual([""]);
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.keyDown(find, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("the per-screen error guard", () => {
  it("shows the failure instead of the screen, and retry draws it again", () => {
    let broken = true;
    const Screen = () => {
      if (broken) throw new Error("drawing failed");
      return <p>screen</p>;
    };
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorGuard render={(error, retry) => <button onClick={retry}>{error.message}</button>}>
        <Screen />
      </ErrorGuard>,
    );
    broken = false;
    fireEvent.click(screen.getByText("drawing failed"));
    expect(screen.getByText("screen")).toBeTruthy();
    log.mockRestore();
  });
});

describe("tables", () => {
  const rows = [
    { id: 1, name: "item 10", qty: 5 },
    { id: 2, name: "Item 9", qty: 50 },
    { id: 3, name: "item 100", qty: -2 },
  ];
  const columns: Column<(typeof rows)[number]>[] = [
    { key: "name", header: "Name", cell: (r) => r.name, sort: (r) => r.name },
    { key: "qty", header: "Qty", cell: (r) => r.qty, sort: (r) => r.qty, numeric: true },
  ];
  const names = () => screen.getAllByRole("row").slice(1).map((tr) => tr.firstElementChild!.textContent);

  it("sort by a pressed header, toggle on the second press, and mark it", () => {
    render(
      <Providers>
        <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
      </Providers>,
    );
    const header = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });
    const sortState = () => screen.getAllByRole("columnheader").map((th) => th.getAttribute("aria-sort"));
    expect(names()).toEqual(["item 10", "Item 9", "item 100"]);
    expect(sortState()).toEqual(["none", "none"]);
    fireEvent.click(header("Name"));
    expect(names()).toEqual(["Item 9", "item 10", "item 100"]);
    expect(header("Name").textContent).toBe("Name ▲");
    expect(sortState()).toEqual(["ascending", "none"]);
    fireEvent.click(header("Name"));
    expect(names()).toEqual(["item 100", "item 10", "Item 9"]);
    expect(header("Name").textContent).toBe("Name ▼");
    expect(sortState()).toEqual(["descending", "none"]);
    fireEvent.click(header("Qty"));
    expect(names()).toEqual(["item 100", "item 10", "Item 9"]);
    expect(header("Name").textContent).toBe("Name");
    expect(sortState()).toEqual(["none", "ascending"]);
  });

  it("make sortable headers buttons that take keyboard focus, and leave the others plain", () => {
    const withPlain: Column<(typeof rows)[number]>[] = [...columns, { key: "id", header: "Ref", cell: (r) => r.id }];
    render(
      <Providers>
        <Table columns={withPlain} rows={rows} rowKey={(r) => r.id} />
      </Providers>,
    );
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((b) => [b.textContent, b.getAttribute("type")])).toEqual([
      ["Name", "button"],
      ["Qty", "button"],
    ]);
    buttons[1]!.focus();
    expect(document.activeElement).toBe(buttons[1]);
    const plain = screen.getByRole("columnheader", { name: "Ref" });
    expect(plain.getAttribute("aria-sort")).toBeNull();
    expect(plain.querySelector("button")).toBeNull();
  });

  it("isolate numeric cells left to right, so a negative number keeps its sign in front", () => {
    render(
      <Providers>
        <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
      </Providers>,
    );
    const negative = screen.getByText("-2");
    expect(negative.closest("td")!.classList.contains("num")).toBe(true);
    expect(negative.closest("[dir]")!.getAttribute("dir")).toBe("ltr");
  });

  it("show the empty text across all columns", () => {
    render(
      <Providers>
        <Table columns={columns} rows={[]} rowKey={(r) => r.id} />
      </Providers>,
    );
    const cell = screen.getByText(ar.common.no_data);
    expect(cell.getAttribute("colspan")).toBe("2");
  });
});

describe("the operation runner", () => {
  it("raises the version, refreshes and shows the ok toast on success; shows the error and never throws on failure", async () => {
    const bump = vi.fn();
    const refresh = vi.fn(async () => {});
    const api = {} as Api;
    const { result } = renderHook(() => useRunner(api, bump, refresh), { wrapper: Providers });
    let value: unknown;
    await act(async () => {
      value = await result.current(async () => 42, "done!");
    });
    expect(value).toBe(42);
    expect(bump).toHaveBeenCalledTimes(1);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(screen.getByText("done!").closest(".toast")!.className).toContain("toast-ok");

    const failure = Object.assign(new Error("underpaid"), { name: "AppError", code: "underpaid", params: { missing: 250 } });
    await act(async () => {
      value = await result.current(async () => {
        throw failure;
      }, "not shown");
    });
    expect(value).toBeUndefined();
    expect(bump).toHaveBeenCalledTimes(1);
    expect(screen.getByText("المبلغ ناقص 250 بيسة").closest(".toast")!.className).toContain("toast-error");
    expect(screen.queryByText("not shown")).toBeNull();
  });
});

describe("a LAN device", () => {
  function fakeLan(): LanClient & { signOutFromMain: (device: boolean) => void } {
    let token: string | null = null;
    let signedOut = () => {};
    return {
      isPaired: () => token !== null,
      pairDevice: async (code) => {
        if (code !== "ABCD1234") throw Object.assign(new Error("pair_invalid"), { name: "AppError", code: "pair_invalid" });
        token = "t";
      },
      deviceSignIn: async (username) =>
        username === "aisha"
          ? { ok: true, user: { id: 7, username: "aisha", display_name: "Aisha", role: "cashier", active: 1 } }
          : { ok: false, reason: "invalid" },
      deviceSignOut: async () => {
        throw new Error("unreachable");
      },
      onSignedOut: (cb) => {
        signedOut = cb;
      },
      remoteApi: { boot: async () => ({ settings: { ...SETTING_DEFAULTS, shop_name: "Corner" } }) } as unknown as Api,
      signOutFromMain: (device) => {
        if (device) token = null;
        signedOut();
      },
    };
  }

  it("pairs, signs in through the main station, and falls back to pairing when the device is refused", async () => {
    const lan = fakeLan();
    render(
      <Providers>
        <ScreenTableContext.Provider value={SCREENS}>
          <LanDevice lan={lan} />
        </ScreenTableContext.Provider>
      </Providers>,
    );
    const code = screen.getByLabelText(ar.lan.pair_code) as HTMLInputElement;
    fireEvent.change(code, { target: { value: "abcd1234xyz99" } });
    expect(code.value).toBe("ABCD1234XYZ9");
    fireEvent.change(screen.getByLabelText(ar.lan.device_name), { target: { value: "Till 2" } });
    fireEvent.submit(code.form!);
    await screen.findByText(ar.errors.pair_invalid);

    fireEvent.change(code, { target: { value: "abcd1234" } });
    fireEvent.submit(code.form!);
    const username = await screen.findByLabelText(ar.auth.username);
    expect(screen.queryByText(ar.auth.support_login)).toBeNull();
    fireEvent.change(username, { target: { value: "aisha" } });
    fireEvent.change(screen.getByLabelText(ar.auth.password), { target: { value: "whatever1" } });
    fireEvent.submit((username as HTMLInputElement).form!);
    await screen.findByText("Corner");
    expect(screen.getAllByRole("button").filter((b) => b.classList.contains("nav-item"))).toHaveLength(3);

    act(() => lan.signOutFromMain(false));
    await screen.findByLabelText(ar.auth.username);
    fireEvent.change(screen.getByLabelText(ar.auth.username), { target: { value: "aisha" } });
    fireEvent.change(screen.getByLabelText(ar.auth.password), { target: { value: "whatever1" } });
    fireEvent.submit((screen.getByLabelText(ar.auth.username) as HTMLInputElement).form!);
    await screen.findByText("Corner");

    // Signing out while the main station cannot be reached still ends the session here.
    fireEvent.click(screen.getByLabelText(ar.auth.logout));
    await screen.findByLabelText(ar.auth.username);

    act(() => lan.signOutFromMain(true));
    await waitFor(() => expect(screen.getByLabelText(ar.lan.pair_code)).toBeTruthy());
  });
});
