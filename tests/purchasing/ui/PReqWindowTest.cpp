// The request windows offscreen: the list opened as the main window and the summary price list
// open it, its filters, total, reload and commands, the two dialogs, the right that hides the
// menu item, a picture of the list, and the export with its PDF (the layout engine draws with
// the application's fonts) mailed to the SMTP stand-in on 127.0.0.1.
#include "../PReqFixture.h"

#include "ActionCatalogue.h"
#include "DateEdit.h"
#include "DBThread.h"
#include "editexportoutpreqorgparamsform.h"
#include "EditPricesHeadersForm.h"
#include "KnownForms.h"
#include "LayoutFormat.h"
#include "MultiPriceUIUnit.h"
#include "p2EditPReqDetailUnit.h"
#include "p2EditPReqUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefOrgsUnit.h"
#include "p2RefPReqsUnit.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RegisterPurchasing.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "RightsGate.h"
#include "SettingsLinks.h"
#include "ShippedLayoutPrinting.h"
#include "SmtpStandIn.h"
#include "WaitForm.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QToolButton>

namespace {

// Each test runs between a SetUp that fills process-wide registries and a TearDown that empties
// them again. A test that installs a further global hook, such as a print dialog factory or a
// shared layout folder, relies on TearDown to remove it, so a new kind of hook needs its reset
// there too.
class purchasing_PReqWindow : public PReqTest
{
protected:
    void SetUp() override
    {
        // The program folder is switched before the base fixture starts, so that whatever the base
        // set-up takes from it already comes from the private one.
        UsePrivateProgramFolder();
        PReqTest::SetUp();
        // The tests reach the windows through this registry: List() creates the form by its class
        // name, and the rights test asks FindKnownForm whether the class is there.
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        // These resets run for each test, whether or not it touched the setting. Without them the
        // cancelling print dialog of one test, or the layout folder set by Layout(), would still
        // be in force in the next.
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        SetPrintManagerDialogFactory({});
        SetReportSharedDir(QString());
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
        PReqTest::TearDown();
    }
    // The list loaded with no bounds on dates; waits for the reload.
    Tp2RefPReqsForm *List()
    {
        auto *f = qobject_cast<Tp2RefPReqsForm *>(CreateKnownForm(QStringLiteral("Tp2RefPReqsForm")));
        EXPECT_NE(f, nullptr);
        // Date 0 is the empty date. The requests here are dated March 2024, so a from-date left in
        // the form could hide them and make the record counts depend on the day of the run.
        f->EditDateFrom->SetDate(0);
        Reload(f);
        return f;
    }
    // Triggering the action just starts the load, so the dataset may be read only after Await
    // returns.
    static void Reload(Tp2RefPReqsForm *f)
    {
        f->ActionOpen->trigger();
        Await(f);
    }
    // Kept apart from Reload for commands that start a reload themselves, such as the readiness
    // switch, the delete and the sending; calling Reload after those would load the list a second
    // time.
    static void Await(Tp2RefPReqsForm *f)
    {
        // The condition says how long to go on waiting: events are processed while Loading() is
        // true, which lets the load finish and hand its rows to the form.
        WaitProcessingEvents([f] { return f->Loading(); });
    }
    static qint64 CurrentID(Tp2RefPReqsForm *f) { return f->QueryPreqHeaders->FieldByName(QStringLiteral("ID"))->AsLargeInt(); }
    // Adds up PREQ_SUM by walking the dataset itself, as an independent check of the form's
    // TotalSum(). The walk leaves the cursor at the end, so a caller that needs a certain current
    // request must position it again with Locate or First.
    static double Shown(Tp2RefPReqsForm *f)
    {
        double total = 0;
        for (f->QueryPreqHeaders->First(); !f->QueryPreqHeaders->Eof(); f->QueryPreqHeaders->Next())
            total += f->QueryPreqHeaders->FieldByName(QStringLiteral("PREQ_SUM"))->AsFloat();
        return total;
    }
    // A script that mails the request with its PDF and notes what it saw.
    QString MailScript()
    {
        // The script writes five lines that OutLines() reads back in this order: address, document
        // number, report path, number of lines, name of the first line. The tests rely on the
        // positions, for example index 2 for the report path. The file is saved before SendMail,
        // so the notes exist even if the mailing fails. Out() replaces %1, so the script text may
        // hold no other percent sign followed by a digit.
        return Script(QStringLiteral("mail.pas"),
                      QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n"
                                     "  sl.Add(VarExportEMail); sl.Add(VARNUMBER_DOC); sl.Add(VarExportReport);\n"
                                     "  sl.Add(IntToStr(Dataset.RecordCount)); Dataset.First; sl.Add(Dataset.FieldByName('NAME1').AsString);\n"
                                     "  sl.SaveToFile('%1'); sl.Free;\n"
                                     "  SendMail(VarExportEMail, 'Заявка ' + VARNUMBER_DOC, 'Текст', VarExportReport);\nend.")
                          .arg(Out()));
    }
    // The layout "Заявка[Основной]" in a private layout folder: the request number in its title.
    void Layout()
    {
        // The shared folder is set before GetRepoEditDir() is asked below, so that the layout is
        // written under the test's own directory.
        SetReportSharedDir(FDir.filePath(QStringLiteral("shared")));
        // The title is an expression, not fixed text: it joins the words with VARNUMBER_DOC, so
        // number ZX-17 prints "Заявка номер ZX-17". Finding that text in the PDF proves that the
        // request's variables reached the layout engine.
        const QString text = QStringLiteral(
            "[QuickRep]\nENABLED=1\nPAGE.PAPERSIZE=9\nPRINTIFEMPTY=1\nTYPE=TQUICKREP\nPARENT=\nFont.Name=Arial\nFont.Size=10\n\n"
            "[TitleBand1]\nTOP=0\nLEFT=0\nWIDTH=718\nHEIGHT=40\nENABLED=1\nTYPE=TQRBAND\nPARENT=QUICKREP\nBANDTYPE=0\n\n"
            "[QRExprTitle]\nTOP=4\nLEFT=0\nWIDTH=718\nHEIGHT=26\nENABLED=1\nTYPE=TQREXPR\nPARENT=TITLEBAND1\nFont.Name=Arial\n"
            "Font.Size=14\nAlignment=0\nAutoSize=0\nEXPRESSION='Заявка номер ' + VARNUMBER_DOC\n");
        // The file name carries the group and, in brackets, the variant. The variant must be
        // spelled as in the Target call of the mail test, or the export would look for another
        // layout.
        QFile f(GetRepoEditDir() + QStringLiteral("Заявка[Основной].qrsa"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(PackLayoutText(text));
    }
};

// The attachments of a mail as python3's email package parses them: "name|size" lines; the
// payloads are saved beside the message.
QStringList attachments(const QByteArray &data, const QString &folder)
{
    // The message goes through a file because the Python script opens it by path. Both mail.eml
    // and att.pdf have fixed names, so a second call with the same folder replaces the results of
    // the first.
    QFile m(folder + QStringLiteral("/mail.eml"));
    m.open(QIODevice::WriteOnly);
    m.write(data);
    // Closing flushes the buffered bytes, so that the other process reads the whole message.
    m.close();
    QProcess py;
    // The default policy is required: with it the parser builds EmailMessage objects, which have
    // iter_attachments() and return file names decoded, Cyrillic included. Each payload is saved
    // as att.pdf whatever its real name or type, so with several attachments the last one would
    // remain; the callers first assert that there is exactly one.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, email, email.policy, os\n"
                             "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                             "for part in msg.iter_attachments():\n"
                             "    data = part.get_payload(decode=True)\n"
                             "    open(os.path.join(sys.argv[2], 'att.pdf'), 'wb').write(data)\n"
                             "    print(part.get_filename() + '|' + str(len(data)))\n"),
              m.fileName(), folder});
    // If Python is absent, fails or exceeds the 30 seconds, the output lacks the expected line and
    // the caller's check on the number of attachments fails.
    py.waitForFinished(30000);
    return QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The rows of a file the built-in export wrote: UTF-8 with a byte-order mark, CR LF, ";"
