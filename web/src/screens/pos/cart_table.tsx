// The cart: one row per line with its quantity editor, the line discount
// (for users who may give one) and the line total from the core's rule. The
// rows share one grid, so the columns line up and every number keeps its
// width; a narrow cart puts the name on a line of its own (pos.css).
import { memo, useEffect, useRef, useState } from "react";
import { isAppError } from "../../i18n";
import { formatMoney, formatMoneyCompact, formatMoneyPlain, formatQty } from "../../core/units";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";
import { useNames } from "../../shell/names";
import { readTypedMoney, readTypedQty } from "../../shell/typed_numbers";
import { steppedQty, type CartLine } from "./cart";
import type { CartFigures } from "./totals";

export interface LineActions {
  /** `typed`: the cashier typed it (large or above-stock quantities are asked about). */
  setQty: (index: number, qty: number, typed?: boolean) => void;
  setDiscount: (index: number, discount: number) => void;
  remove: (index: number) => void;
  /** Enter in a field of the cart: the scan box takes the focus again. */
  done: () => void;
  /** A field refused what was typed for a reason worth saying (a barcode). */
  refused: (error: unknown) => void;
}

/**
 * A text field read when it is left or on Enter; unreadable text turns it
 * red and keeps the value. A click into it selects its text, so what is
 * typed replaces the value.
 */
function CommitField({
  shown,
  read,
  onCommit,
  onEnter,
  onRefused,
  label,
  placeholder,
  className,
}: {
  shown: string;
  read: (text: string) => number;
  onCommit: (value: number) => void;
  onEnter: () => void;
  onRefused: (error: unknown) => void;
  label: string;
  placeholder?: string;
  className: string;
}) {
  const [text, setText] = useState(shown);
  const [bad, setBad] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    setText(shown);
    setBad(false);
  }, [shown]);
  const commit = (): boolean => {
    if (text === shown) {
      setBad(false);
      return true;
    }
    let value: number;
    try {
      value = read(text);
    } catch (err) {
      setBad(true);
      if (isAppError(err) && err.code === "barcode_typed") onRefused(err);
      return false;
    }
    setBad(false);
    onCommit(value);
    setText(shown);
    return true;
  };
  return (
    <input
      ref={field}
      className={bad ? `${className} invalid` : className}
      aria-invalid={bad || undefined}
      aria-label={label}
      dir="ltr"
      inputMode="decimal"
      autoComplete="off"
      placeholder={placeholder}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onMouseDown={(event) => {
        // The first press focuses with everything selected; a later one places the caret.
        if (document.activeElement === event.currentTarget) return;
        event.preventDefault();
        event.currentTarget.focus();
      }}
      onFocus={(event) => event.currentTarget.select()}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        if (commit()) onEnter();
      }}
    />
  );
}

const CartRow = memo(function CartRow({
  line,
  index,
  total,
  showDiscount,
  actions,
}: {
  line: CartLine;
  index: number;
  /** Net plus VAT after the invoice discount's share; undefined while the totals are absent. */
  total: number | undefined;
  showDiscount: boolean;
  actions: LineActions;
}) {
  const { t } = useTexts();
  const lineName = useNames().stored({ name: line.name, name_en: line.nameEn });
  const fromLabel = line.label !== undefined;
  return (
    <div role="row" className="cart-row cart-line" data-product={line.productId}>
      <span role="cell" className="c-remove">
        <button type="button" className="icon-btn line-remove" aria-label={`${t("common.delete")} ${lineName}`} onClick={() => actions.remove(index)}>
          ✕
        </button>
      </span>
      <span role="cell" className="c-name">
        <span className="line-name" title={lineName} dir="auto">
          {lineName}
        </span>
        {fromLabel && <span className="line-label">{t("labels.price_label")}</span>}
      </span>
      <span role="cell" className="c-qty">
        {/* A price label's quantity is what its price buys: it is not edited. */}
        {fromLabel ? (
          <Ltr className="qty-fixed">{formatQty(line.qty)}</Ltr>
        ) : (
          <span className="qty-editor">
            <button type="button" className="qty-step" aria-label={`− ${lineName}`} onClick={() => actions.setQty(index, steppedQty(line, -1))}>
              −
            </button>
            <CommitField
              className="qty-field"
              label={`${t("common.qty")} ${lineName}`}
              shown={formatQty(line.qty)}
              read={(text) => readTypedQty(text, line.unit)}
              onCommit={(qty) => actions.setQty(index, qty, true)}
              onEnter={actions.done}
              onRefused={actions.refused}
            />
            <button type="button" className="qty-step" aria-label={`+ ${lineName}`} onClick={() => actions.setQty(index, steppedQty(line, 1))}>
              +
            </button>
          </span>
        )}
      </span>
      <span role="cell" className="c-price num">
        <Ltr>{formatMoney(line.unitPrice)}</Ltr>
      </span>
      {showDiscount && (
        <span role="cell" className="c-disc">
          {fromLabel ? (
            <Ltr className="discount-fixed">{line.discount === 0 ? "" : formatMoneyPlain(line.discount)}</Ltr>
          ) : (
            <CommitField
              className="discount-field"
              label={`${t("pos.line_discount")} ${lineName}`}
              placeholder="0.000"
              shown={line.discount === 0 ? "" : formatMoneyPlain(line.discount)}
              read={(text) => {
                const value = readTypedMoney(text, true);
                if (value < 0) throw new Error("negative");
                return value;
              }}
              onCommit={(discount) => actions.setDiscount(index, discount)}
              onEnter={actions.done}
              onRefused={actions.refused}
            />
          )}
        </span>
      )}
      <span role="cell" className="c-total num line-total" title={total === undefined ? undefined : formatMoney(total)}>
        <Ltr>{total === undefined ? "—" : formatMoneyCompact(total)}</Ltr>
      </span>
    </div>
  );
});

export function CartTable({
  lines,
  figures,
  showDiscount,
  actions,
}: {
  lines: readonly CartLine[];
  figures: CartFigures;
  showDiscount: boolean;
  actions: LineActions;
}) {
  const { t } = useTexts();
  if (lines.length === 0) return <p className="empty-cart">{t("pos.empty_cart")}</p>;
  return (
    <div className="cart-wrap">
      <div role="table" className={showDiscount ? "cart-grid with-discount" : "cart-grid"} aria-label={t("pos.cart")}>
        <div role="rowgroup" className="cart-head">
          <div role="row" className="cart-row">
            <span role="columnheader" className="c-remove" aria-label={t("common.delete")} />
            <span role="columnheader" className="c-name">
              {t("common.name")}
            </span>
            <span role="columnheader" className="c-qty">
              {t("common.qty")}
            </span>
            <span role="columnheader" className="c-price num">
              {t("pos.price_each")}
            </span>
            {showDiscount && (
              <span role="columnheader" className="c-disc">
                {t("pos.line_discount")}
              </span>
            )}
            <span role="columnheader" className="c-total num">
              {t("common.total")}
            </span>
          </div>
        </div>
        <div role="rowgroup" className="cart-body">
          {lines.map((line, index) => {
            const computed = figures.totals?.lines[index];
            return (
              <CartRow
                key={line.label === undefined ? line.productId : `${line.productId}:${line.label}:${index}`}
                line={line}
                index={index}
                total={computed ? computed.net + computed.vat : undefined}
                showDiscount={showDiscount}
                actions={actions}
              />
            );
          })}
        </div>
      </div>
    </div>
  );
}
