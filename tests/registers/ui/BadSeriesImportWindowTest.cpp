// The import window's transfer: the error dialog's counts, its warnings, the report mailed to a
// stand-in (and the refusal with its retry question), offscreen by object names.
#include "../DetectedSeriesFixture.h"

#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "CopyTab2Tab.h"
#include "MemDataSet.h"
#include "ReadTableUnit.h"
#include "ConfirmBadImportBrakReportUnit.h"
#include "GetBadSeriesFileUnit.h"
#include "ModalSteps.h"
#include "SmtpStandIn.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Adds to the detected-series fixture what the import window needs: mail settings that lead to a
// local SMTP server, a ready preliminary table, and lookups of the hints shown and of report files
// left behind. A test fills the form's table, queues the answers to the coming questions, and then
// starts the transfer.
class registers_BadSeriesImportWindow : public registers_Detected
{
protected:
    void TearDown() override
    {
        // The settings object is reached through a global function, so mail settings left in it
        // could reach later tests.
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
        registers_Detected::TearDown();
    }
    void PointMailAt(const SmtpStandIn &smtp)
    {
        CustomIniFile *ini = GetAppIniFile();
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
        // The port is asked of the running server, so the server must exist before this call.
        ini->WriteInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), smtp.Port());
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("mymailaddress"), QStringLiteral("shop@x.ru"));
    }
    // A preliminary table of one good row and two rows without a name.
    void FillTable(TGetBadSeriesFileForm *f)
    {
        // The table has to be prepared before the first Append, since the rows below look up its
        // fields by name.
        PrepareBadSeriesImportTable(&f->Table);
        for (const char *name : {"Йод", "", ""}) {
            f->Table.Append();
            // An empty string leaves NAME unset, which makes the row one of the two that fail.
            if (*name)
                f->Table.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(name));
            f->Table.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("A1"));
            f->Table.FieldByName(QStringLiteral("MESS"))->SetAsString(QStringLiteral("П-1"));
            f->Table.Post();
        }
    }
    QStringList Hints(TMsgDlgType type)
    {
        QStringList out;
        // Goes through the recorded calls in order and keeps the text of hints of the asked type,
        // so a test can check a message without a visible window.
        for (const UiRecord &r : port().Records())
            if (r.Call == UiRecord::PrepareHint && r.HintType == type)
                out << r.Text;
        return out;
    }
    // Report files in the temporary folder or one folder below it.
    QStringList TempFiles()
    {
        QStringList out = QDir::temp().entryList({QStringLiteral("report_bad_series*")}, QDir::Files);
        // One level of subfolders is searched too, since a report may be written into a folder of
        // its own.
        for (const QFileInfo &d : QDir::temp().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            out += QDir(d.filePath()).entryList({QStringLiteral("report_bad_series*")}, QDir::Files);
        return out;
    }
};

} // namespace

TEST_F(registers_BadSeriesImportWindow, FailedRowsAreReportedMailedAndRetried)
{
    SmtpStandIn smtp;
    PointMailAt(smtp);
    smtp.Refuse("bad@x.ru");
    // Taken before the transfer, to compare with the folder's state after it.
    const QStringList tempBefore = TempFiles();
    auto *f = TGetBadSeriesFileForm::Create();
    FillTable(f);
    // Answers are queued ahead of the click: this 1 goes to the transfer question and the 2 pushed
    // below to the retry question, so their order matters.
    port().PushAnswer(1); // transfer?
    QStringList counts;
    // First: mail on without an address → the warning, the dialog again; then a refusing
    // address → "Ошибка почты: …" answered with Cancel.
    OnModal<TConfirmBadIMportBrakReportForm>([&counts](TConfirmBadIMportBrakReportForm *d) {
        // The labels are read in the order failed, all, added, deleted. For the table above that
        // is 2, 3, 1 and 0.
        counts << d->LabBadRecC->text() << d->LabAllRecC->text() << d->LabAddedCnt->text() << d->LabDeletedCnt->text();
        d->CheckSendMail->setChecked(true);
        d->EditAddress->clear();
        d->accept();
        // The handler for the second dialog is set from inside the first, so it is in place when
        // the dialog comes back after the warning. It sets the address and leaves the send tick as
        // it finds it.
        OnModal<TConfirmBadIMportBrakReportForm>([](TConfirmBadIMportBrakReportForm *again) {
            again->EditAddress->setText(QStringLiteral("bad@x.ru"));
            again->accept();
        });
    });
    port().PushAnswer(2); // no retry
    f->SpButtonImportRegisterClick();
    // The click has run both dialogs by now, so the handler has filled counts.
    EXPECT_EQ(counts, (QStringList{"2", "3", "1", "0"}));
    EXPECT_TRUE(Hints(mtWarning).contains(QStringLiteral("Вами помечено \"послать отчет\", но пропущен адрес!")));
    bool retryAsked = false;
    // The retry question is recognised by the start of its text, because the rest depends on the
    // mail error. Its OK button must offer the retry.
    for (const UiRecord &r : port().Records())
        if (r.Call == UiRecord::Confirm && r.Text.startsWith(QStringLiteral("Ошибка почты: ")))
            retryAsked = r.Confirm_.OkText == QStringLiteral("Повторить");
    EXPECT_TRUE(retryAsked);
    // The refused recipient means no message was taken in.
    EXPECT_TRUE(smtp.Messages().empty());

    // Again with a good address: the stand-in receives the archive; the failed rows are shown.
    port().Clear();
    port().PushAnswer(1);
    OnModal<TConfirmBadIMportBrakReportForm>([](TConfirmBadIMportBrakReportForm *d) {
        d->CheckSendMail->setChecked(true);
        d->CheckShowErrors->setChecked(true);
        d->EditAddress->setText(QStringLiteral("qa@x.ru"));
        d->accept();
    });
    // The same form and table are used again, so the window must still be usable after the failed
    // mail.
    f->SpButtonImportRegisterClick();
    ASSERT_EQ(smtp.Messages().size(), 1u);
    EXPECT_TRUE(smtp.Messages()[0].Data.contains("report_bad_series.zip"));
    EXPECT_TRUE(Hints(mtCustom).contains(QStringLiteral("Письмо отправлено.")));
    EXPECT_TRUE(f->isVisible());
    // Of the three rows, the two without a name remain visible.
    EXPECT_EQ(f->Table.RecordCount(), 2) << "filtered to the failed rows";
    EXPECT_EQ(TempFiles(), tempBefore) << "no report left in the temporary folder";
    // Files left by an earlier run fail the test here, even if this run cleaned up after itself.
    EXPECT_TRUE(tempBefore.isEmpty());
    f->close();
}

