// Choosing a file to read; saving one goes through the persistence layer's download.
export { downloadFile } from "../core/persist";

export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

/** Opens the file chooser for the given extensions (".xlsx"); nothing when cancelled. */
export function chooseFile(extensions: string[]): Promise<ChosenFile | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = extensions.join(",");
    input.addEventListener("cancel", () => resolve(null));
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) return resolve(null);
      file.arrayBuffer().then(
        (buffer) => resolve({ name: file.name, bytes: new Uint8Array(buffer) }),
        () => resolve(null),
      );
    });
    input.click();
  });
}
