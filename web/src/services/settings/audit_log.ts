// Reading the audit log, newest first.
import type { Query, Row } from "../../core/db";

export const AUDIT_PAGE = 200;
export const AUDIT_MAX = 500;

export interface AuditEntry extends Row {
  id: number;
  user_id: number | null;
  action: string;
  entity: string;
  entity_id: number | null;
  diff: string | null;
  created_at: string;
  username: string | null;
  display_name: string | null;
}

/** Entries with the acting user's name; limit and offset are already within bounds. */
export function listAudit(q: Query, page: { limit?: number; offset?: number } = {}): Promise<AuditEntry[]> {
  return q.all<AuditEntry>(
    `SELECT a.id, a.user_id, a.action, a.entity, a.entity_id, a.diff, a.created_at, u.username, u.display_name
       FROM audit_log a LEFT JOIN users u ON u.id = a.user_id
      ORDER BY a.id DESC LIMIT ? OFFSET ?`,
    [page.limit ?? AUDIT_PAGE, page.offset ?? 0],
  );
}
