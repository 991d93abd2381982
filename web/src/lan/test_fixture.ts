// A main station for the LAN tests: a migrated database with every operation,
// a manager, a cashier and a product, a clock the tests move, and its LanHost.
import "../api";
import type { Actor } from "../core/base";
import { openDatabase, runMigrations } from "../core/db";
import type { Database } from "../core/db/types";
import { dispatch, dispatchStation } from "../core/ops";
import { hashPassword } from "../services/users";
import { LanHost, type LanAnswer } from "./lan_host";

export const START = Date.parse("2025-03-01T08:00:00.000Z");
export const PASSWORDS = { mona: "mona-pass-1", karim: "karim-pass-1" } as const;

// Hashing is the slow part of a fixture: once per test file.
let hashes: Promise<Record<keyof typeof PASSWORDS, string>> | undefined;
function passwordHashes() {
  hashes ??= (async () => ({ mona: await hashPassword(PASSWORDS.mona), karim: await hashPassword(PASSWORDS.karim) }))();
  return hashes;
}

export interface Station {
  db: Database;
  host: LanHost;
  manager: Actor;
  cashier: Actor;
  productId: number;
  /** Milliseconds since the epoch that the page's clock shows. */
  now: number;
  clock: () => Date;
  /** Sends one request as a device would, from `peer` (a network address; one for every test device by default). */
  request(device: string, session: string, op: string, arg?: unknown, peer?: string): Promise<LanAnswer>;
  /** Pairs a new device with a fresh code and gives its token. */
  pair(name?: string): Promise<string>;
  /** Pairs (unless a device token is given) and signs in; gives both tokens. */
  signIn(username?: keyof typeof PASSWORDS, device?: string): Promise<{ device: string; session: string }>;
  /** Runs an operation on the main station itself. */
  call(name: string, arg?: unknown, actor?: Actor): Promise<any>;
  /** Runs one of the main station's own operations (its sign-in, say). */
  station(name: string, arg?: unknown): Promise<any>;
  count(table: string, where?: string): Promise<number>;
}

async function addUser(db: Database, username: keyof typeof PASSWORDS, role: Actor["role"], hash: string): Promise<Actor> {
  const { lastId } = await db.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES (?, ?, ?, ?)",
    [username, username.toUpperCase(), hash, role],
  );
  return { id: lastId, username, display_name: username.toUpperCase(), role, active: 1 };
}

export async function openStation(): Promise<Station> {
  const db = await openDatabase();
  await runMigrations(db);
  const hashed = await passwordHashes();
  const manager = await addUser(db, "mona", "manager", hashed.mona);
  const cashier = await addUser(db, "karim", "cashier", hashed.karim);
  const station: Station = {
    db,
    manager,
    cashier,
    productId: 0,
    now: START,
    clock: () => new Date(station.now),
    host: undefined as unknown as LanHost,
    request: (device, session, op, arg, peer = "10.0.0.20") =>
      station.host.handle(device, session, JSON.stringify({ op, arg }), undefined, peer),
    pair: async (name = "Till 2") => {
      const { code } = station.host.newPairCode();
      const [status, answer] = await station.request("", "", "pair", { code, name });
      if (status !== 200 || !answer.ok) throw new Error(`pairing failed: ${JSON.stringify(answer)}`);
      return (answer.ok as { token: string }).token;
    },
    signIn: async (username = "karim", device) => {
      device ??= await station.pair();
      const [, answer] = await station.request(device, "", "login", { username, password: PASSWORDS[username] });
      const session = (answer.ok as { session?: string } | undefined)?.session;
      if (!session) throw new Error(`sign-in failed: ${JSON.stringify(answer)}`);
      return { device, session };
    },
    call: (name, arg, actor = manager) => dispatch(db, { actor, clock: station.clock, local: true }, name, arg),
    station: (name, arg) => dispatchStation(db, station.clock, name, arg),
    count: async (table, where = "1") =>
      (await db.get<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`))!.n,
  };
  station.host = new LanHost(db, station.clock, () => {});
  const product = await station.call("createProduct", { name: "Tea", price_sell: 1000, vat_rate: 0, opening_qty: 10_000 });
  station.productId = product.id;
  return station;
}
