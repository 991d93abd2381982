// Goods received from suppliers: by period, each opened for editing.
import { useEffect, useState, type FormEvent } from "react";
import type { Api } from "../../api";
import { businessDay, formatDateTime, formatMoney, formatMoneyPlain, formatQty } from "../../core/units";
import {
  CheckBox,
  Choice,
  DateField,
  ConfirmDialog,
  Dialog,
  DialogCancel,
  FormError,
  Ltr,
  Money,
  PageHead,
  useNames,
  RowActions,
  Table,
  useAction,
  useApp,
  useData,
  useTexts,
  type Column,
  type ScreenProps,
  DayRangePicker,
  useDayRange,
} from "../../shell";
import { ProductSearch } from "../../shell/product_search/product_search";
import { LabelDialog, type LabelItem, type LabelProduct } from "../../print/labels";
import { purchaseLabelItems, type ReceivedLine } from "./purchase_labels";
import { periodOf } from "./period";
import { readLines, withProduct, type LineProduct, type PurchaseLine } from "./purchase_lines";
import "./documents.css";

type PurchaseRow = Awaited<ReturnType<Api["listPurchases"]>>[number];

export function PurchasesPage(_props: ScreenProps) {
  const { t } = useTexts();
  const { api, version, run } = useApp();
  const picker = useDayRange("this_month");
  const { data: rows } = useData<PurchaseRow[]>(() => api.listPurchases(periodOf(picker.range)), [api, picker.range.fromDay, picker.range.toDay, version], []);
  const [editing, setEditing] = useState<PurchaseRow | "new" | null>(null);
  const [deleting, setDeleting] = useState<PurchaseRow | null>(null);
  const [labels, setLabels] = useState<LabelItem[] | null>(null);
  const removing = useAction();

  /** The purchase's labels, by its quantities. */
  const openLabels = async (r: PurchaseRow) => {
    const stored = await run((a) => a.getPurchase(r.id));
    if (!stored) return;
    const products = new Map(stored.products.map((p) => [p.id as number, p as unknown as LabelProduct]));
    setLabels(purchaseLabelItems(stored.lines as unknown as ReceivedLine[], products));
  };

  const columns: Column<PurchaseRow>[] = [
    { key: "number", header: t("invoices.number"), cell: (r) => <Ltr>{r.number}</Ltr>, sort: (r) => r.number },
    { key: "date", header: t("common.date"), cell: (r) => <Ltr>{formatDateTime(r.created_at)}</Ltr>, sort: (r) => r.created_at },
    {
      key: "supplier",
      header: t("purchases.supplier"),
      cell: (r) => r.supplier_name ?? <span className="muted clip">{t("purchases.no_supplier")}</span>,
      grow: 30,
    },
    { key: "total", header: t("common.total"), numeric: true, cell: (r) => formatMoney(r.total), sort: (r) => r.total },
    {
      key: "actions",
      header: "",
      controls: true,
      cell: (r) => (
        <RowActions
          name={r.number}
          actions={[
            { key: "edit", label: t("common.edit"), onPress: () => setEditing(r) },
            { key: "labels", label: t("labels.print"), onPress: () => void openLabels(r) },
            { key: "delete", label: t("common.delete"), danger: true, onPress: () => setDeleting(r) },
          ]}
        />
      ),
    },
  ];

  return (
    <div className="documents">
      <PageHead title={t("nav.purchases")}>
        <button type="button" className="btn-gold" onClick={() => setEditing("new")}>
          + {t("purchases.new")}
        </button>
      </PageHead>
      <section className="doc-card">
        <DayRangePicker {...picker} />
      </section>
      <Table columns={columns} rows={rows} rowKey={(r) => r.id} />
      {labels && <LabelDialog items={labels} onClose={() => setLabels(null)} />}
      {editing && <PurchaseDialog purchase={editing === "new" ? undefined : editing} onClose={() => setEditing(null)} />}
      {deleting && (
        <ConfirmDialog
          danger
          yes={t("common.delete")}
          message={t("purchases.delete_confirm", { number: deleting.number })}
          onNo={() => setDeleting(null)}
          onYes={() => {
            const id = deleting.id;
            setDeleting(null);
            void removing.act(() => run((a) => a.deletePurchase(id), t("common.saved")));
          }}
        />
      )}
    </div>
  );
}

