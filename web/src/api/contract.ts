// The operation contract: every core operation with the argument callers send,
// the result they get and who may call it. `dispatch` checks the access from
// here, and the typed `Api` of the main window and of LAN devices is made from it.
import type { Access } from "../core/ops/types";
import type { Actor, Role } from "../core/base";
import type { CategoryRow, ExpiringBatch, ImportResult as ProductImportResult, MovementRow, ProductFields, ProductRow } from "../services/catalog";
import type { ExpenseRow, ImportResult as CustomerImportResult, PartyKind, PartyRow } from "../services/parties";
import type { PurchaseListRow, getPurchase } from "../services/purchases";
import type { dashboard, reports } from "../services/reports";
import type { FullInvoice, HeldCartRow, InvoiceRow, ReturnQuote, WarrantyRow } from "../services/sales";
import type { AuditEntry, Settings } from "../services/settings";
import type { DrawerMoveRow, ShiftFigures, ShiftRow } from "../services/shifts";
import type { SetupInput, SignInResult, SupportChallenge } from "../services/users";
import type { DailySummary } from "../services/reports";

/** An entry of the table: its access, and its argument and result as types only. */
export interface OpSpec<A, R, K extends Access = Access> {
  readonly access: K;
  /** Only at the main station, never from a LAN device. */
  readonly mainStationOnly?: boolean;
  /** Takes `requestKey`: called again with the same key, it answers the first call's result. */
  readonly keyed?: boolean;
  /** Never set: carries the argument and result types. */
  readonly types?: (arg: A) => R;
}

/** An operation of a signed-in user. */
function op<A, R>(access: Exclude<Access, "station">): OpSpec<A, R, Exclude<Access, "station">> {
  return { access };
}

/** What a creating operation's argument may carry: the caller's random id of this request, kept until an answer arrives. */
export interface RequestKeyed {
  requestKey?: string;
}

/** A creating operation: a retry with the same request key creates nothing more. */
function keyedOp<A extends object, R>(access: Exclude<Access, "station">): OpSpec<A & RequestKeyed, R, Exclude<Access, "station">> {
  return { access, keyed: true };
}

/** An operation of a signed-in user at the main station only: the station's own hardware. */
function mainStationOp<A, R>(access: Exclude<Access, "station">): OpSpec<A, R, Exclude<Access, "station">> {
  return { access, mainStationOnly: true };
}

/** An operation of the main station itself: before sign-in, or its background work. */
function stationOp<A, R>(): OpSpec<A, R, "station"> {
  return { access: "station" };
}

type Out<F extends (...args: never[]) => unknown> = Awaited<ReturnType<F>>;

// Arguments as callers send them. Money and quantities are integers (baisa,
// thousandths); the services check every value again.
export interface ProductFilterArg {
  search?: string;
  categoryId?: number | null;
  unit?: string;
  lowOnly?: boolean;
  includeInactive?: boolean;
  limit?: number;
  offset?: number;
}
export type ProductInputArg = Partial<ProductFields> & { name: string; price_sell: number; opening_qty?: number };
export interface ImportRowArg {
  row: number | string;
  data: Record<string, unknown>;
}
export interface CartLineArg {
  productId: number;
  qty: number;
  discount?: number;
}
export interface PaymentArg {
  method: string;
  amount: number;
  reference?: string | null;
}
export interface CheckoutArg {
  lines: CartLineArg[];
  invoiceDiscount?: number;
  customerId?: number | null;
  payments: PaymentArg[];
  notes?: string | null;
}
export interface ReturnArg {
  originalId: number;
  lines: { productId: number; qty: number }[];
  refundMethod: string;
  notes?: string | null;
}
export interface PartyInputArg {
  id?: number;
  name: string;
  phone?: string | null;
  email?: string | null;
  address?: string | null;
}
export interface PurchaseArg {
  supplierId?: number | null;
  lines: { productId: number; qty: number; unitCost: number; expiry?: string | null }[];
  paid: number;
  notes?: string | null;
  updateCost?: boolean;
}
export interface ExpenseArg {
  category: string;
  amount: number;
  notes?: string | null;
}
export interface DrawerMoveArg {
  direction: "in" | "out";
  amount: number;
  reason: string;
  /** A pay-out that is also an expense of this category. */
  expenseCategory?: string | null;
}
export interface PeriodArg {
  from?: string;
  to?: string;
}
export interface DayRangeArg {
  fromDay: string;
  toDay: string;
}
export interface UserInputArg {
  username: string;
  display_name: string;
  password: string;
  role: Role;
}

