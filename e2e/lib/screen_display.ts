// A private X display of a given size with a window manager, so the real
// window opens maximised on a till's screen (1024 × 768, 1366 × 768). Both
// processes are stopped by their PIDs.
import { spawn, type ChildProcess } from "node:child_process";
import { patient } from "./patience";
import { existsSync } from "node:fs";

export interface ScreenDisplay {
  /** ":N", for DISPLAY. */
  display: string;
  stop(): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 3000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

export async function startScreen(width: number, height: number): Promise<ScreenDisplay> {
  for (let n = 150; n < 250; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const display = `:${n}`;
    const xvfb = spawn("Xvfb", [display, "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], { stdio: "ignore" });
    const deadline = Date.now() + patient(10_000);
    while (!existsSync(`/tmp/.X11-unix/X${n}`) && xvfb.exitCode === null && Date.now() < deadline) await sleep(50);
    // Another run took the number first: try the next one.
    if (xvfb.exitCode !== null || !existsSync(`/tmp/.X11-unix/X${n}`)) {
      await stop(xvfb);
      continue;
    }
    const wm = spawn("openbox", [], { stdio: "ignore", env: { ...process.env, DISPLAY: display } });
    await sleep(300);
    return {
      display,
      async stop() {
        await stop(wm);
        await stop(xvfb);
      },
    };
  }
  throw new Error("no free X display number");
}
