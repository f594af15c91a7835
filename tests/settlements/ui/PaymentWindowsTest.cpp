// The payment windows offscreen: the incoming register over a period with bad bindings
// coloured (and its picture), its editor adding a payment whose bindings were made in the
// binding window, the refusal without the payment right, the single-row refresh of an edit,
// the delete, the print variables, and the paid-documents window following the cursor with at
// most one load after a running one.
#include "SettlementsFixture.h"
#include "TestDirs.h"

#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "EditInPayUnit.h"
#include "EditOutPayUnit.h"
#include "InPaymentJournalUnit.h"
#include "OutPaymentJournalUnit.h"
#include "PayDocUnit.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "SeeOplatNakladUnit.h"
#include "StringList.h"
#include "DateEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Keeps the event loop turning until the condition holds or the time runs out. The last call
// decides the result, so a condition met just at the limit still succeeds.
bool WaitUntil(const std::function<bool()> &cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// Runs step on the modal window of type T once it is up (polled, so that the dialog's own
// event processing before it opens does not take the step).
template <class T>
void OnModal(std::function<void(T *)> step)
{
    // Both objects live on the heap because the polling goes on after this function has returned.
    // The lambda holds copies of the pointers and of the step.
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        // Only a window of type T ends the wait. Another modal window on top leaves the timer
        // running, which lets a step for a nested dialog be armed while the outer one is still
        // open.
        T *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w && waited->elapsed() < 10000)
            return;
        // The timer must stop before the step runs. A step may open another modal loop, where a
        // further tick would use the deleted clock and run the step twice.
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!w) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            // Without this the blocking call that opened an unexpected dialog would not return,
            // and the test would hang instead of failing.
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
            return;
        }
        // Runs inside the dialog's own event loop, so the step has to close the dialog for the
        // code that opened it to go on.
        step(w);
    });
    poll->start();
}

