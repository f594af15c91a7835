// The program's self-update in the program folder of this test process: a newer or other copy in
// the file catalogue or the shared folder replaces the program file atomically; a copy that
// cannot be written leaves the old program; the download of "<program>.7z" from a 127.0.0.1
// server (resumed, restarted, refused, stopped). A copy is taken only with its signature under the
// key set for the test; the archive comes over https only.
#include "FormatSettings.h"
#include "DateTime.h"
#include "FakeDBFiles.h"
#include "Formatting.h"
#include "HttpStandIn.h"
#include "PrivateProgramFolder.h"
#include "ProgramUpdate.h"
#include "RecordingUiPort.h"
#include "TestTlsCertificates.h"
#include "WebFileDownloader.h"
#include "zvZIPUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// A key pair of the test (P-256): its public key in PEM and signatures made with it.
struct SigningKey
{
    // The struct owns this key and frees it in the destructor, so pass a SigningKey by reference,
    // as testKey() does: a copy would free the same key a second time.
    EVP_PKEY *Key = nullptr;
    SigningKey() { Key = EVP_EC_gen("P-256"); }
    ~SigningKey() { EVP_PKEY_free(Key); }
    QByteArray PublicPem() const
    {
        BIO *b = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(b, Key);
        char *data = nullptr;
        // BIO_get_mem_data hands out a pointer into the BIO's own buffer, so the bytes must be
        // copied into the QByteArray before BIO_free.
        const long n = BIO_get_mem_data(b, &data);
        QByteArray out(data, int(n));
        BIO_free(b);
        return out;
    }
    // One-shot ECDSA signature over SHA-256, made in two calls: the first, with a null buffer,
    // tells the largest possible size, the second writes the signature.
    QByteArray Sign(const QByteArray &data) const
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t len = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, Key);
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        QByteArray sig(int(len), Qt::Uninitialized);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        // The DER form of an ECDSA signature varies in length, so the second call can write fewer
        // bytes than the first one announced. Without the cut, stray bytes would stay at the end.
        sig.resize(int(len));
        return sig;
    }
};

// One key for the whole process, made at the first call. SetUp sets its public half again and
// again, and signatures made before a repeated SetUp still fit it.
const SigningKey &testKey()
{
    static SigningKey k;
    return k;
}

// Must return void because it uses ASSERT_TRUE, and a failure leaves this helper alone: the
// calling test is marked as failed but goes on. The file is closed on return, so a setDate after
// it has the last word on the date.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }

// The signed list of a copy: a file name, a version, the SHA-256 of the program and of each plugin.
QByteArray manifestFor(const QByteArray &program, const QString &version, const QList<QPair<QString, QByteArray>> &plugins = {},
                       const QString &file = QStringLiteral("vexlager"))
{
    // The program and plugin bytes are used for their hashes alone. A caller may therefore hash
    // other bytes than it stores, which is how a list that does not fit its copy is made.
    TUpdateManifest m;
    m.File = file;
    m.Version = version;
    m.Sha256 = sha256(program);
    for (const auto &[name, data] : plugins)
        m.Plugins.append({name, sha256(data)});
    return MakeUpdateManifest(m);
}

// The lengths differ on purpose of the size comparison: 24 bytes for the old program, 41 for the
// new one. Keep them different, or the cases with compareSize lose their meaning.
const QByteArray kOldProgram = "old program, version one";
const QByteArray kNewProgram = "new program, version two, a little longer";

DateTime dateOf(const QString &path) { return dt::FromQDateTime(QFileInfo(path).lastModified()); }

