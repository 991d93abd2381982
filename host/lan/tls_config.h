// The listener's TLS server configuration: TLS 1.2 and 1.3, ECDHE over
// X25519, P-256 or P-384, AEAD suites only, no client certificates, no ALPN.
#pragma once

#include "common/result.h"
#include "lan/certificates.h"
#include "lan/openssl_ptr.h"

namespace qantel::lan {

// The server key is wiped from `certificates` once the context holds it.
Result<SslCtxPtr> BuildTlsServerContext(LanCertificates& certificates);

}  // namespace qantel::lan
