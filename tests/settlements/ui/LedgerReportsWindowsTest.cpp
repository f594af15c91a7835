// The ledger report windows offscreen: the account card of a balances line, the operation of a
// card line, printing into a recording report manager, IDs above 2^31 kept between sessions,
// type-ahead in the lines, a picture of the turnover sheet, and the menu items by the rights.
#include "LedgerFixture.h"

#include "AccMovementUnit.h"
#include "AccOperUnit.h"
#include "AccSummMovementUnit.h"
#include "AccountsBalancesUnit.h"
#include "AccountsOborotUnit.h"
#include "AppIniFile.h"
#include "DateEdit.h"
#include "LedgerBooksUnit.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RegisterLedgerUnit.h"
#include "RepoManagerService.h"
#include "RepoManagerFactory.h"
#include "ServiceRegistry.h"
#include "ShippedLayoutPrinting.h"
#include "Formatting.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Polls cond while running the event loop, because a window's loading flag can clear only as
// events are handled. The last call to cond is made after the loop, so a condition met during the
// final pass still counts even when the deadline has gone by. A timeout returns false and reports
// nothing, so callers wrap it in ASSERT_TRUE.
bool ReportsWaitFor(const std::function<bool()> &cond, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    // The time is checked only between passes, so one slow event handler can carry the wait past
    // ms. With the queue empty processEvents returns at once, and the loop then simply asks cond
    // again.
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// Gives the first top-level widget of class T, hidden ones included, or null when there is none.
// Qt promises no order for that list, so a test that opens a second window of the same class has
// to delete the first one before searching again. The caller does not get a new object, only a
// pointer to the live window.
template <class T>
T *TopLevelOf()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}

// Leaves the table's cursor on the first record whose text equals value exactly, and the window
// actions triggered afterwards work on that record. Without a match the cursor has run to the end
// and the result is false, so the callers assert it before they read fields.
bool GoToLine(MemDataSet &t, const char *field, const QString &value)
{
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QLatin1String(field))->AsString() == value)
            return true;
    return false;
}

} // namespace

// Every test here starts from the same small ledger, from which the expected sums follow. Account
// 60.1 opens with 100 and is debited 20.15, giving 120.15. Account 60.2 opens with -30 and is
// credited 7.33, giving -37.33. The turnover of both operations is 20.15 + 7.33 = 27.48.
class settlements_ui_LedgerReports : public LedgerTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        LedgerTest::SetUp();
        RegisterLedgerUnit();
        // The sign of summary carries the side: the 100 of 60.1 comes out as an opening debit, and
        // the -30 of 60.2 below as an opening credit of 30. Both are dated the day before 2024, so
        // a period starting on 1 January takes them as its opening balance.
        Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2023-12-31', :a, 100)"), {A601});
        Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2023-12-31', :a, -30)"), {A602});
        // The two operations differ in storage and month, so either a filter by storage A or a
        // date of 31 January leaves only this one. Each row is given as debit account, credit
        // account and sum.
        Op1 = Oper(2024, 1, 10, QStringLiteral("1"), {{A601, A50, M("20.15")}}, A);
        Oper(2024, 2, 1, QStringLiteral("2"), {{A50, A602, M("7.33")}}, B);
    }
    // Removes the report windows a test leaves open, including those left when an ASSERT returns
    // early, before the base fixture is torn down. The windows are collected first and held
    // through QPointer: if deleting one also destroys another in the list, its pointer turns null
    // and deleting null does nothing.
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TAccOperForm *>(w) || qobject_cast<TAccMovementForm *>(w) || qobject_cast<TAccountsReportForm *>(w)
                || qobject_cast<TAccSummMovementForm *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        LedgerTest::TearDown();
    }
    // The id of the 20.15 operation, kept so that the card test can tell which operation was
    // opened.
    qint64 Op1 = 0;
};

