// @vitest-environment happy-dom
// The camera as a scanner through the browser's BarcodeDetector (a stub here:
// desktop Chromium has none; the WebAssembly reader is tested in a real one).
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ar } from "../../i18n/ar";
import { LanguageProvider } from "../../shell/language";
import { CameraDialog } from "./camera_dialog";
import { frameReader, freshCodes, nothingSeen, SAME_CODE_GAP_MS } from "./camera_reader";

/** A BarcodeDetector that reads `codes` from every frame and supports `formats`. */
function stubDetector(codes: string[], formats = ["ean_13", "ean_8", "upc_a", "code_128", "qr_code"]) {
  const made: { formats: string[] }[] = [];
  const frames: unknown[] = [];
  class Detector {
    static getSupportedFormats = async () => formats;
    constructor(options: { formats: string[] }) {
      made.push(options);
    }
    async detect(frame: unknown) {
      frames.push(frame);
      return codes.map((rawValue) => ({ rawValue, format: "ean_13" }));
    }
  }
  return { Detector, made, frames };
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  Reflect.deleteProperty(navigator, "mediaDevices");
});

describe("the camera reader", () => {
  it("uses the browser's detector for the four kinds of code, reading the frame it is given", async () => {
    const stub = stubDetector(["6281000000011"]);
    const reader = await frameReader(stub.Detector);
    const frame = document.createElement("video");
    expect(await reader.read(frame)).toEqual(["6281000000011"]);
    expect(stub.made).toEqual([{ formats: ["ean_13", "ean_8", "upc_a", "code_128"] }]);
    expect(stub.frames).toEqual([frame]);
  });

  it("counts a code held in view once however slowly frames come, and again after it was out of sight", () => {
    const seen = nothingSeen();
    const steps: [number, string[], string[]][] = [
      [0, ["A"], ["A"]],
      [150, ["A"], []],
      [5000, ["A", "B", "B"], ["B"]], // a slow read: A never left the picture
      [5100, ["B"], []],
      [5200, ["A"], []], // A missed for one read only, 200 ms ago
      [5300, [], []],
      [5200 + SAME_CODE_GAP_MS - 1, ["B", "A"], ["B"]], // B back after 1.6 s away; A only 1.499 s
      [5200 + SAME_CODE_GAP_MS + 200, [], []],
      [5200 + SAME_CODE_GAP_MS + 1800, ["A"], ["A"]],
    ];
    for (const [now, codes, fresh] of steps) expect(freshCodes(seen, codes, now), `at ${now}`).toEqual(fresh);
  });
});

describe("the camera dialog", () => {
  const show = (onCode: (code: string) => void) =>
    render(
      <LanguageProvider>
        <CameraDialog onCode={onCode} onClose={() => {}} />
      </LanguageProvider>,
    );

  it("passes a code read from the back camera on once, and lets the camera go when it closes", async () => {
    const stop = vi.fn();
    const stream = Object.assign(new MediaStream(), { getTracks: () => [{ stop }] });
    const getUserMedia = vi.fn(async () => stream);
    Object.defineProperty(navigator, "mediaDevices", { value: { getUserMedia }, configurable: true });
    const stub = stubDetector(["2100123007509"]);
    vi.stubGlobal("BarcodeDetector", stub.Detector);
    const onCode = vi.fn();
    const { unmount } = show(onCode);
    await waitFor(() => expect(onCode).toHaveBeenCalledWith("2100123007509"));
    await screen.findByText(ar.pos.camera_read.replace("{{code}}", "\u20662100123007509\u2069"));
    // Several frames read the same code meanwhile: still one scan.
    await waitFor(() => expect(stub.frames.length).toBeGreaterThanOrEqual(3), { timeout: 10_000 });
    expect(onCode).toHaveBeenCalledTimes(1);
    expect(getUserMedia).toHaveBeenCalledWith({ video: { facingMode: { ideal: "environment" } }, audio: false });
    unmount();
    expect(stop).toHaveBeenCalled();
  });

  it("says so when the camera is refused", async () => {
    const refused = Object.assign(new Error("denied"), { name: "NotAllowedError" });
    Object.defineProperty(navigator, "mediaDevices", { value: { getUserMedia: async () => Promise.reject(refused) }, configurable: true });
    show(vi.fn());
    await screen.findByText(ar.pos.camera_denied);
  });
});
