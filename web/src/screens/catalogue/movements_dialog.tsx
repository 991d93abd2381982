// A product's newest stock movements.
import { formatDateTime, formatQty } from "../../core/units";
import { Dialog, Ltr, Table, useApp, useData, useNames, useTexts } from "../../shell";
import { type Movement, type Product } from "./product_types";

export function MovementsDialog({ product, onClose }: { product: Product; onClose: () => void }) {
  const { api, version } = useApp();
  const { t } = useTexts();
  const names = useNames();
  const { data } = useData<Movement[]>(() => api.stockHistory(product.id), [product.id, version], []);
  return (
    <Dialog title={`${t("products.history")} · ${names.of(product)}`} size="lg" onClose={onClose}>
      <Table
        columns={[
          { key: "date", header: t("common.date"), cell: (m: Movement) => <Ltr>{formatDateTime(m.created_at)}</Ltr> },
          { key: "reason", header: t("common.reason"), cell: (m: Movement) => t(`products.reasons.${m.reason}`) },
          {
            key: "qty",
            header: t("common.qty"),
            numeric: true,
            cell: (m: Movement) => (
              <span className={m.delta < 0 ? "qty-minus" : "qty-plus"}>{(m.delta > 0 ? "+" : "") + formatQty(m.delta)}</span>
            ),
          },
          {
            key: "user",
            header: t("common.user"),
            cell: (m: Movement) => (m.username ? <span title={m.username}>{m.display_name || m.username}</span> : "—"),
          },
        ]}
        rows={data}
        rowKey={(m) => m.id}
      />
    </Dialog>
  );
}
