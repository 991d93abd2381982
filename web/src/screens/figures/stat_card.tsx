// A figure card: label, big amount, optional line under it.
import type { ReactNode } from "react";
import { Ltr } from "../../shell";

export type Tone = "green" | "red" | "gold" | "plain";

export function StatCard({ label, value, tone = "plain", sub }: { label: string; value: ReactNode; tone?: Tone; sub?: ReactNode }) {
  return (
    <section className={`stat-card tone-${tone}`} aria-label={label}>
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
