// The counterparty card window offscreen: a year of a counterparty loaded (and its picture), a
// payment deleted from it, a failing load that leaves the window usable, the refusal without
// the card's right, the card in the main window's menu, and the client contract editor saving a
// contract of a typical contract.
#include "SettlementsFixture.h"

#include "ColorBox.h"

#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditContractInUnit.h"
#include "GridColumnHelpers.h"
#include "zvDBGridColumns.h"
#include "EditContractOutUnit.h"
#include "Exceptions.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "ModalSteps.h"
#include "MoneyOrgCardUnit.h"
#include "PaymentFormsCommon.h"
#include "RegisterSettlementsUnit.h"
#include "Formatting.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"
#include "StringList.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Pumps the Qt event loop until the condition holds or the time runs out. The condition is tested
// first, so one that already holds returns without handling events, and it is tested again at the
// end, so a change made in the last pass still counts. A timeout gives false instead of a hang.
bool WaitUntil(const std::function<bool()> &cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// Fixture with a known year of documents and two helpers: one opens the card and waits for the
// load, the other reads the kinds of the rows shown. The expected figures in the tests are worked
// out from the amounts set in Year().
class settlements_ui_Card : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        RegisterSettlementsWindows();
    }
    // A year with a client: a contract a month (due in 15 days), a sale a month (due in 30
    // days), a payment a month that pays the month's contract; the last two months unpaid.
    qint64 Year()
    {
        const qint64 org = Org(QStringLiteral("ООО \"Ромашка\""));
        const qint64 sale = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, invoice_type) values ('Реализация', 1, 0) returning id"));
        // Over the loop the contracts come to 12 * 1000 + 100 * 78 = 19800, the sales to 250 * 78
        // = 19500 and the ten payments to 10 * 1000 + 100 * 55 = 15500. Changing an amount here
        // changes the balances expected below.
        for (int m = 1; m <= 12; ++m) {
            const qint64 c = Contract(true, org, 2024, m, 3, Money(1000 + 100 * m));
            Exec(QStringLiteral("update out_orgs_contracts set number_doc = :n, pay_deadline = dateadd(15 day to date_doc), comments = 'Абонемент' where id = :c"),
                 {QStringLiteral("Д-%1").arg(m), c});
            // The sales of months 4, 8 and 12 get no shipping date, so the year holds both shipped
            // and unshipped invoices.
            Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, pay_deadline, number_doc, date_shipping)"
                              " values (:o, :d, :r, :s, dateadd(30 day to cast(:d2 as date)), :n, :d3) returning id"),
               {org, Variant::fromDateTime(dt::EncodeDate(2024, m, 10)), sale, Money(250 * m), Variant::fromDateTime(dt::EncodeDate(2024, m, 10)),
                qint32(m), m % 4 == 0 ? Variant::null() : Variant::fromDateTime(dt::EncodeDate(2024, m, 10))});
            if (m <= 10) {
                const qint64 p = Payment(true, org, Money(1000 + 100 * m), 2024, m, 20);
                // May is the odd month: its payment is 1500 but only 900 is bound to the contract,
                // which leaves 600 unbound for the panel's binding figure.
                Join(p, c, Money(m == 5 ? 900 : 1000 + 100 * m));
            }
        }
        // Our own payment to the counterparty goes to out_payments and is bound to nothing, so its
        // whole 300 counts as unbound.
        Payment(false, org, Money(300), 2024, 6, 1);
        return org;
    }
    // Returns void because the ASSERT macros need it. A fatal failure leaves only this helper, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Load(TMoneyOrgCardForm &f, qint64 org)
    {
        f.SetOrg(org);
        // Date 0 means no start date, so the card is not limited to a period that would drop
        // documents of 2024.
        f.EditMindate->SetDate(0);
        f.Open(-1, true, 0);
        // Open() returns while the load is still running, and its end is seen only after events
        // are handled. This wait tells that the load ended, not that it succeeded: a failed one
        // passes here too, so tests check IsShown() themselves.
        ASSERT_TRUE(WaitUntil([&] { return !f.IsLoading(); }));
    }
    // Lists TYPE_DOC in the order of the rows. The walk is done on a cloned cursor, so the
    // window's own table keeps its current row, on which the delete and pay buttons depend.
    QList<int> Kinds(TMoneyOrgCardForm &f)
    {
        QList<int> out;
        MemDataSet clone;
        clone.CloneCursor(f.Table);
        for (clone.First(); !clone.Eof(); clone.Next())
            out << clone.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger();
        return out;
    }
};

