// User management by managers, and changing one's own password.
import {
  AppError,
  ROLES,
  ensure,
  mayAssign,
  writeAudit,
} from "../../core/base";
import type { Actor, Role } from "../../core/base";
import type { Query } from "../../core/db/types";
import type { OpContext } from "../../core/ops/types";
import { timestamp } from "../../core/units";
import { hashPassword, verifyPassword } from "./password_hash";
import { activeManagerCount, publicUser, userById, userByName } from "./user_rows";
import type { UserRow } from "./user_rows";
import { displayNameOr, validPassword, validUsername } from "./validation";

function record(arg: unknown): Record<string, unknown> {
  ensure(typeof arg === "object" && arg !== null && !Array.isArray(arg), "invalid");
  return arg as Record<string, unknown>;
}

function userId(value: unknown): number {
  ensure(Number.isSafeInteger(value) && (value as number) > 0, "invalid");
  return value as number;
}

function role(value: unknown): Role {
  ensure(typeof value === "string" && (ROLES as readonly string[]).includes(value), "invalid");
  return value as Role;
}

function flag(value: unknown): 0 | 1 {
  ensure(typeof value === "boolean" || value === 0 || value === 1, "invalid");
  return value ? 1 : 0;
}

/**
 * Validates and inserts a user of `newRole`; the caller has checked who may
 * create it. `auditUserId` null means the new user names itself (first-run setup).
 */
export async function insertUser(
  q: Query,
  newRole: Role,
  input: Record<string, unknown>,
  auditUserId: number | null,
): Promise<Actor> {
  const username = validUsername(input.username);
  const password = validPassword(input.password);
  const displayName = displayNameOr(input.display_name, username);
  ensure((await userByName(q, username)) === undefined, "username_taken");
  const hash = await hashPassword(password);
  const { lastId } = await q.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES (?, ?, ?, ?)",
    [username, displayName, hash, newRole],
  );
  await writeAudit(q, auditUserId ?? lastId, "create", "user", lastId, {
    username,
    role: newRole,
  });
  const row = await userById(q, lastId);
  return publicUser(row as UserRow);
}

/**
 * The argument and the user it names, which the actor may manage: itself, or
 * one whose role the actor may assign. The permission comes before the argument.
 */
async function manageable(ctx: OpContext, arg: unknown): Promise<{ input: Record<string, unknown>; row: UserRow }> {
  const input = record(arg);
  const row = await userById(ctx.q, userId(input.id));
  ensure(row !== undefined, "not_found");
  if (row.id !== ctx.actor.id) ensure(mayAssign(ctx.actor.role, row.role), "forbidden");
  return { input, row };
}

export async function listUsers(ctx: OpContext): Promise<Actor[]> {
  const rows = await ctx.q.all<UserRow>(
    `SELECT id, username, display_name, role, active FROM users
     WHERE role <> 'admin' ORDER BY role DESC, username`,
  );
  return rows.map(publicUser);
}

export async function createUser(ctx: OpContext, arg: unknown): Promise<Actor> {
  const input = record(arg);
  for (const key of ["username", "display_name", "password", "role"]) {
    ensure(key in input, "invalid");
  }
  ensure(mayAssign(ctx.actor.role, input.role as string), "forbidden");
  return insertUser(ctx.q, role(input.role), input, ctx.actor.id);
}

export async function setUserActive(ctx: OpContext, arg: unknown): Promise<void> {
  const { input, row } = await manageable(ctx, arg);
  ensure(row.id !== ctx.actor.id, "cannot_disable_self");
  const active = flag(input.active);
  // Disabling a manager who is already disabled leaves the count of active managers as it is.
  if (row.role === "manager" && row.active === 1 && active === 0) {
    ensure((await activeManagerCount(ctx.q)) > 1, "last_manager");
  }
  await ctx.q.run("UPDATE users SET active = ?, updated_at = ? WHERE id = ?", [
    active,
    timestamp(ctx.clock()),
    row.id,
  ]);
  await writeAudit(ctx.q, ctx.actor.id, "update", "user", row.id, { active: [row.active, active] });
}

export async function updateUser(ctx: OpContext, arg: unknown): Promise<void> {
  const { input, row } = await manageable(ctx, arg);
  const patch = record(input.patch);
  for (const key of ["username", "display_name", "role"]) ensure(key in patch, "invalid");
  const username = validUsername(patch.username);
  const other = await userByName(ctx.q, username);
  ensure(other === undefined || other.id === row.id, "username_taken");
  const newRole = patch.role as Role;
  if (newRole !== row.role) {
    ensure(row.id !== ctx.actor.id, "cannot_change_own_role");
    ensure(mayAssign(ctx.actor.role, newRole), "forbidden");
    role(newRole);
    if (row.role === "manager" && row.active === 1) {
      ensure((await activeManagerCount(ctx.q)) > 1, "last_manager");
    }
  }
  const displayName = displayNameOr(patch.display_name, username);
  await ctx.q.run(
    "UPDATE users SET display_name = ?, username = ?, role = ?, updated_at = ? WHERE id = ?",
    [displayName, username, newRole, timestamp(ctx.clock()), row.id],
  );
  await writeAudit(ctx.q, ctx.actor.id, "update", "user", row.id, {
    display_name: [row.display_name, displayName],
    username: [row.username, username],
    role: [row.role, newRole],
  });
}

export async function resetPassword(ctx: OpContext, arg: unknown): Promise<void> {
  const { input, row } = await manageable(ctx, arg);
  const hash = await hashPassword(validPassword(input.password));
  await ctx.q.run(
    `UPDATE users SET password_hash = ?, failed_attempts = 0, locked_until = NULL, updated_at = ?
     WHERE id = ?`,
    [hash, timestamp(ctx.clock()), row.id],
  );
  await writeAudit(ctx.q, ctx.actor.id, "update", "user", row.id, { password: "reset" });
}

export async function changeOwnPassword(ctx: OpContext, arg: unknown): Promise<void> {
  const input = record(arg);
  const row = await userById(ctx.q, ctx.actor.id);
  if (row === undefined || row.role === "admin") {
    // The support account has no password to change.
    throw new Error("this account has no password");
  }
  const current = typeof input.current === "string" ? input.current : "";
  if (!(await verifyPassword(current, row.password_hash))) throw new AppError("password_wrong");
  const hash = await hashPassword(validPassword(input.next));
  await ctx.q.run("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", [
    hash,
    timestamp(ctx.clock()),
    row.id,
  ]);
  await writeAudit(ctx.q, ctx.actor.id, "update", "user", row.id, { password: "changed" });
}
