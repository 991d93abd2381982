// Answers the GTK file chooser that a page action opened in the host window,
// as a person would: Ctrl+L, the path, Enter (xdotool types ASCII paths
// reliably). The chooser is shot first: GTK's own texts in it follow the
// page's language.
import { spawnSync } from "node:child_process";
import { patient } from "./patience";
import type { HostSession } from "./host";

export function sh(command: string, args: string[]): string {
  const result = spawnSync(command, args, { encoding: "utf8", timeout: 60_000 });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr || result.error}`);
  return result.stdout;
}

/** The first visible window that is not one of the main window's, once one shows. */
export async function dialogWindow(session: HostSession): Promise<string> {
  const main = new Set(session.windows());
  for (const end = Date.now() + patient(20_000); Date.now() < end; ) {
    const all = sh("xdotool", ["search", "--onlyvisible", "--name", "."]).split("\n").filter(Boolean);
    const dialog = all.find((w) => !main.has(w));
    if (dialog) return dialog;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error("no file chooser appeared");
}

/** Picks `path` in the chooser; `screenshot` names the shot taken of it first. */
export async function chooseInFileDialog(session: HostSession, path: string, screenshot?: string): Promise<void> {
  const dialog = await dialogWindow(session);
  await new Promise((r) => setTimeout(r, 1000));
  if (screenshot) session.screenshot(screenshot);
  sh("xdotool", ["windowactivate", "--sync", dialog, "key", "--clearmodifiers", "ctrl+l"]);
  await new Promise((r) => setTimeout(r, 500));
  sh("xdotool", ["type", "--delay", "20", path]);
  await new Promise((r) => setTimeout(r, 500));
  sh("xdotool", ["key", "Return"]);
}

/**
 * Picks the folder `path` in a folder chooser: Ctrl+L, the path, Enter (GTK
 * goes into the folder), then Enter again while the chooser stays, which
 * chooses the folder it shows.
 */
export async function chooseFolderInDialog(session: HostSession, path: string, screenshot?: string): Promise<void> {
  const dialog = await dialogWindow(session);
  await new Promise((r) => setTimeout(r, 1000));
  if (screenshot) session.screenshot(screenshot);
  sh("xdotool", ["windowactivate", "--sync", dialog, "key", "--clearmodifiers", "ctrl+l"]);
  await new Promise((r) => setTimeout(r, 500));
  sh("xdotool", ["type", "--delay", "20", path.endsWith("/") ? path : `${path}/`]);
  await new Promise((r) => setTimeout(r, 500));
  for (let tries = 0; tries < 4; tries++) {
    const open = sh("xdotool", ["search", "--onlyvisible", "--name", "."]).split("\n").includes(dialog);
    if (!open) return;
    sh("xdotool", ["windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Return"]);
    await new Promise((r) => setTimeout(r, 1500));
  }
  throw new Error("the folder chooser stayed open");
}

/** Presses `keys` in the main window (the page waits for Ctrl+Shift+F12 to go on, say). */
export function pressInWindow(session: HostSession, ...keys: string[]): void {
  sh("xdotool", ["windowactivate", "--sync", session.windows()[0]!, "key", "--clearmodifiers", ...keys]);
}
