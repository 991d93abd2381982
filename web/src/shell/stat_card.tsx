// A figure card: label, big amount, optional line under it. A card that
// opens its details holds one button over its whole face (reached with Tab).
import type { ReactNode } from "react";
import { Ltr } from "./ltr";
import "./figure_parts.css";

export type Tone = "green" | "red" | "gold" | "plain";

export function StatCard({
  label,
  value,
  tone = "plain",
  sub,
  onOpen,
  openLabel,
}: {
  label: string;
  value: ReactNode;
  tone?: Tone;
  sub?: ReactNode;
  /** Opens the card's details. */
  onOpen?: () => void;
  /** What the button says it opens ("Today's sales · details"). */
  openLabel?: string;
}) {
  return (
    <section className={onOpen ? `stat-card tone-${tone} stat-opens` : `stat-card tone-${tone}`} aria-label={label}>
      {onOpen && <button type="button" className="stat-open" aria-label={openLabel ?? label} title={openLabel ?? label} onClick={onOpen} />}
      <h3 className="stat-label">{label}</h3>
      <p className="stat-value">{typeof value === "number" ? <Ltr>{value}</Ltr> : value}</p>
      {sub && <p className="stat-sub">{sub}</p>}
    </section>
  );
}

/** Green at 0 or more, red below. */
export function signTone(amount: number): Tone {
  return amount >= 0 ? "green" : "red";
}
