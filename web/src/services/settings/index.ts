export { SETTING_DEFAULTS, getSettings, saveSettings, isSettingKey } from "./settings";
export type { Settings, SettingKey } from "./settings";
export { listAudit, AUDIT_PAGE, AUDIT_MAX } from "./audit_log";
export type { AuditEntry } from "./audit_log";
export { settingsOperations } from "./operations";