// A date typed into a filled date box as a person does: the whole date selected, then digits.
void TypeDate(DateEdit *box, const QString &digits)
{
    box->setFocus();
    // With the old date selected, the first digit replaces it and the others follow: "01032024"
    // gives 01.03.2024.
    box->selectAll();
    for (const QChar ch : digits) {
        // The digit keys have consecutive codes, so Key_0 plus 7 is Key_7. The string must hold
        // digits only, as other characters have a digit value of -1.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
    QApplication::processEvents();
}

// The register's rows as "ID|summary_pay|summary_bad|names_pay".
QStringList Rows(TPaymentJournalForm &f)
{
    QStringList out;
    // Walking the rows leaves the cursor at the end, so a caller that needs a current row must
    // place it again.
    MemDataSet &c = f.Journal.CDS;
    for (c.First(); !c.Eof(); c.Next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(c.FieldByName(QStringLiteral("ID"))->AsLargeInt())
                   .arg(c.FieldByName(QStringLiteral("SUMMARY_PAY"))->AsCurrency().toPlainString(),
                        c.FieldByName(QStringLiteral("SUMMARY_BAD"))->AsCurrency().toPlainString(),
                        c.FieldByName(QStringLiteral("NAMES_PAY"))->AsString());
    return out;
}

} // namespace

class settlements_ui : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        // Gives C1 a known number, because the register lists bindings by name and a test compares
        // the whole text, "Договор №12 от 10.1.2024".
        Exec(QStringLiteral("update out_orgs_contracts set number_doc = 12 where id = :c"), {C1});
    }
    void TearDown() override
    {
        // Register and paid-documents windows left open by a test are destroyed before the base
        // fixture is taken down.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TSeeOplatForm *>(w) || qobject_cast<TPaymentJournalForm *>(w))
                delete w;
        SettlementsTest::TearDown();
    }
    // An open register of March 2024.
    void OpenRegister(TPaymentJournalForm &f)
    {
        f.EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
        f.EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
        f.ActionOpen->trigger();
        // The load runs on after the trigger, so the wait comes first. IsShown then tells a
        // finished load from a failed one, whose error alerts are printed.
        ASSERT_TRUE(WaitUntil([&] { return !f.IsRunning(); }));
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(settlements_ui, RegisterShowsAPeriodWithItsBindingsAndAPicture)
{
    const char *names[] = {"ООО \"Фармация-Юг\"", "ИП Соколова Н.А.", "ГБУЗ \"Городская больница №3\"", "ООО \"Здоровье плюс\"",
                           "АО \"Медтехника\"", "Санаторий \"Сосновый бор\""};
    QList<qint64> orgs;
    for (const char *n : names)
        orgs << Org(QString::fromUtf8(n));
    // Thirty payments over March; every seventh one is bound for less than its sum.
    QList<qint64> payments;
    // Six payers take turns, five payments each. The day is 1 + i % 28, so payments 28 and 29 fall
    // on 1 and 2 March again and all thirty stay inside the period.
    for (int i = 0; i < 30; ++i) {
        const qint64 org = orgs[i % orgs.size()];
        const qint64 k = Contract(true, org, 2024, 2, 1 + i % 27, Money(5000 + 250 * i));
        const qint64 p = Id(QStringLiteral("insert into in_payments (id_orgs, summary, date_doc, type_doc, number_doc, comments)"
                                           " values (:o, :s, :d, :t, :n, :c) returning id"),
                            {org, Money(1200 + 37 * i), Variant::fromDateTime(dt::EncodeDate(2024, 3, 1 + i % 28)), Variant(qint32(i % 4)),
                             Variant(QString::number(100 + i)), Variant(i % 5 == 0 ? QStringLiteral("аванс") : QString())});
        // The short ones are i = 3, 10, 17 and 24. Payment 3 is 1200 + 37 × 3 = 1311 with 1000
        // bound, which leaves 311.
        Join(p, k, i % 7 == 3 ? Money(1000) : Money(1200 + 37 * i));
        payments << p;
    }
    Join(payments[0], C1, Money(1)); // a binding to a foreign contract: still listed by name
    const qint64 out = Payment(true, A, Money(300), 2024, 4, 2); // outside the period
    Q_UNUSED(out);

    TInPaymentJournalForm f;
    f.resize(1280, 640);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Реестр приходных платежных документов"));
    OpenRegister(f);
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabData);
    // Thirty and not thirty-one: the April payment is left out, and the second binding of
    // payments[0] must not list that payment twice.
    EXPECT_EQ(f.Journal.CDS.RecordCount(), 30);
    EXPECT_FALSE(f.Journal.SummaryBad.isZero());
    EXPECT_EQ(f.LabSummaryBad->text(), MoneyText(f.Journal.SummaryBad));
    EXPECT_TRUE(f.LabSummaryBad->font().bold());
    // A bad row takes the rule's colours.
    ASSERT_TRUE(f.Journal.CDS.Locate(QStringLiteral("ID"), Variant(payments[3])));
    // The grid's handler is called directly with a plain font and background, as for painting a
    // cell. It judges the current row, which is why the cursor was first moved to payments[3].
    CellFont font;
    font.Font = f.Grid->font();
    TColor bg = clWindow;
    f.Grid->OnGetCellParams(f.Grid, f.Journal.CDS.FieldByName(QStringLiteral("SUMMARY_BAD")), font, bg, false);
    EXPECT_EQ(font.Color, TColor(IniColorValue(QStringLiteral("ColorBadSummaryJoin"), 0x000000C0u)));

    const QString shot = vex::test::PictureDir() + QStringLiteral("/payments_register.png");
    // Goes back to the first row and lets the grid repaint, so the picture starts at the top of
    // the register.
    f.Journal.CDS.First();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.grab().save(shot));

    // Print variables from the filters.
    f.EditFilterType->setCurrentIndex(3);
    // The filters are changed without loading the register again, so the variables must come from
    // the controls. Only their presence is checked: IndexOfName gives -1 for a missing name.
    f.EditOrder->setCurrentIndex(2);
    f.SetPrintVariables();
    const StringList &vars = f.RepoManager->VarList();
    for (const char *name : {"VarMinDate", "VarMaxDate", "VarFilterOrg", "VarFilterOrgName", "VarFilterType", "VarFilterTypeName", "VarOrder",
                             "VarOrderName"})
        EXPECT_GE(vars.IndexOfName(QLatin1String(name)), 0) << name;
    EXPECT_EQ(f.RepoManager->GroupName, QStringLiteral("Реестр приходных платежных документов"));
}

