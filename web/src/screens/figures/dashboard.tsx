// Placeholder until this screen is built.
import { ScreenPlaceholder } from "../../shell/screen_placeholder";
import type { ScreenProps } from "../../shell/screen_props";

export function Dashboard(_props: ScreenProps) {
  return <ScreenPlaceholder screen="dashboard" />;
}
