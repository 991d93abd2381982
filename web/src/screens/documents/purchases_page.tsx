// Placeholder until this screen is built.
import { ScreenPlaceholder } from "../../shell/screen_placeholder";
import type { ScreenProps } from "../../shell/screen_props";

export function PurchasesPage(_props: ScreenProps) {
  return <ScreenPlaceholder screen="purchases" />;
}
