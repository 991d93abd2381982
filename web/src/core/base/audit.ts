// The only writer of the audit log. It runs on the caller's query object, so
// the entry commits or rolls back with the operation that wrote it.
import type { Query } from "../db/types";

export async function writeAudit(
  q: Query,
  userId: number | null | undefined,
  action: string,
  entity: string,
  entityId: number | null | undefined,
  diff?: unknown,
): Promise<void> {
  const diffText = diff === undefined || diff === null ? null : JSON.stringify(diff);
  await q.run(
    "INSERT INTO audit_log (user_id, action, entity, entity_id, diff) VALUES (?, ?, ?, ?, ?)",
    [userId ?? null, action, entity, entityId ?? null, diffText],
  );
}
