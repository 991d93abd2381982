// The operation entries of customers, suppliers and expenses.
import type { OperationSet } from "../../core/ops/types";
import { addExpense, deleteExpense, listExpenses, updateExpense } from "./expenses";
import { importCustomers, listParties, partyKind, saveParty, setPartyActive } from "./parties";
import type { PartyFilter } from "./parties";

type Arg = Record<string, unknown> | null | undefined;

export const partiesOperations = {
  listParties: (ctx, arg) => {
    const a = arg as Arg;
    return listParties(ctx.q, partyKind(a?.kind), (a?.f ?? {}) as PartyFilter);
  },
  saveParty: (ctx, arg) => {
    const a = arg as Arg;
    return saveParty(ctx, partyKind(a?.kind), a?.input);
  },
  setPartyActive: async (ctx, arg) => {
    const a = arg as Arg;
    await setPartyActive(ctx, partyKind(a?.kind), a?.id, a?.active);
  },
  importCustomers: (ctx, arg) => importCustomers(ctx, arg),
  listExpenses: (ctx, arg) => {
    return listExpenses(ctx.q, (arg ?? {}) as { from?: unknown; to?: unknown });
  },
  addExpense: (ctx, arg) => addExpense(ctx, arg),
  updateExpense: (ctx, arg) => updateExpense(ctx, arg),
  deleteExpense: (ctx, arg) => deleteExpense(ctx, arg),
} satisfies OperationSet;
