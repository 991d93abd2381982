export { partiesOperations } from "./operations";
export {
  partyKind,
  validateParty,
  listParties,
  writeParty,
  saveParty,
  setPartyActive,
  importCustomers,
} from "./parties";
export type { PartyKind, PartyRow, PartyFilter, ImportRow, ImportResult } from "./parties";
export { EXPENSE_CATEGORIES, addExpense, updateExpense, deleteExpense, listExpenses } from "./expenses";
export type { ExpenseRow } from "./expenses";
