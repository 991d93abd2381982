// A table row's actions in one line: the first ones as buttons, the rest
// behind a "⋯" menu, so a row stays one line high however many it has.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { useTexts } from "./language";
import { usePopover } from "./popover";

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
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const id = useId();

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const style = usePopover(button, menu, open, close);

  useEffect(() => {
    if (open && style.visibility !== "hidden") menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open, style.visibility]);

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
          style={style}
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
