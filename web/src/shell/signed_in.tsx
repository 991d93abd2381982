// One signed-in session: the operation set, `boot` for the settings, the
// minute timer (idle sign-out, the support limit, settings refresh) and the layout.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { hasPermission } from "../core/base";
import type { Actor } from "../core/base/roles";
import { AppContext, useRunner, type AppContextValue, type Settings } from "./app_context";
import { useTexts } from "./language";
import { MainLayout } from "./layout";
import { SESSION_TICK_MS, endingOnExpiry, sessionVerdict } from "./session";
import { runBeforeSignOut, type SignOutReason } from "./sign_out_hooks";
import type { Station } from "./station";

function sameUser(a: Actor, b: Actor): boolean {
  return a.id === b.id && a.role === b.role && a.username === b.username && a.display_name === b.display_name && a.active === b.active;
}

export function SignedIn({
  station,
  user,
  onSignOut,
}: {
  station: Station;
  /** The user as signed in; the station's later reads of it take over. */
  user: Actor;
  onSignOut: () => void;
}) {
  const { lang, errText } = useTexts();
  const [current, setCurrent] = useState(user);
  // Another manager may change this user's role meanwhile: the side bar and
  // `can` follow the user as the main station reads it.
  const follow = useCallback((actor: Actor) => setCurrent((shown) => (sameUser(shown, actor) ? shown : actor)), []);
  const askAgain = useRef<() => void>(() => {});
  // A user disabled meanwhile gets "session_expired" on the next call: sign out
  // then; a refused call may mean a new role: read the user again.
  const api = useMemo(
    () => endingOnExpiry(station.apiFor(user, follow), onSignOut, () => askAgain.current()),
    [station, user, onSignOut, follow],
  );
  const [settings, setSettings] = useState<Settings | null>(null);
  const [version, setVersion] = useState(0);
  const lastInput = useRef(Date.now());
  const signedInAt = useRef(Date.now());

  const refresh = useCallback(async () => {
    const booted = await api.boot();
    setSettings(booted.settings);
    if (booted.user) follow(booted.user);
  }, [api, follow]);
  askAgain.current = () => void refresh().catch(() => {});

  const bump = useCallback(() => setVersion((v) => v + 1), []);
  const signingOut = useRef(false);
  const signOut = useCallback(
    (reason: SignOutReason) => {
      if (signingOut.current) return;
      signingOut.current = true;
      void runBeforeSignOut({ api, user, reason }).finally(onSignOut);
    },
    [api, user, onSignOut],
  );
  const run = useRunner(api, bump, refresh);

  useEffect(() => {
    refresh().catch((err: unknown) => console.error(err));
  }, [refresh]);

  useEffect(() => {
    const touch = () => {
      lastInput.current = Date.now();
    };
    window.addEventListener("pointerdown", touch, true);
    window.addEventListener("keydown", touch, true);
    const timer = setInterval(() => {
      const verdict = sessionVerdict({
        now: Date.now(),
        lastInput: lastInput.current,
        signedInAt: signedInAt.current,
        role: current.role,
      });
      if (verdict === "refresh") refresh().catch(() => {});
      else signOut(verdict);
    }, SESSION_TICK_MS);
    return () => {
      clearInterval(timer);
      window.removeEventListener("pointerdown", touch, true);
      window.removeEventListener("keydown", touch, true);
    };
  }, [current.role, refresh, signOut]);

  const value = useMemo<AppContextValue | null>(
    () =>
      settings && {
        api,
        clock: station.clock,
        user: current,
        settings,
        version,
        refresh,
        run,
        errText,
        lang,
        can: (permission) => hasPermission(current.role, permission),
        logout: () => signOut("user"),
      },
    [api, station, current, settings, version, refresh, run, errText, lang, signOut],
  );

  // The layout appears once `boot` has answered; a failed boot is retried by the minute timer.
  if (!value) {
    return (
      <div className="center-screen" aria-busy="true">
        <span className="spinner big" aria-hidden="true" />
      </div>
    );
  }
  return (
    <AppContext.Provider value={value}>
      <MainLayout />
    </AppContext.Provider>
  );
}
