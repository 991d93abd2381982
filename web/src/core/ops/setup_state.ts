// The access "the shop is not set up yet": no shop manager or cashier exists
// (the support account does not count).
import { AppError } from "../base/errors";
import type { Query } from "../db/types";

export async function shopIsSetUp(q: Query): Promise<boolean> {
  return (await q.get("SELECT id FROM users WHERE role <> 'admin' LIMIT 1")) !== undefined;
}

/** Fails with "already_setup" once the shop has a manager or a cashier. */
export async function requireNotSetUp(q: Query): Promise<void> {
  if (await shopIsSetUp(q)) throw new AppError("already_setup");
}
