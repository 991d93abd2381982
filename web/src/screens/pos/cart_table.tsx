// The cart: one row per line with its quantity editor, the line discount
// (for users who may give one) and the line total from the core's rule.
import { memo, useEffect, useState } from "react";
import { formatMoney, formatMoneyCompact, formatMoneyPlain, formatQty, parseMoney, parseQty } from "../../core/units";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";
import { steppedQty, type CartLine } from "./cart";
import type { CartFigures } from "./totals";

/** A text field read when it is left or on Enter; unreadable text turns it red and keeps the value. */
function CommitField({
  shown,
  read,
  onCommit,
  label,
  placeholder,
  className,
}: {
  shown: string;
  read: (text: string) => number;
  onCommit: (value: number) => void;
  label: string;
  placeholder?: string;
  className: string;
}) {
  const [text, setText] = useState(shown);
  const [bad, setBad] = useState(false);
  useEffect(() => {
    setText(shown);
    setBad(false);
  }, [shown]);
  const commit = () => {
    if (text === shown) return setBad(false);
    let value: number;
    try {
      value = read(text);
    } catch {
      return setBad(true);
    }
    setBad(false);
    onCommit(value);
    setText(shown);
  };
  return (
    <input
      className={bad ? `${className} invalid` : className}
      aria-invalid={bad || undefined}
      aria-label={label}
      dir="ltr"
      inputMode="decimal"
      placeholder={placeholder}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          commit();
        }
      }}
    />
  );
}

export interface LineActions {
  setQty: (index: number, qty: number) => void;
  setDiscount: (index: number, discount: number) => void;
  remove: (index: number) => void;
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
  return (
    <tr data-product={line.productId}>
      <td className="line-name">
        <button type="button" className="icon-btn line-remove" aria-label={`${t("common.delete")} ${line.name}`} onClick={() => actions.remove(index)}>
          ✕
        </button>
        <span>{line.name}</span>
      </td>
      <td>
        <div className="qty-editor">
          <button type="button" className="qty-step" aria-label={`− ${line.name}`} onClick={() => actions.setQty(index, steppedQty(line, -1))}>
            −
          </button>
          <CommitField
            className="qty-field"
            label={`${t("common.qty")} ${line.name}`}
            shown={formatQty(line.qty)}
            read={(text) => parseQty(text, line.unit)}
            onCommit={(qty) => actions.setQty(index, qty)}
          />
          <button type="button" className="qty-step" aria-label={`+ ${line.name}`} onClick={() => actions.setQty(index, steppedQty(line, 1))}>
            +
          </button>
        </div>
      </td>
      <td className="num">
        <Ltr>{formatMoney(line.unitPrice)}</Ltr>
      </td>
      {showDiscount && (
        <td>
          <CommitField
            className="discount-field"
            label={`${t("pos.line_discount")} ${line.name}`}
            placeholder="0.000"
            shown={line.discount === 0 ? "" : formatMoneyPlain(line.discount)}
            read={(text) => {
              const value = parseMoney(text, true);
              if (value < 0) throw new Error("negative");
              return value;
            }}
            onCommit={(discount) => actions.setDiscount(index, discount)}
          />
        </td>
      )}
      <td className="num line-total" title={total === undefined ? undefined : formatMoney(total)}>
        <Ltr>{total === undefined ? "—" : formatMoneyCompact(total)}</Ltr>
      </td>
    </tr>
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
      <table className="cart-table" aria-label={t("pos.cart")}>
        <thead>
          <tr>
            <th>{t("common.name")}</th>
            <th>{t("common.qty")}</th>
            <th className="num">{t("pos.price_each")}</th>
            {showDiscount && <th>{t("pos.line_discount")}</th>}
            <th className="num">{t("common.total")}</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => {
            const computed = figures.totals?.lines[index];
            return (
              <CartRow
                key={line.productId}
                line={line}
                index={index}
                total={computed ? computed.net + computed.vat : undefined}
                showDiscount={showDiscount}
                actions={actions}
              />
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