TEST_F(settlements_ui, AddWithBindingWindowThenEditMovesTheRowOutOfTheFilter)
{
    TInPaymentJournalForm f;
    f.show();
    OpenRegister(f);
    EXPECT_EQ(f.Journal.CDS.RecordCount(), 0);
    // The organization chosen in the filter is handed to the new payment, where its box is then
    // locked.
    SetComboID(f.EditOrg, A);

    // Add: 1000 for A; the binding window pays C1 only; accepted "as is", then saved.
    OnModal<TEditInPayForm>([this](TEditInPayForm *e) {
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Получение средств"));
        EXPECT_FALSE(e->EditOrg->isEnabled());
        e->EditSumma->setText(QStringLiteral("1000"));
        e->EditDate->SetDate(dt::EncodeDate(2024, 3, 5));
        // Armed before BtnInvoice is clicked, because that click does not return until the binding
        // window closes. Two modal windows are then open, one above the other.
        OnModal<TPayDocForm>([this](TPayDocForm *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Привязка документов к оплате"));
            ASSERT_TRUE(d->Model.Table.Active());
            // Contracts and participants have IDs of their own: the row is found by both.
            DataSet &t = d->Model.Table;
            for (t.First(); !t.Eof(); t.Next())
                if (t.FieldByName(QStringLiteral("ID"))->AsLargeInt() == C1 && t.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger() == 2)
                    break;
            // Reaching the end means that no row had both the ID and the document type, and the
            // payment below would have no row to act on.
            ASSERT_FALSE(t.Eof());
            d->ActionPayDoc->trigger();
            EXPECT_EQ(d->LabSummaThis->text(), MoneyText(Money(600)));
            // The answer must be queued before the click, which asks its question at once. The
            // question arises because only 600 of the 1000 is bound.
            port().PushAnswer(5); // "Принять как есть"
            d->ButtonOk->click();
        });
        e->BtnInvoice->click();
        ASSERT_TRUE(e->thPayForm);
        // Saves the payment together with the bindings accepted in the other window, so the
        // register gains the row when ActionAdd returns.
        e->BtnOk->click();
    });
    f.ActionAdd->trigger();
    ASSERT_EQ(f.Journal.CDS.RecordCount(), 1);
    const qint64 p = f.Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(Joins(p), QStringList{J("C", C1, Money(600))});
    // Of the 1000 paid, 600 is bound to C1 and the remaining 400 is shown as the bad sum.
    EXPECT_EQ(Rows(f), QStringList{QStringLiteral("%1|600|400|Договор №12 от 10.1.2024").arg(p)});

    // Edit: the date moves out of the period, so the row goes on the single refresh.
    OnModal<TEditInPayForm>([](TEditInPayForm *e) {
        EXPECT_EQ(e->EditSumma->text(), MoneyText(Money(1000)));
        e->EditDate->SetDate(dt::EncodeDate(2024, 4, 5));
        e->CheckNotAuto->setChecked(true);
        e->BtnOk->click();
    });
    f.ActionEdit->trigger();
    // The register was not opened again, so the row was dropped by the refresh after the edit. The
    // query below shows that the payment itself still exists with its new date.
    EXPECT_EQ(f.Journal.CDS.RecordCount(), 0);
    EXPECT_EQ(Value(QStringLiteral("select date_doc from in_payments where id = :p"), {p}).toDateTime(), dt::EncodeDate(2024, 4, 5));
}

