// The browser backend in Chromium's real IndexedDB: a shop larger than the
// largest value Chromium stores (127 MiB) saves and loads whole.
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./lib/preview";

const BACKEND = fileURLToPath(new URL("../web/src/core/persist/browser_backend.ts", import.meta.url));
const ORIGIN = "http://store.qantel.test";

/** The backend module as one script that sets `window.QantelBrowserStore`. */
async function backendScript(): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: "error",
    build: { write: false, minify: false, lib: { entry: BACKEND, formats: ["iife"], name: "QantelBrowserStore", fileName: "store" } },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as { output: { type: string; code?: string }[] }[];
  return outputs[0].output.find((o) => o.type === "chunk")!.code!;
}

describe("browser backend in Chromium", () => {
  let browser: Browser;
  let script: string;
  beforeAll(async () => {
    [browser, script] = await Promise.all([launchChromium(), backendScript()]);
  }, 120_000);
  afterAll(async () => {
    await browser?.close().catch(() => {});
  });

  it("saves and loads a 150 MB image, also after a reload, and shrinks it again", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.route(`${ORIGIN}/**`, (route) => route.fulfill({ body: "<!doctype html><title>store</title>", contentType: "text/html" }));
    const open = async () => {
      await page.goto(`${ORIGIN}/`);
      await page.addScriptTag({ content: script });
    };
    try {
      await open();
      const saved = await page.evaluate(async () => {
        const { createBrowserBackend } = (window as unknown as { QantelBrowserStore: typeof import("../web/src/core/persist/browser_backend") })
          .QantelBrowserStore;
        const image = new Uint8Array(150 * 1000 * 1000);
        for (let i = 0; i < image.length; i += 4096) image[i] = (i / 4096) & 255;
        image[image.length - 1] = 42;
        const backend = createBrowserBackend(indexedDB);
        await backend.save(image);
        await backend.autoSnapshot("2025-03-01", image, { sales: 1, last: null });
        return image.length;
      });
      expect(saved).toBe(150_000_000);
      await open();
      const loaded = await page.evaluate(async () => {
        const { createBrowserBackend } = (window as unknown as { QantelBrowserStore: typeof import("../web/src/core/persist/browser_backend") })
          .QantelBrowserStore;
        const backend = createBrowserBackend(indexedDB);
        const check = (image: Uint8Array | undefined) => {
          if (!image) return "none";
          for (let i = 0; i < image.length; i += 4096) if (image[i] !== ((i / 4096) & 255)) return `differs at ${i}`;
          return image[image.length - 1] === 42 ? image.length : "last byte differs";
        };
        const live = check(await backend.load());
        const snapshot = check(await backend.loadSnapshot("2025-03-01"));
        await backend.save(Uint8Array.of(1, 2, 3));
        return { live, snapshot, small: Array.from((await backend.load()) ?? []) };
      });
      expect(loaded).toEqual({ live: 150_000_000, snapshot: 150_000_000, small: [1, 2, 3] });
    } finally {
      await context.close();
    }
  }, 180_000);
});