// between fields, a field with ";" or a quote in quotes.
QList<QStringList> csvRows(const QByteArray &data)
{
    // The mark is three bytes long, which is why the decoding below starts at offset 3; left in,
    // it would become part of the first header field.
    EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> rows;
    // Lines are cut before quotes are looked at, so this reader requires that no field contains CR
    // LF, not even a quoted one.
    for (const QString &line : QString::fromUtf8(data.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Starting with one empty field means fields.last() is valid from the first character on,
        // and a line without separators gives one field.
        QStringList fields{QString()};
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            // A doubled quote must be tested before a single one, or it would close and reopen the
            // field and be lost. For "Бинт; ""стерильный""" the first quote opens the field, the
            // semicolon is kept as text, each pair gives one quote, and the last quote closes:
            // Бинт; "стерильный".
            if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                fields.last() += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char(';') && !quoted)
                fields << QString();
            else
                fields.last() += c;
        }
        rows << fields;
    }
    return rows;
}

// The caption a form layout shows beside a field (the field alone or in the row's layout).
QString formLabel(QWidget *field)
{
    // Searches the form layouts of the whole window, since the field's own layout may be nested. A
    // field that shares its row with, say, a button sits in an inner layout, which is why indexOf
    // is tried as well. A field without a label gives an empty string; callers must check for
    // that, because every text contains the empty string.
    for (QFormLayout *form : field->window()->findChildren<QFormLayout *>())
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem *item = form->itemAt(r, QFormLayout::FieldRole);
            QLayoutItem *label = form->itemAt(r, QFormLayout::LabelRole);
            if (item && label && (item->widget() == field || (item->layout() && item->layout()->indexOf(field) >= 0)))
                if (auto *l = qobject_cast<QLabel *>(label->widget()))
                    return l->text();
        }
    return QString();
}

// The recording port with the program's own wait windows, which disable their parent's controls
// and give them back.
class QtWaitsPort : public TRecordingUiPort
{
public:
    // Just the wait view differs from the base port: messages and hints are still recorded, while
    // a reload now really disables the form's controls and must enable them again.
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) override { return std::make_unique<TQtWaitView>(wait); }
};

} // namespace

