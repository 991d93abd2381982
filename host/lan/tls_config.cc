#include "lan/tls_config.h"

#include <openssl/err.h>

namespace qantel::lan {
namespace {

Error TlsError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  char reason[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  return Error{std::string("TLS configuration: ") + what + ": " + reason};
}

X509Ptr ParseCertificate(const std::vector<std::uint8_t>& der) {
  const unsigned char* in = der.data();
  return X509Ptr(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
}

}  // namespace

Result<SslCtxPtr> BuildTlsServerContext(LanCertificates& certificates) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) return TlsError("context");
  SSL_CTX* c = ctx.get();
  if (!SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION) ||
      !SSL_CTX_set_max_proto_version(c, TLS1_3_VERSION)) {
    return TlsError("protocol versions");
  }
  if (!SSL_CTX_set_cipher_list(c,
                               "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
                               "ECDHE-ECDSA-CHACHA20-POLY1305") ||
      !SSL_CTX_set_ciphersuites(c,
                                "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:"
                                "TLS_CHACHA20_POLY1305_SHA256") ||
      !SSL_CTX_set1_groups_list(c, "X25519:P-256:P-384")) {
    return TlsError("cipher suites");
  }
  SSL_CTX_set_options(c, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                             SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
  // Devices that come back resume their session from a ticket (its key is
  // made anew at each start); no server-side cache, which every connection
  // thread would contend for.
  static const unsigned char kSessionContext[] = "qantel-lan";
  SSL_CTX_set_session_id_context(c, kSessionContext, sizeof kSessionContext - 1);
  SSL_CTX_set_session_cache_mode(c, SSL_SESS_CACHE_OFF);

  if (certificates.server_chain.size() != 2) return TlsError("certificate chain");
  X509Ptr leaf = ParseCertificate(certificates.server_chain[0]);
  X509Ptr ca = ParseCertificate(certificates.server_chain[1]);
  if (!leaf || !ca) return TlsError("certificate chain");
  if (SSL_CTX_use_certificate(c, leaf.get()) != 1 || SSL_CTX_add1_chain_cert(c, ca.get()) != 1) {
    return TlsError("certificate chain");
  }
  const unsigned char* in = certificates.server_key.bytes().data();
  PkeyPtr key(d2i_AutoPrivateKey(nullptr, &in,
                                 static_cast<long>(certificates.server_key.bytes().size())));
  certificates.server_key.Wipe();
  if (!key || SSL_CTX_use_PrivateKey(c, key.get()) != 1 || SSL_CTX_check_private_key(c) != 1) {
    return TlsError("server key");
  }
  return ctx;
}

}  // namespace qantel::lan
