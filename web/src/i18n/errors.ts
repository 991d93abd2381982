// The error text rule: an application error shows `errors.<code>` with its
// parameters; a code the catalogue lacks shows as the bare code; any other
// failure goes to the developer console and shows the generic text.
import type { i18n as I18n } from "i18next";
import { isAppError } from "../core/base/errors";
import { translate, type Values } from "./i18n";

export { isAppError };

export function errorText(instance: I18n, err: unknown): string {
  if (isAppError(err)) {
    const key = `errors.${err.code}`;
    if (!instance.exists(key)) return err.code;
    return translate(instance, key, (err.params ?? {}) as Values);
  }
  console.error(err);
  return translate(instance, "errors.unknown");
}
