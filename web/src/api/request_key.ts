// The caller's side of request keys: one random 128-bit id per request that
// creates something, kept and sent again until an answer arrives.
import { CONTRACT, type OpName } from "./contract";

/** A new request key: 16 random bytes as 32 hexadecimal digits. */
export function newRequestKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** Whether the operation takes a request key. */
export function takesRequestKey(name: string): boolean {
  return Object.hasOwn(CONTRACT, name) && CONTRACT[name as OpName].keyed === true;
}
