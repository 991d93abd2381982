// Where sign-in and operations go: the local database on the main station.
// A LAN device supplies the same shape through its client.
import type { Actor } from "../core/base/roles";
import type { Database } from "../core/db/types";
import { makeApi, type Api } from "../core/ops";
import {
  needsSetup,
  setupFirstManager,
  signIn,
  supportChallenge,
  supportSignIn,
  type SetupInput,
  type SignInResult,
  type SupportChallenge,
} from "../services/users";

export type { SetupInput, SignInResult, SupportChallenge };

export interface Station {
  /** The local database; absent on a LAN device. */
  db?: Database;
  clock: () => Date;
  signIn(username: string, password: string): Promise<SignInResult>;
  apiFor(user: Actor): Api;
  /** Main station only. */
  needsSetup?(): Promise<boolean>;
  setup?(input: SetupInput): Promise<void>;
  supportChallenge?(): Promise<SupportChallenge>;
  supportSignIn?(challenge: SupportChallenge, reply: string): Promise<Actor>;
  /** Tells the other side that the user signed out (failures ignored by the caller). */
  signOut?(): Promise<void>;
}

export function mainStation(db: Database, clock: () => Date = () => new Date()): Station {
  return {
    db,
    clock,
    signIn: (username, password) => signIn(db, clock, username, password),
    apiFor: (user) => makeApi(db, user, clock),
    needsSetup: () => needsSetup(db),
    setup: async (input) => {
      await setupFirstManager(db, clock, input);
    },
    supportChallenge: () => supportChallenge(db, clock),
    supportSignIn: (challenge, reply) => supportSignIn(db, clock, challenge, reply),
  };
}
