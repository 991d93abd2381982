// Correcting a product's stock: a count, a signed change or waste.
import { useState, type FormEvent } from "react";
import { AppError } from "../../api";
import { formatQty, parseSignedQty } from "../../core/units";
import { refuseBarcode } from "../../shell/typed_numbers";
import { Dialog, FormError, Ltr, useApp, useNames, useTexts, useToast } from "../../shell";
import { scaledDecimal } from "../../spreadsheet/decimal_text";
import { type Product } from "./product_types";
import { CancelSave } from "./cancel_save";
import { useDialogAction } from "./use_dialog_action";

type Mode = "stocktake" | "delta" | "waste";
const MODES: Mode[] = ["stocktake", "delta", "waste"];
export const MAX_NOTE_CHARS = 200;

export type StockChange =
  | { op: "setCountedStock"; arg: { id: number; counted: number } }
  | { op: "adjustStock"; arg: { productId: number; delta: number; reason: "adjustment" | "waste"; note: string | null } };

/** The operation and argument for what was typed; fails with qty_invalid (barcode_typed for a scanned code). */
export function stockChange(mode: Mode, text: string, note: string, productId: number): StockChange {
  refuseBarcode(text);
  if (mode === "stocktake") {
    const counted = text.trim() === "" ? undefined : scaledDecimal(text.trim().replace(",", "."), 3);
    if (counted === undefined) throw new AppError("qty_invalid");
    return { op: "setCountedStock", arg: { id: productId, counted } };
  }
  const q = parseSignedQty(text);
  return {
    op: "adjustStock",
    arg: { productId, delta: mode === "waste" ? -Math.abs(q) : q, reason: mode === "waste" ? "waste" : "adjustment", note: note.trim() || null },
  };
}

export function StockDialog({ product, onClose, onSaved }: { product: Product; onClose: () => void; onSaved: () => void }) {
  const { api } = useApp();
  const { t } = useTexts();
  const names = useNames();
  const toast = useToast();
  const [mode, setMode] = useState<Mode>("stocktake");
  const [qty, setQty] = useState("");
  const [note, setNote] = useState("");
  const { act, error, busy } = useDialogAction();

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    const ok = await act(async () => {
      const change = stockChange(mode, qty, note, product.id);
      if (change.op === "setCountedStock") await api.setCountedStock(change.arg);
      else await api.adjustStock(change.arg);
    });
    if (ok) {
      toast(t("common.saved"), "ok");
      onSaved();
      onClose();
    }
  };

  return (
    <Dialog
      title={`${t("products.adjust")} · ${names.of(product)}`}
      size="sm"
      onClose={onClose}
      dirty={qty.trim() !== "" || note.trim() !== ""}
      footer={<CancelSave form="stock-form" busy={busy} />}
    >
      <form id="stock-form" onSubmit={save} noValidate>
        <p className="current-stock">
          {t("products.current_stock")}: <Ltr>{formatQty(product.stock_qty)}</Ltr> {t(`products.units.${product.unit}`)}
        </p>
        <div className="mode-switch" role="radiogroup" aria-label={t("products.adjust_kind")}>
          {MODES.map((m) => (
            <button
              key={m}
              type="button"
              role="radio"
              aria-checked={mode === m}
              className={mode === m ? "mode on" : "mode"}
              onClick={() => setMode(m)}
            >
              {t(`products.${m}`)}
            </button>
          ))}
        </div>
        <div className="field">
          <label htmlFor="stock-qty">{t(mode === "stocktake" ? "products.counted" : "common.qty")}</label>
          <input id="stock-qty" className="ltr-input" dir="ltr" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} />
        </div>
        {mode !== "stocktake" && (
          <div className="field">
            <label htmlFor="stock-note">{t("common.notes")}</label>
            <input id="stock-note" maxLength={MAX_NOTE_CHARS} value={note} onChange={(e) => setNote(e.target.value)} />
          </div>
        )}
        <FormError>{error}</FormError>
      </form>
    </Dialog>
  );
}
