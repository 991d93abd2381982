// The client of a LAN device: every operation is one POST to the main
// station's "/api", and every answer becomes the operation's result or its
// application error. The device token survives reloads in local storage; the
// session token lives in this page's memory only.
import { AppError, isAppError } from "../core/base";
import type { Api } from "../api";
import { newRequestKey, takesRequestKey } from "../api/request_key";
import { hostBridge } from "../core/persist/host_bridge";
import type { SignInResult } from "../services/users";

export const DEVICE_TOKEN_KEY = "qantel.device";

/** True when the page runs outside the host and was loaded over https. */
export function isLanClient(protocol: string = globalThis.location?.protocol ?? ""): boolean {
  return hostBridge() === undefined && protocol === "https:";
}

/**
 * The waits before each new try of a creating operation whose answer was lost
 * ("network", "lan_busy"); it goes again with the same request key, so the
 * main station answers the first result if it was recorded after all.
 */
export const RETRY_DELAYS_MS = [250, 500, 1000, 2000, 4000] as const;

const ANSWER_LOST = new Set(["network", "lan_busy"]);

export interface DeviceClientOptions {
  /** Waits between the tries of a creating operation. */
  sleep?: (ms: number) => Promise<void>;
  fetch?: typeof fetch;
  storage?: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  /** The main station's "/api" address; the page's own origin by default. */
  url?: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// Names that JavaScript itself looks up on objects; they are no operations.
const NOT_OPERATIONS = new Set(["then", "toJSON"]);

export class DeviceClient {
  private session = "";
  private signedOut: (() => void) | undefined;
  private readonly fetch: typeof fetch;
  private readonly storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  private readonly url: string;
  private readonly sleep: (ms: number) => Promise<void>;

  /** The remote operation set: api.<name>(arg) runs on the main station. */
  readonly remoteApi: Api;

  constructor(options: DeviceClientOptions = {}) {
    this.fetch = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.storage = options.storage ?? globalThis.localStorage;
    this.url = options.url ?? "/api";
    this.sleep = options.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    this.remoteApi = new Proxy({} as Api, {
      get: (_target, name) =>
        typeof name === "string" && !NOT_OPERATIONS.has(name)
          ? (arg?: unknown) => this.callMainStation(name, arg)
          : undefined,
      has: (_target, name) => typeof name === "string" && !NOT_OPERATIONS.has(name),
    });
  }

  isPaired(): boolean {
    return !!this.storage.getItem(DEVICE_TOKEN_KEY);
  }

  /** The shell's callback for when the main station ends the session. */
  onSignedOut(callback: () => void): void {
    this.signedOut = callback;
  }

  callMainStation(op: string, arg?: unknown): Promise<any> {
    return takesRequestKey(op) && isRecord(arg) ? this.sendUntilAnswered(op, arg) : this.send(op, arg, this.session);
  }

  /**
   * A creating operation, with the caller's request key or a new one, sent
   * again with that key while its answer is lost, a few times; then the error
   * reaches the caller, who may send it again with the same key.
   */
  private async sendUntilAnswered(op: string, arg: Record<string, unknown>): Promise<unknown> {
    const keyed = typeof arg.requestKey === "string" ? arg : { ...arg, requestKey: newRequestKey() };
    for (let attempt = 0; ; attempt++) {
      try {
        return await this.send(op, keyed, this.session);
      } catch (error) {
        if (!(isAppError(error) && ANSWER_LOST.has(error.code)) || attempt >= RETRY_DELAYS_MS.length) throw error;
        await this.sleep(RETRY_DELAYS_MS[attempt]);
      }
    }
  }

  async pairDevice(code: string, name: string): Promise<void> {
    const result = await this.callMainStation("pair", { code, name });
    const token = isRecord(result) ? result.token : undefined;
    if (typeof token !== "string" || token === "") throw new AppError("unknown");
    this.storage.setItem(DEVICE_TOKEN_KEY, token);
  }

  async deviceSignIn(username: string, password: string): Promise<SignInResult> {
    const result = (await this.callMainStation("login", { username, password })) as
      | (SignInResult & { session?: unknown })
      | undefined;
    if (!isRecord(result)) throw new AppError("unknown");
    if (result.ok === true && typeof result.session === "string") {
      this.session = result.session;
      return { ok: true, user: result.user };
    }
    return result;
  }

  /** Forgets the session at once; the main station is told if it can be reached. */
  async deviceSignOut(): Promise<void> {
    const session = this.session;
    this.session = "";
    // Nobody signed in (or the main station already ended it): nothing to tell.
    if (session === "") return;
    try {
      await this.send("logout", undefined, session);
    } catch {
      // Signed out on this device all the same.
    }
  }

  private async send(op: string, arg: unknown, session: string): Promise<unknown> {
    const device = this.storage.getItem(DEVICE_TOKEN_KEY) ?? "";
    let response: Response;
    try {
      response = await this.fetch(this.url, {
        method: "POST",
        headers: { "content-type": "application/json", "x-device": device, "x-session": session },
        body: JSON.stringify({ op, arg }),
        cache: "no-store",
        credentials: "omit",
      });
    } catch {
      throw new AppError("network");
    }
    let answer: unknown;
    try {
      answer = await response.json();
    } catch {
      answer = undefined;
    }
    // An empty or foreign answer (404, 405, a proxy's page) means the main station was not reached.
    if (!isRecord(answer)) answer = { error: "network" };
    const reply = answer as Record<string, unknown>;
    if (response.status === 401) this.refused(reply.error === "device", device, session);
    if (typeof reply.error === "string") {
      throw new AppError(reply.error, isRecord(reply.params) ? reply.params : {});
    }
    return reply.ok;
  }

  /**
   * The main station refused the credentials this request carried. A newer
   * session or token (a sign-in or pairing meanwhile) is left alone.
   */
  private refused(deviceRefused: boolean, device: string, session: string): void {
    const currentSession = session === this.session;
    if (currentSession) this.session = "";
    const currentToken = deviceRefused && this.storage.getItem(DEVICE_TOKEN_KEY) === device;
    if (currentToken) this.storage.removeItem(DEVICE_TOKEN_KEY);
    if (currentSession || currentToken) this.signedOut?.();
  }
}

let pageClient: DeviceClient | undefined;

/** This page's client, made on first use. */
export function deviceClient(): DeviceClient {
  pageClient ??= new DeviceClient();
  return pageClient;
}

export const isPaired = (): boolean => deviceClient().isPaired();
export const onSignedOut = (callback: () => void): void => deviceClient().onSignedOut(callback);
export const callMainStation = (op: string, arg?: unknown): Promise<any> => deviceClient().callMainStation(op, arg);
export const pairDevice = (code: string, name: string): Promise<void> => deviceClient().pairDevice(code, name);
export const deviceSignIn = (username: string, password: string): Promise<SignInResult> =>
  deviceClient().deviceSignIn(username, password);
export const deviceSignOut = (): Promise<void> => deviceClient().deviceSignOut();
