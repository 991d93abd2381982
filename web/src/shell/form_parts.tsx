// Small form pieces shared by the sign-in frame and the dialogs.
import { useId, useState, type ChangeEvent, type InputHTMLAttributes, type ReactNode } from "react";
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

export function CheckBox({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="check-row">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function TextArea({ label, value, onChange }: { label: string; value: string; onChange: (e: ChangeEvent<HTMLTextAreaElement>) => void }) {
  const id = useId();
  return (
    <div className="field field-wide">
      <label htmlFor={id}>{label}</label>
      <textarea id={id} rows={3} value={value} onChange={onChange} />
    </div>
  );
}

export function Choice<T extends string>({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: T;
  options: readonly { value: T; label: string }[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value as T)}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </div>
  );
}
