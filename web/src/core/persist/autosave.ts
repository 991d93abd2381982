// Saving the database shortly after every change: a debounce timer feeding a
// strictly serial queue of save jobs. Once retired (a restore has begun) no job
// writes to the backend again: the flag is checked right before every write.
import { businessDay } from "../units";
import type { PersistBackend } from "./backend";

export const AUTOSAVE_DELAY_MS = 150;
/** However busy the shop, a change is saved at most this long after it was made. */
export const AUTOSAVE_MAX_WAIT_MS = 2000;

/** What a save job needs of the database handle. */
export interface ImageSource {
  snapshot(): Promise<Uint8Array>;
}

export interface AutosaveOptions {
  clock?: () => Date;
  delayMs?: number;
  maxWaitMs?: number;
  /** Where failed saves are reported (the developer console by default). */
  log?: (message: string, error: unknown) => void;
}

export class Autosave {
  private source: ImageSource | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  /** When the oldest change not yet queued for saving was made. */
  private pendingSince: number | undefined;
  private queue: Promise<void> = Promise.resolve();
  private retired = false;
  private readonly clock: () => Date;
  private readonly delayMs: number;
  private readonly maxWaitMs: number;
  private readonly log: (message: string, error: unknown) => void;

  constructor(
    private readonly backend: PersistBackend,
    options: AutosaveOptions = {},
  ) {
    this.clock = options.clock ?? (() => new Date());
    this.delayMs = options.delayMs ?? AUTOSAVE_DELAY_MS;
    this.maxWaitMs = options.maxWaitMs ?? AUTOSAVE_MAX_WAIT_MS;
    this.log = options.log ?? ((message, error) => console.error(message, error));
  }

  /** The database to save; until it is set (and after `detach`) jobs do nothing. */
  attach(source: ImageSource): void {
    this.source = source;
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
    this.queue = this.queue.then(() => this.runJob());
    return this.queue;
  }

  private async runJob(): Promise<void> {
    try {
      const source = this.source;
      if (this.retired || source === undefined) return;
      const image = await source.snapshot();
      if (this.retired) return;
      await this.backend.save(image);
      if (this.retired) return;
      await this.backend.autoSnapshot(businessDay(this.clock()), image);
    } catch (error) {
      // The database stays in memory; the next job saves the full image again.
      this.log("autosave failed", error);
    }
  }
}
