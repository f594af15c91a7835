/*
 * Signs data with the certificate of a given SHA-1 thumbprint and returns the detached signature
 * as base64 text. The Capicom and Api routines share one path: findSigner searches the files of
 * the store folder, cmsSign signs through OpenSSL and toBase64 formats the result. SignDataCSPTest
 * instead passes the data through temporary files to an external program, which finds the
 * certificate itself. SignDataByEngine chooses among them by number. None of them calls
 * LoadSignEngines, so keys that depend on the gost engine need that call first.
 */
#include "zvSignDataUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Exceptions.h"
#include "zvFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <openssl/cms.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

// These deleters let unique_ptr own the OpenSSL objects, so early returns and exceptions release
// them.
struct X509Free { void operator()(X509 *p) const { X509_free(p); } };
struct PKeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct BioFree { void operator()(BIO *p) const { BIO_free(p); } };
struct CmsFree { void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); } };
struct P12Free { void operator()(PKCS12 *p) const { PKCS12_free(p); } };
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using P12Ptr = std::unique_ptr<PKCS12, P12Free>;

// Both members are set whenever readStoreFile returns true. For a PEM file, whether they belong
// together is tested only later, by CMS_sign.
struct SignerCert
{
    X509Ptr cert;
    PKeyPtr key;
};

// The last OpenSSL error as "code:text" (the queue emptied).
QString openSslError()
{
    unsigned long code = ERR_peek_last_error();
    char buf[256] = {};
    if (code)
        ERR_error_string_n(code, buf, sizeof buf);
    ERR_clear_error();
    // Code 0 means that OpenSSL reported nothing. That is the usual case after a fruitless search,
    // since readStoreFile clears the queue after each file, and the text then says that no such
    // certificate exists.
    return QString::number(code) + QLatin1Char(':')
           + (code ? QString::fromLatin1(buf) : QStringLiteral("сертификат с таким отпечатком отсутствует"));
}

// Upper-case hex, the form into which findSigner brings the wanted thumbprint.
QString derThumbprint(X509 *cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha1(), md, &n))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex().toUpper());
}

// Reads one store file: PKCS#12 with an empty password, else PEM with certificate and key.
bool readStoreFile(const QString &path, SignerCert &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    BioPtr bio(BIO_new_mem_buf(data.constData(), int(data.size())));
    if (P12Ptr p12{d2i_PKCS12_bio(bio.get(), nullptr)}) {
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        if (PKCS12_parse(p12.get(), "", &key, &cert, nullptr) || PKCS12_parse(p12.get(), nullptr, &key, &cert, nullptr)) {
            // PKCS12_parse hands both objects over to the caller, so they go straight into owning
            // pointers.
            out.cert.reset(cert);
            out.key.reset(key);
            ERR_clear_error();
            return out.cert && out.key;
        }
        ERR_clear_error();
        // A file that is PKCS#12 but cannot be opened is given up here and not tried as PEM.
        return false;
    }
    ERR_clear_error();
    BioPtr pem(BIO_new_mem_buf(data.constData(), int(data.size())));
    out.cert.reset(PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr));
    // Reading moves a memory BIO forward, so the key gets a fresh one from the start of the data;
    // certificate and key may therefore stand in either order.
    BioPtr pem2(BIO_new_mem_buf(data.constData(), int(data.size())));
    // The last argument serves as the passphrase. With a null there, OpenSSL would ask for one on
    // the terminal.
    out.key.reset(PEM_read_bio_PrivateKey(pem2.get(), nullptr, nullptr, const_cast<char *>("")));
    ERR_clear_error();
    return out.cert && out.key;
}

// SignDataApiStream reports the two failures differently; signCapicom treats both as not found.
enum class FindResult { Found, NotFound, StoreUnreadable };

FindResult findSigner(const QString &thumbprint, bool validOnly, SignerCert &out, QString &storeError)
{
    const QString folder = MDLPCertStoreFolder();
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        // QDir gives no error code, so a matching errno value is chosen to get the system's
        // message text.
        const int err = dir.exists() ? EACCES : ENOENT;
        storeError = QString::number(err) + QLatin1Char(':') + QString::fromLocal8Bit(std::strerror(err));
        return FindResult::StoreUnreadable;
    }
    // Accepts a thumbprint as certificate viewers show it: "ab cd 12" becomes "ABCD12".
    const QString wanted = thumbprint.trimmed().remove(QLatin1Char(' ')).toUpper();
    // Files are taken in name order and the first match wins; files that cannot be read as a store
    // are skipped without an error.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        SignerCert c;
        if (!readStoreFile(fi.absoluteFilePath(), c))
            continue;
        if (derThumbprint(c.cert.get()) != wanted)
            continue;
        // A positive result means that the time lies ahead, a negative one that it has passed. The
        // search goes on after a certificate outside its period, as another file may hold one that
        // fits.
        if (validOnly && (X509_cmp_current_time(X509_get0_notBefore(c.cert.get())) > 0
                          || X509_cmp_current_time(X509_get0_notAfter(c.cert.get())) < 0))
            continue;
        out = std::move(c);
        return FindResult::Found;
    }
    return FindResult::NotFound;
}

