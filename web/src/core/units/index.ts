export { RIAL_BAISA, amountForQty, baisa, roundHalfAway, vatAmount, splitProportional } from "./money";
export type { Money, BasisPoints } from "./money";
export {
  fromRialString,
  parseMoney,
  formatMoney,
  formatMoneyPlain,
  formatMoneyWithCurrency,
  formatRial,
  formatMoneyCompact,
  formatMoneyCompactWithCurrency,
  formatPercent,
} from "./money_text";
export type { Lang } from "./money_text";
export { UNITS, MEASURED_UNITS, isUnit, isMeasuredUnit, isQtyForUnit, formatQty, parseQty, parseSignedQty } from "./quantity";
export type { Quantity, Unit } from "./quantity";
export {
  BUSINESS_DAY_OFFSET_MINUTES,
  timestamp,
  businessDay,
  dayBounds,
  rangeBounds,
  isValidDay,
  addDays,
  daysBetween,
  addMonths,
  formatDateTime,
  formatDate,
} from "./days";
export type { BusinessDay, Timestamp } from "./days";
