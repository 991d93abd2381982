// Adding and renaming categories.
import { useState, type FormEvent } from "react";
import { Dialog, FormError, useApp, useNames, useTexts, useToast } from "../../shell";
import type { Category } from "./product_types";
import { useDialogAction } from "./use_dialog_action";

export function CategoriesDialog({ categories, onClose, onSaved }: { categories: Category[]; onClose: () => void; onSaved: () => void }) {
  const { api } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const names = useNames();
  const [editing, setEditing] = useState<number | null>(null);
  const [nameAr, setNameAr] = useState("");
  const [name, setName] = useState("");
  const { act, error, busy } = useDialogAction();

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const ok = await act(() =>
      api.saveCategory({ ...(editing !== null ? { id: editing } : {}), name: name.trim() || nameAr.trim(), name_ar: nameAr }),
    );
    if (ok) {
      toast(t("common.saved"), "ok");
      setEditing(null);
      setNameAr("");
      setName("");
      onSaved();
    }
  };

  const edit = (c: Category) => {
    setEditing(c.id);
    setNameAr(c.name_ar ?? "");
    setName(c.name);
  };

  return (
    <Dialog title={t("products.categories")} size="md" onClose={onClose}>
      <form className="category-form" onSubmit={save} noValidate>
        <div className="field-row">
          <div className="field">
            <label htmlFor="category-name_ar">{t("products.name_ar")}</label>
            <input id="category-name_ar" dir="rtl" value={nameAr} onChange={(e) => setNameAr(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="category-name">{t("products.name_en")}</label>
            <input id="category-name" dir="ltr" value={name} onChange={(e) => setName(e.target.value)} />
          </div>
        </div>
        <button type="submit" className="btn-gold" disabled={busy}>
          {t(editing !== null ? "common.save" : "common.add")}
        </button>
        <FormError>{error}</FormError>
      </form>
      <ul className="category-list">
        {categories.map((c) => (
          <li key={c.id}>
            <span className="category-names">
              <span>{names.of(c)}</span>
              {names.other(c, names.of(c)) && <small>{names.other(c, names.of(c))}</small>}
            </span>
            <button type="button" className="btn-ghost" onClick={() => edit(c)}>
              {t("common.edit")}
            </button>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}
