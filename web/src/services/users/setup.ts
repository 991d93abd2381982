// First-run setup: the shop manager, and the shop's name and manager e-mail.
import { ensure } from "../../core/base";
import type { Actor } from "../../core/base";
import type { Database, Query } from "../../core/db/types";
import { saveSettings } from "../settings";
import type { Clock } from "./clock";
import { insertUser } from "./manage_users";

export interface SetupInput {
  username: string;
  display_name: string;
  password: string;
  /** Saved as both shop names when not empty. */
  shopName?: string;
  managerEmail?: string;
}

async function setupNeeded(q: Query): Promise<boolean> {
  const row = await q.get("SELECT id FROM users WHERE role <> 'admin' LIMIT 1");
  return row === undefined;
}

/** True while no shop manager or cashier exists (the support account does not count). */
export function needsSetup(db: Database): Promise<boolean> {
  return db.tx(setupNeeded);
}

/** Creates the first manager; does not sign in. The settings commit with the user or not at all. */
export function setupFirstManager(db: Database, clock: Clock, input: SetupInput): Promise<Actor> {
  return db.tx(async (q) => {
    ensure(await setupNeeded(q), "already_setup");
    ensure(typeof input === "object" && input !== null, "invalid");
    const manager = await insertUser(q, "manager", { ...input }, null);
    const patch: Record<string, unknown> = {
      manager_email: typeof input.managerEmail === "string" ? input.managerEmail.trim() : "",
    };
    const shopName = typeof input.shopName === "string" ? input.shopName.trim() : "";
    if (shopName !== "") {
      patch.shop_name = shopName;
      patch.shop_name_ar = shopName;
    }
    await saveSettings({ actor: manager, clock, q }, patch);
    return manager;
  });
}
