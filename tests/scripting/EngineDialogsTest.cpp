// The dialog functions and bitmaps of scripts through the program's script host, with the
// recording user-interface port answering the dialogs.
#include "ScriptRun.h"
#include "../foundation/TempProfile.h"
#include "AppIniFile.h"
#include "FormatSettings.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"
#include "ScriptNames.h"
#include "ScriptRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each test runs script text in a TMyFastScript host while a recording port stands in for the user
// interface. A test queues answers on the port beforehand, runs the script, then reads back both
// the script's variables and the port's records.
class EngineDialogsFixture : public TempProfile
{
protected:
    // The base set-up comes first, so the ini file is only asked for once the profile is in place.
    // The module list is reset before registration, so that registering starts from the reset list
    // whatever ran earlier. SetUiPort hands back the port it replaces, which is kept for TearDown.
    void SetUp() override
    {
        TempProfile::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        saved = SetUiPort(ui);
    }
    // Undoes SetUp in reverse: the previous port returns first, and the base profile is torn down
    // last.
    void TearDown() override
    {
        SetUiPort(saved);
        ScriptModuleList::instance().ResetForTests();
        TempProfile::TearDown();
    }

    static void run(TMyFastScript &host, const QString &text) { RunScriptText(host, text); }
    static QString failure(TMyFastScript &host, const QString &text) { return ScriptFailure(host, text); }

    // Signature, width, height, planes and bit count of BMP files as python3's struct reads
    // their headers, one line per file.
    static QStringList bmpHeaders(const QStringList &files)
    {
        // Bytes 18 to 29 hold two signed 32-bit sizes and two 16-bit fields, 4+4+2+2 = 12 bytes,
        // and '<' reads them little-endian without padding. A 10 by 7 file of 24 bits gives "BM 10
        // 7 1 24". The paths start at argv[1] because argv[0] is "-c".
        QProcess p;
        p.start(QStringLiteral("python3"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("import struct,sys\n"
                                           "for f in sys.argv[1:]:\n"
                                           "    d=open(f,'rb').read(30); print(d[:2].decode(), *struct.unpack('<iiHH', d[18:30]))")}
                    + files);
        p.waitForFinished();
        // Trimming removes the final newline, which would otherwise add an empty entry. If python3
        // prints nothing, the split still yields one empty string, so callers must check the
        // count.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    }

    // Held by its concrete type so that tests can queue answers and read records, which they do on
    // the same object the scripts reach through the port.
    std::shared_ptr<TRecordingUiPort> ui = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> saved;
};

using scripting_EngineDialogs = EngineDialogsFixture;

} // namespace