export const CONTRACT = {
  // Start and own account
  boot: op<void, { settings: Settings }>("signed_in"),
  changeOwnPassword: op<{ current: string; next: string }, void>("signed_in"),

  // Catalogue and stock
  listProducts: op<ProductFilterArg | void, ProductRow[]>("signed_in"),
  findByCode: op<string, ProductRow | null>("signed_in"),
  productsByIds: op<number[], ProductRow[]>("signed_in"),
  listCategories: op<void, CategoryRow[]>("signed_in"),
  stockHistory: op<number, MovementRow[]>("products.edit"),
  createProduct: keyedOp<ProductInputArg, ProductRow>("products.edit"),
  updateProduct: op<{ id: number; patch: Partial<ProductFields> }, ProductRow>("products.edit"),
  setProductActive: op<{ id: number; active: boolean | number }, void>("products.edit"),
  setCountedStock: keyedOp<{ id: number; counted: number }, void>("stock.adjust"),
  adjustStock: keyedOp<{ productId: number; delta: number; reason: string; note?: string | null }, void>("stock.adjust"),
  saveCategory: keyedOp<{ id?: number; name: string; name_ar?: string | null }, number>("products.edit"),
  importProducts: op<ImportRowArg[], ProductImportResult>("products.edit"),
  expiringCount: op<void, number>("signed_in"),
  lowStockOf: op<number[], { name: string }[]>("pos.sell"),

  // Parties: the kind decides the permission, checked by the service
  listParties: op<{ kind: PartyKind; f?: { search?: string; withBalance?: boolean; includeInactive?: boolean } }, PartyRow[]>("service"),
  saveParty: keyedOp<{ kind: PartyKind; input: PartyInputArg }, number>("service"),
  setPartyActive: op<{ kind: PartyKind; id: number; active: boolean | number }, void>("service"),
  importCustomers: op<ImportRowArg[], CustomerImportResult>("customers.edit"),

  // Sales
  checkout: keyedOp<CheckoutArg, FullInvoice>("pos.sell"),
  listInvoices: op<(PeriodArg & { customerId?: number; search?: string; limit?: number }) | void, InvoiceRow[]>("pos.sell"),
  getInvoice: op<number, FullInvoice | null>("pos.sell"),
  returnable: op<number, [number, number][]>("pos.sell"),
  quoteReturn: op<Omit<ReturnArg, "refundMethod" | "notes">, ReturnQuote>("pos.return"),
  createReturn: keyedOp<ReturnArg, FullInvoice>("pos.return"),
  voidInvoice: keyedOp<{ id: number; reason: string }, void>("invoice.void"),
  holdCart: keyedOp<{ label: string; cart: unknown }, number>("pos.sell"),
  listHeld: op<void, HeldCartRow[]>("pos.sell"),
  takeHeld: op<number, unknown>("pos.sell"),
  warranties: op<{ search?: string; status?: string } | void, WarrantyRow[]>("pos.sell"),

  // Shifts
  currentShift: op<void, ShiftRow | null>("signed_in"),
  shiftSummary: op<number, ShiftFigures>("service"),
  openShift: op<number, ShiftRow>("shift"),
  closeShift: op<number, ShiftRow>("shift"),
  listShifts: op<DayRangeArg | void, ShiftRow[]>("reports"),
  drawerMove: keyedOp<DrawerMoveArg, DrawerMoveRow>("shift"),
  openDrawer: mainStationOp<void, void>("drawer.open"),

  // Purchases and expenses
  listPurchases: op<PeriodArg | void, PurchaseListRow[]>("purchases"),
  getPurchase: op<number, Out<typeof getPurchase>>("purchases"),
  createPurchase: keyedOp<PurchaseArg, number>("purchases"),
  updatePurchase: op<{ id: number; input: PurchaseArg }, void>("purchases"),
  deletePurchase: op<number, void>("purchases"),
  listExpenses: op<PeriodArg | void, ExpenseRow[]>("expenses"),
  addExpense: keyedOp<ExpenseArg, number>("expenses"),
  updateExpense: op<ExpenseArg & { id: number }, void>("expenses"),
  deleteExpense: op<number, void>("expenses"),

  // Reports, settings, users, audit
  dashboard: op<{ today: DayRangeArg; week: DayRangeArg; month: DayRangeArg }, Out<typeof dashboard>>("reports"),
  reports: op<DayRangeArg, Out<typeof reports>>("reports"),
  saveSettings: op<Partial<Settings>, Settings>("settings"),
  listUsers: op<void, Actor[]>("users.manage"),
  createUser: keyedOp<UserInputArg, Actor>("users.manage"),
  updateUser: op<{ id: number; patch: Omit<UserInputArg, "password"> }, void>("users.manage"),
  setUserActive: op<{ id: number; active: boolean }, void>("users.manage"),
  resetPassword: op<{ id: number; password: string }, void>("users.manage"),
  listAudit: op<{ limit?: number; offset?: number } | void, AuditEntry[]>("audit.view"),

  // The main station before anyone signs in, and its own background work
  needsSetup: stationOp<void, boolean>(),
  setupFirstManager: stationOp<SetupInput, Actor>(),
  signIn: stationOp<{ username: string; password: string }, SignInResult>(),
  supportChallenge: stationOp<void, SupportChallenge>(),
  supportSignIn: stationOp<{ challenge: SupportChallenge; reply: string }, Actor>(),
  pendingDailySummaries: stationOp<void, DailySummary[]>(),
  markDailySent: stationOp<string, void>(),
} as const;

type Contract = typeof CONTRACT;
export type OpName = keyof Contract;
export type OpArg<N extends OpName> = Contract[N] extends OpSpec<infer A, unknown> ? A : never;
export type OpResult<N extends OpName> = Contract[N] extends OpSpec<never, infer R> ? R : never;

/** The operations a signed-in user may call: every entry but the station's own. */
export type UserOpName = { [N in OpName]: Contract[N] extends OpSpec<never, unknown, "station"> ? never : N }[OpName];
export type StationOpName = Exclude<OpName, UserOpName>;

type Call<A, R> = [A] extends [void] ? (arg?: A) => Promise<R> : (arg: A) => Promise<R>;

/** What screens call: `api.<name>(arg)`, typed from the table. */
export type Api = { readonly [N in UserOpName]: Call<OpArg<N>, OpResult<N>> };
/** The main station's calls before sign-in. */
export type StationApi = { readonly [N in StationOpName]: Call<OpArg<N>, OpResult<N>> };
