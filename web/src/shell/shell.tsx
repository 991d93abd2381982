// The application from the first frame: the database opened, setup or sign-in,
// then the signed-in layout. Texts, toasts, help and the touch keyboard wrap it all.
import { useCallback, useEffect, useState } from "react";
import type { Actor } from "../core/base/roles";
import type { Database } from "../core/db/types";
import { openApplicationDatabase } from "../core/persist";
import { HelpProvider } from "./help";
import { LanDevice, type LanClient } from "./lan_device";
import { decideMode } from "./mode";
import { OnScreenKeyboard } from "./keyboard/on_screen_keyboard";
import { LanguageProvider, useTexts } from "./language";
import { SetupScreen } from "./setup_screen";
import { SignInScreen } from "./sign_in_screen";
import { SignedIn } from "./signed_in";
import { mainStation, type Station } from "./station";
import { SupportSignInScreen } from "./support_sign_in_screen";
import { ToastProvider } from "./toast_host";

type Phase =
  | { kind: "loading" }
  | { kind: "failed"; message: string }
  | { kind: "setup" }
  | { kind: "signin" }
  | { kind: "support" }
  | { kind: "app"; user: Actor };

/** The main station's LAN service, started in the background when the shop left it on. */
export interface LanService {
  isLanEnabled(db: Database): Promise<boolean>;
  startLan(db: Database): Promise<unknown>;
}

/**
 * `lan` is the LAN device client (a LAN device cannot start without it);
 * `lanService` the main station's LAN service (used only inside the host).
 */
export function Shell({ lan, lanService }: { lan?: LanClient; lanService?: LanService }) {
  const [mode] = useState(decideMode);
  return (
    <LanguageProvider>
      <ToastProvider>
        <HelpProvider>
          {mode !== "lan" ? <MainStation lanService={mode === "host" ? lanService : undefined} /> : lan ? <LanDevice lan={lan} /> : <StartFailed message="no LAN client" />}
          <OnScreenKeyboard />
        </HelpProvider>
      </ToastProvider>
    </LanguageProvider>
  );
}

let started: Promise<Station> | undefined;

/** Opens the database once per page and starts the background work. */
function startMainStation(lanService?: LanService): Promise<Station> {
  started ??= (async () => {
    const db = await openApplicationDatabase();
    const station = mainStation(db);
    // In the background, never delaying the screen: the daily summary now and
    // every 10 minutes, and the LAN service when the shop left it on.
    setTimeout(() => {
      try {
        station.startDailySummary?.();
      } catch (err) {
        console.error(err);
      }
      if (lanService) {
        lanService
          .isLanEnabled(db)
          .then((on) => (on ? lanService.startLan(db) : undefined))
          .catch((err: unknown) => console.error(err));
      }
    }, 0);
    return station;
  })();
  return started;
}

/** The start failed: the generic text and the failure's message, in place of the application. */
function StartFailed({ message }: { message: string }) {
  const { t } = useTexts();
  return (
    <div className="center-screen start-failed" role="alert">
      {t("errors.unknown")}: {message}
    </div>
  );
}

function MainStation({ lanService }: { lanService?: LanService }) {
  const { t } = useTexts();
  const [station, setStation] = useState<Station | null>(null);
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });

  useEffect(() => {
    let live = true;
    (async () => {
      const opened = await startMainStation(lanService);
      const setup = await opened.needsSetup!();
      if (!live) return;
      setStation(opened);
      setPhase({ kind: setup ? "setup" : "signin" });
    })().catch((err: unknown) => {
      console.error(err);
      if (live) setPhase({ kind: "failed", message: err instanceof Error ? err.message : String(err) });
    });
    return () => {
      live = false;
    };
    // Started once per page; the LAN service is fixed for the page's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const signOut = useCallback(() => setPhase({ kind: "signin" }), []);
  const signedIn = useCallback((user: Actor) => setPhase({ kind: "app", user }), []);

  if (phase.kind === "loading") {
    return (
      <div className="center-screen" aria-busy="true">
        <span className="spinner big" aria-hidden="true" />
        <p>{t("common.loading")}</p>
      </div>
    );
  }
  if (phase.kind === "failed" || !station) {
    return <StartFailed message={phase.kind === "failed" ? phase.message : ""} />;
  }
  switch (phase.kind) {
    case "setup":
      return <SetupScreen station={station} onDone={() => setPhase({ kind: "signin" })} />;
    case "signin":
      return <SignInScreen station={station} onSignedIn={signedIn} onSupport={() => setPhase({ kind: "support" })} />;
    case "support":
      return <SupportSignInScreen station={station} onSignedIn={signedIn} onBack={() => setPhase({ kind: "signin" })} />;
    case "app":
      return <SignedIn key={phase.user.id} station={station} user={phase.user} onSignOut={signOut} />;
  }
}

