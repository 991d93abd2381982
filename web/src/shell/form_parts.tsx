// Small form pieces shared by the sign-in frame and the dialogs.
import { useId, useState, type InputHTMLAttributes, type ReactNode } from "react";
import { CHECKED_HERE, validityKey } from "./form_checks";
import { useTexts } from "./language";

/** A labelled input; a value the form refuses is explained under it in the interface language. */
export function Field({
  label,
  hint,
  ltr,
  onInput,
  ...input
}: { label: string; hint?: string; ltr?: boolean } & InputHTMLAttributes<HTMLInputElement>) {
  const id = useId();
  const { t } = useTexts();
  const [problem, setProblem] = useState("");
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        dir={ltr ? "ltr" : undefined}
        className={ltr ? "ltr-input" : undefined}
        aria-invalid={problem ? true : undefined}
        aria-describedby={problem ? `${id}-problem` : undefined}
        {...{ [CHECKED_HERE]: "" }}
        onInvalid={(event) => {
          event.preventDefault();
          setProblem(t(validityKey(event.currentTarget)));
        }}
        onInput={(event) => {
          setProblem("");
          onInput?.(event);
        }}
        {...input}
      />
      {problem && (
        <small id={`${id}-problem`} className="field-problem" role="alert">
          {problem}
        </small>
      )}
      {hint && <small className="hint">{hint}</small>}
    </div>
  );
}

export function FormError({ children }: { children: ReactNode }) {
  if (!children) return null;
  return (
    <p className="form-error" role="alert">
      {children}
    </p>
  );
}

export function Spinner() {
  return <span className="spinner" aria-hidden="true" />;
}
