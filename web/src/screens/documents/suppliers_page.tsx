import type { ScreenProps } from "../../shell";
import { PartiesPage } from "./parties_page";

export function SuppliersPage(_props: ScreenProps) {
  return <PartiesPage kind="supplier" />;
}
