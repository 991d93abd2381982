import { defineConfig } from "vitest/config";

// End-to-end suites start real processes (the host under Xvfb, Chromium):
// run the files one after another.
export default defineConfig({
  test: {
    root: new URL("..", import.meta.url).pathname,
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
