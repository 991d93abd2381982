// Saving a file and saying where it went: a toast with its name and, in the
// host, "Show in folder" (the file manager with the file selected).
import { useCallback } from "react";
import { downloadFile, showDownload } from "../core/persist";
import { useTexts } from "./language";
import { useToast } from "./toast_host";

/** The file name of a saved path (the host answers the full path; the name may have gained a number). */
export function savedName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

export function useSaveFile() {
  const { t, errText } = useTexts();
  const toast = useToast();

  /** Tells where `name` was saved: `path` in the host, a browser download otherwise. */
  const tellSaved = useCallback(
    (name: string, path: string | null | undefined) => {
      if (!path) {
        toast(t("common.downloaded", { name }), "ok");
        return;
      }
      toast(t("common.saved_in_downloads", { name: savedName(path) }), "ok", {
        label: t("common.show_in_folder"),
        onPress: () => void showDownload(path).catch((err: unknown) => toast(errText(err), "error")),
      });
    },
    [t, errText, toast],
  );

  /** Saves `bytes` as `name` and tells where it went. Failures reach the caller. */
  const saveFile = useCallback(
    async (bytes: Uint8Array, name: string, mediaType?: string) => {
      tellSaved(name, await downloadFile(bytes, name, mediaType));
    },
    [tellSaved],
  );

  return { saveFile, tellSaved };
}