// Follows one request through the whole export: variables for the script, PDF from the layout,
// mail sent by the script, attachment taken apart again, and the sent date written back. The
// second half repeats the export without a layout variant.
TEST_F(purchasing_PReqWindow, MailWithThePdfThenTheSentDate)
{
    // The server is created first because its port is known only then, and MailTo needs the port.
    SmtpStandIn smtp;
    MailTo(smtp.Port());
    Layout();
    const qint64 preq = Preq(A, HA, true, 0, Now(), QStringLiteral("ZX-17"));
    // The order of the two lines matters: the script notes the first NAME1, and "Вата" is expected
    // there although "Бинт" comes first in the alphabet.
    Line(preq, 0, 2, 10, QStringLiteral("Вата"));
    Line(preq, 0, 1, 5, QStringLiteral("Бинт"));
    Target(QStringLiteral("orgs"), A, QStringLiteral("zakaz@alfa.ru"), MailScript(), QStringLiteral("Основной"));

    tp2RefElementPReq e;
    e.SetIDInt(preq);
    QStringList names;
    for (const auto &v : PReqScriptHeaderVariables(e))
        names << v.first;
    EXPECT_TRUE(names.contains(QStringLiteral("VARNUMBER_DOC")));
    EXPECT_FALSE(names.contains(QStringLiteral("VARID_STORAGE"))) << "a Null value gives no variable";

    // Export returns the text of a refusal, so an empty string means that the request was sent.
    EXPECT_EQ(Export(preq), QString());
    // The file is named after the request's ID, not its document number ZX-17, which appears
    // inside the PDF.
    const QString pdf = PReqPdfFolder() + QStringLiteral("Заявка %1.PDF").arg(preq);
    EXPECT_EQ(OutLines(), (QStringList{QStringLiteral("zakaz@alfa.ru"), QStringLiteral("ZX-17"), pdf, QStringLiteral("2"),
                                       QStringLiteral("Вата")}))
        << OutLines().join(QLatin1Char('\n')).toStdString();
    // Masking with the two read bits and expecting 0 means that neither the group nor other users
    // may read the folder with the PDFs.
    EXPECT_EQ(QFileInfo(PReqPdfFolder()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Rcpts, QList<QByteArray>{QByteArray("zakaz@alfa.ru")});
    const QStringList att = attachments(messages[0].Data, FDir.path());
    // An assertion that stops the test, since att[0] is read next and would be out of range on an
    // empty list.
    ASSERT_EQ(att.size(), 1);
    // The bar in the prefix ends the file name, so the name is compared in full while the size
    // after it stays open.
    EXPECT_TRUE(att[0].startsWith(QStringLiteral("Заявка %1.PDF|").arg(preq))) << att[0].toStdString();
    QProcess text;
    // Reads the att.pdf that attachments() has just saved, so the text checked is that of the
    // mailed copy, not of the file in the PDF folder. The dash sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {FDir.filePath(QStringLiteral("att.pdf")), QStringLiteral("-")});
    text.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Заявка номер ZX-17")));
    // The comparison is exact, which works because Now() gives the same moment at both calls.
    EXPECT_EQ(DateSent(preq).toDateTime(), Now());

    // Without a variant the script gets an empty report name.
    Target(QStringLiteral("orgs"), A, QStringLiteral("zakaz@alfa.ru"), MailScript());
    // A request already sent can be sent again. The server keeps the first message, so the count
    // below is 2 after this second export.
    EXPECT_EQ(Export(preq), QString());
    EXPECT_EQ(OutLines().value(2), QString());
    EXPECT_EQ(smtp.Messages().size(), 2u);
}


TEST_F(purchasing_PReqWindow, ListFiltersTotalReloadAndPicture)
{
    // Twenty requests of five suppliers, every fourth in editing, one with CAN_USE Null.
    QList<qint64> suppliers{A, B, Supplier(QStringLiteral("Гамма")), Supplier(QStringLiteral("Дельта")), Supplier(QStringLiteral("Эпсилон"))};
    QList<qint64> preqs;
    for (int i = 0; i < 20; ++i) {
        // The remainders fix the counts checked below. Requests 0, 4, 8, 12 and 16 are in editing
        // (i % 4 == 0), and the dates run from 1 to 10 March, each used twice. Changing a divisor
        // changes the expected record counts.
        const qint64 p = Preq(suppliers[i % 5], i % 5 == 0 ? HA : 0, i % 4 != 0, i % 3 == 0 ? Storage : 0,
                              dt::EncodeDate(2024, 3, 1 + i % 10));
        // A request gets i % 3 + 1 lines, so one to three, with differing quantities and prices to
        // make the sums differ. Request 0 has a single line of 1 × 10.5.
        for (int l = 0; l <= i % 3; ++l)
            Line(p, 0, 1 + l + i, 10.5 * (l + 1), QStringLiteral("Товар %1").arg(l + 1));
        preqs << p;
    }
    // Request 4 was one of the five in editing; with Null it must drop out of that filter, which
    // leaves four.
    Exec(QStringLiteral("update out_preq set can_use = null where id = :id"), {preqs[4]});
    Tp2RefPReqsForm *f = List();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Заявки поставщикам"));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabData);
    EXPECT_EQ(f->QueryPreqHeaders->RecordCount(), 20);
    EXPECT_EQ(f->GridPReqs->Columns().Count(), 12);
    EXPECT_EQ(f->GridDetail1->Columns().Count(), 13);
    // The total must not depend on the order of the rows, so it is compared with the walked sum
    // under each of the three sort orders. The tolerance absorbs the rounding of floating-point
    // addition.
    for (int sort = 0; sort < 3; ++sort) {
        SCOPED_TRACE(sort);
        f->EditSortHeaders->setCurrentIndex(sort);
        EXPECT_NEAR(f->TotalSum(), Shown(f), 1e-6);
    }
    EXPECT_TRUE(f->LabSum->text().startsWith(QStringLiteral("Итого: ")));

    // After a reload the current request is current again.
    ASSERT_TRUE(f->QueryPreqHeaders->Locate(QStringLiteral("ID"), Variant(preqs[7])));
    // The Locate before this is needed because Shown() left the cursor at the end. Request 7 is
    // not chosen for being first or last, so a reload that merely went to an edge would show up.
    Reload(f);
    EXPECT_EQ(CurrentID(f), preqs[7]);

    // In editing: CAN_USE 0, never Null.
    f->EditFilterCan_use->setCurrentIndex(1);
    Reload(f);
    // Created in editing were 0, 4, 8, 12 and 16; without request 4, now Null, four remain.
    EXPECT_EQ(f->QueryPreqHeaders->RecordCount(), 4);
    // A from-date alone lists from that date on.
    f->EditFilterCan_use->setCurrentIndex(0);
    // The readiness filter is lifted first so that the date acts alone. Dates of 9 and 10 March
    // belong to requests 8, 9, 18 and 19, hence four rows.
    f->EditDateFrom->SetDate(dt::EncodeDate(2024, 3, 9));
    Reload(f);
    EXPECT_EQ(f->QueryPreqHeaders->RecordCount(), 4);

    // Filters and sort order go back to a known state and the first row is made current, so that
    // the picture and the line count below do not depend on the checks above.
    f->EditDateFrom->SetDate(0);
    f->EditSortHeaders->setCurrentIndex(0);
    Reload(f);
    f->QueryPreqHeaders->First();
    f->show();
    QApplication::processEvents();
    f->resize(1250, 640);
    // The splitter is set after the resize, because a later change of the window's height would
    // share out the space anew.
    f->Splitter1->setSizes({330, 200});
    QApplication::processEvents();
    // A count of 1 means that the first row under sort order 0 is a request with i % 3 == 0, and
    // that the lower grid holds its lines and not those of the request current before.
    EXPECT_EQ(f->QueryPReqRows->RecordCount(), 1) << "the lines of the current request";
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/purchasing_preq_list.png")));
    // Triggered without Await on purpose: the load must still be running when close() is called.
    // The wait that follows lets it end before the form is deleted.
    f->ActionOpen->trigger();
    EXPECT_FALSE(f->close()) << "refused while the list loads";
    Await(f);
    delete f;
}

// Runs the commands one after another on a single request, whose state each step changes: in
// editing, then ready, then a refused delete, then a real one. The steps therefore cannot be
// reordered freely.
TEST_F(purchasing_PReqWindow, CommandsOnTheCurrentRequest)
{
    const qint64 editing = Preq(A, HA, false);
    Line(editing, 0, 2, 10);
    Line(editing, 0, 3, 5);
    Tp2RefPReqsForm *f = List();
    // It is the sole request in the list, so it is current without a Locate; the commands below
    // act on whichever request is current.
    ASSERT_EQ(CurrentID(f), editing);
    EXPECT_TRUE(f->ActionReOrder->isEnabled());
    EXPECT_FALSE(f->ActionStorno->isEnabled());

    // Sending a request in editing: the export's refusal, nothing written.
    f->ActionExportPreq->trigger();
    // The port records hints instead of showing them. The last one is taken, as earlier steps may
    // have left others in the record.
    auto hints = FPort->Records(UiRecord::PrepareHint);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.last().Text, QStringLiteral("Заявка %1 отмечена как неоформленная").arg(editing));
    EXPECT_TRUE(DateSent(editing).isNull());
    f->ActionReOrder->trigger();
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("В разработке. Обратитесь в техподдержку."));

    // F3 flips readiness; the list reloads with the request current.
    EXPECT_EQ(f->ActionStatusUse->shortcut(), QKeySequence(Qt::Key_F3));
    // CAN_USE goes from 0 to 1. Re-ordering is offered just for a request in editing, so its
    // action has to be disabled once the reload is over.
    f->ActionStatusUse->trigger();
    Await(f);
    EXPECT_EQ(Value(QStringLiteral("select can_use from out_preq where id = :id"), {editing}).toInt(), 1);
    EXPECT_EQ(CurrentID(f), editing);
    EXPECT_FALSE(f->ActionReOrder->isEnabled());

    // "Печать списка" hands the filter to the print form.
    f->EditFilterCan_use->setCurrentIndex(2);
    SetPrintManagerDialogFactory([](TRepoManager &) {
        struct Cancel : IPrintManagerDialog
        {
            int ShowModal(TPrintManagerState &) override { return rmCancel; }
        };
        return std::make_unique<Cancel>();
    });
    f->ActionPrint->trigger();
    const StringList &vars = f->RepoManager->VarList();
    // IndexOfName gives a negative number for a missing name, so 0 or more means that the variable
    // was handed over.
    EXPECT_GE(vars.IndexOfName(QStringLiteral("VarFilterCanUse")), 0);
    EXPECT_GE(vars.IndexOfName(QStringLiteral("VARFilterORGName")), 0);
    EXPECT_EQ(f->RepoManager->GroupName, QStringLiteral("Заявки"));

    // A delete the database refuses on the header keeps the lines too.
    Exec(QStringLiteral("create exception e_preq_test 'удаление запрещено'"));
    // The trigger refuses the header alone, so a delete that removed the lines first and kept that
    // change would leave a request without lines. The count of 2 below shows that both parts stand
    // or fall together.
    Exec(QStringLiteral("create trigger out_preq_test_bd for out_preq before delete as begin exception e_preq_test; end"));
    // The answer to the confirmation is queued beforehand, because the question is asked while the
    // action runs. Each delete uses up one answer, so the second attempt queues its own.
    FPort->PushAnswer(1);
    f->ActionDeletePReq->trigger();
    Await(f);
    const auto messages = FPort->Records(UiRecord::Message);
    ASSERT_FALSE(messages.isEmpty());
    // Only the heading is compared; the database's own error text follows it.
    EXPECT_TRUE(messages.last().Text.startsWith(QStringLiteral("Ошибка при удалении заявки\r\n"))) << messages.last().Text.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows where id_out_preq = :id"), {editing}).toInt(), 2);
    // With the trigger gone the same command must succeed, which shows that the failed attempt
    // left the request and the form usable.
    Exec(QStringLiteral("drop trigger out_preq_test_bd"));
    FPort->PushAnswer(1);
    f->ActionDeletePReq->trigger();
    Await(f);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 0);
    EXPECT_EQ(f->QueryPreqHeaders->RecordCount(), 0);
    delete f;
}

