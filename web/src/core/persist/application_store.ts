// The application's one database per page: opened from the backend, saved by
// the autosave, replaced by a restore.
import { AppError, isAppError, writeAudit } from "../base";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import { engineFetched, loadEngine } from "../db/engine";
import { checkRestoredImage } from "../db/restored_image";
import type { Database } from "../db/types";
import { businessDay, timestamp } from "../units";
import { Autosave } from "./autosave";
import type { AutosaveOptions } from "./autosave";
import type { CommitJournal, JournalState, KeptFiles, PersistBackend, SnapshotEntry } from "./backend";
import { isDatabaseImage } from "./database_image";
import { DaySnapshots, labelIfSetUp, type TakeSnapshot } from "./day_snapshots";
import { shopIsSetUp } from "../ops/setup_state";
import { RESTORED_BY_KEY, readMarker, removeMarker, writeMarker } from "./local_markers";

export interface StoreOptions extends AutosaveOptions {
  clock?: () => Date;
  /** Where "pagehide" is listened for; the page's window by default. */
  events?: Pick<EventTarget, "addEventListener">;
}

interface Opened {
  db: Database;
  autosave: Autosave;
  /** Where commits go when the backend keeps a journal (and the engine's writes can be followed). */
  journal: CommitJournal | undefined;
  snapshots: DaySnapshots;
}

/** How long a snapshot's ask waits for the journal to carry every change before it tries again later. */
const SNAPSHOT_IDLE_WAIT_MS = 2000;

function within<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`still busy after ${ms} ms`)), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

/**
 * No document number is given twice: every counter continues after the
 * highest value the store ever acknowledged, whatever image was recovered.
 */
async function raiseCounters(db: Database, marks: Record<string, number>): Promise<void> {
  const names = Object.keys(marks);
  if (names.length === 0) return;
  await db.tx(async (q) => {
    for (const name of names) {
      await q.run(
        "INSERT INTO sequences (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value WHERE excluded.value > value",
        [name, marks[name]!],
      );
    }
  });
}

function randomHex(bytes: number): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(bytes)), (b) =>
    b.toString(16).padStart(2, "0"),
  ).join("");
}

/** Marks the installation's first start; later starts change nothing. */
async function markFirstStart(db: Database, now: Date): Promise<void> {
  await db.tx(async (q) => {
    const known = await q.get("SELECT value FROM app_state WHERE key = 'install_day'");
    if (known !== undefined) return;
    await q.run("INSERT OR REPLACE INTO app_state (key, value) VALUES ('install_day', ?)", [
      businessDay(now),
    ]);
    await q.run("INSERT OR REPLACE INTO app_state (key, value) VALUES ('install_id', ?)", [
      randomHex(16),
    ]);
  });
}

/** After a restore and the reload: every device unpaired, and the audit entry naming who restored. */
async function recordRestore(db: Database, now: Date): Promise<void> {
  const by = readMarker(RESTORED_BY_KEY);
  if (by === undefined) return;
  await db.tx(async (q) => {
    // The image may predate an unpairing: every device pairs again after a restore.
    const paired = await q.all<{ id: number }>("SELECT id FROM devices WHERE revoked_at IS NULL ORDER BY id");
    await q.run("UPDATE devices SET revoked_at = ? WHERE revoked_at IS NULL", [timestamp(now)]);
    for (const { id } of paired) await writeAudit(q, null, "revoke", "device", id);
    await writeAudit(q, null, "restore", "database", null, { by, at: timestamp(now) });
  });
  // Removed only once the entry is committed, so a failed start keeps it for the next.
  removeMarker(RESTORED_BY_KEY);
}

/**
 * Changes with every committed write of stored rows or schema (migrations) of
 * the open database; the TEMP data the services build beside it never counts.
 */
async function changeKey(db: Database): Promise<string> {
  return String(db.changeCount);
}

