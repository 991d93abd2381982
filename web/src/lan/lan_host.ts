// The main station's side of the LAN relay: every request a device sent to
// "/api" comes here, is checked for its device and session, and is either
// answered here (pair, login, logout) or run as a core operation for the
// session's user. Sessions and the pairing code live in this page's memory
// only, so a reload of the main window signs every LAN user out.
import { AppError, isAppError } from "../core/base";
import { guardedHandle } from "../core/db/guarded_handle";
import type { Database } from "../core/db/types";
import { dispatch } from "../core/ops";
import { timestamp } from "../core/units";
import { addDevice, auditDeviceSignOut, markDeviceSeen, pairedDeviceOf } from "../services/devices";
import { activeUserWithStamp, signInOn, type SignInResult } from "../services/users";
import { DeviceLockout } from "./device_lockout";
import { makeToken, tokenHash } from "./tokens";

export const PAIR_CODE_TTL_MS = 10 * 60_000;
/** Wrong codes one address may send for one pairing code before it waits. */
export const PAIR_TRIES_PER_ADDRESS = 5;
export const PAIR_WAIT_MS = 60_000;
export const SESSION_IDLE_MS = 30 * 60_000;
export const SESSION_MAX_MS = 14 * 60 * 60_000;
export const PAIR_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
/** Live sessions kept per device; a device that reloads or opens tabs leaves one behind each time. */
export const MAX_SESSIONS_PER_DEVICE = 8;
/** A larger body is decoded only once its device is known. */
export const LARGE_BODY = 64 * 1024;
/** A request that waited longer than this before its work could start is refused, not run. */
export const LAN_LATE_MS = 20_000;

const MAX_OP_LENGTH = 40;
const MIN_DEVICE_TOKEN = 40;
const MAX_DEVICE_NAME = 40;

export type LanAnswer = [status: number, answer: Record<string, unknown>];

/** One request as the host relayed it. */
export interface LanRequest {
  device: string;
  session: string;
  /** An upper bound of the body's length, known without decoding it. */
  bodySize: number;
  readBody(): string;
  /** When the host posted the request (ms since the epoch), if known. */
  posted?: number;
  /** The device's network address, as the host saw it ("" when unknown). */
  peer?: string;
}

interface PairingCode {
  code: string;
  expires: number;
  /**
   * Wrong codes by the address that sent them. Only the sender waits: a
   * stranger's guesses never spend the owner's code.
   */
  guesses: Map<string, { wrong: number; waitUntil: number }>;
}

interface Session {
  userId: number;
  deviceId: number;
  started: number;
  last: number;
  /** The password the session was opened with; a change ends the session. */
  stamp: string;
}

/** A request that is not one: bad JSON, no operation, or a relay message that does not decode. */
export const INVALID_ANSWER: LanAnswer = [400, { error: "invalid" }];
const DEVICE_REFUSED: LanAnswer = [401, { error: "device" }];
const SESSION_EXPIRED: LanAnswer = [401, { error: "session_expired" }];
const BUSY: LanAnswer = [503, { error: "lan_busy" }];
const UNKNOWN: LanAnswer = [500, { error: "unknown" }];

/** Raised when a request's work would start too late; answered as "lan_busy". */
class LateRequest extends Error {}

/** Raised inside a sign-in whose device was unpaired meanwhile; rolls it back. */
class DeviceGone extends Error {}