TEST_F(registers_BadSeriesImportWindow, CleanTransferReportsSuccess)
{
    auto *f = TGetBadSeriesFileForm::Create();
    PrepareBadSeriesImportTable(&f->Table);
    f->Table.Append();
    f->Table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Йод"));
    // Two series in one field: the transfer splits them at the comma, so this single row adds two
    // rows to bad_series.
    f->Table.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("A1, A2"));
    f->Table.FieldByName(QStringLiteral("MESS"))->SetAsString(QStringLiteral("П-1"));
    f->Table.Post();
    port().PushAnswer(1);
    // The window may be deleted once the transfer succeeds. QPointer turns null in that case, so
    // the last check does not touch a dead form.
    QPointer<TGetBadSeriesFileForm> alive(f);
    f->SpButtonImportRegisterClick();
    EXPECT_TRUE(Hints(mtCustom).contains(QStringLiteral("Операция прошла успешно.\rДобавлено строк: 2\rУдалено строк: 0")));
    QCoreApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series")).toInt(), 2);
    if (alive)
        EXPECT_FALSE(alive->isVisible());
}

// A UTF-8 list with its byte-order mark, as spreadsheet programs save it, read from the file
// source: the mapping offers the preliminary table's fields by their Russian captions and the
// rows arrive readable.
TEST_F(registers_BadSeriesImportWindow, AUtf8FileMappedByRussianCaptions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("brak.csv"));
    {
        // The file object lives in its own block, so it is flushed and closed before the import
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + QStringLiteral("Препарат;Серия;Изготовитель;Письмо\r\nЙодинол 100 мл;Й0424;Фармстандарт;04И-77/24\r\n").toUtf8());
    }
    // Replaces the file dialog: the parameters are set here and the rows are read straight into
    // the request's dataset.
    SetReadTableDialog([&](TReadTableRequest &r) {
        TReadTableParams p;
        p.FileName = file;
        p.Driver = 5;
        p.Delimiter = QStringLiteral(";");
        p.Decode = 3; // "UTF-8 -> текст программы"
        return ReadTableFromParams(r.CDS, p);
    });
    QStringList titles;
    SetCopyTab2TabDialog([&](TCopyTab2TabModel &m) {
        for (Tab2TabRow &row : m.Rows) {
            // Collects each receiver's caption, to be checked after the import.
            titles << row.Title;
            // The user's choice of a source column for each receiver.
            const QString chosen = row.Title == QStringLiteral("Наименование") ? QStringLiteral("Препарат")
                                 : row.Title == QStringLiteral("Серия")        ? QStringLiteral("Серия")
                                 : row.Title == QStringLiteral("Производитель") ? QStringLiteral("Изготовитель")
                                 : row.Title == QStringLiteral("Письмо (номер)") ? QStringLiteral("Письмо")
                                                                               : QString();
            // A receiver outside the four chosen ones, such as the letter's date, gets an empty
            // source.
            row.Source = chosen;
        }
        return true;
    });
    // Both handlers capture locals by reference. A failed ASSERT leaves the test early, and the
    // destructor still removes them before those locals are gone.
    struct Restore
    {
        ~Restore()
        {
            SetReadTableDialog(nullptr);
            SetCopyTab2TabDialog(nullptr);
        }
    } restore;
    auto *f = TGetBadSeriesFileForm::Create();
    f->ReadSource(0);
    // Raw field names must not be offered as receivers; the loop after this one checks the
    // captions that must be.
    for (const char *raw : {"IDPRIMARY", "NAMETHIS", "MESS", "BREAKDATE"})
        EXPECT_FALSE(titles.contains(QLatin1String(raw))) << raw;
    for (const char *caption : {"Наименование", "Серия", "Производитель", "Письмо (номер)", "Дата письма"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(caption))) << caption;
    // The file has two lines, and the heading line must not count as a row.
    ASSERT_EQ(f->Table.RecordCount(), 1);
    f->Table.First();
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Йодинол 100 мл"));
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("SERIA"))->AsString(), QStringLiteral("Й0424"));
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("MESS"))->AsString(), QStringLiteral("04И-77/24"));
    f->close();
}