TEST_F(settlements_ui_Card, AYearOfACounterpartyLoadsAndAPaymentIsDeleted)
{
    const qint64 org = Year();
    TMoneyOrgCardForm f;
    f.resize(1500, 820);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Карточка контрагента"));
    EXPECT_FALSE(f.SpButtonDel->isEnabled()) << "nothing is open yet";
    ASSERT_NO_FATAL_FAILURE(Load(f, org));
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.Pager->currentWidget(), f.TabData);
    EXPECT_EQ(f.DS->DataSet(), &f.Table);
    const QList<int> kinds = Kinds(f);
    // Two balance rows, 12 contracts, 12 sales, 10 incoming payments and 1 outgoing one make 37.
    // The balance rows have kind 0 at the top and kind 1 at the bottom.
    EXPECT_EQ(kinds.size(), 2 + 12 + 12 + 10 + 1);
    EXPECT_EQ(kinds.first(), 0);
    EXPECT_EQ(kinds.last(), 1);
    // The kind of the first row is read whole: "Остаток на начало периода", not cut short.
    {
        const TzvColumn *kind = FindGridColumn(f.Grid, QStringLiteral("TYPE_DOC_NAME"));
        ASSERT_NE(kind, nullptr);
        EXPECT_GT(kind->Width(), f.Grid->fontMetrics().horizontalAdvance(QStringLiteral("Остаток на начало периода")));
    }
    // The panel: closing balance = contracts + sales + our payment - their payments.
    Currency contracts, sales, theirs;
    // The sums are built again from the formulas of Year(), not read from the window, so the two
    // loops must be changed together.
    for (int m = 1; m <= 12; ++m) {
        contracts += Money(1000 + 100 * m);
        sales += Money(250 * m);
        if (m <= 10)
            theirs += Money(1000 + 100 * m);
    }
    // With the year's amounts this is 19800 + 19500 + 300 - 15500 = 24100.
    EXPECT_EQ(f.Summary.Balance2(), contracts + sales + Money(300) - theirs);
    EXPECT_EQ(f.LabBalance2->text(), MoneyText(f.Summary.Balance2()));
    // In numbers: 300 paid by us and bound to nothing, less 1500 - 900 = 600 left over from May,
    // gives -300. The other nine payments are bound in full and add nothing.
    EXPECT_EQ(f.Summary.DebetBadSummaryJoin, Money(300) - Money(600)) << "our unbound payment less the unbound part of May's";
    EXPECT_TRUE(f.LabDebetBadSummaryJoin->font().bold());
    EXPECT_TRUE(f.SpButtonPrint->isEnabled());

    // The data page is brought to the front so that the picture shows the grid. The picture is for
    // looking at: the test checks that it was saved, not what is in it.
    f.Pager->setCurrentWidget(f.TabData);
    const QString file = QDir::temp().filePath(QStringLiteral("vex_counterparty_card.png"));
    ASSERT_TRUE(f.grab().save(file));

    // Printing hands the panel's figures to the group "Карточка покупателя".
    f.SetPrintVariables();
    EXPECT_EQ(f.RepoManager->GroupName, QStringLiteral("Карточка покупателя"));
    const StringList &vars = f.RepoManager->VarList();
    // Checks that the names are present, not their values. IndexOfName gives -1 for a name that is
    // not in the list.
    for (const char *name : {"VARORG", "VARORGNAME", "VARMAXDATE", "VARMINDATE", "VARCHECKSHIPPING", "VARDEBET_BALANCE1", "VARKREDIT_BALANCE1",
                             "VARBALANCE1", "VARDEBET_BALANCE2", "VARKREDIT_BALANCE2", "VARBALANCE2", "VARDEBET_SUMMARY", "VARKREDIT_SUMMARY",
                             "VARSUMMARY", "VARDEBET_INVOICES", "VARKREDIT_INVOICES", "VARDEBET_CONTRACTS", "VARKREDIT_CONTRACTS",
                             "VARDEBET_PAYMENTS", "VARKREDIT_PAYMENTS", "VARDEBET_SERVICE_JOBS"})
        EXPECT_GE(vars.IndexOfName(QLatin1String(name)), 0) << name;

    // "Печать" through the shipped layout: it prints only what the window hands over, its closing
    // balance as the panel shows it, and an empty start date as nothing.
    {
        // The helper lives in its own block, so it is gone before the deletion steps below begin.
        ShippedLayoutPrinting shipped({QStringLiteral("Карточка покупателя[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        f.SpButtonPrint->trigger();
        EXPECT_EQ(shipped.Group, QStringLiteral("Карточка покупателя"));
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
        const QString text = shipped.Text();
        // The expected line is put together from the same Summary that fills the panel, so a
        // difference between the panel and the printed page shows up here.
        const QString closing = QStringLiteral("Конечное сальдо: дебет ") + CurrToStr(f.Summary.DebetBalance2) + QStringLiteral(", кредит ")
                                + CurrToStr(f.Summary.KreditBalance2) + QStringLiteral(", +/- ") + CurrToStr(f.Summary.Balance2());
        EXPECT_TRUE(text.contains(closing)) << closing.toStdString() << " in: " << text.toStdString();
        // 30.12.1899 is what date 0 looks like when formatted as a date. Load() set the start date
        // to 0, so the text would turn up if the empty date were printed as it is.
        EXPECT_FALSE(text.contains(QStringLiteral("30.12.1899"))) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Итого:")), 1);
    }

    // Delete the first incoming payment, answering the question with OK.
    ASSERT_TRUE(f.Table.Locate(QStringLiteral("TYPE_DOC"), Variant(qint32(200))));
    // The ID has to be read now, since the row is gone from the table after the deletion.
    const qint64 pay = f.Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_TRUE(f.SpButtonDel->isEnabled());
    EXPECT_TRUE(f.SpeedButtonPayInvoice->isEnabled());
    // The answer is queued before the trigger because the question is asked and answered inside
    // that call.
    port().PushAnswer(1);
    f.SpButtonDel->trigger();
    // Deleting starts a new load of the card, so the rows can be compared only once it has ended.
    ASSERT_TRUE(WaitUntil([&] { return !f.IsLoading(); }));
    ASSERT_TRUE(f.IsShown());
    EXPECT_EQ(Kinds(f).size(), kinds.size() - 1);
    // Searched by ID and kind together: rows come from several tables, and an ID from one may also
    // occur in another.
    EXPECT_FALSE(f.Table.Locate(QStringLiteral("ID;TYPE_DOC"), Variant::arrayOf({Variant(pay), Variant(qint32(200))})));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payments where id = :p"), {pay}).toInt64(), 0);
    EXPECT_TRUE(port().Records(UiRecord::Confirm).size() == 1);
}

TEST_F(settlements_ui_Card, TotalsRowColourIsChosenInAColourBox)
{
    const qint64 org = Year();
    // On the heap and under a QPointer because closing the window deletes it later; the pointer
    // then turns null, which is what the test looks for.
    QPointer<TMoneyOrgCardForm> f = new TMoneyOrgCardForm;
    EXPECT_EQ(f->EditItogRowColor->Selected(), clBtnFace) << "the design colour without a stored one";
    f->show();
    ASSERT_NO_FATAL_FAILURE(Load(*f, org));
    f->EditItogRowColor->SetSelected(clRed);
    ASSERT_TRUE(f->Table.Locate(QStringLiteral("TYPE_DOC"), Variant(qint32(0))));
    // Calls the grid's colour handler directly for the table's current row, so the row of kind 0
    // is located beforehand. The background starts as white, so a red result can come only from
    // the handler.
    auto paint = [&](TMoneyOrgCardForm &w) {
        CellFont font;
        TColor bg = clWhite;
        w.Grid->OnGetCellParams(w.Grid, w.Table.FieldByName(QStringLiteral("TYPE_DOC")), font, bg, false);
        return bg;
    };
    EXPECT_EQ(paint(*f), clRed) << "the totals row";
    f->close();
    // Closing only posts the deletion. No event loop runs here to carry it out, so the posted
    // event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    // The colour is stored as a decimal number: clRed is 0x0000FF, hence 255.
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TMoneyOrgCardForm"), QStringLiteral("ItogRowColor"), QString()),
              QStringLiteral("255"));

    // a stored value that is no colour: the alert, and the design colour
    GetAppIniFile()->WriteString(QStringLiteral("TMoneyOrgCardForm"), QStringLiteral("ItogRowColor"), QStringLiteral("abc"));
    // Earlier records are dropped so that the alert found below belongs to the window created
    // next.
    port().Clear();
    QPointer<TMoneyOrgCardForm> g = new TMoneyOrgCardForm;
    EXPECT_EQ(g->EditItogRowColor->Selected(), clBtnFace);
    EXPECT_TRUE(Alerts(mtError).join(QLatin1Char('\n')).contains(QStringLiteral("Не могу проинициализировать цвет строки итогов")))
        << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    delete g;
}

TEST_F(settlements_ui_Card, AFailedLoadLeavesTheWindowUsable)
{
    const qint64 org = Org(QStringLiteral("Сбойный"));
    // A payment kind beyond the card's range makes the block overflow while it runs.
    const qint64 bad = Payment(false, org, Money(10), 2024, 1, 1);
    Exec(QStringLiteral("update out_payments set type_doc = 32700 where id = :p"), {bad});
    TMoneyOrgCardForm f;
    f.show();
    // Load() passes although the query fails, because the end of loading is its only condition;
    // the failure is seen in IsShown() being false.
    ASSERT_NO_FATAL_FAILURE(Load(f, org));
    EXPECT_FALSE(f.IsShown());
    EXPECT_FALSE(f.IsLoading());
    // After the failure the grid must have its table back and the controls must be enabled, or the
    // user could not try again.
    EXPECT_EQ(f.DS->DataSet(), &f.Table);
    EXPECT_TRUE(f.SpButtonRefresh->isEnabled());
    EXPECT_TRUE(f.EditORG->isEnabled());
    EXPECT_TRUE(f.Grid->isEnabled());

    Exec(QStringLiteral("delete from out_payments where id = :p"), {bad});
    f.SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !f.IsLoading(); }));
    EXPECT_TRUE(f.IsShown());
    // With the payment removed the counterparty has no documents, and the two balance rows remain.
    EXPECT_EQ(Kinds(f), QList<int>({0, 1}));
}

