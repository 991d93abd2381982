import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The report service's base address is a build-time setting; empty means
// the daily summary is not configured.
const reportBase = (process.env.QANTEL_REPORT_BASE ?? "").replace(/\/+$/, "");
const reportOrigin = reportBase ? new URL(reportBase).origin : "";

const csp = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "font-src 'self'",
  `connect-src 'self' qantel:${reportOrigin ? " " + reportOrigin : ""}`,
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

export default defineConfig({
  plugins: [
    react(),
    {
      name: "qantel-csp",
      transformIndexHtml: (html) => html.replace("%QANTEL_CSP%", csp),
    },
  ],
  define: {
    __QANTEL_REPORT_BASE__: JSON.stringify(reportBase),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
    testTimeout: 30000,
  },
});
