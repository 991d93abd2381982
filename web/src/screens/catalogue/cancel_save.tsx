// The footer of the catalogue's form dialogs: Cancel (which asks first while
// the dialog holds edits), and Save for the form.
import { DialogCancel, useTexts } from "../../shell";

export function CancelSave({ form, busy }: { form: string; busy: boolean }) {
  const { t } = useTexts();
  return (
    <>
      <DialogCancel />
      <button type="submit" form={form} className="btn-gold" disabled={busy}>
        {t("common.save")}
      </button>
    </>
  );
}
