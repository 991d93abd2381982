// The row of period presets with, for a custom period, two date fields.
// The parent holds the range; the picker is never printed.
import { useState } from "react";
import { businessDay, isValidDay } from "../core/units";
import { useApp } from "./app_context";
import { DateField } from "./date_field";
import { useTexts } from "./language";
import { PRESETS, presetRange, withEnd, type DayRange, type Preset } from "./day_range";
import "./figure_parts.css";

/** The state behind a picker: the initial preset's range, computed once. */
export function useDayRange(initial: Preset) {
  const { clock } = useApp();
  const [preset, setPreset] = useState<Preset>(initial);
  const [range, setRange] = useState<DayRange>(() => presetRange(initial, businessDay(clock())));
  return { preset, range, setPreset, setRange };
}

export function DayRangePicker({
  preset,
  range,
  setPreset,
  setRange,
}: ReturnType<typeof useDayRange>) {
  const { t } = useTexts();
  const { clock } = useApp();

  const choose = (next: Preset) => {
    setPreset(next);
    setRange(presetRange(next, businessDay(clock()), range));
  };
  const setEnd = (end: "from" | "to", day: string) => {
    if (!isValidDay(day)) return;
    setPreset("custom");
    setRange(withEnd(range, end, day));
  };

  return (
    <div className="range-picker no-print" role="group" aria-label={t("common.date")}>
      <div className="range-presets">
        {PRESETS.map((p) => (
          <button
            key={p}
            type="button"
            className={p === preset ? "range-preset on" : "range-preset"}
            aria-pressed={p === preset}
            onClick={() => choose(p)}
          >
            {t(`common.${p}`)}
          </button>
        ))}
      </div>
      {preset === "custom" && (
        <div className="range-dates">
          <DateField label={t("common.from")} value={range.fromDay} today={businessDay(clock())} onChange={(day) => setEnd("from", day)} />
          <DateField label={t("common.to")} value={range.toDay} today={businessDay(clock())} onChange={(day) => setEnd("to", day)} />
        </div>
      )}
    </div>
  );
}