TEST_F(purchasing_PReqWindow, OpenedFromTheSummaryPriceListAndHiddenWithoutTheRight)
{
    auto *multi = new TMultiPriceUIForm;
    ASSERT_TRUE(multi->ActionShowPreqs->isVisible());
    multi->ActionShowPreqs->trigger();
    Tp2RefPReqsForm *list = nullptr;
    // The action returns nothing, so the new window is found among the application's top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<Tp2RefPReqsForm *>(w))
            list = l;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->PageControl1->currentWidget(), list->TabSettings) << "opens on its settings";
    delete list;
    delete multi;

    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        UserRights user;
        user.IsAdmin = [] { return false; };
        user.UserLevel = [] { return 1; };
        // Every other policy key is granted, so the difference between the two passes comes from
        // REPORTS:PREQLIST alone.
        user.CheckPolicy = [right](const QString &key) { return key != QLatin1String("REPORTS:PREQLIST") || right; };
        GateInput in;
        in.User = &user;
        // Asks the real registry filled in SetUp, so the pass with the right also proves that the
        // window's class is registered. No handler is reported below, which leaves the class as
        // the action's one registration.
        in.IsClassRegistered = [](const QString &c) { return !FindKnownForm(c).isEmpty(); };
        in.IsHandlerRegistered = [](const QString &) { return false; };
        const ActionState s = RunRightsGate(in).value(QStringLiteral("ActionPreqOut"));
        EXPECT_EQ(s.Visible, right);
        EXPECT_EQ(s.Enabled, right);
    }
}

