// First-run setup: the shop manager, and the shop's name and manager e-mail.
import { ensure } from "../../core/base";
import type { Actor } from "../../core/base";
import type { Database } from "../../core/db/types";
import { shopIsSetUp } from "../../core/ops";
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

/** True while no shop manager or cashier exists (the support account does not count). */
export async function needsSetup(db: Database): Promise<boolean> {
  return !(await db.tx(shopIsSetUp));
}

/**
 * Creates the first manager; does not sign in. The settings commit with the
 * user or not at all. `db` is the handle of the access "not set up yet".
 */
export function setupFirstManager(db: Database, clock: Clock, input: SetupInput): Promise<Actor> {
  return db.tx(async (q) => {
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
