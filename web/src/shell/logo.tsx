// The logo: a gold 50-baisa coin.
import { useId } from "react";

export function Logo({ size = 56 }: { size?: number }) {
  const id = useId().replace(/:/g, "");
  return (
    <svg className="logo" width={size} height={size} viewBox="0 0 100 100" role="img" aria-hidden="true">
      <defs>
        <radialGradient id={`face${id}`} cx="38%" cy="32%" r="75%">
          <stop offset="0" stopColor="#fbe7a1" />
          <stop offset="0.55" stopColor="#d9a838" />
          <stop offset="1" stopColor="#9c6b12" />
        </radialGradient>
        <linearGradient id={`rim${id}`} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#f6d77a" />
          <stop offset="1" stopColor="#7a520c" />
        </linearGradient>
      </defs>
      <circle cx="50" cy="50" r="48" fill={`url(#rim${id})`} />
      <circle cx="50" cy="50" r="42" fill={`url(#face${id})`} />
      <circle cx="50" cy="50" r="36.5" fill="none" stroke="#8a5e10" strokeOpacity="0.55" strokeWidth="1.4" strokeDasharray="1.6 2.4" />
      <text x="50" y="52" textAnchor="middle" fontFamily="'Readex Pro Variable', 'Segoe UI', Tahoma, sans-serif" fontWeight="700" fontSize="30" fill="#5b3c05">
        50
      </text>
      <text x="50" y="72" textAnchor="middle" fontFamily="'Readex Pro Variable', 'Segoe UI', Tahoma, sans-serif" fontWeight="600" fontSize="15" fill="#5b3c05">
        بيسة
      </text>
    </svg>
  );
}
