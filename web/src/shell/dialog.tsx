// Dialogs: title, ✕, a body that scrolls beyond 70% of the window, a footer of
// buttons at the end side. Escape closes the top dialog and goes no further;
// Tab stays inside it, and closing it gives focus back to what opened it.
// A dialog holding edits (`dirty`) asks before they are discarded.
import { createContext, type ReactNode, useContext, useEffect, useId, useRef, useState } from "react";
import { pushEscapeLayer } from "./escape_layers";
import { useTexts } from "./language";

export type DialogSize = "sm" | "md" | "lg" | "xl";

const open: HTMLElement[] = [];

/** Whether any dialog is open: while one is, it owns the keyboard. */
export function isDialogOpen(): boolean {
  return open.length > 0;
}

const FIRST_FOCUS = 'input:not([type="checkbox"]):not([type="hidden"]), select, textarea, button[data-autofocus]';
const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

function focusables(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && el.getClientRects().length > 0,
  );
}

/** Escape in a search box that holds text clears the box instead of closing the dialog. */
function clearSearchBox(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLInputElement) || target.type !== "search" || target.value === "") return false;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  setValue.call(target, "");
  target.dispatchEvent(new Event("input", { bubbles: true }));
  return true;
}

/** The dialog's own close, which asks first while it holds edits (for a Cancel button in the footer). */
const CloseContext = createContext<() => void>(() => {});
export function useDialogClose(): () => void {
  return useContext(CloseContext);
}

export function Dialog({
  title,
  onClose,
  size = "md",
  footer,
  dirty = false,
  children,
}: {
  title: ReactNode;
  onClose: () => void;
  size?: DialogSize;
  footer?: ReactNode;
  /** The dialog holds edits: backdrop, Escape, ✕ and `useDialogClose` ask before discarding them. */
  dirty?: boolean;
  children: ReactNode;
}) {
  const titleId = useId();
  const { t } = useTexts();
  const box = useRef<HTMLDivElement>(null);
  const [asking, setAsking] = useState(false);
  const latest = useRef({ onClose, dirty });
  latest.current = { onClose, dirty };
  const requestClose = useRef(() => {
    if (latest.current.dirty) setAsking(true);
    else latest.current.onClose();
  }).current;

  useEffect(() => {
    const el = box.current!;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    open.push(el);
    const first = el.querySelector<HTMLElement>(FIRST_FOCUS);
    (first ?? el).focus();
    const popLayer = pushEscapeLayer({
      onEscape: (event) => {
        if (!clearSearchBox(event.target)) requestClose();
      },
    });
    // Tab and Shift+Tab go round the dialog's own controls.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || open.at(-1) !== el) return;
      const items = focusables(el);
      if (items.length === 0) {
        event.preventDefault();
        el.focus();
        return;
      }
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at === -1 || at === items.length - 1 ? 0 : at + 1;
      event.preventDefault();
      items[next].focus();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      popLayer();
      open.splice(open.indexOf(el), 1);
      // Back to the control that opened it, when it is still on the page.
      if (opener?.isConnected && (document.activeElement === document.body || !document.activeElement || el.contains(document.activeElement))) {
        opener.focus();
      }
    };
  }, [requestClose]);

  return (
    <div
      className="dialog-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) requestClose();
      }}
    >
      <div ref={box} className={`dialog dialog-${size}`} role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1}>
        <header className="dialog-head">
          <h2 id={titleId}>{title}</h2>
          <button type="button" className="icon-btn" aria-label={t("common.close")} onClick={requestClose}>
            ✕
          </button>
        </header>
        <CloseContext.Provider value={requestClose}>
          <div className="dialog-body">{children}</div>
          {footer && <footer className="dialog-foot">{footer}</footer>}
        </CloseContext.Provider>
      </div>
      {asking && (
        <Dialog
          title={t("common.discard_title")}
          size="sm"
          onClose={() => setAsking(false)}
          footer={
            <>
              <button type="button" className="btn-ghost" data-autofocus onClick={() => setAsking(false)}>
                {t("common.keep_editing")}
              </button>
              <button type="button" className="btn-danger" onClick={() => latest.current.onClose()}>
                {t("common.discard")}
              </button>
            </>
          }
        >
          <p>{t("common.discard_body")}</p>
        </Dialog>
      )}
    </div>
  );
}

/** The footer's Cancel: the dialog's own close, which asks first while it holds edits. */
export function DialogCancel() {
  const close = useDialogClose();
  const { t } = useTexts();
  return (
    <button type="button" className="btn-ghost" onClick={close}>
      {t("common.cancel")}
    </button>
  );
}
