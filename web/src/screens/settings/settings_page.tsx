// The shop's configuration in tabs, each shown by permission and station.
import { useState } from "react";
import { decideMode, PageHead, Tabs, useApp, useTexts, type ScreenProps } from "../../shell";
import { AuditTab } from "./audit_tab";
import { BackupTab } from "./backup_tab";
import { BarcodesTab } from "./barcodes_tab";
import { MailTab } from "./mail_tab";
import { DevicesTab } from "./devices_tab";
import { PrintersTab } from "./printers_tab";
import { shownTabs, startTab, type SettingsTab } from "./settings_tabs";
import { ShopTab } from "./shop_tab";
import { UsersTab } from "./users_tab";
import "./settings.css";

export function SettingsPage({ open }: ScreenProps) {
  const { t } = useTexts();
  const { can } = useApp();
  const mode = decideMode();
  const tabs = shownTabs({ can, localDatabase: mode !== "lan", inHost: mode === "host" });
  const [tab, setTab] = useState<SettingsTab>(() => startTab(tabs, open));

  return (
    <div className="settings">
      <PageHead title={t("nav.settings")} />
      <Tabs tabs={tabs.map((key) => ({ key, label: t(`settings.${key}`) }))} current={tab} onChange={setTab} label={t("nav.settings")}>
        {tab === "shop" && <ShopTab />}
        {tab === "printers" && <PrintersTab />}
        {tab === "barcodes" && <BarcodesTab />}
        {tab === "users" && <UsersTab />}
        {tab === "devices" && <DevicesTab />}
        {tab === "backup" && <BackupTab />}
        {tab === "mail" && <MailTab />}
        {tab === "audit" && <AuditTab />}
      </Tabs>
    </div>
  );
}
