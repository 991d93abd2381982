// The main layout: side bar with the permitted entries and the user card, and
// the current screen with its help panel.
import { Suspense, useEffect, useMemo, useState } from "react";
import { AboutDialog, ChangePasswordDialog } from "./account_dialogs";
import { useApp } from "./app_context";
import { isDialogOpen } from "./dialog";
import { ErrorGuard } from "./error_guard";
import { HelpPanel, useHelp } from "./help";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { useNames } from "./names";
import { Logo } from "./logo";
import { Ltr } from "./ltr";
import { permittedScreens, useScreenTable, type ScreenKey } from "./screen_table";

const PRELOAD_FALLBACK_MS = 300;

function whenIdle(fn: () => void): () => void {
  if (typeof window.requestIdleCallback === "function") {
    const id = window.requestIdleCallback(fn);
    return () => window.cancelIdleCallback(id);
  }
  const id = setTimeout(fn, PRELOAD_FALLBACK_MS);
  return () => clearTimeout(id);
}


export function MainLayout() {
  const { user, settings, logout } = useApp();
  const { t, lang, setLang } = useTexts();
  const names = useNames();
  const shopName = names.of({ name: String(settings.shop_name ?? ""), name_ar: String(settings.shop_name_ar ?? "") }) || "POS";
  const help = useHelp();
  const table = useScreenTable();
  const entries = useMemo(() => permittedScreens(table, user.role), [table, user.role]);
  const [view, setView] = useState<{ key: ScreenKey; open?: string; n: number }>(() => ({
    key: entries[0]?.key ?? "pos",
    n: 0,
  }));
  const [dialog, setDialog] = useState<"about" | "password" | null>(null);

  // The screen already shown with the same hint keeps its instance (and its state).
  const go = (key: ScreenKey, open?: string) =>
    setView((v) => (v.key === key && v.open === open ? v : { key, open, n: v.n + 1 }));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || isDialogOpen()) return;
      const digit = /^Digit(\d)$/.exec(event.code)?.[1] ?? /^Numpad(\d)$/.exec(event.code)?.[1];
      if (digit === undefined) return;
      event.preventDefault();
      const target = entries[digit === "0" ? 9 : Number(digit) - 1];
      if (target) go(target.key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [entries]);

  useEffect(() => whenIdle(() => entries.forEach((entry) => void entry.preload().catch(() => {}))), [entries]);

  const current = entries.find((e) => e.key === view.key) ?? entries[0];
  const name = user.display_name || user.username;

  return (
    <div className="layout">
      {user.role === "admin" && (
        <div className="support-banner no-print" role="note">
          <Icon name="shield" />
          <span>{t("auth.support_mode")}</span>
        </div>
      )}
      <div className="layout-body">
        <aside className="sidebar no-print">
          <div className="brand">
            <Logo size={48} />
            <div>
              <div className="brand-name">{t("app.name")}</div>
              <div className="brand-shop" dir="auto" title={shopName}>
                {shopName}
              </div>
            </div>
          </div>
          <nav className="nav">
            {entries.map((entry, index) => (
              <button
                key={entry.key}
                type="button"
                className={entry.key === current?.key ? "nav-item current" : "nav-item"}
                aria-current={entry.key === current?.key ? "page" : undefined}
                data-screen={entry.key}
                title={t(`nav.${entry.key}`)}
                onClick={() => go(entry.key)}
              >
                <Icon name={entry.key} />
                <span className="nav-label">{t(`nav.${entry.key}`)}</span>
                {help.on && index < 10 && <Ltr className="nav-shortcut">{`Alt+${(index + 1) % 10}`}</Ltr>}
              </button>
            ))}
          </nav>
          <div className="sidebar-foot">
            <button
              type="button"
              className={help.on ? "help-switch on" : "help-switch"}
              role="switch"
              aria-checked={help.on}
              onClick={help.toggle}
            >
              <Icon name="bulb" />
              <span>{t("help.toggle")}</span>
              <Ltr className="key-cap">F1</Ltr>
            </button>
            <div className="user-card">
              <div className="user-badge" aria-hidden="true">
                {(Array.from(name)[0] ?? "").toLocaleUpperCase()}
              </div>
              <div className="user-text">
                <div className="user-name">{user.display_name ? name : <Ltr>{name}</Ltr>}</div>
                <div className="user-role">{t(`auth.roles.${user.role}`)}</div>
              </div>
            </div>
            <div className="user-actions">
              <button
                type="button"
                className="icon-btn"
                title={lang === "ar" ? "English" : "العربية"}
                aria-label={lang === "ar" ? "English" : "العربية"}
                onClick={() => setLang(lang === "ar" ? "en" : "ar")}
              >
                <Icon name="globe" />
              </button>
              <button type="button" className="icon-btn" title={t("about.title")} aria-label={t("about.title")} onClick={() => setDialog("about")}>
                <Icon name="info" />
              </button>
              {user.role !== "admin" && (
                <button
                  type="button"
                  className="icon-btn"
                  title={t("auth.change_password")}
                  aria-label={t("auth.change_password")}
                  onClick={() => setDialog("password")}
                >
                  <Icon name="key" />
                </button>
              )}
              <button type="button" className="icon-btn" title={t("auth.logout")} aria-label={t("auth.logout")} onClick={logout}>
                <Icon name="logout" />
              </button>
            </div>
          </div>
        </aside>
        <main className="main">
          {current && (
            <>
              <HelpPanel screen={current.key} />
              <ErrorGuard
                key={`${current.key}:${view.n}`}
                render={(error, retry) => (
                  <div className="screen-failed" role="alert">
                    <p>{t("errors.unknown")}</p>
                    <pre dir="ltr">{error.message}</pre>
                    <button type="button" className="btn-gold" onClick={retry}>
                      {t("common.refresh")}
                    </button>
                  </div>
                )}
              >
                <Suspense fallback={<div className="screen-loading" aria-busy="true" />}>
                  <current.Screen go={go} open={view.open} />
                </Suspense>
              </ErrorGuard>
            </>
          )}
        </main>
      </div>
      {dialog === "about" && <AboutDialog onClose={() => setDialog(null)} />}
      {dialog === "password" && <ChangePasswordDialog onClose={() => setDialog(null)} />}
    </div>
  );
}
