// The navigation entries in order, the permission that shows each (any one of
// a list), and the lazily loaded module of its screen. The shell receives
// this table as input.
import { screenEntry, type ScreenTable } from "../shell/screen_table";

export const SCREENS: ScreenTable = [
  screenEntry("dashboard", ["reports"], () => import("../screens/figures/dashboard").then((m) => m.Dashboard)),
  screenEntry("pos", ["pos.sell"], () => import("../screens/pos/pos_screen").then((m) => m.PosScreen)),
  screenEntry("invoices", ["pos.sell"], () => import("../screens/documents/invoices_page").then((m) => m.InvoicesPage)),
  screenEntry("warranties", ["pos.sell"], () => import("../screens/documents/warranties_page").then((m) => m.WarrantiesPage)),
  screenEntry("products", ["products.edit", "stock.adjust"], () =>
    import("../screens/catalogue/products_page").then((m) => m.ProductsPage),
  ),
  screenEntry("customers", ["customers.edit"], () => import("../screens/documents/customers_page").then((m) => m.CustomersPage)),
  screenEntry("suppliers", ["purchases"], () => import("../screens/documents/suppliers_page").then((m) => m.SuppliersPage)),
  screenEntry("purchases", ["purchases"], () => import("../screens/documents/purchases_page").then((m) => m.PurchasesPage)),
  screenEntry("expenses", ["expenses"], () => import("../screens/documents/expenses_page").then((m) => m.ExpensesPage)),
  screenEntry("reports", ["reports"], () => import("../screens/figures/reports_page").then((m) => m.ReportsPage)),
  screenEntry("settings", ["settings", "users.manage", "backup", "audit.view"], () =>
    import("../screens/settings/settings_page").then((m) => m.SettingsPage),
  ),
];
