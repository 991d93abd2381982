// The shifts tab: every shift with its expected and counted cash; a closed
// shift's row opens its Z report.
import { formatDateTime, formatMoney } from "../../core/units";
import { Ltr, Table, useTexts, type Column } from "../../shell";
import type { ShiftRow } from "./figures_types";

/** counted − expected with its sign, or undefined while either is missing. */
export function shiftDifference(row: Pick<ShiftRow, "counted_cash" | "expected_cash">): number | undefined {
  if (row.counted_cash == null || row.expected_cash == null) return undefined;
  return row.counted_cash - row.expected_cash;
}

export function signedMoney(m: number): string {
  return m > 0 ? `+${formatMoney(m)}` : m < 0 ? `-${formatMoney(-m)}` : formatMoney(0);
}

export function ShiftsTab({ rows, onOpen }: { rows: ShiftRow[]; onOpen: (shift: ShiftRow) => void }) {
  const { t } = useTexts();
  const columns: Column<ShiftRow>[] = [
    { key: "id", header: "#", numeric: true, cell: (r) => r.id, sort: (r) => r.id },
    {
      key: "opened",
      header: t("shift.opened_at"),
      cell: (r) => (
        <>
          <Ltr>{formatDateTime(r.opened_at)}</Ltr> · {r.opened_by_name}
        </>
      ),
      sort: (r) => r.opened_at,
    },
    {
      key: "closed",
      header: t("shift.closed_at"),
      cell: (r) =>
        r.closed_at ? (
          <>
            <Ltr>{formatDateTime(r.closed_at)}</Ltr> · {r.closed_by_name}
          </>
        ) : (
          <span className="badge badge-green">{t("shift.open_now")}</span>
        ),
    },
    { key: "exp", header: t("shift.expected"), numeric: true, cell: (r) => (r.expected_cash == null ? "—" : formatMoney(r.expected_cash)) },
    { key: "cnt", header: t("shift.counted"), numeric: true, cell: (r) => (r.counted_cash == null ? "—" : formatMoney(r.counted_cash)) },
    {
      key: "diff",
      header: t("shift.difference"),
      numeric: true,
      cell: (r) => {
        const d = shiftDifference(r);
        if (d === undefined) return "—";
        return <span className={d === 0 ? "pos" : d > 0 ? "warn" : "neg"}>{signedMoney(d)}</span>;
      },
    },
  ];
  return (
    <Table
      columns={columns}
      rows={rows}
      rowKey={(r) => r.id}
      empty={t("shift.none")}
      onRowClick={(r) => {
        if (r.closed_at) onOpen(r);
      }}
    />
  );
}
