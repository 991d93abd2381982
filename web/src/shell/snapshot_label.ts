// What a day snapshot holds, in one line: the sales numbered so far and the
// time of the newest document, each kept left to right inside Arabic text.
import type { SnapshotLabel } from "../core/persist";
import { formatDateTime } from "../core/units";
import type { Translate } from "../i18n";

const ltr = (text: string) => `\u2066${text}\u2069`;

/** The line for a snapshot's label; null for a snapshot taken without one. */
export function snapshotHolds(t: Translate, label: SnapshotLabel | undefined): string | null {
  if (!label) return null;
  const n = ltr(String(label.sales));
  return label.last === null ? t("snapshots.holds_nothing", { n }) : t("snapshots.holds", { n, last: ltr(formatDateTime(label.last)) });
}
