// Small form pieces shared by the sign-in frame and the dialogs.
import { useId, type InputHTMLAttributes, type ReactNode } from "react";

export function Field({
  label,
  hint,
  ltr,
  ...input
}: { label: string; hint?: string; ltr?: boolean } & InputHTMLAttributes<HTMLInputElement>) {
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input id={id} dir={ltr ? "ltr" : undefined} className={ltr ? "ltr-input" : undefined} {...input} />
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
