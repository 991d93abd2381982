// Which fields the on-screen keyboard serves, and in which mode it opens.

export type TextField = HTMLInputElement | HTMLTextAreaElement;
export type KeyboardMode = "num" | "en" | "ar";

const TEXT_TYPES = new Set(["text", "search", "password", "number", "tel", "email", ""]);

export function isTextField(el: unknown): el is TextField {
  if (!(el instanceof HTMLElement)) return false;
  const ok =
    el instanceof HTMLTextAreaElement ||
    (el instanceof HTMLInputElement && TEXT_TYPES.has((el.getAttribute("type") ?? "").toLowerCase()));
  return ok && !(el as TextField).readOnly && !(el as TextField).disabled;
}

/** The field a pointer-down hit: the field itself, or the field of the label it is in. */
export function fieldOf(target: EventTarget | null): TextField | null {
  if (!(target instanceof Element)) return null;
  if (isTextField(target)) return target;
  const label = target.closest("label");
  const control = label?.control ?? null;
  return isTextField(control) ? control : null;
}

export function modeFor(field: TextField, lang: "ar" | "en"): KeyboardMode {
  const type = (field.getAttribute("type") ?? "").toLowerCase();
  const inputMode = (field.getAttribute("inputmode") ?? "").toLowerCase();
  if (type === "number" || type === "tel" || ["numeric", "decimal", "tel"].includes(inputMode)) return "num";
  // A field marked lang="en" takes Latin text in both interfaces (codes, replies).
  if (type === "password" || type === "email" || field.lang === "en" || lang === "en") return "en";
  return "ar";
}
