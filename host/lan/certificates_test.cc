#include "lan/certificates.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include "common/testing/temp_dir.h"
#include "lan/openssl_ptr.h"
#include "lan/testing/run.h"
#include "platform/data_protection.h"
#include "platform/testing/power_cut_file_system.h"

namespace qantel::lan {
namespace {

using Bytes = std::vector<std::uint8_t>;
using qantel::lan::testing::Quote;
using qantel::lan::testing::Shell;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
const std::vector<std::uint32_t> kAddresses = {Ip(10, 77, 0, 1), Ip(192, 168, 1, 20)};

X509Ptr Parse(const Bytes& der) {
  const unsigned char* in = der.data();
  return X509Ptr(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
}

std::string Hex(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::string Text(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
}

Bytes RawPoint(X509* cert) {
  unsigned char* point = nullptr;
  std::size_t n = EVP_PKEY_get1_encoded_public_key(X509_get0_pubkey(cert), &point);
  Bytes out(point, point + n);
  OPENSSL_free(point);
  return out;
}

std::string Sha256Hex(const Bytes& bytes, std::size_t n) {
  unsigned char d[32];
  SHA256(bytes.data(), bytes.size(), d);
  return Hex(d, n);
}

std::string SerialHex(X509* cert) {
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  return Hex(ASN1_STRING_get0_data(serial), static_cast<std::size_t>(ASN1_STRING_length(serial)));
}

// Which extensions a certificate carries, with their criticality.
std::map<int, bool> Extensions(X509* cert) {
  std::map<int, bool> out;
  for (int i = 0; i < X509_get_ext_count(cert); ++i) {
    X509_EXTENSION* ext = X509_get_ext(cert, i);
    out[OBJ_obj2nid(X509_EXTENSION_get_object(ext))] = X509_EXTENSION_get_critical(ext) != 0;
  }
  return out;
}

std::string TimeText(const ASN1_TIME* t) {
  EXPECT_EQ(ASN1_STRING_type(t), V_ASN1_UTCTIME);
  return Text(t);
}

class CertificatesTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

  LanCertificates Prepare(std::chrono::system_clock::time_point now =
                              std::chrono::system_clock::now()) {
    auto prepared = PrepareLanCertificates(data_.path(), kAddresses, now);
    EXPECT_TRUE(prepared) << prepared.error();
    return std::move(*prepared);
  }
  std::string Pem(const Bytes& der, const std::string& name) {
    WriteBytes(data_ / (name + ".der"), der);
    auto pem = data_ / (name + ".pem");
    EXPECT_EQ(Shell("openssl x509 -inform DER -in " + Quote(data_ / (name + ".der")) + " -out " +
                  Quote(pem))
                  .status,
              0);
    return pem;
  }

  TempDir config_;
  TempDir data_;
};

TEST_F(CertificatesTest, CaCertificateFollowsTheProfile) {
  LanCertificates certs = Prepare();
  X509Ptr ca = Parse(certs.ca_der);
  ASSERT_TRUE(ca);
  EXPECT_EQ(certs.ca_der, ReadBytes(data_ / "lan-ca.crt"));
  EXPECT_EQ(X509_get_version(ca.get()), X509_VERSION_3);
  EXPECT_EQ(X509_get_signature_nid(ca.get()), NID_ecdsa_with_SHA256);

  Bytes point = RawPoint(ca.get());
  ASSERT_EQ(point.size(), 65u);
  std::string key_id = Sha256Hex(point, 20);
  std::string serial = key_id;
  serial[0] = "01234567"[std::stoi(serial.substr(0, 1), nullptr, 16) & 7];
  // A serial whose cleared top byte is 0 loses that byte in the INTEGER.
  while (serial.starts_with("00")) serial.erase(0, 2);
  EXPECT_EQ(SerialHex(ca.get()), serial);

  // O then CN, both UTF8String; the suffix from the key's SubjectPublicKeyInfo.
  X509_NAME* subject = X509_get_subject_name(ca.get());
  ASSERT_EQ(X509_NAME_entry_count(subject), 2);
  X509_NAME_ENTRY* o = X509_NAME_get_entry(subject, 0);
  X509_NAME_ENTRY* cn = X509_NAME_get_entry(subject, 1);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(o)), NID_organizationName);
  EXPECT_EQ(ASN1_STRING_type(X509_NAME_ENTRY_get_data(o)), V_ASN1_UTF8STRING);
  EXPECT_EQ(Text(X509_NAME_ENTRY_get_data(o)), "Qantel POS");
  EXPECT_EQ(ASN1_STRING_type(X509_NAME_ENTRY_get_data(cn)), V_ASN1_UTF8STRING);
  unsigned char* spki = nullptr;
  int spki_size = i2d_PUBKEY(X509_get0_pubkey(ca.get()), &spki);
  Bytes spki_bytes(spki, spki + spki_size);
  OPENSSL_free(spki);
  EXPECT_EQ(Text(X509_NAME_ENTRY_get_data(cn)), "Qantel LAN " + Sha256Hex(spki_bytes, 4));
  EXPECT_EQ(X509_NAME_cmp(subject, X509_get_issuer_name(ca.get())), 0);

