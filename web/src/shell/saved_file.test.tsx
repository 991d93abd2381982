// @vitest-environment happy-dom
// A saved file says where it went: its name, and in the host "Show in folder".
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../i18n/en";
import { LanguageProvider } from "./language";
import { useSaveFile } from "./saved_file";
import { ToastProvider } from "./toast_host";

afterEach(() => {
  cleanup();
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
  localStorage.clear();
});

function Saver() {
  const { saveFile } = useSaveFile();
  return (
    <button type="button" onClick={() => void saveFile(new Uint8Array([1]), "report.xlsx")}>
      save
    </button>
  );
}

function show() {
  localStorage.setItem("qantel.lang", "en");
  render(
    <LanguageProvider>
      <ToastProvider>
        <Saver />
      </ToastProvider>
    </LanguageProvider>,
  );
}

describe("a saved file", () => {
  it("in the host: names the file as saved (a second copy gets its number) and shows it in its folder", async () => {
    const invoke = vi.fn(async (command: string) => (command === "save_download" ? "/home/shop/Downloads/report (2).xlsx" : null));
    (globalThis as { hostBridge?: unknown }).hostBridge = { invoke };
    show();
    act(() => screen.getByRole("button", { name: "save" }).click());
    await screen.findByText(en.common.saved_in_downloads.replace("{{name}}", "report (2).xlsx"));
    fireEvent.click(screen.getByRole("button", { name: en.common.show_in_folder }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("show_download", { path: "/home/shop/Downloads/report (2).xlsx" }, undefined));
  });

  it("in a browser: says the download started, with no folder to show", async () => {
    URL.createObjectURL = vi.fn(() => "blob:x");
    URL.revokeObjectURL = vi.fn();
    show();
    act(() => screen.getByRole("button", { name: "save" }).click());
    await screen.findByText(en.common.downloaded.replace("{{name}}", "report.xlsx"));
    expect(screen.queryByRole("button", { name: en.common.show_in_folder })).toBeNull();
  });
});
