// The operation contract: every core operation with the argument callers send,
// the result they get and who may call it. `dispatch` checks the access from
// here, and the typed `Api` of the main window and of LAN devices is made from it.
import type { Access, PermissionsOfArg, UserAccess } from "../core/ops/types";
import { argFields } from "../core/ops/arg_fields";
import type { Actor, Permission, Role } from "../core/base";
import type { LanInfo, PairCode } from "../lan/lan_types";
import type { PairedDevice } from "../services/devices";
import type { CategoryRow, ExpiringBatch, ImportResult as ProductImportResult, ListedProduct, MovementRow, ProductFields, ProductRow } from "../services/catalog";
import type { ScannedCode } from "../services/catalog/scale_codes";
import { partyKind, type ExpenseRow, type ImportResult as CustomerImportResult, type PartyKind, type PartyRow } from "../services/parties";
import type { PurchaseListRow, getPurchase } from "../services/purchases";
import type { dashboard, reports } from "../services/reports";
import { cartHasDiscount, type FullInvoice, type HeldCartRow, type InvoiceRow, type ReturnQuote, type WarrantyRow } from "../services/sales";
import type { AuditEntry, Settings } from "../services/settings";
import type { DrawerMoveRow, ShiftFigures, ShiftRow } from "../services/shifts";
import type { SetupInput, SignInResult, SupportChallenge } from "../services/users";
import type { DailySummary } from "../services/reports";
import type { SnapshotEntry } from "../core/persist/backend";
import type { CopiesStatus } from "../core/persist/backup_copies";
import type { MailAccount, MailState } from "./mail_tools";

/** How an entry runs: one transaction as a user, a tool of the main station, or the station's own work. */
type Kind = "tx" | "tool" | "station";

/** An entry of the table: its access, and its argument and result as types only. */
export interface OpSpec<A, R, K extends Access = Access, T extends Kind = Kind> {
  readonly access: K;
  readonly kind: T;
  /** Takes `requestKey`: called again with the same key, it answers the first call's result. */
  readonly keyed?: boolean;
  /** Further permissions that widen the result (the profit figures). */
  readonly shows?: readonly Permission[];
  /** Only in the main station's own window, never from a LAN device: the station's own hardware. */
  readonly mainStationOnly?: boolean;
  /** Never set: carries the argument and result types. */
  readonly types?: (arg: A) => R;
}

/** An operation of a signed-in user, in one transaction. */
function op<A, R>(access: UserAccess, shows?: readonly Permission[]): OpSpec<A, R, UserAccess, "tx"> {
  return shows ? { access, kind: "tx", shows } : { access, kind: "tx" };
}

/** What a creating operation's argument may carry: the caller's random id of this request, kept until an answer arrives. */
export interface RequestKeyed {
  requestKey?: string;
}

/** A creating operation: a retry with the same request key creates nothing more. */
function keyedOp<A extends object, R>(access: UserAccess): OpSpec<A & RequestKeyed, R, UserAccess, "tx"> {
  return { access, kind: "tx", keyed: true };
}

/** An operation in one transaction, offered only in the main station's own window (its cash drawer). */
function mainStationOp<A, R>(access: UserAccess): OpSpec<A, R, UserAccess, "tx"> {
  return { access, kind: "tx", mainStationOnly: true };
}

/** A tool of the main station for a signed-in user there (backups, the LAN listener); never over the LAN. */
function toolOp<A, R>(access: UserAccess): OpSpec<A, R, UserAccess, "tool"> {
  return { access, kind: "tool" };
}

/** An operation of the main station itself: before sign-in, or its background work. */
function stationOp<A, R>(): OpSpec<A, R, "station", "station"> {
  return { access: "station", kind: "station" };
}

/** An operation of the main station that runs only while the shop is not set up yet. */
function setupOp<A, R>(): OpSpec<A, R, "not_set_up", "station"> {
  return { access: "not_set_up", kind: "station" };
}

/** A party's permission follows from its kind, read first: another kind is "invalid". */
function byPartyKind(permissions: Record<PartyKind, Permission>): PermissionsOfArg {
  return (arg) => [permissions[partyKind(argFields(arg).kind)]];
}

/** Selling needs "pos.sell", and "pos.discount" as well when the cart has any discount. */
const SELLING: PermissionsOfArg = (arg) => (cartHasDiscount(argFields(arg)) ? ["pos.sell", "pos.discount"] : ["pos.sell"]);

type Out<F extends (...args: never[]) => unknown> = Awaited<ReturnType<F>>;

// Arguments as callers send them. Money and quantities are integers (baisa,
// thousandths); the services check every value again.
export interface ProductFilterArg {
  search?: string;
  categoryId?: number | null;
  unit?: string;
  lowOnly?: boolean;
  /** Only the products with a batch expiring soon, each with its soonest expiry. */
  expiringOnly?: boolean;
  includeInactive?: boolean;
  limit?: number;
  offset?: number;
}
export type ProductInputArg = Partial<ProductFields> & { name: string; price_sell: number; opening_qty?: number };
export interface ImportRowArg {
  row: number | string;
  data: Record<string, unknown>;
  /** Products: give the row's product an in-store barcode when it ends up without one. */
  makeBarcode?: boolean;
}
export interface CartLineArg {
  productId: number;
  qty: number;
  discount?: number;
  /** A price label's code: its quantity and discount are the label's (checked), allowed without "pos.discount". */
  label?: string;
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
  boot: op<void, { settings: Settings; user: Actor }>("signed_in"),
  changeOwnPassword: op<{ current: string; next: string }, void>("signed_in"),

