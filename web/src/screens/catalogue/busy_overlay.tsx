// Long spreadsheet work in progress: a spinner, what is happening and, when
// known, how far it has come. It cannot be dismissed; the work ends it.
import { Spinner } from "../../shell";

export interface Busy {
  text: string;
  done?: number;
  total?: number;
}

export function BusyOverlay({ busy }: { busy: Busy | null }) {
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
