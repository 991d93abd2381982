export { purchasesOperations } from "./operations";
export {
  validatePurchase,
  createPurchase,
  updatePurchase,
  deletePurchase,
  getPurchase,
  listPurchases,
} from "./purchases";
export type { PurchaseLineInput, ValidatedPurchase, PurchaseRow, PurchaseListRow } from "./purchases";
