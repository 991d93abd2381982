// A small panel over the page (a row's menu, a month calendar): fixed to the
// window, so no scrolling box cuts it off, under its button (above when it
// would not fit), its end edge on the button's end edge. Escape, a press
// outside, a resize or a scroll close it.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from "react";
import { pushEscapeLayer } from "./escape_layers";

const GAP = 4;

/** `onClose(byEscape)`: closed with Escape (the focus goes back to the button), or otherwise. */
export function usePopover(
  anchor: RefObject<HTMLElement | null>,
  box: RefObject<HTMLElement | null>,
  open: boolean,
  onClose: (byEscape: boolean) => void,
): CSSProperties {
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useLayoutEffect(() => {
    if (!open) {
      setPlace(null);
      return;
    }
    const a = anchor.current!.getBoundingClientRect();
    const m = box.current!.getBoundingClientRect();
    const rtl = anchor.current!.closest("[dir]")?.getAttribute("dir") === "rtl";
    const left = Math.min(Math.max(GAP, rtl ? a.left : a.right - m.width), window.innerWidth - m.width - GAP);
    const below = a.bottom + GAP;
    const top = below + m.height <= window.innerHeight - GAP ? below : Math.max(GAP, a.top - m.height - GAP);
    setPlace({ top, left });
  }, [open, anchor, box]);

  useEffect(() => {
    if (!open) return;
    const popLayer = pushEscapeLayer({ onEscape: () => close.current(true) });
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!box.current?.contains(target) && !anchor.current?.contains(target)) close.current(false);
    };
    const away = (event: Event) => {
      if (!(event.target instanceof Node && box.current?.contains(event.target))) close.current(false);
    };
    document.addEventListener("pointerdown", outside, true);
    window.addEventListener("resize", away);
    window.addEventListener("scroll", away, true);
    return () => {
      popLayer();
      document.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("resize", away);
      window.removeEventListener("scroll", away, true);
    };
  }, [open, anchor, box]);

  // Measured hidden first, then placed.
  return place ? { top: place.top, left: place.left } : { visibility: "hidden", top: 0, left: 0 };
}