// Takes both dialogs through the same element object: the OnGetValues calls fill a dialog from the
// database, OnSetValues takes the values back and Update writes them. The blocks end each dialog's
// life before the next part starts.
TEST_F(purchasing_PReqWindow, HeaderAndLineDialogs)
{
    const qint64 preq = Preq(A, HA, true, 0, Now(), QStringLiteral("15"));
    tp2RefElementPReq e;
    e.SetIDInt(preq);
    {
        TEditPReqForm d;
        e.OnGetValues(&d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Заявка 15 от 10.03.2024"));
        EXPECT_TRUE(d.check_CAN_USE->isChecked());
        // Clearing the date must change the caption at once, which leaves it ending in "от " with
        // nothing after it. The empty date stays in the dialog and is saved further down.
        d.edit_DATE_DOC->SetDate(0);
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("от "))) << d.windowTitle().toStdString();
        SetBoundID(d.edit_ID_ORGS, 0);
        EXPECT_EQ(Refusal([&] { e.OnSetValues(&d); }), QStringLiteral("Необходимо указать поставщика"));

        // A supplier switched off: a warning, and the request still saves.
        Exec(QStringLiteral("update orgs set isdisabled = 1 where id = :id"), {B});
        // The supplier is switched off in the database before being chosen here, because the
        // warning comes with the choice, not with the saving.
        SetBoundID(d.edit_ID_ORGS, B);
        const auto hints = FPort->Records(UiRecord::PrepareHint);
        ASSERT_FALSE(hints.isEmpty());
        EXPECT_TRUE(hints.last().Text.startsWith(QStringLiteral("Внимание! Вы выбрали поставщика, который в данный момент отключен "
                                                                 "в системе Quelt.\r\n Он может не получить вашу заявку")));
        e.OnSetValues(&d);
        e.Update();
        // The null is the date cleared earlier in this block, and the supplier is the disabled
        // one: the warning did not stop the save.
        EXPECT_EQ(Rows(QStringLiteral("select id_orgs, date_doc from out_preq where id = :id"), {preq}),
                  QStringList{QStringLiteral("%1|null").arg(B)});
    }
    {
        const qint64 row = PriceRow(HA, QStringLiteral("Аспирин"), 10);
        // One line refers to a price row and the other, with 0 in its place, was typed by hand.
        // The dialog treats them differently: goods, producer, country and shelf life are locked
        // on the first.
        const qint64 bound = Line(preq, row, 1, 10);
        const qint64 hand = Line(preq, 0, 1, 10);
        const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
        const qint64 producer = Id(QStringLiteral("insert into producers (name, id_countries) values ('Байер', :c) returning id"), {country});
        TEditPReqDetailForm d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактор строки заявки"));
        // The line has to be selected before OnGetValuesDetail, which loads whichever line is
        // current in the element.
        e.SetIDIntDetail(bound);
        e.OnGetValuesDetail(&d);
        // The casts give the list one element type, as the four editors may be of different widget
        // classes.
        for (QWidget *w : {static_cast<QWidget *>(d.EditGoods), static_cast<QWidget *>(d.EditProducer),
                           static_cast<QWidget *>(d.EditCountry), static_cast<QWidget *>(d.EditShelfLife)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // The same dialog is filled a second time, so the lock set for the price row's line must
        // be lifted again, not just left unset.
        e.SetIDIntDetail(hand);
        e.OnGetValuesDetail(&d);
        EXPECT_TRUE(d.EditGoods->isEnabled());
        // Choosing a producer overwrites the typed country; a typed goods name stays a name.
        d.EditCountry->setText(QStringLiteral("Китай"));
        SetBoundID(d.EditProducer, producer);
        EXPECT_EQ(d.EditCountry->text(), QStringLiteral("Германия"));
        d.EditGoods->setText(QStringLiteral("Бинт"));
        // The typed goods text gives a name with ID 0, while the producer, chosen by ID, keeps its
        // ID.
        const TPReqLineDialog v = d.ReadLine();
        EXPECT_EQ(v.GoodsText, QStringLiteral("Бинт"));
        EXPECT_EQ(v.ID_GOODS, 0);
        EXPECT_EQ(v.ID_PRODUCERS, producer);
    }
}

// A ready request with a line, its supplier's export set up: every command of a current request
// and line is offered (re-ordering only while a request is edited, storno never), the tool
// buttons with them; "Отправить" sends it, says so and the list shows it sent and current.
TEST_F(purchasing_PReqWindow, AReadyRequestIsOfferedEveryCommandAndSent)
{
    const qint64 preq = Preq(A, HA, true, 0, Now(), QStringLiteral("Z-7"));
    Line(preq, 0, 2, 10);
    // The marker script leaves "sent;" and the address in the output file, which is how the test
    // tells that the script ran, once and for this supplier.
    Target(QStringLiteral("orgs"), A, QStringLiteral("zakaz@alfa.ru"), MarkerScript(QStringLiteral("send.pas"), QStringLiteral("sent")));
    Tp2RefPReqsForm *f = List();
    f->show();
    QApplication::processEvents();
    ASSERT_EQ(CurrentID(f), preq);
    ASSERT_EQ(f->QueryPReqRows->RecordCount(), 1);
    EXPECT_EQ(f->QueryPreqHeaders->FieldByName(QStringLiteral("CAN_USE_TEXT"))->AsString().trimmed(), QStringLiteral("Готова"));
    const struct
    {
        QAction *action;
        bool enabled;
    } expected[] = {
        {f->ActionOpen, true},           {f->ActionAddPreq, true},         {f->ActionEditPreq, true},
        {f->ActionDeletePReq, true},     {f->ActionStatusUse, true},       {f->ActionExportPreq, true},
        {f->ActionReOrder, false},       {f->ActionAddPreqDetail, true},   {f->ActionEditPReqDetail, true},
        {f->ActionDeletePReqDetail, true}, {f->ActionPrint, true},         {f->ActionPrintOnePreq, true},
        {f->ActionStorno, false},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.action->objectName().toStdString());
        EXPECT_EQ(e.action->isEnabled(), e.enabled);
        // An action can be attached to menus and other widgets as well; the cast picks out the
        // tool buttons, whose state must match the action's.
        for (QWidget *w : e.action->associatedWidgets())
            if (auto *b = qobject_cast<QToolButton *>(w))
                EXPECT_EQ(b->isEnabled(), e.enabled) << "button";
    }
    // Emptied so that the hint read below comes from the sending and not from loading the list.
    FPort->Clear();
    f->ActionExportPreq->trigger();
    Await(f);
    EXPECT_EQ(OutLines(), QStringList{QStringLiteral("sent;zakaz@alfa.ru")});
    ASSERT_FALSE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Заявка отправлена"));
    EXPECT_EQ(DateSent(preq).toDateTime(), Now());
    // Sending reloads the list, so this also checks that the request is found again after its row
    // has changed.
    EXPECT_EQ(CurrentID(f), preq);
    EXPECT_FALSE(f->QueryPreqHeaders->FieldByName(QStringLiteral("DATE_SENT"))->IsNull());
    EXPECT_EQ(f->QueryPreqHeaders->FieldByName(QStringLiteral("NUMBER_DOC"))->AsString(), QStringLiteral("Z-7"));
    delete f;
}

