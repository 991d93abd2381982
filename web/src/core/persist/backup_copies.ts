// Automatic backup copies off the PC, made by the host into the folder the
// manager chose in its folder dialog (the page never names a path): after
// each shift close and at the first start of each business day (the day is
// also watched while the station runs). The host keeps the folder and the
// password, encrypts and writes on its own worker, so the till keeps
// selling; a failure is shown in a banner and tried again at the next occasion.
import { businessDay } from "../units";
import { hostBridge, invokeHost, type HostBridge } from "./host_bridge";

export interface CopiesStatus {
  /** The chosen folder, or null before one is chosen. */
  folder: string | null;
  /** Whether the host keeps a password for the copies. */
  password: boolean;
  /** The last copy written: its time (Timestamp), file name and folder. */
  last: { at: string; file: string; folder: string } | null;
  /** The last attempt's failure, until a copy succeeds. */
  failure: { at: string; error: string; folder: string } | null;
}

export type CopyOccasion = "shift_close" | "day_start";

/** How often a running station looks whether the business day has turned. */
export const COPY_DAY_CHECK_MS = 60_000;

const isText = (v: unknown): v is string => typeof v === "string";

function asStatus(value: unknown): CopiesStatus {
  const v = value as Partial<Record<keyof CopiesStatus, unknown>> | null;
  const last = v?.last as CopiesStatus["last"];
  const failure = v?.failure as CopiesStatus["failure"];
  if (
    typeof v !== "object" || v === null ||
    !(v.folder === null || isText(v.folder)) || typeof v.password !== "boolean" ||
    !(last === null || (isText(last?.at) && isText(last?.file) && isText(last?.folder))) ||
    !(failure === null || (isText(failure?.at) && isText(failure?.error) && isText(failure?.folder)))
  ) {
    throw new Error("copies: unexpected status");
  }
  return { folder: v.folder, password: v.password, last, failure };
}

export class BackupCopies {
  private status: CopiesStatus | undefined;
  private readonly watchers = new Set<(status: CopiesStatus) => void>();
  private askedDay: string | undefined;
  private timer: ReturnType<typeof setInterval> | undefined;

  constructor(
    private readonly bridge: HostBridge,
    private readonly clock: () => Date = () => new Date(),
    private readonly log: (message: string, error: unknown) => void = (m, e) => console.error(m, e),
  ) {}

  /** The last status heard from the host, if any. */
  get current(): CopiesStatus | undefined {
    return this.status;
  }

  /** Calls `watcher` with every new status (at once with the known one); gives the stop function. */
  watch(watcher: (status: CopiesStatus) => void): () => void {
    this.watchers.add(watcher);
    if (this.status) watcher(this.status);
    else void this.refresh().catch((error: unknown) => this.log("copies status failed", error));
    return () => this.watchers.delete(watcher);
  }

  refresh(): Promise<CopiesStatus> {
    return this.ask("copies_status");
  }

  /** The host's folder dialog, with the page's texts; cancelling keeps the folder. */
  chooseFolder(title: string, accept: string): Promise<CopiesStatus> {
    return this.ask("copies_choose_folder", { title, accept });
  }

  setPassword(password: string): Promise<CopiesStatus> {
    return this.ask("copies_set_password", { password });
  }

  /** A copy now (nothing when the copies are not set up; a day-start copy once a day). */
  make(occasion: CopyOccasion): Promise<CopiesStatus> {
    return this.ask("copies_make", { occasion, day: businessDay(this.clock()) });
  }

  /** The day-start copy now, then again whenever the business day turns, until stopped. */
  start(): void {
    this.checkDay();
    this.timer ??= setInterval(() => this.checkDay(), COPY_DAY_CHECK_MS);
  }

  stop(): void {
    clearInterval(this.timer);
    this.timer = undefined;
  }

  /** A copy after a shift close; a failure shows in the banner, never to the cashier's close. */
  afterShiftClose(): void {
    this.make("shift_close").catch((error: unknown) => this.log("backup copy failed", error));
  }

  private checkDay(): void {
    const day = businessDay(this.clock());
    if (this.askedDay === day) return;
    this.askedDay = day;
    this.make("day_start").catch((error: unknown) => this.log("backup copy failed", error));
  }

  private async ask(command: string, payload?: Record<string, unknown>): Promise<CopiesStatus> {
    const status = asStatus(await invokeHost(this.bridge, command, payload));
    this.status = status;
    for (const watcher of this.watchers) watcher(status);
    return status;
  }
}

let shared: { bridge: HostBridge; copies: BackupCopies } | undefined;

/** The station's copies inside the host (one per bridge); undefined in a plain browser. */
export function backupCopies(): BackupCopies | undefined {
  const bridge = hostBridge();
  if (!bridge) return undefined;
  if (shared?.bridge !== bridge) shared = { bridge, copies: new BackupCopies(bridge) };
  return shared.copies;
}
