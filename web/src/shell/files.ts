// Choosing a file to read; saving one goes through the persistence layer's download.
import { AppError } from "../core/base";

export { downloadFile } from "../core/persist";

export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

/**
 * How long after the window regains focus a choice may still arrive. Some web
 * views fire no `cancel` and report the chosen file only after focus returns.
 */
export const CHOICE_GRACE_MS = 1000;

/**
 * Opens the file chooser for the given extensions (".xlsx"). Gives null when
 * the chooser is cancelled; rejects with the application error
 * "file_unreadable" when the chosen file cannot be read.
 */
export function chooseFile(extensions: string[]): Promise<ChosenFile | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = extensions.join(",");
    let chosen = false;
    let settled = false;
    let grace: ReturnType<typeof setTimeout> | undefined;

    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(grace);
      window.removeEventListener("focus", onFocus);
      finish();
    };
    const cancelled = () => settle(() => resolve(null));
    const onFocus = () => {
      clearTimeout(grace);
      grace = setTimeout(() => {
        if (!chosen) cancelled();
      }, CHOICE_GRACE_MS);
    };

    input.addEventListener("cancel", cancelled);
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) return cancelled();
      // Reading a large file may outlast the grace period: a choice is never taken for a cancel.
      chosen = true;
      file.arrayBuffer().then(
        (buffer) => settle(() => resolve({ name: file.name, bytes: new Uint8Array(buffer) })),
        () => settle(() => reject(new AppError("file_unreadable"))),
      );
    });
    window.addEventListener("focus", onFocus);
    input.click();
  });
}
