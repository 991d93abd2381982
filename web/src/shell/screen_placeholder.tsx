// A screen whose module is still to come: its title inside the layout.
import { useTexts } from "./language";

export function ScreenPlaceholder({ screen }: { screen: string }) {
  const { t } = useTexts();
  return (
    <div className="screen screen-placeholder">
      <h1 className="screen-title">{t(`nav.${screen}`)}</h1>
      <div className="placeholder-card" aria-hidden="true" />
    </div>
  );
}
