// The error text rule: an application error shows `errors.<code>` with its
// parameters; a code the catalogue lacks shows as the bare code; any other
// failure goes to the developer console and shows the generic text.
import type { i18n as I18n } from "i18next";
import { translate, type Values } from "./i18n";

export interface CodedError {
  code: string;
  params?: Values;
}

/** An application error, from the core or relayed from the main station. */
export function isAppError(err: unknown): err is CodedError {
  return (
    typeof err === "object" &&
    err !== null &&
    (err as { name?: unknown }).name === "AppError" &&
    typeof (err as { code?: unknown }).code === "string"
  );
}

export function errorText(instance: I18n, err: unknown): string {
  if (isAppError(err)) {
    const key = `errors.${err.code}`;
    if (!instance.exists(key)) return err.code;
    return translate(instance, key, err.params ?? {});
  }
  console.error(err);
  return translate(instance, "errors.unknown");
}
