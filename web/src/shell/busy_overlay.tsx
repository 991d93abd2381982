// Long spreadsheet work in progress: a spinner, what is happening and, when
// known, how far it has come. It cannot be dismissed; the work ends it. Its
// state lives in a store of its own, so progress redraws only the overlay,
// never the screen's table beneath it.
import { useSyncExternalStore } from "react";
import { Spinner } from "./form_parts";

export interface Busy {
  text: string;
  done?: number;
  total?: number;
}

export class BusyStore {
  private busy: Busy | null = null;
  private readonly listeners = new Set<() => void>();

  get = (): Busy | null => this.busy;

  set(busy: Busy | null): void {
    this.busy = busy;
    for (const listener of this.listeners) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

export function BusyOverlay({ store }: { store: BusyStore }) {
  const busy = useSyncExternalStore(store.subscribe, store.get);
  if (!busy) return null;
  const known = busy.total !== undefined && busy.total > 0;
  return (
    <div className="dialog-backdrop">
      <div className="dialog dialog-sm busy-box" role="alertdialog" aria-modal="true" aria-busy="true" aria-label={busy.text}>
        <div className="busy-line" role="status" aria-live="polite">
          <Spinner />
          <span>{busy.text}</span>
        </div>
        {known && <progress className="busy-progress" max={busy.total} value={busy.done ?? 0} aria-label={busy.text} />}
      </div>
    </div>
  );
}