// Dates typed over the filled boxes count: the register's period and the payment's date
// (which opens as today) take what was typed.
TEST_F(settlements_ui, TypedDatesReachThePeriodAndThePayment)
{
    TInPaymentJournalForm f;
    f.show();
    // Both boxes are filled with today first, so the typing has to replace a date and does not
    // start from an empty box.
    f.EditMindate->SetDate(dt::Date());
    f.EditMaxDate->SetDate(dt::Date());
    TypeDate(f.EditMindate, QStringLiteral("01032024"));
    TypeDate(f.EditMaxDate, QStringLiteral("31032024"));
    EXPECT_EQ(f.EditMindate->Date(), dt::EncodeDate(2024, 3, 1));
    EXPECT_EQ(f.EditMaxDate->Date(), dt::EncodeDate(2024, 3, 31));
    f.ActionOpen->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !f.IsRunning(); }));
    ASSERT_TRUE(f.IsShown());
    SetComboID(f.EditOrg, A);
    OnModal<TEditInPayForm>([](TEditInPayForm *e) {
        // Had the typed date been ignored, the payment would keep today's date and fall outside
        // March 2024, leaving the register empty.
        EXPECT_EQ(e->EditDate->Date(), dt::Date()) << "a new payment opens on today";
        e->EditSumma->setText(QStringLiteral("300"));
        e->CheckWithoutTovar->setChecked(true);
        TypeDate(e->EditDate, QStringLiteral("07032024"));
        e->BtnOk->click();
    });
    f.ActionAdd->trigger();
    ASSERT_EQ(f.Journal.CDS.RecordCount(), 1) << "the payment of the typed date is in the typed period";
    const qint64 p = f.Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(Value(QStringLiteral("select date_doc from in_payments where id = :p"), {p}).toDateTime(), dt::EncodeDate(2024, 3, 7));
}

TEST_F(settlements_ui, WithoutThePaymentRightNoEditorOpens)
{
    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Кассиры') returning id"));
    Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('MONEYS:PAY', :g, 0)"), {group});
    UserProgram()->SetUserGroup(group);
    // The policy row was written straight to the database, so cached rights have to be dropped
    // before the forms ask for them.
    DropPolicyCaches();
    for (bool in : {true, false}) {
        SCOPED_TRACE(in);
        // Clears the messages of the previous round, so the two warnings counted below belong to
        // this form alone.
        port().Clear();
        std::unique_ptr<TPaymentJournalForm> f;
        if (in)
            f = std::make_unique<TInPaymentJournalForm>();
        else
            f = std::make_unique<TOutPaymentJournalForm>();
        EXPECT_FALSE(f->ActionAdd->isEnabled());
        // The handlers are called directly, since triggering a disabled action does nothing. Each
        // must refuse by itself, and the two calls give the same warning twice.
        f->ActionAddExecute();
        f->ActionEditExecute();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Alerts(mtWarning), QStringList(2, QStringLiteral("Запрещена операция для данной группы пользователей")));
    }
    // Puts the group and the caches back so that the denial does not carry over into other tests.
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
}

TEST_F(settlements_ui, DeleteAndThePaidDocumentsWindowFollowingTheCursor)
{
    const qint64 p1 = Payment(true, A, Money(800), 2024, 3, 1);
    Join(p1, C1, Money(600));
    const qint64 p2 = Payment(true, A, Money(700), 2024, 3, 2);
    Join(p2, C2, Money(700));
    const qint64 p3 = Payment(true, B, Money(50), 2024, 3, 3);
    Join(p3, C2, Money(50)); // B pays A's contract: red in the window

    TInPaymentJournalForm f;
    f.show();
    OpenRegister(f);
    ASSERT_EQ(f.Journal.CDS.RecordCount(), 3);
    f.Journal.CDS.First();
    f.ActionSeeNaklad->trigger();
    TSeeOplatNakladForm *w = SeeOplatNakladForm();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    EXPECT_EQ(w->CurrID_PAY, p1);
    // The window totals what is bound, 600, and not the 800 of the payment.
    EXPECT_EQ(w->Links.SummaryPay, Money(600));

    // Moving on twice while a load runs: one more load, for the last row.
    const int before = w->LoadsStarted;
    // No events are processed between the two steps, so the load started for p2 cannot finish
    // before the cursor reaches p3. The second step only leaves a request, which makes two loads
    // in all.
    f.Journal.CDS.Next();
    f.Journal.CDS.Next();
    // Both flags are needed: between the two loads IsRunning alone could be false while the
    // request for p3 is still waiting.
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning() && !w->NeedNewRefresh; }));
    EXPECT_EQ(w->LoadsStarted - before, 2);
    EXPECT_EQ(w->CurrID_PAY, p3);
    ASSERT_EQ(w->Links.Query.RecordCount(), 1);
    EXPECT_TRUE(w->RowIsForeign());
    EXPECT_EQ(w->Links.SummaryPay, Money(50));

    // Delete the last payment: its bindings go with it.
    port().PushAnswer(1);
    // Deletes the current row, which is still p3 after the two steps. What remains is 800 + 700 =
    // 1500.
    f.ActionDelExecute();
    EXPECT_EQ(f.Journal.CDS.RecordCount(), 2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins where id_in_payments = :p"), {p3}).toInt(), 0);
    EXPECT_EQ(f.Journal.Summary, Money(1500));
    const auto asked = port().Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Вы хотите удалить эту выплату?"));
    w->ActionCancel->trigger();
    // The window goes away only after events have been processed, so its disappearance is waited
    // for.
    ASSERT_TRUE(WaitUntil([] { return SeeOplatNakladForm() == nullptr; }));
}

