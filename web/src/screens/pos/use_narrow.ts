// Whether the sales area is too narrow for tiles and cart side by side: the
// cart's share (48% beside the tiles) must hold its two-line rows. Measured
// on the area itself, so the shell's side bar and the window both count.
import { useLayoutEffect, useState } from "react";

/** The end column (320 px) and the gap before it. */
const SIDE_PX = 332;
const CART_SHARE = 0.48;
/** The narrowest cart whose rows show every column (pos.css). */
export const CART_MIN_PX = 400;

export function isNarrow(bodyWidth: number): boolean {
  return (bodyWidth - SIDE_PX) * CART_SHARE < CART_MIN_PX;
}

/** `body`: the sales area (from a callback ref, so a later mount is seen). */
export function useNarrow(body: HTMLElement | null): boolean {
  const [narrow, setNarrow] = useState(() => isNarrow(window.innerWidth));
  useLayoutEffect(() => {
    const el = body;
    if (!el) return;
    const measure = () => setNarrow(isNarrow(el.clientWidth));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [body]);
  return narrow;
}
