// Builds the print test's page script as one self-contained classic script.
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

const web = fileURLToPath(new URL("../../web/", import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  mode: "production",
  plugins: [react()],
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  resolve: {
    alias: {
      react: `${web}node_modules/react`,
      "react-dom": `${web}node_modules/react-dom`,
      "react-i18next": `${web}node_modules/react-i18next`,
      i18next: `${web}node_modules/i18next`,
    },
  },
  logLevel: "error",
  build: {
    emptyOutDir: true,
    cssCodeSplit: false,
    lib: { entry: "main.tsx", formats: ["iife"], name: "qantelPrintHarness", fileName: () => "harness.js", cssFileName: "harness" },
  },
});
