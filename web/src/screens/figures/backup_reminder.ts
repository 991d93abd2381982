// The dashboard's backup reminder, from the last backup this station made.

const WEEK_MS = 7 * 86_400_000;

/**
 * Whether to remind: only on the main station, only for users who may make
 * backups, and only when this station has none or its last is over 7 days old.
 */
export function needsBackupReminder(
  mainStation: boolean,
  mayBackup: boolean,
  now: Date,
  lastBackup: string | undefined,
): boolean {
  if (!mainStation || !mayBackup) return false;
  const last = lastBackup ? Date.parse(lastBackup) : NaN;
  return Number.isNaN(last) || now.getTime() - last > WEEK_MS;
}

/** A day's bar in per cent of the card's width: never below 2, so a day of 0 still shows. */
export function barPercent(netSales: number, largest: number): number {
  return Math.max(2, (netSales / Math.max(largest, 1)) * 100);
}
