// The main station's own tools, as operations of the contract: backups,
// restores, day snapshots and the last-backup marker here, the LAN listener
// and devices in `lan/lan_service.ts`. `dispatch` offers them only in the main
// station's window and checks the user's access in every transaction.
import { AppError } from "../core/base";
import { argFields } from "../core/ops";
import type { StationOperationSet, ToolOperationSet } from "../core/ops/types";
import { decryptBackup, isDatabaseImage, listSnapshots, loadSnapshot, makeBackup, restoreDatabase } from "../core/persist";
import { backupCopies } from "../core/persist/backup_copies";
import { LAST_BACKUP_KEY, readMarker } from "../core/persist/local_markers";
import { lanTools } from "../lan/lan_service";
import { mailTools } from "./mail_tools";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function bytes(value: unknown): Uint8Array {
  if (!(value instanceof Uint8Array)) throw new AppError("backup_invalid");
  return value;
}

export const backupTools = {
  /** Makes the backup file and downloads it; answers its name. */
  makeBackup: ({ db, actor, clock }, arg) => {
    const { password, shopName } = argFields(arg);
    return makeBackup({ db, actor, password: text(password), shopName: text(shopName), clock });
  },
  /** The image of a backup file, or the error of a wrong password or a bad file. */
  openBackup: (_ctx, arg) => {
    const { file, password } = argFields(arg);
    return decryptBackup(bytes(file), text(password));
  },
  /** Days with a snapshot, newest first, each with what it holds. */
  snapshots: async () => [...(await listSnapshots())].sort((a, b) => (a.day < b.day ? 1 : a.day > b.day ? -1 : 0)),
  /** A day's snapshot image, or null when there is none that opens. */
  snapshotImage: async (_ctx, day) => {
    const image = await loadSnapshot(text(day));
    return image && isDatabaseImage(image) ? image : null;
  },
  /** Makes the image the stored live database; the caller then reloads the page. */
  restore: ({ actor }, image) => restoreDatabase(bytes(image), actor),
  /** When this station last made a backup (its own marker), or null. */
  lastBackup: () => readMarker(LAST_BACKUP_KEY) ?? null,
} satisfies ToolOperationSet;

/** The automatic copies off the PC, inside the host (the host keeps the folder and the password). */
function copies() {
  const found = backupCopies();
  if (!found) throw new AppError("forbidden");
  return found;
}

export const copiesTools = {
  copiesStatus: () => copies().refresh(),
  chooseCopiesFolder: (_ctx, arg) => {
    const { title, accept } = argFields(arg);
    return copies().chooseFolder(text(title), text(accept));
  },
  setCopiesPassword: (_ctx, password) => copies().setPassword(text(password)),
  makeCopyNow: () => copies().make("shift_close"),
} satisfies ToolOperationSet;

export const stationTools = { ...backupTools, ...copiesTools, ...mailTools, ...lanTools };

/** Before the shop is set up: the shop's backup becomes its database (a move to a new PC); nobody is signed in. */
export const setupTools = {
  restoreAtSetup: async ({ db }, arg) => {
    const { file, password } = argFields(arg);
    const image = await decryptBackup(bytes(file), text(password));
    // Still not set up: the handle's every transaction checks it.
    await db.tx(() => undefined);
    await restoreDatabase(image, null);
  },
} satisfies StationOperationSet;