// Call it after the last write to the file, since writing moves the modification time to now.
// ReadWrite gives the open handle that setFileTime needs and, unlike WriteOnly, keeps the
// contents.
void setDate(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// Fixture with an installed program of version 1.4 and a fixed date, an in-memory catalogue and a
// port that records messages and answers questions. Table tests call TearDown and SetUp themselves
// before each case; this renews the program folder, the key and the version, but not FFiles and
// FPort, which live as long as the test object and have to be cleared by the case where it
// matters.
class core_ProgramUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The download record keeps dates as the settings' formats write them.
        SetProcessFormatSettings(RussianFormatSettings());
        FFolder = UsePrivateProgramFolder();
        FProgram = GetProgramFilePath();
        // Has to run before the program file is written: it removes every name that begins with
        // "vexlager" except the ini file, so the program would go too.
        cleanFolder();
        QFile f(FProgram);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kOldProgram);
        f.close();
        // The owner's execute bit is set here so that a test can see whether it survives the
        // replacement.
        QFile::setPermissions(FProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // A fixed date, so that the cases can place a copy before or after the program with
        // addDays instead of depending on the clock.
        FProgramDate = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));
        // Done after the write and the close, which would otherwise leave the current time on the
        // file.
        setDate(FProgram, FProgramDate);
        // The port in force before the test is kept and put back in TearDown.
        FPrev = SetUiPort(FPort);
        SetProgramUpdatePublicKey(testKey().PublicPem());
        // The installed version that signed lists are measured against; the default list of
        // storeCopy and putShared says 2.0 and so counts as newer.
        SetProgramVersion(QStringLiteral("1.4"));
    }
    void TearDown() override
    {
        // Version, key and UI port are set for the whole process, so they are reset here and do
        // not reach the tests that run later.
        SetProgramVersion(QString());
        SetProgramUpdatePublicKey(QByteArray());
        SetUiPort(FPrev);
        cleanFolder();
    }
    // Set-aside copies and leftovers of earlier cases.
    void cleanFolder()
    {
        // The list is complete before the loop starts, so removing entries on the way does not
        // disturb it. Folders are included because one test puts a folder at the place of the
        // ".new" file. Plugins begin with "lib" and are not matched: tests that install them
        // remove them on their own.
        QDir dir(FFolder);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            if (fi.fileName().startsWith(QStringLiteral("vexlager")) && fi.fileName() != QStringLiteral("vexlager.ini")) {
                if (fi.isDir())
                    QDir(fi.filePath()).removeRecursively();
                else
                    QFile::remove(fi.filePath());
            }
    }
    // The catalogue copy "exe\vexlager" with the given bytes and date, its signed list
    // ("exe\vexlager.manifest", version 2.0 unless given) and the list's signature
    // ("exe\vexlager.manifest.sig"; none when signature is null), and plugins beside it.
    void storeCopy(const QByteArray &data, const QDateTime &when, const QByteArray &signature = QByteArray("sign"),
                   const QByteArray &manifest = QByteArray(), const QList<QPair<QString, QByteArray>> &plugins = {})
    {
        // Entries are keyed by the upper-cased checked name; code that looks into Files directly
        // must build its key the same way.
        auto put = [&](const QString &n, const QByteArray &bytes) {
            const QString name = FFiles.DBFileCheckName(QStringLiteral("exe\\") + n);
            FFiles.Files[name.toUpper()] = FakeDBFiles::File{name, bytes, dt::FromQDateTime(when)};
        };
        put(QStringLiteral("vexlager"), data);
        // Null, not merely empty, means "make a list that fits the data". A list passed in is
        // stored as it is, even when it does not match the program or the plugins.
        const QByteArray list = manifest.isNull() ? manifestFor(data, QStringLiteral("2.0"), plugins) : manifest;
        put(QStringLiteral("vexlager.manifest"), list);
        // Drops the signature of an earlier call; otherwise a null signature would leave the old
        // one in place and the case "no signature" would not be tested.
        FFiles.Files.remove(FFiles.DBFileCheckName(QStringLiteral("exe\\vexlager.manifest.sig")).toUpper());
        // The bytes "sign" are a marker asking for a real signature by the test key; other bytes,
        // such as "xx", are stored as the signature itself. What is signed is the list, and the
        // program is covered through its SHA-256 in that list.
        if (!signature.isNull())
            put(QStringLiteral("vexlager.manifest.sig"), signature == "sign" ? testKey().Sign(list) : signature);
        // Plugins are stored whether or not the list names them, so a plugin unknown to the list
        // can be put beside the copy.
        for (const auto &[n, bytes] : plugins)
            put(n, bytes);
    }
    // The same in a shared folder (the copy with the given date).
    static void putShared(const QString &folder, const QByteArray &data, const QDateTime &when,
                          const QByteArray &signature = QByteArray("sign"), const QByteArray &manifest = QByteArray(),
                          const QList<QPair<QString, QByteArray>> &plugins = {})
    {
        // The folder must end with a slash, because the file names are appended to it directly.
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("vexlager"), data);
        // The date follows the write for the reason given at setDate. The list and signature
        // written below keep the current time; the cases vary the date of the program copy alone.
        setDate(folder + QStringLiteral("vexlager"), when);
        const QByteArray list = manifest.isNull() ? manifestFor(data, QStringLiteral("2.0"), plugins) : manifest;
        writeFile(folder + QStringLiteral("vexlager.manifest"), list);
        QFile::remove(folder + QStringLiteral("vexlager.manifest.sig"));
        if (!signature.isNull())
            writeFile(folder + QStringLiteral("vexlager.manifest.sig"), signature == "sign" ? testKey().Sign(list) : signature);
        for (const auto &[n, bytes] : plugins)
            writeFile(folder + n, bytes);
    }
    QStringList setAside() const
    {
        // Counts files of the program folder that begin with "vexlager", apart from the program
        // and its ini file: the kept old program, but also a left-over "vexlager.new". Folders are
        // not counted.
        QStringList out;
        for (const QString &n : QDir(FFolder).entryList(QDir::Files))
            if (n.startsWith(QStringLiteral("vexlager")) && n != QStringLiteral("vexlager") && n != QStringLiteral("vexlager.ini"))
                out << n;
        return out;
    }
    QByteArray program() const
    {
        // A program file that is missing or cannot be read gives an empty array, which equals
        // neither test program, so the comparison in the test fails.
        QFile f(FProgram);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList alerts(TMsgDlgType kind) const
    {
        // Each alert becomes "header | text". With an empty header the string begins with " | ",
        // as the check for "Обновление не требуется" expects.
        QStringList out;
        for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
            if (r.HintType == kind)
                out << r.Header + QStringLiteral(" | ") + r.Text;
        return out;
    }

    QString FFolder, FProgram;
    QDateTime FProgramDate;
    // The catalogue is held in memory and is empty at the start of a test; storeCopy fills it.
    FakeDBFiles FFiles;
    // Made once per test object, so records and unused answers pile up over several calls in a
    // test until Clear is called.
    std::shared_ptr<TRecordingUiPort> FPort = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> FPrev;
};


