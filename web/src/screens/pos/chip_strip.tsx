// The category chips in one row that scrolls sideways. When they do not all
// fit, arrows at both ends say so (and scroll by most of a row), and the
// strip's edges fade where more chips wait.
import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useTexts } from "../../shell/language";

interface Ends {
  overflows: boolean;
  atStart: boolean;
  atEnd: boolean;
}

export function ChipStrip({ children }: { children: ReactNode }) {
  const { t } = useTexts();
  const strip = useRef<HTMLDivElement>(null);
  const [ends, setEnds] = useState<Ends>({ overflows: false, atStart: true, atEnd: true });

  const measure = useCallback(() => {
    const el = strip.current;
    if (!el) return;
    // Right to left, scrollLeft runs from 0 down to negative values.
    const from = Math.abs(el.scrollLeft);
    const next = { overflows: el.scrollWidth > el.clientWidth + 1, atStart: from < 2, atEnd: from + el.clientWidth >= el.scrollWidth - 2 };
    setEnds((was) => (was.overflows === next.overflows && was.atStart === next.atStart && was.atEnd === next.atEnd ? was : next));
  }, []);

  useLayoutEffect(() => {
    measure();
    const el = strip.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    for (const child of Array.from(el.children)) observer.observe(child);
    return () => observer.disconnect();
  });

  const page = (towardsEnd: boolean) => {
    const el = strip.current;
    if (!el) return;
    const rtl = getComputedStyle(el).direction === "rtl";
    const step = el.clientWidth * 0.8 * (towardsEnd ? 1 : -1) * (rtl ? -1 : 1);
    el.scrollBy({ left: step, behavior: "smooth" });
  };

  const classes = ["chips", ends.overflows && !ends.atStart ? "fade-start" : "", ends.overflows && !ends.atEnd ? "fade-end" : ""];
  return (
    <div className="chip-strip">
      {ends.overflows && (
        <button type="button" className="chip-arrow" aria-label={t("pos.chips_prev")} disabled={ends.atStart} onClick={() => page(false)}>
          <span className="icon-flip" aria-hidden="true">
            ‹
          </span>
        </button>
      )}
      <div ref={strip} className={classes.filter(Boolean).join(" ")} data-scroll-x="" onScroll={measure}>
        {children}
      </div>
      {ends.overflows && (
        <button type="button" className="chip-arrow" aria-label={t("pos.chips_next")} disabled={ends.atEnd} onClick={() => page(true)}>
          <span className="icon-flip" aria-hidden="true">
            ›
          </span>
        </button>
      )}
    </div>
  );
}
