export { RIAL_BAISA, baisa, roundHalfAway, lineAmount, lineAmountSql, vatAmount, splitProportional } from "./money";
export type { Money, BasisPoints } from "./money";
export {
  CURRENCY,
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
export { MAX_NUMBER_TEXT } from "./number_text";
export { UNITS, MEASURED_UNITS, isUnit, isMeasuredUnit, isQtyForUnit, formatQty, parseQty, parseSignedQty } from "./quantity";
export type { Quantity, Unit } from "./quantity";
export {
  BUSINESS_DAY_OFFSET_MINUTES,
  businessDaySql,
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
export { formatDayField, parseDayField, latinDigits } from "./day_text";
export { computeCartTotals } from "./cart_totals";
export type { CartLineInput, CartTotals, LineAmounts } from "./cart_totals";
