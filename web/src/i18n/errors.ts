// The error text rule: an application error shows `errors.<code>` with its
// parameters (with its reason in words, when it gives one the catalogue
// knows); a code the catalogue lacks shows as the bare code; any other
// failure goes to the developer console and shows the generic text.
import type { i18n as I18n } from "i18next";
import { isAppError } from "../core/base/errors";
import { translate, type Values } from "./i18n";

export { isAppError };

export function errorText(instance: I18n, err: unknown): string {
  if (isAppError(err)) {
    const key = `errors.${err.code}`;
    if (!instance.exists(key)) return err.code;
    const params = (err.params ?? {}) as Values;
    // An error that says why: its reason, worded by `errors.<code>_reasons`, fills `errors.<code>_because`.
    const reasonKey = `${key}_reasons.${String(params.reason)}`;
    if (typeof params.reason === "string" && instance.exists(`${key}_because`) && instance.exists(reasonKey)) {
      return translate(instance, `${key}_because`, { ...params, reason: translate(instance, reasonKey, params) });
    }
    return translate(instance, key, params);
  }
  console.error(err);
  return translate(instance, "errors.unknown");
}
