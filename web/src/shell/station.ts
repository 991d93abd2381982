// The station the shell signs in at: the main station, or a LAN device's.
export { mainStation } from "../api";
export type { Station, SetupInput, SignInResult, SupportChallenge } from "../api";
