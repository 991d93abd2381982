// What each key of the on-screen keyboard does to its target field, at the
// caret. Values are written through the element's own setter and announced
// with an input event, so React and every screen see ordinary typing.
import { isTextField, type TextField } from "./fields";

function setValue(field: TextField, value: string): void {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** The selection, or the end of the text where the field has no caret (number, email). */
function selection(field: TextField): [number, number] {
  const end = field.value.length;
  try {
    const start = field.selectionStart;
    const stop = field.selectionEnd;
    if (start === null || stop === null) return [end, end];
    return [Math.min(start, stop), Math.max(start, stop)];
  } catch {
    return [end, end];
  }
}

function placeCaret(field: TextField, at: number): void {
  try {
    field.setSelectionRange(at, at);
  } catch {
    // Fields without a caret keep the browser's own.
  }
}

/** Types `text` in place of the selection; the caret follows it. */
export function typeText(field: TextField, text: string): void {
  const [start, end] = selection(field);
  setValue(field, field.value.slice(0, start) + text + field.value.slice(end));
  placeCaret(field, start + text.length);
}

/** Deletes the selection, or the character before the caret. */
export function backspace(field: TextField): void {
  const [start, end] = selection(field);
  if (start !== end) {
    setValue(field, field.value.slice(0, start) + field.value.slice(end));
    placeCaret(field, start);
  } else if (start > 0) {
    // One user-perceived character: a surrogate pair counts as one.
    const before = Array.from(field.value.slice(0, start));
    before.pop();
    const head = before.join("");
    setValue(field, head + field.value.slice(end));
    placeCaret(field, head.length);
  }
}

export function clearField(field: TextField): void {
  setValue(field, "");
}

/** Sends Enter to the field; unless someone cancelled it, an input submits its form. */
export function pressEnter(field: TextField): void {
  const event = new KeyboardEvent("keydown", { key: "Enter", code: "Enter", bubbles: true, cancelable: true });
  const go = field.dispatchEvent(event);
  if (go && field instanceof HTMLInputElement && field.form) field.form.requestSubmit();
}

/** Focuses the next text-like field inside the same dialog (or the page), wrapping to the first. */
export function focusNext(field: TextField): TextField | null {
  const scope: ParentNode = field.closest("[role=dialog]") ?? field.ownerDocument;
  const fields = Array.from(scope.querySelectorAll("input, textarea")).filter(isTextField);
  if (fields.length === 0) return null;
  const next = fields[(fields.indexOf(field) + 1) % fields.length];
  next.focus();
  return next;
}
