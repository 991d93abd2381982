// This device's choices for its printers and counter devices, in the
// browser's local storage: each PC chooses its own hardware.

export function readDevicePref(key: string): string {
  try {
    return localStorage.getItem(key) ?? "";
  } catch {
    return "";
  }
}

/** Stores a choice; an empty one removes the key. */
export function storeDevicePref(key: string, value: string): void {
  try {
    if (value === "") localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Storage switched off: the choice lasts for this page only (it is read again at every use).
  }
}
