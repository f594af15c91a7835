#include "TestCertificates.h"

#include "TestTlsCertificates.h"
#include "zvSignDataUnit.h"

#include <QDir>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

using namespace testcert;

KeyPtr gostKey()
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr);
    Check(ctx != nullptr, "GOST key context (is the gost engine installed?)");
    EVP_PKEY *key = nullptr;
    const bool ok = EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_ctrl_str(ctx, "paramset", "A") > 0
                    && EVP_PKEY_keygen(ctx, &key) > 0;
    EVP_PKEY_CTX_free(ctx);
    Check(ok, "GOST key");
    return KeyPtr(key);
}

void writeP12(const QString &path, X509 *cert, EVP_PKEY *key)
{
    PKCS12 *p12 = PKCS12_create("", "Vexlager test org", key, cert, nullptr, 0, 0, 0, 0, 0);
    Check(p12 != nullptr, "PKCS#12");
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    Check(f != nullptr, "PKCS#12 file");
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
    const TestTlsCertificates &tls = GetTestTlsCertificates();
    TestCertificates t;
    t.Folder = tls.Folder;
    t.StoreFolder = t.Folder + QStringLiteral("store/");
    QDir().mkpath(t.StoreFolder);
    const long day = 24 * 3600;
    t.CAFile = tls.CAFile;
    t.ServerCert = tls.ServerCert;
    t.ServerKey = tls.ServerKey;
    t.OtherServerCert = tls.OtherServerCert;
    t.OtherServerKey = tls.OtherServerKey;
    X509 *ca = tls.CA;
    EVP_PKEY *caKey = tls.CAKey;

    struct Org
    {
        const char *file;
        KeyPtr key;
        long from, to;
        QString *thumb;
        QString *pem;
    } orgs[] = {
        {"rsa", RsaKey(), -3600, day, &t.RsaThumbprint, &t.RsaCertFile},
        {"gost", gostKey(), -3600, day, &t.GostThumbprint, &t.GostCertFile},
        {"expired", RsaKey(), -2 * day, -day, &t.ExpiredThumbprint, &t.ExpiredCertFile},
    };
    for (Org &o : orgs) {
        CertPtr cert = MakeCert("Vexlager test org", o.key.get(), ca, caKey, o.from, o.to, false, false);
        writeP12(t.StoreFolder + QLatin1String(o.file) + QStringLiteral(".p12"), cert.get(), o.key.get());
        *o.pem = t.Folder + QLatin1String(o.file) + QStringLiteral("-cert.pem");
        WritePem(*o.pem, cert.get(), nullptr);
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
