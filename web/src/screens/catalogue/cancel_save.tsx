// The footer of the catalogue's form dialogs: Cancel, and Save for the form.
import { useTexts } from "../../shell";

export function CancelSave({ form, onCancel, busy }: { form: string; onCancel: () => void; busy: boolean }) {
  const { t } = useTexts();
  return (
    <>
      <button type="button" className="btn-ghost" onClick={onCancel}>
        {t("common.cancel")}
      </button>
      <button type="submit" form={form} className="btn-gold" disabled={busy}>
        {t("common.save")}
      </button>
    </>
  );
}
