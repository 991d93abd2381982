// The receipt of a completed sale on screen.
import type { ReactNode } from "react";
import type { FullInvoice } from "../../services/sales";
import { Dialog } from "../../shell/dialog";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";

export function ReceiptView({
  invoice,
  title,
  onClose,
}: {
  invoice: FullInvoice;
  title: ReactNode;
  printOnOpen: boolean;
  onClose: () => void;
}) {
  const { t } = useTexts();
  return (
    <Dialog
      title={title}
      onClose={onClose}
      footer={
        <button type="button" className="btn-gold" data-autofocus onClick={onClose}>
          {t("common.close")}
        </button>
      }
    >
      <p>
        {t("pos.invoice_no")}: <Ltr>{invoice.number}</Ltr>
      </p>
    </Dialog>
  );
}
