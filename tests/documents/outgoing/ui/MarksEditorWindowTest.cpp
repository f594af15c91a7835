// The marks editor opened from the outgoing invoice window offscreen: "Марки" over a saved
// row with stored marks of several states, a scanned code, the counters, the selection by key,
// one editor per window (another row asks about unsaved changes; "СТОП" keeps the old one),
// the save into the invoice, and a screenshot.
#include "../OutInvoiceFixture.h"

#include "EditMarksListUnit.h"
#include "TestDirs.h"
#include "MDLPMarkCodes.h"
#include "MyDBIniFile.h"
#include "OutInvoiceUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Opens the marks editor from the invoice window on a saved row and follows one more mark from the
// scanner into the invoice. medCode builds codes from a running number, so stored and scanned
// marks differ only in their serial. SetUp writes the invoice, its rows and three marks straight
// to the database and then opens the window on them; OpenRow goes to a row and triggers the marks
// action, and Editor finds the resulting window. Changes stay in the editor until its save button
// passes them to the open document.
QString medCode(int n)
{
    return QStringLiteral("0104601234567890") + QStringLiteral("21") + QStringLiteral("WIN%1").arg(n, 10, 10, QLatin1Char('0'))
           + QChar(MDLPGroupSeparator) + QStringLiteral("17260101");
}

class outgoing_MarksEditorWindow : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        FDM->Ini()->SetMDLPNeedCheckMarksOutInvoices(false);
        Invoice = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status) "
                     "values (21, '2024-03-10', :s, :r, :o, 1) returning id",
                     {S1, R01, B1});
        Row1 = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                  "price, nds, summary_price) values (:i, :l, :g, 4, 1, 12, 10, 48) returning id",
                  {Invoice, L1, G1});
        // The marking flag sits on the card behind lot L1, reached through the lot's row. The
        // barcode is the same 13 digits that medCode carries after its leading 010.
        Exec("update cards set ismarking = 1, barcode = '4601234567890' where id = (select id_cards from in_invoices_rows "
             "where id = :l)",
             {L1});
        Row2 = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                  "price, nds, summary_price) values (:i, :l, :g, 1, 1, 25, 20, 25) returning id",
                  {Invoice, L2, G2});
        // Sent types 0, 1, 2 are paired with states 2, 5, 6, so the three marks show three
        // different pairs of texts. The sgtin is the code without its 01 and 21 prefixes and
        // without the part from the separator on: 04601234567890WIN0000000001 for n = 0.
        const int states[] = {2, 5, 6};
        for (int n = 0; n < 3; ++n)
            Exec("insert into out_invoices_marks (id_out_invoices_rows, barcode, sgtin, sent_type, io_status, io_status_dt) "
                 "values (:r, :b, :s, :t, :st, '2024-03-09 10:15:00')",
                 {Row1, medCode(n + 1), QStringLiteral("04601234567890WIN%1").arg(n + 1, 10, 10, QLatin1Char('0')), n,
                  states[n]});
        FMain = new QMainWindow;
        FMain->resize(1200, 700);
        FMain->show();
        SetMainForm(FMain);
        Form = new TOutInvoiceForm;
        Form->resize(1200, 700);
        Form->show();
        // Dialogs are off only while the invoice loads. The test needs them on again, because it
        // expects the question about unsaved changes.
        Form->Document().NoDialog = true;
        Form->Open(Invoice, 0);
        Form->Document().NoDialog = false;
    }
    void TearDown() override
    {
        // Dialogs are switched off and the changed flags cleared first, so an editor with unsaved
        // marks cannot stop the teardown with a question. Form goes before FMain: if it is
        // parented there, the other order would delete it twice.
        Form->Document().NoDialog = true;
        for (auto *e : Form->findChildren<TEditMarksListForm *>())
            e->Editor().SetIsDataChanged(false);
        SetMainForm(nullptr);
        delete Form;
        delete FMain;
        OutInvoiceTest::TearDown();
    }
    TEditMarksListForm *Editor() { return Form->findChild<TEditMarksListForm *>(); }
    // A failed ASSERT leaves only this helper, not the calling test, so the caller checks Editor()
    // itself.
    void OpenRow(qint64 row)
    {
        ASSERT_TRUE(Form->Document().TaThis.Locate(QStringLiteral("ID"), Variant(row)));
        Form->findChild<QAction *>(QStringLiteral("ActionMarks"))->trigger();
        QApplication::processEvents();
    }
    qint64 Invoice = 0, Row1 = 0, Row2 = 0;
    QMainWindow *FMain = nullptr;
    TOutInvoiceForm *Form = nullptr;
};

