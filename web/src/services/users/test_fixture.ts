// A migrated in-memory database with a few users, for this service's tests.
import type { Actor, Role } from "../../core/base";
import { openDatabase, runMigrations } from "../../core/db";
import type { Database } from "../../core/db/types";
import { hashPassword } from "./password_hash";

export interface FixtureUser {
  username: string;
  role: Role;
  password?: string;
  active?: number;
}

export async function databaseWithUsers(
  users: FixtureUser[],
): Promise<{ db: Database; actors: Record<string, Actor> }> {
  const db = await openDatabase();
  await runMigrations(db);
  const actors: Record<string, Actor> = {};
  for (const user of users) {
    const hash = user.password === undefined ? "!" : await hashPassword(user.password);
    const active = user.active ?? 1;
    const { lastId } = await db.run(
      "INSERT INTO users (username, display_name, password_hash, role, active) VALUES (?, ?, ?, ?, ?)",
      [user.username, user.username, hash, user.role, active],
    );
    actors[user.username] = { id: lastId, username: user.username, display_name: user.username, role: user.role, active };
  }
  return { db, actors };
}

export async function auditActions(db: Database): Promise<{ action: string; user_id: number | null; diff: string | null }[]> {
  return db.all("SELECT action, user_id, diff FROM audit_log WHERE entity IN ('user', 'database') ORDER BY id");
}