  EXPECT_EQ(TimeText(X509_get0_notBefore(ca.get())), "260101000000Z");
  EXPECT_EQ(TimeText(X509_get0_notAfter(ca.get())), "460101000000Z");

  EXPECT_EQ(Extensions(ca.get()), (std::map<int, bool>{{NID_basic_constraints, true},
                                                       {NID_key_usage, true},
                                                       {NID_name_constraints, true},
                                                       {NID_subject_key_identifier, false}}));
  EXPECT_EQ(X509_get_key_usage(ca.get()), static_cast<std::uint32_t>(KU_KEY_CERT_SIGN | KU_CRL_SIGN));
  EXPECT_EQ(X509_get_pathlen(ca.get()), 0);
  EXPECT_TRUE(X509_check_ca(ca.get()));
  const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(ca.get());
  EXPECT_EQ(Hex(ASN1_STRING_get0_data(ski), static_cast<std::size_t>(ASN1_STRING_length(ski))),
            key_id);
  // OpenSSL's own reading of the name constraints.
  auto text = Shell("openssl x509 -noout -ext nameConstraints -in " + Quote(Pem(certs.ca_der, "ca")));
  EXPECT_NE(text.output.find("IP:10.0.0.0/255.0.0.0"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("IP:172.16.0.0/255.240.0.0"), std::string::npos);
  EXPECT_NE(text.output.find("IP:192.168.0.0/255.255.0.0"), std::string::npos);
  EXPECT_NE(text.output.find("Excluded:\n      DNS:\n"), std::string::npos) << text.output;
}

TEST_F(CertificatesTest, ServerCertificateFollowsTheProfile) {
  // 1 January: notBefore falls on the last day of the year before.
  std::tm issue{};
  issue.tm_year = 2027 - 1900;
  issue.tm_mon = 0;
  issue.tm_mday = 1;
  issue.tm_hour = 6;
  auto now = std::chrono::system_clock::from_time_t(timegm(&issue)) + std::chrono::milliseconds(700);
  LanCertificates certs = Prepare(now);
  ASSERT_EQ(certs.server_chain.size(), 2u);
  EXPECT_EQ(certs.server_chain[1], certs.ca_der);
  X509Ptr server = Parse(certs.server_chain[0]);
  X509Ptr ca = Parse(certs.ca_der);
  ASSERT_TRUE(server && ca);
  EXPECT_EQ(X509_get_version(server.get()), X509_VERSION_3);
  EXPECT_EQ(X509_get_signature_nid(server.get()), NID_ecdsa_with_SHA256);
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(server.get()), X509_get_subject_name(ca.get())), 0);
  X509_NAME* subject = X509_get_subject_name(server.get());
  ASSERT_EQ(X509_NAME_entry_count(subject), 1);
  EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(subject, 0))), NID_commonName);
  EXPECT_EQ(Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, 0))), "Qantel POS");
  EXPECT_EQ(TimeText(X509_get0_notBefore(server.get())), "261231060000Z");
  // 1 January 2027 + 390 days.
  EXPECT_EQ(TimeText(X509_get0_notAfter(server.get())), "280126060000Z");

  std::string serial = Sha256Hex(RawPoint(server.get()), 20);
  serial[0] = "01234567"[std::stoi(serial.substr(0, 1), nullptr, 16) & 7];
  while (serial.starts_with("00")) serial.erase(0, 2);
  EXPECT_EQ(SerialHex(server.get()), serial);

  EXPECT_EQ(Extensions(server.get()), (std::map<int, bool>{{NID_key_usage, true},
                                                           {NID_ext_key_usage, false},
                                                           {NID_subject_alt_name, false},
                                                           {NID_authority_key_identifier, false}}));
  EXPECT_EQ(X509_get_key_usage(server.get()), static_cast<std::uint32_t>(KU_DIGITAL_SIGNATURE));
  EXPECT_EQ(X509_get_extended_key_usage(server.get()), static_cast<std::uint32_t>(XKU_SSL_SERVER));
  const ASN1_OCTET_STRING* akid = X509_get0_authority_key_id(server.get());
  ASSERT_TRUE(akid);
  EXPECT_EQ(ASN1_STRING_cmp(akid, X509_get0_subject_key_id(ca.get())), 0);

  // The addresses in the order given, and nothing else.
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(server.get(), NID_subject_alt_name, nullptr, nullptr));
  ASSERT_TRUE(names);
  std::vector<std::string> ips;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
    ASSERT_EQ(n->type, GEN_IPADD);
    ips.push_back(Hex(ASN1_STRING_get0_data(n->d.ip), 4));
  }
  GENERAL_NAMES_free(names);
  EXPECT_EQ(ips, (std::vector<std::string>{"0A4D0001", "C0A80114"}));

  // The server key is the certificate's, as PKCS#8.
  const unsigned char* in = certs.server_key.bytes().data();
  PkeyPtr key(d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(certs.server_key.bytes().size())));
  ASSERT_TRUE(key);
  EXPECT_EQ(X509_check_private_key(server.get(), key.get()), 1);
}

