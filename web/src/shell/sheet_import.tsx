// The one import flow for every spreadsheet a screen takes in (products,
// customers): choose a file, parse it off the page's thread, send its rows
// in batches with progress, then say what was done with every row: the
// totals as a toast, and the rows refused or taken only in part in a dialog.
// Its long work and the dialog come with the screen's other file jobs.
import { useRef, useState, type ReactNode } from "react";
import { useApp } from "./app_context";
import { BusyOverlay } from "./busy_overlay";
import { ConfirmDialog } from "./confirm";
import { useFileJob } from "./file_job";
import { chooseFile } from "./files";
import { ImportResultDialog, type ImportOutcome } from "./import_result_dialog";
import { useTexts } from "./language";
import { useToast } from "./toast_host";
import { importInBatches, runSpreadsheetTask, type OperationResult, type ParsedImport } from "../spreadsheet";

export type SheetKind = "products" | "customers";

/** A question put once the sheet is read, before any row is sent (products: make barcodes?). */
export interface ImportQuestion<R> {
  message: string;
  yes: string;
  /** Goes on without `apply`. */
  no: string;
  /** The rows as they are sent when the answer is yes. */
  apply: (rows: R[]) => R[];
}

interface Asking {
  question: ImportQuestion<unknown>;
  answer: (choice: "yes" | "no" | "cancel") => void;
}

export function useSheetFiles() {
  const { errText } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const job = useFileJob();
  const [outcome, setOutcome] = useState<ImportOutcome | null>(null);
  const [asking, setAsking] = useState<Asking | null>(null);
  const busyText = useRef("");

  /** Puts the question with the busy overlay out of its way; resolves with the answer. */
  const ask = <R,>(question: ImportQuestion<R>) =>
    new Promise<"yes" | "no" | "cancel">((resolve) => {
      job.busy.set(null);
      setAsking({
        question: question as ImportQuestion<unknown>,
        answer: (choice) => {
          setAsking(null);
          job.busy.set({ text: busyText.current });
          resolve(choice);
        },
      });
    });

  /**
   * Imports a chosen sheet of `kind` through `run`, one batch per call; `after` runs once it is done.
   * `question`, given the parsed rows, may ask something first (nothing when it gives null).
   */
  const importSheet = async <R,>(
    kind: SheetKind,
    run: (batch: R[]) => Promise<OperationResult>,
    after: () => unknown,
    question?: (rows: R[]) => ImportQuestion<R> | null,
  ) => {
    if (job.running.current) return;
    const file = await chooseFile([".xlsx"]).catch((error: unknown) => {
      toast(errText(error), "error");
      return null;
    });
    if (!file) return;
    busyText.current = t("products.import_reading");
    await job.exclusive({ text: busyText.current }, async () => {
      const parsed = await runSpreadsheetTask<ParsedImport<R>>({ kind, bytes: file.bytes });
      let rows = parsed.rows;
      const asked = question?.(rows);
      if (asked) {
        const choice = await ask(asked);
        if (choice === "cancel") return;
        if (choice === "yes") rows = asked.apply(rows);
      }
      const totals = await importInBatches(rows, parsed.errors, run, (done, total) =>
        job.busy.set({ text: t("products.import_progress", { done, total }), done, total }),
      );
      await Promise.resolve(after()).catch(() => undefined);
      const counts = t("products.import_result", { created: totals.created, updated: totals.updated, errors: totals.errors.length });
      const summary = totals.notes.length > 0 ? `${counts} · ${t("imports.not_applied", { n: totals.notes.length })}` : counts;
      toast(summary, totals.errors.length + totals.notes.length > 0 ? "info" : "ok");
      if (totals.failure !== undefined) toast(t("products.import_stopped", { reason: errText(totals.failure) }), "error");
      if (totals.errors.length + totals.notes.length > 0) {
        setOutcome({ summary, errors: totals.errors, notes: totals.notes, headers: parsed.headers });
      }
    });
  };

  const result: ReactNode = (
    <>
      <BusyOverlay store={job.busy} />
      {asking && (
        <ConfirmDialog
          message={asking.question.message}
          yes={asking.question.yes}
          onYes={() => asking.answer("yes")}
          onNo={() => asking.answer("cancel")}
          extra={
            <button type="button" className="btn-ghost" onClick={() => asking.answer("no")}>
              {asking.question.no}
            </button>
          }
        />
      )}
      {outcome && <ImportResultDialog outcome={outcome} onClose={() => setOutcome(null)} />}
    </>
  );
  return { ...job, importSheet, result };
}
