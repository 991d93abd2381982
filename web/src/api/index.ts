// What screens, the shell and the LAN client use of the core: the typed
// operation contract and the main station's operation sets.
export { CONTRACT } from "./contract";
export type * from "./contract";
export { makeApi, makeStationApi } from "./local_api";
export { newRequestKey, takesRequestKey } from "./request_key";
export { mainStation } from "./station";
export type { Station, SetupInput, SignInResult, SupportChallenge } from "./station";
export type { Settings } from "../services/settings";
export { registerContract } from "./operations";
// The rows and documents the operations answer with, for screens to name.
export type { FullInvoice, HeldCartRow, InvoiceItemRow, InvoiceRow, WarrantyRow } from "../services/sales";
export type { CategoryRow, ExpiringBatch, MovementRow, ProductRow } from "../services/catalog";
export type { ScaleLabel, ScannedCode } from "../services/catalog/scale_codes";
export type { ScaleFormat } from "../core/codes";
export type { ExpenseRow, PartyKind, PartyRow } from "../services/parties";
export { EXPENSE_CATEGORIES } from "../services/parties";
export type { PurchaseListRow } from "../services/purchases";
export type { DrawerMoveLine, DrawerMoveRow, ShiftFigures, ShiftRow } from "../services/shifts";
export type { AuditEntry } from "../services/settings";
export type { LanInfo, PairCode } from "../lan/lan_types";
export type { PairedDevice } from "../services/devices";
export type { SnapshotEntry, SnapshotLabel } from "../core/persist/backend";
export type { CopiesStatus } from "../core/persist/backup_copies";
export type { MailAccount, MailState } from "./mail_tools";
export { summaryIsSent } from "./mail_tools";
// What callers check and raise beside the operations: the error type, the
// users' roles and who may give which role, the backup password's length.
export { AppError, mayAssign } from "../core/base";
export type { Actor, Role } from "../core/base";
export { MIN_BACKUP_PASSWORD } from "../core/persist/backup_file";