// A ready request of a supplier with a folder and an address, and no export script anywhere:
// "Отправить" writes the request's file into the folder, mails it to the SMTP stand-in, stamps
// the request and the list shows it "Отправлена".
TEST_F(purchasing_PReqWindow, ARequestSentWithoutAScriptArrivesAsAFileAndAMail)
{
    SmtpStandIn smtp;
    MailTo(smtp.Port());
    const QString folder = FDir.filePath(QStringLiteral("orders/alfa"));
    Target(QStringLiteral("orgs"), A, QStringLiteral("zakaz@alfa.ru"), QString());
    // Target sets the address and takes no folder, so the folder is written to the supplier's row
    // directly.
    Exec(QStringLiteral("update orgs set export_out_preq_dir = :d where id = :id"), {folder, A});
    const qint64 preq = Preq(A, HA, true, Storage, Now(), QStringLiteral("ZX-18"));
    Line(preq, 0, 2, 10.5, QStringLiteral("Вата"));
    // The name holds both the separator and quotes, so that a wrongly quoted field would shift the
    // columns or lose characters when csvRows reads it back.
    Line(preq, 0, 3, 5, QStringLiteral("Бинт; \"стерильный\""));
    Tp2RefPReqsForm *f = List();
    f->show();
    ASSERT_EQ(CurrentID(f), preq);
    f->ActionExportPreq->trigger();
    Await(f);
    ASSERT_FALSE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Заявка отправлена"));

    QFile file(QDir(folder).filePath(QStringLiteral("Заявка %1.csv").arg(preq)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // The bytes are kept as they are, since the size and content of the mailed copy are compared
    // with them below.
    const QByteArray data = file.readAll();
    const QList<QStringList> rows = csvRows(data);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Производитель"),
                                    QStringLiteral("Страна"), QStringLiteral("Количество"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
                                    QStringLiteral("Срок годности"), QStringLiteral("Комментарий")}));
    // Columns 1, 4 and 5 are name, quantity and price. The rows are sorted because their order is
    // not under test, which puts "Бинт" before "Вата". Prices carry a comma and two decimals, so
    // 10.5 becomes 10,50, while the quantity 2 stays plain.
    QStringList goods;
    for (const QStringList &r : rows.mid(1))
        goods << r.value(1) + QLatin1Char('|') + r.value(4) + QLatin1Char('|') + r.value(5);
    goods.sort();
    EXPECT_EQ(goods, (QStringList{QStringLiteral("Бинт; \"стерильный\"|3|5,00"), QStringLiteral("Вата|2|10,50")}));

    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Rcpts, QList<QByteArray>{QByteArray("zakaz@alfa.ru")});
    const QStringList att = attachments(messages[0].Data, FDir.path());
    ASSERT_EQ(att.size(), 1);
    EXPECT_EQ(att[0], QStringLiteral("Заявка %1.csv|%2").arg(preq).arg(data.size()));
    // attachments() saves under this fixed name; the content here is the CSV, not a PDF.
    QFile mailed(FDir.filePath(QStringLiteral("att.pdf")));
    ASSERT_TRUE(mailed.open(QIODevice::ReadOnly));
    EXPECT_EQ(mailed.readAll(), data) << "the file mailed is the file in the folder";

    EXPECT_EQ(DateSent(preq).toDateTime(), Now());
    EXPECT_EQ(CurrentID(f), preq);
    EXPECT_EQ(f->QueryPreqHeaders->FieldByName(QStringLiteral("CAN_USE_TEXT"))->AsString().trimmed(), QStringLiteral("Отправлена"));
    delete f;
}

