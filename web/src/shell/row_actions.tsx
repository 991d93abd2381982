// A table row's actions in one line: the first ones as buttons, the rest
// behind a "⋯" menu, so a row stays one line high however many it has.
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { pushEscapeLayer } from "./escape_layers";
import { useTexts } from "./language";

export interface RowAction {
  key: string;
  label: string;
  onPress: () => void;
  danger?: boolean;
}

export function RowActions({
  actions,
  name,
  room = 2,
}: {
  actions: readonly RowAction[];
  /** What the row is ("Milk 1L"): the menu button and the buttons say it to screen readers. */
  name: string;
  /** How many buttons the row has room for, the menu button included. */
  room?: number;
}) {
  const { t } = useTexts();
  const shown = actions.length <= room ? actions : actions.slice(0, Math.max(0, room - 1));
  const more = actions.slice(shown.length);
  return (
    // A press here is the action's, never the row's (rows may open on a press).
    <div className="row-actions" onClick={(e) => e.stopPropagation()}>
      {shown.map((a) => (
        <button
          key={a.key}
          type="button"
          className={a.danger ? "btn-ghost text-danger" : "btn-ghost"}
          aria-label={`${a.label} · ${name}`}
          onClick={a.onPress}
        >
          {a.label}
        </button>
      ))}
      {more.length > 0 && <ActionsMenu actions={more} label={`${t("common.more_actions")} · ${name}`} />}
    </div>
  );
}

function ActionsMenu({ actions, label }: { actions: readonly RowAction[]; label: string }) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const id = useId();

  const close = (refocus: boolean) => {
    setOpen(false);
    setPlace(null);
    if (refocus) button.current?.focus();
  };

  // Fixed to the window, so a table's own scrolling never cuts the menu off;
  // under the button, its end edge on the button's end edge, kept inside the window.
  useLayoutEffect(() => {
    if (!open) return;
    const b = button.current!.getBoundingClientRect();
    const m = menu.current!.getBoundingClientRect();
    const rtl = button.current!.closest("[dir]")?.getAttribute("dir") === "rtl";
    const left = Math.min(Math.max(4, rtl ? b.left : b.right - m.width), window.innerWidth - m.width - 4);
    const below = b.bottom + 4;
    const top = below + m.height <= window.innerHeight - 4 ? below : Math.max(4, b.top - m.height - 4);
    setPlace({ top, left });
    menu.current!.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const popLayer = pushEscapeLayer({ onEscape: () => close(true) });
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) close(false);
    };
    const away = () => close(false);
    document.addEventListener("pointerdown", outside, true);
    window.addEventListener("resize", away);
    window.addEventListener("scroll", away, true);
    return () => {
      popLayer();
      document.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("resize", away);
      window.removeEventListener("scroll", away, true);
    };
  }, [open]);

  const onMenuKey = (event: KeyboardEvent) => {
    const items = [...menu.current!.querySelectorAll<HTMLElement>("[role=menuitem]")];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (i: number) => {
      event.preventDefault();
      items[(i + items.length) % items.length]?.focus();
    };
    if (event.key === "ArrowDown") go(at + 1);
    else if (event.key === "ArrowUp") go(at - 1);
    else if (event.key === "Home") go(0);
    else if (event.key === "End") go(items.length - 1);
    else if (event.key === "Tab") close(false);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="btn-ghost more-btn"
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        onClick={() => (open ? close(false) : setOpen(true))}
      >
        <span aria-hidden="true">⋯</span>
      </button>
      {open && (
        <div
          ref={menu}
          id={id}
          role="menu"
          aria-label={label}
          className="row-menu"
          style={place ? { top: place.top, left: place.left } : { visibility: "hidden", top: 0, left: 0 }}
          onKeyDown={onMenuKey}
        >
          {actions.map((a) => (
            <button
              key={a.key}
              type="button"
              role="menuitem"
              className={a.danger ? "row-menu-item text-danger" : "row-menu-item"}
              onClick={() => {
                close(false);
                a.onPress();
              }}
            >
              {a.label}
            </button>
          ))}
        </div>
      )}
    </>
  );
}
