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

/** The column's NOCASE collation makes the look-up ignore letter case. */
export function userByName(q: Query, username: string): Promise<UserRow | undefined> {
  return q.get<UserRow>(`SELECT ${COLUMNS} FROM users WHERE username = ?`, [username]);
}

export async function activeManagerCount(q: Query): Promise<number> {
  const row = await q.get<{ n: number }>(
    "SELECT COUNT(*) AS n FROM users WHERE role = 'manager' AND active = 1",
  );
  return row?.n ?? 0;
}
