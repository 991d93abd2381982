// Where sign-in and operations go: the local database on the main station.
// A LAN device supplies the same shape through its client.
import type { Actor } from "../core/base";
import type { Database } from "../core/db/types";
import { startDailySummary } from "../services/reports/daily_summary";
import type { SetupInput, SignInResult, SupportChallenge } from "../services/users";
import type { Api } from "./contract";
import { makeApi, makeStationApi } from "./local_api";
import { localTools, type LocalTools } from "./local_tools";

export type { SetupInput, SignInResult, SupportChallenge };

export interface Station {
  clock: () => Date;
  signIn(username: string, password: string): Promise<SignInResult>;
  apiFor(user: Actor): Api;
  /** Main station only. */
  needsSetup?(): Promise<boolean>;
  setup?(input: SetupInput): Promise<void>;
  supportChallenge?(): Promise<SupportChallenge>;
  supportSignIn?(challenge: SupportChallenge, reply: string): Promise<Actor>;
  /** Main station only: sends the daily summaries now and every 10 minutes; gives the stop function. */
  startDailySummary?(): () => void;
  /** Tells the other side that the user signed out (failures ignored by the caller). */
  signOut?(): Promise<void>;
  /** Main station only: backups, restores and snapshots as this user. */
  localTools?(user: Actor): LocalTools;
}

export function mainStation(db: Database, clock: () => Date = () => new Date()): Station {
  const own = makeStationApi(db, clock);
  return {
    clock,
    signIn: (username, password) => own.signIn({ username, password }),
    apiFor: (user) => makeApi(db, user, clock),
    needsSetup: () => own.needsSetup(),
    setup: async (input) => {
      await own.setupFirstManager(input);
    },
    supportChallenge: () => own.supportChallenge(),
    supportSignIn: (challenge, reply) => own.supportSignIn({ challenge, reply }),
    startDailySummary: () => startDailySummary(own),
    localTools: (user) => localTools(db, user, clock),
  };
}
