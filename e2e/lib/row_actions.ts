// Pressing a table row's action as a person does: its button on the row, or
// the "⋯" menu and the item in it.
import type { Locator, Page } from "playwright-core";

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

export async function pressRowAction(page: Page, row: Locator, label: string, moreLabel: string): Promise<void> {
  const button = row.getByRole("button", { name: new RegExp(`^${escape(label)}( · |$)`) });
  if ((await button.count()) > 0) return button.first().click();
  await row.getByRole("button", { name: new RegExp(`^${escape(moreLabel)}`) }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: label, exact: true }).click();
}
