#include "lan/certificates.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/sha.h>

#include "lan/openssl_ptr.h"
#include "platform/data_protection.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace qantel::lan {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, SHA256_DIGEST_LENGTH>;

// The most recent OpenSSL reason, for failure texts.
Error SslError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  char reason[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  return Error{std::string(what) + ": " + reason};
}

Digest Sha256(std::span<const std::uint8_t> bytes) {
  Digest digest;
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

std::string UpperHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

PkeyPtr NewP256Key() { return PkeyPtr(EVP_EC_gen("P-256")); }

Result<SecretBytes> Pkcs8Der(EVP_PKEY* key) {
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, OpenSslFree<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>
      info(EVP_PKEY2PKCS8(key));
  if (!info) return SslError("PKCS#8 encoding");
  int size = i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr);
  if (size <= 0) return SslError("PKCS#8 encoding");
  Bytes der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  i2d_PKCS8_PRIV_KEY_INFO(info.get(), &out);
  return SecretBytes(std::move(der));
}

// A P-256 key from PKCS#8 DER; anything else is refused.
Result<PkeyPtr> ParseP256Key(std::span<const std::uint8_t> der) {
  const unsigned char* in = der.data();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, OpenSslFree<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>
      info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(der.size())));
  if (!info || in != der.data() + der.size()) return SslError("lan-ca.key is not a PKCS#8 key");
  PkeyPtr key(EVP_PKCS82PKEY(info.get()));
  if (!key) return SslError("lan-ca.key is not a PKCS#8 key");
  char group[32] = {};
  std::size_t group_len = 0;
  if (!EVP_PKEY_is_a(key.get(), "EC") ||
      !EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group,
                                      sizeof group, &group_len) ||
      std::string_view(group) != "prime256v1") {
    return Error{"lan-ca.key does not hold a P-256 key"};
  }
  return key;
}

// The 65-byte uncompressed point.
Bytes RawPublicKey(EVP_PKEY* key) {
  unsigned char* point = nullptr;
  std::size_t size = EVP_PKEY_get1_encoded_public_key(key, &point);
  Bytes out(point, point + size);
  OPENSSL_free(point);
  return out;
}

// The DER of an OpenSSL object through its i2d function.
template <typename T>
Bytes ToDer(int (*i2d)(const T*, unsigned char**), const T* object) {
  int size = i2d(object, nullptr);
  if (size <= 0) return {};
  Bytes der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  i2d(object, &out);
  return der;
}

Bytes SubjectPublicKeyInfo(EVP_PKEY* key) { return ToDer(i2d_PUBKEY, key); }

// SHA-256 of the raw point, first 20 bytes: the key identifier and, with the
// top bit cleared, the serial number.
Bytes KeyIdentifier(EVP_PKEY* key) {
  Digest digest = Sha256(RawPublicKey(key));
  return Bytes(digest.begin(), digest.begin() + 20);
}

bool SetSerial(X509* cert, EVP_PKEY* key) {
  Bytes id = KeyIdentifier(key);
  id[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(id.data(), static_cast<int>(id.size()), nullptr);
  if (!bn) return false;
  ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  return serial != nullptr;
}

bool AddUtf8Entry(X509_NAME* name, int nid, const std::string& value) {
  return X509_NAME_add_entry_by_NID(name, nid, V_ASN1_UTF8STRING,
                                    reinterpret_cast<const unsigned char*>(value.data()),
                                    static_cast<int>(value.size()), -1, 0) == 1;
}

bool AddConfExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  int ok = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  return ok == 1;
}

bool AddKeyIdentifierExtension(X509* cert, EVP_PKEY* key, bool authority) {
  Bytes id = KeyIdentifier(key);
  ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
  if (!octets || !ASN1_OCTET_STRING_set(octets, id.data(), static_cast<int>(id.size()))) {
    ASN1_OCTET_STRING_free(octets);
    return false;
  }
  int ok;
  if (authority) {
    AUTHORITY_KEYID* akid = AUTHORITY_KEYID_new();
    akid->keyid = octets;
    ok = X509_add1_ext_i2d(cert, NID_authority_key_identifier, akid, 0, X509V3_ADD_DEFAULT);
    AUTHORITY_KEYID_free(akid);
  } else {
    ok = X509_add1_ext_i2d(cert, NID_subject_key_identifier, octets, 0, X509V3_ADD_DEFAULT);
    ASN1_OCTET_STRING_free(octets);
  }
  return ok == 1;
}

GENERAL_NAME* IpName(std::span<const std::uint8_t> octets) {
  GENERAL_NAME* name = GENERAL_NAME_new();
  ASN1_OCTET_STRING* ip = ASN1_OCTET_STRING_new();
  if (!name || !ip || !ASN1_OCTET_STRING_set(ip, octets.data(), static_cast<int>(octets.size()))) {
    GENERAL_NAME_free(name);
    ASN1_OCTET_STRING_free(ip);
    return nullptr;
  }
  GENERAL_NAME_set0_value(name, GEN_IPADD, ip);
  return name;
}

