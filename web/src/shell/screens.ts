// The navigation entries in order, the permission that shows each (any one of
// a list), and the lazily loaded module of its screen.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { hasPermission, type Permission } from "../core/base";
import type { Role } from "../core/base/roles";
import type { ScreenProps } from "./screen_props";

export const SCREEN_KEYS = [
  "dashboard",
  "pos",
  "invoices",
  "warranties",
  "products",
  "customers",
  "suppliers",
  "purchases",
  "expenses",
  "reports",
  "settings",
] as const;
export type ScreenKey = (typeof SCREEN_KEYS)[number];

type Loader = () => Promise<ComponentType<ScreenProps>>;

export interface ScreenEntry {
  key: ScreenKey;
  permissions: Permission[];
  /** Loads the module once; later calls share the first load. */
  preload: () => Promise<unknown>;
  Screen: LazyExoticComponent<ComponentType<ScreenProps>>;
}

function entry(key: ScreenKey, permissions: Permission[], load: Loader): ScreenEntry {
  let loading: Promise<{ default: ComponentType<ScreenProps> }> | undefined;
  const once = () => (loading ??= load().then((Screen) => ({ default: Screen })));
  return { key, permissions, preload: once, Screen: lazy(once) };
}

export const SCREENS: readonly ScreenEntry[] = [
  entry("dashboard", ["reports"], () => import("../screens/figures/dashboard").then((m) => m.Dashboard)),
  entry("pos", ["pos.sell"], () => import("../screens/pos/pos_screen").then((m) => m.PosScreen)),
  entry("invoices", ["pos.sell"], () => import("../screens/documents/invoices_page").then((m) => m.InvoicesPage)),
  entry("warranties", ["pos.sell"], () => import("../screens/documents/warranties_page").then((m) => m.WarrantiesPage)),
  entry("products", ["products.edit", "stock.adjust"], () =>
    import("../screens/catalogue/products_page").then((m) => m.ProductsPage),
  ),
  entry("customers", ["customers.edit"], () => import("../screens/documents/customers_page").then((m) => m.CustomersPage)),
  entry("suppliers", ["purchases"], () => import("../screens/documents/suppliers_page").then((m) => m.SuppliersPage)),
  entry("purchases", ["purchases"], () => import("../screens/documents/purchases_page").then((m) => m.PurchasesPage)),
  entry("expenses", ["expenses"], () => import("../screens/documents/expenses_page").then((m) => m.ExpensesPage)),
  entry("reports", ["reports"], () => import("../screens/figures/reports_page").then((m) => m.ReportsPage)),
  entry("settings", ["settings", "users.manage", "backup", "audit.view"], () =>
    import("../screens/settings/settings_page").then((m) => m.SettingsPage),
  ),
];

export function permittedScreens(role: Role): ScreenEntry[] {
  return SCREENS.filter((screen) => screen.permissions.some((p) => hasPermission(role, p)));
}
