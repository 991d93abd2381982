// Each business day's snapshot, once the shop is set up: asked for at start,
// after a change while the day has none yet (the first change after setup
// among them), and when the day turns while the station runs. A shop that is
// not set up has nothing worth going back to, so it gets none.
import { shopIsSetUp } from "../ops/setup_state";
import type { Query } from "../db/types";
import { businessDay } from "../units";
import type { SnapshotLabel } from "./backend";

/** How often a running station looks whether the business day has turned. */
export const DAY_CHECK_MS = 60_000;

/** What the database holds, for the snapshot's label: the sales numbered so far and the newest document's time. */
export async function snapshotLabel(q: Query): Promise<SnapshotLabel> {
  const counter = await q.get<{ value: number }>("SELECT value FROM sequences WHERE name = 'invoice'");
  const newest = await q.get<{ at: string | null }>(
    "SELECT MAX(at) AS at FROM (SELECT MAX(created_at) AS at FROM invoices UNION ALL SELECT MAX(created_at) FROM purchases)",
  );
  return { sales: counter?.value ?? 0, last: newest?.at ?? null };
}

/**
 * Takes the day's snapshot: "taken" once the day has it, "pending" while
 * the host is still writing it, "not_set_up" for a shop without a manager.
 */
export type TakeSnapshot = (day: string) => Promise<TakeResult>;
export type TakeResult = "taken" | "pending" | "not_set_up";

/** In the caller's transaction: the label of a set-up shop, or null for one that is not. */
export async function labelIfSetUp(q: Query): Promise<SnapshotLabel | null> {
  return (await shopIsSetUp(q)) ? snapshotLabel(q) : null;
}

export interface DaySnapshotOptions {
  clock?: () => Date;
  log?: (message: string, error: unknown) => void;
}

export class DaySnapshots {
  /** The business day known to have its snapshot. */
  private done: string | undefined;
  private running: Promise<void> | undefined;
  private timer: ReturnType<typeof setInterval> | undefined;
  private stopped = false;
  private readonly clock: () => Date;
  private readonly log: (message: string, error: unknown) => void;

  constructor(
    private readonly take: TakeSnapshot,
    options: DaySnapshotOptions = {},
  ) {
    this.clock = options.clock ?? (() => new Date());
    this.log = options.log ?? ((message, error) => console.error(message, error));
  }

  /** Checks now and then every minute, until stopped. */
  start(): void {
    void this.check();
    this.timer ??= setInterval(() => void this.check(), DAY_CHECK_MS);
  }

  /** After a change: the day may lack its snapshot (a shop just set up, a new day). */
  readonly poke = (): void => {
    if (this.done !== businessDay(this.clock())) void this.check();
  };

  /** One check at a time; a failure is logged and tried again at the next occasion. */
  check(): Promise<void> {
    if (this.stopped) return Promise.resolve();
    this.running ??= this.run().finally(() => (this.running = undefined));
    return this.running;
  }

  /** No snapshot is asked for from now on (the database is being replaced); resolves once a running ask is over. */
  async stop(): Promise<void> {
    this.stopped = true;
    clearInterval(this.timer);
    this.timer = undefined;
    await this.running;
  }

  /** Undoes `stop` (the restore that asked for it stored nothing). */
  resume(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.start();
  }

  get isStopped(): boolean {
    return this.stopped;
  }

  private async run(): Promise<void> {
    const day = businessDay(this.clock());
    if (this.done === day) return;
    try {
      if ((await this.take(day)) === "taken") this.done = day;
    } catch (error) {
      this.log("day snapshot failed", error);
    }
  }
}
