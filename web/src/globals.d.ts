/** Base address of the vendor's report service, fixed at build time ("" = not configured). */
declare const __QANTEL_REPORT_BASE__: string;
/** The vendor's WhatsApp contact number (international form, digits only), fixed at build time. */
declare const __QANTEL_VENDOR_WHATSAPP__: string;