TEST_F(core_ProgramUpdate, ANewerCatalogueCopyReplacesTheProgramAndTheOldOneIsSetAside)
{
    storeCopy(kNewProgram, FProgramDate.addDays(1));
    FPort->PushAnswer(2); // declined: nothing changes
    EXPECT_FALSE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), QString(), true, false));
    EXPECT_EQ(program(), kOldProgram);
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm)[0].Text.startsWith(
        QStringLiteral("В файловом каталоге базы данных обнаружена версия программы с более свежей датой:\r")));

    // Answer 1 accepts where 2 declined. The copy was left in the catalogue by the refusal, so the
    // same offer comes again.
    FPort->PushAnswer(1);
    EXPECT_TRUE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), QString(), true, false));
    EXPECT_EQ(program(), kNewProgram);
    EXPECT_TRUE(QFileInfo(FProgram).permissions() & QFile::ExeOwner) << "the executable bit is kept";
    // Exactly one extra file may remain: the old program under another name. A forgotten ".new"
    // file would make it two.
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    QFile old(FFolder + QLatin1Char('/') + aside[0]);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), kOldProgram);
    const QList<UiRecord> messages = FPort->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Файл программы обновлен, перезагрузите программу"));
    EXPECT_EQ(messages[0].Caption, QStringLiteral("!"));
    // The copy's date went with it: the next start sees nothing newer.
    EXPECT_FALSE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), QString(), true, false));
}

TEST_F(core_ProgramUpdate, ACopyThatCannotBeWrittenLeavesTheOldProgram)
{
    storeCopy(kNewProgram, FProgramDate.addDays(1));
    // The new file's place beside the program is taken by a folder that cannot be removed.
    ASSERT_TRUE(QDir().mkpath(FProgram + QStringLiteral(".new/inside")));
    // The folder at the ".new" place has a child, so it cannot be deleted like a file or an empty
    // folder. The new program then has nowhere to be written, and the update has to stop before it
    // touches the old one.
    EXPECT_FALSE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), QString(), false, false));
    EXPECT_EQ(program(), kOldProgram);
    // The blocking folder itself does not count here, since setAside looks at files alone.
    EXPECT_TRUE(setAside().isEmpty());
    const QStringList errors = alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось обновить программу | "))) << errors[0].toStdString();
}

// By default the date decides. With compareSize an older copy is taken as well if its size
// differs, which is the state after a download. The lists say 2.0, so the version does not stand
// in the way in these cases.
TEST_F(core_ProgramUpdate, TheCopyIsChosenByDateOrWithCompareSizeBySize)
{
    struct Case
    {
        const char *name;
        bool inStore;        // else in the shared folder
        int days;            // the copy's date against the program's
        QByteArray data;
        // Example with a copy one day older: 41 bytes against 24 is left alone when this is false
        // and taken when it is true; 24 bytes of 'x' against 24 is left alone even when it is
        // true.
        bool compareSize;
        bool replaced;
    };
    const Case cases[] = {
        {"store: older, another size, at start", true, -1, kNewProgram, false, false},
        {"store: older, another size, after a download", true, -1, kNewProgram, true, true},
        {"store: older, same size", true, -1, QByteArray(kOldProgram.size(), 'x'), true, false},
        {"shared: newer", false, 1, kNewProgram, false, true},
        {"shared: older, another size, at start", false, -1, kNewProgram, false, false},
        {"shared: older, another size, after a download", false, -1, kNewProgram, true, true},
    };
    QTemporaryDir shared;
    const QString sharedExe = shared.path() + QStringLiteral("/exe/");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once and will run TearDown after the body, so this order
        // keeps the calls paired. It also restores the old program that the previous case may have
        // replaced.
        TearDown();
        SetUp();
        // SetUp does not empty the catalogue. A copy left by a store case would take precedence
        // over the shared one and spoil the cases that follow.
        FFiles.Files.clear();
        QDir(sharedExe).removeRecursively();
        if (c.inStore) {
            storeCopy(c.data, FProgramDate.addDays(c.days));
        } else {
            putShared(sharedExe, c.data, FProgramDate.addDays(c.days));
        }
        // The catalogue is passed in the shared cases too, but empty, so the search goes on to the
        // shared folder.
        EXPECT_EQ(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), sharedExe, false, c.compareSize), c.replaced);
        EXPECT_EQ(program(), c.replaced ? c.data : kOldProgram);
        EXPECT_EQ(setAside().size(), c.replaced ? 1 : 0);
    }
}

