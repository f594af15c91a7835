// Documents made from documents, through the windows' buttons: the split dialog over an
// outgoing invoice (and its picture), the generated incoming invoice of a transfer with its
// confirmation (and its picture), the goods of an incoming invoice passed into a new outgoing
// invoice, and the reason checks of the counterparty dialog.
#include "../OutInvoiceFixture.h"
#include "StockService.h"
#include "TestDirs.h"

#include "CheckTreeView.h"
#include "ConfirmCheckPerebrosUnit.h"
#include "DivNaklDialog.h"
#include "DocDialogs.h"
#include "GetJOinKartUnit.h"
#include "GetPostAgentUnit.h"
#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "OutInvoiceUnit.h"
#include "TreeViewHelperRef.h"
#include "zvControls.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

namespace {

// Fixture with a live main window and an MDI area, so that forms made by CreateKnownForm open as
// subwindows and can be found again by type. The tests press the forms' buttons by finding the
// QAction by object name, and answer each dialog through its global runner: a lambda that gets the
// dialog, sets its controls and returns true to accept or false to cancel.
class outgoing_DerivedWindows : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        // Both dialogs start without stored settings, so choices kept by an earlier test cannot
        // carry over into this one.
        GetAppIniFile()->EraseSection(QStringLiteral("TDivNaklDialog"));
        GetAppIniFile()->EraseSection(QStringLiteral("TConfirmOstatForm"));
        FMain = new QMainWindow;
        // The area is a child of FMain, so deleting FMain in TearDown deletes it and its
        // subwindows too.
        FArea = new QMdiArea(FMain);
        FMain->setCentralWidget(FArea);
        FMain->resize(1000, 700);
        FMain->show();
        SetMainForm(FMain);
        RegisterInInvoiceUnit();
        RegisterOutInvoiceUnit();
    }
    void TearDown() override
    {
        // The runners are globals and outlive the test, while their lambdas capture its locals by
        // reference. Left set, a later dialog would call into variables that no longer exist.
        DivNaklDialogRunner = nullptr;
        ConfirmCheckPerebrosRunner = nullptr;
        ConfirmOstatRunner = nullptr;
        JoinKartRunner = nullptr;
        // Some tests end with documents still marked as changed. NoDialog is set on each one while
        // its window still exists, so that no question waits for an answer during the destruction
        // below.
        for (QMdiSubWindow *s : FArea->subWindowList()) {
            if (auto *f = qobject_cast<TOutInvoiceForm *>(s->widget()))
                f->Document().NoDialog = true;
            if (auto *f = qobject_cast<TInInvoiceForm *>(s->widget()))
                f->Document().NoDialog = true;
        }
        // The main form is unregistered before it is deleted, so no pointer to a dead window stays
        // behind. The windows go before the base TearDown because their documents work on the
        // fixture's data.
        SetMainForm(nullptr);
        delete FMain;
        ClearKnownForms();
        OutInvoiceTest::TearDown();
    }
    // Writes an invoice of storage S1 straight to the tables, without going through a document,
    // and returns its ID. It has two rows, 2 of lot L1 at 12 and 1 of lot L2 at 25, which is where
    // the row counts of 2 in the split and transfer tests come from.
    qint64 SavedOut(qint64 reason, qint64 org)
    {
        const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                             "values (21, '2024-03-10', :s, :o, :r, 1) returning id",
                             {S1, org, reason});
        Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
             "values (:o, :l, :g, 2, 12, 10)",
             {id, L1, G1});
        Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
             "values (:o, :l, :g, 1, 25, 20)",
             {id, L2, G2});
        return id;
    }
    // Collects the open windows of one form type; other subwindows fail the cast and are skipped.
    // subWindowList defaults to creation order, so the last entry is the newest window.
    template <class Form>
    QList<Form *> Windows()
    {
        QList<Form *> r;
        for (QMdiSubWindow *s : FArea->subWindowList())
            if (auto *f = qobject_cast<Form *>(s->widget()))
                r << f;
        return r;
    }
    QString Picture(const char *name) { return QDir(vex::test::PictureDir()).filePath(QLatin1String(name)); }
    QMainWindow *FMain = nullptr;
    QMdiArea *FArea = nullptr;
};

