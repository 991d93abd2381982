// The host's command bridge as the page sees it (present only inside the host's window).

export interface HostBridge {
  invoke(
    command: string,
    payload?: Record<string, unknown> | Uint8Array,
    options?: { headers?: Record<string, string> },
  ): Promise<unknown>;
}

export function hostBridge(): HostBridge | undefined {
  const bridge = (globalThis as { hostBridge?: HostBridge }).hostBridge;
  return bridge && typeof bridge.invoke === "function" ? bridge : undefined;
}

/** Runs a command; a rejection (the host's error text) becomes an Error with that text. */
export async function invokeHost(
  bridge: HostBridge,
  command: string,
  payload?: Record<string, unknown> | Uint8Array,
  options?: { headers?: Record<string, string> },
): Promise<unknown> {
  try {
    return await bridge.invoke(command, payload, options);
  } catch (error) {
    if (error instanceof Error) throw error;
    throw new Error(`${command}: ${typeof error === "string" ? error : JSON.stringify(error)}`);
  }
}

/** Lowercase hexadecimal of the UTF-8 bytes, for texts sent in headers. */
export function hexUtf8(text: string): string {
  return Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, "0")).join("");
}
