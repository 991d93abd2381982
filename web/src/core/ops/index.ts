export { dispatch, dispatchStation } from "./dispatch";
export type { DispatchContext } from "./dispatch";
export { registerOperations, operationNames, findOperation } from "./registry";
export { clampLimit } from "./limits";
export { argFields } from "./arg_fields";
export { REQUEST_KEY_KEEP_MS, canonicalJson } from "./request_keys";
export { shopIsSetUp } from "./setup_state";
export type {
  Access,
  OpContext,
  Operation,
  OperationEntry,
  OperationSet,
  PermissionsOfArg,
  StationContext,
  StationOperation,
  StationOperationSet,
  ToolContext,
  ToolOperation,
  ToolOperationSet,
  UserAccess,
} from "./types";
