// Reading user rows and turning them into the public form.
import type { Actor, Role } from "../../core/base";
import type { Query } from "../../core/db/types";

/** A whole `users` row; only this service ever sees the secret columns. */
export interface UserRow {
  id: number;
  username: string;
  display_name: string;
  password_hash: string;
  role: Role;
  active: number;
  failed_attempts: number;
  locked_until: string | null;
}

export function publicUser(row: UserRow): Actor {
  return {
    id: row.id,
    username: row.username,
    display_name: row.display_name,
    role: row.role,
    active: row.active,
  };
}

const COLUMNS = "id, username, display_name, password_hash, role, active, failed_attempts, locked_until";

export function userById(q: Query, id: number): Promise<UserRow | undefined> {
  return q.get<UserRow>(`SELECT ${COLUMNS} FROM users WHERE id = ?`, [id]);
}

/** A user name with its letter case folded in every script (NOCASE folds only A to Z). */
export function foldedName(name: string): string {
  return name.normalize("NFC").toUpperCase().toLowerCase();
}

/** The user of that name, ignoring letter case in every script. */
export async function userByName(q: Query, username: string): Promise<UserRow | undefined> {
  const exact = await q.get<UserRow>(`SELECT ${COLUMNS} FROM users WHERE username = ?`, [username]);
  if (exact) return exact;
  const wanted = foldedName(username);
  const rows = await q.all<UserRow>(`SELECT ${COLUMNS} FROM users ORDER BY id`);
  return rows.find((row) => foldedName(row.username) === wanted);
}

export async function activeManagerCount(q: Query): Promise<number> {
  const row = await q.get<{ n: number }>(
    "SELECT COUNT(*) AS n FROM users WHERE role = 'manager' AND active = 1",
  );
  return row?.n ?? 0;
}
