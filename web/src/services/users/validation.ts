// Rules for user names, passwords and display names.
import { AppError } from "../../core/base";

export const MIN_PASSWORD = 8;
export const MAX_PASSWORD = 128;

// Letters of any script and decimal digits of any script (not ², ½ or ①).
const USERNAME = /^[\p{L}\p{Nd}._-]{3,32}$/u;

/** The trimmed user name, or "username_invalid". */
export function validUsername(value: unknown): string {
  const name = typeof value === "string" ? value.trim() : "";
  if (!USERNAME.test(name)) throw new AppError("username_invalid");
  return name;
}

/** The password when it has 8 to 128 characters, else "password_short" {min: 8}. */
export function validPassword(value: unknown): string {
  const length = typeof value === "string" ? Array.from(value).length : 0;
  if (length < MIN_PASSWORD || length > MAX_PASSWORD) {
    throw new AppError("password_short", { min: MIN_PASSWORD });
  }
  return value as string;
}

/** The trimmed display name, or the user name when it is empty. */
export function displayNameOr(value: unknown, username: string): string {
  const name = typeof value === "string" ? value.trim() : "";
  return name === "" ? username : name;
}