TEST_F(core_ProgramUpdate, TheSharedCopyIsIgnoredWhenTheCatalogueHasOneOrTheProgramRunsFromIt)
{
    QTemporaryDir shared;
    const QString sharedExe = shared.path() + QStringLiteral("/exe/");
    QDir().mkpath(sharedExe);
    QFile f(sharedExe + QStringLiteral("vexlager"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kNewProgram);
    f.close();
    setDate(f.fileName(), FProgramDate.addDays(5));
    // The catalogue copy is a day older than the program and is not taken, yet its presence is
    // enough to keep the shared copy, five days newer, from being considered.
    storeCopy(kOldProgram, FProgramDate.addDays(-1));
    EXPECT_FALSE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), sharedExe, false, false));
    // The program's own folder as the shared one: the copy is the program itself.
    EXPECT_FALSE(CheckProgramUpdate(nullptr, QStringLiteral("exe\\"), FFolder + QLatin1Char('/'), false, true));
    // Covers both calls above. The second one passes no catalogue and turns compareSize on, so
    // nothing but the program's own file was there to be compared.
    EXPECT_EQ(program(), kOldProgram);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
}

// The signed list decides: only a newer version of this program, with every plugin it names and
// none it does not, is installed; everything else is refused and leaves every file as it was.
TEST_F(core_ProgramUpdate, OnlyANewerSignedListInstallsTheProgramAndItsPlugins)
{
    auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray web = "web plugin of version two", sound = "sound plugin of version two";
    const QByteArray oldWeb = "web plugin of version one";
    const QList<QPair<QString, QByteArray>> both{{QStringLiteral("libvexlager_web.so"), web},
                                                 {QStringLiteral("libvexlager_sound.so"), sound}};
    const QList<QPair<QString, QByteArray>> webOnly{{QStringLiteral("libvexlager_web.so"), web}};
    QTemporaryDir shared;
    const QString sharedExe = shared.path() + QStringLiteral("/exe/");
    struct Case
    {
        const char *name;
        QString version;        // in the signed list
        QString file;           // the list's file name
        // Hashed into the list, while the stored copy is kNewProgram in every case. With
        // kNewProgram + "?" the hash differs and the copy must be refused although the list is
        // properly signed.
        QByteArray listedData;  // the program the list's SHA-256 is of
        // Both plugins are put beside the copy in every case; this flag shortens the list, not the
        // set of files.
        bool extraPlugin;       // the sound plugin lies beside the copy but the list names only the web one
        int days;               // the copy's date against the program's
        bool compareSize;
        // Also the expected result: null means that CheckProgramUpdate returns true, otherwise it
        // is the exact text of the one alert.
        const char *refusal;    // null: installed
    };
    // Versions are compared part by part: 1.4.1 is newer than 1.4, while 1.3.9 is older although
    // it has more parts. In the 1.0 case the copy is a day older and is picked by its size, and
    // the version check still has to stop it.
    const Case cases[] = {
        {"newer version", "2.0", "vexlager", kNewProgram, false, 1, false, nullptr},
        {"newer in the third part", "1.4.1", "vexlager", kNewProgram, false, 1, false, nullptr},
        {"the same version", "1.4", "vexlager", kNewProgram, false, 1, false, "Обновление отклонено: версия 1.4 не новее установленной 1.4"},
        {"an older signed program with a newer date", "1.3.9", "vexlager", kNewProgram, false, 1, false,
         "Обновление отклонено: версия 1.3.9 не новее установленной 1.4"},
        {"an older signed program of another size, after a download", "1.0", "vexlager", kNewProgram, false, -1, true,
         "Обновление отклонено: версия 1.0 не новее установленной 1.4"},
        {"a list naming another file", "2.0", "vexctl", kNewProgram, false, 1, false,
         "Обновление программы отклонено: список обновления подписан для файла vexctl, а не для vexlager"},
        {"a plugin not in the list", "2.0", "vexlager", kNewProgram, true, 1, false,
         "Обновление программы отклонено: модуль libvexlager_sound.so не указан в подписанном списке обновления"},
        {"a program other than the listed one", "2.0", "vexlager", kNewProgram + "?", false, 1, false,
         "Обновление программы отклонено: файл vexlager отличается от подписанного списка обновления (SHA-256)"},
    };
    // The eight cases run for both sources, so the catalogue and the shared folder must give the
    // same results and the same texts.
    for (const bool inStore : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(inStore ? "catalogue: " : "shared: ") + c.name);
            TearDown();
            SetUp();
            FFiles.Files.clear();
            // The check for exactly one error needs an empty record; alerts of the previous case
            // would be counted as well.
            FPort->Clear();
            QDir(sharedExe).removeRecursively();
            // The folder starts with an old web plugin and no sound plugin. A success must
            // therefore replace one file and create the other, and a refusal must do neither.
            writeFile(FFolder + QStringLiteral("/libvexlager_web.so"), oldWeb);
            QFile::remove(FFolder + QStringLiteral("/libvexlager_sound.so"));
            const QByteArray list = manifestFor(c.listedData, c.version, c.extraPlugin ? webOnly : both, c.file);
            if (inStore)
                storeCopy(kNewProgram, FProgramDate.addDays(c.days), QByteArray("sign"), list, both);
            else
                putShared(sharedExe, kNewProgram, FProgramDate.addDays(c.days), QByteArray("sign"), list, both);
            // A null catalogue sends the check to the shared folder; in the catalogue runs that
            // folder has just been removed.
            const bool replaced = CheckProgramUpdate(inStore ? &FFiles : nullptr, QStringLiteral("exe\\"), sharedExe, false, c.compareSize);
            EXPECT_EQ(replaced, c.refusal == nullptr);
            if (!c.refusal) {
                EXPECT_EQ(program(), kNewProgram);
                EXPECT_EQ(readAll(FFolder + QStringLiteral("/libvexlager_web.so")), web);
                EXPECT_EQ(readAll(FFolder + QStringLiteral("/libvexlager_sound.so")), sound);
                EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(u'\n').toStdString();
                continue;
            }
            EXPECT_EQ(program(), kOldProgram);
            EXPECT_EQ(readAll(FFolder + QStringLiteral("/libvexlager_web.so")), oldWeb);
            EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("/libvexlager_sound.so")));
            EXPECT_TRUE(setAside().isEmpty());
            // A refusal may leave no new files waiting beside the program, neither of the program
            // nor of a plugin.
            EXPECT_TRUE(QDir(FFolder).entryList({QStringLiteral("*.new")}, QDir::Files).isEmpty());
            const QStringList errors = alerts(mtError);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0], QStringLiteral("Не удалось обновить программу | ") + QString::fromUtf8(c.refusal));
        }
    // cleanFolder does not match these names, so without the removal the plugins would stay in the
    // program folder for later tests.
    QFile::remove(FFolder + QStringLiteral("/libvexlager_web.so"));
    QFile::remove(FFolder + QStringLiteral("/libvexlager_sound.so"));
}

