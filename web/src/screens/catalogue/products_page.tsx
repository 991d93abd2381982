// The products screen: filters, the catalogue table and its actions, the
// product, stock, movements and categories dialogs, spreadsheet files and
// labels for the ticked rows.
import "./catalogue.css";
import { useMemo, useState } from "react";
import { formatDate, formatMoney, formatPercent, formatQty } from "../../core/units";
import { ConfirmDialog, ExpiryBadge, Ltr, PageHead, RowActions, Table, useApp, useData, useNames, useTexts, type Column, type RowAction, type ScreenProps, useToast } from "../../shell";
import { makeCollator } from "../../shell/sorting";
import { CategoriesDialog } from "./categories_dialog";
import { MovementsDialog } from "./movements_dialog";
import { ProductDialog } from "./product_dialog";
import { type Category, type Product } from "./product_types";
import { StockDialog } from "./stock_dialog";
import { useLabelSelection } from "./use_label_selection";
import { useProductFiles } from "./use_product_files";
import { useRowsInSteps } from "./use_rows_in_steps";

export const LIST_LIMIT = 1000;

type Open =
  | { kind: "product"; product: Product | null }
  | { kind: "stock" | "history" | "delete"; product: Product }
  | { kind: "categories" }
  | null;

export function isLow(p: Product): boolean {
  return p.low_stock_threshold > 0 && p.stock_qty <= p.low_stock_threshold;
}

