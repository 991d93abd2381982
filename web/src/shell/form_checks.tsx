// The browser's own validation bubbles speak the browser's language, not the
// interface's: they are never shown. A field drawn with `Field` shows the
// catalogue's text under itself; any other control falls back to a toast.
import { useEffect } from "react";
import { useTexts } from "./language";
import { useToast } from "./toast_host";

/** Marks a control whose own component shows its validation message. */
export const CHECKED_HERE = "data-checked-here";

type Checked = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

/** The catalogue key for what is wrong with `control`. */
export function validityKey(control: Checked): string {
  const validity = control.validity;
  if (validity.valueMissing) return "common.required";
  if (validity.typeMismatch && control.type === "email") return "errors.email_invalid";
  return "errors.invalid";
}

/** Page-wide: no bubble ever; the first refused control of a submit gets the focus. */
export function FormChecks() {
  const { t } = useTexts();
  const toast = useToast();
  useEffect(() => {
    let firstAt = -Infinity;
    const onInvalid = (event: Event) => {
      const control = event.target as Checked;
      event.preventDefault();
      // One submit reports every refused control at once: only the first takes focus.
      const now = performance.now();
      const first = now - firstAt > 100;
      if (first) {
        firstAt = now;
        control.focus?.();
        if (!control.hasAttribute(CHECKED_HERE)) toast(t(validityKey(control)), "error");
      }
    };
    document.addEventListener("invalid", onInvalid, true);
    return () => document.removeEventListener("invalid", onInvalid, true);
  }, [t, toast]);
  return null;
}
