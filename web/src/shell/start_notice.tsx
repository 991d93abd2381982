// Said once after a start that was not an ordinary one: the page restarted
// after its process died, or the store could not bring back every change.
import { useEffect, useState } from "react";
import { lostAtStart } from "../core/persist";
import { formatDateTime } from "../core/units";
import { useTexts } from "./language";

export function StartNotice() {
  const { t } = useTexts();
  const [text, setText] = useState<string | undefined>();
  useEffect(() => {
    let live = true;
    const restarted = new URLSearchParams(globalThis.location?.search ?? "").get("restarted") === "1";
    lostAtStart().then(
      (lost) => {
        if (!live) return;
        // The time in the shop's zone, kept left to right inside Arabic text.
        if (lost) setText(lost.after ? t("common.lost_after", { after: `\u2066${formatDateTime(lost.after)}\u2069` }) : t("common.lost_unknown"));
        else if (restarted) setText(t("common.restarted"));
      },
      (err: unknown) => console.error(err),
    );
    return () => {
      live = false;
    };
  }, [t]);
  if (!text) return null;
  return (
    <div className="start-notice no-print" role="status">
      <span>{text}</span>
      <button type="button" className="btn" onClick={() => setText(undefined)}>
        {t("common.close")}
      </button>
    </div>
  );
}
