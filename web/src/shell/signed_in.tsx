// One signed-in session: the operation set, `boot` for the settings, the
// minute timer (idle sign-out, the support limit, settings refresh) and the layout.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { hasPermission } from "../core/base";
import type { Actor } from "../core/base/roles";
import { AppContext, useRunner, type AppContextValue, type Settings } from "./app_context";
import { useTexts } from "./language";
import { MainLayout } from "./layout";
import { SESSION_TICK_MS, endingOnExpiry, sessionVerdict } from "./session";
import type { LanControls } from "./lan_controls";
import { runBeforeSignOut, type SignOutReason } from "./sign_out_hooks";
import type { Station } from "./station";

export function SignedIn({
  station,
  user,
  onSignOut,
  lan,
}: {
  station: Station;
  user: Actor;
  onSignOut: () => void;
  /** The main station's LAN service inside the host. */
  lan?: LanControls;
}) {
  const { lang, errText } = useTexts();
  // A user disabled meanwhile gets "session_expired" on the next call: sign out then.
  const api = useMemo(() => endingOnExpiry(station.apiFor(user), onSignOut), [station, user, onSignOut]);
  const [settings, setSettings] = useState<Settings | null>(null);
  const [version, setVersion] = useState(0);
  const lastInput = useRef(Date.now());
  const signedInAt = useRef(Date.now());

  const refresh = useCallback(async () => {
    setSettings((await api.boot()).settings);
  }, [api]);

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
        role: user.role,
      });
      if (verdict === "refresh") refresh().catch(() => {});
      else signOut(verdict);
    }, SESSION_TICK_MS);
    return () => {
      clearInterval(timer);
      window.removeEventListener("pointerdown", touch, true);
      window.removeEventListener("keydown", touch, true);
    };
  }, [user, refresh, signOut]);

  const value = useMemo<AppContextValue | null>(
    () =>
      settings && {
        api,
        local: station.localTools?.(user),
        clock: station.clock,
        user,
        settings,
        version,
        refresh,
        run,
        errText,
        lang,
        can: (permission) => hasPermission(user.role, permission),
        logout: () => signOut("user"),
        lan,
      },
    [api, station, user, settings, version, refresh, run, errText, lang, signOut, lan],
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