TEST_F(outgoing_MarksEditorWindow, MarksOfTheRowAreEditedAndSavedIntoTheInvoice)
{
    OpenRow(Row1);
    TEditMarksListForm *e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("LabDoc"))->text(), QStringLiteral("Расход"));
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("LabIsMarking"))->text(), QStringLiteral("Маркируется"));
    // 4 is the row's quantity and 3 the number of stored marks, so there is room for one more
    // scan.
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("LabCNT"))->text(), QStringLiteral("4"));
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("LabCNT1"))->text(), QStringLiteral("3"));
    EXPECT_FALSE(e->findChild<QPushButton *>(QStringLiteral("BtnSave"))->isEnabled());
    QStringList states;
    MemDataSet &cds = e->Editor().CDS;
    for (cds.First(); !cds.Eof(); cds.Next())
        states << cds.FieldByName(QStringLiteral("IO_STATUS_TEXT"))->AsString() + QLatin1Char('/')
                      + cds.FieldByName(QStringLiteral("SENT_TYPE_TEXT"))->AsString();
    EXPECT_EQ(states, (QStringList{QStringLiteral("Запрос отправлен/Прямой акцепт"),
                                   QStringLiteral("Подтверждение получено/Обратный акцепт"),
                                   QStringLiteral("Подтверждено нами/Вывод через ККМ")}));

    QString code = medCode(4);
    e->ScannerEvent(code);
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("LabCNT1"))->text(), QStringLiteral("4"));
    EXPECT_TRUE(e->findChild<QPushButton *>(QStringLiteral("BtnSave"))->isEnabled());
    // The unsaved mark is selected by its own key; "Выделить все" takes every mark.
    cds.Last();
    // After Last the current mark is the scanned one; the asterisk sets the key of an unsaved mark
    // apart from stored ones.
    EXPECT_TRUE(e->Editor().Key().startsWith(QLatin1Char('*')));
    e->findChild<QAction *>(QStringLiteral("NSelOnepos"))->trigger();
    EXPECT_EQ(e->SelectedKeys(), QStringList{e->Editor().Key()});
    e->findChild<QAction *>(QStringLiteral("NSelAllpos"))->trigger();
    EXPECT_EQ(e->SelectedKeys().size(), 4);
    e->findChild<QAction *>(QStringLiteral("NSelNonePos"))->trigger();
    EXPECT_TRUE(e->SelectedKeys().isEmpty());

    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR", vex::test::BinaryDir(u"/screenshots"));
    QDir().mkpath(dir);
    cds.First();
    e->findChild<QAction *>(QStringLiteral("NSelOnepos"))->trigger();
    e->resize(1000, 380);
    QApplication::processEvents();
    EXPECT_TRUE(e->grab().save(dir + QStringLiteral("/d10-marks-editor.png")));

    // Another row: the unsaved changes are asked about; "СТОП" keeps this editor.
    FPort->PushAnswer(2);
    OpenRow(Row2);
    EXPECT_EQ(Editor(), e);
    EXPECT_EQ(Form->findChildren<TEditMarksListForm *>().size(), 1);
    // Saving writes the four marks into the invoice and the row's count.
    ASSERT_TRUE(Form->Document().TaThis.Locate(QStringLiteral("ID"), Variant(Row1)));
    e->findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
    QApplication::processEvents();
    EXPECT_EQ(Form->Document().TaThis.FieldByName(QStringLiteral("MARKS_COUNT"))->AsInteger(), 4);
    EXPECT_EQ(Form->Document().CDSMarks.RecordCount(), 4);
    // The editor's save goes into the open document, which now has unsaved changes of its own.
    EXPECT_TRUE(Form->Document().DocIsChanged());
}

} // namespace