TEST_F(outgoing_DerivedWindows, SplitDialogOverAnOutgoingInvoice)
{
    const qint64 out = SavedOut(R01, B1);
    auto *f = qobject_cast<TOutInvoiceForm *>(CreateKnownForm(QStringLiteral("TOutInvoiceForm")));
    ASSERT_NE(f, nullptr);
    f->show();
    f->SetID(out);
    ASSERT_TRUE(f->IsOpened());
    const QString file = Picture("div_nakl_dialog.png");
    // Both flags start at the opposite of what is expected, so the test also fails if the dialog
    // never runs.
    bool reasonEnabled = false, otherEnabled = true;
    DivNaklDialogRunner = [&](TDivNaklDialog &d) {
        d.resize(560, 480);
        d.show();
        d.CheckOsnov->setChecked(true);
        d.Reasons->SetChecked(R01, csCheckedNormal);
        // A reason without a node counts as disabled; the null test also keeps Data from being
        // read through a null node.
        reasonEnabled = d.Reasons->FindNode(R01, false) && d.Reasons->FindNode(R01, false)->Data.Enabled;
        otherEnabled = d.Reasons->FindNode(R02, false) && d.Reasons->FindNode(R02, false)->Data.Enabled;
        EXPECT_TRUE(d.PanelOsnov->isVisible());
        EXPECT_TRUE(d.grab().save(file));
        return true;
    };
    f->findChild<QAction *>(QStringLiteral("SpButtonDivNakl"))->trigger();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(reasonEnabled);
    EXPECT_FALSE(otherEnabled);
    // Both rows came from lots received under "01": one new invoice with both, opened in a window.
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :o", {out}).toInt64(), 0);
    const auto windows = Windows<TOutInvoiceForm>();
    // The source window plus the one opened for the new invoice, which is windows[1] by creation
    // order.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1]->Document().TaThis.RecordCount(), 2);
    // The accepted choice is kept under the invoice form's section, not the dialog's. The default
    // of 0 differs from 5, so a missing key fails here.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TOutInvoiceForm"), QStringLiteral("DivNaklItemIndex"), 0), 5);
    // "selected" without a selected row writes nothing.
    DivNaklDialogRunner = [](TDivNaklDialog &d) {
        d.CheckSelect->setChecked(true);
        return true;
    };
    // Messages of the first split are dropped, so Shown can match only what the next trigger
    // reports.
    FPort->Clear();
    // The new window is used because the source invoice has no rows left after the split.
    windows[1]->findChild<QAction *>(QStringLiteral("SpButtonDivNakl"))->trigger();
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Не выделено ни одной позиции в накладной")));
    EXPECT_EQ(Windows<TOutInvoiceForm>().size(), 2);
}

TEST_F(outgoing_DerivedWindows, TransferGeneratesTheIncomingInvoiceInAWindow)
{
    // The receiving side must itself be a storage. It is created here, so any incoming invoice
    // counted for it below comes from this test.
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    const qint64 out = SavedOut(R03, s2);
    auto *f = qobject_cast<TOutInvoiceForm *>(CreateKnownForm(QStringLiteral("TOutInvoiceForm")));
    f->show();
    f->SetID(out);
    ASSERT_TRUE(f->IsOpened());
    const QString file = Picture("confirm_check_perebros.png");
    bool asked = false;
    ConfirmCheckPerebrosRunner = [&](TConfirmCheckPerebrosForm &d) {
        asked = true;
        d.show();
        // Closing can be chosen only together with saving. click() is used rather than
        // setChecked() because it acts as the user does and also emits clicked.
        EXPECT_FALSE(d.CheckCloseInvoice->isEnabled());
        d.CheckSaveInvoice->click();
        EXPECT_TRUE(d.CheckCloseInvoice->isEnabled());
        EXPECT_TRUE(d.grab().save(file));
        // Accepted with saving ticked and closing left unticked, so the generated invoice gets an
        // ID and its window stays open for the checks below.
        return true;
    };
    f->CheckPerebros(true);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFile::exists(file));
    const auto in = Windows<TInInvoiceForm>();
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(in[0]->Document().TaThis.RecordCount(), 2);
    // Saved as chosen: the links find it again, and "->Приход" reconciles the same invoice.
    ASSERT_NE(in[0]->Document().ActiveID(), 0) << in[0]->Document().MSGResult.toStdString();
    const qint64 g = in[0]->Document().ActiveID();
    f->findChild<QAction *>(QStringLiteral("SpButtonDoPeres"))->trigger();
    // The second run must not add a receipt: still one invoice for the storage, one window, and
    // the same ID g.
    EXPECT_EQ(Value("select count(*) from in_invoices where id_storage = :s", {s2}).toInt64(), 1);
    EXPECT_EQ(Windows<TInInvoiceForm>().size(), 1);
    EXPECT_EQ(Windows<TInInvoiceForm>()[0]->Document().ActiveID(), g);
}