/** Refused while the sending address waits after too many wrong codes. */
function pairWait(ms: number): AppError {
  return new AppError("pair_wait", { seconds: Math.ceil(ms / 1000) });
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function textUpTo(value: unknown, max: number): string | undefined {
  return typeof value === "string" && value.length <= max ? value : undefined;
}

/**
 * The handle, with every transaction refused once `deadline` has passed when
 * it starts: checked under the lock, right before the work, since the request
 * may have queued behind a long operation while its device was told it failed.
 */
function withDeadline(db: Database, deadline: number, now: () => number): Database {
  return guardedHandle(db, () => {
    if (now() > deadline) throw new LateRequest();
  });
}

export class LanHost {
  private pairing: PairingCode | undefined;
  private readonly sessions = new Map<string, Session>();
  /** Failed LAN sign-ins by device and user: they lock that user on that device only. */
  private readonly lockout = new DeviceLockout();

  constructor(
    private readonly db: Database,
    private readonly clock: () => Date = () => new Date(),
    private readonly log: (message: string, error: unknown) => void = (message, error) =>
      console.error(message, error),
  ) {}

  private now(): number {
    return this.clock().getTime();
  }

  /** One request with its body as text; never fails. */
  handle(device: string, session: string, body: string, posted?: number, peer?: string): Promise<LanAnswer> {
    const text = typeof body === "string" ? body : "";
    return this.handleRequest({ device, session, bodySize: text.length, readBody: () => text, posted, peer });
  }

  /** One relayed request; never fails. */
  async handleRequest(request: LanRequest): Promise<LanAnswer> {
    try {
      return await this.answer(request);
    } catch (error) {
      if (error instanceof LateRequest) return BUSY;
      this.log("lan: request failed", error);
      return UNKNOWN;
    }
  }

  /** Makes a new pairing code, replacing any earlier one. */
  newPairCode(): { code: string; expires: number } {
    const bytes = crypto.getRandomValues(new Uint8Array(8));
    const code = Array.from(bytes, (b) => PAIR_ALPHABET[b % PAIR_ALPHABET.length]).join("");
    const expires = this.now() + PAIR_CODE_TTL_MS;
    this.pairing = { code, expires, guesses: new Map() };
    return { code, expires };
  }

  /** The pairing code that can still pair a device, or null once it is used or expired. */
  currentPairCode(): { code: string; expires: number } | null {
    const pending = this.pairing;
    if (pending === undefined || this.now() > pending.expires) return null;
    return { code: pending.code, expires: pending.expires };
  }

  /** Ends every session of that device at once. */
  dropDevice(deviceId: number): void {
    for (const [token, session] of this.sessions) {
      if (session.deviceId === deviceId) this.sessions.delete(token);
    }
    this.lockout.forget(deviceId);
  }

  /** Live sessions of a device (for the sweep and its tests). */
  sessionCount(deviceId: number): number {
    let count = 0;
    for (const session of this.sessions.values()) if (session.deviceId === deviceId) count++;
    return count;
  }

  private async answer(request: LanRequest): Promise<LanAnswer> {
    const db =
      request.posted === undefined
        ? this.db
        : withDeadline(this.db, request.posted + LAN_LATE_MS, () => this.now());

    // Pairing and sign-in bodies are tiny: a large body from an unknown
    // device is refused before any of it is decoded.
    let deviceId: number | undefined;
    if (request.bodySize > LARGE_BODY) {
      deviceId = await this.findDevice(request.device);
      if (deviceId === undefined) return DEVICE_REFUSED;
    }

    let body: unknown;
    try {
      body = JSON.parse(request.readBody());
    } catch {
      return INVALID_ANSWER;
    }
    if (!isRecord(body)) return INVALID_ANSWER;
    const op = body.op;
    if (typeof op !== "string" || op.length === 0 || op.length > MAX_OP_LENGTH) return INVALID_ANSWER;
    const arg = body.arg;

    try {
      if (op === "pair") return [200, { ok: await this.pair(db, arg, request.peer ?? "") }];

      deviceId ??= await this.findDevice(request.device);
      if (deviceId === undefined) return DEVICE_REFUSED;

      if (op === "login") return await this.login(db, deviceId, arg);

      const token = request.session;
      const session = this.liveSession(token, deviceId);
      if (session === undefined) return SESSION_EXPIRED;

      if (op === "logout") {
        this.sessions.delete(token);
        const from = deviceId;
        await db.tx((q) => auditDeviceSignOut(q, session.userId, from));
        return [200, { ok: null }];
      }

      // The user is read again for every request: disabled, turned into the
      // support account or given a new password since sign-in ends the session.
      const current = await activeUserWithStamp(this.db, session.userId);
      if (current === undefined || current.user.role === "admin" || current.stamp !== session.stamp) {
        this.sessions.delete(token);
        return SESSION_EXPIRED;
      }
      session.last = this.now();
      let result: unknown;
      try {
        result = await dispatch(db, { actor: current.user, clock: this.clock }, op, arg);
      } catch (error) {
        // The user was disabled between the check above and the operation.
        if (isAppError(error) && error.code === "session_expired") {
          this.sessions.delete(token);
          return SESSION_EXPIRED;
        }
        throw error;
      }
      if (op === "changeOwnPassword") {
        // The session that changed the password stays; the user's others end.
        session.stamp = (await activeUserWithStamp(this.db, session.userId))?.stamp ?? "";
      }
      return [200, result === undefined ? {} : { ok: result }];
    } catch (error) {
      if (isAppError(error)) return [200, { error: error.code, params: error.params ?? {} }];
      throw error;
    }
  }

  /** The paired device of a token, or nothing. */
  private async findDevice(token: string): Promise<number | undefined> {
    if (typeof token !== "string" || token.length < MIN_DEVICE_TOKEN) return undefined;
    const hash = await tokenHash(token);
    return pairedDeviceOf(this.db, hash);
  }

  /** The session of `token` if it is live for this device; an unusable one is removed. */
  private liveSession(token: string, deviceId: number): Session | undefined {
    const session = this.sessions.get(token);
    if (session === undefined) return undefined;
    if (session.deviceId !== deviceId || this.expired(session, this.now())) {
      // Shown by another device it is also gone for its own.
      this.sessions.delete(token);
      return undefined;
    }
    return session;
  }

  private expired(session: Session, now: number): boolean {
    return now - session.last > SESSION_IDLE_MS || now - session.started > SESSION_MAX_MS;
  }

  private async pair(db: Database, arg: unknown, peer: string): Promise<{ token: string }> {
    const input = isRecord(arg) ? arg : {};
    const code = textUpTo(input.code, 20)?.toUpperCase().replace(/[\s-]/g, "");
    const name = textUpTo(input.name, 100)?.trim() ?? "";
    // Counted in characters, as the table's check counts them.
    const nameLength = [...name].length;
    if (nameLength === 0 || nameLength > MAX_DEVICE_NAME) throw new AppError("invalid");

    // From here to forgetting the code nothing waits, so one code pairs one device.
    const pending = this.pairing;
    if (pending === undefined || this.now() > pending.expires) {
      this.pairing = undefined;
      throw new AppError("pair_invalid");
    }
    const now = this.now();
    const guesses = pending.guesses.get(peer) ?? { wrong: 0, waitUntil: 0 };
    // While it waits even the right code is refused, or the wait would tell it.
    if (guesses.waitUntil > now) throw pairWait(guesses.waitUntil - now);
    if (code !== pending.code) {
      guesses.wrong += 1;
      pending.guesses.set(peer, guesses);
      if (guesses.wrong < PAIR_TRIES_PER_ADDRESS) throw new AppError("pair_invalid");
      guesses.wrong = 0;
      guesses.waitUntil = now + PAIR_WAIT_MS;
      throw pairWait(PAIR_WAIT_MS);
    }
    this.pairing = undefined;

    const token = makeToken();
    const hash = await tokenHash(token);
    const createdAt = timestamp(this.clock());
    await db.tx((q) => addDevice(q, name, hash, createdAt));
    return { token };
  }

  private async login(db: Database, deviceId: number, arg: unknown): Promise<LanAnswer> {
    const input = isRecord(arg) ? arg : {};
    const username = textUpTo(input.username, 100) ?? "";
    const password = textUpTo(input.password, 200) ?? "";
    if (username === "" || password === "") throw new AppError("invalid");

    let outcome: { result: SignInResult; stamp?: string };
    try {
      outcome = await db.tx(async (q) => {
        const signedIn = await signInOn(q, this.clock, username, password, this.lockout.of(deviceId));
        if (signedIn.result.ok) {
          if (!(await markDeviceSeen(q, deviceId, timestamp(this.clock())))) throw new DeviceGone();
        }
        return signedIn;
      });
    } catch (error) {
      if (error instanceof DeviceGone) return DEVICE_REFUSED;
      throw error;
    }
    const { result, stamp } = outcome;
    if (!result.ok) return [200, { ok: result }];

    const now = this.now();
    const token = makeToken();
    this.sweep(now);
    this.sessions.set(token, { userId: result.user.id, deviceId, started: now, last: now, stamp: stamp ?? "" });
    this.keepNewest(deviceId, token);
    return [200, { ok: { ...result, session: token } }];
  }

  /** Drops every expired session. */
  private sweep(now: number): void {
    for (const [token, session] of this.sessions) {
      if (this.expired(session, now)) this.sessions.delete(token);
    }
  }

  /** Keeps the device's most recently used sessions, the new one always among them. */
  private keepNewest(deviceId: number, fresh: string): void {
    const others = [...this.sessions].filter(([token, s]) => s.deviceId === deviceId && token !== fresh);
    const excess = others.length + 1 - MAX_SESSIONS_PER_DEVICE;
    if (excess <= 0) return;
    others.sort(([, a], [, b]) => a.last - b.last || a.started - b.started);
    for (const [token] of others.slice(0, excess)) this.sessions.delete(token);
  }
}
