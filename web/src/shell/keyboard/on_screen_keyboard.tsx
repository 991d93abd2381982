// The on-screen keyboard for touch tills: opened by touch or pen on a text-like
// field (never by mouse); its keys never take focus from the field.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useTexts } from "../language";
import { readKeypad, storeKeypad, type KeypadPrefs } from "../prefs";
import { fieldOf, isTextField, modeFor, type KeyboardMode, type TextField } from "./fields";
import { backspace, clearField, focusNext, pressEnter, typeText } from "./key_effects";
import { letterRows } from "./layouts";

const SCROLL_DELAY_MS = 220;
const CLOSE_DELAY_MS = 120;

export function OnScreenKeyboard() {
  const { t, lang } = useTexts();
  const [target, setTarget] = useState<TextField | null>(null);
  const [mode, setMode] = useState<KeyboardMode>("ar");
  const [prefs, setPrefs] = useState<KeypadPrefs>(readKeypad);
  const [shift, setShift] = useState(false);
  const targetRef = useRef<TextField | null>(null);
  targetRef.current = target;

  useEffect(() => {
    let closeTimer: ReturnType<typeof setTimeout> | undefined;
    const onPointerDown = (event: PointerEvent) => {
      if (event.pointerType !== "touch" && event.pointerType !== "pen") return;
      const field = fieldOf(event.target);
      if (!field) return;
      clearTimeout(closeTimer);
      setTarget(field);
      setMode(modeFor(field, lang));
      setTimeout(() => field.scrollIntoView({ block: "center", behavior: "smooth" }), SCROLL_DELAY_MS);
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!targetRef.current || !isTextField(event.target)) return;
      clearTimeout(closeTimer);
      if (event.target !== targetRef.current) {
        setTarget(event.target);
        setMode(modeFor(event.target, lang));
      }
    };
    const onFocusOut = () => {
      clearTimeout(closeTimer);
      closeTimer = setTimeout(() => {
        if (!isTextField(document.activeElement)) setTarget(null);
      }, CLOSE_DELAY_MS);
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut);
    return () => {
      clearTimeout(closeTimer);
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut);
    };
  }, [lang]);

  // Room below the page while open, so the field can scroll clear of the keys.
  useEffect(() => {
    document.body.classList.toggle("osk-open", target !== null);
  }, [target]);

  if (!target) return null;

  const change = (next: KeypadPrefs) => {
    setPrefs(next);
    storeKeypad(next);
  };

  /** Runs a key on the target, or closes when the target is gone or disabled. */
  const press = (effect: (field: TextField) => void) => {
    const field = targetRef.current;
    if (!field || !field.isConnected || field.disabled) {
      setTarget(null);
      return;
    }
    if (document.activeElement !== field) field.focus();
    effect(field);
  };

  const key = (label: ReactNode, effect: () => void, className = "", title?: string) => (
    <button
      type="button"
      tabIndex={-1}
      className={`osk-key ${className}`}
      title={title}
      // Keep focus in the field: no key ever takes it.
      onPointerDown={(e) => e.preventDefault()}
      onMouseDown={(e) => e.preventDefault()}
      onClick={effect}
    >
      {label}
    </button>
  );

  const letters = mode === "en" ? "en" : "ar";
  const char = (c: string) => key(shift && letters === "en" ? c.toUpperCase() : c, () => {
    press((f) => typeText(f, shift && letters === "en" ? c.toUpperCase() : c));
    setShift(false);
  });

  if (mode === "num") {
    return (
      <div className={`osk osk-num osk-${prefs.side} no-print`} dir="ltr" aria-label={t("keypad.title")}>
        <div className="osk-bar">
          {key("⇄", () => change({ ...prefs, side: prefs.side === "end" ? "start" : "end" }), "osk-small", t("keypad.move"))}
          {key("✕", () => setTarget(null), "osk-small", t("keypad.close"))}
        </div>
        <div className="osk-grid">
          {key("7", () => press((f) => typeText(f, "7")))}
          {key("8", () => press((f) => typeText(f, "8")))}
          {key("9", () => press((f) => typeText(f, "9")))}
          {key("⌫", () => press(backspace), "osk-fn", t("keypad.back"))}
          {key("4", () => press((f) => typeText(f, "4")))}
          {key("5", () => press((f) => typeText(f, "5")))}
          {key("6", () => press((f) => typeText(f, "6")))}
          {key(t("keypad.clear"), () => press(clearField), "osk-fn")}
          {key("1", () => press((f) => typeText(f, "1")))}
          {key("2", () => press((f) => typeText(f, "2")))}
          {key("3", () => press((f) => typeText(f, "3")))}
          {key("Enter", () => press(pressEnter), "osk-enter osk-tall")}
          {key("0", () => press((f) => typeText(f, "0")))}
          {key("00", () => press((f) => typeText(f, "00")))}
          {key(".", () => press((f) => typeText(f, ".")))}
          {key("−", () => press((f) => typeText(f, "-")))}
          {key(`${t("keypad.next")} ⇥`, () => press((f) => void focusNext(f)), "osk-wide osk-fn")}
          {key(lang === "en" ? "ABC" : "أ ب", () => setMode(lang === "en" ? "en" : "ar"), "osk-wide osk-fn")}
        </div>
      </div>
    );
  }

  return (
    <div className="osk osk-letters no-print" aria-label={t("keypad.title")}>
      <div className="osk-bar">
        <span className="osk-title">{t("keypad.title")}</span>
        {key(`${t(prefs.order === "abc" ? "keypad.order_abc" : "keypad.order_kbd")} ⇄`, () =>
          change({ ...prefs, order: prefs.order === "abc" ? "kbd" : "abc" }),
        "osk-small")}
        {key("✕", () => setTarget(null), "osk-small", t("keypad.close"))}
      </div>
      {letterRows(letters, prefs.order).map((row, index) => (
        <div key={index} className="osk-row" dir={letters === "ar" ? "rtl" : "ltr"}>
          {row.map((c) => (
            <span key={c} className="osk-cell">
              {char(c)}
            </span>
          ))}
        </div>
      ))}
      <div className="osk-row" dir="ltr">
        {key("123", () => setMode("num"), "osk-fn")}
        {key(letters === "ar" ? "EN" : "ع", () => setMode(letters === "ar" ? "en" : "ar"), "osk-fn")}
        {letters === "en" && key("⇧", () => setShift((s) => !s), shift ? "osk-fn osk-on" : "osk-fn")}
        {key(t("keypad.space"), () => press((f) => typeText(f, " ")), "osk-space")}
        {key("⌫", () => press(backspace), "osk-fn", t("keypad.back"))}
        {key("Enter", () => press(pressEnter), "osk-enter")}
      </div>
    </div>
  );
}
