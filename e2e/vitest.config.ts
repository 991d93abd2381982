import { defineConfig } from "vitest/config";
import { patient } from "./lib/patience";

// End-to-end suites start real processes (the host under Xvfb, Chromium):
// run the files one after another. The limits grow on a small machine.
export default defineConfig({
  test: {
    root: new URL("..", import.meta.url).pathname,
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: patient(60000),
    hookTimeout: patient(60000),
    expect: { poll: { timeout: patient(5000) } },
    fileParallelism: false,
  },
});