  // Catalogue and stock
  listProducts: op<ProductFilterArg | void, ListedProduct[]>("signed_in"),
  findByCode: op<string, ProductRow | null>("signed_in"),
  readCode: op<string, ScannedCode | null>("signed_in"),
  makeBarcode: op<{ id?: number }, { code: string; product: ProductRow | null }>("products.edit"),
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

  // Parties: the kind decides the permission
  listParties: op<{ kind: PartyKind; f?: { search?: string; withBalance?: boolean; includeInactive?: boolean } }, PartyRow[]>(
    byPartyKind({ customer: "pos.sell", supplier: "purchases" }),
  ),
  saveParty: keyedOp<{ kind: PartyKind; input: PartyInputArg }, number>(byPartyKind({ customer: "customers.edit", supplier: "purchases" })),
  setPartyActive: op<{ kind: PartyKind; id: number; active: boolean | number }, void>(
    byPartyKind({ customer: "customers.edit", supplier: "purchases" }),
  ),
  importCustomers: op<ImportRowArg[], CustomerImportResult>("customers.edit"),

  // Sales
  checkout: keyedOp<CheckoutArg, FullInvoice>(SELLING),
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
  dashboard: op<{ today: DayRangeArg; week: DayRangeArg; month: DayRangeArg }, Out<typeof dashboard>>("reports", ["reports.profit"]),
  reports: op<DayRangeArg, Out<typeof reports>>("reports", ["reports.profit"]),
  saveSettings: op<Partial<Settings>, Settings>("settings"),
  listUsers: op<void, Actor[]>("users.manage"),
  createUser: keyedOp<UserInputArg, Actor>("users.manage"),
  updateUser: op<{ id: number; patch: Omit<UserInputArg, "password"> }, void>("users.manage"),
  setUserActive: op<{ id: number; active: boolean }, void>("users.manage"),
  resetPassword: op<{ id: number; password: string }, void>("users.manage"),
  listAudit: op<{ limit?: number; offset?: number } | void, AuditEntry[]>("audit.view"),

  // The main station's own tools, for its signed-in users there only
  makeBackup: toolOp<{ password: string; shopName: string }, { name: string; path: string | null }>("backup"),
  openBackup: toolOp<{ file: Uint8Array; password: string }, Uint8Array>("backup"),
  snapshots: toolOp<void, SnapshotEntry[]>("backup"),
  snapshotImage: toolOp<string, Uint8Array | null>("backup"),
  restore: toolOp<Uint8Array, void>("backup"),
  lastBackup: toolOp<void, string | null>("backup"),
  copiesStatus: toolOp<void, CopiesStatus>("backup"),
  chooseCopiesFolder: toolOp<{ title: string; accept: string }, CopiesStatus>("backup"),
  setCopiesPassword: toolOp<string, CopiesStatus>("backup"),
  makeCopyNow: toolOp<void, CopiesStatus>("backup"),
  mailState: toolOp<void, MailState>("settings"),
  setMailPassword: toolOp<string, MailState>("settings"),
  sendTestMail: toolOp<void, void>("settings"),
  lanState: toolOp<void, { enabled: boolean; info: LanInfo | null }>("settings"),
  setLanEnabled: toolOp<boolean, LanInfo | null>("settings"),
  startLan: toolOp<void, LanInfo>("settings"),
  listDevices: toolOp<void, PairedDevice[]>("settings"),
  revokeDevice: toolOp<number, void>("settings"),
  newPairCode: toolOp<void, PairCode>("settings"),
  currentPairCode: toolOp<void, PairCode | null>("settings"),

  // The main station before anyone signs in, and its own background work
  needsSetup: stationOp<void, boolean>(),
  setupFirstManager: setupOp<SetupInput, Actor>(),
  restoreAtSetup: setupOp<{ file: Uint8Array; password: string }, void>(),
  signIn: stationOp<{ username: string; password: string }, SignInResult>(),
  supportChallenge: stationOp<void, SupportChallenge>(),
  supportSignIn: stationOp<{ challenge: SupportChallenge; reply: string }, Actor>(),
  pendingDailySummaries: stationOp<void, DailySummary[]>(),
  markDailySent: stationOp<string, void>(),
  resumeLan: stationOp<void, void>(),
  mailAccount: stationOp<void, MailAccount | null>(),
} as const;

type Contract = typeof CONTRACT;
export type OpName = keyof Contract;
export type OpArg<N extends OpName> = Contract[N] extends OpSpec<infer A, unknown> ? A : never;
export type OpResult<N extends OpName> = Contract[N] extends OpSpec<never, infer R> ? R : never;

type NamesOf<T extends Kind> = { [N in OpName]: Contract[N] extends OpSpec<never, unknown, Access, T> ? N : never }[OpName];
/** The operations a signed-in user calls in one transaction. */
export type TxOpName = NamesOf<"tx">;
/** The main station's tools: a signed-in user's there, never a LAN device's. */
export type ToolOpName = NamesOf<"tool">;
/** The operations a signed-in user may call: every entry but the station's own. */
export type UserOpName = TxOpName | ToolOpName;
export type StationOpName = NamesOf<"station">;

type Call<A, R> = [A] extends [void] ? (arg?: A) => Promise<R> : (arg: A) => Promise<R>;

/** What screens call: `api.<name>(arg)`, typed from the table. */
export type Api = { readonly [N in UserOpName]: Call<OpArg<N>, OpResult<N>> };
/** The main station's calls before sign-in. */
export type StationApi = { readonly [N in StationOpName]: Call<OpArg<N>, OpResult<N>> };