// Follows one path through three objects: the current balances line gives the card its account,
// date and storage, and the card then hands its totals to the print. The second half repeats the
// step from a synthetic line, where there is a code but no single account id.
TEST_F(settlements_ui_LedgerReports, MovementOnABalancesLineOpensTheCardWithItsAccountDateAndStorage)
{
    auto *f = new TAccountsBalancesForm;
    f->show();
    f->EditDate->SetDate(dt::EncodeDate(2024, 1, 31));
    f->EditBalancesFilter->setCurrentIndex(1);
    SetBoundID(f->EditStorage, A);
    f->ActionRefresh->trigger();
    // The refresh may still be loading when trigger returns, so the table and the total labels are
    // read only after the flag clears.
    ASSERT_TRUE(ReportsWaitFor([&] { return !f->IsLoading(); }));
    ASSERT_TRUE(f->Table.Active());
    EXPECT_EQ(f->Pager->currentWidget(), f->TabData);
    // Storage A: 60.1 holds its 20,15 only; the totals count the analytic lines.
    ASSERT_TRUE(GoToLine(f->Table, "NAME", QStringLiteral("Поставщик 1")));
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("SUMMARY_BALANCE_DEBET"))->AsCurrency(), M("20.15"));
    // 50 is active: its -20,15 is a negative debit, and the debits of the two add up to 0.
    ASSERT_TRUE(GoToLine(f->Table, "NAME", QStringLiteral("Касса")));
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("SUMMARY_BALANCE_DEBET"))->AsCurrency(), M("-20.15"));
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabDebet"))->text(), QStringLiteral("0,00"));
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabKredit"))->text(), QStringLiteral("0,00"));
    // The check of the cash line moved the cursor, and the movement action takes its account from
    // the current line. Without going back, the card would open for account 50.
    ASSERT_TRUE(GoToLine(f->Table, "NAME", QStringLiteral("Поставщик 1")));
    f->ActionMovement->trigger();
    TAccMovementForm *card = TopLevelOf<TAccMovementForm>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ReportsWaitFor([&] { return !card->IsLoading(); }));
    EXPECT_EQ(card->ID(), A601);
    EXPECT_EQ(card->EditMaxDate->Date(), dt::EncodeDate(2024, 1, 31));
    EXPECT_EQ(card->Input().IDStorage, A);
    ASSERT_TRUE(card->Table.Active());
    // The three lines are the opening balance, the one operation on 60.1 and the closing balance.
    EXPECT_EQ(card->Table.RecordCount(), 3);
    // The card counts the opening 100 although storage A is passed to it, whereas the balances
    // line for that storage showed 20.15 alone. Hence the closing debit is 100 + 20.15 = 120.15.
    EXPECT_EQ(card->Totals.Debet1, M("100"));
    EXPECT_EQ(card->Totals.Debet2, M("120.15"));
    EXPECT_EQ(card->LabDebet2->text(), QStringLiteral("120,15"));
    // Its print carries the closing balance of the summary, totals only the sums and prints
    // only what the window hands over.
    {
        // Ties the registration to this block. The destructor also runs when the ASSERT below
        // returns early, so the real factory does not stay registered for later tests, one of
        // which installs a recording factory. Being declared before shipped, it is destroyed after
        // it.
        struct Factory
        {
            Factory() { RegisterRepoManagerFactory(); }
            ~Factory() { ServiceRegistry::instance().Unregister<IRepoManagerFactory>(); }
        } factory;
        ShippedLayoutPrinting shipped({QStringLiteral("Движение по счету[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        card->ActionPrint->trigger();
        EXPECT_EQ(shipped.Group, QStringLiteral("Движение по счету"));
        // The faults are joined into one string and compared with an empty one, so a failure
        // prints what was wrong instead of just a count.
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
        const QString text = shipped.Text();
        const QString closing = QStringLiteral("Конечное сальдо: дебет ") + CurrToStr(card->Totals.Debet2);
        EXPECT_TRUE(text.contains(closing)) << closing.toStdString() << " in: " << text.toStdString();
        // 30.12.1899 is day zero of the Delphi style date, so finding it in the text would mean
        // that an unset date was printed as if it were a real one.
        EXPECT_FALSE(text.contains(QStringLiteral("30.12.1899"))) << text.toStdString();
    }
    // The next search by class must find the new card, so the old one has to be gone first.
    delete card;

    // A synthetic line gives the card its code.
    ASSERT_TRUE(GoToLine(f->Table, "CODE", QStringLiteral("60")));
    f->NMovement->trigger();
    card = TopLevelOf<TAccMovementForm>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ReportsWaitFor([&] { return !card->IsLoading(); }));
    // A synthetic code covers several accounts, so the id stays 0 and the text "60" does the
    // selecting. The opening credit is the 30 of 60.2 by itself: debits and credits are added up
    // separately, not netted against the 100 of 60.1 to a debit of 70.
    EXPECT_EQ(card->ID(), 0);
    EXPECT_EQ(card->EditAccountCODE->text(), QStringLiteral("60"));
    EXPECT_EQ(card->Totals.Kredit1, M("30"));
}

// Checks which card lines lead to an operation. Only a line with TAG_TYPE 1 stands for one here;
// on the opening line the action must leave no operation window behind.
TEST_F(settlements_ui_LedgerReports, OperationOnACardLineOpensThatOperation)
{
    auto *card = new TAccMovementForm;
    card->show();
    card->EditMinDate->SetDate(0);
    // Without an account the card only warns.
    card->Open(true);
    EXPECT_FALSE(card->Table.Active());
    EXPECT_TRUE(Alerts(mtWarning).join(QLatin1Char('\n')).contains(TAccMovement::NoAccountText));
    card->SetID(A601);
    card->Open(true);
    ASSERT_TRUE(card->Table.Active());
    // The opening line names no operation.
    card->Table.First();
    card->ActionOpenAccOper->trigger();
    EXPECT_EQ(TopLevelOf<TAccOperForm>(), nullptr);
    // Account 60.1 takes part in just one operation, so the first line with this tag has to be
    // Op1.
    ASSERT_TRUE(GoToLine(card->Table, "TAG_TYPE", QStringLiteral("1")));
    card->ActionOpenAccOper->trigger();
    TAccOperForm *oper = TopLevelOf<TAccOperForm>();
    ASSERT_NE(oper, nullptr);
    EXPECT_EQ(oper->Doc.ID, Op1);
    // The reverse order puts the closing line first.
    card->EditOrder->setCurrentIndex(1);
    card->Table.First();
    EXPECT_EQ(card->Table.FieldByName(QStringLiteral("TAG_TYPE"))->AsInteger(), 2);
}

// Prints three windows into a factory that records what it is given. The records are read by
// position, so the order of the print calls must match the indexes below: turnover sheet 0,
// summary movement 1, account card 2.
TEST_F(settlements_ui_LedgerReports, PrintingHandsTheVariablesToTheReportManager)
{
    auto factory = RegisterRecordingRepoManagerFactory();
    auto *oborot = new TAccountsOborotForm;
    oborot->EditMinDate->SetDate(dt::EncodeDate(2024, 1, 1));
    oborot->EditMaxDate->SetDate(dt::EncodeDate(2024, 12, 31));
    oborot->Open(true);
    oborot->ActionPrint->trigger();
    auto *summ = new TAccSummMovementForm;
    summ->EditMinDate->SetDate(0);
    summ->Open(true);
    summ->ActionPrint->trigger();
    auto *card = new TAccMovementForm;
    card->EditAccountCODE->setText(QStringLiteral("60"));
    card->Open(true);
    card->ActionPrint->trigger();
    ASSERT_EQ(factory->Records().size(), 3u);
    const RepoManagerRecord &o = *factory->Records()[0];
    EXPECT_EQ(o.GroupName, QStringLiteral("Оборотно-сальдовая ведомость"));
    // Compares addresses: the report must work on the window's own table and not on a copy. For
    // this reason the windows are deleted only after the last check.
    EXPECT_EQ(o.MainDataSet, &oborot->Table);
    EXPECT_EQ(o.Variable(QStringLiteral("VARMINDATE")).toDateTime(), dt::EncodeDate(2024, 1, 1));
    // The opening sides are the fixture's 100 on 60.1 and 30 on 60.2, both from before the period,
    // and the turnover is 20.15 + 7.33 = 27.48.
    EXPECT_EQ(o.Variable(QStringLiteral("VARBalance1Debet")).toCurrency(), M("100"));
    EXPECT_EQ(o.Variable(QStringLiteral("VARBalance1Kredit")).toCurrency(), M("30"));
    EXPECT_EQ(o.Variable(QStringLiteral("VAROborotDebet")).toCurrency(), M("27.48"));
    EXPECT_EQ(o.Variable(QStringLiteral("VARBALANCEFILTERNAME")).toString(), QStringLiteral("Ненулевые остатки"));
    EXPECT_EQ(o.Executed, std::vector<int>{0});
    const RepoManagerRecord &s = *factory->Records()[1];
    EXPECT_EQ(s.GroupName, QStringLiteral("Сводное движение по счетам"));
    EXPECT_EQ(s.Variable(QStringLiteral("VARSUMMARY")).toCurrency(), M("27.48"));
    EXPECT_EQ(summ->LabSummary->text(), QStringLiteral("27,48"));
    const RepoManagerRecord &c = *factory->Records()[2];
    EXPECT_EQ(c.GroupName, QStringLiteral("Движение по счету"));
    EXPECT_EQ(c.Variable(QStringLiteral("VarAccountCODE")).toString(), QStringLiteral("60"));
    EXPECT_EQ(c.Variable(QStringLiteral("VarBalanceOnlyWithCorrAccount")).toBool(), false);
    delete oborot;
    delete summ;
    delete card;
}

// The turnover sheet and the account balances printed through their shipped layouts: they print
// only what the window hands over, their totals are the window's own ("Итого" once per line,
// not a sum over the synthetic and the analytic lines together), the closing balance included.
TEST_F(settlements_ui_LedgerReports, TheTurnoverSheetAndTheBalancesPrintTheWindowsTotals)
{
    // Registers the real factory for the length of this test and removes it on each way out, early
    // returns from ASSERT included.
    struct Factory
    {
        Factory() { RegisterRepoManagerFactory(); }
        ~Factory() { ServiceRegistry::instance().Unregister<IRepoManagerFactory>(); }
    } factory;
    ShippedLayoutPrinting shipped({QStringLiteral("Оборотно-сальдовая ведомость[Основной]"), QStringLiteral("Остатки на счетах[Основной]")});
    ASSERT_TRUE(shipped.Ready);
    auto *oborot = new TAccountsOborotForm;
    oborot->EditMinDate->SetDate(dt::EncodeDate(2024, 1, 1));
    oborot->EditMaxDate->SetDate(dt::EncodeDate(2024, 12, 31));
    oborot->Open(true);
    ASSERT_TRUE(oborot->Table.Active());
    oborot->ActionPrint->trigger();
    EXPECT_EQ(shipped.Group, QStringLiteral("Оборотно-сальдовая ведомость"));
    EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
    QString text = shipped.Text();
    auto label = [](QWidget *w, const char *name) { return w->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    // The first two lines are checked with their amounts. The third is only a caption, so it
    // proves that the closing balance is printed but not what its value is.
    for (const QString &line : {QStringLiteral("Итого начальное сальдо: дебет ") + CurrToStr(M("100")) + QStringLiteral(", кредит ") + CurrToStr(M("30")),
                                QStringLiteral("Итого оборот: дебет ") + CurrToStr(M("27.48")),
                                QStringLiteral("Итого конечное сальдо: дебет ")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in: " << text.toStdString();
    // The colon matters: the window's own totals read "Итого начальное", "Итого оборот" and so on,
    // so they do not match this text. Such a sum would count money twice, once in the synthetic
    // line and again in its analytic lines.
    EXPECT_FALSE(text.contains(QStringLiteral("Итого:"))) << "no sum over the lines: " << text.toStdString();
    EXPECT_FALSE(label(oborot, "LabDebet2").isEmpty());
    delete oborot;

    auto *balances = new TAccountsBalancesForm;
    balances->show();
    balances->EditDate->SetDate(dt::EncodeDate(2024, 1, 31));
    balances->ActionRefresh->trigger();
    ASSERT_TRUE(ReportsWaitFor([&] { return !balances->IsLoading(); }));
    ASSERT_TRUE(balances->Table.Active());
    balances->ActionPrint->trigger();
    EXPECT_EQ(shipped.Group, QStringLiteral("Остатки на счетах"));
    EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
    // The text is fetched again after the second print, as the earlier string still holds the
    // turnover sheet.
    text = shipped.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("На дату: 31.01.2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итого остаток: дебет "))) << text.toStdString();
    delete balances;
}

// Checks that the fixed set of accounts is stored with its full width by each of the three
// windows. An id cut to a signed 32-bit number would come back as 3000000000 - 4294967296 =
// -1294967296, and the comparison would fail.
TEST_F(settlements_ui_LedgerReports, FixedIDsAbove32BitsSurviveClosingAndReopening)
{
    // Above the signed limit of 2147483647, though it would still fit in 32 unsigned bits.
    const qint64 big = 3000000000LL;
    Exec(QStringLiteral("insert into accounts_collects (id, name) values (:id, 'Большой')"), {big});
    // The windows are built through functions because each is needed twice: once to store the set
    // and once to read it back. They have no common type here beyond QWidget, so their controls
    // are looked up by object name.
    const std::function<QWidget *()> makers[] = {[] { return new TAccountsBalancesForm; }, [] { return new TAccountsOborotForm; },
                                                 [] { return new TAccSummMovementForm; }};
    for (const auto &make : makers) {
        QPointer<QWidget> w = make();
        SCOPED_TRACE(w->metaObject()->className());
        auto *edit = w->findChild<TzvComboEdit *>(QStringLiteral("EditAccountsCollects"));
        auto *fix = w->findChild<QCheckBox *>(QStringLiteral("CheckFixAccountsCollects"));
        ASSERT_TRUE(edit && fix);
        SetBoundID(edit, big);
        fix->setChecked(true);
        w->close();
        // Closing only queues the deletion, and no event loop runs between these lines to carry it
        // out. Sending the deferred deletes by hand destroys the window now, which the QPointer
        // confirms by turning null, so the second window is built when the first is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        QWidget *again = make();
        EXPECT_EQ(BoundID(again->findChild<TzvComboEdit *>(QStringLiteral("EditAccountsCollects"))), big);
        // The next tests start without the fixed set.
        again->findChild<QCheckBox *>(QStringLiteral("CheckFixAccountsCollects"))->setChecked(false);
        again->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An old 32-bit value still reads.
    GetAppIniFile()->WriteInteger(QStringLiteral("TAccountsBalancesForm"), QStringLiteral("AccountsCollects"), 0);
    auto *b = new TAccountsBalancesForm;
    EXPECT_EQ(BoundID(b->EditAccountsCollects), 0);
    delete b;
}

// The first line is the cash debit of the second operation, so the cursor has to move to reach
// "Поставщик 1". The letters are typed in mixed case: the search ignores case, while the buffer
// and the label keep the text as typed.
TEST_F(settlements_ui_LedgerReports, TypingInTheLinesMovesToTheFirstMatch)
{
    auto *f = new TAccSummMovementForm;
    f->show();
    f->EditMinDate->SetDate(0);
    f->Open(true);
    ASSERT_TRUE(f->Table.Active());
    f->Grid->setFocus();
    QCoreApplication::processEvents();
    f->Table.First();
    f->Grid->SetSelectedIndex(1); // NAME_ACCOUNTS_DEBET
    ASSERT_EQ(f->Grid->SelectedField()->FieldName().toUpper(), QStringLiteral("NAME_ACCOUNTS_DEBET"));
    ASSERT_EQ(f->Table.FieldByName(QStringLiteral("NAME_ACCOUNTS_DEBET"))->AsString(), QStringLiteral("Касса"));
    for (const QString &ch : {QStringLiteral("п"), QStringLiteral("О")}) {
        // The key code is unknown on purpose: the letter can reach the search only through the
        // event's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(f->Grid, &press);
    }
    EXPECT_EQ(f->ThSearchBuffer(), QStringLiteral("пО"));
    EXPECT_EQ(f->LabelSearch->text(), QStringLiteral("пО"));
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("NAME_ACCOUNTS_DEBET"))->AsString(), QStringLiteral("Поставщик 1"));
    // Only a release is sent, without a press, so it is the release of an arrow key that empties
    // the buffer.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(f->Grid, &release);
    EXPECT_EQ(f->ThSearchBuffer(), QString());
}

// Draws a fuller sheet and saves it for viewing. The test itself checks only that the sheet has
// lines and that the file could be written, so a change in the look does not make it fail.
TEST_F(settlements_ui_LedgerReports, PictureOfTheTurnoverSheet)
{
    // A pharmacy's chart: goods, cash, bank, suppliers, buyers, VAT, sales.
    const qint64 g50 = Group(QStringLiteral("50"), QStringLiteral("Касса"), 1);
    (void)g50;
    Group(QStringLiteral("51"), QStringLiteral("Расчетные счета"), 1);
    Group(QStringLiteral("62"), QStringLiteral("Расчеты с покупателями"));
    Group(QStringLiteral("19"), QStringLiteral("НДС по приобретенным ценностям"), 1);
    Group(QStringLiteral("90"), QStringLiteral("Продажи"), 2);
    const qint64 bank = Account(QStringLiteral("51.1"), QStringLiteral("Сбербанк, р/с 40702810..."), 1);
    const qint64 goods = Account(QStringLiteral("41.1"), QStringLiteral("Товары в аптеке на Ленина"), 1);
    const qint64 goods2 = Account(QStringLiteral("41.2"), QStringLiteral("Товары в аптечном пункте"), 1);
    const qint64 vat = Account(QStringLiteral("19.3"), QStringLiteral("НДС по товарам"), 1);
    const qint64 buyer = Account(QStringLiteral("62.1"), QStringLiteral("ГБУЗ \"Городская поликлиника №2\""), 0);
    const qint64 sales = Account(QStringLiteral("90.1"), QStringLiteral("Выручка"), 2);
    Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2023-12-31', :a, 250000)"), {bank});
    Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2023-12-31', :a, 812340.5)"), {goods});
    // One operation with two rows: 184300 for goods and 18430 for VAT make 202730. The payment
    // after it is for the same sum, so the March turnover of 60.1 is equal on both sides and its
    // closing balance stays at the 120.15 it opened with.
    Oper(2024, 3, 4, QStringLiteral("ПН-101"), {{goods, A601, M("184300")}, {vat, A601, M("18430")}});
    Oper(2024, 3, 6, QStringLiteral("ПП-17"), {{A601, bank, M("202730")}});
    Oper(2024, 3, 9, QStringLiteral("ВП-3"), {{goods2, goods, M("45200.75")}});
    Oper(2024, 3, 12, QStringLiteral("РН-88"), {{buyer, sales, M("61250")}});
    // The buyer pays 30000 of the 61250 sold, which leaves 31250 owed. Of that cash 28000 goes on
    // to the bank, which ends at 250000 - 202730 + 28000 = 75270.
    Oper(2024, 3, 15, QStringLiteral("ПКО-5"), {{A50, buyer, M("30000")}});
    Oper(2024, 3, 20, QStringLiteral("ПКО-9"), {{bank, A50, M("28000")}});
    auto *f = new TAccountsOborotForm;
    f->resize(1280, 560);
    f->show();
    f->EditMinDate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    f->Open(true);
    ASSERT_TRUE(f->Table.Active());
    // A lower bound rather than an exact count, so adding accounts to the chart does not break it.
    // The recorded errors are printed on failure because a failed query would also leave the sheet
    // short.
    ASSERT_GT(f->Table.RecordCount(), 10) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    QCoreApplication::processEvents();
    const QString file = QDir::temp().filePath(QStringLiteral("vex_accounts_oborot.png"));
    ASSERT_TRUE(f->grab().save(file));
}

// The credit side is 30 + 12.5 = 42.5, and the balance label shows debit less credit: 100 - 42.5 =
// 57.50.
TEST_F(settlements_ui_LedgerReports, OpeningBalancesListSumsItsSidesAndSetsShowTheirRows)
{
    // Fixture: 60.1 +100 (debit), 60.2 -30 (credit 30); 601 (type 0) -12,5 → credit 12,5.
    Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2023-12-31', :a, -12.5)"), {A6011});
    std::unique_ptr<tp2RefAccountsBalancesInitForm> f(CreateRefForm<tp2RefAccountsBalancesInitForm>(nullptr));
    f->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Table->Active());
    EXPECT_EQ(f->Debet, M("100"));
    EXPECT_EQ(f->Kredit, M("42.5"));
    EXPECT_EQ(f->LabBalance->text(), QStringLiteral("57,50"));
    QAction *setDefault = f->findChild<QAction *>(QStringLiteral("ActionSetDefaultACC"));
    ASSERT_NE(setDefault, nullptr);
    EXPECT_FALSE(setDefault->isEnabled());

    const qint64 set = Id(QStringLiteral("insert into accounts_collects (name) values ('Поставщики') returning id"));
    Exec(QStringLiteral("insert into accounts_collects_rows (id_accounts_collects, code_accounts) values (:s, '60')"), {set});
    // Built after the inserts so that its tables load the new set. The detail table then shows the
    // row of the current set, here the single code 60.
    std::unique_ptr<tP2RefAccountsCollectsForm> sets(CreateRefForm<tP2RefAccountsCollectsForm>(nullptr));
    sets->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sets->TableDetail->Active());
    EXPECT_EQ(sets->TableDetail->RecordCount(), 1);
    EXPECT_EQ(sets->TableDetail->FieldByName(QStringLiteral("CODE_ACCOUNTS"))->AsString(), QStringLiteral("60"));
    EXPECT_TRUE(sets->ActionUpdate->isEnabled());
    EXPECT_TRUE(f->ActionAdd->isEnabled());
}

