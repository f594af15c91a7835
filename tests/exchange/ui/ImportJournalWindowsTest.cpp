// The register journal, the EGAIS document list, the marks dialog and the import window's row
// commands offscreen: loading through the window's controls, colours kept and not kept between
// sessions, the picker, the catalogue's known form, a waybill's XML with search, the marks
// accepted from the dialog, the scanner and the filter page; screenshots of the journal and of
// the document list.
#include "../EgaisDocs.h"
#include "../JournalSeed.h"
#include "AppIniFile.h"
#include "DateEdit.h"
#include "EditImpInvMarksUnit.h"
#include "EgaisStandIn.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "ImportInvoicesJournalUnit.h"
#include "ImportRegister.h"
#include "KnownForms.h"
#include "ShowEGAISDocsUnit.h"
#include "TestDirs.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// VEX_SCREENSHOT_DIR takes precedence over the screenshots directory beside the test binary. The
// directory is created here because saving a picture would not create it.
QString shotDir()
{
    const QString env = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    const QString dir = env.isEmpty() ? vex::test::BinaryDir() + QStringLiteral("/screenshots") : env;
    QDir().mkpath(dir);
    return dir;
}

// Runs the event loop until the condition holds or 30 seconds have passed, since the loading goes
// on after the command returns and needs events to finish. The condition is asked once more at the
// end, so a timeout gives false and callers can stop with an ASSERT.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

using exchange_journal_window = JournalTest;

TEST_F(exchange_journal_window, LoadsColoursSavesSettingsAndPicks)
{
    RegisterExchangeWindows();
    EXPECT_FALSE(FindKnownForm(QStringLiteral("TImportInvoicesJournalForm")).isEmpty());
    // A stored colour of the EGAIS rule is not taken; that of the duplicates is.
    GetAppIniFile()->WriteInteger("TImportInvoicesJournalForm", "NULLEGAISREG_Back", clRed);
    // Both colours are stored before the window is created, because it is expected to have its
    // rules ready right after construction.
    GetAppIniFile()->WriteInteger("TImportInvoicesJournalForm", "DUPLICATES_Font", clBlue);
    Invoice(2, dt::EncodeDate(2026, 3, 3));
    auto *f = new TImportInvoicesJournalForm;
    for (const TJournalColorRule &r : f->Rules) {
        if (r.Name == "NULLEGAISREG")
            EXPECT_EQ(r.Back, clNone);
        if (r.Name == "DUPLICATES")
            EXPECT_EQ(r.Font, clBlue);
    }
    // The window opens on its settings and shows the data page only after a refresh, which is
    // checked below.
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabSettings);
    EXPECT_TRUE(f->CheckHideDeleted->isChecked());
    EXPECT_EQ(f->ComboSort->currentIndex(), 1);
    f->EditMinDate->SetDate(0);
    f->ComboSort->setCurrentIndex(0);
    f->EditConsignee->setText(QStringLiteral("Аптека 2"));
    f->ActionRefresh->trigger();
    // The table is read next, so the test must not go on while the loading is still running.
    ASSERT_TRUE(waitFor([&] { return !f->IsRunning(); }));
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabData);
    EXPECT_EQ(Numbers(Listed(f->Journal().Table)), QList<int>({2, 20, 22, 23, 24, 25, 26, 27, 29}));
    f->EditConsignee->clear();
    f->ActionRefresh->trigger();
    ASSERT_TRUE(waitFor([&] { return !f->IsRunning(); }));
    EXPECT_EQ(f->Journal().Table.RecordCount(), 26);
    EXPECT_FALSE(f->LabelSummary->text().isEmpty());
    // A typed number template paints the edit until the list is loaded with it.
    f->EditNumberDoc->setText(QStringLiteral("N-1"));
    f->CheckEditColors();
    EXPECT_FALSE(f->EditNumberDoc->styleSheet().isEmpty());
    f->Journal().Table.First();
    // Selects the first and the third row, so the picture shows selected rows with an ordinary one
    // between them.
    f->ToggleSelection();
    f->Journal().Table.Next();
    f->Journal().Table.Next();
    f->ToggleSelection();
    f->resize(1500, 650);
    f->show();
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(shotDir() + QStringLiteral("/import_invoices_journal.png")));
    f->ActionRefresh->trigger();
    ASSERT_TRUE(waitFor([&] { return !f->IsRunning(); }));
    EXPECT_TRUE(f->EditNumberDoc->styleSheet().isEmpty());
    EXPECT_EQ(f->Journal().Table.RecordCount(), 10);

    // The picker accepts instead of opening the entry.
    f->SetPickerMode(true);
    EXPECT_TRUE(f->BtnOK->isVisibleTo(f));
    f->ActionImportInvoice->trigger();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // Changed just before the window is deleted: the setting is expected in the ini file after the
    // deletion, without any save command.
    f->ComboSort->setCurrentIndex(3);
    delete f;
    EXPECT_EQ(GetAppIniFile()->ReadInteger("TImportInvoicesJournalForm", "Sort", 0), 3);
}