TEST_F(settlements_ui, OutgoingEditorHidesTheBindingControlsAndPaysASupplierContract)
{
    const qint64 k = Contract(false, A, 2024, 2, 1, Money(900));
    // The step is armed first because EditOutPayment blocks until the editor is closed.
    OnModal<TEditOutPayForm>([](TEditOutPayForm *e) {
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Выплата средств"));
        EXPECT_FALSE(e->BtnInvoice->isVisible());
        EXPECT_FALSE(e->CheckNotAuto->isVisible());
        EXPECT_EQ(e->CheckWithoutTovar->text(), QStringLiteral("Эта оплата не привязывается к товару"));
        // The editor opens with the sum passed by the caller. It is then replaced by 250,5 with a
        // decimal comma, which is 2505000 in raw ten-thousandths.
        EXPECT_EQ(e->EditSumma->text(), MoneyText(Money(900)));
        e->EditSumma->setText(QStringLiteral("250,5"));
        e->BtnOk->click();
    });
    // The third argument is the payment to edit, and 0 creates a new one. The second call below
    // passes p there instead.
    const qint64 p = EditOutPayment(2, A, 0, k, Money(900));
    ASSERT_NE(p, 0);
    EXPECT_EQ(Value(QStringLiteral("select sum(summary) from out_payment_joins where id_out_payments = :p and id_in_orgs_contracts = :k"), {p, k})
                  .toCurrency(),
              Currency::fromRaw(2505000));

    // Cancelling returns 0 and changes nothing.
    OnModal<TEditOutPayForm>([](TEditOutPayForm *e) {
        e->EditSumma->setText(QStringLiteral("1"));
        e->BtnCancel->click();
    });
    EXPECT_EQ(EditOutPayment(0, 0, p, 0, Currency()), 0);
    EXPECT_EQ(Value(QStringLiteral("select summary from out_payments where id = :p"), {p}).toCurrency(), Currency::fromRaw(2505000));
}

TEST_F(settlements_ui, IncomingEditorShowsTheBindingErrorAndComesBack)
{
    int shown = 0;
    // One step serves three showings of the editor and tells them apart by the counter. It refers
    // to itself, so it must stay alive until EditInPayment returns, as this local does.
    std::function<void(TEditInPayForm *)> step = [&](TEditInPayForm *e) {
        ++shown;
        if (shown == 1) {
            e->EditDate->SetDate(dt::EncodeDate(2024, 3, 5));
            // The sum is missing: the warning, and the dialog comes back.
            e->EditSumma->setText(QStringLiteral("0"));
            // The next showing has to be armed before the click, since the editor reappears from
            // within the same EditInPayment call.
            OnModal<TEditInPayForm>(step);
            e->BtnOk->click();
        } else if (shown == 2) {
            e->EditSumma->setText(QStringLiteral("150"));
            OnModal<TEditInPayForm>(step);
            e->BtnOk->click();
        } else {
            // The third showing follows the binding error. The sum typed before it must still be
            // there, and cancelling then gives 0.
            EXPECT_EQ(e->EditSumma->text(), QStringLiteral("150"));
            e->BtnCancel->click();
        }
    };
    OnModal<TEditInPayForm>(step);
    EXPECT_EQ(EditInPayment(1, A, 0, C1, Currency()), 0);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Необходимо указать сумму")});
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Привязка к товарам накладных пока в разработке.")});
    // The second attempt had a valid sum but its binding was refused, so the payment must not be
    // left in the table without it.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payments")).toInt(), 0);
}