TEST_F(scripting_EngineDialogs, DialogFunctionsGoThroughThePortAndReadItsAnswers)
{
    struct Case
    {
        const char *call;
        int answer;          // -1: the queue stays empty
        const char *result;  // the function's value as text
        int buttons;         // the set the port saw (MessageDlg)
        bool defaulted;
    };
    // A button set is a bit mask with one bit per button number, so [mbAbort, mbRetry, mbIgnore]
    // is expected as 0x70, bits 4, 5 and 6.
    const int yes = 1 << mbYes, no = 1 << mbNo, ok = 1 << mbOK, cancel = 1 << mbCancel;
    // With no queued answer the result depends on the buttons offered: Cancel (2) wins over No (7)
    // when both are there, a lone OK gives 1, and Abort, Retry, Ignore gives 5.
    const Case cases[] = {
        {"MessageDlg('Удалить?', mtConfirmation, [mbYes, mbNo], 0)", mrYes, "6", yes | no, false},
        {"MessageDlg('Удалить?', mtConfirmation, [mbYes, mbNo, mbCancel], 0)", -1, "2", yes | no | cancel, true},
        {"MessageDlg('Удалить?', mtConfirmation, [mbYes, mbNo], 0)", -1, "7", yes | no, true},
        {"MessageDlg('Готово', mtInformation, [mbOK], 0)", -1, "1", ok, true},
        {"MessageDlg('Ещё раз?', mtWarning, [mbAbort, mbRetry, mbIgnore], 5)", -1, "5", 0x70, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // Drops the previous case's records, so the count of one below belongs to this call alone.
        ui->Clear();
        if (c.answer >= 0)
            ui->PushAnswer(c.answer);
        TMyFastScript host;
        run(host, QStringLiteral("var r: Integer; begin r := %1; end.").arg(QString::fromUtf8(c.call)));
        EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QString::fromUtf8(c.result));
        // This has to be an ASSERT, because first() on an empty list is not allowed.
        ASSERT_EQ(ui->Records(UiRecord::MessageDlg).size(), 1);
        const UiRecord r = ui->Records(UiRecord::MessageDlg).first();
        EXPECT_EQ(r.Buttons, c.buttons);
        EXPECT_EQ(r.Defaulted, c.defaulted);
        // Splitting the call at its quotes makes section 1 the first quoted argument, for example
        // Удалить?, so the expected text need not be repeated in the table.
        EXPECT_EQ(r.Text, QString::fromUtf8(c.call).section(QLatin1Char('\''), 1, 1));
    }
    // Clear runs at the start of each pass, so the record left here is that of the last case, the
    // mtWarning one.
    EXPECT_EQ(ui->Records(UiRecord::MessageDlg).first().HintType, mtWarning);

    // InputQuery: OK writes the value back, cancel keeps it.
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        ui->Clear();
        // The text "5" is queued for the cancel pass too, so an unchanged s shows that a cancelled
        // answer's text is ignored.
        ui->PushAnswer(UiAnswer{accept ? 1 : 0, 0, 0, QStringLiteral("5")});
        TMyFastScript host;
        run(host, QStringLiteral("var s: string; ok: Boolean; begin s := 'было'; ok := InputQuery('Ввод', 'Количество:', s); end."));
        EXPECT_EQ(host.GetVariable(QStringLiteral("ok")).toBool(), accept);
        EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), accept ? QStringLiteral("5") : QStringLiteral("было"));
        ASSERT_EQ(ui->Records(UiRecord::Query).size(), 1);
        EXPECT_EQ(ui->Records(UiRecord::Query).first().Caption, QStringLiteral("Ввод"));
        EXPECT_EQ(ui->Records(UiRecord::Query).first().Text, QStringLiteral("Количество:"));
        // The record keeps the value the dialog opened with, not the one it returned.
        EXPECT_EQ(ui->Records(UiRecord::Query).first().Query_.Text, QStringLiteral("было"));
    }

    ui->Clear();
    TMyFastScript host;
    run(host, QStringLiteral("begin ShowMessage('Готово'); end."));
    ASSERT_EQ(ui->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(ui->Records(UiRecord::Message).first().MessageKind, TMessageKind::Information);
    EXPECT_EQ(ui->Records(UiRecord::Message).first().Text, QStringLiteral("Готово"));
}