TEST_F(settlements_ui_Card, WithoutTheCardRightNoQueryRuns)
{
    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Кассиры') returning id"));
    Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('MONEYS:CARD', :g, 0)"), {group});
    // The policy row takes effect once the user belongs to the group and the cached rights are
    // dropped, so both steps come before the window is created.
    UserProgram()->SetUserGroup(group);
    DropPolicyCaches();
    {
        TMoneyOrgCardForm f;
        // A counterparty is set so that the refusal comes from the missing right and not from an
        // empty choice, which is a different case tested below.
        f.SetOrg(A);
        EXPECT_FALSE(f.SpButtonRefresh->isEnabled());
        try {
            f.Open(-1, true, 0);
            ADD_FAILURE() << "no refusal";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Невозможен просмотр картотеки контрагента для данной группы пользователей"));
        }
        // The refusal comes before loading starts: nothing is running and the table was never
        // opened.
        EXPECT_FALSE(f.IsLoading());
        EXPECT_FALSE(f.Table.Active());
    }
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
    // With the right back but no counterparty chosen, Open() shows a warning instead of throwing,
    // and again no load starts.
    TMoneyOrgCardForm f;
    f.Open(-1, true, 0);
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Необходимо указать контрагента, чья карточка в данный момент должна быть открыта")});
    EXPECT_FALSE(f.IsLoading());
}

