// A day typed as dd/mm/yyyy, or picked from a month calendar, the same in
// both languages whatever the system's locale (a native date input follows
// the system's, which shows mm/dd/yyyy on a US-set PC).
import { useEffect, useId, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { addDays, addMonths, formatDayField, isValidDay, parseDayField, type BusinessDay } from "../core/units";
import { useTexts } from "./language";
import { usePopover } from "./popover";

/**
 * What a date field reports: a day, "" for an emptied field, or the text
 * itself when it names no day, so the form can refuse to save it.
 */
export type DayValue = BusinessDay | string;

/** The field's text read as a value: a day, "" or the unreadable text. */
export function dayValueOf(text: string): DayValue {
  if (text.trim() === "") return "";
  return parseDayField(text) ?? text;
}

// Left-to-right marks keep "day/month/year" of the Arabic placeholder in the
// order the digits take in the left-to-right field.
const placeholderLtr = (text: string) => text.split("/").join("\u200E/\u200E");

export function DateField({
  value,
  onChange,
  label,
  ariaLabel,
  today,
}: {
  value: DayValue;
  onChange: (value: DayValue) => void;
  /** A visible label above the field; else `ariaLabel` names it. */
  label?: string;
  ariaLabel?: string;
  /** The day the calendar opens on when the field is empty. */
  today: BusinessDay;
}) {
  const { t, lang } = useTexts();
  const id = useId();
  const [text, setText] = useState(() => (isValidDay(value) ? formatDayField(value) : value));
  const [wrong, setWrong] = useState(false);
  const [picking, setPicking] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  // A value set from outside (a preset, a swap of the two ends) replaces the text.
  useEffect(() => {
    if (dayValueOf(text) === value) return;
    setText(isValidDay(value) ? formatDayField(value) : value);
    setWrong(false);
  }, [value]); // the text is read, not followed: typing must not reformat it

  const type = (next: string) => {
    setText(next);
    const read = dayValueOf(next);
    if (isValidDay(read) || read === "") setWrong(false);
    if (read !== value) onChange(read);
  };
  const settle = () => {
    const read = dayValueOf(text);
    setWrong(read !== "" && !isValidDay(read));
    if (isValidDay(read)) setText(formatDayField(read));
  };
  const pick = (day: BusinessDay) => {
    setPicking(false);
    setText(formatDayField(day));
    setWrong(false);
    if (day !== value) onChange(day);
    input.current?.focus();
  };

  const name = label ?? ariaLabel ?? "";
  return (
    <div className={label ? "field date-field" : "date-field"}>
      {label && <label htmlFor={id}>{label}</label>}
      <div className="date-box">
        <input
          ref={input}
          id={id}
          dir="ltr"
          className="ltr-input date-input"
          inputMode="numeric"
          autoComplete="off"
          maxLength={10}
          aria-label={label ? undefined : ariaLabel}
          aria-invalid={wrong || undefined}
          aria-describedby={wrong ? `${id}-wrong` : undefined}
          placeholder={placeholderLtr(t("common.date_placeholder"))}
          value={text}
          onChange={(e) => type(e.target.value)}
          onBlur={settle}
          onKeyDown={(e) => {
            if (e.key === "Enter") settle();
          }}
        />
        <button
          ref={button}
          type="button"
          className="icon-btn date-pick"
          aria-label={`${t("common.pick_date")} · ${name}`}
          aria-haspopup="dialog"
          aria-expanded={picking}
          onClick={() => setPicking((p) => !p)}
        >
          <CalendarIcon />
        </button>
      </div>
      {wrong && (
        <small id={`${id}-wrong`} className="field-problem" role="alert">
          {t("errors.date_invalid")}
        </small>
      )}
      {picking && (
        <MonthCalendar
          anchor={button}
          chosen={isValidDay(value) ? value : null}
          start={isValidDay(value) ? value : today}
          lang={lang}
          label={name}
          onPick={pick}
          onClose={(byEscape) => {
            setPicking(false);
            if (byEscape) button.current?.focus();
          }}
        />
      )}
    </div>
  );
}

function CalendarIcon() {
  return (
    <svg width={20} height={20} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" aria-hidden="true">
      <path d="M4 6h16v14H4zM4 10h16M8 3v5M16 3v5" />
    </svg>
  );
}

const monthFormats = new Map<string, Intl.DateTimeFormat>();
function monthTitle(day: BusinessDay, lang: string): string {
  const locale = lang === "en" ? "en-GB-u-ca-gregory-nu-latn" : "ar-OM-u-ca-gregory-nu-latn";
  let format = monthFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: "long", year: "numeric", timeZone: "UTC", calendar: "gregory", numberingSystem: "latn" });
    monthFormats.set(locale, format);
  }
  return format.format(new Date(`${day.slice(0, 7)}-15T12:00:00.000Z`));
}

