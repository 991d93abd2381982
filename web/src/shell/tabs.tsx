// A row of tabs as the ARIA tabs pattern has them: one pressed at a time,
// the arrow keys (in the reading direction), Home and End move to another
// tab and choose it, and Tab goes from the chosen tab into its panel.
import { useId, type KeyboardEvent, type ReactNode } from "react";

export function Tabs<K extends string>({
  tabs,
  current,
  onChange,
  label,
  children,
  busy,
}: {
  tabs: readonly { key: K; label: string }[];
  current: K;
  onChange: (key: K) => void;
  label: string;
  /** The chosen tab's panel. */
  children?: ReactNode;
  /** The panel's content is being loaded. */
  busy?: boolean;
}) {
  const id = useId();
  const tabId = (key: K) => `${id}-tab-${key}`;
  const panelId = `${id}-panel`;

  const onKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const at = tabs.findIndex((tab) => tab.key === current);
    const rtl = event.currentTarget.closest("[dir]")?.getAttribute("dir") === "rtl";
    const step: Record<string, number | "first" | "last"> = {
      ArrowRight: rtl ? -1 : 1,
      ArrowLeft: rtl ? 1 : -1,
      Home: "first",
      End: "last",
    };
    const move = step[event.key];
    if (move === undefined || at < 0) return;
    event.preventDefault();
    const next = move === "first" ? 0 : move === "last" ? tabs.length - 1 : (at + move + tabs.length) % tabs.length;
    onChange(tabs[next].key);
    document.getElementById(tabId(tabs[next].key))?.focus();
  };

  return (
    <>
      <div className="tabs no-print" role="tablist" aria-label={label} onKeyDown={onKey}>
        {tabs.map((tab) => {
          const chosen = tab.key === current;
          return (
            <button
              key={tab.key}
              id={tabId(tab.key)}
              type="button"
              role="tab"
              aria-selected={chosen}
              aria-controls={panelId}
              tabIndex={chosen ? 0 : -1}
              className={chosen ? "tab on" : "tab"}
              onClick={() => onChange(tab.key)}
            >
              {tab.label}
            </button>
          );
        })}
      </div>
      {children !== undefined && (
        <div role="tabpanel" id={panelId} aria-label={tabs.find((tab) => tab.key === current)?.label} aria-busy={busy} tabIndex={-1}>
          {children}
        </div>
      )}
    </>
  );
}
