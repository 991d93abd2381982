// Handing a file to the user: the host's Downloads folder, or a browser download.
import { hexUtf8, hostBridge, invokeHost } from "./host_bridge";

const RELEASE_AFTER_MS = 5000;

/** Shows a file that `downloadFile` saved in the host's file manager again; failures are the host's text. */
export async function showDownload(path: string): Promise<void> {
  const bridge = hostBridge();
  if (bridge) await invokeHost(bridge, "show_download", { path });
}

/**
 * Saves `bytes` as `name`. In the host it answers the full path of the saved
 * file; in a browser the download is started and nothing is answered.
 */
export async function downloadFile(
  bytes: Uint8Array,
  name: string,
  mediaType = "application/octet-stream",
): Promise<string | undefined> {
  const bridge = hostBridge();
  if (bridge) {
    const path = await invokeHost(bridge, "save_download", bytes, {
      headers: { "x-name": hexUtf8(name) },
    });
    return typeof path === "string" ? path : undefined;
  }
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_AFTER_MS);
  return undefined;
}
