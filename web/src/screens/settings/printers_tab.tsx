// The printers of this device per print kind, and the shop's paper settings.
import { useState, type FormEvent } from "react";
import { listPrinters, printerChoice, storePrinterChoice } from "../../print";
import { CheckBox, Choice, HelpHint, useAction, useApp, useData, useTexts } from "../../shell";

/** The host's printers, plus the chosen one when the host no longer lists it. */
export function printerOptions(reported: readonly string[], chosen: string): string[] {
  return chosen !== "" && !reported.includes(chosen) ? [...reported, chosen] : [...reported];
}

export function PrintersTab() {
  const { t } = useTexts();
  const { settings, run } = useApp();
  const { data: printers } = useData<string[]>(() => listPrinters(), [], []);
  const [receiptPrinter, setReceiptPrinter] = useState(() => printerChoice("receipt"));
  const [warrantyPrinter, setWarrantyPrinter] = useState(() => printerChoice("warranty"));
  const [width, setWidth] = useState(String(settings.receipt_width_mm === 58 ? 58 : 80));
  const [autoPrint, setAutoPrint] = useState(settings.auto_print === true);
  const [warrantyPrinting, setWarrantyPrinting] = useState(settings.warranty_printing === true);
  const [paper, setPaper] = useState(settings.warranty_paper === "A4" ? "A4" : "A5");
  const { busy, act } = useAction();

  const choices = (chosen: string) => [
    { value: "", label: t("settings.ask_dialog") },
    ...printerOptions(printers, chosen).map((name) => ({ value: name, label: name })),
  ];

  const save = (event: FormEvent) => {
    event.preventDefault();
    void act(async () => {
      storePrinterChoice("receipt", receiptPrinter);
      storePrinterChoice("warranty", warrantyPrinter);
      await run(
        (api) =>
          api.saveSettings({
            receipt_width_mm: Number(width),
            auto_print: autoPrint,
            warranty_printing: warrantyPrinting,
            warranty_paper: paper,
          }),
        t("common.saved"),
      );
    });
  };

  return (
    <form className="settings-card" onSubmit={save} noValidate>
      <fieldset className="settings-group">
        <legend>{t("settings.receipt_printer")}</legend>
        <Choice label={t("settings.printer")} value={receiptPrinter} options={choices(receiptPrinter)} onChange={setReceiptPrinter} />
        <Choice
          label={t("settings.receipt_width")}
          value={width}
          options={["80", "58"].map((mm) => ({ value: mm, label: t("settings.paper_roll", { mm }) }))}
          onChange={setWidth}
        />
        <CheckBox label={t("settings.auto_print")} checked={autoPrint} onChange={setAutoPrint} />
      </fieldset>
      <fieldset className="settings-group">
        <legend>{t("settings.warranty_printer")}</legend>
        <CheckBox label={t("settings.warranty_printing")} checked={warrantyPrinting} onChange={setWarrantyPrinting} />
        {warrantyPrinting && (
          <>
            <Choice label={t("settings.printer")} value={warrantyPrinter} options={choices(warrantyPrinter)} onChange={setWarrantyPrinter} />
            <Choice
              label={t("settings.warranty_paper")}
              value={paper}
              options={[
                { value: "A5", label: "A5 (148 × 210 mm)" },
                { value: "A4", label: "A4 (210 × 297 mm)" },
              ]}
              onChange={setPaper}
            />
          </>
        )}
      </fieldset>
      <HelpHint text={t("settings.printers_hint")} />
      <div className="settings-actions">
        <button type="submit" className="btn-gold" disabled={busy} aria-busy={busy}>
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