TEST_F(CertificatesTest, FingerprintIsTheStartOfTheSha256Fingerprint) {
  LanCertificates certs = Prepare();
  auto shown = Shell("openssl x509 -noout -fingerprint -sha256 -in " + Quote(Pem(certs.ca_der, "ca")));
  std::string digits;
  for (char c : shown.output.substr(shown.output.find('=') + 1)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  EXPECT_EQ(certs.fingerprint, digits.substr(0, 16));
  // A digest byte below 16 keeps its leading zero (SHA-256 of "39" begins 0B).
  EXPECT_EQ(CaFingerprint(Bytes{'a'}), "CA978112CA1BBDCA");
  EXPECT_EQ(CaFingerprint(Bytes{'3', '9'}), "0B918943DF0962BC");
}

TEST_F(CertificatesTest, LaterStartsKeepTheCaAndIssueANewServerCertificate) {
  LanCertificates first = Prepare();
  Bytes key_file = ReadBytes(data_ / "lan-ca.key");
  LanCertificates second = Prepare();
  EXPECT_EQ(second.ca_der, first.ca_der);
  EXPECT_EQ(second.fingerprint, first.fingerprint);
  EXPECT_EQ(ReadBytes(data_ / "lan-ca.key"), key_file);
  X509Ptr a = Parse(first.server_chain[0]);
  X509Ptr b = Parse(second.server_chain[0]);
  EXPECT_NE(SerialHex(a.get()), SerialHex(b.get()));
  EXPECT_NE(RawPoint(a.get()), RawPoint(b.get()));
  // Nothing but the two CA files is written.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
    files.insert(entry.path().filename());
  }
  EXPECT_EQ(files, (std::set<std::string>{"lan-ca.crt", "lan-ca.key"}));
}

