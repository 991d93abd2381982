// The pages served by `vite preview`, one Chromium and the fixture shop's
// image, shared by the tests of one file: built before them, stopped after.
import { afterAll, beforeAll } from "vitest";
import type { Browser } from "playwright-core";
import { buildPages, launchChromium, startPreview, type Preview } from "./preview";
import { shopImage } from "./shop_fixture";

export interface PagesFixture {
  preview: Preview;
  browser: Browser;
  /** The fixture shop (a manager and a cashier) as a database image. */
  image: Uint8Array;
}

/** Registers the hooks; read the fields inside tests. */
export function usePages(): PagesFixture {
  const fixture = {} as PagesFixture;
  beforeAll(async () => {
    const [outDir, image] = await Promise.all([Promise.resolve(buildPages()), shopImage()]);
    fixture.image = image;
    fixture.preview = await startPreview(outDir);
    fixture.browser = await launchChromium();
  }, 240_000);
  afterAll(async () => {
    await fixture.browser?.close().catch(() => {});
    await fixture.preview?.stop();
  });
  return fixture;
}
