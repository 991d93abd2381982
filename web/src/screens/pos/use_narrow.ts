// Whether the window is narrower than the till's two-column layout needs.
import { useSyncExternalStore } from "react";

export const WIDE_LAYOUT_PX = 1280;
const QUERY = `(max-width: ${WIDE_LAYOUT_PX - 0.02}px)`;

function subscribe(listener: () => void) {
  const media = window.matchMedia(QUERY);
  media.addEventListener("change", listener);
  return () => media.removeEventListener("change", listener);
}

export function useNarrow(): boolean {
  return useSyncExternalStore(subscribe, () => window.matchMedia(QUERY).matches);
}
