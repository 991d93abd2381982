// A yes/no question in a small dialog.
import { Dialog } from "../../shell/dialog";
import { useTexts } from "../../shell/language";

export function ConfirmBox({
  text,
  onYes,
  onNo,
  danger,
}: {
  text: string;
  onYes: () => void;
  onNo: () => void;
  danger?: boolean;
}) {
  const { t } = useTexts();
  return (
    <Dialog
      title={t("common.confirm")}
      size="sm"
      onClose={onNo}
      footer={
        <>
          <button type="button" className="btn-ghost" onClick={onNo}>
            {t("common.cancel")}
          </button>
          <button type="button" className={danger ? "btn-danger" : "btn-gold"} data-autofocus onClick={onYes}>
            {t("common.confirm")}
          </button>
        </>
      }
    >
      <p>{text}</p>
    </Dialog>
  );
}
