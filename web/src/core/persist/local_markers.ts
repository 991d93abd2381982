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
  return storage()?.getItem(key) ?? undefined;
}

export function writeMarker(key: string, value: string): void {
  storage()?.setItem(key, value);
}

export function removeMarker(key: string): void {
  storage()?.removeItem(key);
}
