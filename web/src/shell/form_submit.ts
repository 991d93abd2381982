// The submit of a sign-in frame form: one attempt at a time, its failure shown
// on the form, and the button kept busy once the screen is on its way out.
import { useState, type FormEvent } from "react";
import { useTexts } from "./language";

export interface FormSubmit {
  busy: boolean;
  error: string;
  setError: (text: string) => void;
  submit: (event: FormEvent) => Promise<void>;
}

export interface FormSubmitOptions {
  /** Checked before working: false ignores the submit, a text refuses it with that text. */
  ready?: () => boolean | string;
  /** Runs after a refused or failed attempt (to clear a password, say). */
  onFailed?: () => void;
}

/**
 * `work` returns true when it is done (the caller moves on to another screen)
 * or false after setting its own error; what it throws is shown as the error.
 */
export function useFormSubmit(work: () => Promise<boolean>, { ready, onFailed }: FormSubmitOptions = {}): FormSubmit {
  const { errText } = useTexts();
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const verdict = ready ? ready() : true;
    if (verdict !== true) {
      if (verdict !== false) setError(verdict);
      return;
    }
    setBusy(true);
    setError("");
    try {
      if (await work()) return;
    } catch (err) {
      setError(errText(err));
    }
    onFailed?.();
    setBusy(false);
  };

  return { busy, error, setError, submit };
}