TEST_F(outgoing_DerivedWindows, IncomingGoodsGoIntoANewOutgoingInvoice)
{
    const qint64 in = Id("select id_in_invoices from in_invoices_rows where id = :r", {L1});
    auto *w = qobject_cast<TInInvoiceForm *>(CreateKnownForm(QStringLiteral("TInInvoiceForm")));
    ASSERT_NE(w, nullptr);
    w->show();
    w->SetID(in);
    ASSERT_TRUE(w->IsOpened());
    // Unsaved changes refuse.
    w->Document().SetDocIsChanged(true);
    FPort->Clear();
    w->findChild<QAction *>(QStringLiteral("SpButtonDoPeres"))->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Перед выполнением данной операции накладная должна быть сохранена")));
    w->Document().SetDocIsChanged(false);
    // Starts as true because the first run expects false; the second run then has to turn it back
    // to true.
    bool existEnabled = true;
    ConfirmOstatRunner = [&](TConfirmOstatForm &d) {
        existEnabled = d.CheckExistNakl->isEnabled();
        // Takes all the goods of the incoming invoice and puts them into a new outgoing one,
        // rather than into an invoice already open.
        d.CheckALL->setChecked(true);
        d.CheckNewNakl->setChecked(true);
        return true;
    };
    w->findChild<QAction *>(QStringLiteral("SpButtonDoPeres"))->trigger();
    EXPECT_FALSE(existEnabled);   // no outgoing window open
    const auto outs = Windows<TOutInvoiceForm>();
    ASSERT_EQ(outs.size(), 1);
    OutInvoiceDocument &o = outs[0]->Document();
    ASSERT_EQ(o.TaThis.RecordCount(), 2);
    EXPECT_TRUE(o.DocIsChanged());
    EXPECT_EQ(o.IDStorage, S1);
    // The row of lot L1 is looked up by its lot, so the check does not depend on row order; the
    // count above covers the other row.
    for (o.TaThis.First(); !o.TaThis.Eof(); o.TaThis.Next())
        if (o.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() == L1) {
            EXPECT_EQ(o.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 10);
            EXPECT_EQ(o.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(12));
        }
    // With that window open (same storage, later date) the open invoice is offered.
    ConfirmOstatRunner = [&](TConfirmOstatForm &d) {
        existEnabled = d.CheckExistNakl->isEnabled();
        // Cancelled on purpose: this run just looks at what the dialog offers and transfers
        // nothing.
        return false;
    };
    w->findChild<QAction *>(QStringLiteral("SpButtonDoPeres"))->trigger();
    EXPECT_TRUE(existEnabled);
}

TEST_F(outgoing_DerivedWindows, LotRedistributionRefusalsAndBinding)
{
    const qint64 out = SavedOut(R01, B1);
    const qint64 in = Id("select id_in_invoices from in_invoices_rows where id = :r", {L1});
    // A second lot of the same goods G1 in the same incoming invoice, to give the row somewhere to
    // move. The balances are set again after it is added.
    const qint64 l3 = Lot(in, G1, 7, 9, 11, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    auto *f = qobject_cast<TOutInvoiceForm *>(CreateKnownForm(QStringLiteral("TOutInvoiceForm")));
    f->show();
    f->SetID(out);
    // The action works on the current row, so the cursor is put on the row of L1 first; the later
    // checks read that same row.
    ASSERT_TRUE(f->FindRecord(QStringLiteral("ID_IN_INVOICES_ROWS"), QString::number(L1)));
    qint64 pick = L1;
    // The lambda reads pick by reference, so each case can change the choice without a new runner.
    // Locate both selects the lot in the dialog's list and gives the answer: a lot not in the list
    // returns false.
    JoinKartRunner = [&](TGetJoinKartForm &d) { return d.List().TaThis.Locate(QStringLiteral("ID"), pick); };
    // The cases run in order and leave their state behind: after the loop pick is still l3 and the
    // link row still exists.
    struct Case
    {
        const char *Text;
        std::function<void()> Prepare;
    } cases[] = {{"Уже связано с данной карточкой", [&] { pick = L1; }},
                 {"Нельзя привязать к карточке, поступившей с этого же расхода", [&] {
                      pick = l3;
                      // Records l3 as received from this very outgoing row. Binding the row to l3
                      // would then make it draw on a lot that came out of itself.
                      Exec("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) "
                           "values (:l, (select first 1 id from out_invoices_rows where id_in_invoices_rows = :c))",
                           {l3, L1});
                  }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        c.Prepare();
        FPort->Clear();
        f->findChild<QAction *>(QStringLiteral("NJoinOther"))->trigger();
        EXPECT_TRUE(Shown(mtWarning, QString::fromUtf8(c.Text)));
        // A refusal leaves the row on its old lot.
        EXPECT_EQ(f->Document().TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), L1);
    }
    // Without the link the row moves to the chosen lot with its quantity.
    Exec("delete from in_invoices_rows_join where id_in_invoices_rows = :l", {l3});
    // The same choice of l3 as in the last case, now accepted because the link is gone. The change
    // is made in the open document, which is then marked as changed.
    f->findChild<QAction *>(QStringLiteral("NJoinOther"))->trigger();
    OutInvoiceDocument &o = f->Document();
    EXPECT_EQ(o.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), l3);
    EXPECT_EQ(o.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 2);
    EXPECT_TRUE(o.DocIsChanged());
}

// The check returns the refusal text, and an empty string means the reason is accepted.
TEST_F(outgoing_DerivedWindows, CounterpartyDialogReasonChecks)
{
    struct Case
    {
        qint64 Reason;
        // Allow lets a missing reason (0) through: with it false the first case is refused, with
        // it true the second passes. Forbid refuses the transfer reason R03 but not R01, and with
        // Forbid false R03 passes as well.
        bool Allow, Forbid;
        const char *Text;
    } cases[] = {{0, false, true, "Необходимо указать основание в накладной"},
                 {0, true, true, ""},
                 {R03, false, true, "Нельзя выбирать внутренние перемещения"},
                 {R03, false, false, ""},
                 {R01, false, true, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CheckPostAgentReason(c.Reason, c.Allow, c.Forbid), QString::fromUtf8(c.Text));
    }
}

} // namespace
