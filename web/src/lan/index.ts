// LAN devices: the main station's handler and settings functions, and the
// client a device's browser runs.
export {
  LanHost,
  PAIR_ALPHABET,
  PAIR_CODE_TTL_MS,
  PAIR_TRIES_PER_ADDRESS,
  PAIR_WAIT_MS,
  SESSION_IDLE_MS,
  SESSION_MAX_MS,
  MAX_SESSIONS_PER_DEVICE,
  LAN_LATE_MS,
} from "./lan_host";
export type { LanAnswer, LanRequest } from "./lan_host";
export { lanHost, lanTools, isLanEnabled, resumeLan, startLan, currentLanInfo } from "./lan_service";
export type { LanInfo, PairCode } from "./lan_types";
export {
  DeviceClient,
  DEVICE_TOKEN_KEY,
  deviceClient,
  isLanClient,
  isPaired,
  onSignedOut,
  callMainStation,
  pairDevice,
  deviceSignIn,
  deviceSignOut,
} from "./device_client";