/** A named point of the start, for the start-up benchmark (performance marks "qantel:…"). */
function mark(name: string): void {
  globalThis.performance?.mark?.(`qantel:${name}`);
}

/**
 * Checks the image on a scratch handle, as the next start would open it, and
 * gives the image to store: one that cannot be opened or brought up to date,
 * or that holds anything but the shop's own schema, is refused before the
 * live database is replaced.
 */
async function ensureOpens(image: Uint8Array): Promise<Uint8Array> {
  try {
    return await checkRestoredImage(image);
  } catch (error) {
    throw isAppError(error) ? error : new AppError("backup_invalid");
  }
}

export class ApplicationStore {
  private opened: Promise<Opened> | undefined;
  /** The last start failed: the stored database could not be opened. */
  private startFailed = false;
  private savesFailing = false;
  private lost: JournalState["lost"];
  private readonly savingWatchers = new Set<(failing: boolean) => void>();
  private readonly clock: () => Date;

  constructor(
    readonly backend: PersistBackend,
    private readonly options: StoreOptions = {},
  ) {
    this.clock = options.clock ?? (() => new Date());
  }

  /** Opens the database on the first call; every later call gets the same handle. */
  async open(): Promise<Database> {
    this.opened ??= this.start();
    try {
      const { db } = await this.opened;
      this.startFailed = false;
      return db;
    } catch (error) {
      this.opened = undefined;
      this.startFailed = true;
      throw error;
    }
  }

  private async start(): Promise<Opened> {
    mark("load");
    // The engine's WebAssembly compiles while the image is on its way.
    loadEngine().then(() => mark("engine"), () => undefined);
    await engineFetched().catch(() => undefined);
    const image = await this.backend.load();
    mark("loaded");
    const autosave = new Autosave(this.backend, {
      ...this.options,
      onSavingChange: (failing) => this.savingChanged(failing),
    });
    const wanted = this.backend.journal?.({ onFailingChange: (failing) => this.savingChanged(failing) });
    let snapshots: DaySnapshots | undefined;
    const onWrite = () => {
      autosave.notify();
      snapshots?.poke();
    };
    const db = await openDatabase({ data: image, onWrite, journal: wanted });
    const journal = db.journaled ? wanted : undefined;
    mark("opened");
    // What the backend holds: the image as loaded (none for a new installation).
    const storedKey = image ? await changeKey(db) : undefined;
    try {
      await runMigrations(db);
      mark("migrated");
      await markFirstStart(db, this.clock());
      await recordRestore(db, this.clock());
      if (journal) {
        const state = await this.backend.journalState!();
        await raiseCounters(db, state.marks);
        this.lost = state.lost;
      }
      mark("ready");
    } catch (error) {
      // A start that failed saves nothing: the stored image stays as it was.
      await autosave.retire();
      await db.close().catch(() => undefined);
      throw error;
    }
    snapshots = new DaySnapshots(this.snapshotTaker(db, journal, autosave, () => snapshots!), { clock: this.clock });
    snapshots.start();
    // With a journal every commit is on the disk before it is answered, and
    // the host writes the full image itself: the page saves no images.
    if (journal) return { db, autosave, journal, snapshots };
    autosave.attach({ snapshot: () => db.snapshot(), changeKey: () => changeKey(db) }, storedKey);
    autosave.notify();
    const events = this.options.events ?? (globalThis as { window?: EventTarget }).window;
    events?.addEventListener("pagehide", () => void autosave.saveNow());
    return { db, autosave, journal, snapshots };
  }

