// The worker that runs spreadsheet tasks, so a large file never freezes the page.
import { isAppError } from "../core/base/errors";
import { runTask, type SpreadsheetTask } from "./tasks";

const scope = self as unknown as {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<SpreadsheetTask>) => void) | null;
};

scope.onmessage = async (event) => {
  try {
    const result = await runTask(event.data);
    scope.postMessage({ ok: result }, result instanceof Uint8Array ? [result.buffer as ArrayBuffer] : []);
  } catch (error) {
    scope.postMessage(
      isAppError(error)
        ? { appError: { code: error.code, params: error.params } }
        : { failure: String((error as Error)?.message ?? error) },
    );
  }
};
scope.postMessage({ ready: true });
