export { gs1CheckDigit, hasValidCheckDigit, withCheckDigit, hasPriceCheck, priceCheckDigit } from "./gs1";
export {
  DEFAULT_SCALE_FORMATS,
  EAN13_LENGTH,
  MAX_SCALE_FORMATS,
  canonicalScaleCode,
  formatClaiming,
  makeScaleCode,
  prefixRange,
  readScaleCode,
  scaleFormatsProblem,
  tryOrder,
} from "./scale_formats";
export type { ScaleFormat, ScaleRead, ScaleValueKind } from "./scale_formats";
export { priceLabelLine, weightQty } from "./scale_lines";
export type { PriceLabelLine } from "./scale_lines";
export { DEFAULT_INSTORE_PREFIX, instoreCapacity, instoreCode, instorePrefixProblem } from "./instore";