TEST_F(exchange_journal_window, StorageCheckAndSourceFromTheToolbar)
{
    TImportInvoicesJournalForm f;
    f.EditMinDate->SetDate(0);
    f.Open(0);
    ASSERT_TRUE(waitFor([&] { return !f.IsRunning(); }));
    // Stands in for the question about the kind of check. An answer of 0 counts as nothing chosen
    // and gives a warning, while 1 below runs the check and reports the number of entries found.
    f.AskCheckVariant = [] { return 0; };
    f.ActionCheckStorages->trigger();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Не выбрано ни одного варианта!"));
    f.AskCheckVariant = [] { return 1; };
    f.ActionCheckStorages->trigger();
    EXPECT_EQ(Alerts(mtCustom).last(), "Операция завершена|Найдено записей: 0");
    QString opened;
    // Catches the path of the file instead of starting a program for it.
    TImportInvoicesJournalForm::OpenFile = [&](const QString &file, const QString &) { opened = file; };
    // The packet is the smallest valid ZIP archive, a bare end record: the four signature bytes
    // and 18 zero bytes, 22 in all, with no files inside.
    Exec("update import_invoices set packdata = :p where id = :id", {Variant(QByteArray("PK\x05\x06" + QByteArray(18, '\0'))), E[29]});
    ASSERT_TRUE(f.Journal().Table.Locate("ID", Variant(E[29])));
    f.ActionOpenSource->trigger();
    EXPECT_TRUE(QFileInfo(opened).fileName().startsWith("tmp_pack_"));
    // The command leaves its temporary file on disk for the program that opens it, so the test
    // removes it.
    QFile::remove(opened);
}

TEST_F(exchange_journal_window, EgaisDocumentListShowsAndSearchesTheXml)
{
    EgaisStandIn module;
    egaisdocs::Waybill w;
    module.PutDocument(QStringLiteral("/opt/out/WayBill_v4/1"), egaisdocs::waybill(w));
    auto *f = new TShowEGAISDocsForm(nullptr, module.BaseUrl());
    f->BtnOpenClick();
    ASSERT_EQ(f->List().CDS.RecordCount(), 2);
    EXPECT_TRUE(f->Editor->toPlainText().contains(QStringLiteral("WB-1")));
    EXPECT_TRUE(f->Editor->isReadOnly());
    // One search object is changed step by step. In lower case the text finds wb:Identity while
    // case is ignored, and the same text fails once case counts.
    TXmlSearch s;
    s.Text = QStringLiteral("wb:identity");
    // Searching from the start keeps each result independent of the selection left by the search
    // before it.
    s.FromCaret = false;
    EXPECT_TRUE(FindInPane(f->Editor, s));
    EXPECT_EQ(f->Editor->textCursor().selectedText(), QStringLiteral("wb:Identity"));
    s.CaseSensitive = true;
    EXPECT_FALSE(FindInPane(f->Editor, s));
    s.CaseSensitive = false;
    s.RegExp = true;
    s.Text = QStringLiteral("N-\\d");
    EXPECT_TRUE(FindInPane(f->Editor, s));
    EXPECT_EQ(f->Editor->textCursor().selectedText(), QStringLiteral("N-1"));
    // Answers in place of the search dialog; returning true accepts the text, which is then
    // reported as not found.
    f->AskSearch = [](TXmlSearch &x) {
        x.Text = QStringLiteral("нет такого");
        return true;
    };
    f->N1Click();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Текст 'нет такого' не найден."));
    f->List().CDS.First();
    f->resize(1100, 760);
    f->show();
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(shotDir() + QStringLiteral("/egais_documents.png")));
    delete f;
}

