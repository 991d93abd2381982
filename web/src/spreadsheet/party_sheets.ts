// The customers and suppliers exports: headers in the interface language,
// which the customer import map reads back in both languages.
import type { SheetDescription } from "./sheet_types";

export interface PartyHeaders {
  name: string;
  phone: string;
  email: string;
  address: string;
}

export function partiesExportSheet(
  sheetName: string,
  rtl: boolean,
  headers: PartyHeaders,
  rows: readonly object[],
): SheetDescription {
  return {
    name: sheetName,
    rtl,
    columns: [
      { header: headers.name, key: "name", width: 28 },
      { header: headers.phone, key: "phone", width: 16 },
      { header: headers.email, key: "email", width: 24 },
      { header: headers.address, key: "address", width: 28 },
    ],
    rows,
  };
}
