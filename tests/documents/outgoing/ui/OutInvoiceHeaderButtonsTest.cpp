// The buttons of the outgoing invoice's header: "?x" beside the additional code, "+1" beside the
// date with the date rule (also for a typed date), "+" beside the tax-invoice number, and their
// enabled states.
#include "OutInvoiceWindowFixture.h"

#include "DocDialogs.h"
#include "Formatting.h"
#include "InvoiceRowsEdit.h"
#include "ModalSteps.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

// Clicks the small buttons of the invoice header and compares the document's fields with what the
// edits show. Each test opens a window with a recipient, reaches the widgets by object name, and
// clears the changed flag where it wants to see that a click sets it again. Changes made straight
// on the document do not count as shown until the form is refreshed, so some tests call the form's
// own update methods before reading widgets.
class outgoing_HeaderButtons : public OutInvoiceWindowTest
{
protected:
    QToolButton *Button(QWidget *f, const char *name) { return f->findChild<QToolButton *>(QLatin1String(name)); }
    QLineEdit *Edit(QWidget *f, const char *name) { return f->findChild<QLineEdit *>(QLatin1String(name)); }
};

TEST_F(outgoing_HeaderButtons, TheCodeCheckListsTheRecipientsInvoicesWithTheCode)
{
    auto *f = OpenNew(B1);
    Button(f, "BtnCheckNumber")->click();
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Номер не указан")));

    // Two of the recipient within a year, one of another recipient, and the open one.
    const QString code = QStringLiteral("А'15");
    // The date is ten days before today, so the rows stay within the year whenever the test runs.
    // The shared code holds an apostrophe, which would end an SQL literal if it were pasted into
    // the query text.
    auto add = [&](qint64 org, int number) {
        return Id("insert into out_invoices (number_doc, number_doc_ext, date_doc, id_storage, id_orgs, doc_status) "
                  "values (:n, :c, dateadd(-10 day to current_date), :s, :o, 1) returning id",
                  {number, code, S1, org});
    };
    add(B1, 31);
    add(B1, 32);
    add(B2, 33);
    // Has the same code and recipient as 31 and 32, so its absence from the list shows that the
    // open invoice is left out.
    const qint64 own = add(B1, 34);
    f->SetID(own);
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(Edit(f, "EditNumberDocExt")->text(), code);
    QStringList numbers;
    // The step is set before the click, because a modal dialog holds the click until it closes;
    // accept() lets it return.
    OnModal<TCheckID_DOCForm>([&](TCheckID_DOCForm *d) {
        for (int r = 0; r < d->Grid->rowCount(); ++r)
            numbers << d->Grid->item(r, 3)->text();
        d->accept();
    });
    Button(f, "BtnCheckNumber")->click();
    // Sorted because the order of the listed rows is not part of the check.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("31"), QStringLiteral("32")}));
}

TEST_F(outgoing_HeaderButtons, TheDateRuleMovesTheDeadlineAndTheShippingDate)
{
    auto *f = OpenNew(B1);
    OutInvoiceDocument &d = f->Document();
    // "+1" and a typed date do the same.
    for (const bool typed : {false, true}) {
        // The last day of the year makes "+1" cross into 1 January 2025. The shipping date starts
        // at 25 December and must land on the new document date, not move by one day to the 26th.
        d.EditDateDocChange(dt::EncodeDate(2024, 12, 31));
        d.SetSrokDays(10);
        d.SetInvoiceDateShipping(dt::EncodeDate(2024, 12, 25));
        // The setup calls above may have set the flag, so it is cleared to show that the button or
        // the typing sets it.
        d.SetDocIsChanged(false);
        if (typed) {
            QLineEdit *e = Edit(f, "EditDateDoc");
            e->setText(QStringLiteral("05.01.2025"));
            emit e->textEdited(e->text());
        } else {
            Button(f, "BtnAddDAy")->click();
        }
        const DateTime want = typed ? dt::EncodeDate(2025, 1, 5) : dt::EncodeDate(2025, 1, 1);
        EXPECT_EQ(d.DateDoc, want) << typed;
        // Ten days after the new date: 11 January for the button and 15 January for the typed
        // date.
        EXPECT_EQ(d.PayDeadline, want + 10) << typed;
        EXPECT_EQ(d.DateShipping, want) << typed;
        EXPECT_TRUE(d.DocIsChanged()) << typed;
        EXPECT_EQ(Edit(f, "SROKEdit")->text(), DateToStr(want + 10)) << typed;
        EXPECT_EQ(Edit(f, "EditDateShipping")->text(), DateToStr(want)) << typed;
    }
    // Without days and without a shipping date only the date moves.
    d.SetSrokDays(0);
    d.SetInvoiceDateShipping(0);
    Button(f, "BtnAddDAy")->click();
    // The typed pass ran last and left 5 January, so one more day gives the 6th.
    EXPECT_EQ(d.DateDoc, dt::EncodeDate(2025, 1, 6));
    EXPECT_EQ(d.PayDeadline, 0);
    EXPECT_EQ(d.DateShipping, 0);
}

