// Making a backup: the audit entry (inside the backup), the image, the
// encrypted file, the download, and the station's last-backup marker.
import { writeAudit } from "../base";
import type { Actor } from "../base";
import type { Database } from "../db/types";
import { timestamp } from "../units";
import { checkBackupPassword, encryptBackup } from "./backup_file";
import { backupFileName } from "./backup_file_name";
import { downloadFile } from "./download_file";
import { LAST_BACKUP_KEY, writeMarker } from "./local_markers";

export interface BackupRequest {
  db: Database;
  actor: Actor;
  password: string;
  /** shop_name, or shop_name_ar when that is empty. */
  shopName: string;
  clock?: () => Date;
}

/** Answers the downloaded file's name. The caller has checked the actor's access; `db`'s transactions check it again. */
/** The backup's file name, and where the host saved it (null in a browser). */
export async function makeBackup(request: BackupRequest): Promise<{ name: string; path: string | null }> {
  const { db, actor, password, shopName } = request;
  const clock = request.clock ?? (() => new Date());
  checkBackupPassword(password);
  await db.tx((q) =>
    writeAudit(q, actor.id, "backup", "database", null, { at: timestamp(clock()) }),
  );
  const image = await db.snapshot();
  const file = await encryptBackup(image, password);
  const name = backupFileName(shopName, clock());
  const path = await downloadFile(file, name);
  writeMarker(LAST_BACKUP_KEY, timestamp(clock()));
  return { name, path: path ?? null };
}
