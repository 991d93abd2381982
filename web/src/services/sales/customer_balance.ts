import type { Query } from "../../core/db";
import { AppError } from "../../core/base";
import { baisa } from "../../core/units";

/** Adds `delta` (Money) to a customer's balance; positive means the customer owes more. */
export async function adjustCustomerBalance(q: Query, customerId: number, delta: number): Promise<void> {
  const result = await q.run("UPDATE customers SET balance = balance + ? WHERE id = ?", [
    baisa(delta),
    Number.isSafeInteger(customerId) ? customerId : null,
  ]);
  if (result.changes === 0) throw new AppError("customer_not_found");
}