// A copy in the shared folder that is a link to a signed program elsewhere is not taken.
TEST_F(core_ProgramUpdate, ASharedCopyThatIsALinkIsRefused)
{
    QTemporaryDir shared;
    const QString sharedExe = shared.path() + QStringLiteral("/exe/");
    // Starts from a complete, signed and newer copy that would be taken. The program is then moved
    // away and linked back, so the link is the one thing that can cause the refusal.
    putShared(sharedExe, kNewProgram, FProgramDate.addDays(1));
    const QString elsewhere = shared.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QFile::rename(sharedExe + QStringLiteral("vexlager"), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, sharedExe + QStringLiteral("vexlager")));
    EXPECT_FALSE(CheckProgramUpdate(nullptr, QStringLiteral("exe\\"), sharedExe, false, false));
    EXPECT_EQ(program(), kOldProgram);
    EXPECT_EQ(alerts(mtError).size(), 1);
}

// ---- downloads

namespace {

// A file of the test's server: HEAD gives size and date, the range 1-1 tells whether ranges are
// answered, GET sends the file or the asked range, the first GET may stall after some bytes.
struct UpdateServer
{
    QByteArray Data;
    // Data and Modified are read anew for every request, so a test can change them between two
    // downloads from the same server.
    QDateTime Modified;
    bool Ranges = true;
    // A count of bytes, with -1 for no stall. The value is used up by the first GET.
    std::atomic<qint64> StallFirstGetAfter{-1};
    // Declared last because its handler reads the members above through this: they are built
    // before the server and destroyed after it.
    HttpStandIn Http;

    // tls: https with the test certificates
    explicit UpdateServer(bool tls = false)
        : Http([this](const HttpStandInRequest &r) { return answer(r); }, tls ? GetTestTlsCertificates().ServerCert : QString(),
               tls ? GetTestTlsCertificates().ServerKey : QString())
    {
    }

