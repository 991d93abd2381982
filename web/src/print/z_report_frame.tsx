// The frame of the shift closing report (Z) on the receipt roll: the shop's
// name and the report's title; the shift screens supply the figures. The Z
// report dialog shows it as a preview and in
//   <PrintArea page={`${settings.receipt_width_mm}mm auto`}>…</PrintArea>
// and prints it with print("receipt", settings.receipt_width_mm).
import type { ReactNode } from "react";
import { useTexts } from "../shell/language";
import type { DocumentSettings } from "./shop_settings";

/** The Z report is a little narrower than the roll: 54 mm on 58 mm paper, else 76 mm. */
export function zReportWidthMm(receiptWidthMm: number): number {
  return receiptWidthMm === 58 ? 54 : 76;
}

export function ZReportFrame({
  shiftId,
  settings,
  children,
}: {
  shiftId: number;
  settings: DocumentSettings;
  children: ReactNode;
}) {
  const { t } = useTexts();
  // The Arabic name first whatever the interface language: the report stays with the shop.
  const name = settings.shop_name_ar.trim() !== "" ? settings.shop_name_ar : settings.shop_name;
  return (
    <div className="receipt-doc z-report-doc" style={{ width: `${zReportWidthMm(settings.receipt_width_mm)}mm` }}>
      <div className="doc-center doc-bold">{name}</div>
      <div className="doc-center">
        {t("shift.z_report")} #{shiftId}
      </div>
      {children}
    </div>
  );
}