function weekdayNames(lang: string): string[] {
  const format = new Intl.DateTimeFormat(lang === "en" ? "en-GB" : "ar-OM", { weekday: "short", timeZone: "UTC" });
  // 2023-01-01 was a Sunday, the first day of the week in Oman.
  return Array.from({ length: 7 }, (_, i) => format.format(new Date(Date.UTC(2023, 0, 1 + i, 12))));
}

/** The 42 days shown for the month of `day`: from the Sunday on or before its first. */
export function monthGrid(day: BusinessDay): BusinessDay[] {
  const first = `${day.slice(0, 7)}-01`;
  const weekday = new Date(`${first}T12:00:00.000Z`).getUTCDay();
  const start = addDays(first, -weekday);
  return Array.from({ length: 42 }, (_, i) => addDays(start, i));
}

function MonthCalendar({
  anchor,
  chosen,
  start,
  lang,
  label,
  onPick,
  onClose,
}: {
  anchor: RefObject<HTMLButtonElement | null>;
  chosen: BusinessDay | null;
  start: BusinessDay;
  lang: string;
  label: string;
  onPick: (day: BusinessDay) => void;
  onClose: (byEscape: boolean) => void;
}) {
  const { t } = useTexts();
  const [focusDay, setFocusDay] = useState(start);
  const box = useRef<HTMLDivElement>(null);
  const grid = monthGrid(focusDay);
  const month = focusDay.slice(0, 7);
  const rtl = lang !== "en";
  const style = usePopover(anchor, box, true, onClose);

  useEffect(() => {
    if (style.visibility !== "hidden") box.current?.querySelector<HTMLElement>(`[data-day="${focusDay}"]`)?.focus();
  }, [focusDay, style.visibility]);

  const onKey = (event: KeyboardEvent) => {
    const moves: Record<string, () => BusinessDay> = {
      ArrowLeft: () => addDays(focusDay, rtl ? 1 : -1),
      ArrowRight: () => addDays(focusDay, rtl ? -1 : 1),
      ArrowUp: () => addDays(focusDay, -7),
      ArrowDown: () => addDays(focusDay, 7),
      PageUp: () => addMonths(focusDay, -1),
      PageDown: () => addMonths(focusDay, 1),
      Home: () => addDays(focusDay, -new Date(`${focusDay}T12:00:00.000Z`).getUTCDay()),
      End: () => addDays(focusDay, 6 - new Date(`${focusDay}T12:00:00.000Z`).getUTCDay()),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    setFocusDay(move());
  };

  return (
    <div
      ref={box}
      role="dialog"
      aria-label={`${t("common.pick_date")} · ${label}`}
      className="calendar"
      style={style}
    >
      <div className="calendar-head">
        <button type="button" className="icon-btn" aria-label={t("common.prev_month")} onClick={() => setFocusDay(addMonths(focusDay, -1))}>
          <span aria-hidden="true">{rtl ? "›" : "‹"}</span>
        </button>
        <span className="calendar-title" aria-live="polite">
          {monthTitle(focusDay, lang)}
        </span>
        <button type="button" className="icon-btn" aria-label={t("common.next_month")} onClick={() => setFocusDay(addMonths(focusDay, 1))}>
          <span aria-hidden="true">{rtl ? "‹" : "›"}</span>
        </button>
      </div>
      <div className="calendar-grid" role="grid" onKeyDown={onKey}>
        <div role="row" className="calendar-row">
          {weekdayNames(lang).map((w) => (
            <span key={w} role="columnheader" className="calendar-weekday">
              {w}
            </span>
          ))}
        </div>
        {Array.from({ length: 6 }, (_, week) => (
          <div role="row" className="calendar-row" key={week}>
            {grid.slice(week * 7, week * 7 + 7).map((day) => (
              <span role="gridcell" key={day} aria-selected={day === chosen}>
                <button
                  type="button"
                  data-day={day}
                  tabIndex={day === focusDay ? 0 : -1}
                  className={["calendar-day", day.slice(0, 7) !== month && "other-month", day === chosen && "chosen"].filter(Boolean).join(" ")}
                  aria-label={formatDayField(day)}
                  onClick={() => onPick(day)}
                >
                  {Number(day.slice(8, 10))}
                </button>
              </span>
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}
