// The audit log, newest first, 200 entries a page, in words: what was done to
// what, and what changed, one line each. The stored code and change text stay
// in the tooltips.
import { useState } from "react";
import type { Api } from "../../api";
import { formatDateTime } from "../../core/units";
import { Ltr, Table, useApp, useData, useTexts, type Column } from "../../shell";
import { auditActionText, auditChangeLine, auditEntityText } from "./audit_text";

const AUDIT_PAGE = 200;

type AuditEntry = Awaited<ReturnType<Api["listAudit"]>>[number];

export function AuditTab() {
  const { t, lang } = useTexts();
  const { api, version } = useApp();
  const [page, setPage] = useState(0);
  const { data: rows } = useData<AuditEntry[]>(
    () => api.listAudit({ limit: AUDIT_PAGE, offset: page * AUDIT_PAGE }),
    [api, page, version],
    [],
  );
  const columns: Column<AuditEntry>[] = [
    { key: "id", header: "#", cell: (r) => <small className="muted">{r.id}</small> },
    { key: "at", header: t("common.date"), cell: (r) => <Ltr>{formatDateTime(r.created_at)}</Ltr> },
    {
      key: "user",
      header: t("common.user"),
      grow: 12,
      cell: (r) =>
        r.username ? (
          <span className="clip" title={r.username}>
            {r.display_name || r.username}
          </span>
        ) : (
          "—"
        ),
    },
    {
      key: "action",
      header: t("settings.audit_action"),
      cell: (r) => (
        <span className="badge badge-grey" title={r.action}>
          {auditActionText(t, r.action)}
        </span>
      ),
    },
    {
      key: "entity",
      header: t("settings.audit_entity"),
      cell: (r) => (
        <>
          {auditEntityText(t, r.entity)}
          {r.entity_id != null && (
            <>
              {" "}
              <Ltr>#{r.entity_id}</Ltr>
            </>
          )}
        </>
      ),
    },
    {
      key: "diff",
      header: t("settings.audit_diff"),
      grow: 60,
      cell: (r) => {
        const line = auditChangeLine(t, lang, r.diff);
        return (
          <span className="clip" title={r.diff && line !== r.diff ? `${line}\n${r.diff}` : line || undefined}>
            {line}
          </span>
        );
      },
    },
  ];
  return (
    <section className="settings-card" aria-labelledby="audit-title">
      <header className="settings-card-head">
        <h2 id="audit-title">{t("settings.audit")}</h2>
        <div className="pager">
          <button type="button" className="btn-ghost" aria-label={t("common.prev_page")} disabled={page === 0} onClick={() => setPage((p) => p - 1)}>
            ‹
          </button>
          <Ltr>{page + 1}</Ltr>
          <button
            type="button"
            className="btn-ghost"
            aria-label={t("common.next_page")}
            disabled={rows.length < AUDIT_PAGE}
            onClick={() => setPage((p) => p + 1)}
          >
            ›
          </button>
        </div>
      </header>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} region={t("settings.audit")} />
    </section>
  );
}