TEST_F(outgoing_HeaderButtons, TheFacturaButtonDrawsANumber)
{
    auto *f = OpenNew(B1);
    OutInvoiceDocument &d = f->Document();
    QToolButton *plus = Button(f, "SpButtonPlusFactura");
    EXPECT_EQ(plus->toolTip(), QStringLiteral("Создать новый номер для счет-фактуры"));
    // Off: consecutive numbers of the tax-invoice counter.
    d.SetDocIsChanged(false);
    plus->click();
    const QString first = Edit(f, "EditNumberFact")->text();
    EXPECT_TRUE(d.DocIsChanged());
    plus->click();
    const QString second = Edit(f, "EditNumberFact")->text();
    // An empty text would read as 0 in the comparison below, so it is ruled out first.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(second.toLongLong(), first.toLongLong() + 1) << first.toStdString() << " " << second.toStdString();
    // On: the document's number.
    FDM->Ini()->WriteString(QStringLiteral("common"), QStringLiteral("ParallelFactura"), QStringLiteral("1"));
    // The setting is changed while the window is open, and the next click must already follow it.
    d.SetDocIsChanged(false);
    plus->click();
    EXPECT_EQ(Edit(f, "EditNumberFact")->text(), d.NumberDoc);
    EXPECT_EQ(d.NumberFact, d.NumberDoc);
    EXPECT_TRUE(d.DocIsChanged());
}

// Enabled with a document by the header right, disabled without one.
TEST_F(outgoing_HeaderButtons, TheButtonsFollowTheHeaderRight)
{
    const char *names[] = {"BtnAddDAy", "BtnCheckNumber", "SpButtonPlusFactura"};
    {
        auto *f = OpenNew(B1);
        for (const char *n : names)
            EXPECT_TRUE(Button(f, n)->isEnabled()) << n;
        f->Document().NoDialog = true;
        f->Document().CloseInvoice(true);
        // The document was closed directly, so the form is refreshed before its buttons are read.
        f->SetCaption();
        for (const char *n : names)
            EXPECT_FALSE(Button(f, n)->isEnabled()) << n;
        f->close();
    }
    Deny("OPER:OUT_INVOICES:EDIT:HEADER");
    // A stored invoice is opened, so the buttons are off because of the missing header right and
    // not for want of a document.
    const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status) "
                         "values (7, '2024-03-10', :s, :r, :o, 1) returning id",
                         {S1, R01, B1});
    auto *f = new TOutInvoiceForm;
    f->show();
    f->SetID(id);
    ASSERT_TRUE(f->IsOpened());
    for (const char *n : names)
        EXPECT_FALSE(Button(f, n)->isEnabled()) << n;
    EXPECT_FALSE(Edit(f, "EditDateDoc")->isEnabled());
}

// The "Отделить:" panel under the grid: the share of the rows marked for splitting off.
TEST_F(outgoing_HeaderButtons, TheSplitSumShowsOnlyWhenNotZero)
{
    auto *f = OpenNew(B1);
    OutInvoiceDocument &d = f->Document();
    d.AddRow(L1, RationalInit(5), Currency::fromDouble(10.5), false);
    auto *panel = f->findChild<QWidget *>(QStringLiteral("PanelDivInvoice"));
    auto *sum = f->findChild<QLabel *>(QStringLiteral("LabSumDivInvoice"));
    ASSERT_TRUE(panel && sum);
    for (const int div : {2, 0}) {
        MarkDivInvoice(d.TaThis, div);
        // The document works out its sums first, then the form puts them into its labels.
        d.ShowSummary();
        f->ShowSummary();
        // isHidden() reports the panel's own state and does not depend on whether its parents are
        // on screen.
        EXPECT_EQ(panel->isHidden(), div == 0) << div;
        // 2 of the 5 units are marked at 10.5 each, which gives 21.00; only the start is compared,
        // so text may follow the number.
        if (div)
            EXPECT_TRUE(sum->text().startsWith(FormatFloat(QStringLiteral("0.00"), 21.0))) << sum->text().toStdString();
    }
}
