// The shell on a LAN device: pairing, sign-in through the main station, and
// back to sign-in or pairing when the main station ends the session.
import { useCallback, useEffect, useMemo, useState } from "react";
import type { Actor } from "../core/base/roles";
import type { Api } from "../api";
import { AuthFrame } from "./auth_frame";
import { Field, FormError, Spinner } from "./form_parts";
import { useFormSubmit } from "./form_submit";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { SignInScreen } from "./sign_in_screen";
import { SignedIn } from "./signed_in";
import type { SignInResult, Station } from "./station";

/** What the shell needs of the LAN device client. */
export interface LanClient {
  isPaired(): boolean;
  pairDevice(code: string, name: string): Promise<void>;
  deviceSignIn(username: string, password: string): Promise<SignInResult>;
  deviceSignOut(): Promise<void>;
  onSignedOut(callback: () => void): void;
  /** The remote operation set: every call goes to the main station. */
  remoteApi: Api;
}

export function deviceStation(lan: LanClient, clock: () => Date = () => new Date()): Station {
  return {
    clock,
    signIn: (username, password) => lan.deviceSignIn(username, password),
    apiFor: () => lan.remoteApi,
    signOut: () => lan.deviceSignOut(),
  };
}

type Phase = { kind: "pair" } | { kind: "signin" } | { kind: "app"; user: Actor };

export function LanDevice({ lan }: { lan: LanClient }) {
  const station = useMemo(() => deviceStation(lan), [lan]);
  const [phase, setPhase] = useState<Phase>(() => ({ kind: lan.isPaired() ? "signin" : "pair" }));

  useEffect(() => {
    lan.onSignedOut(() => setPhase({ kind: lan.isPaired() ? "signin" : "pair" }));
  }, [lan]);

  const signOut = useCallback(() => {
    // The session is forgotten on this device even when the main station cannot be reached.
    station.signOut!().catch(() => {});
    setPhase({ kind: lan.isPaired() ? "signin" : "pair" });
  }, [station, lan]);

  switch (phase.kind) {
    case "pair":
      return <PairingScreen lan={lan} onPaired={() => setPhase({ kind: "signin" })} />;
    case "signin":
      return <SignInScreen station={station} onSignedIn={(user) => setPhase({ kind: "app", user })} />;
    case "app":
      return <SignedIn key={phase.user.id} station={station} user={phase.user} onSignOut={signOut} />;
  }
}

export const PAIR_CODE_MAX = 12;
export const DEVICE_NAME_MAX = 40;

function PairingScreen({ lan, onPaired }: { lan: LanClient; onPaired: () => void }) {
  const { t } = useTexts();
  const [code, setCode] = useState("");
  const [name, setName] = useState("");
  const { busy, error, submit } = useFormSubmit(async () => {
    await lan.pairDevice(code, name.trim());
    onPaired();
    return true;
  });

  return (
    <AuthFrame>
      <form className="auth-form" onSubmit={submit}>
        <p className="auth-sub">{t("lan.pair_intro")}</p>
        <Field
          label={t("lan.pair_code")}
          name="pair-code"
          value={code}
          onChange={(e) => setCode(e.target.value.toUpperCase().slice(0, PAIR_CODE_MAX))}
          maxLength={PAIR_CODE_MAX}
          autoComplete="off"
          autoCapitalize="characters"
          spellCheck={false}
          ltr
          autoFocus
        />
        <Field
          label={t("lan.device_name")}
          name="device-name"
          value={name}
          onChange={(e) => setName(e.target.value)}
          maxLength={DEVICE_NAME_MAX}
          placeholder={t("lan.device_name_hint")}
          required
        />
        <FormError>{error}</FormError>
        <button type="submit" className="btn-gold btn-block" disabled={busy}>
          {busy && <Spinner />}
          {t("lan.pair")}
        </button>
        <a className="cert-link" href="/qantel-ca.crt" download>
          <Icon name="shield" size={18} />
          {t("lan.get_cert")}
        </a>
      </form>
    </AuthFrame>
  );
}
