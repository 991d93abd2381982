// Markers this station keeps in the browser's local storage, outside the database.

export const RESTORED_BY_KEY = "qantel.restoredBy";
export const LAST_BACKUP_KEY = "qantel.lastBackup";

function storage(): Storage | undefined {
  try {
    return (globalThis as { localStorage?: Storage }).localStorage;
  } catch {
    // Storage refused by the browser's settings.
    return undefined;
  }
}

export function readMarker(key: string): string | undefined {
  try {
    return storage()?.getItem(key) ?? undefined;
  } catch {
    return undefined;
  }
}

/** Storage that is full or switched off loses the marker, never the work it marks. */
export function writeMarker(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // nothing more to do
  }
}

export function removeMarker(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // nothing more to do
  }
}
