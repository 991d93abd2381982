// The sales screen: search and scan, tiles, the cart and its totals, payment,
// held carts and the cashier's shift.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { FullInvoice, HeldCartRow, ProductRow, ShiftRow } from "../../api";
import { useApp, useData } from "../../shell/app_context";
import { isDialogOpen } from "../../shell/dialog";
import { Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { Money } from "../../shell/amount";
import { Ltr } from "../../shell/ltr";
import { ReceiptModal } from "../../print";
import type { ScreenProps } from "../../shell/screen_props";
import { useToast } from "../../shell/toast_host";
import { CloseShiftDialog } from "../../shell/shift/close_shift_dialog";
import { OpenShiftView } from "../../shell/shift/open_shift_view";
import { ZReportDialog } from "../../shell/shift/z_report_dialog";
import { useAction } from "../../shell/action";
import { formatQty, type Quantity } from "../../core/units";
import { addLabelLine, addProduct, EMPTY_CART, relabelLines, removeLine, repriceCart, updateLine, type Cart } from "./cart";
import { autoHoldLabel, cartOf, setCartWord, useCart } from "./cart_store";
import { CartTable, type LineActions } from "./cart_table";
import { SaleSender } from "./checkout_flow";
import { ConfirmDialog } from "../../shell/confirm";
import { CameraDialog, cameraAvailable } from "./camera_dialog";
import { CustomerBox } from "./customer_picker";
import { HeldCartsDialog, HoldDialog } from "./held_dialogs";
import { recallHeld } from "./held_flow";
import { InvoiceDiscountDialog } from "./invoice_discount_dialog";
import { PaymentDialog, type Payment } from "./payment_dialog";
import { scannerOf } from "../../shell/scanner_burst";
import { useScanner } from "./scanner";
import { ProductSearch, type ProductSearchHandle, type ScannedExtra } from "../../shell/product_search/product_search";
import { ProductTiles } from "./product_tiles";
import { ShiftBox } from "./shift_box";
import { useCustomerDisplay } from "./customer_display_feed";
import { inHostWindow, movesCash, useDrawerPulse } from "../../print";
import { TotalsBox } from "./totals_box";
import { discountBase, useCartFigures } from "./totals";
import { useNarrow } from "./use_narrow";
import "./pos.css";

type OpenDialog = "pay" | "hold" | "held" | "discount" | "clear" | "close_shift" | "camera" | null;

/** Quantities above this (9,999 units) are asked about before they are set. */
const LARGE_QTY: Quantity = 9_999_000;


const SHORTCUTS: [string, string][] = [
  ["F1", "help.toggle"],
  ["F2", "common.search"],
  ["F4", "pos.hold"],
  ["F8", "pos.resume"],
  ["F9", "pos.pay"],
];

/** The cart with a picked product: one more unit, a weight label's weight, or a price label's own line. */
function withScanned(cart: Cart, product: ProductRow, scanned?: ScannedExtra): Cart {
  return scanned?.label ? addLabelLine(cart, product, scanned.label) : addProduct(cart, product, scanned?.qty);
}

/** A label without its trailing key name in parentheses: "Pay (F9)" → "Pay". */
const withoutKey = (label: string) => label.replace(/\s*\(F\d+\)\s*$/, "");

export function PosScreen(_props: ScreenProps) {
  const { api, run, user, settings, can, version, clock, errText } = useApp();
  const { t, lang } = useTexts();
  const toast = useToast();
  const [cart, setCart] = useCart(user.id);
  const figures = useCartFigures(cart);
  const search = useRef<ProductSearchHandle>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [receipt, setReceipt] = useState<FullInvoice | null>(null);
  const [zShift, setZShift] = useState<ShiftRow | null>(null);
  const { busy, act: once } = useAction();
  const sender = useMemo(() => new SaleSender(), []);
  const [bodyEl, setBodyEl] = useState<HTMLDivElement | null>(null);
  const narrow = useNarrow(bodyEl);
  const display = useCustomerDisplay(user.id, lang, settings);
  const pulseDrawer = useDrawerPulse();
  // A tablet or phone over the LAN has a camera and no scanner; the host's window has a scanner.
  const withCamera = useMemo(() => !inHostWindow() && cameraAvailable(), []);
  const [askQty, setAskQty] = useState<{ index: number; qty: Quantity; message: string } | null>(null);
  /** Set while a sale is being recorded: scans meanwhile wait for the next cart. */
  const paying = useRef(false);
  const waiting = useRef<{ product: ProductRow; scanned?: ScannedExtra }[]>([]);
  // Coming back to a cart in progress shows it.
  const [tab, setTab] = useState<"tiles" | "cart">(() => (cartOf(user.id).lines.length > 0 ? "cart" : "tiles"));
  const { data: shift } = useData<ShiftRow | null | undefined>(
    async () => ((await api.currentShift()) as ShiftRow | null | undefined) ?? null,
    [api, version],
    undefined,
  );

  const cartWord = t("pos.cart");
  useEffect(() => setCartWord(cartWord), [cartWord]);

  const hasLines = cart.lines.length > 0;
  const canPay = hasLines && figures.totals !== null;
  const mayDiscount = can("pos.discount");

  const focusScan = useCallback(() => search.current?.focus(), []);

  const add = useCallback(
    (product: ProductRow, fromSearch: boolean, scanned?: ScannedExtra) => {
      if (paying.current) {
        waiting.current.push({ product, scanned });
        return;
      }
      setCart((c) => withScanned(c, product, scanned));
      if (fromSearch) setTab("cart");
    },
    [setCart],
  );

  const addFromTile = useCallback((p: ProductRow) => add(p, false), [add]);
  const addFromSearch = useCallback((p: ProductRow, scanned?: ScannedExtra) => add(p, true, scanned), [add]);

  /** A typed quantity above the stock on hand, or above 9,999, is asked about first. */
  const typedQty = async (index: number, qty: Quantity) => {
    const line = cartOf(user.id).lines[index];
    if (!line) return;
    let message: string | null = null;
    if (qty > LARGE_QTY) message = t("pos.qty_very_large", { qty: formatQty(qty) });
    else if (line.unit !== "service") {
      try {
        const [product] = (await api.productsByIds([line.productId])) as ProductRow[];
        if (product && qty > product.stock_qty) message = t("pos.qty_above_stock", { qty: formatQty(qty), stock: formatQty(product.stock_qty) });
      } catch (err) {
        console.error(err);
      }
    }
    if (message) setAskQty({ index, qty, message });
    else setCart((c) => updateLine(c, index, { qty }));
  };

  const actions = useMemo<LineActions>(
    () => ({
      setQty: (index, qty, typed) => (typed ? void typedQty(index, qty) : setCart((c) => updateLine(c, index, { qty }))),
      setDiscount: (index, discount) => setCart((c) => updateLine(c, index, { discount })),
      remove: (index) => setCart((c) => removeLine(c, index)),
      done: focusScan,
      refused: (err) => toast(errText(err), "error"),
    }),
    // typedQty reads the current cart and settings when it runs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [setCart, focusScan, toast, errText],
  );

  /** Each price label's line as the core reads its label now; null for one it no longer sells. */
  const labelReads = async (c: Cart) => {
    const codes = [...new Set(c.lines.flatMap((l) => (l.label === undefined ? [] : [l.label])))];
    const reads = await Promise.all(codes.map((code) => api.readCode(code).then((r) => r?.label ?? null, () => null)));
    return new Map(codes.map((code, i) => [code, reads[i]]));
  };

  /** The cart with every line at the catalogue's current price and VAT; the cashier is told what changed. */
  const reprice = async (c: Cart): Promise<Cart> => {
    if (c.lines.length === 0) return c;
    try {
      const rows = (await api.productsByIds([...new Set(c.lines.map((l) => l.productId))])) as ProductRow[];
      const { cart: priced, changes } = repriceCart(c, new Map(rows.map((r) => [r.id, r])));
      const { cart: next, gone } = relabelLines(priced, await labelReads(priced));
      const names = (kind: "gone" | "changed") =>
        changes.filter((x) => (kind === "gone") === (x.kind === "gone")).map((x) => x.name).join("، ");
      if (names("changed")) toast(t("pos.prices_changed", { names: names("changed") }), "info");
      if (names("gone")) toast(t("pos.unavailable", { names: names("gone") }), "error");
      if (gone.length > 0) toast(t("pos.unavailable", { names: gone.join("، ") }), "error");
      return next;
    } catch (err) {
      // The core prices the sale from the catalogue anyway; a failed re-read only keeps the shown prices.
      console.error(err);
      return c;
    }
  };

  const openPayment = () =>
    once(async () => {
      const current = cartOf(user.id);
      const next = await reprice(current);
      if (next !== current) setCart(next);
      setDialog("pay");
    });

  /** The sale is recorded: a fresh cart (with what was scanned meanwhile) and its receipt. */
  const saleCompleted = (invoice: FullInvoice) => {
    if (movesCash(invoice)) void pulseDrawer();
    setDialog(null);
    setCart(EMPTY_CART);
    display.current?.showPaid(invoice);
    setTab("tiles");
    toast(`${t("pos.sold")} · ${invoice.number}`, "ok");
    setReceipt(invoice);
    if (settings.low_stock_alert) {
      const ids = [...new Set(invoice.items.map((i) => i.product_id))];
      api.lowStockOf(ids).then(
        (low: { name: string }[]) => low.length > 0 && toast(t("pos.low_stock_warn", { names: low.map((p) => p.name).join("، ") }), "info"),
        (err: unknown) => console.error(err),
      );
    }
  };

  const pay = (payments: Payment[]) =>
    once(async () => {
      const current = cartOf(user.id);
      const total = figures.totals?.total;
      if (total === undefined) return;
      paying.current = true;
      try {
        const invoice = await run((a) => sender.send(a, current, payments));
        if (invoice) saleCompleted(invoice);
      } finally {
        paying.current = false;
        const scanned = waiting.current.splice(0);
        if (scanned.length > 0) setCart((c) => scanned.reduce((next, s) => withScanned(next, s.product, s.scanned), c));
      }
    });

  const hold = (label: string) =>
    once(async () => {
      const id = await run((a) => a.holdCart({ label, cart: cartOf(user.id) }));
      if (id === undefined) return;
      setCart(EMPTY_CART);
      setDialog(null);
    });

  const takeHeld = (row: HeldCartRow) =>
    once(async () => {
      const taken = await run((a) => recallHeld(a, row, cartOf(user.id), autoHoldLabel(t("pos.cart"), clock())));
      if (!taken) return;
      setCart(await reprice(taken));
      setTab("cart");
      setDialog(null);
    });

  const closeReceipt = useCallback(() => {
    setReceipt(null);
    search.current?.focus();
  }, []);

  // Whenever the last dialog of the screen closes, the scan box has the focus again.
  const anyDialog = dialog !== null || receipt !== null || zShift !== null || askQty !== null;
  useEffect(() => {
    if (!anyDialog) focusScan();
  }, [anyDialog, focusScan]);

  // A scanner burst anywhere on the screen, its dialogs included, is a scan.
  const needsShift = Boolean(settings.require_shift) && !shift;
  // The camera's reads take the same way.
  const takeScan = (code: string) => {
    if (needsShift) return toast(t("pos.open_shift_first"), "error");
    if (receipt) setReceipt(null);
    if (dialog === "close_shift") setDialog(null);
    search.current?.scan(code);
  };
  useScanner(scannerOf(settings), takeScan);

  // The till's keys, only while no dialog and no receipt is open.
  const keys = useRef({ hasLines, canPay, openPayment });
  keys.current = { hasLines, canPay, openPayment };
  useEffect(() => {
    if (receipt || zShift) return;
    const onKey = (event: KeyboardEvent) => {
      if (isDialogOpen() || event.altKey || event.ctrlKey || event.metaKey) return;
      const k = keys.current;
      if (event.key === "F2") search.current?.focus();
      else if (event.key === "F4" && k.hasLines) setDialog("hold");
      else if (event.key === "F8") setDialog("held");
      else if (event.key === "F9" && k.canPay) void k.openPayment();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [receipt, zShift]);

  // A scan while the receipt is open is the next customer's first item: it goes to the search box.
  useEffect(() => {
    if (!receipt) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey || event.key === " ") return;
      event.preventDefault();
      event.stopPropagation();
      setReceipt(null);
      search.current?.type(event.key);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [receipt]);

  if (settings.require_shift && shift === undefined) {
    return (
      <div className="center-screen" aria-busy="true">
        <Spinner />
      </div>
    );
  }
  if (settings.require_shift && shift === null && !zShift) return <OpenShiftView />;

  const tiles = <ProductTiles onAdd={addFromTile} />;
  const cartPanel = (
    <section className="cart-panel" aria-label={t("pos.cart")}>
      <CartTable lines={cart.lines} figures={figures} showDiscount={mayDiscount} actions={actions} />
    </section>
  );

  return (
    <div className={narrow ? "pos narrow" : "pos"}>
      <div className="pos-search">
        <ProductSearch
          ref={search}
          autoFocus
          onPick={addFromSearch}
          onNotFound={(code) => toast(`${t("pos.not_found")}: ${code}`, "error")}
          onRefused={(code, err) => toast(`${errText(err)} \u2066${code}\u2069`, "error")}
        />
        {withCamera && (
          <button type="button" className="btn-ghost camera-btn" onClick={() => setDialog("camera")}>
            {t("pos.camera")}
          </button>
        )}
      </div>
      <div className="pos-body" ref={setBodyEl}>
        <div className="pos-main">
          {narrow ? (
            <>
              <div className="pos-tabs no-print" role="tablist">
                <button type="button" role="tab" aria-selected={tab === "tiles"} className="pos-tab" onClick={() => setTab("tiles")}>
                  {t("pos.tiles")}
                </button>
                <button type="button" role="tab" aria-selected={tab === "cart"} className="pos-tab" onClick={() => setTab("cart")}>
                  {t("pos.cart")}
                  {hasLines && <Ltr className="gold-badge">{cart.lines.length}</Ltr>}
                </button>
              </div>
              {tab === "tiles" ? tiles : cartPanel}
            </>
          ) : (
            <>
              {tiles}
              {cartPanel}
            </>
          )}
        </div>
        <aside className="pos-side">
          <CustomerBox customer={cart.customer} onChange={(customer) => setCart((c) => ({ ...c, customer }))} onDone={focusScan} />
          <TotalsBox figures={figures} onInvoiceDiscount={mayDiscount && hasLines ? () => setDialog("discount") : undefined} />
          <div className="pos-actions">
            <button type="button" className="btn-gold btn-pay" disabled={!canPay || busy} onClick={() => void openPayment()}>
              {t("pos.pay")}
            </button>
            <div className="pos-actions-row">
              <button type="button" className="btn-ghost" disabled={!hasLines} onClick={() => setDialog("hold")}>
                {t("pos.hold")}
              </button>
              <button type="button" className="btn-ghost" onClick={() => setDialog("held")}>
                {t("pos.resume")}
                {" (F8)"}
              </button>
              <button type="button" className="btn-ghost" disabled={!hasLines} onClick={() => setDialog("clear")}>
                {t("pos.clear")}
              </button>
            </div>
          </div>
          <ShiftBox shift={shift ?? null} canClose={!hasLines} onClose={() => setDialog("close_shift")} />
          <p className="shortcut-line no-print">
            {SHORTCUTS.map(([key, label], i) => (
              <span key={key}>
                {i > 0 && " · "}
                <Ltr className="key-cap">{key}</Ltr> {withoutKey(t(label))}
              </span>
            ))}
          </p>
        </aside>
      </div>

      {dialog === "pay" && figures.totals && (
        <PaymentDialog total={figures.totals.total} busy={busy} onPay={(p) => void pay(p)} onClose={() => setDialog(null)} />
      )}
      {dialog === "camera" && <CameraDialog onCode={takeScan} onClose={() => setDialog(null)} />}
      {dialog === "hold" && <HoldDialog busy={busy} onSave={(label) => void hold(label)} onClose={() => setDialog(null)} />}
      {dialog === "held" && <HeldCartsDialog busy={busy} onTake={(row) => void takeHeld(row)} onClose={() => setDialog(null)} />}
      {dialog === "discount" && (
        <InvoiceDiscountDialog
          base={discountBase(cart)}
          current={cart.invoiceDiscount}
          onApply={(invoiceDiscount) => setCart((c) => ({ ...c, invoiceDiscount }))}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "clear" && (
        <ConfirmDialog
          message={t("pos.clear_confirm")}
          danger
          onYes={() => {
            setCart(EMPTY_CART);
            setDialog(null);
          }}
          onNo={() => setDialog(null)}
        />
      )}
      {askQty && (
        <ConfirmDialog
          message={askQty.message}
          onYes={() => {
            const { index, qty } = askQty;
            setCart((c) => updateLine(c, index, { qty }));
            setAskQty(null);
          }}
          onNo={() => setAskQty(null)}
        />
      )}
      {dialog === "close_shift" && shift && (
        <CloseShiftDialog
          shift={shift}
          onClose={() => setDialog(null)}
          onClosed={(closed) => {
            setDialog(null);
            setZShift(closed);
          }}
        />
      )}
      {zShift && <ZReportDialog shift={zShift} onClose={() => setZShift(null)} />}
      {receipt && (
        <ReceiptModal
          invoice={receipt}
          printOnOpen={Boolean(settings.auto_print)}
          title={
            <>
              {t("pos.sold")}
              {" ✓"}
              {receipt.change_given > 0 && (
                <span className="receipt-change">
                  {t("pos.change")}: <Money value={receipt.change_given} lang={lang} />
                </span>
              )}
            </>
          }
          onClose={closeReceipt}
        />
      )}
    </div>
  );
}
