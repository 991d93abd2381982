// A yes-or-no question before a change.
import { Dialog, useTexts } from "../../shell";

export function ConfirmDialog({ text, onConfirm, onClose }: { text: string; onConfirm: () => void; onClose: () => void }) {
  const { t } = useTexts();
  return (
    <Dialog
      title={t("common.confirm")}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn-ghost" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="btn-danger" data-autofocus onClick={onConfirm}>
            {t("common.delete")}
          </button>
        </>
      }
    >
      <p>{text}</p>
    </Dialog>
  );
}
