// The user operations of the operation table, and the station's own entries
// that run before anyone is signed in.
import { AppError } from "../../core/base";
import { argFields } from "../../core/ops";
import type { OperationSet, StationOperationSet } from "../../core/ops/types";
import {
  changeOwnPassword,
  createUser,
  listUsers,
  resetPassword,
  setUserActive,
  updateUser,
} from "./manage_users";
import { needsSetup, setupFirstManager, type SetupInput } from "./setup";
import { signIn } from "./sign_in";
import { supportChallenge, supportSignIn, type SupportChallenge } from "./support_sign_in";

export const usersOperations = {
  listUsers,
  createUser,
  updateUser,
  setUserActive,
  resetPassword,
  changeOwnPassword,
} satisfies OperationSet;

function challengeOf(value: unknown): SupportChallenge {
  const c = argFields(value);
  if (!(c.bytes instanceof Uint8Array) || typeof c.text !== "string" || typeof c.createdAt !== "string") {
    throw new AppError("support_invalid");
  }
  return { bytes: c.bytes, text: c.text, createdAt: c.createdAt };
}

export const usersStationOperations = {
  needsSetup: ({ db }) => needsSetup(db),
  setupFirstManager: ({ db, clock }, arg) => setupFirstManager(db, clock, arg as SetupInput),
  signIn: ({ db, clock }, arg) => {
    const { username, password } = argFields(arg);
    return signIn(db, clock, username as string, password as string);
  },
  supportChallenge: ({ db, clock }) => supportChallenge(db, clock),
  supportSignIn: ({ db, clock }, arg) => {
    const { challenge, reply } = argFields(arg);
    return supportSignIn(db, clock, challengeOf(challenge), typeof reply === "string" ? reply : "");
  },
} satisfies StationOperationSet;