QString toBase64(const QByteArray &der, bool removeLineBreaks)
{
    const QByteArray b64 = der.toBase64();
    if (removeLineBreaks)
        return QString::fromLatin1(b64);
    QByteArray lines;
    // CRLF goes between lines and not after the last: 200 characters become lines of 76, 76 and
    // 48.
    for (int i = 0; i < b64.size(); i += 76) {
        if (i)
            lines += "\r\n";
        lines += b64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

// CMS detached signature over the bytes: signer certificate only, the key's default digest.
bool cmsSign(const SignerCert &signer, const QByteArray &content, QByteArray &der)
{
    BioPtr in(BIO_new_mem_buf(content.constData(), int(content.size())));
    // CMS_BINARY signs the bytes as they are, without converting line ends, and CMS_DETACHED
    // leaves them out of the result, so a verifier needs exactly the same bytes.
    CmsPtr cms(CMS_sign(signer.cert.get(), signer.key.get(), nullptr, in.get(), CMS_DETACHED | CMS_BINARY));
    if (!cms)
        return false;
    unsigned char *buf = nullptr;
    // With a null buffer pointer OpenSSL allocates the output itself, hence the copy and the
    // OPENSSL_free below.
    const int n = i2d_CMS_ContentInfo(cms.get(), &buf);
    if (n <= 0)
        return false;
    der = QByteArray(reinterpret_cast<const char *>(buf), n);
    OPENSSL_free(buf);
    return true;
}

void signCapicom(const QString &routine, const QString &notFoundRoutine, bool validOnly, const QString &Value,
                 const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign)
{
    // Emptied before the checks, so the caller holds no old signature when an exception leaves.
    Sign.clear();
    if (Value.isEmpty())
        throw Exception(QStringLiteral("Параметр Value пуст (") + routine + QLatin1Char(')'));
    SignerCert signer;
    QString storeError;
    // No machine-wide store exists here: the personal store is the only one searched.
    if (findSigner(Thumbprint, validOnly, signer, storeError) != FindResult::Found)
        throw Exception(QStringLiteral("Не найден сертификат с отпечатком ") + Thumbprint + QStringLiteral(" (")
                        + notFoundRoutine + QLatin1Char(')'));
    QByteArray der;
    if (!cmsSign(signer, Value.toUtf8(), der))
        throw Exception(QStringLiteral("Функция подписания окончилась неудачей (") + routine + QStringLiteral("): ")
                        + openSslError());
    Sign = toBase64(der, RemoveLineBreaks);
}

// Stricter than findSigner: a thumbprint with spaces inside is refused, because it goes to the
// external program as given.
bool isThumbprint(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{40}$"));
    return re.match(t).hasMatch();
}

} // namespace

// The result ends with a slash whichever source it comes from, so a file name can be appended
// directly.
QString MDLPCertStoreFolder()
{
    QString folder = GetAppIniFile()->MDLPCertStore().trimmed();
    if (folder.isEmpty())
        folder = GetAppLocalDataFolder() + QStringLiteral("certs/");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// For a certificate's DER bytes this gives the same text as derThumbprint, so the result can be
// passed to the signing routines.
QString CertificateThumbprint(const QByteArray &der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex().toUpper());
}

// Runs once per process; if the gost engine is absent at that time, later calls do not look for it
// again.
void LoadSignEngines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ENGINE_load_builtin_engines();
        ENGINE *e = ENGINE_by_id("gost");
        if (!e) {
            ERR_clear_error();
            return;
        }
        // The functional reference stays for the life of the process.
        if (ENGINE_init(e))
            ENGINE_set_default(e, ENGINE_METHOD_ALL);
        // Gives back only the structural reference from ENGINE_by_id.
        ENGINE_free(e);
        ERR_clear_error();
    });
}

// The only routine here that insists on a certificate within its validity period.
void SignDataCapicom(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                     bool TryLocalMachine)
{
    Q_UNUSED(TryLocalMachine);
    signCapicom(QStringLiteral("SignDataCapicom"), QStringLiteral("SignDataCapicom"), true, Value, Thumbprint,
                RemoveLineBreaks, Sign);
}

// Differs from SignDataCapicom in accepting certificates outside their validity period and in the
// names used in its messages.
void SignDataCapicomOle(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                        bool TryLocalMachine)
{
    Q_UNUSED(TryLocalMachine);
    signCapicom(QStringLiteral("SignDataCapicomOle"), QStringLiteral("SignDataCapicomOLE"), false, Value, Thumbprint,
                RemoveLineBreaks, Sign);
}

void SignDataApi(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                 bool TryLocalMachine)
{
    QByteArray bytes = Value.toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    SignDataApiStream(stream, Thumbprint, RemoveLineBreaks, Sign, TryLocalMachine);
}

