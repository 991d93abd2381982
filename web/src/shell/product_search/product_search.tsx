// The product search box of the till and the purchase form: suggestions while
// typing, Enter for a scanned code, and the focus kept for scanner bursts.
import { useEffect, useId, useImperativeHandle, useRef, useState, type Ref } from "react";
import { formatQty } from "../../core/units";
import type { ProductRow } from "../../api";
import { isAppError } from "../../i18n";
import { useApp } from "../app_context";
import { isDialogOpen } from "../dialog";
import { useTexts } from "../language";
import { Money } from "../amount";
import { Ltr } from "../ltr";
import { useNames } from "../names";
import { itemForCode, type ScannedItem } from "./scanned_item";

export const SEARCH_DEBOUNCE_MS = 120;
export const SUGGESTION_LIMIT = 12;

export interface ProductSearchHandle {
  focus(): void;
  /** Puts text into the box as if typed (a scan that began elsewhere). */
  type(text: string): void;
  /** Looks a scanned code up as Enter in the box would, whatever the box holds. */
  scan(code: string): void;
}

/** What a scanned code carried besides its product (a scale label's weight or price). */
export type ScannedExtra = Omit<ScannedItem, "product">;

export interface ProductSearchProps {
  onPick: (product: ProductRow, scanned?: ScannedExtra) => void;
  onNotFound?: (code: string) => void;
  /** A code that names a product but cannot be sold as read (a scale label's misread); else it is not found. */
  onRefused?: (code: string, error: unknown) => void;
  placeholder?: string;
  autoFocus?: boolean;
  ref?: Ref<ProductSearchHandle>;
}

interface Suggestions {
  text: string;
  items: ProductRow[];
}

const NONE: Suggestions = { text: "", items: [] };

export function ProductSearch({ onPick, onNotFound, onRefused, placeholder, autoFocus, ref }: ProductSearchProps) {
  const { api, errText } = useApp();
  const { t, lang } = useTexts();
  const names = useNames();
  const listId = useId();
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState("");
  const [list, setList] = useState<Suggestions>(NONE);
  const [active, setActive] = useState(0);
  const listRequest = useRef(0);
  // Enter lookups run one after another, so a burst of scans lands in scan order.
  const lookups = useRef<Promise<void>>(Promise.resolve());
  const callbacks = useRef({ onPick, onNotFound, onRefused });
  callbacks.current = { onPick, onNotFound, onRefused };

  useImperativeHandle(ref, () => ({
    focus: () => input.current?.focus(),
    type: (more: string) => {
      input.current?.focus();
      setText((was) => was + more);
    },
    scan: (code: string) => {
      // A burst cut in two by a pause leaves its head in the box: the box's whole text is tried first.
      const whole = input.current?.value.trim() ?? "";
      clear();
      lookUp(whole !== code && whole.endsWith(code) ? [whole, code] : [code], undefined);
    },
  }));

  useEffect(() => {
    if (autoFocus) input.current?.focus();
  }, [autoFocus]);

  const trimmed = text.trim();
  useEffect(() => {
    const request = ++listRequest.current;
    if (trimmed.length < 2) {
      setList(NONE);
      return;
    }
    const timer = setTimeout(() => {
      // For the screen's benchmark: where a search starts, after the debounce.
      performance.mark?.("qantel:suggest");
      api.listProducts({ search: trimmed, limit: SUGGESTION_LIMIT }).then(
        (items: ProductRow[]) => {
          if (request !== listRequest.current) return;
          setList({ text: trimmed, items });
          setActive(0);
        },
        (err: unknown) => console.error(errText(err), err),
      );
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [api, trimmed, errText]);

  const clear = () => {
    listRequest.current++;
    setText("");
    setList(NONE);
  };

  const pick = (product: ProductRow, scanned?: ScannedExtra) => {
    callbacks.current.onPick(product, scanned);
    // A scan while a dialog is open leaves the focus in the dialog.
    if (!isDialogOpen()) input.current?.focus();
  };

  /** The first of `codes` that matches is picked, else `shown` (a suggestion); else the first is not found. */
  const lookUp = (codes: string[], shown: ProductRow | undefined) => {
    lookups.current = lookups.current.then(async () => {
      let tried = codes[0];
      try {
        for (const code of codes) {
          tried = code;
          const found = await itemForCode(api, code);
          if (found) {
            const { product, ...scanned } = found;
            return pick(product, scanned);
          }
        }
        if (shown) return pick(shown);
        callbacks.current.onNotFound?.(codes[0]);
      } catch (err) {
        console.error(err);
        const { onRefused, onNotFound } = callbacks.current;
        if (onRefused && isAppError(err)) onRefused(tried, err);
        else onNotFound?.(codes[0]);
      }
    });
  };

  const enter = () => {
    const code = trimmed;
    if (code === "") return;
    // Only a suggestion for exactly this text: a scan typed after a name must not pick that name's match.
    const shown = list.text === code ? list.items[active] : undefined;
    // Cleared at once: the next scan may already be typing while this one is looked up.
    clear();
    lookUp([code], shown);
  };

  const open = list.items.length > 0;
  return (
    <div className="product-search">
      <input
        ref={input}
        type="search"
        className="product-search-input"
        role="combobox"
        aria-label={placeholder ?? t("pos.scan")}
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open ? `${listId}-${active}` : undefined}
        placeholder={placeholder ?? t("pos.scan")}
        autoComplete="off"
        spellCheck={false}
        data-scan-target=""
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            enter();
          } else if (event.key === "ArrowDown" && open) {
            event.preventDefault();
            setActive((i) => Math.min(i + 1, list.items.length - 1));
          } else if (event.key === "ArrowUp" && open) {
            event.preventDefault();
            setActive((i) => Math.max(i - 1, 0));
          } else if (event.key === "Escape") {
            if (text !== "" || open) event.preventDefault();
            clear();
          }
        }}
      />
      {open && (
        <ul className="suggestions" role="listbox" id={listId} aria-label={t("common.search")}>
          {list.items.map((product, index) => (
            <li
              key={product.id}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={index === active}
              className={index === active ? "suggestion active" : "suggestion"}
              // Picking must not take the focus from the box.
              onPointerDown={(event) => event.preventDefault()}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                clear();
                pick(product);
              }}
            >
              <span className="suggestion-name">{names.of(product)}</span>
              <Ltr className="suggestion-code">{product.barcode || product.sku}</Ltr>
              <span className="suggestion-price">
                <Money value={product.price_sell} lang={lang} />
                {" · "}
                <Ltr>{formatQty(product.stock_qty)}</Ltr>
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
