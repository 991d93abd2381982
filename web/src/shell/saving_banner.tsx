// While saves keep failing (a full or failing disk), a banner that stays until
// a save succeeds: the till must never look as if sales were being kept.
import { useEffect, useState } from "react";
import { watchSaves } from "../core/persist";
import { useTexts } from "./language";

export function SavingBanner() {
  const { t } = useTexts();
  const [failing, setFailing] = useState(false);
  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    watchSaves((now) => live && setFailing(now)).then(
      (unsubscribe) => (live ? (stop = unsubscribe) : unsubscribe()),
      (err: unknown) => console.error(err),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  if (!failing) return null;
  return (
    <div className="saving-banner no-print" role="alert">
      {t("common.not_saving")}
    </div>
  );
}
