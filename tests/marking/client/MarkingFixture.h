#pragma once
// A data module on a fresh database with one organisation registered at the marking service,
// the local settings pointing at a stand-in of the service on 127.0.0.1 (trusting the test
// CA, the test certificate store), Moscow time, a fixed "now", and a tick clock that moves
// only by the pauses the client takes (recorded) unless a test lets real time run faster.
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "MdlpStandIn.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "StringCipher.h"
#include "TestDatabase.h"
#include "TestDirs.h"
#include "TickStamp.h"
#include "UibHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

// Readable texts in failure messages.
#include "QStringPrinter.h"

// The folder the marking windows' pictures go to: VEX_SCREENSHOT_DIR, else the build folder's
// "screenshots"; with its trailing slash.
inline QString MarkingShotDir()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

inline void SetTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

class marking_client : public DbTest
{
protected:
    std::unique_ptr<MdlpStandIn> service;
    std::unique_ptr<TDM> dm;
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> previousPort;
    qint64 org = 0;
    const QString secret = QStringLiteral("s3cr-et 42");
    const QString sysId = QStringLiteral("00000000-0000-4000-8000-00000000aaaa");

    // The tick clock: fake milliseconds plus real ones times the speed.
    static inline std::atomic<qint64> fakeTicks{0};
    static inline std::atomic<int> realSpeed{0};
    static inline QElapsedTimer realTimer;
    static inline std::mutex sleepLock;
    // (requests the stand-in had seen, milliseconds) of every sleep.
    static inline std::vector<std::pair<int, int>> sleeps;
    static inline MdlpStandIn *current = nullptr;

    static DateTime Moment(int h, int m, int s = 0) { return dt::EncodeDateTime(2024, 3, 1, h, m, s, 0); }
    static TAppIniFile *ini() { return GetAppIniFile(); }
    static const TestCertificates &certs() { return GetTestCertificates(); }

    void SetUp() override
    {
        SetTimeZone("Europe/Moscow");
        SetProcessFormatSettings(RussianFormatSettings());
        UsePrivateProgramFolder();
        // As at the program's start, the settings file's formats apply (each test alike, not only the first).
        ini()->Load(true);
        DbTest::SetUp();
        port = std::make_shared<TRecordingUiPort>();
        previousPort = SetUiPort(port);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        dm = std::make_unique<TDM>();
        dm->Connect(false);
        dt::SetNowForTests(Moment(10, 0));

        fakeTicks = 1000000;
        realSpeed = 0;
        realTimer.start();
        sleeps.clear();
        SetTickSourceForTests([] { return fakeTicks.load() + realSpeed.load() * realTimer.elapsed(); });
        SetSleepForTests([](int ms) {
            fakeTicks += ms;
            std::lock_guard<std::mutex> g(sleepLock);
            sleeps.emplace_back(current ? int(current->Requests().size()) : 0, ms);
        });

        service = std::make_unique<MdlpStandIn>();
        current = service.get();
        ini()->EraseSection(QStringLiteral("mdlp"));
        ini()->EraseSection(QStringLiteral("marks"));
        ini()->SetMDLPHost(service->Host());
        ini()->SetMDLPCAFile(certs().CAFile);
        ini()->SetMDLPCertStore(certs().StoreFolder);
        QFile::remove(GetProgramDir() + QStringLiteral("DEBUG.flag"));
        QFile::remove(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
        SaveMDLPTokenCache();
        QFile::remove(MDLPTokenCacheFileName());
        InitMarkingClient();
        org = AddOrg(sysId, QStringLiteral("cid"), secret);
        ini()->SetMDLPThumbprint(org, certs().RsaThumbprint);
    }

    void TearDown() override
    {
        DoneMarkingClient();
        QFile::remove(MDLPTokenCacheFileName());
        QFile::remove(GetProgramDir() + QStringLiteral("DEBUG.flag"));
        QFile::remove(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
        current = nullptr;
        service.reset();
        SetTickSourceForTests(nullptr);
        SetSleepForTests(nullptr);
        dt::SetNowForTests(0);
        dm.reset();
        UserProgram()->Clear();
        SetUiPort(previousPort);
        DbTest::TearDown();
        SetTimeZone("Europe/Moscow");
    }

    // An organisation row; a null QString writes NULL, the secret is enciphered as stored.
    qint64 AddOrg(const QString &sys, const QString &clientId, const QString &plainSecret)
    {
        auto v = [](const QString &s) { return s.isNull() ? Variant::null() : Variant(s); };
        const Variant cipher = plainSecret.isNull() ? Variant::null()
                                                    : Variant(EncryptString(plainSecret, ini()->StoredSecretKey()));
        return uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage, mdlp_sys_id, mdlp_client_id, "
                                              "mdlp_client_secret) values ('org', 1, :s, :c, :x) returning id"),
                               {v(sys), v(clientId), cipher}, db())
            .toInt64();
    }

    // The pauses taken: consecutive sleeps between the same two requests summed.
    static std::vector<int> Pauses()
    {
        std::lock_guard<std::mutex> g(sleepLock);
        std::vector<int> out;
        int lastCount = -1;
        for (const auto &[count, ms] : sleeps) {
            if (count != lastCount || out.empty())
                out.push_back(0);
            out.back() += ms;
            lastCount = count;
        }
        return out;
    }
    static void ClearPauses()
    {
        std::lock_guard<std::mutex> g(sleepLock);
        sleeps.clear();
    }

    // A token for the organisation, the requests of the authentication forgotten.
    QString Authenticate(qint64 id = 0)
    {
        QString token;
        MDLPCreateToken(nullptr, token, id ? id : org);
        service->ClearRequests();
        ClearPauses();
        return token;
    }

    // Runs the call and gives the exception's class and message ("" when none was raised).
    template <typename F>
    static std::pair<QString, QString> Raised(F &&call)
    {
        try {
            call();
        } catch (const Exception &e) {
            return {QString::fromLatin1(e.className()), e.message()};
        }
        return {};
    }

    // Runs the openssl tool; its exit code (output into *out when given).
    static int OpenSsl(const QStringList &args, QString *out = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Verifies a base64 detached signature over content with the openssl tool against the test CA.
    static int OpenSslVerify(const QString &base64, const QByteArray &content, QString *out = nullptr)
    {
        const QString dir = certs().Folder;
        const QString sig = dir + QStringLiteral("sig.der");
        const QString data = dir + QStringLiteral("content.bin");
        QFile s(sig), d(data);
        s.open(QIODevice::WriteOnly);
        s.write(QByteArray::fromBase64(base64.toLatin1()));
        s.close();
        d.open(QIODevice::WriteOnly);
        d.write(content);
        d.close();
        return OpenSsl({QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-engine"), QStringLiteral("gost"),
                        QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-binary"), QStringLiteral("-in"),
                        sig, QStringLiteral("-content"), data, QStringLiteral("-CAfile"), certs().CAFile,
                        QStringLiteral("-out"), QStringLiteral("/dev/null")},
                       out);
    }

    static StandInAnswer Answer(int status, const QByteArray &body = QByteArray(), const QByteArray &reason = QByteArray())
    {
        StandInAnswer a;
        a.Status = status;
        a.Body = body;
        a.Reason = reason;
        return a;
    }
};
