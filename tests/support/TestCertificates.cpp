#include "TestCertificates.h"

#include "zvSignDataUnit.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

struct KeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509 *p) const { X509_free(p); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr rsaKey()
{
    KeyPtr k(EVP_RSA_gen(2048));
    check(k != nullptr, "RSA key");
    return k;
}

KeyPtr gostKey()
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr);
    check(ctx != nullptr, "GOST key context (is the gost engine installed?)");
    EVP_PKEY *key = nullptr;
    const bool ok = EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_ctrl_str(ctx, "paramset", "A") > 0
                    && EVP_PKEY_keygen(ctx, &key) > 0;
    EVP_PKEY_CTX_free(ctx);
    check(ok, "GOST key");
    return KeyPtr(key);
}

void addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for key, signed by issuer (self-signed when none), valid from..to seconds from now.
CertPtr makeCert(const char *cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, long from, long to, bool ca,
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
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing a certificate");
    return cert;
}

void writePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    check(f != nullptr, "PEM file");
    if (cert)
        PEM_write_X509(f, cert);
    if (key)
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

void writeP12(const QString &path, X509 *cert, EVP_PKEY *key)
{
    PKCS12 *p12 = PKCS12_create("", "Vexlager test org", key, cert, nullptr, 0, 0, 0, 0, 0);
    check(p12 != nullptr, "PKCS#12");
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    check(f != nullptr, "PKCS#12 file");
    i2d_PKCS12_fp(f, p12);
    fclose(f);
    PKCS12_free(p12);
}

QString thumbprint(X509 *cert)
{
    unsigned char *der = nullptr;
    const int n = i2d_X509(cert, &der);
    const QString t = CertificateThumbprint(QByteArray(reinterpret_cast<const char *>(der), n));
    OPENSSL_free(der);
    return t;
}

TestCertificates make()
{
    LoadSignEngines();
    static QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    TestCertificates t;
    t.Folder = dir.path() + QLatin1Char('/');
    t.StoreFolder = t.Folder + QStringLiteral("store/");
    QDir().mkpath(t.StoreFolder);
    const long day = 24 * 3600;

    KeyPtr caKey = rsaKey();
    CertPtr ca = makeCert("Vexlager test CA", caKey.get(), nullptr, nullptr, -day, 30 * day, true, false);
    t.CAFile = t.Folder + QStringLiteral("ca.pem");
    writePem(t.CAFile, ca.get(), nullptr);

    KeyPtr serverKey = rsaKey();
    CertPtr server = makeCert("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), -day, 30 * day, false, true);
    t.ServerCert = t.Folder + QStringLiteral("server.pem");
    t.ServerKey = t.Folder + QStringLiteral("server.key");
    writePem(t.ServerCert, server.get(), nullptr);
    writePem(t.ServerKey, nullptr, serverKey.get());

    KeyPtr otherCaKey = rsaKey();
    CertPtr otherCa = makeCert("Other CA", otherCaKey.get(), nullptr, nullptr, -day, 30 * day, true, false);
    KeyPtr otherKey = rsaKey();
    CertPtr other = makeCert("127.0.0.1", otherKey.get(), otherCa.get(), otherCaKey.get(), -day, 30 * day, false, true);
    t.OtherServerCert = t.Folder + QStringLiteral("other-server.pem");
    t.OtherServerKey = t.Folder + QStringLiteral("other-server.key");
    writePem(t.OtherServerCert, other.get(), nullptr);
    writePem(t.OtherServerKey, nullptr, otherKey.get());

    struct Org
    {
        const char *file;
        KeyPtr key;
        long from, to;
        QString *thumb;
        QString *pem;
    } orgs[] = {
        {"rsa", rsaKey(), -3600, day, &t.RsaThumbprint, &t.RsaCertFile},
        {"gost", gostKey(), -3600, day, &t.GostThumbprint, &t.GostCertFile},
        {"expired", rsaKey(), -2 * day, -day, &t.ExpiredThumbprint, &t.ExpiredCertFile},
    };
    for (Org &o : orgs) {
        CertPtr cert = makeCert("Vexlager test org", o.key.get(), ca.get(), caKey.get(), o.from, o.to, false, false);
        writeP12(t.StoreFolder + QLatin1String(o.file) + QStringLiteral(".p12"), cert.get(), o.key.get());
        *o.pem = t.Folder + QLatin1String(o.file) + QStringLiteral("-cert.pem");
        writePem(*o.pem, cert.get(), nullptr);
        *o.thumb = thumbprint(cert.get());
    }
    return t;
}

} // namespace

const TestCertificates &GetTestCertificates()
{
    static const TestCertificates t = make();
    return t;
}
