// The on-screen keyboard for touch tills: opened by touch or pen on a text-like
// field (never by mouse); its keys never take focus from the field.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { pushEscapeLayer } from "../escape_layers";
import { useTexts } from "../language";
import { readKeypad, storeKeypad, type KeypadPrefs } from "../prefs";
import { fieldOf, isTextField, modeFor, type KeyboardMode, type TextField } from "./fields";
import { backspace, clearField, focusNext, pressEnter, typeText } from "./key_effects";
import { letterRows } from "./layouts";

const SCROLL_DELAY_MS = 220;
const CLOSE_DELAY_MS = 120;
const ROOM_CLASS = "osk-open";
/** The keyboard's height, so the page and dialogs keep the field and the footer above it. */
const HEIGHT_VAR = "--osk-height";
/** A tap whose click never comes (suppressed, or a long press) counts as over after this. */
const TAP_LIMIT_MS = 1000;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Resolves once the current tap is over: its click has run, or the pointer was cancelled. */
function tapOver(): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(limit);
      document.removeEventListener("click", done, true);
      document.removeEventListener("pointercancel", done, true);
      setTimeout(resolve, 0);
    };
    const limit = setTimeout(done, TAP_LIMIT_MS);
    document.addEventListener("click", done, true);
    document.addEventListener("pointercancel", done, true);
  });
}

/**
 * Scrolls the field clear of the keys: inside a dialog (which the room class
 * lifts above the keyboard) to the nearest edge of its body, else to the middle
 * of the page.
 */
function bringIntoView(field: TextField): void {
  const inDialog = field.closest(".dialog") !== null;
  field.scrollIntoView({ block: inDialog ? "nearest" : "center", behavior: inDialog ? "auto" : "smooth" });
}

export function OnScreenKeyboard() {
  const { t, lang } = useTexts();
  const [target, setTarget] = useState<TextField | null>(null);
  const [mode, setMode] = useState<KeyboardMode>("ar");
  const [prefs, setPrefs] = useState<KeypadPrefs>(readKeypad);
  const [shift, setShift] = useState(false);
  const targetRef = useRef<TextField | null>(null);
  targetRef.current = target;
  // While the opening tap is still under way the keys let it through to the page.
  const [opening, setOpening] = useState(false);

  useEffect(() => {
    let closeTimer: ReturnType<typeof setTimeout> | undefined;
    let taps = 0;
    const onPointerDown = (event: PointerEvent) => {
      if (event.pointerType !== "touch" && event.pointerType !== "pen") return;
      const field = fieldOf(event.target);
      if (!field) return;
      clearTimeout(closeTimer);
      setTarget(field);
      setMode(modeFor(field, lang));
      // Until the tap is over, the keys (which may appear under the finger) let
      // it through and the page keeps its layout: the tap's focus and click must
      // land on the field, not on whatever moved under it.
      const tap = ++taps;
      setOpening(true);
      void Promise.all([tapOver(), delay(SCROLL_DELAY_MS)]).then(() => {
        if (tap !== taps) return; // a later tap took over
        setOpening(false);
        if (targetRef.current !== field) return;
        document.body.classList.add(ROOM_CLASS);
        bringIntoView(field);
      });
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!targetRef.current || !isTextField(event.target)) return;
      clearTimeout(closeTimer);
      if (event.target !== targetRef.current) {
        setTarget(event.target);
        setMode(modeFor(event.target, lang));
        if (document.body.classList.contains(ROOM_CLASS)) bringIntoView(event.target);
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

  // The room below the page (so the field can scroll clear of the keys) goes with the keyboard.
  useEffect(() => {
    if (target === null) document.body.classList.remove(ROOM_CLASS);
  }, [target]);

  // Escape closes the keyboard (and only the keyboard) while it is open.
  const open = target !== null;
  useEffect(() => (open ? pushEscapeLayer({ onEscape: () => setTarget(null) }) : undefined), [open]);

  // The keys' height, kept current as the layout changes (letters, number pad).
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    const root = document.documentElement.style;
    if (!el) {
      root.removeProperty(HEIGHT_VAR);
      return;
    }
    const measure = () => root.setProperty(HEIGHT_VAR, `${Math.ceil(el.getBoundingClientRect().height)}px`);
    measure();
    const watch = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : undefined;
    watch?.observe(el);
    return () => watch?.disconnect();
  }, [open, mode]);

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
      <div ref={box} className={`osk osk-num osk-${prefs.side}${opening ? " osk-opening" : ""} no-print`} aria-label={t("keypad.title")}>
        <div className="osk-bar">
          {key("⇄", () => change({ ...prefs, side: prefs.side === "end" ? "start" : "end" }), "osk-small", t("keypad.move"))}
          {key("✕", () => setTarget(null), "osk-small", t("keypad.close"))}
        </div>
        <div className="osk-grid" dir="ltr">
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
          {key(lang === "en" ? "ABC" : "أ ب", () => setMode(lang === "en" ? "en" : "ar"), "osk-fn")}
        </div>
      </div>
    );
  }

  return (
    <div ref={box} className={`osk osk-letters${opening ? " osk-opening" : ""} no-print`} aria-label={t("keypad.title")}>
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
