// The incoming invoice window: reached by class name and through its interfaces, WaitOpen,
// the close refusal in check mode, and a picture of a saved invoice for a person to look at.
#include "../InInvoiceFixture.h"
#include "TestDirs.h"

#include "DocFormTools.h"
#include "DocInterfaces.h"
#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "ThrowsWithText.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QDir>
#include <QLabel>
#include <QPointer>

using incoming_Form = InInvoiceTest;

// One window goes through the whole test, so the order matters: it is opened on a one-row invoice,
// read through its interfaces, emptied with ID 0, opened again, held open by check mode and closed
// at last.
TEST_F(incoming_Form, OpenedByClassNameAndInterfaces)
{
    // CreateKnownForm finds the class by its name, so the registration has to come first.
    RegisterInInvoiceUnit();
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    // QPointer turns null if the window is deleted, so a form destroyed along the way does not
    // leave a dangling pointer here.
    QPointer<QWidget> form = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    ASSERT_TRUE(form);
    IInterfaceID *id = GetInterfaceID(form);
    ASSERT_NE(id, nullptr);
    id->SetID(inv);
    EXPECT_EQ(id->GetID(), inv);
    EXPECT_TRUE(WaitOpen(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Приходная накладная:  от 10.03.2024 № 7 Склад: Склад 1"));
    // The total is the sum of the row quantities, here the single row's 3.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabSummaKol"))->text(), QStringLiteral("3"));
    // The other capabilities read and write the shown document.
    auto *number = dynamic_cast<IInterfaceNumberDoc *>(form.data());
    auto *date = dynamic_cast<IInterfaceDateDoc *>(form.data());
    auto *org = dynamic_cast<IInterfaceIDOrg *>(form.data());
    auto *storage = dynamic_cast<IInterfaceIDStorage *>(form.data());
    auto *find = dynamic_cast<IInterfaceFindRecord *>(form.data());
    auto *sums = dynamic_cast<IInterfaceAutoShowSumma *>(form.data());
    // The casts go from QWidget sideways to each interface and give null where the form does not
    // implement it; the checks below dereference them all, hence ASSERT.
    ASSERT_TRUE(number && date && org && storage && find && sums);
    EXPECT_EQ(number->GetNumberDoc(), 7);
    EXPECT_EQ(date->GetDateDoc(), Today());
    EXPECT_EQ(org->GetIDORG(), P1);
    EXPECT_EQ(storage->GetIDStorage(), S1);
    // The invoice's only row holds G1, so the same search must succeed for G1 and fail for G2.
    EXPECT_TRUE(find->FindRecord(QStringLiteral("ID_GOODS"), QString::number(G1)));
    EXPECT_FALSE(find->FindRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    sums->SetAutoShowSumma(false);
    // The setter and the button share one state: switching off through the interface unchecks the
    // button, and a click on it is then read back through the getter.
    EXPECT_FALSE(form->findChild<QToolButton *>(QStringLiteral("BtnAutoPeresOstat"))->isChecked());
    form->findChild<QToolButton *>(QStringLiteral("BtnAutoPeresOstat"))->click();
    EXPECT_TRUE(sums->GetAutoShowSumma());
    // Number 0 stands for no number and is shown as an empty field, not as "0".
    number->SetNumberDoc(0);
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("EditNumberDoc"))->text(), QString());
    // ID 0 leaves the window without a document: it stays alive but no longer counts as opened.
    id->SetID(0);
    EXPECT_FALSE(GetIInterfaceOpen(form)->IsOpened());
    EXPECT_EQ(number->GetNumberDoc(), 0);
    // An interface the form lacks comes back as null, whereas WaitOpen below throws for a widget
    // that cannot be opened.
    EXPECT_EQ(GetInterfaceDateInterval(form), nullptr);

    QWidget plain;
    EXPECT_TRUE(ThrowsWithText([&] { WaitOpen(&plain); }, QStringLiteral("Интерфейс InterfaceOpen не найден в функции WaitOpen")));

    // In check mode the window stays.
    id->SetID(inv);
    form->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(true);
    auto &cols = static_cast<TInInvoiceForm *>(form.data())->findChild<TzvDBGrid *>()->Columns();
    // Stays -1 when the grid has no such column; the two ASSERTs then stop the test before
    // quantity or quantity + 1 is used as an index.
    int quantity = -1;
    for (int i = 0; i < cols.Count(); ++i)
        if (cols[i]->FieldName() == QLatin1String("QUANTITY_STRING"))
            quantity = i;
    ASSERT_GE(quantity, 0);
    ASSERT_LT(quantity + 1, cols.Count());
    EXPECT_EQ(cols[quantity + 1]->Title().Caption, QStringLiteral("Количество (сверка)"));
    EXPECT_TRUE(cols[quantity + 1]->Visible());
    // close() returns false when the window refuses the close event, so the form and its columns
    // are still there for the steps below.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(Alerts(mtError).last().endsWith(
        QStringLiteral("|Вы находитесь в режиме сверки количества и штрихкодов. Выйдите из режима сверки и закройте окно накладной")));
    // Rows not counted make leaving the mode ask; "Выйти из сверки" leaves it.
    FPort->PushAnswer(1);
    // The answer is queued beforehand because the question is asked inside this call, when the
    // action is unchecked.
    form->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(false);
    ASSERT_FALSE(FPort->Records(UiRecord::Confirm).isEmpty());
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).last().Text.startsWith(QStringLiteral("Пропущено строк: ")));
    EXPECT_FALSE(cols[quantity + 1]->Visible());
    EXPECT_TRUE(form->close());
    // The registered classes are shared by the whole program, so the list is emptied for the tests
    // that follow.
    ClearKnownForms();
}

