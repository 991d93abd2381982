// The products screen: filters, the catalogue table and its actions, the
// product, stock, movements and categories dialogs, and spreadsheet files.
import "./catalogue.css";
import { useMemo, useState } from "react";
import { formatMoney, formatPercent, formatQty } from "../../core/units";
import { ConfirmDialog, Ltr, Table, useApp, useData, useTexts, type Column, type ScreenProps } from "../../shell";
import { makeCollator } from "../../shell/sorting";
import { CategoriesDialog } from "./categories_dialog";
import { MovementsDialog } from "./movements_dialog";
import { ProductDialog } from "./product_dialog";
import { categoryName, displayName, type Category, type Product } from "./product_types";
import { StockDialog } from "./stock_dialog";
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
  const [search, setSearch] = useState("");
  const [categoryId, setCategoryId] = useState("");
  const [lowOnly, setLowOnly] = useState(hint === "low");
  const [includeInactive, setIncludeInactive] = useState(false);
  const [open, setOpen] = useState<Open>(null);
  const edit = can("products.edit");

  const filter = useMemo(
    () => ({ search, categoryId: categoryId === "" ? undefined : Number(categoryId), lowOnly, includeInactive }),
    [search, categoryId, lowOnly, includeInactive],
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
    () => [...products.data].sort((a, b) => collator.compare(displayName(a), displayName(b))),
    [products.data, collator],
  );
  const shownRows = useRowsInSteps(rows);
  const catName = (p: Product) => {
    const c = p.category_id === null ? undefined : byId.get(p.category_id);
    return c ? categoryName(c, lang) : "";
  };

  const setActive = async (p: Product, active: boolean) => {
    setOpen(null);
    await run((a) => a.setProductActive({ id: p.id, active }).then(() => true), t(active ? "common.saved" : "products.deleted"));
  };

  const columns: Column<Product>[] = [
    { key: "sku", header: t("products.sku"), cell: (p) => <Ltr>{p.sku}</Ltr>, sort: (p) => p.sku },
    {
      key: "name",
      header: t("common.name"),
      sort: displayName,
      cell: (p) => (
        <div className="product-name">
          <span>
            {displayName(p)}
            {!p.active && <span className="badge-muted">{t("common.inactive")}</span>}
          </span>
          {(p.name_ar || p.barcode) && (
            <small>
              {p.name_ar ? p.name : ""}
              {p.barcode && (
                <>
                  {p.name_ar ? " " : ""}
                  {"· "}
                  <Ltr>{p.barcode}</Ltr>
                </>
              )}
            </small>
          )}
        </div>
      ),
    },
    { key: "category", header: t("products.category"), cell: catName, sort: catName },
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
    {
      key: "actions",
      header: t("products.actions"),
      cell: (p) => (
        <div className="row-actions">
          {edit && (
            <button type="button" className="btn-ghost" onClick={() => setOpen({ kind: "product", product: p })}>
              {t("common.edit")}
            </button>
          )}
          {can("stock.adjust") && p.unit !== "service" && (
            <button type="button" className="btn-ghost" onClick={() => setOpen({ kind: "stock", product: p })}>
              {t("products.adjust")}
            </button>
          )}
          {/* The movements need the catalogue right, which the core checks too. */}
          {edit && p.unit !== "service" && (
            <button type="button" className="btn-ghost" onClick={() => setOpen({ kind: "history", product: p })}>
              {t("products.history")}
            </button>
          )}
          {edit &&
            (p.active ? (
              <button type="button" className="btn-ghost text-danger" onClick={() => setOpen({ kind: "delete", product: p })}>
                {t("common.delete")}
              </button>
            ) : (
              <button type="button" className="btn-ghost" onClick={() => setActive(p, true)}>
                {t("products.restore")}
              </button>
            ))}
        </div>
      ),
    },
  ];

  return (
    <div className="screen products-screen">
      <header className="screen-head">
        <h1 className="screen-title">{t("nav.products")}</h1>
        <div className="screen-actions">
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
        </div>
      </header>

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
            .sort((a, b) => collator.compare(categoryName(a, lang), categoryName(b, lang)))
            .map((c) => (
              <option key={c.id} value={String(c.id)}>
                {categoryName(c, lang)}
              </option>
            ))}
        </select>
        <label className="check">
          <input type="checkbox" checked={lowOnly} onChange={(e) => setLowOnly(e.target.checked)} />
          {t("products.low_only")}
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
      <Table columns={columns} rows={shownRows} rowKey={(p) => p.id} />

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
          message={t("products.delete_confirm", { name: displayName(open.product) })}
          onYes={() => setActive(open.product, false)}
          onNo={() => setOpen(null)}
        />
      )}
      {files.result}
    </div>
  );
}
