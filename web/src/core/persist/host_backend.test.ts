import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadFile } from "./download_file";
import { createHostBackend } from "./host_backend";
import type { HostBridge } from "./host_bridge";

/** A bridge that answers like the host: bytes as ArrayBuffers, failures as rejected strings. */
function fakeBridge(answers: Record<string, unknown>, failures: Record<string, string> = {}) {
  const invoke = vi.fn(async (command: string, _payload?: unknown, _options?: unknown) => {
    if (command in failures) throw failures[command];
    return answers[command];
  });
  return { invoke } satisfies HostBridge;
}

afterEach(() => {
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
});

describe("host backend", () => {
  it("maps each operation to its command, with zero bytes meaning none", async () => {
    const image = Uint8Array.of(1, 2, 3);
    const bridge = fakeBridge({
      db_load: new ArrayBuffer(0),
      snap_load: image.buffer,
      snap_info: [{ day: "2025-03-02", sales: 4, last: "" }, { day: "2025-03-01" }],
      db_save: null,
      snap_save: null,
      snap_take: { exists: false },
    });
    const backend = createHostBackend(bridge);
    expect(await backend.load()).toBeUndefined();
    expect(await backend.loadSnapshot("2025-03-01")).toEqual(image);
    expect(await backend.listSnapshots()).toEqual([{ day: "2025-03-02", label: { sales: 4, last: null } }, { day: "2025-03-01" }]);
    await backend.save(image);
    await backend.autoSnapshot("2025-03-02", image, { sales: 4, last: "2025-03-01T20:00:00.000Z" });
    expect(await backend.takeSnapshot!("2025-03-02", { sales: 4, last: null })).toBe(false);
    expect(bridge.invoke.mock.calls).toEqual([
      ["db_load", undefined, undefined],
      ["snap_load", { day: "2025-03-01" }, undefined],
      ["snap_info", undefined, undefined],
      ["db_save", image, undefined],
      ["snap_save", image, { headers: { "x-day": "2025-03-02", "x-sales": "4", "x-last": "2025-03-01T20:00:00.000Z" } }],
      ["snap_take", { day: "2025-03-02", sales: 4, last: "" }, undefined],
    ]);
  });

  it("fails with the host's own error text", async () => {
    const backend = createHostBackend(fakeBridge({}, { db_load: "database file is damaged or belongs to another Windows user" }));
    await expect(backend.load()).rejects.toThrow("db_load: database file is damaged or belongs to another Windows user");
  });
});

describe("downloadFile in the host", () => {
  it("sends the bytes raw with the name as hexadecimal UTF-8 in x-name", async () => {
    const bridge = fakeBridge({ save_download: "/home/shop/Downloads/متجر.qantelbak" });
    (globalThis as { hostBridge?: unknown }).hostBridge = bridge;
    const bytes = Uint8Array.of(9, 8, 7);
    expect(await downloadFile(bytes, "متجر.qantelbak")).toBe("/home/shop/Downloads/متجر.qantelbak");
    expect(bridge.invoke).toHaveBeenCalledWith("save_download", bytes, {
      headers: { "x-name": "d985d8aad8acd8b12e71616e74656c62616b" },
    });
  });
});
