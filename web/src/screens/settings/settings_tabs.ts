// Which settings tabs a user sees here, and which one the screen opens on.
export const SETTINGS_TABS = ["shop", "printers", "barcodes", "users", "devices", "backup", "mail", "audit"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

export interface TabContext {
  can: (permission: string) => boolean;
  /** The database lives in this page (the main station), not behind the LAN. */
  localDatabase: boolean;
  /** Running in the host's window, where the LAN listener is. */
  inHost: boolean;
}

export function shownTabs({ can, localDatabase, inHost }: TabContext): SettingsTab[] {
  return SETTINGS_TABS.filter((tab) => {
    switch (tab) {
      case "shop":
      case "printers":
      case "barcodes":
        return can("settings");
      case "users":
        return can("users.manage");
      case "devices":
        return can("settings") && localDatabase && inHost;
      case "backup":
        return can("backup") && localDatabase;
      case "mail":
        return can("settings") && localDatabase && inHost;
      case "audit":
        return can("audit.view");
    }
  });
}

/** The hinted tab when it is shown, else the first shown one ("users" when none is). */
export function startTab(shown: readonly SettingsTab[], hint: string | undefined): SettingsTab {
  const hinted = shown.find((tab) => tab === hint);
  return hinted ?? shown[0] ?? "users";
}

/** The default VAT text as basis points; −1 for a text that is no number, which the core refuses. */
export function vatTextToBp(text: string): number {
  const plain = text.trim().replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(plain)) return -1;
  return Math.round(Number(plain) * 100);
}

/** A fingerprint in groups of four characters. */
export function groupFingerprint(fingerprint: string): string {
  return fingerprint.match(/.{1,4}/g)?.join(" ") ?? "";
}
