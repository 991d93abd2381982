// A label's barcode, drawn by bwip-js as vector graphics (SVG) and sized so
// that every module (the narrowest bar) is a whole number of printer dots
// where the label has the room: bars then fall on the printer's own dots and
// print crisp instead of a dot wider here and narrower there.
import { code128, drawingSVG, ean13, type RenderOptions } from "bwip-js/browser";
import { hasValidCheckDigit } from "../../core/codes";

export type Symbology = "ean13" | "code128";

/** EAN-13 for a 13-digit code with a right check digit, Code 128 for any other. */
export function symbologyOf(code: string): Symbology {
  return /^\d{13}$/.test(code) && hasValidCheckDigit(code) ? "ean13" : "code128";
}

/** The widest module a label takes: past it the code only grows, it reads no better. */
const MAX_MODULE_MM = 0.4;
const POINTS_PER_MM = 72 / 25.4;

export interface BarcodeImage {
  /** An SVG image as a data address: the page's policy allows those for images. */
  src: string;
  symbology: Symbology;
  widthMm: number;
  heightMm: number;
  /** The module's width, and in how many printer dots (0: scaled to fit, not on the dots). */
  moduleMm: number;
  dots: number;
}

export interface BarcodeBox {
  /** The room across, quiet zones included. */
  maxWidthMm: number;
  /** The bars' height. */
  barHeightMm: number;
  /** The printer's resolution. */
  dpi: number;
  /** The digits printed under the bars. */
  withText: boolean;
}

/** bwip-js's drawing: one SVG unit per module at scale 1. */
function svgOf(code: string, symbology: Symbology, options: Omit<RenderOptions, "bcid" | "text">): { svg: string; width: number; height: number } {
  const params = { bcid: symbology, text: code, scale: 1, ...options };
  const svg = symbology === "ean13" ? ean13(params, drawingSVG()) : code128(params, drawingSVG());
  const box = /viewBox="0 0 ([\d.]+) ([\d.]+)"/.exec(svg);
  if (!box) throw new Error("bwip-js drew no view box");
  return { svg, width: Number(box[1]), height: Number(box[2]) };
}

/** The code drawn to fit `box`; throws when bwip-js cannot encode it. */
export function barcodeImage(code: string, box: BarcodeBox): BarcodeImage {
  const symbology = symbologyOf(code);
  const dot = 25.4 / box.dpi;
  const common = { includetext: box.withText, guardwhitespace: symbology === "ean13", textxalign: "center" as const };
  // The width in modules does not depend on the height: measure once at any height.
  const modules = svgOf(code, symbology, { ...common, height: 10 }).width;
  const fitting = Math.floor(box.maxWidthMm / modules / dot);
  const dots = Math.min(fitting, Math.floor(MAX_MODULE_MM / dot));
  const moduleMm = dots >= 1 ? dots * dot : box.maxWidthMm / modules;
  // bwip-js takes the bar height in millimetres at one point per module.
  const { svg, width, height } = svgOf(code, symbology, { ...common, height: box.barHeightMm / moduleMm / POINTS_PER_MM });
  return {
    src: `data:image/svg+xml;base64,${btoa(svg)}`,
    symbology,
    widthMm: width * moduleMm,
    heightMm: height * moduleMm,
    moduleMm,
    dots: dots >= 1 ? dots : 0,
  };
}