    HttpStandInAnswer answer(const HttpStandInRequest &r)
    {
        HttpStandInAnswer a;
        // HTTP dates are in GMT, so the local date is converted to UTC before it is written out.
        a.Headers << qMakePair(QByteArray("Last-Modified"),
                               Modified.toUTC().toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1());
        const QByteArray range = r.Header("Range");
        // Both ends are inclusive, as in the Range header, which is why the length below is to -
        // from + 1.
        qint64 from = 0, to = Data.size() - 1;
        // "bytes=40000-" on 100000 bytes splits into "40000" and an empty end: from is 40000, to
        // stays 99999, and the body has 60000 bytes. With Ranges off the header is ignored and the
        // whole file goes out with the default status.
        if (Ranges && range.startsWith("bytes=")) {
            const QList<QByteArray> ends = range.mid(6).split('-');
            from = ends.value(0).toLongLong();
            if (!ends.value(1).isEmpty())
                to = ends.value(1).toLongLong();
            a.Status = 206;
            a.Reason = "Partial Content";
        }
        a.Body = Data.mid(from, to - from + 1);
        if (r.Method == "GET") {
            // exchange reads the value and resets it to -1 in one step, so one GET stalls and the
            // next attempt gets through. A HEAD request does not use it up.
            const qint64 stall = StallFirstGetAfter.exchange(-1);
            if (stall >= 0)
                a.StallAfter = stall;
        }
        return a;
    }
};

QByteArray makeData(int size)
{
    // Each byte depends on its offset, and i / 256 shifts the pattern from one block to the next:
    // byte 0 is 0, byte 256 is 1. A part joined at a wrong place therefore shows up in the
    // comparison, which a constant fill would hide.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 256) & 0xff);
    return b;
}

QString uniqueTarget(const QTemporaryDir &dir)
{
    // A fresh name for every download, so a file left by another one is not mistaken for its
    // result.
    return dir.path() + QStringLiteral("/dl_") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".bin");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the GET requests whose range starts at the given place. Pass the dash too: "40000-" does
// not match a range from 400001. An empty string counts each GET with a byte range.
int getsWithRange(const HttpStandIn &http, const QByteArray &from)
{
    int n = 0;
    for (const HttpStandInRequest &r : http.Requests())
        n += r.Method == "GET" && r.Header("Range").startsWith("bytes=" + from) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(core_ProgramUpdate, ADownloadCutAt40PercentResumesWithRangesAndRestartsWithout)
{
    QTemporaryDir dir;
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "ranges answered" : "no ranges");
        UpdateServer server;
        server.Data = makeData(100000);
        server.Modified = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0));
        server.Ranges = ranges;
        // The server goes silent after 40000 of the 100000 bytes, which stands for the cut
        // connection.
        server.StallFirstGetAfter = 40000;
        const QString target = uniqueTarget(dir);
        TWebFileDownloader d(server.Http.Url(QStringLiteral("/upd/file.bin")), false, target);
        // Kept short because the client has to wait out this time before it notices the stall.
        d.ReadTimeoutMs = 1000;
        if (ranges) {
            // The read time-out asks whether to go on; the rest comes as a range.
            FPort->PushAnswer(1);
            EXPECT_TRUE(d.GetFile());
            EXPECT_EQ(getsWithRange(server.Http, "40000-"), 1);
        } else {
            // Without ranges the rest cannot be asked for, so the short file is refused by its
            // size with an exception, not with a false result.
            try {
                d.GetFile();
                ADD_FAILURE() << "a cut transfer without ranges must fail";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Полученный файл отличается по размеру от оригинала (40000, оригинал: 100000). Копирование невозможно"));
            }
            // The partial data stays under its temporary name and the target does not appear. The
            // stall is used up by now, so the next GetFile receives all 100000 bytes.
            EXPECT_TRUE(QFileInfo::exists(d.LocalSaveFile()));
            EXPECT_FALSE(QFileInfo::exists(target));
            // The next attempt starts anew.
            EXPECT_TRUE(d.GetFile());
            EXPECT_EQ(getsWithRange(server.Http, ""), 0);
        }
        EXPECT_EQ(readAll(target), server.Data);
        EXPECT_FALSE(QFileInfo::exists(d.LocalSaveFile()));
        // A DateTime counts in days, so 1.0 / 86400 allows a difference of one second.
        EXPECT_NEAR(dateOf(target), dt::FromQDateTime(server.Modified), 1.0 / 86400) << "the remote date";
    }
}

TEST_F(core_ProgramUpdate, AStoppedDownloadKeepsItsTemporaryFileForTheNextAttempt)
{
    QTemporaryDir dir;
    UpdateServer server;
    server.Data = makeData(300000);
    server.Modified = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0));
    // The stall falls where the progress handler stops. The remaining 200000 bytes cannot arrive
    // before the stop, so the download is sure to be unfinished.
    server.StallFirstGetAfter = 100000;
    const QString target = uniqueTarget(dir);
    TWebFileDownloader d(server.Http.Url(QStringLiteral("/upd/file.bin")), false, target);
    // Longer than the stop needs, so the handler ends the download before a read time-out can put
    // its question.
    d.ReadTimeoutMs = 5000;
    // Lets the transfer go on below 100000 bytes and clears go from there on, which makes GetFile
    // return false instead of throwing.
    d.OnDownloadProgress = [](QObject *, qint64 toDo, qint64 done, bool &go) {
        EXPECT_EQ(toDo, 300000);
        go = done < 100000;
    };
    EXPECT_FALSE(d.GetFile());
    EXPECT_TRUE(QFileInfo::exists(d.LocalSaveFile()));
    EXPECT_FALSE(QFileInfo::exists(target));
    // Continued from where it stopped.
    const qint64 kept = QFileInfo(d.LocalSaveFile()).size();
    EXPECT_GT(kept, 0);
    // The handler must go before the second attempt, or it would stop the download again as soon
    // as 100000 bytes are there.
    d.OnDownloadProgress = nullptr;
    EXPECT_TRUE(d.GetFile());
    // The range has to begin at the size found on disk; any other start would leave a gap or
    // repeat bytes in the file.
    EXPECT_EQ(getsWithRange(server.Http, QByteArray::number(kept) + "-"), 1);
    EXPECT_EQ(readAll(target), server.Data);
}

