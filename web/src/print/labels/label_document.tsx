// Product and shelf labels: the name (interface language, or both), the price
// with VAT, the barcode and, when asked, the price per kg (or litre) and the
// expiry. On a label printer each label is a page of the label's size; on A4
// each page is a sheet of 3 × 8.
import { useMemo } from "react";
import { formatDayField, isMeasuredUnit, vatAmount, type Lang } from "../../core/units";
import { useTexts } from "../../shell/language";
import { Money } from "../../shell/amount";
import { barcodeImage, type BarcodeImage } from "./barcode_image";
import { LABEL_MM, PER_SHEET, SHEET_DPI, type LabelPaper } from "./label_sizes";
import "./labels.css";

export interface LabelProduct {
  id: number;
  name: string;
  name_ar: string | null;
  barcode: string | null;
  sku: string;
  unit: string;
  price_sell: number;
  vat_rate: number;
}

export interface LabelItem {
  product: LabelProduct;
  copies: number;
  /** "YYYY-MM-DD", or none. */
  expiry?: string | null;
}

export type LabelKind = "product" | "shelf";

export interface LabelOptions {
  kind: LabelKind;
  names: "ui" | "both";
  unitPrice: boolean;
  expiry: boolean;
  paper: LabelPaper;
  /** The label printer's resolution (an A4 sheet uses the office printer's). */
  dpi: number;
}

/** The code a label carries: the barcode, else the SKU (the till finds a product by either). */
export function labelCode(p: LabelProduct): string {
  return p.barcode ?? p.sku;
}

const withVat = (price: number, rate: number) => price + vatAmount(price, rate);

/** The price per kg, litre or metre, VAT included, for products sold by measure. */
export function unitPriceOf(p: LabelProduct): { amount: number; unit: "kg" | "l" | "m" } | null {
  if (!isMeasuredUnit(p.unit)) return null;
  const per = { kg: "kg", g: "kg", l: "l", ml: "l", m: "m" } as const;
  const factor = p.unit === "g" || p.unit === "ml" ? 1000 : 1;
  return { amount: withVat(p.price_sell * factor, p.vat_rate), unit: per[p.unit as keyof typeof per] };
}

/** The name lines: the interface language's name, or the Arabic and the English one. */
export function labelNames(p: LabelProduct, names: LabelOptions["names"], lang: Lang): string[] {
  const arabic = p.name_ar?.trim() || null;
  if (names === "both") return arabic && arabic !== p.name ? [arabic, p.name] : [p.name];
  return [lang === "ar" ? (arabic ?? p.name) : p.name];
}

/** Bar heights by paper and kind: a shelf label gives the room to its price. */
const BAR_MM: Record<LabelPaper, Record<LabelKind, number>> = {
  "58x40": { product: 13, shelf: 9 },
  "50x30": { product: 9, shelf: 6.5 },
  "38x25": { product: 7, shelf: 5 },
  a4: { product: 11, shelf: 8 },
};
const PADDING_MM = 1.5;

/** Every product's barcode once, however many copies print. */
function useBarcodes(items: readonly LabelItem[], options: LabelOptions): Map<number, BarcodeImage | null> {
  const { paper, kind, dpi } = options;
  return useMemo(() => {
    const images = new Map<number, BarcodeImage | null>();
    for (const { product } of items) {
      if (images.has(product.id)) continue;
      try {
        images.set(
          product.id,
          barcodeImage(labelCode(product), {
            maxWidthMm: LABEL_MM[paper].widthMm - 2 * PADDING_MM,
            barHeightMm: BAR_MM[paper][kind],
            dpi: paper === "a4" ? SHEET_DPI : dpi,
            withText: true,
          }),
        );
      } catch (error) {
        // A code bwip-js cannot encode: the label still carries name and price.
        console.warn("barcode:", error);
        images.set(product.id, null);
      }
    }
    return images;
  }, [items, paper, kind, dpi]);
}

