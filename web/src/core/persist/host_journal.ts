// The page's side of the host's journal: committed change records go to the
// host in commit order, one request in flight, and whatever committed
// meanwhile travels together in the next one. A record's promise resolves
// once the host answered that it is on the disk.
import type { ChangeRecord, ChangeSink } from "../db/types";
import { encodeBatch } from "./change_record";
import { invokeHost } from "./host_bridge";
import type { HostBridge } from "./host_bridge";

/** Failed sends in a row after which the waiting callers are told so (the records stay queued). */
export const SEND_FAILURES_BEFORE_REJECT = 3;
const RETRY_MS = [100, 400, 1000, 2000];

interface Pending {
  record: ChangeRecord;
  resolve: () => void;
  reject: (error: unknown) => void;
  failed: boolean;
}

export interface HostJournalOptions {
  /** Told true while sends keep failing, false at the next one that succeeds. */
  onFailingChange?: (failing: boolean) => void;
  log?: (message: string, error: unknown) => void;
}

export class HostJournal implements ChangeSink {
  private queue: Pending[] = [];
  private sending: Promise<void> | undefined;
  private failures = 0;
  private closed = false;

  constructor(
    private readonly bridge: HostBridge,
    private readonly options: HostJournalOptions = {},
  ) {}

  append(record: ChangeRecord): Promise<void> {
    if (this.closed) return Promise.reject(new Error("the journal is closed"));
    return new Promise((resolve, reject) => {
      this.queue.push({ record, resolve, reject, failed: false });
      this.sending ??= this.drain();
    });
  }

  /** Resolves once every record so far is durable (or sends stopped). */
  async idle(): Promise<void> {
    while (this.sending) await this.sending;
  }

  /** Refuses later records; resolves once those queued have been sent. */
  async close(): Promise<void> {
    this.closed = true;
    await this.idle();
  }

  /** Undoes `close` (the restore that asked for it stored nothing). */
  reopen(): void {
    this.closed = false;
  }

  private async drain(): Promise<void> {
    try {
      while (this.queue.length > 0) {
        const batch = this.queue.slice();
        try {
          await invokeHost(this.bridge, "db_append", encodeBatch(batch.map((p) => p.record)));
        } catch (error) {
          this.sendFailed(batch, error);
          await new Promise((r) => setTimeout(r, RETRY_MS[Math.min(this.failures - 1, RETRY_MS.length - 1)]));
          continue;
        }
        this.queue.splice(0, batch.length);
        if (this.failures >= SEND_FAILURES_BEFORE_REJECT) this.options.onFailingChange?.(false);
        this.failures = 0;
        for (const p of batch) if (!p.failed) p.resolve();
      }
    } finally {
      this.sending = undefined;
    }
  }

  private sendFailed(batch: Pending[], error: unknown): void {
    this.failures += 1;
    (this.options.log ?? ((m, e) => console.error(m, e)))("journal append failed", error);
    if (this.failures < SEND_FAILURES_BEFORE_REJECT) return;
    if (this.failures === SEND_FAILURES_BEFORE_REJECT) this.options.onFailingChange?.(true);
    // The callers learn that their change is not yet safe; it stays queued and
    // reaches the disk once the host takes it again.
    for (const p of batch) {
      if (p.failed) continue;
      p.failed = true;
      p.reject(new Error("not saved: " + String(error instanceof Error ? error.message : error)));
    }
  }
}
