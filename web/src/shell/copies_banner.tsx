// While the automatic copy off this PC keeps failing (a removed drive, a full
// disk, a folder that is gone), a banner that stays until a copy succeeds:
// the shop must know its safety copy is not being made.
import { useEffect, useState } from "react";
import { backupCopies, type CopiesStatus } from "../core/persist/backup_copies";
import { useTexts } from "./language";

export function CopiesBanner() {
  const { t } = useTexts();
  const [failure, setFailure] = useState<CopiesStatus["failure"]>(null);
  useEffect(() => backupCopies()?.watch((status) => setFailure(status.failure)), []);
  // The page keeps room below its last control for the banner.
  useEffect(() => {
    document.body.classList.toggle("copies-failing", failure !== null);
  }, [failure]);
  if (!failure) return null;
  return (
    <div className="copies-banner no-print" role="alert">
      {t("copies.banner", { folder: `\u2066${failure.folder}\u2069`, error: `\u2066${failure.error}\u2069` })}
    </div>
  );
}