TEST_F(settlements_ui_Card, TheContractEditorSavesAContractOfATypicalContract)
{
    const qint64 type = Id(QStringLiteral("insert into out_orgs_contract_types (name, days, summary) values ('Годовой', 30, 5000) returning id"));
    bool stepped = false;
    // The handler is set up before the editor is called, because EditContractOut() does not return
    // until the dialog is closed. The flag proves that the dialog really appeared.
    OnModal<TEditContractOutForm>([&](TEditContractOutForm *e) {
        stepped = true;
        EXPECT_FALSE(e->EditOrg->isEnabled());
        // Choosing the type fills in the term: its 30 days appear in the edit and are later found
        // in days_end.
        SetComboID(e->EditContractType, type);
        EXPECT_EQ(e->EditDaysEnd->text(), QStringLiteral("30"));
        e->BtnOk->click();
    });
    const qint64 id = EditContractOut(false, A, 0);
    EXPECT_TRUE(stepped);
    ASSERT_NE(id, 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Value(QStringLiteral("select days_end from out_orgs_contracts where id = :id"), {id}).toInt64(), 30);
    EXPECT_EQ(Value(QStringLiteral("select id_orgs from out_orgs_contracts where id = :id"), {id}).toInt64(), A);
}

TEST_F(settlements_ui_Card, TheSupplierContractEditorWarnsThenSaves)
{
    const qint64 supplier = Org(QStringLiteral("Поставщик"));
    int step = 0;
    std::function<void(TEditContractInForm *)> accept = [&](TEditContractInForm *e) {
        ++step;
        EXPECT_FALSE(e->EditOrg->isEnabled());
        EXPECT_EQ(e->EditDiscount->text(), MoneyText(Currency())) << "a new contract starts with discount 0";
        // A cleared discount is saved as NULL and not as 0, which the row read back below
        // confirms.
        e->EditDiscount->clear();
        e->EditNumberDoc->setText(QStringLiteral("П-1"));
        e->EditSummary->setText(QStringLiteral("1200"));
        e->EditMDLP_CONTRACT_TYPE->setCurrentIndex(3);
        e->BtnOk->click();
    };
    OnModal<TEditContractInForm>(accept);
    const qint64 id = EditContractIn(false, supplier, 0);
    EXPECT_EQ(step, 1);
    ASSERT_NE(id, 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select id_orgs, number_doc, summary, discount, mdlp_contract_type from in_orgs_contracts where id = :id"), {id}, db());
    // Checked as fatal because the lines below index the row up to 4.
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].toInt64(), supplier);
    EXPECT_EQ(row[1].toString(), QStringLiteral("П-1"));
    EXPECT_EQ(row[2].toCurrency(), Money(1200));
    EXPECT_TRUE(row[3].isNull());
    EXPECT_EQ(row[4].toInt64(), 3);

    // Cancelling the editor of that contract changes nothing and returns 0.
    OnModal<TEditContractInForm>([](TEditContractInForm *e) {
        EXPECT_EQ(e->EditNumberDoc->text(), QStringLiteral("П-1"));
        e->EditSummary->setText(QStringLiteral("1"));
        e->BtnCancel->click();
    });
    EXPECT_EQ(EditContractIn(false, supplier, id), 0);
    EXPECT_EQ(Value(QStringLiteral("select summary from in_orgs_contracts where id = :id"), {id}).toCurrency(), Money(1200));
}

} // namespace

// A separate fixture, since this test needs the program's main window and a login and not the year
// of documents.
class settlements_ui_CardMain : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterSettlementsWindows();
    }
};

TEST_F(settlements_ui_CardMain, TheMenuShowsTheCardAndOpensIt)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    QAction *a = form.Action(QStringLiteral("ActionOrgsCards"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Карточка контрагента"));
    EXPECT_TRUE(a->isVisible());
    a->trigger();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    // Fatal, because first() must not be called on an empty list. The cast below then checks the
    // class of the window opened.
    ASSERT_EQ(children.size(), 1);
    EXPECT_NE(qobject_cast<TMoneyOrgCardForm *>(children.first()->widget()), nullptr);
}
