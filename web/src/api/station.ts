// Where sign-in and operations go: the local database on the main station.
// A LAN device supplies the same shape through its client.
import type { Actor } from "../core/base";
import type { Database } from "../core/db/types";
import { onOperationDone } from "../core/ops/dispatch";
import { backupCopies } from "../core/persist/backup_copies";
import { hostBridge } from "../core/persist/host_bridge";
import { mailSummary } from "./mail_tools";
import { startDailySummary } from "../services/reports/daily_summary";
import type { SetupInput, SignInResult, SupportChallenge } from "../services/users";
import type { Api } from "./contract";
import { makeApi, makeStationApi } from "./local_api";

export type { SetupInput, SignInResult, SupportChallenge };

export interface Station {
  clock: () => Date;
  signIn(username: string, password: string): Promise<SignInResult>;
  /** The user's operations; `onActor` hears the user as the station reads it for each call, where it can. */
  apiFor(user: Actor, onActor?: (actor: Actor) => void): Api;
  /** Main station only. */
  needsSetup?(): Promise<boolean>;
  setup?(input: SetupInput): Promise<void>;
  /** Main station, before setup: the shop's backup file becomes its database; the caller then reloads. */
  restoreAtSetup?(file: Uint8Array, password: string): Promise<void>;
  supportChallenge?(): Promise<SupportChallenge>;
  supportSignIn?(challenge: SupportChallenge, reply: string): Promise<Actor>;
  /** Main station only: sends the daily summaries now and every 10 minutes; gives the stop function. */
  startDailySummary?(): () => void;
  /** Tells the other side that the user signed out (failures ignored by the caller). */
  signOut?(): Promise<void>;
  /** Main station only, inside the host: starts the LAN listener when the shop left LAN mode on. */
  resumeLan?(): Promise<void>;
  /** Main station inside the host: the automatic copies at the day's start and after each shift close. */
  startCopies?(): void;
}

export function mainStation(db: Database, clock: () => Date = () => new Date()): Station {
  const own = makeStationApi(db, clock);
  return {
    clock,
    signIn: (username, password) => own.signIn({ username, password }),
    apiFor: (user, onActor) => makeApi(db, user, clock, onActor),
    needsSetup: () => own.needsSetup(),
    setup: async (input) => {
      await own.setupFirstManager(input);
    },
    restoreAtSetup: (file, password) => own.restoreAtSetup({ file, password }),
    supportChallenge: () => own.supportChallenge(),
    supportSignIn: (challenge, reply) => own.supportSignIn({ challenge, reply }),
    startDailySummary: () =>
      startDailySummary(own, {
        // The shop's own account where one is set up (inside the host), else the report service.
        mail: hostBridge()
          ? async () => {
              const account = await own.mailAccount();
              return account && ((summary) => mailSummary(account, summary, clock()));
            }
          : undefined,
      }),
    resumeLan: () => own.resumeLan(),
    startCopies: () => {
      const copies = backupCopies();
      if (!copies) return;
      copies.start();
      onOperationDone((name) => name === "closeShift" && copies.afterShiftClose());
    },
  };
}