TEST_F(CertificatesTest, KeyFileHoldsTheProtectedPkcs8Key) {
  LanCertificates certs = Prepare();
  struct stat info;
  ASSERT_EQ(stat((data_ / "lan-ca.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto der = platform::Unprotect(ReadBytes(data_ / "lan-ca.key"), platform::kProtectEntropy);
  ASSERT_TRUE(der) << der.error();
  const unsigned char* in = der->data();
  PkeyPtr key(d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(der->size())));
  ASSERT_TRUE(key);
  EXPECT_EQ(X509_check_private_key(Parse(certs.ca_der).get(), key.get()), 1);
  auto exported = LoadOrCreateCaKey(data_.path());
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->bytes(), *der);
}

TEST_F(CertificatesTest, UnusableKeyFileFailsAndStaysAsItIs) {
  const Bytes foreign = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
  WriteBytes(data_ / "lan-ca.key", foreign);
  auto prepared = PrepareLanCertificates(data_.path(), kAddresses);
  EXPECT_FALSE(prepared);
  EXPECT_EQ(ReadBytes(data_ / "lan-ca.key"), foreign);
  EXPECT_FALSE(std::filesystem::exists(data_ / "lan-ca.crt"));

  // Protected for us, but not a key.
  auto blob = platform::Protect(foreign, platform::kProtectEntropy);
  ASSERT_TRUE(blob);
  WriteBytes(data_ / "lan-ca.key", *blob);
  EXPECT_FALSE(PrepareLanCertificates(data_.path(), kAddresses));
  EXPECT_EQ(ReadBytes(data_ / "lan-ca.key"), *blob);
}

TEST_F(CertificatesTest, CertificateIsRewrittenOnlyWhenMissingOrNotOfTheKey) {
  LanCertificates first = Prepare();
  X509Ptr original = Parse(first.ca_der);

  // Missing: a new certificate of the kept key, same names, new signature.
  std::filesystem::remove(data_ / "lan-ca.crt");
  LanCertificates remade = Prepare();
  X509Ptr again = Parse(remade.ca_der);
  EXPECT_EQ(ReadBytes(data_ / "lan-ca.crt"), remade.ca_der);
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(again.get()), X509_get_subject_name(original.get())), 0);
  EXPECT_EQ(SerialHex(again.get()), SerialHex(original.get()));
  EXPECT_NE(remade.fingerprint, first.fingerprint);

  // Of this key but other bytes (an older build's): served byte for byte.
  WriteBytes(data_ / "lan-ca.crt", first.ca_der);
  EXPECT_EQ(Prepare().ca_der, first.ca_der);

  // Damaged or of another key: replaced by one of the stored key.
  for (Bytes stored : {Bytes{0x30, 0x03, 0x01}, Bytes(first.ca_der.begin(), first.ca_der.end() - 1)}) {
    WriteBytes(data_ / "lan-ca.crt", stored);
    LanCertificates fixed = Prepare();
    EXPECT_NE(fixed.ca_der, stored);
    EXPECT_EQ(ReadBytes(data_ / "lan-ca.crt"), fixed.ca_der);
    EXPECT_EQ(SerialHex(Parse(fixed.ca_der).get()), SerialHex(original.get()));
  }
  TempDir other;
  {
    auto foreign = PrepareLanCertificates(other.path(), kAddresses);
    ASSERT_TRUE(foreign);
    WriteBytes(data_ / "lan-ca.crt", foreign->ca_der);
  }
  LanCertificates own = Prepare();
  EXPECT_EQ(SerialHex(Parse(own.ca_der).get()), SerialHex(original.get()));
}

TEST_F(CertificatesTest, UnreadableCertificateFailsTheStartAndIsKept) {
  LanCertificates first = Prepare();
  // A read error (here a folder in its place) must not replace it.
  std::filesystem::remove(data_ / "lan-ca.crt");
  std::filesystem::create_directory(data_ / "lan-ca.crt");
  auto prepared = PrepareLanCertificates(data_.path(), kAddresses);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().rfind("io: ", 0), 0u) << prepared.error();
  EXPECT_TRUE(std::filesystem::is_directory(data_ / "lan-ca.crt"));
}

