// The receipt view: every invoice on screen, after a sale and from the
// invoices list, with printing of the receipt and the warranty certificate.
//
// Props:
//   invoice      the full invoice (as `checkout`, `createReturn` and `getInvoice` give it)
//   onClose      called by Close, ✕, Escape and the backdrop
//   title        the dialog's title; `pos.receipt` when absent
//   printOnOpen  prints the receipt once when the view appears (the sale's `auto_print`)
//   extraButtons footer buttons placed before the warranty and print buttons
//
// Reads from the signed-in context (`useApp`): the shop settings (names,
// address, phone, VAT number, footer, `receipt_width_mm`, `warranty_printing`,
// `warranty_paper`) and `api.warranties` for the quantities a warranty still covers.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import type { FullInvoice } from "../services/sales";
import { useApp } from "../shell/app_context";
import { Dialog } from "../shell/dialog";
import { Spinner } from "../shell/form_parts";
import { Icon } from "../shell/icons";
import { useTexts } from "../shell/language";
import { PrintArea } from "./print_area";
import { print } from "./printing";
import { ReceiptDocument } from "./receipt_document";
import { documentSettings, warrantyPaper } from "./shop_settings";
import { WarrantyDocument, coveredItems, type CoveredItem } from "./warranty_document";

export interface ReceiptModalProps {
  invoice: FullInvoice;
  onClose: () => void;
  title?: ReactNode;
  printOnOpen?: boolean;
  extraButtons?: ReactNode;
}

/** Whether the invoice may have a warranty certificate: the shop prints them, a completed sale, an item under warranty. */
export function offersWarranty(invoice: FullInvoice, warrantyPrinting: boolean): boolean {
  return (
    warrantyPrinting &&
    invoice.kind === "sale" &&
    invoice.status !== "void" &&
    invoice.items.some((item) => item.warranty_months > 0)
  );
}

export function ReceiptModal({ invoice, onClose, title, printOnOpen = false, extraButtons }: ReceiptModalProps) {
  const { t } = useTexts();
  const app = useApp();
  const settings = documentSettings(app.settings);
  const paper = warrantyPaper(settings);
  const warrantyOffered = offersWarranty(invoice, settings.warranty_printing);
  // undefined while loading; the covered lines once known.
  const [covered, setCovered] = useState<CoveredItem[] | undefined>(undefined);
  const [busy, setBusy] = useState<"receipt" | "warranty" | null>(null);
  const [showing, setShowing] = useState<"receipt" | "warranty">("receipt");
  const printedOnOpen = useRef(false);

  useEffect(() => {
    if (!warrantyOffered) return;
    let live = true;
    app.api.warranties({ search: invoice.number }).then(
      (rows) => live && setCovered(coveredItems(invoice, rows)),
      (error: unknown) => {
        console.warn("warranties:", error);
        if (live) setCovered([]);
      },
    );
    return () => {
      live = false;
    };
  }, [app.api, invoice, warrantyOffered]);

  const printReceipt = async () => {
    setBusy("receipt");
    try {
      await print("receipt", settings.receipt_width_mm);
    } finally {
      setBusy(null);
    }
  };

  const printWarranty = async () => {
    setBusy("warranty");
    flushSync(() => setShowing("warranty"));
    try {
      await print("warranty", paper.widthMm, paper.heightMm);
    } finally {
      setShowing("receipt");
      setBusy(null);
    }
  };

  useEffect(() => {
    if (!printOnOpen || printedOnOpen.current) return;
    printedOnOpen.current = true;
    void printReceipt();
    // Once, when the view appears.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const footer = (
    <>
      {extraButtons}
      {warrantyOffered && (covered === undefined || covered.length > 0) && (
        <button
          type="button"
          className="btn-ghost"
          disabled={covered === undefined || busy !== null}
          aria-busy={busy === "warranty"}
          onClick={printWarranty}
        >
          {busy === "warranty" ? <Spinner /> : <Icon name="shield" />}
          {t("warranty.print")}
        </button>
      )}
      <button type="button" className="btn-ghost" disabled={busy !== null} aria-busy={busy === "receipt"} onClick={printReceipt}>
        {busy === "receipt" ? <Spinner /> : <Icon name="printer" />}
        {t("common.print")}
      </button>
      <button type="button" className="btn-gold" data-autofocus onClick={onClose}>
        {t("common.close")}
      </button>
    </>
  );

  return (
    <Dialog title={title ?? t("pos.receipt")} onClose={onClose} footer={footer}>
      <div className="receipt-preview">
        <ReceiptDocument invoice={invoice} settings={settings} />
      </div>
      {showing === "warranty" ? (
        <PrintArea page={paper.page}>
          <WarrantyDocument invoice={invoice} items={covered ?? []} settings={settings} />
        </PrintArea>
      ) : (
        <PrintArea page={`${settings.receipt_width_mm}mm auto`}>
          <ReceiptDocument invoice={invoice} settings={settings} />
        </PrintArea>
      )}
    </Dialog>
  );
}
