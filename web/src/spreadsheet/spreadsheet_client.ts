// Runs a spreadsheet task in a worker of its own (ended afterwards, which
// frees the library's memory), or in the page where workers cannot start.
import { AppError } from "../core/base/errors";
import type { SpreadsheetTask } from "./tasks";

type Reply = { ready: true } | { ok: unknown } | { appError: { code: string; params: Record<string, unknown> } } | { failure: string };

function inPage(task: SpreadsheetTask): Promise<unknown> {
  return import("./tasks").then(({ runTask }) => runTask(task));
}

function startWorker(): Worker | undefined {
  if (typeof Worker === "undefined") return undefined;
  try {
    return new Worker(new URL("./spreadsheet_worker.ts", import.meta.url), { type: "module" });
  } catch {
    return undefined;
  }
}

export function runSpreadsheetTask<T>(task: SpreadsheetTask): Promise<T> {
  const worker = startWorker();
  if (!worker) return inPage(task) as Promise<T>;
  return new Promise<T>((resolve, reject) => {
    let ready = false;
    const finish = () => worker.terminate();
    worker.onmessage = (event: MessageEvent<Reply>) => {
      const reply = event.data;
      if ("ready" in reply) {
        ready = true;
        const transfer = task.kind === "write" ? [] : [task.bytes.buffer as ArrayBuffer];
        worker.postMessage(task, transfer);
        return;
      }
      finish();
      if ("ok" in reply) resolve(reply.ok as T);
      else if ("appError" in reply) reject(new AppError(reply.appError.code, reply.appError.params));
      else reject(new Error(reply.failure));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      // A worker that never started (a web view without module workers) leaves the work to the page.
      if (!ready) inPage(task).then((value) => resolve(value as T), reject);
      else reject(new Error(event.message || "spreadsheet worker failed"));
    };
  });
}
