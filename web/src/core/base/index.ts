export { AppError, ensure, isAppError } from "./errors";
export type { ErrorParams } from "./errors";
export { PERMISSIONS, hasPermission, requirePermission, mayAssign } from "./permissions";
export type { Permission } from "./permissions";
export { writeAudit } from "./audit";
export { ROLES } from "./roles";
export type { Role, Actor } from "./roles";