TEST_F(scripting_EngineDialogs, BitmapsAreWrittenAndReadAsBmpOfTheirPixelFormat)
{
    // The process id keeps test processes running at the same time out of each other's files.
    const QString dir = QDir::tempPath() + QStringLiteral("/vex_bmp_") + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    struct Case
    {
        const char *format;
        const char *header;
    };
    const Case cases[] = {
        {"pf24bit", "BM 10 7 1 24"}, {"pf1bit", "BM 10 7 1 1"},  {"pf32bit", "BM 10 7 1 32"},
        {"pf8bit", "BM 10 7 1 8"},   {"pf4bit", "BM 10 7 1 4"},  {"pf16bit", "BM 10 7 1 16"},
    };
    QStringList files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = dir + QStringLiteral("/b_%1.bmp").arg(QString::fromLatin1(c.format));
        TMyFastScript host;
        // A second TBitmap does the loading, so the size and Monochrome come from the file and not
        // from the properties set on b. The two-argument arg() fills both uses of %2 with the same
        // path.
        run(host, QStringLiteral("var b, r: TBitmap; w, h: Integer; mono: Boolean; begin"
                                 "  b := TBitmap.Create; b.Width := 10; b.Height := 7; b.PixelFormat := %1;"
                                 "  b.SaveToFile('%2'); b.Free;"
                                 "  r := TBitmap.Create; r.LoadFromFile('%2'); w := r.Width; h := r.Height;"
                                 "  mono := r.Monochrome; r.Free; end.")
                      .arg(QString::fromLatin1(c.format), file));
        files << file;
        EXPECT_EQ(host.GetVariable(QStringLiteral("w")).toInt(), 10);
        EXPECT_EQ(host.GetVariable(QStringLiteral("h")).toInt(), 7);
        EXPECT_EQ(host.GetVariable(QStringLiteral("mono")).toBool(), QByteArray(c.format) == "pf1bit");
        // Qt reads the file too, as any other program would
        QImage img(file, "BMP");
        // A file Qt cannot read leaves a null image of size 0 by 0, so this also fails on an
        // unreadable file.
        EXPECT_EQ(img.size(), QSize(10, 7));
    }

    const QStringList headers = bmpHeaders(files);
    // Stops before the loop, which pairs headers[i] with cases[i]; files were added in table
    // order, so the indexes match.
    ASSERT_EQ(headers.size(), int(std::size(cases)));
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers[i], QString::fromLatin1(cases[i].header)) << cases[i].format;

    // A fixture made elsewhere gives its size; a stream round trip keeps it; a PNG is refused.
    QImage fixture(33, 21, QImage::Format_RGB32);
    fixture.fill(Qt::red);
    ASSERT_TRUE(fixture.save(dir + QStringLiteral("/fixture.bmp"), "BMP"));
    ASSERT_TRUE(fixture.save(dir + QStringLiteral("/fixture.png"), "PNG"));
    TMyFastScript host;
    // Saving leaves the stream position at the end, so it is set back to 0 before c reads. The
    // size is taken from c, which has only seen the stream, so 33 by 21 proves both the file load
    // and the round trip.
    run(host, QStringLiteral("var b, c: TBitmap; m: TMemoryStream; w, h: Integer; e1, e2: Boolean; begin"
                             "  b := TBitmap.Create; e1 := b.Empty; b.LoadFromFile('%1/fixture.bmp'); e2 := b.Empty;"
                             "  m := TMemoryStream.Create; b.SaveToStream(m); m.Position := 0;"
                             "  c := TBitmap.Create; c.LoadFromStream(m); w := c.Width; h := c.Height; end.")
                  .arg(dir));
    EXPECT_EQ(host.GetVariable(QStringLiteral("w")).toInt(), 33);
    EXPECT_EQ(host.GetVariable(QStringLiteral("h")).toInt(), 21);
    EXPECT_TRUE(host.GetVariable(QStringLiteral("e1")).toBool());
    EXPECT_FALSE(host.GetVariable(QStringLiteral("e2")).toBool());
    // The failure text is the exception's class name, a colon and its message, which includes the
    // path as the script gave it.
    EXPECT_EQ(failure(host, QStringLiteral("var b: TBitmap; begin b := TBitmap.Create; b.LoadFromFile('%1/fixture.png'); end.").arg(dir)),
              QStringLiteral("EInvalidGraphic: Неизвестный формат изображения: %1/fixture.png").arg(dir));
    QDir(dir).removeRecursively();
}

TEST_F(scripting_EngineDialogs, RegisteredNamesMatchTheirList)
{
    const QStringList share = ScriptModuleShare(QStringLiteral("EngineDialogs"));
    // An empty list would mean the module registered nothing under this name, leaving nothing to
    // compare.
    ASSERT_FALSE(share.isEmpty());
    // An empty result means the names agree; otherwise the text is printed with the failure.
    const QString diff = CompareWithNamesFixture(share, QStringLiteral("EngineDialogs"));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}