// With the program's own wait windows: after every reload the tool bar's buttons are enabled
// exactly as their actions, which the grids' menus show, for no request, a request in editing,
// a ready one and a sent one; the print commands are in the request grid's menu too.
TEST_F(purchasing_PReqWindow, ToolBarButtonsFollowTheMenusInEveryState)
{
    // The port is replaced before the list is created, so that its first load already uses the
    // real wait windows.
    FPort = std::make_shared<QtWaitsPort>();
    SetUiPort(FPort);
    Tp2RefPReqsForm *f = List();
    f->show();
    auto *headerMenu = f->GridPReqs->findChild<QMenu *>(QStringLiteral("PopupMenuHeaders"));
    auto *lineMenu = f->GridDetail1->findChild<QMenu *>(QStringLiteral("PopupMenuDetail"));
    ASSERT_TRUE(headerMenu && lineMenu);
    EXPECT_TRUE(headerMenu->actions().contains(f->ActionPrint));
    EXPECT_TRUE(headerMenu->actions().contains(f->ActionPrintOnePreq));
    const QList<QAction *> inMenus = headerMenu->actions() + lineMenu->actions();

    enum State { NoRequest, Editing, Ready, Sent };
    const struct
    {
        const char *what;
        State state;
        bool edit, reOrder;
    } cases[] = {
        {"no request", NoRequest, false, false},
        {"in editing", Editing, true, true},
        {"ready", Ready, true, false},
        {"sent", Sent, true, false},
        {"no request again", NoRequest, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Lines go before their requests, so that no line is left pointing to a deleted request.
        Exec(QStringLiteral("delete from out_preq_rows"));
        Exec(QStringLiteral("delete from out_preq"));
        if (c.state != NoRequest) {
            // A sent request is a ready one with a date of sending added, so readiness is false
            // for the editing case alone.
            const qint64 preq = Preq(A, HA, c.state != Editing);
            Line(preq, 0, 2, 10);
            if (c.state == Sent)
                Exec(QStringLiteral("update out_preq set date_sent = current_timestamp where id = :id"), {preq});
        }
        Reload(f);
        // Lets pending events run, so that the buttons have taken over the new state before they
        // are compared.
        QApplication::processEvents();
        int buttons = 0;
        for (QToolButton *b : f->ToolBar1->findChildren<QToolButton *>()) {
            // Tool buttons without an action, such as the extension button that a QToolBar makes
            // for itself, have nothing to be compared with.
            QAction *a = b->defaultAction();
            if (!a)
                continue;
            ++buttons;
            SCOPED_TRACE(a->objectName().toStdString());
            EXPECT_EQ(b->isEnabled(), a->isEnabled());
            if (a != f->ActionOpen)
                EXPECT_TRUE(inMenus.contains(a)) << "the button's command is in a grid's menu";
        }
        // Guards the loop above, which would pass without checking anything if no button were
        // found. A command added to or taken from the tool bar changes this number.
        EXPECT_EQ(buttons, 11);
        // The two line commands share the flag of the request commands because every request
        // created here has exactly one line.
        for (QAction *a : {f->ActionEditPreq, f->ActionDeletePReq, f->ActionStatusUse, f->ActionExportPreq, f->ActionEditPReqDetail,
                           f->ActionDeletePReqDetail})
            EXPECT_EQ(a->isEnabled(), c.edit) << a->objectName().toStdString();
        EXPECT_EQ(f->ActionReOrder->isEnabled(), c.reOrder);
        EXPECT_TRUE(f->ActionAddPreq->isEnabled());
        EXPECT_TRUE(f->GridPReqs->isEnabled()) << "the controls are given back";
    }
    delete f;
}

// A refusal for a missing address names where it is filled in, in the captions the user sees:
// the organisations list, its "Автомат." button, the supplier's export dialog with its fields,
// and the price list's attributes.
TEST_F(purchasing_PReqWindow, EachRefusalNamesWhereToFillItIn)
{
    // The captions are read from the living windows instead of being repeated here, so renaming a
    // button or field without updating the refusal makes the test fail.
    std::unique_ptr<tP2RefOrgsForm> orgs(CreateRefForm<tP2RefOrgsForm>(nullptr));
    tp2RefElementOrgs org;
    org.SetIDInt(B);
    Teditexportoutpreqorgparamsform exportDialog(&org);
    TEditPricesHeadersForm listDialog;
    const QStringList always{orgs->windowTitle(), QStringLiteral("«Бета»"), orgs->BtnAuto->text(), exportDialog.windowTitle(),
                             formLabel(exportDialog.EditEmail), listDialog.windowTitle(),
                             formLabel(listDialog.EditExport_Out_Preq_email)};
    // An empty caption would be "contained" in any refusal and make the checks below pass for
    // nothing.
    for (const QString &caption : always)
        ASSERT_FALSE(caption.isEmpty());
    const QString folder = formLabel(exportDialog.EditDir);
    ASSERT_FALSE(folder.isEmpty());

    // No Target is set for this supplier, so there is neither an address nor a folder and both
    // exports must refuse.
    const qint64 preq = Preq(B, 0, true);
    const struct
    {
        const char *what;
        bool script;
    } cases[] = {{"the built-in export: an address or a folder", false}, {"a script: an address", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FDM->Ini()->SetExportOutPreqFilename(c.script ? MarkerScript(QStringLiteral("s.pas"), QStringLiteral("s")) : QString());
        const QString refusal = Export(preq);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Не прописан адрес для экспорта заявки"))) << refusal.toStdString();
        for (const QString &caption : always)
            EXPECT_TRUE(refusal.contains(caption)) << caption.toStdString() << " in " << refusal.toStdString();
        // The folder is an alternative to the address just for the built-in export; naming it to a
        // user whose export runs a script would send them to a field that does not help.
        EXPECT_EQ(refusal.contains(folder), !c.script) << refusal.toStdString();
        EXPECT_TRUE(DateSent(preq).isNull());
    }
    // Taken back because the setting was made through the shared settings object, not on the
    // request or supplier.
    FDM->Ini()->SetExportOutPreqFilename(QString());
}

// Both print commands of the list print through a layout the program ships: one request with its
// number, supplier, storage and lines, and the list with a line per request.
TEST_F(purchasing_PReqWindow, PrintCommandsFindAShippedLayout)
{
    const qint64 preq = Preq(A, HA, false, Storage, Now(), QStringLiteral("ZX-17"));
    Line(preq, 0, 12, 10, QStringLiteral("Вата"));
    Line(preq, 0, 37, 5, QStringLiteral("Бинт"));
    // The second request exists for the list report, to show a second row and a total over both.
    // It has no storage, so its printed row goes from the supplier straight to the number of
    // lines.
    Line(Preq(B, HB, true, 0, Now(), QStringLiteral("QW-5")), 0, 1, 3, QStringLiteral("Йод"));
    struct Case
    {
        const char *action;
        QString group;
        QStringList printed;
    };
    // The sums follow from the lines above: 12 × 10 = 120 and 37 × 5 = 185 make 305, and the other
    // request's 1 × 3 brings the list to 308. In the list rows the number before the sum counts
    // the lines, 2 and 1.
    const Case cases[] = {
        {"ActionPrintOnePreq", QStringLiteral("Заявка"),
         {QStringLiteral("Заявка поставщику № ZX-17 от "), QStringLiteral("Поставщик: Альфа"), QStringLiteral("Склад: Аптека Север"),
          QStringLiteral("1 Вата 12 10,00 120,00"), QStringLiteral("2 Бинт 37 5,00 185,00"), QStringLiteral("Итого: 305,00")}},
        {"ActionPrint", QStringLiteral("Заявки"),
         {QStringLiteral("Заявки поставщикам"), QStringLiteral("ZX-17 Альфа Аптека Север 2 305,00"), QStringLiteral("QW-5 Бета 1 3,00"),
          QStringLiteral("Итого: 308,00")}},
    };
    Tp2RefPReqsForm *f = List();
    // With two requests in the list the one to print must be made current, since the first command
    // prints the current request.
    ASSERT_TRUE(f->QueryPreqHeaders->Locate(QStringLiteral("ID"), Variant(preq)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // Created anew for each case, so the group, variants and text checked belong to this
        // command alone. The file name is again the group with the variant in brackets.
        ShippedLayoutPrinting printing({c.group + QStringLiteral("[Основной]")});
        ASSERT_TRUE(printing.Ready);
        f->findChild<QAction *>(QLatin1String(c.action))->trigger();
        EXPECT_EQ(printing.Group, c.group);
        EXPECT_EQ(printing.Offered, QStringList{QStringLiteral("Основной")});
        EXPECT_EQ(printing.HandOverFaults.join(u", ").toStdString(), "") << "prints only what the window hands over";
        // Each text on one printed line.
        for (const QString &p : c.printed)
            EXPECT_FALSE(printing.Line(p).isEmpty()) << p.toStdString() << " in: " << printing.Text().toStdString();
    }
    delete f;
}
