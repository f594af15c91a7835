#pragma once
// TLS certificates made with OpenSSL at test run time in a temporary folder of the test binary
// (no key is kept in the repository): a test CA, a server certificate for 127.0.0.1 signed by it,
// and the same from a second CA that clients do not trust. The helpers below make further
// certificates (the marking tests' organisation certificates are signed by the same CA).
#include <QString>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace testcert {
struct KeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509 *p) const { X509_free(p); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// Throws std::runtime_error naming what failed.
void Check(bool ok, const char *what);
KeyPtr RsaKey();
// A certificate for key, signed by issuer (self-signed when none), valid from..to seconds from
// now; a server certificate names IP 127.0.0.1 and serverAuth.
CertPtr MakeCert(const char *cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, long from, long to, bool ca,
                 bool server);
// Writes the certificate and/or the key (either may be null) as PEM.
void WritePem(const QString &path, X509 *cert, EVP_PKEY *key);
} // namespace testcert

struct TestTlsCertificates
{
    QString Folder;           // ends with "/"
    QString CAFile;           // ca.pem: the test CA
    QString ServerCert, ServerKey;           // 127.0.0.1, signed by the test CA
    QString OtherServerCert, OtherServerKey; // 127.0.0.1, signed by another CA
    X509 *CA = nullptr;       // the test CA and its key, for further certificates
    EVP_PKEY *CAKey = nullptr;
};

// Made once per test process.
const TestTlsCertificates &GetTestTlsCertificates();
