export { dispatch } from "./dispatch";
export type { DispatchContext } from "./dispatch";
export { registerOperations, operationNames } from "./registry";
export { clampLimit } from "./limits";
export { argFields } from "./arg_fields";
export { makeApi } from "./api";
export type { Api } from "./api";
export type { OpContext, Operation, OperationSet } from "./types";
