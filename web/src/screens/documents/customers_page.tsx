import type { ScreenProps } from "../../shell";
import { PartiesPage } from "./parties_page";

export function CustomersPage(_props: ScreenProps) {
  return <PartiesPage kind="customer" />;
}