TEST_F(CertificatesTest, ChainVerifiesAndTheConstraintsRefuseOtherNames) {
  LanCertificates certs = Prepare();
  std::string ca = Pem(certs.ca_der, "ca");
  std::string server = Pem(certs.server_chain[0], "server");
  std::string verify = "openssl verify -x509_strict -purpose sslserver -CAfile " + Quote(ca);
  auto ok = Shell(verify + " -verify_ip 10.77.0.1 " + Quote(server));
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(Shell(verify + " -verify_ip 10.77.0.2 " + Quote(server)).status, 0);

  // Certificates made with the CA key for names outside the constraints.
  auto key = LoadOrCreateCaKey(data_.path());
  ASSERT_TRUE(key);
  WriteBytes(data_ / "ca-key.der", key->bytes());
  std::string dir = data_.path();
  auto issue = [&](const std::string& name, const std::string& san) {
    std::string leaf = dir + "/" + name;
    auto made = Shell("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                    Quote(leaf + ".key") + " -subj /CN=x -addext " + Quote("subjectAltName=" + san) +
                    " -out " + Quote(leaf + ".csr") + " && openssl x509 -req -in " +
                    Quote(leaf + ".csr") + " -CA " + Quote(ca) + " -CAkey " +
                    Quote(dir + "/ca-key.der") + " -CAkeyform DER -copy_extensions copyall" +
                    " -set_serial 7 -days 30 -out " + Quote(leaf + ".pem"));
    EXPECT_EQ(made.status, 0) << made.output;
    return leaf + ".pem";
  };
  auto public_ip = Shell(verify + " " + Quote(issue("public", "IP:8.8.8.8")));
  EXPECT_NE(public_ip.status, 0);
  EXPECT_NE(public_ip.output.find("permitted subtree violation"), std::string::npos)
      << public_ip.output;
  auto dns = Shell(verify + " " + Quote(issue("dns", "DNS:shop.example")));
  EXPECT_NE(dns.status, 0);
  EXPECT_NE(dns.output.find("excluded subtree violation"), std::string::npos) << dns.output;
  // The same tool accepts a private address from that key: the refusals are
  // the constraints, not the way the certificates were made.
  EXPECT_EQ(Shell(verify + " " + Quote(issue("private", "IP:192.168.7.7"))).status, 0);
}

// A cut anywhere in the first start, or in rewriting a lost certificate,
// leaves files the next start works with; a fingerprint that was shown
// (the start succeeded) is the one the next start shows.
TEST(CaPowerCutTest, NextStartWorksAndKeepsAShownFingerprint) {
  for (bool lost_certificate : {false, true}) {
    for (std::size_t kept : {0, 99}) {
      for (std::int64_t cut_at = 0;; ++cut_at) {
        SCOPED_TRACE((lost_certificate ? "rewrite, " : "first start, ") + std::string("kept ") +
                     std::to_string(kept) + ", cut before operation " + std::to_string(cut_at));
        TempDir config, data;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        if (lost_certificate) {
          ASSERT_TRUE(PrepareLanCertificates(data.path(), kAddresses));
          std::filesystem::remove(data / "lan-ca.crt");
        }
        qantel::testing::PowerCutFileSystem cut(cut_at);
        auto first = PrepareLanCertificates(data.path(), kAddresses,
                                            std::chrono::system_clock::now(), cut);
        bool done = cut.operations() <= cut_at;
        cut.ApplyPowerCut(kept);
        auto next = PrepareLanCertificates(data.path(), kAddresses);
        ASSERT_TRUE(next) << "the next start fails: " << next.error();
        if (first) EXPECT_EQ(next->fingerprint, first->fingerprint);
        auto again = PrepareLanCertificates(data.path(), kAddresses);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->fingerprint, next->fingerprint);
        if (done) break;
      }
    }
  }
}

}  // namespace
}  // namespace qantel::lan
