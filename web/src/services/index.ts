// Registers every service's operations with the operation table. Import it
// once for its effect: import "../services".
import { registerOperations } from "../core/ops";
import { settingsOperations } from "./settings/operations";

registerOperations(settingsOperations);
