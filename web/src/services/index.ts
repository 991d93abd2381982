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
