import { describe, expect, it } from "vitest";
import { barcodeImage, symbologyOf } from "./barcode_image";

const dotMm = (dpi: number) => 25.4 / dpi;

describe("a label's barcode", () => {
  it.each([
    ["6281000000014", "ean13"], // a right EAN-13 check digit
    ["6281000000011", "code128"], // 13 digits, wrong check digit
    ["04000000000017", "code128"],
    ["P000007", "code128"],
  ] as const)("draws %s as %s", (code, symbology) => {
    expect(symbologyOf(code)).toBe(symbology);
  });

  // The narrowest room each label size leaves (its width less 3 mm), at the resolutions printers have.
  it.each([
    [55, 203],
    [47, 203],
    [35, 203],
    [35, 300],
    [67, 600],
  ])("fits %s mm at %s dpi with every module a whole number of dots", (maxWidthMm, dpi) => {
    for (const code of ["6281000000014", "P000007", "2100123007509"]) {
      const image = barcodeImage(code, { maxWidthMm, barHeightMm: 7, dpi, withText: true });
      expect(image.dots).toBeGreaterThanOrEqual(1);
      expect(image.moduleMm).toBeCloseTo(image.dots * dotMm(dpi), 9);
      expect(image.widthMm).toBeLessThanOrEqual(maxWidthMm + 1e-9);
      // The widest module that fits, up to 0.4 mm: one dot more would not fit or would pass it.
      const modules = image.widthMm / image.moduleMm;
      const wider = (image.dots + 1) * dotMm(dpi);
      expect(wider * modules > maxWidthMm || wider > 0.4).toBe(true);
      expect(atob(image.src.split(",")[1]!)).toMatch(/^<svg/);
    }
  });

  it("scales a long code to the room when not even one dot a module fits", () => {
    const image = barcodeImage("A-VERY-LONG-STOCK-CODE-1234567890", { maxWidthMm: 20, barHeightMm: 5, dpi: 203, withText: false });
    expect(image.dots).toBe(0);
    expect(image.widthMm).toBeCloseTo(20, 6);
  });
});
