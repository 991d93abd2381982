// What screens, the shell and the LAN client use of the core: the typed
// operation contract and the main station's operation sets.
export { CONTRACT } from "./contract";
export type * from "./contract";
export { makeApi, makeStationApi } from "./local_api";
export { mainStation } from "./station";
export type { Station, SetupInput, SignInResult, SupportChallenge } from "./station";
export type { Settings } from "../services/settings";
export { registerContract } from "./operations";
export type { LanTools, LocalTools } from "./local_tools";
