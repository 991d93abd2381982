// The settings' and the audit log's entries in the operation table.
import { clampLimit } from "../../core/ops";
import type { OperationSet } from "../../core/ops";
import { AUDIT_MAX, listAudit } from "./audit_log";
import { getSettings, saveSettings } from "./settings";

function field(arg: unknown, key: string): unknown {
  return typeof arg === "object" && arg !== null ? (arg as Record<string, unknown>)[key] : undefined;
}

export const settingsOperations = {
  /** The settings, and the user as stored now: a changed role reaches the screens with it. */
  boot: async ({ q, actor }) => ({ settings: await getSettings(q), user: actor }),
  saveSettings: (ctx, patch) => saveSettings(ctx, patch),
  listAudit: ({ q }, arg) =>
    listAudit(q, {
      limit: clampLimit(field(arg, "limit"), AUDIT_MAX),
      offset: clampLimit(field(arg, "offset"), 1_000_000_000),
    }),
} satisfies OperationSet;
