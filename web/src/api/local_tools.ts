// What the main station alone can do with its own database besides the
// operations: backups, restores and day snapshots. A LAN device has none.
import type { Actor } from "../core/base/roles";
import type { Database } from "../core/db/types";
import { decryptBackup, isDatabaseImage, listSnapshots, loadSnapshot, makeBackup, restoreDatabase } from "../core/persist";

export interface LocalTools {
  /** Makes the backup file and downloads it; answers its name. */
  makeBackup(password: string, shopName: string): Promise<string>;
  /** The image of a backup file, or the error of a wrong password or a bad file. */
  openBackup(file: Uint8Array, password: string): Promise<Uint8Array>;
  /** Days with a snapshot, newest first. */
  snapshotDays(): Promise<string[]>;
  /** A day's snapshot image, or undefined when there is none that opens. */
  snapshotImage(day: string): Promise<Uint8Array | undefined>;
  /** Makes `image` the stored live database; the caller then reloads the page. */
  restore(image: Uint8Array): Promise<void>;
}

export function localTools(db: Database, user: Actor, clock: () => Date): LocalTools {
  return {
    makeBackup: (password, shopName) => makeBackup({ db, actor: user, password, shopName, clock }),
    openBackup: (file, password) => decryptBackup(file, password),
    snapshotDays: async () => [...(await listSnapshots())].sort().reverse(),
    snapshotImage: async (day) => {
      const image = await loadSnapshot(day);
      return image && isDatabaseImage(image) ? image : undefined;
    },
    restore: (image) => restoreDatabase(image, user),
  };
}
