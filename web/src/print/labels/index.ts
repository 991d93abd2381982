export { LabelDialog, MAX_LABELS, readCopies } from "./label_dialog";
export { LabelPages, labelCode, labelCopies, labelNames, unitPriceOf } from "./label_document";
export type { LabelItem, LabelKind, LabelOptions, LabelProduct } from "./label_document";
export { barcodeImage, symbologyOf } from "./barcode_image";
export { LABEL_MM, ROLL_DPIS, ROLL_SIZES, rollDpi, rollSize, storeRollDpi, storeRollSize } from "./label_sizes";
export type { LabelPaper, RollDpi, RollSize } from "./label_sizes";
