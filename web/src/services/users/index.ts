export { hashPassword, verifyPassword, PASSWORD_HASH_PARAMS } from "./password_hash";
export { validUsername, validPassword, MIN_PASSWORD, MAX_PASSWORD } from "./validation";
export { signIn, signInOn, stationFailures, MAX_FAILED_ATTEMPTS, LOCKOUT_MINUTES } from "./sign_in";
export { credentialStamp, activeUserWithStamp } from "./credential_stamp";
export type { SignInResult, SignInFailures, FailureState } from "./sign_in";
export { needsSetup, setupFirstManager } from "./setup";
export type { SetupInput } from "./setup";
export {
  supportChallenge,
  supportSignIn,
  verifySupportReply,
  builtInSupportKey,
  SUPPORT_CODE_MINUTES,
} from "./support_sign_in";
export type { SupportChallenge, SupportKey } from "./support_sign_in";
export { usersOperations, usersStationOperations } from "./operations";
export type { Clock } from "./clock";