// The picture is not compared with a stored one; the test fails only if the invoice does not open
// or the file cannot be written.
TEST_F(incoming_Form, PictureOfASavedInvoice)
{
    const qint64 inv = Invoice();
    // Goods alternate by i % 2 and rates by i % 3, so 12 rows show each of the six pairings twice;
    // the last, i = 11, is G2, quantity 38, price 21.5, rate -100.
    const int rates[] = {10, 20, -100};
    for (int i = 0; i < 12; ++i) {
        const qint64 r = Row(inv, i % 2 ? G2 : G1, 5 + i * 3, 10.5 + i, rates[i % 3]);
        Exec("update in_invoices_rows set place_cap = 4, price_out = price * 1.25, nds_out = nds where id = :r", {r});
    }
    auto *form = new TInInvoiceForm;
    // A fixed size keeps pictures from different runs comparable.
    form->resize(1200, 520);
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    form->show();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("in_invoice_window.png"));
    EXPECT_TRUE(form->grab().save(file));
    form->Document().NoDialog = true;
    form->close();
}

// Changes a quantity in the opened document, saves through the window's own action and pictures
// the result; the marks must come through the save.
TEST_F(incoming_Form, PictureAfterTheSaveAction)
{
    const qint64 inv = Invoice();
    qint64 first = 0;
    for (int i = 0; i < 8; ++i) {
        const qint64 r = Row(inv, i % 2 ? G2 : G1, 4 + i * 2, 12.5 + i, i % 2 ? 20 : 10);
        Exec("update in_invoices_rows set place_cap = 4, price_out = price * 1.3, nds_out = nds where id = :r", {r});
        // Keeps the id of the first inserted row, which the marks below are attached to.
        first = first ? first : r;
    }
    // Four marks match the first row's stored quantity, 4 + 0 * 2.
    for (int m = 0; m < 4; ++m)
        Exec("insert into in_invoices_marks (id_in_invoices_rows, barcode, sent_type) values (:r, :b, 0)",
             {first, QStringLiteral("010460123456789021MARK%1").arg(m)});
    auto *form = new TInInvoiceForm;
    form->resize(1200, 520);
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    form->show();
    form->Document().TaThis.Edit();
    // The quantity is entered as text through QUANTITY_STRING, and Post completes the edit before
    // the save is triggered.
    form->Document().TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("7"));
    form->Document().TaThis.Post();
    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    // The changed flag is cleared by a successful save, so this also shows that the action did not
    // fail.
    EXPECT_FALSE(form->Document().DocIsChanged());
    EXPECT_EQ(form->Document().CDSMarks.RecordCount(), 4);
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("in_invoice_saved.png"));
    EXPECT_TRUE(form->grab().save(file));
    form->Document().NoDialog = true;
    form->close();
}

// The user-name label's colour follows the document through a run of states, repeated ones
// included: none while closed, navy while unchanged, red once changed.
TEST(incoming_FormColour, ChangedColourFollowsEachState)
{
    struct Step
    {
        bool opened, changed;
        const char *sheet;
    };
    // The closed state wins over the changed flag: {false, true} expects no colour. The run also
    // goes from red back to navy, so a colour left over from the step before would be caught.
    const Step steps[] = {{false, false, ""},           {true, false, "color: navy"}, {true, false, "color: navy"},
                          {true, true, "color: red"},   {true, true, "color: red"},   {true, false, "color: navy"},
                          {false, true, ""},            {false, false, ""},           {true, true, "color: red"}};
    QLabel label;
    // A style of the label's own is set first; the first step expects an empty sheet, so the
    // function replaces the whole sheet and does not add to it.
    label.setStyleSheet(QStringLiteral("font-weight: bold"));
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.opened ? "opened" : "closed") + (s.changed ? ", changed" : ""));
        docform::ShowChangedColour(&label, s.opened, s.changed);
        EXPECT_EQ(label.styleSheet(), QString::fromLatin1(s.sheet));
        // The label is never shown, so its style has to be applied by hand before the palette can
        // reflect the sheet.
        label.ensurePolished();
        // With no sheet the expected colour is that of a fresh label, not a fixed value, so the
        // check holds under any theme.
        const QColor expected = QString::fromLatin1(s.sheet) == QLatin1String("color: red")    ? QColor(Qt::red)
                                : QString::fromLatin1(s.sheet) == QLatin1String("color: navy") ? QColor(0, 0, 128)
                                                                                              : QLabel().palette().color(QPalette::WindowText);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), expected);
    }
    // A null label must be accepted; the call passes by not crashing.
    docform::ShowChangedColour(nullptr, true, true);
}
