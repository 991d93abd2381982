// What a navigation entry is, and how the layout receives the table of them.
// The table itself lives above the shell (it names every screen's module),
// so the shell never imports a screen.
import { createContext, lazy, useContext, type ComponentType, type LazyExoticComponent } from "react";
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

export interface ScreenEntry {
  key: ScreenKey;
  /** Shown when the user holds any one of these. */
  permissions: Permission[];
  /** Loads the module once; later calls share the first load. */
  preload: () => Promise<unknown>;
  Screen: LazyExoticComponent<ComponentType<ScreenProps>>;
}

export type ScreenTable = readonly ScreenEntry[];

/** An entry whose module is loaded on first need (or by `preload`), once. */
export function screenEntry(
  key: ScreenKey,
  permissions: Permission[],
  load: () => Promise<ComponentType<ScreenProps>>,
): ScreenEntry {
  let loading: Promise<{ default: ComponentType<ScreenProps> }> | undefined;
  const once = () => (loading ??= load().then((Screen) => ({ default: Screen })));
  return { key, permissions, preload: once, Screen: lazy(once) };
}

export function permittedScreens(table: ScreenTable, role: Role): ScreenEntry[] {
  return table.filter((screen) => screen.permissions.some((p) => hasPermission(role, p)));
}

export const ScreenTableContext = createContext<ScreenTable>([]);

export function useScreenTable(): ScreenTable {
  return useContext(ScreenTableContext);
}
