// What the layout hands every screen.
import type { ScreenKey } from "./screen_table";

export interface ScreenProps {
  /** Switches to another screen, with an optional hint for it ("low", a settings tab…). */
  go: (key: ScreenKey, hint?: string) => void;
  /** The hint the previous screen passed. */
  open?: string;
}
