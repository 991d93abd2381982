// Saving the database shortly after every change: a debounce timer feeding a
// strictly serial queue of save jobs. Once retired (a restore has begun) no job
// writes to the backend again: the flag is checked right before every write.
import type { PersistBackend } from "./backend";

export const AUTOSAVE_DELAY_MS = 150;
/** Saves failing one after another before the person is told that nothing is being saved. */
export const FAILURES_BEFORE_ALARM = 3;
/** A failed save is tried again after this long, also when nothing else is written. */
export const RETRY_MS = 2000;
/** However busy the shop, a change is saved at most this long after it was made. */
export const AUTOSAVE_MAX_WAIT_MS = 2000;

/** What a save job needs of the database handle. */
export interface ImageSource {
  snapshot(): Promise<Uint8Array>;
  /**
   * A key that changes whenever the database does (rows or schema). With it,
   * a job saves only what changed since the last save; without, every job saves.
   */
  changeKey?(): Promise<string>;
}

export interface AutosaveOptions {
  delayMs?: number;
  maxWaitMs?: number;
  /** Where failed saves are reported (the developer console by default). */
  log?: (message: string, error: unknown) => void;
  /** Told true once saves keep failing, and false at the next save that succeeds. */
  onSavingChange?: (failing: boolean) => void;
}

export class Autosave {
  private source: ImageSource | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  private failures = 0;
  /** The change key of what the backend holds (set from the loaded image, then at each save). */
  private savedKey: string | undefined;
  /** When the oldest change not yet queued for saving was made. */
  private pendingSince: number | undefined;
  private queue: Promise<void> = Promise.resolve();
  private retired = false;
  private readonly delayMs: number;
  private readonly maxWaitMs: number;
  private readonly log: (message: string, error: unknown) => void;

  constructor(
    private readonly backend: PersistBackend,
    options: AutosaveOptions = {},
  ) {
    this.delayMs = options.delayMs ?? AUTOSAVE_DELAY_MS;
    this.maxWaitMs = options.maxWaitMs ?? AUTOSAVE_MAX_WAIT_MS;
    this.log = options.log ?? ((message, error) => console.error(message, error));
    this.onSavingChange = options.onSavingChange;
  }

  private readonly onSavingChange: ((failing: boolean) => void) | undefined;

  /**
   * The database to save; until it is set (and after `detach`) jobs do nothing.
   * `storedKey` is its change key as the backend holds it (the image it was opened from).
   */
  attach(source: ImageSource, storedKey?: string): void {
    this.source = source;
    this.savedKey = storedKey;
  }

  detach(): void {
    this.source = undefined;
  }

  /**
   * The handle's onWrite: (re)starts the timer, so a burst of writes makes one
   * save; a steady stream of writes is still saved once the oldest waited 2 s.
   */
  readonly notify = (): void => {
    if (this.retired) return;
    if (this.timer !== undefined) clearTimeout(this.timer);
    const now = Date.now();
    this.pendingSince ??= now;
    const wait = Math.max(0, Math.min(this.delayMs, this.pendingSince + this.maxWaitMs - now));
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.enqueue();
    }, wait);
  };

  /** Queues a save at once, without waiting for the timer (the page is going away). */
  saveNow(): Promise<void> {
    if (this.timer !== undefined) {
      clearTimeout(this.timer);
      this.timer = undefined;
    }
    return this.enqueue();
  }

  /** Stops every later write of this database; resolves once a running job has finished. */
  retire(): Promise<void> {
    this.retired = true;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    this.pendingSince = undefined;
    return this.queue;
  }

  /** Undoes `retire` when the restore that asked for it failed before storing anything. */
  resume(): void {
    this.retired = false;
  }

  get isRetired(): boolean {
    return this.retired;
  }

  /** Resolves when every queued job has finished. */
  idle(): Promise<void> {
    return this.queue;
  }

  private enqueue(): Promise<void> {
    this.pendingSince = undefined;
    if (this.retired) return this.queue;
    // This job saves the whole image: a pending retry has nothing more to do.
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    this.queue = this.queue.then(() => this.runJob());
    return this.queue;
  }

  private async runJob(): Promise<void> {
    const source = this.source;
    if (this.retired || source === undefined) return;
    let key: string | undefined;
    try {
      key = await source.changeKey?.();
      // Nothing new to store: no image crosses to the backend (a large shop's
      // start, or a read, costs nothing).
      if (key !== undefined && key === this.savedKey) return;
      const image = await source.snapshot();
      if (this.retired) return;
      await this.backend.save(image);
    } catch (error) {
      // The database stays in memory; the retry (or the next job) saves the full image again.
      this.log("autosave failed", error);
      this.saveFailed();
      return;
    }
    this.savedKey = key;
    this.saveSucceeded();
  }

  private saveFailed(): void {
    this.failures += 1;
    if (this.failures === FAILURES_BEFORE_ALARM) this.onSavingChange?.(true);
    if (!this.retired && this.retryTimer === undefined) {
      this.retryTimer = setTimeout(() => {
        this.retryTimer = undefined;
        void this.enqueue();
      }, RETRY_MS);
    }
  }

  private saveSucceeded(): void {
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    if (this.failures >= FAILURES_BEFORE_ALARM) this.onSavingChange?.(false);
    this.failures = 0;
  }
}
