// Customers and suppliers: one screen, two kinds.
import { useState, type FormEvent } from "react";
import type { Api } from "../../api";
import { Dialog, DialogCancel, Field, Ltr, PageHead, RowActions, Table, TextArea, useAction, useApp, useData, useTexts, type Column } from "../../shell";
import { usePartyFiles } from "./party_files";
import "./documents.css";

export type PartyKind = "customer" | "supplier";
type Party = Awaited<ReturnType<Api["listParties"]>>[number];

const EDIT_PERMISSION: Record<PartyKind, string> = { customer: "customers.edit", supplier: "purchases" };

export function PartiesPage({ kind }: { kind: PartyKind }) {
  const { t } = useTexts();
  const { api, version, can } = useApp();
  const [search, setSearch] = useState("");
  const { data: rows } = useData<Party[]>(() => api.listParties({ kind, f: { search: search.trim() } }), [api, kind, search, version], []);
  const [editing, setEditing] = useState<Party | "new" | null>(null);
  const mayEdit = can(EDIT_PERMISSION[kind]);
  const files = usePartyFiles(kind, rows);
  const title = kind === "customer" ? "nav.customers" : "nav.suppliers";

  const columns: Column<Party>[] = [
    { key: "name", header: t("common.name"), cell: (r) => r.name, sort: (r) => r.name, grow: 60 },
    { key: "phone", header: t("common.phone"), cell: (r) => (r.phone ? <Ltr>{r.phone}</Ltr> : ""), sort: (r) => r.phone ?? "" },
  ];
  if (mayEdit) {
    columns.push({
      key: "edit",
      header: "",
      controls: true,
      cell: (r) => <RowActions name={r.name} actions={[{ key: "edit", label: t("common.edit"), onPress: () => setEditing(r) }]} />,
    });
  }

  return (
    <div className="documents">
      <PageHead title={t(title)}>
        {mayEdit && (
          <button type="button" className="btn-gold" onClick={() => setEditing("new")}>
            + {t(kind === "customer" ? "parties.add_customer" : "parties.add_supplier")}
          </button>
        )}
        {files.buttons}
      </PageHead>
      <section className="doc-card">
        <input
          className="doc-search"
          type="search"
          aria-label={t("common.search")}
          placeholder={`${t("common.search")}…`}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </section>
      {files.result}
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
      {editing && <PartyDialog kind={kind} party={editing === "new" ? undefined : editing} onClose={() => setEditing(null)} />}
    </div>
  );
}

function PartyDialog({ kind, party, onClose }: { kind: PartyKind; party?: Party; onClose: () => void }) {
  const { t } = useTexts();
  const { run } = useApp();
  const [name, setName] = useState(party?.name ?? "");
  const [phone, setPhone] = useState(party?.phone ?? "");
  const [email, setEmail] = useState(party?.email ?? "");
  const [address, setAddress] = useState(party?.address ?? "");
  const { busy, act } = useAction();

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    void act(async () => {
      const done = await run(async (a) => {
        await a.saveParty({ kind, input: { ...(party ? { id: party.id } : {}), name, phone, email, address } });
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });
  };
  const setActive = () =>
    void act(async () => {
      const done = await run(async (a) => {
        await a.setPartyActive({ kind, id: party!.id, active: !party!.active });
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });

  return (
    <Dialog
      title={party ? party.name : t(kind === "customer" ? "parties.add_customer" : "parties.add_supplier")}
      dirty={name !== (party?.name ?? "") || phone !== (party?.phone ?? "") || email !== (party?.email ?? "") || address !== (party?.address ?? "")}
      onClose={onClose}
      footer={
        <>
          {party && (
            <button type="button" className={party.active ? "btn-danger foot-start" : "btn-ghost foot-start"} disabled={busy} onClick={setActive}>
              {t(party.active ? "common.disable" : "common.enable")}
            </button>
          )}
          <DialogCancel />
          <button type="submit" form="party-form" className="btn-gold" disabled={busy} aria-busy={busy}>
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="party-form" onSubmit={save} noValidate>
        <Field label={t("common.name")} value={name} onChange={(e) => setName(e.target.value)} />
        <Field label={t("common.phone")} ltr type="tel" inputMode="tel" value={phone} onChange={(e) => setPhone(e.target.value)} />
        <Field label={t("common.email")} ltr type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
        <TextArea label={t("common.address")} value={address} onChange={(e) => setAddress(e.target.value)} />
      </form>
    </Dialog>
  );
}