TEST_F(core_ProgramUpdate, TheUpdateArchiveIsDownloadedUnpackedInMemoryAndTaken)
{
    QTemporaryDir dir;
    // "<program>.7z" holding the new program file and its signature, over https.
    const QString packDir = dir.path() + QStringLiteral("/pack");
    QDir().mkpath(packDir);
    const QByteArray plugin = "the browser plugin built with version two";
    const QList<QPair<QString, QByteArray>> plugins{{QStringLiteral("libvexlager_web.so"), plugin}};
    const QByteArray list = manifestFor(kNewProgram, QStringLiteral("2.0"), plugins);
    writeFile(packDir + QStringLiteral("/vexlager"), kNewProgram);
    writeFile(packDir + QStringLiteral("/vexlager.manifest"), list);
    writeFile(packDir + QStringLiteral("/vexlager.manifest.sig"), testKey().Sign(list));
    writeFile(packDir + QStringLiteral("/libvexlager_web.so"), plugin);
    EXPECT_EQ(UpdateArchiveName(), QStringLiteral("vexlager.7z"));
    const QString archive = dir.path() + QStringLiteral("/vexlager.7z");
    // Used again for the last archive of this test, after the program file in the pack folder has
    // been changed.
    const QStringList packed{packDir + QStringLiteral("/vexlager"), packDir + QStringLiteral("/vexlager.manifest"),
                             packDir + QStringLiteral("/vexlager.manifest.sig"), packDir + QStringLiteral("/libvexlager_web.so")};
    SevenZipPack(archive, packed, packDir);
    // The server uses the test certificate, so the downloads below pass the matching CA file for
    // the client to accept it.
    UpdateServer server(true);
    server.Data = readAll(archive);
    ASSERT_FALSE(server.Data.isEmpty());
    const QString url = server.Http.Url(QStringLiteral("/upd/"));
    const QString ca = GetTestTlsCertificates().CAFile;

    // One minute newer than the catalogue copy: nothing to do.
    storeCopy(kOldProgram, FProgramDate);
    // Sixty seconds are too little to count as an update, although the archive's date is later
    // than that of the catalogue copy and the program.
    server.Modified = FProgramDate.addSecs(60);
    EXPECT_FALSE(DownloadUpdateArchive(url, &FFiles, QStringLiteral("exe\\"), QString(), ca));
    EXPECT_EQ(alerts(mtInformation), QStringList{QStringLiteral(" | Обновление не требуется")});
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());

    // A day newer: asked, downloaded, stored in the catalogue and taken without a question.
    FPort->Clear();
    server.Modified = FProgramDate.addDays(1);
    // One answer for one question: the single Confirm record checked below shows that the
    // installation after the download asks nothing more.
    FPort->PushAnswer(1);
    EXPECT_TRUE(DownloadUpdateArchive(url, &FFiles, QStringLiteral("exe\\"), QString(), ca));
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    // In this format mm is the month and nn the minutes. The expected text goes through the same
    // FormatDateTime, under the process settings made in SetUp.
    const QString format = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text,
              QStringLiteral("Обнаружен архив с обновлением от ") + FormatDateTime(format, dt::FromQDateTime(FProgramDate.addDays(1)))
                  + QStringLiteral("\rТекущая версия от ") + FormatDateTime(format, dt::FromQDateTime(FProgramDate))
                  + QStringLiteral("\rСкачать и обновить?"));
    EXPECT_EQ(program(), kNewProgram);
    EXPECT_EQ(readAll(FFolder + QStringLiteral("/libvexlager_web.so")), plugin) << "the plugin goes with the program";
    // The downloaded files must reach the catalogue as well as the program folder; here the old
    // copy stored above has been replaced.
    EXPECT_EQ(FFiles.Files.value(FFiles.DBFileCheckName(QStringLiteral("exe\\vexlager")).toUpper()).Data, kNewProgram);
    EXPECT_EQ(FFiles.Files.value(FFiles.DBFileCheckName(QStringLiteral("exe\\libvexlager_web.so")).toUpper()).Data, plugin);
    EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(u'\n').toStdString();
    QFile::remove(FFolder + QStringLiteral("/libvexlager_web.so"));
    for (const HttpStandInRequest &r : server.Http.Requests())
        EXPECT_EQ(r.Target, QByteArray("/upd/vexlager.7z"));

    // An archive without the program file: an error, nothing replaced.
    FPort->Clear();
    {
        QFile f(packDir + QStringLiteral("/readme.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no program here");
    }
    // Removed first, so that the new archive holds just the files packed now.
    QFile::remove(archive);
    SevenZipPack(archive, {packDir + QStringLiteral("/readme.txt")}, packDir);
    server.Data = readAll(archive);
    // Ahead of the clock, so the archive counts as newer whatever date the update above has left
    // on the program and the catalogue copy.
    server.Modified = QDateTime::currentDateTime().addDays(3);
    FPort->PushAnswer(1);
    EXPECT_FALSE(DownloadUpdateArchive(url, &FFiles, QStringLiteral("exe\\"), QString(), ca));
    const QStringList errors = alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    // The address in this message ends with the program's name, without ".7z".
    EXPECT_TRUE(errors[0].contains(QStringLiteral("При попытке скачать обновление '") + url + QStringLiteral("vexlager' произошла ошибка!")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Сообщение системы: Не найден распакованный из архива исполняемый модуль, обратитесь в техподдержку")));
    EXPECT_EQ(program(), kNewProgram);

    // An archive whose program is not the one its signed list names: refused, the catalogue
    // keeps its copy and the program stays (in the one test that downloads, so that no two
    // downloads of the program's archive run at once).
    FPort->Clear();
    // One byte is added to the program while the list and its signature in the pack folder stay as
    // they were. The signature still fits the list, so the refusal has to come from the SHA-256.
    writeFile(packDir + QStringLiteral("/vexlager"), kNewProgram + "!");
    QFile::remove(archive);
    SevenZipPack(archive, packed, packDir);
    server.Data = readAll(archive);
    server.Modified = QDateTime::currentDateTime().addDays(4);
    // Taken before the attempt and compared after it: a refused archive must not have replaced the
    // catalogue copy on its way.
    const QByteArray stored = FFiles.Files.value(FFiles.DBFileCheckName(QStringLiteral("exe\\vexlager")).toUpper()).Data;
    FPort->PushAnswer(1);
    EXPECT_FALSE(DownloadUpdateArchive(url, &FFiles, QStringLiteral("exe\\"), QString(), ca));
    EXPECT_EQ(program(), kNewProgram);
    EXPECT_EQ(FFiles.Files.value(FFiles.DBFileCheckName(QStringLiteral("exe\\vexlager")).toUpper()).Data, stored);
    ASSERT_EQ(alerts(mtError).size(), 1);
    EXPECT_TRUE(alerts(mtError)[0].contains(QStringLiteral("отличается от подписанного списка обновления (SHA-256)")))
        << alerts(mtError)[0].toStdString();
}

// A copy without a valid signature under the build's key, or a download over plain http, is
// refused: the program file stays byte for byte, the catalogue keeps what it had.
TEST_F(core_ProgramUpdate, UnsignedCopiesAndPlainDownloadsAreRefused)
{
    QTemporaryDir shared;
    const QString sharedExe = shared.path() + QStringLiteral("/exe/");
    // Made with the right key but over other bytes, so it shows that the signature is tied to the
    // list and not merely to the key.
    const QByteArray otherSignature = testKey().Sign("another program");
    struct Case
    {
        const char *name;
        bool inStore;
        QByteArray signature; // null: none
        // False empties the public key for the case; the copy itself is then newer and properly
        // signed, and still must be refused.
        bool key;
        const char *refusal;
    };
    const Case cases[] = {
        {"catalogue, no signature", true, QByteArray(), true, "не найдена подпись списка обновления"},
        {"catalogue, signature of another file", true, otherSignature, true, "подпись списка обновления не прошла проверку"},
        {"catalogue, damaged signature", true, QByteArray("xx"), true, "подпись списка обновления не прошла проверку"},
        {"catalogue, signed, no key in the build", true, QByteArray("sign"), false, "в этой сборке программы не задан ключ для проверки подписи"},
        {"shared, no signature", false, QByteArray(), true, "не найдена подпись списка обновления"},
        {"shared, signature of another file", false, otherSignature, true, "подпись списка обновления не прошла проверку"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FFiles.Files.clear();
        FPort->Clear();
        QDir(sharedExe).removeRecursively();
        // Must follow SetUp, which sets the key again.
        if (!c.key)
            SetProgramUpdatePublicKey(QByteArray());
        if (c.inStore) {
            storeCopy(kNewProgram, FProgramDate.addDays(1), c.signature);
        } else {
            putShared(sharedExe, kNewProgram, FProgramDate.addDays(1), c.signature);
        }
        EXPECT_FALSE(CheckProgramUpdate(&FFiles, QStringLiteral("exe\\"), sharedExe, false, false));
        EXPECT_EQ(program(), kOldProgram);
        EXPECT_TRUE(setAside().isEmpty());
        // A refusal for the signature may not leave a new program file beside the old one.
        EXPECT_FALSE(QFileInfo::exists(FProgram + QStringLiteral(".new")));
        const QStringList errors = alerts(mtError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось обновить программу | Обновление программы отклонено: ")
                                         + QString::fromUtf8(c.refusal)))
            << errors[0].toStdString();
    }

    // Over plain http nothing is asked for at all.
    TearDown();
    SetUp();
    FPort->Clear();
    UpdateServer plain;
    // The offered date is a day newer than the program, so a client that did ask would find an
    // update here. The empty request list shows that the address is refused before the server is
    // contacted.
    plain.Modified = FProgramDate.addDays(1);
    EXPECT_FALSE(DownloadUpdateArchive(plain.Http.Url(QStringLiteral("/upd/")), &FFiles, QStringLiteral("exe\\"), QString()));
    EXPECT_TRUE(plain.Http.Requests().empty());
    ASSERT_EQ(alerts(mtError).size(), 1);
    EXPECT_TRUE(alerts(mtError)[0].contains(QStringLiteral("только по защищенному протоколу (https)")));
}
