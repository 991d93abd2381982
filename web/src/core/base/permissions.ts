// Roles and the permissions each grants. The lookup uses a Map so that a
// name such as "toString" is never mistaken for a permission.
import { AppError } from "./errors";
import type { Role } from "./roles";

export const PERMISSIONS = [
  "pos.sell",
  "pos.discount",
  "pos.return",
  "invoice.void",
  "products.edit",
  "stock.adjust",
  "customers.edit",
  "purchases",
  "expenses",
  "reports",
  "reports.profit",
  "users.manage",
  "settings",
  "backup",
  "audit.view",
  "shift",
  "drawer.open",
] as const;
export type Permission = (typeof PERMISSIONS)[number];

const CASHIER: readonly Permission[] = ["pos.sell", "shift"];

const GRANTS = new Map<string, ReadonlySet<string>>([
  ["admin", new Set(PERMISSIONS)],
  ["manager", new Set(PERMISSIONS)],
  ["cashier", new Set(CASHIER)],
]);

export function hasPermission(role: Role | string, permission: Permission | string): boolean {
  return GRANTS.get(role)?.has(permission) ?? false;
}

/** Fails with "forbidden" unless the user's role grants the permission. */
export function requirePermission(
  user: { role: Role | string } | null | undefined,
  permission: Permission,
): void {
  if (!user || !hasPermission(user.role, permission)) throw new AppError("forbidden");
}

/** Whether a user of `actorRole` may give or manage the role `targetRole`. */
export function mayAssign(actorRole: Role | string, targetRole: Role | string): boolean {
  if (targetRole === "admin") return false;
  return actorRole === "admin" || actorRole === "manager";
}
