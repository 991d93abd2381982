/** The vendor's Ed25519 public key for support replies, 64 lowercase hex digits, fixed at build time. */
declare const __QANTEL_SUPPORT_PUBLIC_KEY__: string;
/** The 18 ASCII characters signed before each support request code, fixed at build time. */
declare const __QANTEL_SUPPORT_PREFIX__: string;