function LabelFace({ item, options, barcode }: { item: LabelItem; options: LabelOptions; barcode: BarcodeImage | null }) {
  const { t, lang } = useTexts();
  const { product } = item;
  const unit = (u: string) => t(`products.units.${u}`);
  const perUnit = unitPriceOf(product);
  const measured = isMeasuredUnit(product.unit);
  return (
    <div className={`label-face label-${options.kind}`}>
      <div className="label-names">
        {labelNames(product, options.names, lang).map((name, i) => (
          <div key={i} className="label-name" dir="auto">
            {name}
          </div>
        ))}
      </div>
      <div className="label-price">
        <Money value={withVat(product.price_sell, product.vat_rate)} lang={lang} />
        {measured && <span className="label-per"> {t("labels.per_unit", { unit: unit(product.unit) })}</span>}
      </div>
      {options.unitPrice && perUnit && perUnit.unit !== product.unit && (
        <div className="label-small">
          <Money value={perUnit.amount} lang={lang} /> {t("labels.per_unit", { unit: unit(perUnit.unit) })}
        </div>
      )}
      {options.expiry && item.expiry && (
        <div className="label-small">{t("labels.expires", { date: `\u2066${formatDayField(item.expiry)}\u2069` })}</div>
      )}
      {barcode && (
        <img
          className="label-barcode"
          src={barcode.src}
          alt={labelCode(product)}
          style={{ width: `${barcode.widthMm}mm`, height: `${barcode.heightMm}mm` }}
        />
      )}
    </div>
  );
}

/** Every copy of every item, in order. */
export function labelCopies(items: readonly LabelItem[]): LabelItem[] {
  return items.flatMap((item) => Array.from({ length: Math.max(0, Math.floor(item.copies)) }, () => item));
}

function LabelCell({ item, options, barcode }: { item: LabelItem; options: LabelOptions; barcode: BarcodeImage | null }) {
  const { widthMm, heightMm } = LABEL_MM[options.paper];
  // A hair under the page, so that rounding never pushes a label onto a page of its own.
  const height = options.paper === "a4" ? 37.1 : heightMm - 0.2;
  return (
    <div className="label-cell" style={{ width: `${widthMm}mm`, height: `${height}mm`, padding: `${PADDING_MM}mm` }}>
      <LabelFace item={item} options={options} barcode={barcode} />
    </div>
  );
}

/** The printed labels: one page per label on a roll, sheets of 24 on A4. */
export function LabelPages({ items, options }: { items: readonly LabelItem[]; options: LabelOptions }) {
  const { lang } = useTexts();
  const barcodes = useBarcodes(items, options);
  const copies = labelCopies(items);
  const cell = (item: LabelItem, key: number) => (
    <LabelCell key={key} item={item} options={options} barcode={barcodes.get(item.product.id) ?? null} />
  );
  const dir = lang === "ar" ? "rtl" : "ltr";
  if (options.paper !== "a4") {
    return (
      <div className={`label-doc label-${options.paper}`} dir={dir}>
        {copies.map((item, i) => (
          <div key={i} className="label-page">
            {cell(item, i)}
          </div>
        ))}
      </div>
    );
  }
  const sheets: LabelItem[][] = [];
  for (let i = 0; i < copies.length; i += PER_SHEET) sheets.push(copies.slice(i, i + PER_SHEET));
  return (
    <div className="label-doc label-a4" dir={dir}>
      {sheets.map((sheet, s) => (
        <div key={s} className="label-sheet">
          {sheet.map(cell)}
        </div>
      ))}
    </div>
  );
}

/** One label as it will print, for the dialog's preview. */
export function LabelPreview({ item, options }: { item: LabelItem; options: LabelOptions }) {
  const { lang } = useTexts();
  const items = useMemo(() => [item], [item]);
  const barcode = useBarcodes(items, options).get(item.product.id) ?? null;
  return (
    <div className={`label-doc label-${options.paper}`} dir={lang === "ar" ? "rtl" : "ltr"}>
      <LabelCell item={item} options={options} barcode={barcode} />
    </div>
  );
}