std::array<std::uint8_t, 4> Octets(std::uint32_t address) {
  return {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
}

bool PushSubtree(STACK_OF(GENERAL_SUBTREE) * subtrees, GENERAL_NAME* base) {
  if (!base) return false;
  GENERAL_SUBTREE* subtree = GENERAL_SUBTREE_new();
  if (!subtree) {
    GENERAL_NAME_free(base);
    return false;
  }
  GENERAL_NAME_free(subtree->base);
  subtree->base = base;
  if (!sk_GENERAL_SUBTREE_push(subtrees, subtree)) {
    GENERAL_SUBTREE_free(subtree);
    return false;
  }
  return true;
}

// Permitted: the three private IPv4 ranges. Excluded: the empty DNS name,
// which covers every DNS name.
bool AddNameConstraints(X509* cert) {
  NAME_CONSTRAINTS* nc = NAME_CONSTRAINTS_new();
  if (!nc) return false;
  nc->permittedSubtrees = sk_GENERAL_SUBTREE_new_null();
  nc->excludedSubtrees = sk_GENERAL_SUBTREE_new_null();
  static constexpr std::uint8_t kRanges[3][8] = {
      {10, 0, 0, 0, 255, 0, 0, 0},
      {172, 16, 0, 0, 255, 240, 0, 0},
      {192, 168, 0, 0, 255, 255, 0, 0}};
  bool ok = nc->permittedSubtrees && nc->excludedSubtrees;
  for (const auto& range : kRanges) ok = ok && PushSubtree(nc->permittedSubtrees, IpName(range));
  if (ok) {
    GENERAL_NAME* dns = GENERAL_NAME_new();
    ASN1_IA5STRING* empty = ASN1_IA5STRING_new();
    if (dns && empty) {
      GENERAL_NAME_set0_value(dns, GEN_DNS, empty);
      ok = PushSubtree(nc->excludedSubtrees, dns);
    } else {
      GENERAL_NAME_free(dns);
      ASN1_IA5STRING_free(empty);
      ok = false;
    }
  }
  ok = ok && X509_add1_ext_i2d(cert, NID_name_constraints, nc, 1, X509V3_ADD_DEFAULT) == 1;
  NAME_CONSTRAINTS_free(nc);
  return ok;
}

bool AddSubjectAltNames(X509* cert, std::span<const std::uint32_t> addresses) {
  GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
  if (!names) return false;
  bool ok = true;
  for (std::uint32_t address : addresses) {
    GENERAL_NAME* name = IpName(Octets(address));
    ok = ok && name && sk_GENERAL_NAME_push(names, name);
    if (!ok && name) GENERAL_NAME_free(name);
  }
  ok = ok && X509_add1_ext_i2d(cert, NID_subject_alt_name, names, 0, X509V3_ADD_DEFAULT) == 1;
  GENERAL_NAMES_free(names);
  return ok;
}

// UTCTime: every time here lies before 2050.
bool SetValidity(X509* cert, std::time_t not_before, std::time_t not_after) {
  return ASN1_TIME_set(X509_getm_notBefore(cert), not_before) &&
         ASN1_TIME_set(X509_getm_notAfter(cert), not_after);
}

Bytes CertificateDer(X509* cert) { return ToDer(i2d_X509, cert); }

// The CA profile for key, self-signed; the same bytes but for the signature
// at every start.
Result<X509Ptr> BuildCaCertificate(EVP_PKEY* key) {
  X509Ptr cert(X509_new());
  if (!cert) return SslError("CA certificate");
  Digest spki = Sha256(SubjectPublicKeyInfo(key));
  std::string common_name = "Qantel LAN " + UpperHex(std::span(spki).first(4));
  X509_NAME* name = X509_get_subject_name(cert.get());
  constexpr std::time_t kNotBefore = 1767225600;  // 2026-01-01 00:00:00 UTC
  constexpr std::time_t kNotAfter = 2398377600;   // 2046-01-01 00:00:00 UTC
  bool ok = X509_set_version(cert.get(), X509_VERSION_3) && SetSerial(cert.get(), key) &&
            AddUtf8Entry(name, NID_organizationName, "Qantel POS") &&
            AddUtf8Entry(name, NID_commonName, common_name) &&
            X509_set_issuer_name(cert.get(), name) &&
            SetValidity(cert.get(), kNotBefore, kNotAfter) &&
            X509_set_pubkey(cert.get(), key) &&
            AddConfExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
            AddConfExtension(cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
            AddNameConstraints(cert.get()) &&
            AddKeyIdentifierExtension(cert.get(), key, false) &&
            X509_sign(cert.get(), key, EVP_sha256()) > 0;
  if (!ok) return SslError("CA certificate");
  return cert;
}

Result<X509Ptr> BuildServerCertificate(X509* ca, EVP_PKEY* ca_key, EVP_PKEY* key,
                                       std::span<const std::uint32_t> addresses,
                                       std::time_t now) {
  X509Ptr cert(X509_new());
  if (!cert) return SslError("server certificate");
  X509_NAME* name = X509_get_subject_name(cert.get());
  constexpr std::time_t kDay = 86400;
  bool ok = X509_set_version(cert.get(), X509_VERSION_3) && SetSerial(cert.get(), key) &&
            AddUtf8Entry(name, NID_commonName, "Qantel POS") &&
            X509_set_issuer_name(cert.get(), X509_get_subject_name(ca)) &&
            SetValidity(cert.get(), now - kDay, now + 390 * kDay) &&
            X509_set_pubkey(cert.get(), key) &&
            AddConfExtension(cert.get(), NID_key_usage, "critical,digitalSignature") &&
            AddConfExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
            AddSubjectAltNames(cert.get(), addresses) &&
            AddKeyIdentifierExtension(cert.get(), ca_key, true) &&
            X509_sign(cert.get(), ca_key, EVP_sha256()) > 0;
  if (!ok) return SslError("server certificate");
  return cert;
}

Result<PkeyPtr> ReadCaKey(const fs::path& path) {
  auto blob = store::ReadWholeFile(path);
  if (!blob) return Error{blob.error()};
  if (!blob->has_value()) return store::IoError(ENOENT);
  auto der = platform::Unprotect(**blob, platform::kProtectEntropy);
  if (!der) return Error{"lan-ca.key cannot be unprotected for this user: " + der.error()};
  SecretBytes secret(std::move(*der));
  return ParseP256Key(secret.bytes());
}

// The stored key; a missing key file is made once. An existing file that
// cannot be read or used fails and is left as it is.
Result<PkeyPtr> LoadOrCreateCaKeyObject(const fs::path& data_dir, platform::FileSystem& files) {
  fs::path path = data_dir / kCaKeyFileName;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return ReadCaKey(path);
  PkeyPtr key = NewP256Key();
  if (!key) return SslError("CA key");
  auto der = Pkcs8Der(key.get());
  if (!der) return Error{der.error()};
  auto blob = platform::Protect(der->bytes(), platform::kProtectEntropy);
  if (!blob) return store::IoError(blob.error());
  auto created = store::CreateFileOnce(files, path, *blob);
  if (!created) return Error{created.error()};
  if (!*created) return ReadCaKey(path);
  return key;
}

// Whether der is exactly one certificate whose public key is key.
bool IsCertificateOf(const Bytes& der, EVP_PKEY* key) {
  const unsigned char* in = der.data();
  X509Ptr cert(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
  bool ok = cert && in == der.data() + der.size() &&
            EVP_PKEY_eq(X509_get0_pubkey(cert.get()), key) == 1;
  ERR_clear_error();
  return ok;
}

// The certificate bytes to serve: the stored file when it is a certificate
// of key, else the fresh one, stored first. A read error fails: replacing a
// good certificate would change the fingerprint people compared.
Result<Bytes> StoredOrNewCaCertificate(const fs::path& data_dir, EVP_PKEY* key, X509* fresh,
                                       platform::FileSystem& files) {
  fs::path path = data_dir / kCaCertFileName;
  auto stored = store::ReadWholeFile(path);
  if (!stored) return Error{stored.error()};
  if (stored->has_value() && IsCertificateOf(**stored, key)) return std::move(**stored);
  Bytes der = CertificateDer(fresh);
  if (der.empty()) return SslError("CA certificate");
  if (auto written = store::ReplaceFile(files, path, der, false); !written) {
    return Error{written.error()};
  }
  return der;
}

}  // namespace

std::string CaFingerprint(std::span<const std::uint8_t> der) {
  Digest digest = Sha256(der);
  return UpperHex(std::span(digest).first(8));
}

Result<SecretBytes> LoadOrCreateCaKey(const std::filesystem::path& data_dir,
                                      platform::FileSystem& fs) {
  auto key = LoadOrCreateCaKeyObject(data_dir, fs);
  if (!key) return Error{key.error()};
  return Pkcs8Der(key->get());
}

Result<LanCertificates> PrepareLanCertificates(const std::filesystem::path& data_dir,
                                               std::span<const std::uint32_t> addresses,
                                               std::chrono::system_clock::time_point now,
                                               platform::FileSystem& fs) {
  auto ca_key = LoadOrCreateCaKeyObject(data_dir, fs);
  if (!ca_key) return Error{ca_key.error()};
  auto ca = BuildCaCertificate(ca_key->get());
  if (!ca) return Error{ca.error()};
  auto ca_der = StoredOrNewCaCertificate(data_dir, ca_key->get(), ca->get(), fs);
  if (!ca_der) return Error{ca_der.error()};

  PkeyPtr server_key = NewP256Key();
  if (!server_key) return SslError("server key");
  auto server = BuildServerCertificate(ca->get(), ca_key->get(), server_key.get(), addresses,
                                       std::chrono::system_clock::to_time_t(now));
  if (!server) return Error{server.error()};
  auto server_key_der = Pkcs8Der(server_key.get());
  if (!server_key_der) return Error{server_key_der.error()};

  LanCertificates out;
  out.fingerprint = CaFingerprint(*ca_der);
  out.server_chain = {CertificateDer(server->get()), *ca_der};
  out.ca_der = std::move(*ca_der);
  out.server_key = std::move(*server_key_der);
  return out;
}

}  // namespace qantel::lan
