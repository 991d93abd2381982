// Adding or editing a product: names, codes (a barcode made here when the
// goods have none, the label scale's item code), category, unit, prices,
// VAT, alert level, warranty, photo and (new products) the opening quantity.
import { useState, type FormEvent, type ReactNode } from "react";
import type { ProductInputArg } from "../../api";
import { UNITS } from "../../core/units";
import { Dialog, FormError, chooseFile, useApp, useTexts, useToast } from "../../shell";
import { useCodeFieldKeys } from "../../shell/scanner_burst";
import { initialForm, productRecord, type ProductForm } from "./product_form";
import { photoDataUrl } from "./photo";
import { categoryName, type Category, type Product } from "./product_types";
import { CancelSave } from "./cancel_save";
import { useDialogAction } from "./use_dialog_action";

function Labelled({ label, children, htmlFor }: { label: string; children: ReactNode; htmlFor: string }) {
  return (
    <div className="field">
      <label htmlFor={htmlFor}>{label}</label>
      {children}
    </div>
  );
}

export function ProductDialog({
  product,
  categories,
  onClose,
  onSaved,
}: {
  product: Product | null;
  categories: Category[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const { api, settings, lang } = useApp();
  const { t, errText } = useTexts();
  const toast = useToast();
  const [opened] = useState<ProductForm>(() => initialForm(product, settings.default_vat_bp ?? 0));
  const [form, setForm] = useState<ProductForm>(opened);
  const { act, error, busy, setError } = useDialogAction();
  const isNew = product === null;
  const isService = form.unit === "service";
  const set = <K extends keyof ProductForm>(key: K) => (value: ProductForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  // A scanned barcode's Enter must not save the half-filled product.
  const codeKeys = useCodeFieldKeys();
  const text = (key: keyof ProductForm) => ({
    id: `product-${key}`,
    value: form[key] as string,
    onChange: (e: { target: { value: string } }) => set(key)(e.target.value as never),
  });

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    const ok = await act(async () => {
      const record = productRecord(form, isNew);
      if (isNew) await api.createProduct(record as ProductInputArg);
      else await api.updateProduct({ id: product.id, patch: record });
    });
    if (ok) {
      toast(t("common.saved"), "ok");
      onSaved();
      onClose();
    }
  };

  const flipActive = async () => {
    if (!product) return;
    const ok = await act(() => api.setProductActive({ id: product.id, active: !product.active }));
    if (ok) {
      toast(t("common.saved"), "ok");
      onSaved();
      onClose();
    }
  };

  // A code kept for this product: it is the product's once saved.
  const makeCode = () => act(async () => set("barcode")((await api.makeBarcode({})).code));

  const pickPhoto = async () => {
    try {
      const file = await chooseFile(["image/*"]);
      if (file) set("image")(await photoDataUrl(file.bytes));
    } catch (err) {
      setError(errText(err));
    }
  };

  const money = (key: "price_sell" | "price_cost") => (
    <Labelled label={`${t(`products.${key}`)} (${t("currency.omr")})`} htmlFor={`product-${key}`}>
      <input {...text(key)} className="ltr-input" dir="ltr" inputMode="decimal" placeholder="0.000" />
    </Labelled>
  );

  return (
    <Dialog
      title={t(isNew ? "products.add" : "products.edit")}
      size="lg"
      onClose={onClose}
      dirty={(Object.keys(form) as (keyof ProductForm)[]).some((key) => form[key] !== opened[key])}
      footer={
        <>
          {product && (
            <button
              type="button"
              className={product.active ? "btn-danger footer-start" : "btn-ghost footer-start"}
              onClick={flipActive}
              disabled={busy}
            >
              {t(product.active ? "products.deactivate" : "products.activate")}
            </button>
          )}
          <CancelSave form="product-form" busy={busy} />
        </>
      }
    >
      <form id="product-form" className="product-form" onSubmit={save} noValidate>
        <div className="field-row">
          <Labelled label={t("products.name_ar")} htmlFor="product-name_ar">
            <input {...text("name_ar")} dir="rtl" />
          </Labelled>
          <Labelled label={t("products.name_en")} htmlFor="product-name">
            <input {...text("name")} dir="ltr" />
          </Labelled>
        </div>
        <div className="field-row">
          <Labelled label={t("products.barcode")} htmlFor="product-barcode">
            <div className="code-row">
              <input {...text("barcode")} className="ltr-input" dir="ltr" onKeyDown={codeKeys} />
              {form.barcode.trim() === "" && (
                <button type="button" className="btn-ghost" onClick={makeCode} disabled={busy}>
                  {t("labels.make_barcode")}
                </button>
              )}
            </div>
          </Labelled>
          <Labelled label={t("products.sku")} htmlFor="product-sku">
            <input {...text("sku")} className="ltr-input" dir="ltr" placeholder={t("products.auto_sku")} />
          </Labelled>
        </div>
        <div className="field-row">
          <Labelled label={t("products.category")} htmlFor="product-category">
            <select {...text("category")}>
              <option value="">{t("products.no_category")}</option>
              {categories.map((c) => (
                <option key={c.id} value={String(c.id)}>
                  {categoryName(c, lang)}
                </option>
              ))}
            </select>
          </Labelled>
          <Labelled label={t("products.unit")} htmlFor="product-unit">
            <select {...text("unit")}>
              {UNITS.map((u) => (
                <option key={u} value={u}>
                  {t(`products.units.${u}`)}
                </option>
              ))}
            </select>
          </Labelled>
        </div>
        <div className="field-row">
          {money("price_sell")}
          {money("price_cost")}
        </div>
        <div className="field-row">
          <Labelled label={t("products.vat_rate")} htmlFor="product-vat">
            <input {...text("vat")} className="ltr-input" dir="ltr" inputMode="decimal" />
          </Labelled>
          {!isService && (
            <Labelled label={t("products.low_stock")} htmlFor="product-low_stock">
              <input {...text("low_stock")} className="ltr-input" dir="ltr" inputMode="decimal" />
            </Labelled>
          )}
        </div>
        <div className="field-row">
          <div className="field">
            <label htmlFor="product-warranty">{t("products.warranty")}</label>
            <div className="warranty-row">
              <input {...text("warranty")} className="ltr-input" dir="ltr" inputMode="numeric" placeholder={t("products.no_warranty")} />
              <select
                aria-label={t("products.warranty_unit")}
                value={form.warrantyUnit}
                onChange={(e) => set("warrantyUnit")(e.target.value as ProductForm["warrantyUnit"])}
              >
                <option value="months">{t("products.warranty_months")}</option>
                <option value="years">{t("products.warranty_years")}</option>
              </select>
            </div>
          </div>
          {isNew && !isService && (
            <Labelled label={t("products.opening_qty")} htmlFor="product-opening_qty">
              <input {...text("opening_qty")} className="ltr-input" dir="ltr" inputMode="decimal" />
            </Labelled>
          )}
        </div>
        {!isService && (
          <div className="field-row">
            <Labelled label={t("labels.scale_code")} htmlFor="product-scale_code">
              <input {...text("scale_code")} className="ltr-input" dir="ltr" inputMode="numeric" placeholder={t("labels.scale_code_hint")} />
            </Labelled>
          </div>
        )}
        <div className="field">
          <span className="label">{t("products.photo")}</span>
          <div className="photo-row">
            {form.image ? (
              <img className="photo-box" src={form.image} alt={t("products.photo")} />
            ) : (
              <div className="photo-box photo-empty">{t("products.no_image")}</div>
            )}
            <button type="button" className="btn-ghost" onClick={pickPhoto}>
              {t("products.image_pick")}
            </button>
            {form.image && (
              <button type="button" className="btn-ghost" onClick={() => set("image")("")}>
                {t("products.image_remove")}
              </button>
            )}
          </div>
        </div>
        <FormError>{error}</FormError>
      </form>
    </Dialog>
  );
}
