// The shift closing report (Z): the stored summary only, never figures
// computed again, with printing and the owner's WhatsApp message.
import { useState } from "react";
import { formatDateTime } from "../../core/units";
import { Money } from "../amount";
import { PrintArea, ZReportFrame, documentSettings, print } from "../../print";
import type { ShiftFigures, ShiftRow } from "../../api";
import { useApp, useData } from "../app_context";
import { Dialog } from "../dialog";
import { Spinner } from "../form_parts";
import { Icon } from "../icons";
import { useTexts } from "../language";
import { Ltr } from "../ltr";
import { ownerMessage, ownerNumber, whatsappLink } from "./owner_message";
import { DifferenceText, SummaryTables } from "./summary_tables";

function storedSummary(shift: ShiftRow): ShiftFigures | null {
  if (!shift.summary) return null;
  try {
    return JSON.parse(shift.summary) as ShiftFigures;
  } catch {
    return null;
  }
}

/** The Z report document: the frame's header, the shift's times, the stored figures and the count. */
export function ZReportDocument({ shift }: { shift: ShiftRow }) {
  const { settings } = useApp();
  const { t, lang } = useTexts();
  const rule = <hr className="doc-rule" />;
  const summary = storedSummary(shift);
  const diff = shift.counted_cash !== null && shift.expected_cash !== null ? shift.counted_cash - shift.expected_cash : null;
  return (
    <ZReportFrame shiftId={shift.id} settings={documentSettings(settings)}>
      {rule}
      <p>
        {t("shift.opened_at")}: <Ltr>{formatDateTime(shift.opened_at)}</Ltr>
        {" · "}
        {shift.opened_by_name}
      </p>
      {shift.closed_at && (
        <p>
          {t("shift.closed_at")}: <Ltr>{formatDateTime(shift.closed_at)}</Ltr>
          {" · "}
          {shift.closed_by_name}
        </p>
      )}
      {rule}
      {summary && <SummaryTables figures={summary} compact />}
      {diff !== null && (
        <>
          {rule}
          <table className="summary-table">
            <tbody>
              <tr>
                <th scope="row">{t("shift.counted")}</th>
                <td className="num">
                  <Money value={shift.counted_cash!} lang={lang} />
                </td>
              </tr>
              <tr className="sum-total">
                <th scope="row">{t("shift.difference")}</th>
                <td className="num">
                  <DifferenceText diff={diff} />
                </td>
              </tr>
            </tbody>
          </table>
        </>
      )}
    </ZReportFrame>
  );
}

export function ZReportDialog({ shift, onClose }: { shift: ShiftRow; onClose: () => void }) {
  const { api, settings } = useApp();
  const { t } = useTexts();
  const [printing, setPrinting] = useState(false);
  const widthMm = documentSettings(settings).receipt_width_mm;
  const summary = storedSummary(shift);
  const { data: expiring } = useData<number>(() => api.expiringCount(), [api], 0);
  const number = ownerNumber(settings.owner_whatsapp);
  const link = summary && number ? whatsappLink(number, ownerMessage({ shift, summary, settings, expiring })) : null;

  return (
    <Dialog
      title={
        <>
          {t("shift.z_report")} <Ltr>#{shift.id}</Ltr>
        </>
      }
      onClose={onClose}
      footer={
        <>
          {summary &&
            (link ? (
              <a className="btn-whatsapp" href={link} target="_blank" rel="noopener noreferrer">
                <Icon name="whatsapp" />
                {t("shift.send_owner")}
                <Icon name="external" size={16} />
              </a>
            ) : (
              <small className="muted">{t("shift.no_owner_phone")}</small>
            ))}
          <span className="foot-gap" />
          <button
            type="button"
            className="btn-ghost"
            disabled={printing}
            onClick={() => {
              setPrinting(true);
              void print("receipt", widthMm).finally(() => setPrinting(false));
            }}
          >
            {printing ? <Spinner /> : <Icon name="printer" />}
            {t("common.print")}
          </button>
          <button type="button" className="btn-gold" data-autofocus onClick={onClose}>
            {t("common.close")}
          </button>
        </>
      }
    >
      <div className="receipt-preview">
        <ZReportDocument shift={shift} />
      </div>
      <PrintArea page={`${widthMm}mm auto`}>
        <ZReportDocument shift={shift} />
      </PrintArea>
    </Dialog>
  );
}