function PurchaseDialog({ purchase, onClose }: { purchase?: PurchaseRow; onClose: () => void }) {
  const { t, lang, errText } = useTexts();
  const names = useNames();
  const { api, run, clock } = useApp();
  const { data: suppliers } = useData(() => api.listParties({ kind: "supplier" }), [api], []);
  const [supplierId, setSupplierId] = useState("");
  const [notes, setNotes] = useState("");
  const [lines, setLines] = useState<PurchaseLine[]>([]);
  // Editing an older purchase must not roll the cost back over a newer purchase's price.
  const [updateCost, setUpdateCost] = useState(purchase === undefined);
  const [error, setError] = useState("");
  const [loaded, setLoaded] = useState(purchase === undefined);
  const [number, setNumber] = useState(purchase?.number ?? "");
  const { busy, act } = useAction();

  useEffect(() => {
    if (!purchase) return;
    let live = true;
    void (async () => {
      try {
        const stored = await api.getPurchase(purchase.id);
        if (!live) return;
        const products = new Map(stored.products.map((p) => [p.id as number, p as unknown as LineProduct]));
        setNumber(stored.number);
        setSupplierId(stored.supplier_id == null ? "" : String(stored.supplier_id));
        setNotes(stored.notes ?? "");
        setLines(
          (stored.lines as { product_id: number; qty: number; unit_cost: number; expiry: string | null }[]).flatMap((l) => {
            const product = products.get(l.product_id);
            return product ? [{ product, qty: formatQty(l.qty), cost: formatMoneyPlain(l.unit_cost), expiry: l.expiry ?? "" }] : [];
          }),
        );
        setLoaded(true);
      } catch (err) {
        if (live) setError(errText(err));
      }
    })();
    return () => {
      live = false;
    };
  }, [api, purchase, errText]);

  const read = readLines(lines);
  // The form as it opened (or as the stored purchase loaded): any difference is an edit to keep.
  const snapshot = JSON.stringify({ supplierId, notes, lines, updateCost });
  const [opened, setOpened] = useState<string | null>(purchase ? null : snapshot);
  useEffect(() => {
    if (loaded && opened === null) setOpened(snapshot);
  }, [loaded, opened, snapshot]);
  const setLine = (index: number, patch: Partial<PurchaseLine>) =>
    setLines((all) => all.map((l, i) => (i === index ? { ...l, ...patch } : l)));

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    if (!read.lines) {
      setError(errText(read.error));
      return;
    }
    setError("");
    const input = {
      supplierId: supplierId === "" ? null : Number(supplierId),
      lines: read.lines,
      paid: read.total,
      notes: notes.trim() || null,
      updateCost,
    };
    void act(async () => {
      const done = await run(async (a) => {
        if (purchase) await a.updatePurchase({ id: purchase.id, input });
        else await a.createPurchase(input);
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });
  };

  return (
    <Dialog
      title={purchase ? <>{t("purchases.edit")} · <Ltr>{number}</Ltr></> : t("purchases.new")}
      size="xl"
      dirty={opened !== null && snapshot !== opened}
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="purchase-form" className="btn-gold" disabled={busy || lines.length === 0 || !loaded} aria-busy={busy}>
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="purchase-form" onSubmit={save} noValidate>
        <div className="field-row">
          <Choice
            label={t("purchases.supplier")}
            value={supplierId}
            options={[{ value: "", label: t("purchases.no_supplier") }, ...suppliers.map((s) => ({ value: String(s.id), label: s.name }))]}
            onChange={setSupplierId}
          />
          <div className="field">
            <label htmlFor="purchase-notes">{t("common.notes")}</label>
            <input id="purchase-notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
          </div>
        </div>
        <ProductSearch
          placeholder={t("purchases.add_line")}
          onPick={(p) => setLines((all) => withProduct(all, p, formatMoneyPlain(p.price_cost)))}
          onNotFound={() => {}}
        />
        <table className="table doc-lines">
          <thead>
            <tr>
              <th>{t("common.name")}</th>
              <th>{t("common.qty")}</th>
              <th>{t("purchases.unit_cost")}</th>
              <th>{t("purchases.expiry")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {lines.length === 0 ? (
              <tr>
                <td className="empty" colSpan={5}>
                  {t("common.no_data")}
                </td>
              </tr>
            ) : (
              lines.map((l, i) => {
                const name = names.of(l.product);
                return (
                  <tr key={l.product.id}>
                    <td>{name}</td>
                    <td>
                      <input dir="ltr" inputMode="decimal" aria-label={`${t("common.qty")} · ${name}`} value={l.qty} onChange={(e) => setLine(i, { qty: e.target.value })} />
                    </td>
                    <td>
                      <input dir="ltr" inputMode="decimal" aria-label={`${t("purchases.unit_cost")} · ${name}`} value={l.cost} onChange={(e) => setLine(i, { cost: e.target.value })} />
                    </td>
                    <td>
                      <DateField
                        ariaLabel={`${t("purchases.expiry")} · ${name}`}
                        value={l.expiry}
                        today={businessDay(clock())}
                        onChange={(expiry) => setLine(i, { expiry })}
                      />
                    </td>
                    <td>
                      <button
                        type="button"
                        className="icon-btn"
                        aria-label={`${t("common.delete")} · ${name}`}
                        onClick={() => setLines((all) => all.filter((_, k) => k !== i))}
                      >
                        ✕
                      </button>
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
        <div className="purchase-foot">
          <CheckBox label={t("purchases.update_cost")} checked={updateCost} onChange={setUpdateCost} />
          <span className="doc-total">
            {t("common.total")}: <Money value={read.total} lang={lang} />
          </span>
        </div>
        {purchase && <p className="hint">{t("purchases.edit_hint")}</p>}
        <FormError>{error}</FormError>
      </form>
    </Dialog>
  );
}
