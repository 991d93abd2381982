// What the settings screen's devices tab needs of the main station's LAN
// service, bound to the local database and the signed-in user.

export interface LanInfoView {
  urls: string[];
  fingerprint: string;
}

export interface PairedDeviceView {
  id: number;
  name: string;
  created_at: string;
  last_seen: string | null;
}

export interface LanControls {
  isLanEnabled(): Promise<boolean>;
  /** The listener's information when switched on, null when off. */
  setLanEnabled(enabled: boolean): Promise<LanInfoView | null>;
  /** Starts the listener, or takes the running one's relay over for this page. */
  startLan(): Promise<LanInfoView>;
  currentLanInfo(): LanInfoView | null;
  listDevices(): Promise<PairedDeviceView[]>;
  revokeDevice(id: number): Promise<void>;
  newPairCode(): { code: string; expires: number };
}
