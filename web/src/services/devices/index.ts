export {
  addDevice,
  auditDeviceSignOut,
  isLanEnabled,
  listDevices,
  markDeviceSeen,
  pairedDeviceOf,
  revokeDevice,
  storeLanSwitch,
} from "./devices";
export type { PairedDevice } from "./devices";
