// The printers of this device per print kind, and the shop's paper settings.
import { useState, type FormEvent } from "react";
import {
  applyDisplayChoice,
  displayChoice,
  drawerPin,
  inHostWindow,
  listDisplays,
  listPrinters,
  printerChoice,
  storeDisplayChoice,
  storeDrawerPin,
  storePrinterChoice,
  type DisplayMonitor,
} from "../../print";
import { CheckBox, Choice, HelpHint, useAction, useApp, useData, useTexts } from "../../shell";

/** The host's printers, plus the chosen one when the host no longer lists it. */
export function printerOptions(reported: readonly string[], chosen: string): string[] {
  return chosen !== "" && !reported.includes(chosen) ? [...reported, chosen] : [...reported];
}

/** The host's monitors, plus the chosen one when it is not plugged in now. */
export function monitorOptions(reported: readonly DisplayMonitor[], chosen: string): DisplayMonitor[] {
  if (chosen === "" || reported.some((m) => String(m.index) === chosen)) return [...reported];
  return [...reported, { index: Number(chosen), name: "", width: 0, height: 0 }];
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
  const [drawer, setDrawer] = useState(() => String(drawerPin() ?? ""));
  const { data: monitors } = useData<DisplayMonitor[]>(() => listDisplays(), [], []);
  const [monitor, setMonitor] = useState(() => String(displayChoice().monitor ?? ""));
  const [displayBoth, setDisplayBoth] = useState(() => (displayChoice().both ? "both" : "ui"));
  const station = inHostWindow();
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
      if (station) {
        storeDrawerPin(drawer === "2" ? 2 : drawer === "5" ? 5 : null);
        storeDisplayChoice({ monitor: monitor === "" ? null : Number(monitor), both: displayBoth === "both" });
        void applyDisplayChoice();
      }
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
      {station && (
        <fieldset className="settings-group">
          <legend>{t("settings.drawer")}</legend>
          <Choice
            label={t("settings.drawer_connection")}
            value={drawer}
            options={[
              { value: "", label: t("settings.drawer_none") },
              { value: "2", label: t("settings.drawer_pin", { pin: 2 }) },
              { value: "5", label: t("settings.drawer_pin", { pin: 5 }) },
            ]}
            onChange={setDrawer}
          />
          <HelpHint text={t("settings.drawer_hint")} />
        </fieldset>
      )}
      {station && (
        <fieldset className="settings-group">
          <legend>{t("settings.display")}</legend>
          <Choice
            label={t("settings.display_screen")}
            value={monitor}
            options={[
              { value: "", label: t("settings.display_off") },
              ...monitorOptions(monitors, monitor).map((m) => ({
                value: String(m.index),
                label: t("settings.display_monitor", { n: m.index + 1, name: `\u2068${m.name || "—"}\u2069`, size: m.width ? `\u2066${m.width} × ${m.height}\u2069` : "?" }),
              })),
            ]}
            onChange={setMonitor}
          />
          {monitor !== "" && (
            <Choice
              label={t("settings.display_langs")}
              value={displayBoth}
              options={[
                { value: "ui", label: t("settings.display_lang_ui") },
                { value: "both", label: t("settings.display_lang_both") },
              ]}
              onChange={setDisplayBoth}
            />
          )}
          <HelpHint text={t("settings.display_hint")} />
        </fieldset>
      )}
      <HelpHint text={t("settings.printers_hint")} />
      <div className="settings-actions">
        <button type="submit" className="btn-gold" disabled={busy} aria-busy={busy}>
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
