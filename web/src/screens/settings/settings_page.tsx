// The settings screen. Its tabs come one by one; for now the devices tab,
// shown on the main station inside the host to users who hold "settings".
import { ScreenPlaceholder, useApp, useTexts } from "../../shell";
import type { ScreenProps } from "../../shell/screen_props";
import { DevicesTab } from "./devices_tab";

export function SettingsPage(_props: ScreenProps) {
  const { lan, can } = useApp();
  const { t } = useTexts();
  if (!lan || !can("settings")) return <ScreenPlaceholder screen="settings" />;
  return (
    <div className="screen">
      <h1 className="screen-title">{t("nav.settings")}</h1>
      <div className="tabs" role="tablist">
        <button type="button" role="tab" aria-selected="true" className="tab active">
          {t("settings.devices")}
        </button>
      </div>
      <DevicesTab lan={lan} />
    </div>
  );
}
