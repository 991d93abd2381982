// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Api } from "../../api";
import { ar } from "../../i18n/ar";
import { AppContext, type AppContextValue } from "../../shell";
import { HelpProvider } from "../../shell/help";
import { LanguageProvider } from "../../shell/language";
import { ToastProvider } from "../../shell/toast_host";
import { DevicesTab, fingerprintGroups } from "./devices_tab";

const INFO = { urls: ["https://192.168.1.20:47800"], fingerprint: "36C6A9519184125A" };

type LanTools = Pick<Api, "lanState" | "setLanEnabled" | "startLan" | "listDevices" | "revokeDevice" | "newPairCode" | "currentPairCode">;

function controls(overrides: Partial<LanTools> = {}): LanTools {
  return {
    lanState: vi.fn(async () => ({ enabled: false, info: null })),
    setLanEnabled: vi.fn(async (on: boolean) => (on ? INFO : null)),
    startLan: vi.fn(async () => INFO),
    listDevices: vi.fn(async () => []),
    revokeDevice: vi.fn(async () => {}),
    newPairCode: async () => ({ code: "ABCD2345", expires: Date.now() + 600_000 }),
    currentPairCode: async () => ({ code: "ABCD2345", expires: Date.now() + 600_000 }),
    ...overrides,
  };
}

function show(lan: LanTools) {
  const app = { errText: (e: unknown) => (e instanceof Error ? e.message : String(e)), api: lan as Api } as AppContextValue;
  render(
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>
          <AppContext.Provider value={app}>
            <DevicesTab />
          </AppContext.Provider>
        </HelpProvider>
      </ToastProvider>
    </LanguageProvider>,
  );
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("devices tab", () => {
  it("shows the fingerprint in groups of four", () => {
    expect(fingerprintGroups("36C6A9519184125A")).toBe("36C6 A951 9184 125A");
  });

  it("keeps the box unticked when the start fails, then shows the addresses and a code that expires", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const lan = controls({
      setLanEnabled: vi.fn().mockRejectedValueOnce(new Error("no_lan")).mockResolvedValue(INFO),
    });
    show(lan);
    const box = (await vi.waitFor(() => screen.getByLabelText(ar.lan.enable))) as HTMLInputElement;
    expect(box.checked).toBe(false);

    fireEvent.click(box);
    await vi.waitFor(() => expect(screen.getByText("no_lan")).toBeTruthy());
    expect(box.checked).toBe(false);

    fireEvent.click(box);
    await vi.waitFor(() => expect(screen.getByText(INFO.urls[0])).toBeTruthy());
    expect(box.checked).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: `+ ${ar.lan.add_device}` }));
    await vi.waitFor(() => expect(screen.getByText("ABCD2345").className).toBe("ltr pair-code"));
    await act(async () => {
      vi.advanceTimersByTime(600_001);
    });
    // On a loaded machine the effect that times the code may only run after
    // the clock moved on; waitFor moves the fake clock while it polls.
    await vi.waitFor(() => expect(screen.getByText(ar.lan.code_expired).tagName).toBe("H3"));
    expect(screen.getByText("ABCD2345").className).toContain("pair-code-spent");
    expect(screen.getByRole("button", { name: ar.lan.new_code })).toBeTruthy();
  });

  it("marks the code used the moment a device pairs with it, and makes a new one at any time", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    let held: { code: string; expires: number } | null = null;
    const codes = ["ABCD2345", "WXYZ6789", "KMNP3456"];
    const lan = controls({
      lanState: async () => ({ enabled: true, info: INFO }),
      newPairCode: vi.fn(async () => (held = { code: codes.shift()!, expires: Date.now() + 600_000 })),
      currentPairCode: async () => held,
    });
    show(lan);
    fireEvent.click(await vi.waitFor(() => screen.getByRole("button", { name: `+ ${ar.lan.add_device}` })));
    await vi.waitFor(() => expect(screen.getByText("ABCD2345")).toBeTruthy());
    // A new code while the first is still good replaces it.
    fireEvent.click(screen.getByRole("button", { name: ar.lan.new_code }));
    await vi.waitFor(() => expect(screen.getByText("WXYZ6789").className).toBe("ltr pair-code"));
    expect(screen.getByText(ar.lan.code_valid).tagName).toBe("H3");
    // A device pairs: within a second the tab says so and reads the devices again.
    const reads = (lan.listDevices as ReturnType<typeof vi.fn>).mock.calls.length;
    held = null;
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    await vi.waitFor(() => expect(screen.getByText(ar.lan.code_used).tagName).toBe("H3"));
    expect(screen.getByText("WXYZ6789").className).toContain("pair-code-spent");
    expect((lan.listDevices as ReturnType<typeof vi.fn>).mock.calls.length).toBe(reads + 1);
    fireEvent.click(screen.getByRole("button", { name: ar.lan.new_code }));
    await vi.waitFor(() => expect(screen.getByText("KMNP3456").className).toBe("ltr pair-code"));
  });

  it("shows the not-running notice when the switch is on but the listener did not start", async () => {
    show(controls({ lanState: async () => ({ enabled: true, info: null }), startLan: async () => Promise.reject(new Error("port_busy")) }));
    await vi.waitFor(() => expect(screen.getByText(ar.lan.not_running).getAttribute("role")).toBe("status"));
  });

  it("unpairs a device only after the confirmation", async () => {
    const device = { id: 3, name: "Till 2", created_at: "2025-03-01T08:00:00.000Z", last_seen: null };
    const lan = controls({ listDevices: vi.fn(async () => [device]) });
    show(lan);
    fireEvent.click(await vi.waitFor(() => screen.getByRole("button", { name: `${ar.lan.revoke} · Till 2` })));
    expect(screen.getByText(ar.lan.revoke_confirm.replace("{{name}}", "Till 2"))).toBeTruthy();
    expect(lan.revokeDevice).not.toHaveBeenCalled();
    fireEvent.click(screen.getAllByRole("button", { name: ar.lan.revoke }).at(-1)!);
    await vi.waitFor(() => expect(lan.revokeDevice).toHaveBeenCalledWith(3));
    expect(lan.listDevices).toHaveBeenCalledTimes(2);
  });
});
