// How near a batch is to its expiry date: expired, within a week, or later.
import { useTexts } from "./language";

export function ExpiryBadge({ daysLeft }: { daysLeft: number }) {
  const { t } = useTexts();
  if (daysLeft < 0) return <span className="badge badge-red">{t("dashboard.expired")}</span>;
  return (
    <span className={daysLeft <= 7 ? "badge badge-amber" : "badge badge-grey"}>
      {t("dashboard.days_left", { n: daysLeft })}
    </span>
  );
}
