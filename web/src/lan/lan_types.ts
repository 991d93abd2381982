// What the LAN tools answer.

/** What `lan_start` answers: the listener's addresses and the CA fingerprint. */
export interface LanInfo {
  urls: string[];
  fingerprint: string;
}

/** A pairing code and when it stops working (ms since the epoch). */
export interface PairCode {
  code: string;
  expires: number;
}
