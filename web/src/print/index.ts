
export { PrintArea } from "./print_area";
export {
  print,
  printA4,
  printThroughDialog,
  listPrinters,
  printerChoice,
  storePrinterChoice,
  documentHeightMm,
  type PrintKind,
} from "./printing";
export { ReceiptModal, offersWarranty, type ReceiptModalProps } from "./receipt_modal";
export { ReceiptDocument, shownPayments, warrantyEnd } from "./receipt_document";
export { WarrantyDocument, coveredItems, type CoveredItem } from "./warranty_document";
export { ZReportFrame, zReportWidthMm } from "./z_report_frame";
export { documentSettings, shopName, warrantyPaper, type DocumentSettings } from "./shop_settings";
export { drawerPin, storeDrawerPin, hasDrawer, inHostWindow, movesCash, pulseDrawer, type DrawerPin } from "./cash_drawer";
export { useDrawerPulse } from "./use_drawer_pulse";
export {
  applyDisplayChoice,
  displayChoice,
  listDisplays,
  showOnDisplay,
  storeDisplayChoice,
  type DisplayChoice,
  type DisplayLine,
  type DisplayMonitor,
  type DisplayView,
} from "./customer_display";