TEST_F(exchange_journal_window, MarksDialogAndImportWindowRowCommands)
{
    ImportRegisterEntry e;
    e.Header = {{"ID_ORGS", Variant(P1)}, {"NUMBER_DOC", "М-1"}};
    ImportRegisterRow r;
    r.Values = {{"NAME", "Аспирин"}, {"QUANTITY", 3.0}, {"PRICE", Variant(Currency::fromDouble(10))}};
    for (int i = 0; i < 3; ++i)
        r.Marks.push_back({QStringLiteral("M-%1").arg(i), "", "", false});
    ImportRegisterRow r2;
    r2.Values = {{"NAME", "О'Кей"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromDouble(4))}};
    e.Rows = {r, r2};
    const qint64 id = InsertImportInvoice(db(), e);
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(id);
    // 3 * 10 from the first row and 1 * 4 from the second make 34. With the filter below, the 4 of
    // the second row is left.
    EXPECT_EQ(f.LabelTotals[0]->text(), QStringLiteral("34,00"));
    f.SetFilterColumn(QStringLiteral("Товар|Наименование"));
    EXPECT_EQ(f.ComboFilterValue->count(), 3);
    // Typed in capitals, the name still finds О'Кей, so case is ignored for Cyrillic too, and the
    // apostrophe does not upset the filter.
    f.ComboFilterValue->setCurrentText(QStringLiteral("О'КЕЙ"));
    EXPECT_EQ(f.Model()->Table.RecordCount(), 1);
    EXPECT_EQ(f.LabelTotals[0]->text(), QStringLiteral("4,00"));
    f.ComboFilterValue->setCurrentText(QString());
    EXPECT_EQ(f.Model()->Table.RecordCount(), 2);

    f.Model()->Table.First();
    const qint64 row = f.Model()->Table.FieldByName("ID_IMPORT_INVOICES_ROWS")->AsLargeInt();
    TEditImpInvMarksForm d(f.Model());
    d.SetIDInvoiceROW(row);
    d.NRefuseAll->trigger();
    // The row has the marks M-0 to M-2, so M-9 is not among them and draws a warning. The refusals
    // made before it stay.
    QString scan = QStringLiteral("M-9");
    d.ScannerEvent(scan);
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Штрихкода нет в списке!"));
    d.BtnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The dialog works on the window's own model, so accepting it writes the three refused marks
    // as a quantity of 3 into the current row.
    EXPECT_EQ(f.Model()->Table.FieldByName("QUANTITY_REFUSED")->AsFloat(), 3.0);

    f.N5Click();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Этот товар еще не согласован ни с одним номенклатурным кодом"));
    f.N1->trigger();
    EXPECT_EQ(f.Model()->Table.RecordCount(), 3);
    // A code that no goods item or registered barcode has. The handler takes the string by
    // reference and empties it even though nothing was found.
    QString code(13, QLatin1Char('7'));
    f.zvBarCodeScanerReceiver1ScannerEvent(code);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(Alerts(mtCustom).last(), "|Не найден штрихкод в справочнике товаров либо в реестре зарегистрированных штрихкодов");
}

} // namespace
