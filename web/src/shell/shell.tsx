// The application from the first frame: the database opened, setup or sign-in,
// then the signed-in layout. Texts, toasts, help and the touch keyboard wrap it all.
import { useCallback, useEffect, useState } from "react";
import type { Actor } from "../core/base/roles";
import { openApplicationDatabase } from "../core/persist";
import { FormChecks } from "./form_checks";
import { HelpProvider } from "./help";
import { LanDevice, type LanClient } from "./lan_device";
import { decideMode } from "./mode";
import { OnScreenKeyboard } from "./keyboard/on_screen_keyboard";
import { LanguageProvider, useTexts } from "./language";
import { RecoveryScreen } from "./recovery_screen";
import { CopiesBanner } from "./copies_banner";
import { SavingBanner } from "./saving_banner";
import { StartNotice } from "./start_notice";
import { SetupScreen } from "./setup_screen";
import { SignInScreen } from "./sign_in_screen";
import { SignedIn } from "./signed_in";
import { mainStation, type Station } from "./station";
import { SupportSignInScreen } from "./support_sign_in_screen";
import { ToastProvider } from "./toast_host";
import { ScreenTableContext, type ScreenTable } from "./screen_table";

type Phase =
  | { kind: "loading" }
  | { kind: "failed"; message: string }
  | { kind: "setup" }
  | { kind: "signin" }
  | { kind: "support" }
  | { kind: "app"; user: Actor };

/**
 * `screens` is the table of navigation entries; `lan` the LAN device client
 * (a LAN device cannot start without it).
 */
export function Shell({ screens, lan }: { screens: ScreenTable; lan?: LanClient }) {
  const [mode] = useState(decideMode);
  return (
    <ScreenTableContext.Provider value={screens}>
      <LanguageProvider>
        <ToastProvider>
          <HelpProvider>
            {mode !== "lan" && <SavingBanner />}
            {mode === "host" && <CopiesBanner />}
            {mode !== "lan" && <StartNotice />}
            {mode !== "lan" ? <MainStation inHost={mode === "host"} /> : lan ? <LanDevice lan={lan} /> : <StartFailed message="no LAN client" />}
            <OnScreenKeyboard />
            <FormChecks />
          </HelpProvider>
        </ToastProvider>
      </LanguageProvider>
    </ScreenTableContext.Provider>
  );
}

interface Opened {
  station: Station;
}

let started: Promise<Opened> | undefined;

/** Opens the database once per page and starts the background work; a failed start may be tried again. */
function startMainStation(inHost: boolean): Promise<Opened> {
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
      if (inHost) station.resumeLan?.().catch((err: unknown) => console.error(err));
      if (inHost) station.startCopies?.();
    }, 0);
    return { station };
  })();
  started.catch(() => (started = undefined));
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

function MainStation({ inHost }: { inHost: boolean }) {
  const { t } = useTexts();
  const [opened, setOpened] = useState<Opened | null>(null);
  const station = opened?.station;
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  // Raised to start again: after a recovery, or to try once more.
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    setPhase({ kind: "loading" });
    let live = true;
    (async () => {
      const started = await startMainStation(inHost);
      const setup = await started.station.needsSetup!();
      if (!live) return;
      performance.mark?.("qantel:screen");
      setOpened(started);
      setPhase({ kind: setup ? "setup" : "signin" });
    })().catch((err: unknown) => {
      console.error(err);
      if (live) setPhase({ kind: "failed", message: err instanceof Error ? err.message : String(err) });
    });
    return () => {
      live = false;
    };
    // Started once per page (again only after a failure); where it runs is fixed for the page's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [attempt]);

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
  if (phase.kind === "failed") {
    return <RecoveryScreen message={phase.message} onContinue={() => setAttempt((n) => n + 1)} />;
  }
  if (!station) return <StartFailed message="" />;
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

