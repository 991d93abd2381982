// Taking a held cart back while another cart is in progress: nothing lost,
// nothing twice.
import type { Api, HeldCartRow } from "../../api";
import { cartFromPayload, type Cart } from "./cart";

/**
 * Takes the held cart first; parks `current` (when it has lines) under
 * `parkLabel` only after that; if parking fails, puts the taken cart back under
 * its own label and fails with the parking's error. Gives the taken cart.
 */
export async function recallHeld(api: Api, row: Pick<HeldCartRow, "id" | "label">, current: Cart, parkLabel: string): Promise<Cart> {
  const taken = await api.takeHeld(row.id);
  if (current.lines.length > 0) {
    try {
      await api.holdCart({ label: parkLabel, cart: current });
    } catch (err) {
      await api.holdCart({ label: row.label, cart: taken });
      throw err;
    }
  }
  return cartFromPayload(taken);
}