export function ProductsPage({ open: hint }: ScreenProps) {
  const { api, version, can, run, lang } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const names = useNames();
  const [search, setSearch] = useState("");
  const [categoryId, setCategoryId] = useState("");
  const [lowOnly, setLowOnly] = useState(hint === "low");
  // The dashboard's "expiring soon" card opens the list narrowed to those products.
  const [expiringOnly, setExpiringOnly] = useState(hint === "expiring");
  const [includeInactive, setIncludeInactive] = useState(false);
  const [open, setOpen] = useState<Open>(null);
  const edit = can("products.edit");

  const filter = useMemo(
    () => ({ search, categoryId: categoryId === "" ? undefined : Number(categoryId), lowOnly, expiringOnly, includeInactive }),
    [search, categoryId, lowOnly, expiringOnly, includeInactive],
  );
  const products = useData<Product[]>(() => api.listProducts({ ...filter, limit: LIST_LIMIT }), [filter, version], []);
  const categories = useData<Category[]>(() => api.listCategories(), [version], []);
  const reload = () => {
    products.reload();
    categories.reload();
  };

  const collator = useMemo(() => makeCollator(lang), [lang]);
  const byId = useMemo(() => new Map(categories.data.map((c) => [c.id, c])), [categories.data]);
  const files = useProductFiles(filter, byId, reload);
  const rows = useMemo(
    () => [...products.data].sort((a, b) => collator.compare(names.of(a), names.of(b))),
    [products.data, collator],
  );
  const shownRows = useRowsInSteps(rows);
  const labels = useLabelSelection(rows);
  const catName = (p: Product) => {
    const c = p.category_id === null ? undefined : byId.get(p.category_id);
    return c ? names.category(c) : "";
  };

  const setActive = async (p: Product, active: boolean) => {
    setOpen(null);
    await run((a) => a.setProductActive({ id: p.id, active }).then(() => true), t(active ? "common.saved" : "products.deleted"));
  };

  const makeBarcode = async (p: Product) => {
    const made = await run((a) => a.makeBarcode({ id: p.id }));
    if (made) toast(t("labels.made_barcode", { code: made.code }), "ok");
  };

  /** The name not shown first, when the product has two. */
  const secondName = (p: Product) => names.other(p, names.of(p));

  const rowActions = (p: Product): RowAction[] => {
    const service = p.unit === "service";
    return [
      ...(edit ? [{ key: "edit", label: t("common.edit"), onPress: () => setOpen({ kind: "product", product: p }) }] : []),
      ...(can("stock.adjust") && !service ? [{ key: "adjust", label: t("products.adjust"), onPress: () => setOpen({ kind: "stock", product: p }) }] : []),
      // The movements need the catalogue right, which the core checks too.
      ...(edit && !service ? [{ key: "history", label: t("products.history"), onPress: () => setOpen({ kind: "history", product: p }) }] : []),
      ...(edit && !p.barcode && !service ? [{ key: "barcode", label: t("labels.make_barcode"), onPress: () => void makeBarcode(p) }] : []),
      ...(!edit
        ? []
        : p.active
          ? [{ key: "delete", label: t("common.delete"), danger: true, onPress: () => setOpen({ kind: "delete", product: p }) }]
          : [{ key: "restore", label: t("products.restore"), onPress: () => void setActive(p, true) }]),
    ];
  };

  const columns: Column<Product>[] = [
    labels.column,
    { key: "sku", header: t("products.sku"), cell: (p) => <Ltr>{p.sku}</Ltr>, sort: (p) => p.sku },
    {
      key: "name",
      header: t("common.name"),
      sort: names.of,
      grow: 30,
      cell: (p) => (
        // Each line is the box that cuts its own text; the barcode is isolated
        // left to right inside the text itself (U+2066…U+2069).
        <div className="product-name">
          <div className="product-name-line">
            <span className="clip" dir="auto">
              {names.of(p)}
            </span>
            {!p.active && <span className="badge-muted">{t("common.inactive")}</span>}
          </div>
          {(secondName(p) || p.barcode) && (
            <small className="clip" dir="auto">
              {[secondName(p), p.barcode ? `· \u2066${p.barcode}\u2069` : ""].filter(Boolean).join(" ")}
            </small>
          )}
        </div>
      ),
    },
    { key: "category", header: t("products.category"), cell: catName, sort: catName, grow: 12 },
    { key: "price_sell", header: t("products.price_sell"), numeric: true, cell: (p) => formatMoney(p.price_sell) },
    ...(can("reports.profit") || edit
      ? [{ key: "price_cost", header: t("products.price_cost"), numeric: true, cell: (p: Product) => formatMoney(p.price_cost) }]
      : []),
    { key: "vat", header: t("products.vat_rate"), numeric: true, cell: (p) => formatPercent(p.vat_rate) },
    {
      key: "stock",
      header: t("products.stock"),
      numeric: true,
      cell: (p) =>
        p.unit === "service" ? (
          t("products.units.service")
        ) : (
          <span className={isLow(p) ? "stock-low" : undefined}>
            {formatQty(p.stock_qty)} {t(`products.units.${p.unit}`)}
          </span>
        ),
    },
    ...(expiringOnly
      ? [
          {
            key: "expiry",
            header: t("products.expiry"),
            sort: (p: Product) => p.expiry ?? "",
            cell: (p: Product) =>
              p.expiry !== undefined && p.days_left !== undefined ? (
                <span className="product-expiry">
                  <span>{formatDate(p.expiry, lang)}</span>
                  <ExpiryBadge daysLeft={p.days_left} />
                </span>
              ) : null,
          },
        ]
      : []),
    {
      key: "actions",
      header: t("products.actions"),
      controls: true,
      // One "⋯" keeps every column in view at 1024 px; a press on the row edits.
      cell: (p) => <RowActions name={names.of(p)} actions={rowActions(p)} room={1} />,
    },
  ];

  return (
    <div className="screen products-screen">
      <PageHead title={t("nav.products")}>
        {edit && (
            <>
              <button type="button" className="btn-gold" onClick={() => setOpen({ kind: "product", product: null })}>
                {"+ " + t("products.add")}
              </button>
              <button type="button" className="btn-ghost" onClick={() => setOpen({ kind: "categories" })}>
                {t("products.categories")}
              </button>
              <button type="button" className="btn-ghost" onClick={files.importProducts} disabled={files.working}>
                {t("common.import")}
              </button>
              <button type="button" className="btn-ghost" onClick={files.downloadTemplate} disabled={files.working}>
                {t("common.template")}
              </button>
            </>
          )}
          <button type="button" className="btn-ghost" onClick={files.exportProducts} disabled={files.working}>
            {t("common.export")}
          </button>
          {labels.button}
      </PageHead>

      <div className="filters">
        <input
          type="search"
          className="filter-search"
          aria-label={t("common.search")}
          placeholder={`${t("common.search")}…`}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select aria-label={t("products.category")} value={categoryId} onChange={(e) => setCategoryId(e.target.value)}>
          <option value="">{t("common.all")}</option>
          {[...categories.data]
            .sort((a, b) => collator.compare(names.category(a), names.category(b)))
            .map((c) => (
              <option key={c.id} value={String(c.id)}>
                {names.category(c)}
              </option>
            ))}
        </select>
        <label className="check">
          <input type="checkbox" checked={lowOnly} onChange={(e) => setLowOnly(e.target.checked)} />
          {t("products.low_only")}
        </label>
        <label className="check">
          <input type="checkbox" checked={expiringOnly} onChange={(e) => setExpiringOnly(e.target.checked)} />
          {t("products.expiring_only")}
        </label>
        <label className="check">
          <input type="checkbox" checked={includeInactive} onChange={(e) => setIncludeInactive(e.target.checked)} />
          {t("common.inactive")}
        </label>
      </div>

      {products.data.length >= LIST_LIMIT && (
        <p className="list-capped" role="status">
          {t("products.list_capped", { count: LIST_LIMIT })}
        </p>
      )}
      <Table columns={columns} rows={shownRows} rowKey={(p) => p.id} onRowClick={edit ? (p) => setOpen({ kind: "product", product: p }) : undefined} />

      {open?.kind === "product" && (
        <ProductDialog product={open.product} categories={categories.data} onClose={() => setOpen(null)} onSaved={reload} />
      )}
      {open?.kind === "stock" && <StockDialog product={open.product} onClose={() => setOpen(null)} onSaved={reload} />}
      {open?.kind === "history" && <MovementsDialog product={open.product} onClose={() => setOpen(null)} />}
      {open?.kind === "categories" && <CategoriesDialog categories={categories.data} onClose={() => setOpen(null)} onSaved={reload} />}
      {open?.kind === "delete" && (
        <ConfirmDialog
          danger
          yes={t("common.delete")}
          message={t("products.delete_confirm", { name: names.of(open.product) })}
          onYes={() => setActive(open.product, false)}
          onNo={() => setOpen(null)}
        />
      )}
      {labels.dialog}
      {files.result}
    </div>
  );
}
