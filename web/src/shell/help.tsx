// Help mode: F1 anywhere toggles it; screens then show their help panel and hint lines.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { readHelp, storeHelp } from "./prefs";

interface HelpMode {
  on: boolean;
  toggle: () => void;
}

const HelpContext = createContext<HelpMode>({ on: false, toggle: () => {} });

export function HelpProvider({ children }: { children: ReactNode }) {
  const [on, setOn] = useState(readHelp);
  const toggle = () =>
    setOn((was) => {
      storeHelp(!was);
      return !was;
    });

  useEffect(() => {
    // Capture phase: open dialogs and screens never swallow F1, and the browser's own help is suppressed.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F1") return;
      event.preventDefault();
      if (!event.repeat) toggle();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return <HelpContext.Provider value={{ on, toggle }}>{children}</HelpContext.Provider>;
}

export function useHelp(): HelpMode {
  return useContext(HelpContext);
}

/** The help panel of a screen: its title and numbered steps. */
export function HelpPanel({ screen }: { screen: string }) {
  const { on, toggle } = useHelp();
  const { t, list } = useTexts();
  if (!on) return null;
  const steps = list(`help.pages.${screen}.steps`);
  return (
    <section className="help-panel no-print" aria-label={t(`help.pages.${screen}.title`)}>
      <header>
        <span className="help-bulb">
          <Icon name="bulb" />
        </span>
        <h2>{t(`help.pages.${screen}.title`)}</h2>
        <button type="button" className="btn-ghost help-hide" onClick={toggle}>
          {t("help.hide")}
          {" · F1"}
        </button>
      </header>
      <ol>
        {steps.map((step, index) => (
          <li key={index}>{step}</li>
        ))}
      </ol>
    </section>
  );
}

/** A small hint line shown only in help mode. */
export function HelpHint({ text }: { text: string }) {
  const { on } = useHelp();
  if (!on) return null;
  return (
    <p className="help-hint no-print">
      <Icon name="bulb" size={16} />
      <span>{text}</span>
    </p>
  );
}
