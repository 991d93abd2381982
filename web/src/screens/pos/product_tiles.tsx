// Picture tiles under category chips; a tap adds the product to the cart.
import { memo, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { formatMoney, formatQty } from "../../core/units";
import type { ProductRow } from "../../api";
import { useApp, useData } from "../../shell/app_context";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";
import { makeCollator } from "../../shell/sorting";
import { useNames } from "../../shell/names";
import { ChipStrip } from "./chip_strip";

export const TILE_LIMIT = 300;
const COLOURS = ["#d4a72c", "#1f9e8b", "#e0795a", "#7c9cf5", "#c084fc", "#f472b6", "#34d399", "#f59e0b"];
const NO_CATEGORY = "#718d93";

export function categoryColour(id: number | null | undefined): string {
  return typeof id === "number" ? COLOURS[((id % 8) + 8) % 8] : NO_CATEGORY;
}

interface Category {
  id: number;
  name: string;
  name_ar: string | null;
}

type Chip = { kind: "all" } | { kind: "services" } | { kind: "category"; id: number };

/** How long a finger rests on a tile before its whole name shows. */
const LONG_PRESS_MS = 500;

/**
 * A long press shows the tile's whole name instead of adding it; a mouse
 * reads it as the tooltip.
 */
function useLongPress(onAdd: () => void) {
  const [peek, setPeek] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const shown = useRef(false);
  const stop = () => clearTimeout(timer.current);
  return {
    peek,
    handlers: {
      onPointerDown: (event: PointerEvent) => {
        if (event.pointerType === "mouse") return;
        shown.current = false;
        timer.current = setTimeout(() => {
          shown.current = true;
          setPeek(true);
        }, LONG_PRESS_MS);
      },
      onPointerUp: stop,
      onPointerCancel: () => {
        stop();
        setPeek(false);
      },
      onPointerLeave: () => {
        stop();
        setPeek(false);
      },
      onContextMenu: (event: MouseEvent) => shown.current && event.preventDefault(),
      onClick: () => {
        if (shown.current) {
          shown.current = false;
          setPeek(false);
          return;
        }
        onAdd();
      },
    },
  };
}

const Tile = memo(function Tile({ product, onAdd }: { product: ProductRow; onAdd: (p: ProductRow) => void }) {
  const name = useNames().of(product);
  const price = formatMoney(product.price_sell);
  const { peek, handlers } = useLongPress(() => onAdd(product));
  if (product.image) {
    return (
      <button type="button" className="tile tile-picture" title={`${name} · ${price}`} aria-label={name} {...handlers}>
        <img src={product.image} alt="" />
        {peek && <span className="tile-peek">{`${name} · ${price}`}</span>}
      </button>
    );
  }
  return (
    <button type="button" className="tile" title={name} {...handlers}>
      <span className="tile-stripe" style={{ background: categoryColour(product.category_id) }} />
      <span className="tile-name" dir="auto">
        {name}
      </span>
      <Ltr className="tile-price">{price}</Ltr>
      {product.unit !== "service" && (
        <Ltr className={product.stock_qty <= 0 ? "tile-stock out" : "tile-stock"}>{formatQty(product.stock_qty)}</Ltr>
      )}
      {peek && <span className="tile-peek">{name}</span>}
    </button>
  );
});

export const ProductTiles = memo(function ProductTiles({ onAdd }: { onAdd: (p: ProductRow) => void }) {
  const { api, version } = useApp();
  const { t, lang } = useTexts();
  const collator = useMemo(() => makeCollator(lang), [lang]);
  const names = useNames();
  const [chip, setChip] = useState<Chip>({ kind: "all" });

  const { data: categories } = useData<Category[]>(() => api.listCategories(), [api, version], []);
  const { data: hasServices } = useData<boolean>(
    async () => ((await api.listProducts({ unit: "service", limit: 1 })) as unknown[]).length > 0,
    [api, version],
    false,
  );
  // Sorted once per answer, so drawing a chip again never sorts.
  const load = async (filter: object) =>
    ((await api.listProducts({ ...filter, limit: TILE_LIMIT })) as ProductRow[]).sort((a, b) =>
      collator.compare(names.of(a), names.of(b)),
    );
  // "All" stays drawn (hidden while another chip is chosen), so going back to it only shows it.
  const { data: all } = useData<ProductRow[] | null>(() => load({}), [api, version, collator, names], null);
  const filter = chip.kind === "services" ? { unit: "service" } : chip.kind === "category" ? { categoryId: chip.id } : null;
  const filterKey = JSON.stringify(filter);
  const { data: chosen, loading } = useData<{ key: string; rows: ProductRow[] } | null>(
    async () => (filter ? { key: filterKey, rows: await load(filter) } : null),
    [api, version, filterKey, collator, names],
    null,
  );
  const shown = filter ? (chosen?.key === filterKey ? chosen.rows : null) : all;

  const sortedCategories = useMemo(
    () => [...categories].sort((a, b) => collator.compare(names.category(a), names.category(b))),
    [categories, collator, names],
  );

  const isOn = (c: Chip) => c.kind === chip.kind && (c.kind !== "category" || (chip.kind === "category" && chip.id === c.id));
  const chipButton = (c: Chip, label: string, colour?: string) => (
    <button
      key={c.kind === "category" ? c.id : c.kind}
      type="button"
      className={isOn(c) ? "chip on" : "chip"}
      aria-pressed={isOn(c)}
      onClick={() => setChip(c)}
    >
      {colour && <span className="chip-dot" style={{ background: colour }} aria-hidden="true" />}
      {label}
    </button>
  );

  return (
    <section className="tiles-panel" aria-label={t("pos.tiles")}>
      <ChipStrip>
        {chipButton({ kind: "all" }, t("common.all"))}
        {hasServices && chipButton({ kind: "services" }, t("pos.services"))}
        {sortedCategories.map((c) => chipButton({ kind: "category", id: c.id }, names.category(c), categoryColour(c.id)))}
      </ChipStrip>
      <div className="tiles" hidden={filter !== null} aria-busy={(!filter && all === null) || undefined}>
        {all?.map((p) => <Tile key={p.id} product={p} onAdd={onAdd} />)}
      </div>
      {filter && (
        <div className="tiles" aria-busy={loading || undefined}>
          {shown?.map((p) => <Tile key={p.id} product={p} onAdd={onAdd} />)}
        </div>
      )}
      {shown?.length === 0 && <p className="muted">{t("common.no_data")}</p>}
    </section>
  );
});
