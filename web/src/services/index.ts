// Every service's operations in one place; the api joins them with the
// operation contract and registers them.
import { settingsOperations } from "./settings/operations";
import { catalogOperations } from "./catalog/operations";
import { salesOperations } from "./sales/operations";
import { partiesOperations } from "./parties/operations";
import { purchasesOperations } from "./purchases/operations";
import { shiftsOperations } from "./shifts/operations";
import { reportsOperations, reportsStationOperations } from "./reports/operations";
import { usersOperations, usersStationOperations } from "./users/operations";
import { startProductIndex } from "./catalog/product_index";
import { startRunningTotals } from "./reports/running_totals";
import type { SessionStart } from "../core/db";

export const serviceOperations = {
  ...settingsOperations,
  ...catalogOperations,
  ...salesOperations,
  ...partiesOperations,
  ...purchasesOperations,
  ...shiftsOperations,
  ...reportsOperations,
  ...usersOperations,
};

export const stationOperations = {
  ...usersStationOperations,
  ...reportsStationOperations,
};

/** What every database opened at the current schema builds beside it, in memory. */
export const sessionStarts: readonly SessionStart[] = [startRunningTotals, startProductIndex];
