// The customer box of the till and its picker with a quick add.
import { useState } from "react";
import type { PartyRow } from "../../api";
import { useApp, useData } from "../../shell/app_context";
import { Dialog } from "../../shell/dialog";
import { Field } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { Ltr } from "../../shell/ltr";
import { useAction } from "../../shell/action";
import type { Cart } from "./cart";

type Customer = NonNullable<Cart["customer"]>;

export function CustomerBox({
  customer,
  onChange,
  onDone,
}: {
  customer: Cart["customer"];
  onChange: (c: Cart["customer"]) => void;
  /** The picker closed: the till takes its focus back. */
  onDone: () => void;
}) {
  const { t } = useTexts();
  const [picking, setPicking] = useState(false);
  return (
    <section className="customer-box" aria-label={t("pos.customer")}>
      <div className="customer-text">
        <small>{t("pos.customer")}</small>
        <strong>{customer ? customer.name : t("pos.walk_in")}</strong>
      </div>
      {customer && (
        <button
          type="button"
          className="icon-btn"
          aria-label={t("pos.walk_in")}
          title={t("pos.walk_in")}
          onClick={() => {
            onChange(null);
            onDone();
          }}
        >
          ✕
        </button>
      )}
      <button type="button" className="btn-ghost" onClick={() => setPicking(true)}>
        {t("pos.pick_customer")}
      </button>
      {picking && (
        <CustomerPicker
          onPick={(c) => {
            onChange(c);
            setPicking(false);
            onDone();
          }}
          onClose={() => {
            setPicking(false);
            onDone();
          }}
        />
      )}
    </section>
  );
}

function CustomerPicker({ onPick, onClose }: { onPick: (c: Customer) => void; onClose: () => void }) {
  const { api, run, can, version } = useApp();
  const { t } = useTexts();
  const [search, setSearch] = useState("");
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const { busy, act: once } = useAction();
  const { data: customers } = useData<PartyRow[]>(
    () => api.listParties({ kind: "customer", f: { search } }),
    [api, search, version],
    [],
  );

  const save = () =>
    once(async () => {
      const id = await run((a) => a.saveParty({ kind: "customer", input: { name, phone } }));
      if (typeof id === "number") onPick({ id, name: name.trim() });
    });

  return (
    <Dialog title={t("pos.pick_customer")} onClose={onClose}>
      {adding ? (
        <form
          className="quick-add"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <Field label={t("common.name")} value={name} onChange={(e) => setName(e.target.value)} required />
          <Field label={t("common.phone")} ltr type="tel" inputMode="tel" value={phone} onChange={(e) => setPhone(e.target.value)} />
          <div className="dialog-actions">
            <button type="button" className="btn-ghost" onClick={() => setAdding(false)}>
              {t("common.back")}
            </button>
            <button type="submit" className="btn-gold" disabled={busy || name.trim() === ""}>
              {t("common.save")}
            </button>
          </div>
        </form>
      ) : (
        <>
          <div className="picker-head">
            <input
              type="search"
              aria-label={t("common.search")}
              placeholder={t("common.search")}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            {can("customers.edit") && (
              <button type="button" className="btn-ghost" onClick={() => setAdding(true)}>
                {"+ "}
                {t("parties.add_customer")}
              </button>
            )}
          </div>
          {customers.length === 0 ? (
            <p className="muted">{t("common.no_data")}</p>
          ) : (
            <ul className="pick-list">
              {customers.map((c) => (
                <li key={c.id}>
                  <button type="button" className="pick-item" onClick={() => onPick({ id: c.id, name: c.name })}>
                    <span>{c.name}</span>
                    {c.phone && <Ltr className="muted">{c.phone}</Ltr>}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </Dialog>
  );
}