TEST_F(settlements_ui, RegisterStartMovesToTheEarliestVisibleDate)
{
    Payment(true, A, Money(100), 2024, 3, 2);
    const qint64 later = Payment(true, A, Money(200), 2024, 3, 8);
    // An ordinary user who may see documents from 05.03.2024 on.
    UserProgram()->SetUserLevel(2);
    dm()->Ini()->SetMinDateSeeDoc(dt::EncodeDate(2024, 3, 5));
    TInPaymentJournalForm f;
    f.show();
    OpenRegister(f);
    // The limits are lifted before the checks, because a failed assertion would leave the test at
    // once and skip the restoring.
    dm()->Ini()->SetMinDateSeeDoc(0);
    UserProgram()->SetUserLevel(0);
    // OpenRegister asked for 1 March, and the start was moved to 5 March. The payment of 2 March
    // is therefore left out and only that of 8 March is listed.
    EXPECT_EQ(f.EditMindate->Date(), dt::EncodeDate(2024, 3, 5));
    ASSERT_EQ(f.Journal.CDS.RecordCount(), 1);
    EXPECT_EQ(f.Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), later);
}

TEST_F(settlements_ui, BindingWindowDrawsChangedRowsBoldAndOverpaidDocumentsInColour)
{
    const qint64 other = Payment(true, A, Money(800));
    Join(other, C2, Money(800)); // C2 (700) is paid 100 over
    const qint64 p = Payment(true, A, Money(1000));
    TPayDocForm f;
    f.SetIsPayIn(true);
    f.SetOrg(A);
    // The window is used without the payment editor, so the payment's ID and full sum are put into
    // the model by hand before Open.
    f.Model.ThisID = p;
    f.Model.SummaFull = Money(1000);
    f.Open(true);
    ASSERT_TRUE(f.Model.Table.Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Привязка документов к оплате"));
    DataSet &t = f.Model.Table;
    // Leaves the cursor on the row it finds, and cell reads that row. The type is compared too
    // because IDs of different document kinds can coincide.
    auto go = [&](qint64 id, int kind) {
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(QStringLiteral("ID"))->AsLargeInt() == id && t.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger() == kind)
                return true;
        return false;
    };
    // Asks the grid's handler for the font and background of one field in the current row, so the
    // drawing rules are checked without reading pixels.
    auto cell = [&](const char *field) {
        CellFont font;
        font.Font = f.Grid->font();
        TColor bg = clWindow;
        f.Grid->OnGetCellParams(f.Grid, t.FieldByName(QLatin1String(field)), font, bg, false);
        return std::make_pair(font, bg);
    };
    ASSERT_TRUE(go(C2, 2));
    // C2 is worth 700 and another payment has already put 800 on it, so its balance is 100 below
    // zero.
    const auto [overFont, overBg] = cell("SUMMARY_BALANCE");
    EXPECT_TRUE(overFont.Font.bold());
    EXPECT_EQ(overFont.Color, TColor(IniColorValue(QStringLiteral("ColorMinusOstat"), 0x000000FFu)));

    ASSERT_TRUE(go(C1, 2));
    // Checked before paying as well, so the bold font seen afterwards must come from the change
    // made here.
    EXPECT_FALSE(cell("SUMMARY_DOC").first.Font.bold());
    f.ActionPayDoc->trigger();
    // The row is looked up again so that the check does not depend on where the action left the
    // cursor.
    ASSERT_TRUE(go(C1, 2));
    EXPECT_TRUE(cell("SUMMARY_DOC").first.Font.bold());
    EXPECT_EQ(f.LabSummaThis->text(), MoneyText(Money(600)));
    // Only C1 was changed in this window. The overpaid C2 is drawn bold too but does not count as
    // a change.
    EXPECT_EQ(f.Model.ChangedCNT(), 1);
}