void SignDataApiStream(QIODevice &Stream, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                       bool TryLocalMachine)
{
    Q_UNUSED(TryLocalMachine);
    Sign.clear();
    SignerCert signer;
    QString storeError;
    switch (findSigner(Thumbprint, false, signer, storeError)) {
    case FindResult::StoreUnreadable:
        throw Exception(QStringLiteral("Не могу открыть реестр сертификатов (SignDataApi): ") + storeError);
    case FindResult::NotFound:
        throw Exception(QStringLiteral("Не найден искомый сертификат (SignDataApi): ") + openSslError());
    case FindResult::Found: break;
    }
    // Rewinds, so the whole content is signed wherever the caller left the position; it is read
    // into memory in one piece.
    Stream.seek(0);
    const QByteArray content = Stream.readAll();
    QByteArray der;
    if (!cmsSign(signer, content, der))
        throw Exception(QStringLiteral("Функция подписания окончилась неудачей (SignDataApi): ") + openSslError());
    Sign = toBase64(der, RemoveLineBreaks);
}

void SignDataCSPTest(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                     const QString &CSPFolder)
{
    Q_UNUSED(RemoveLineBreaks);
    Sign.clear();
    const QString failed = QStringLiteral("Функция подписания (SignDataCSPTest) завершилась ошибкой: ");
    if (!isThumbprint(Thumbprint))
        throw Exception(failed + QStringLiteral("неверный отпечаток сертификата"));
    // A folder gets "csptest" appended, and any other non-empty text is taken as the program
    // itself. When it is empty the setting decides, and without that the bare name is left to the
    // system's search path.
    QString tool = CSPFolder.trimmed();
    if (!tool.isEmpty() && QFileInfo(tool).isDir())
        tool = NormalizeDirName(tool) + QStringLiteral("csptest");
    if (tool.isEmpty())
        tool = GetAppIniFile()->MarksCSPTool().trimmed();
    if (tool.isEmpty())
        tool = QStringLiteral("csptest");

    const QString folder = CreateUniqueDir(GetTempDir(), QStringLiteral("SIGNCSPTEST"), ntGUID);
    // Removes the folder on every way out, exceptions included. It is declared before the process
    // and the result file, so it is destroyed after them.
    struct Cleanup
    {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{folder};
    // Set before the data is written, so that only the owner can reach it; a folder needs the
    // execute right to be entered.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString in = folder + QStringLiteral("sign_file");
    const QString out = folder + QStringLiteral("sign_result");
    {
        // The inner block closes the file, so its content is on disk before the program starts.
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(Value.toUtf8()) != Value.toUtf8().size())
            throw Exception(failed + QStringLiteral("не удалось записать файл ") + in);
    }

    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProgram(tool);
    // Passed as a list without a shell, so paths with spaces need no quoting.
    p.setArguments({QStringLiteral("-sfsign"), QStringLiteral("-sign"), QStringLiteral("-in"), in, QStringLiteral("-out"),
                    out, QStringLiteral("-my"), Thumbprint, QStringLiteral("-detached"), QStringLiteral("-base64"),
                    QStringLiteral("-add")});
    p.start();
    int code = 0;
    if (!p.waitForStarted(30000)) {
        code = 1;
    } else {
        QCoreApplication *app = QCoreApplication::instance();
        const bool mainThread = app && QThread::currentThread() == app->thread();
        // Waits in steps of 50 ms. A false result can also mean that the process has already
        // ended, which the state test catches; without it the loop would not finish.
        while (!p.waitForFinished(50)) {
            if (p.state() == QProcess::NotRunning)
                break;
            // Only the main thread handles events, which keeps the windows alive during signing; a
            // worker thread just waits.
            if (mainThread)
                QCoreApplication::processEvents();
            if (QCoreApplication::closingDown()) {
                p.kill();
                p.waitForFinished(1000);
                break;
            }
        }
        // A crashed or killed process has no usable exit code and counts as 1.
        code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
    }
    QString result;
    QFile r(out);
    if (code == 0 && r.open(QIODevice::ReadOnly))
        result = QString::fromUtf8(r.readAll());
    // An exit code of 0 is not enough: without output the call fails too, and the message then
    // ends in 0.
    if (code != 0 || result.isEmpty())
        throw Exception(failed + QString::number(code));
    Sign = result;
}

// Numbers other than 1, 2 and 3 use SignDataApi. Engine 3 gets no folder, so the program comes
// from the setting or the search path.
QString SignDataByEngine(int Engine, const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks)
{
    QString sign;
    switch (Engine) {
    case 1: SignDataCapicom(Value, Thumbprint, RemoveLineBreaks, sign, false); break;
    case 2: SignDataCapicomOle(Value, Thumbprint, RemoveLineBreaks, sign, false); break;
    case 3: SignDataCSPTest(Value, Thumbprint, RemoveLineBreaks, sign, QString()); break;
    default: SignDataApi(Value, Thumbprint, RemoveLineBreaks, sign, false); break;
    }
    return sign;
}
