// @vitest-environment happy-dom
// The shell's device mode with the real client, talking to a real main
// station's handler through a relay stand-in.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ar } from "../i18n/ar";
import { HelpProvider } from "../shell/help";
import { LanguageProvider } from "../shell/language";
import { SCREENS } from "../app/screens";
import { LanDevice } from "../shell/lan_device";
import { ScreenTableContext } from "../shell/screen_table";
import { ToastProvider } from "../shell/toast_host";
import { DEVICE_TOKEN_KEY, DeviceClient } from "./device_client";
import { openStation, PASSWORDS, type Station } from "./test_fixture";

let st: Station;
let client: DeviceClient;

beforeEach(async () => {
  localStorage.clear();
  st = await openStation();
  client = new DeviceClient({
    storage: localStorage,
    fetch: (async (_url: RequestInfo | URL, init?: RequestInit) => {
      const headers = init!.headers as Record<string, string>;
      const [status, answer] = await st.host.handle(headers["x-device"], headers["x-session"], String(init!.body));
      return new Response(JSON.stringify(answer), { status });
    }) as typeof fetch,
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// Sign-in hashes the password: on a loaded machine one attempt can take well
// over waitFor's default second.
const SIGN_IN_WAIT = { timeout: 15_000 };

async function signIn(username: string, password: string) {
  const field = await vi.waitFor(() => screen.getByLabelText(ar.auth.username), SIGN_IN_WAIT);
  fireEvent.change(field, { target: { value: username } });
  fireEvent.change(screen.getByLabelText(ar.auth.password), { target: { value: password } });
  fireEvent.submit((field as HTMLInputElement).form!);
}

describe("the shell on a LAN device", () => {
  it("pairs, signs a cashier in to the cashier's entries, and returns to pairing once unpaired", async () => {
    // The session's minute timer is driven by hand.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    render(
      <LanguageProvider>
        <ToastProvider>
          <HelpProvider>
            <ScreenTableContext.Provider value={SCREENS}>
              <LanDevice lan={client} />
            </ScreenTableContext.Provider>
          </HelpProvider>
        </ToastProvider>
      </LanguageProvider>,
    );
    const { code } = st.host.newPairCode();
    const codeField = screen.getByLabelText(ar.lan.pair_code) as HTMLInputElement;
    fireEvent.change(codeField, { target: { value: code.toLowerCase() } });
    fireEvent.change(screen.getByLabelText(ar.lan.device_name), { target: { value: " Till 2 " } });
    fireEvent.submit(codeField.form!);

    await signIn("karim", "wrong-pass");
    await vi.waitFor(() => expect(screen.getByText(ar.auth.invalid)).toBeTruthy(), SIGN_IN_WAIT);
    await signIn("karim", PASSWORDS.karim);
    await vi.waitFor(
      () => expect(screen.getAllByRole("button").filter((b) => b.classList.contains("nav-item"))).toHaveLength(3),
      SIGN_IN_WAIT,
    );
    expect(await st.db.get("SELECT name, last_seen IS NOT NULL AS seen FROM devices")).toEqual({ name: "Till 2", seen: 1 });

    // Unpaired on the main station: the next request (the minute's refresh) shows the pairing screen.
    await st.call("revokeDevice", 1);
    await act(async () => {
      vi.advanceTimersByTime(60_000);
    });
    await vi.waitFor(() => expect(screen.getByLabelText(ar.lan.pair_code)).toBeTruthy(), SIGN_IN_WAIT);
    expect(localStorage.getItem(DEVICE_TOKEN_KEY)).toBeNull();
  });
});
