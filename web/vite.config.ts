import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The report service's base address is a build-time setting; empty means
// the daily summary is not configured.
const reportBase = (process.env.QANTEL_REPORT_BASE ?? "").replace(/\/+$/, "");
const reportOrigin = reportBase ? new URL(reportBase).origin : "";

// The vendor's support key (Ed25519 public key, 64 hex digits) and the
// 18-byte prefix signed before each support request code. Only public values.
const supportPublicKey = (
  process.env.QANTEL_SUPPORT_PUBLIC_KEY ??
  "0f60efd5e3526f7950d4f75c4cb5688abe93839ba39e5babf32656d278617b6c"
).toLowerCase();
const supportPrefix = process.env.QANTEL_SUPPORT_PREFIX ?? "QANTEL-SUPPORT-V1:";
if (!/^[0-9a-f]{64}$/.test(supportPublicKey)) {
  throw new Error("QANTEL_SUPPORT_PUBLIC_KEY must be 64 hexadecimal digits");
}
if (!/^[\x20-\x7e]{18}$/.test(supportPrefix)) {
  throw new Error("QANTEL_SUPPORT_PREFIX must be 18 printable ASCII characters");
}

// The vendor's WhatsApp contact shown in the About dialog: international form, digits only.
const vendorWhatsapp = process.env.QANTEL_VENDOR_WHATSAPP ?? "96890000000";
if (!/^[1-9][0-9]{7,14}$/.test(vendorWhatsapp)) {
  throw new Error("QANTEL_VENDOR_WHATSAPP must be 8 to 15 digits in international form, without + or spaces");
}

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
    __QANTEL_SUPPORT_PUBLIC_KEY__: JSON.stringify(supportPublicKey),
    __QANTEL_SUPPORT_PREFIX__: JSON.stringify(supportPrefix),
    __QANTEL_VENDOR_WHATSAPP__: JSON.stringify(vendorWhatsapp),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    // The application, and the customer display's page (its second window).
    rollupOptions: { input: { main: "index.html", display: "display.html" } },
  },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
    testTimeout: 30000,
  },
});
