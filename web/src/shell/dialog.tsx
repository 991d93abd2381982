// Dialogs: title, ✕, a body that scrolls beyond 70% of the window, a footer of
// buttons at the end side. Escape closes the top dialog and goes no further.
import { useEffect, useRef, type ReactNode } from "react";
import { useTexts } from "./language";

export type DialogSize = "sm" | "md" | "lg" | "xl";

const open: HTMLElement[] = [];

/** Whether any dialog is open: while one is, it owns the keyboard. */
export function isDialogOpen(): boolean {
  return open.length > 0;
}

const FIRST_FOCUS = 'input:not([type="checkbox"]):not([type="hidden"]), select, textarea, button[data-autofocus]';

export function Dialog({
  title,
  onClose,
  size = "md",
  footer,
  children,
}: {
  title: ReactNode;
  onClose: () => void;
  size?: DialogSize;
  footer?: ReactNode;
  children: ReactNode;
}) {
  const { t } = useTexts();
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const el = box.current!;
    open.push(el);
    const first = el.querySelector<HTMLElement>(FIRST_FOCUS);
    (first ?? el).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || open.at(-1) !== el) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      open.splice(open.indexOf(el), 1);
    };
  }, []);

  return (
    <div
      className="dialog-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={box} className={`dialog dialog-${size}`} role="dialog" aria-modal="true" tabIndex={-1}>
        <header className="dialog-head">
          <h2>{title}</h2>
          <button type="button" className="icon-btn" aria-label={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="dialog-body">{children}</div>
        {footer && <footer className="dialog-foot">{footer}</footer>}
      </div>
    </div>
  );
}
