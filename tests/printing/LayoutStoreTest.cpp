// Layouts saved into and restored from the database file catalogue of a real database.
#include "DbFilesStore.h"
#include "FormatSettings.h"
#include "LayoutFormat.h"
#include "RecordingUiPort.h"
#include "RepoEdit.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "UiPort.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// Runs a script with the given bytes on its standard input and returns what it prints. A non-zero
// exit code is reported as a test failure with the script's error text, but the output is returned
// even so.
QString python(const QString &script, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    p.write(input);
    // The script reads until the end of its input, so without closing this side it would wait
    // until the 30 seconds are over.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives each test a file store over the test database and a recording user-interface port. Both
// are set for the whole process, so TearDown puts the old port back and clears the store's
// registration before DbTest tears down the database beneath it.
class printing_LayoutStore : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        Store = DbFilesStore::Register(db());
        OldPort = SetUiPort(std::make_shared<TRecordingUiPort>());
    }
    void TearDown() override
    {
        SetUiPort(OldPort);
        ServiceRegistry::instance().Register<IDBFilesInterface>(nullptr);
        DbTest::TearDown();
    }
    std::shared_ptr<DbFilesStore> Store;
    std::shared_ptr<IUiPort> OldPort;
};

} // namespace

TEST_F(printing_LayoutStore, SavedLayoutIsOneZlibRowAndRestoresToTheSameText)
{
    TRepoEdit edit;
    edit.ReportName = "Приходная накладная";
    edit.VariantName = "Основной";
    edit.IsDBFile = true;
    TQuickRep &r = *edit.ThReport();
    r.PaperSize = 9;
    r.LeftMargin = 10.5;
    auto *title = r.Add<TQRBand>("TitleBand1");
    title->BandType = rbTitle;
    r.Add<TQRLabel>("QRLabel1", title)->Caption = "Приходная\r\nнакладная";
    auto *detail = r.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    r.Add<TQRDBText>("QRDBText1", detail)->Field = "NAME";
    auto *summary = r.Add<TQRBand>("SummaryBand1");
    summary->BandType = rbSummary;
    auto *sum = r.Add<TQRExpr>("QRExpr1", summary);
    sum->Expression = "SUM(SUMMA)";
    sum->ResetAfterPrint = true;
    edit.SaveReport();

    const QString name = "RepoEdit\\Приходная накладная[Основной].qrsa";
    EXPECT_EQ(edit.FileName(), name);
    EXPECT_EQ(uib::UIBQueryValueDB("select count(*) from db_files", {}, db()).toInt64(), 1);
    EXPECT_EQ(uib::UIBQueryValueDB("select filename from db_files", {}, db()).toString(), name);
    EXPECT_EQ(uib::UIBQueryValueDB("select packed_type from db_files", {}, db()).toInt(), 2);
    // DBFileToBytes returns the entry still packed, as the zlib header in the next checks shows.
    const QByteArray bytes = Store->DBFileToBytes(name);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(quint8(bytes[0]), 0x78);
    EXPECT_EQ(quint8(bytes[1]), 0x9C);
    // Another zlib reads it: Windows-1251 text with CR LF.
    const QString text = python("import sys,zlib; t=zlib.decompress(sys.stdin.buffer.read()).decode('cp1251');"
                                "sys.stdout.buffer.write(t.encode('utf-8'))",
                                bytes);
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "[QuickRep]");
    EXPECT_EQ(lines[1], "ENABLED=1");
    EXPECT_TRUE(text.contains("\r\nCAPTION=Приходная<ENTERSEPARATOR>накладная\r\n"));
    EXPECT_TRUE(text.contains("\r\nUNITS=0\r\n"));

    TRepoEdit again;
    again.ReportName = edit.ReportName;
    again.VariantName = edit.VariantName;
    again.IsDBFile = true;
    // The same report and variant names give the same file name, so this reads the row saved
    // above. Saving once more has to replace that row: the count stays 1 and the inflated text
    // doesn't change.
    again.RestoreReport();
    auto *label = dynamic_cast<TQRLabel *>(again.ThReport()->FindComponent("QRLabel1"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Caption, "Приходная\r\nнакладная");
    again.SaveReport();
    EXPECT_EQ(UnpackLayoutBytes(Store->DBFileToBytes(name)), text);
    EXPECT_EQ(uib::UIBQueryValueDB("select count(*) from db_files", {}, db()).toInt64(), 1);

    EXPECT_TRUE(again.DeleteSavedReport());
    EXPECT_FALSE(Store->DBFileExists(name));
}

TEST_F(printing_LayoutStore, OversizedStoreEntryIsRefused)
{
    // 100 MiB of text, packed a chunk at a time (about 100 KiB packed).
    QByteArray packed;
    {
        z_stream zs{};
        ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
        const QByteArray chunk(1024 * 1024, 'A');
        char buf[65536];
        for (int i = 0; i < 100; ++i) {
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
            zs.avail_in = uInt(chunk.size());
            do {
                zs.next_out = reinterpret_cast<Bytef *>(buf);
                zs.avail_out = sizeof(buf);
                deflate(&zs, i == 99 ? Z_FINISH : Z_NO_FLUSH);
                packed.append(buf, qsizetype(sizeof(buf) - zs.avail_out));
            } while (zs.avail_out == 0);
        }
        deflateEnd(&zs);
    }
    // The entry goes straight into the store, without SaveReport. Its name has to be the one that
    // edit builds below from ReportName and VariantName, or the restore wouldn't reach these
    // bytes.
    Store->DBFileFromBytes("RepoEdit\\Большой[Основной].qrsa", packed, 0, ptZLib);
    TRepoEdit edit;
    edit.ReportName = "Большой";
    edit.VariantName = "Основной";
    edit.IsDBFile = true;
    try {
        edit.RestoreReport();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Ошибка: Макет отчета слишком велик");
    }
    // The peak memory of the whole test process.
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    // VmHWM is the highest resident memory of the process so far, so earlier tests in the same run
    // count too. The limit is 200 * 1024 = 204800 kB; holding all 100 MiB inflated and again as a
    // QString, at two bytes per character, would take 300 MiB.
    const QRegularExpressionMatch m = QRegularExpression("VmHWM:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_LT(m.captured(1).toLongLong(), 200 * 1024);
}

TEST_F(printing_LayoutStore, VariantNamesAreCleanedAndReportNamesChecked)
{
    // Each character that can't stand in the file name becomes one underscore: the slash gives
    // one, the seven from the colon to the bar give seven. The number sign, the blank and the
    // brackets stay.
    EXPECT_EQ(CleanVariantName("Основной/2:*?\"<>|№ (копия)"), "Основной_2_______№ (копия)");
    TRepoEdit edit;
    edit.IsDBFile = true;
    edit.ReportName = "..\\x";
    // A report name with a path in it is refused, while a variant name is cleaned: in ../../etc
    // the slashes turn into underscores and the dots stay.
    EXPECT_TRUE(ThrowsWithText([&] { edit.FileName(); }, QStringLiteral("Недопустимые символы в имени файла")));
    edit.ReportName = "Накладная";
    edit.VariantName = "../../etc";
    EXPECT_EQ(edit.FileName(), "RepoEdit\\Накладная[.._.._etc].qrsa");
}
