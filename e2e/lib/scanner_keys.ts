// A barcode scanner in a Chromium page: its keys carry their own event times,
// so the page sees them a few milliseconds apart however late a loaded
// machine delivers them (the scanner rule reads `event.timeStamp`).
import type { Page } from "playwright-core";

const KEY_GAP_MS = 5;

function keyOf(char: string) {
  if (char === "\r") return { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" };
  const upper = char.toUpperCase();
  const code = /[0-9]/.test(char) ? `Digit${char}` : /[A-Z]/.test(upper) ? `Key${upper}` : "";
  return { key: char, code, windowsVirtualKeyCode: upper.charCodeAt(0), text: char };
}

/** Types `code` and Enter as a scanner does, wherever the focus is. */
export async function scannerBurst(page: Page, code: string): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const start = Date.now() / 1000;
    for (const [i, char] of [...code, "\r"].entries()) {
      const { text, ...key } = keyOf(char);
      const timestamp = start + (i * KEY_GAP_MS) / 1000;
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key, text, unmodifiedText: text, timestamp });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key, timestamp: timestamp + 0.001 });
    }
  } finally {
    await cdp.detach();
  }
}
