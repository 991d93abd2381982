// Registers every service's operations with the operation table. Import it
// once for its effect: import "../services".
import { registerOperations } from "../core/ops";
import { settingsOperations } from "./settings/operations";
import { catalogOperations } from "./catalog/operations";
import { salesOperations } from "./sales/operations";
import { partiesOperations } from "./parties/operations";
import { purchasesOperations } from "./purchases/operations";
import { shiftsOperations } from "./shifts/operations";
import { reportsOperations } from "./reports/operations";
import { usersOperations } from "./users/operations";

registerOperations(settingsOperations);
registerOperations(catalogOperations);
registerOperations(salesOperations);
registerOperations(partiesOperations);
registerOperations(purchasesOperations);
registerOperations(shiftsOperations);
registerOperations(reportsOperations);
registerOperations(usersOperations);
