#include "TestTlsCertificates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace testcert {

void Check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr RsaKey()
{
    KeyPtr k(EVP_RSA_gen(2048));
    Check(k != nullptr, "RSA key");
    return k;
}

namespace {
void addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}
} // namespace

CertPtr MakeCert(const char *cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, long from, long to, bool ca,
                 bool server)
{
    static long serial = 1;
    CertPtr cert(X509_new());
    X509 *c = cert.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(c), from);
    X509_gmtime_adj(X509_getm_notAfter(c), to);
    X509_set_pubkey(c, key);
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509 *iss = issuer ? issuer : c;
    if (ca) {
        addExt(c, iss, NID_basic_constraints, "critical,CA:TRUE");
        addExt(c, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExt(c, iss, NID_basic_constraints, "CA:FALSE");
        addExt(c, iss, NID_key_usage, server ? "digitalSignature,keyEncipherment" : "digitalSignature,nonRepudiation");
        if (server) {
            addExt(c, iss, NID_subject_alt_name, "IP:127.0.0.1");
            addExt(c, iss, NID_ext_key_usage, "serverAuth");
        }
    }
    Check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing a certificate");
    return cert;
}

void WritePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    Check(f != nullptr, "PEM file");
    if (cert)
        PEM_write_X509(f, cert);
    if (key)
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

} // namespace testcert

using namespace testcert;

namespace {
TestTlsCertificates make()
{
    static QTemporaryDir dir;
    Check(dir.isValid(), "temporary folder");
    static KeyPtr caKey, serverKey, otherCaKey, otherKey;
    static CertPtr ca, server, otherCa, other;
    TestTlsCertificates t;
    t.Folder = dir.path() + QLatin1Char('/');
    const long day = 24 * 3600;

    caKey = RsaKey();
    ca = MakeCert("Vexlager test CA", caKey.get(), nullptr, nullptr, -day, 30 * day, true, false);
    t.CAFile = t.Folder + QStringLiteral("ca.pem");
    WritePem(t.CAFile, ca.get(), nullptr);
    t.CA = ca.get();
    t.CAKey = caKey.get();

    serverKey = RsaKey();
    server = MakeCert("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), -day, 30 * day, false, true);
    t.ServerCert = t.Folder + QStringLiteral("server.pem");
    t.ServerKey = t.Folder + QStringLiteral("server.key");
    WritePem(t.ServerCert, server.get(), nullptr);
    WritePem(t.ServerKey, nullptr, serverKey.get());

    otherCaKey = RsaKey();
    otherCa = MakeCert("Other CA", otherCaKey.get(), nullptr, nullptr, -day, 30 * day, true, false);
    otherKey = RsaKey();
    other = MakeCert("127.0.0.1", otherKey.get(), otherCa.get(), otherCaKey.get(), -day, 30 * day, false, true);
    t.OtherServerCert = t.Folder + QStringLiteral("other-server.pem");
    t.OtherServerKey = t.Folder + QStringLiteral("other-server.key");
    WritePem(t.OtherServerCert, other.get(), nullptr);
    WritePem(t.OtherServerKey, nullptr, otherKey.get());
    return t;
}
} // namespace

const TestTlsCertificates &GetTestTlsCertificates()
{
    static const TestTlsCertificates t = make();
    return t;
}
