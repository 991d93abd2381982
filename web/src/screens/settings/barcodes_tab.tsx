// Barcodes and labels: how the shop's label scales lay out their codes, the
// prefix of the barcodes the shop makes itself (shop settings), and this
// PC's label printer with its label size and resolution.
import { useState, type FormEvent } from "react";
import type { ScaleFormat } from "../../api";
import { listPrinters, printerChoice, storePrinterChoice } from "../../print";
import { ROLL_DPIS, ROLL_SIZES, rollDpi, rollSize, storeRollDpi, storeRollSize, type RollDpi, type RollSize } from "../../print/labels";
import { CheckBox, Choice, Field, HelpHint, useAction, useApp, useData, useTexts } from "../../shell";
import { printerOptions } from "./printers_tab";

/** A format as the form edits it: digit counts as typed. */
interface FormatRow {
  prefix: string;
  itemDigits: string;
  kind: ScaleFormat["kind"];
  valueDigits: string;
  priceCheck: boolean;
}

const rowOf = (f: ScaleFormat): FormatRow => ({ ...f, itemDigits: String(f.itemDigits), valueDigits: String(f.valueDigits) });

/** The formats to save; a count that is not a number is sent as 0, which the core refuses by name. */
export function formatsOf(rows: readonly FormatRow[]): ScaleFormat[] {
  const count = (text: string) => (/^\d{1,2}$/.test(text.trim()) ? Number(text.trim()) : 0);
  return rows.map((r) => ({ prefix: r.prefix.trim(), itemDigits: count(r.itemDigits), kind: r.kind, valueDigits: count(r.valueDigits), priceCheck: r.priceCheck }));
}

export function BarcodesTab() {
  const { t } = useTexts();
  const { settings, run } = useApp();
  const [rows, setRows] = useState<FormatRow[]>(() => settings.scale_formats.map(rowOf));
  const [prefix, setPrefix] = useState(settings.instore_prefix);
  const { data: printers } = useData<string[]>(() => listPrinters(), [], []);
  const [printer, setPrinter] = useState(() => printerChoice("label"));
  const [size, setSize] = useState<RollSize>(rollSize);
  const [dpi, setDpi] = useState<RollDpi>(rollDpi);
  const { busy, act } = useAction();

  const setRow = (index: number, patch: Partial<FormatRow>) => setRows((all) => all.map((r, i) => (i === index ? { ...r, ...patch } : r)));

  const save = (event: FormEvent) => {
    event.preventDefault();
    void act(async () => {
      storePrinterChoice("label", printer);
      storeRollSize(size);
      storeRollDpi(dpi);
      await run((api) => api.saveSettings({ scale_formats: formatsOf(rows), instore_prefix: prefix.trim() }), t("common.saved"));
    });
  };

  return (
    <form className="settings-card" onSubmit={save} noValidate>
      <fieldset className="settings-group">
        <legend>{t("labels.scale_formats")}</legend>
        <HelpHint text={t("labels.formats_hint")} />
        {rows.map((row, i) => (
          <fieldset key={i} className="scale-format">
            <legend>{t("labels.format_n", { n: i + 1 })}</legend>
            <Field label={t("labels.prefix")} ltr inputMode="numeric" value={row.prefix} onChange={(e) => setRow(i, { prefix: e.target.value })} />
            <Field label={t("labels.item_digits")} ltr inputMode="numeric" value={row.itemDigits} onChange={(e) => setRow(i, { itemDigits: e.target.value })} />
            <Choice
              label={t("labels.value_kind")}
              value={row.kind}
              options={[
                { value: "weight", label: t("labels.kind_weight") },
                { value: "price", label: t("labels.kind_price") },
              ]}
              onChange={(kind) => setRow(i, { kind })}
            />
            <Field label={t("labels.value_digits")} ltr inputMode="numeric" value={row.valueDigits} onChange={(e) => setRow(i, { valueDigits: e.target.value })} />
            <CheckBox label={t("labels.price_check")} checked={row.priceCheck} onChange={(priceCheck) => setRow(i, { priceCheck })} />
            <button type="button" className="btn-ghost text-danger" onClick={() => setRows((all) => all.filter((_, j) => j !== i))}>
              {t("labels.remove_format", { n: i + 1 })}
            </button>
          </fieldset>
        ))}
        <button
          type="button"
          className="btn-ghost"
          onClick={() => setRows((all) => [...all, { prefix: "", itemDigits: "5", kind: "weight", valueDigits: "5", priceCheck: false }])}
        >
          {"+ " + t("labels.add_format")}
        </button>
      </fieldset>
      <fieldset className="settings-group">
        <legend>{t("labels.instore_prefix")}</legend>
        <Field label={t("labels.instore_prefix")} hint={t("labels.instore_hint")} ltr inputMode="numeric" value={prefix} onChange={(e) => setPrefix(e.target.value)} />
      </fieldset>
      <fieldset className="settings-group">
        <legend>{t("labels.printer")}</legend>
        <Choice
          label={t("settings.printer")}
          value={printer}
          options={[{ value: "", label: t("settings.ask_dialog") }, ...printerOptions(printers, printer).map((name) => ({ value: name, label: name }))]}
          onChange={setPrinter}
        />
        <Choice
          label={t("labels.size")}
          value={size}
          options={ROLL_SIZES.map((s) => ({ value: s, label: t("labels.paper_roll", { size: s.replace("x", " × ") }) }))}
          onChange={setSize}
        />
        <Choice
          label={t("labels.dpi")}
          value={String(dpi)}
          options={ROLL_DPIS.map((d) => ({ value: String(d), label: t("labels.dpi_value", { dpi: d }) }))}
          onChange={(d) => setDpi(Number(d) as RollDpi)}
        />
        <HelpHint text={t("labels.station_hint")} />
      </fieldset>
      <div className="settings-actions">
        <button type="submit" className="btn-gold" disabled={busy} aria-busy={busy}>
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