  /**
   * How the day's snapshot is taken. With a journal the host writes it from
   * its own files, as of every change carried so far: the ask waits, holding
   * the database, until the journal has carried them all, so the label and
   * the image are of one moment. Without, the page hands the image over,
   * exported right behind the label's transaction in the database's lock.
   */
  private snapshotTaker(db: Database, journal: CommitJournal | undefined, autosave: Autosave, snapshots: () => DaySnapshots): TakeSnapshot {
    const backend = this.backend;
    if (journal && backend.takeSnapshot) {
      return (day) =>
        db.tx(async (q) => {
          const label = await labelIfSetUp(q);
          if (!label) return "not_set_up";
          await within(journal.idle(), SNAPSHOT_IDLE_WAIT_MS);
          if (snapshots().isStopped) return "pending";
          return (await backend.takeSnapshot!(day, label)) ? "taken" : "pending";
        });
    }
    return async (day) => {
      // Asked first: a start on a day that has its snapshot exports nothing.
      if ((await backend.listSnapshots()).some((entry) => entry.day === day)) return "taken";
      if (!(await db.tx(shopIsSetUp))) return "not_set_up";
      const labelled = db.tx(labelIfSetUp);
      const exported = db.snapshot();
      const [label, image] = [await labelled, await exported];
      if (!label) return "not_set_up";
      if (snapshots().isStopped || autosave.isRetired) return "pending";
      await backend.autoSnapshot(day, image, label);
      return "taken";
    };
  }

  private savingChanged(failing: boolean): void {
    this.savesFailing = failing;
    this.options.onSavingChange?.(failing);
    for (const watcher of this.savingWatchers) watcher(failing);
  }

  /** Resolves once every committed change has reached the host's disk (nothing to wait for without a journal). */
  async journalIdle(): Promise<void> {
    const current = await this.opened?.catch(() => undefined);
    await current?.journal?.idle();
  }

  /** What the last start could not bring back (said once to the person), if anything. */
  lostAtStart(): JournalState["lost"] {
    return this.lost;
  }

  /**
   * Stores `image` as the live database in place of the open one, which is
   * never saved again and is closed; the caller then reloads the application.
   */
  async restore(image: Uint8Array, actor: Actor | null): Promise<void> {
    if (!isDatabaseImage(image)) throw new AppError("backup_invalid");
    const checked = await ensureOpens(image);
    const current = await this.opened?.catch(() => undefined);
    await current?.snapshots.stop();
    await current?.autosave.retire();
    await current?.journal?.close();
    try {
      await this.backend.save(checked);
    } catch (error) {
      // Nothing was stored: the open database carries on and is saved again.
      current?.journal?.reopen();
      current?.autosave.resume();
      current?.autosave.notify();
      current?.snapshots.resume();
      throw error;
    }
    writeMarker(RESTORED_BY_KEY, actor?.username ?? "");
    this.opened = undefined;
    // Closed, a late call (a LAN request before the reload) fails instead of
    // appearing to succeed in a database that will never be stored.
    await current?.db.close().catch(() => undefined);
  }

  /**
   * After a start that failed: stores `image` (a snapshot's or a backup's) as
   * the live database, once it has opened cleanly in a copy, and sets the
   * damaged database aside first. Nobody is signed in, so the restore entry
   * names no user; the caller then starts again.
   */
  async recover(image: Uint8Array): Promise<KeptFiles> {
    if (!this.startFailed || this.opened) throw new Error("recover: the database is open");
    if (!isDatabaseImage(image)) throw new AppError("backup_invalid");
    const checked = await ensureOpens(image);
    const kept = await this.backend.keepDamaged();
    await this.backend.save(checked);
    writeMarker(RESTORED_BY_KEY, "");
    return kept;
  }

  /** Calls `watcher` now and whenever saves start or stop failing; gives the unsubscribe. */
  watchSaves(watcher: (failing: boolean) => void): () => void {
    this.savingWatchers.add(watcher);
    watcher(this.savesFailing);
    return () => this.savingWatchers.delete(watcher);
  }

  listSnapshots(): Promise<SnapshotEntry[]> {
    return this.backend.listSnapshots();
  }

  loadSnapshot(day: string): Promise<Uint8Array | undefined> {
    return this.backend.loadSnapshot(day);
  }
}
