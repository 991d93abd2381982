/** Base address of the vendor's report service, fixed at build time ("" = not configured). */
declare const __QANTEL_REPORT_BASE__: string;