// Adds a user whose group has no administrator rights and has the six ledger policies switched
// off. The same password is given to this user as to the administrator, so the test can connect as
// either with one call.
class settlements_ui_LedgerReportsMainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterLedgerUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кладовщики', 0)"));
        AddProgramUser(db(), QStringLiteral("keeper"), AdminPassword, 12);
        for (const char *k : {"ACCOUNTS:BALANCES_INIT", "ACCOUNTS:ACCOUNTS_COLLECTS", "ACCOUNTS:ACCMOVEMENT", "ACCOUNTS:BALANCES",
                              "ACCOUNTS:OBOROT", "ACCOUNTS:SUMMARY_MOVEMENT"})
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 12, 0)").arg(QLatin1String(k)));
    }
};

// Goes through the same six items once for each user. The administrator must see and be able to
// open all of them; for the other user only their absence is checked, as the loop skips the
// trigger.
TEST_F(settlements_ui_LedgerReportsMainWindow, TheSixItemsFollowTheRights)
{
    const struct
    {
        const char *action, *windowClass;
    } items[] = {{"ActionAccountsBalancesInit", "tp2RefAccountsBalancesInitForm"}, {"ActionAccountCollects", "tP2RefAccountsCollectsForm"},
                 {"ActionAccMovement", "TAccMovementForm"},                       {"ActionAccountsBalances", "TAccountsBalancesForm"},
                 {"ActionAccountsOborot", "TAccountsOborotForm"},                 {"ActionAccSummMovement", "TAccSummMovementForm"}};
    for (const char *user : {"admin", "keeper"}) {
        SCOPED_TRACE(user);
        // The rights of the previous user must be dropped before the next connection, and the main
        // window is built only after it. Otherwise the second round could show the items by the
        // administrator's rights.
        dm.reset();
        UserProgram()->Clear();
        DropPolicyCaches();
        connectAs(QString::fromLatin1(user), AdminPassword);
        auto form = std::make_unique<TMainVexlagerForm>();
        form->show();
        const bool allowed = QLatin1String(user) == QLatin1String("admin");
        for (const auto &item : items) {
            SCOPED_TRACE(item.action);
            QAction *a = form->Action(QString::fromLatin1(item.action));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), allowed);
            if (!allowed)
                continue;
            a->trigger();
            // A window may open inside the main window's MDI area or as a top-level window of its
            // own, so both places are searched. The class name is compared as text, which lets one
            // table cover six unrelated classes.
            QWidget *shown = nullptr;
            for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
                if (s->widget() && QString::fromLatin1(s->widget()->metaObject()->className()) == QLatin1String(item.windowClass))
                    shown = s->widget();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String(item.windowClass))
                    shown = w;
            ASSERT_NE(shown, nullptr);
            shown->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Destroys the main window while its connection is still there, since the next round
        // begins by resetting dm.
        form.reset();
    }
}
