// The windows of the register of detected series, the scan report, the synonym groups and the
// quarantine register, offscreen by object names on a fresh database.
#include "../DetectedSeriesFixture.h"

#include "AppIniFile.h"
#include "BadSRepUnit.h"
#include "BadSeriesRepUnit.h"
#include "FBUserProgram.h"
#include "GoodsHooks.h"
#include "InInvoicesRowsBlockUnit.h"
#include "ModalSteps.h"
#include "SelectionRowsHelper.h"
#include "QueryBadSRepUnit.h"
#include "RegisterRegistersWindows.h"
#include "SynonimsBrakUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Works for any window that has Loading(). It gives up after 60 seconds without failing, so the
// check that follows has to notice a load that never ended. The closing processEvents lets queued
// work finish before the test reads the window.
template <class F>
void WaitLoaded(F *f)
{
    QElapsedTimer waited;
    waited.start();
    while (f->Loading() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

} // namespace

class registers_Windows : public registers_Detected
{
protected:
    // Alerts of a kind as "header|text".
    QStringList Alerts(TMsgDlgType type)
    {
        QStringList out;
        for (const UiRecord &r : port().Records())
            if (r.Call == UiRecord::PrepareHint && r.HintType == type)
                out << r.Header + QLatin1Char('|') + r.Text;
        return out;
    }
    // Holds the questions asked, not the answers given. Answers are queued beforehand with
    // PushAnswer.
    QStringList Confirms()
    {
        QStringList out;
        for (const UiRecord &r : port().Records())
            if (r.Call == UiRecord::Confirm)
                out << r.Text;
        return out;
    }
};

TEST_F(registers_Windows, DetectedCasesAreStoredEditedAndDeletedFromTheWindow)
{
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Индия') returning id"));
    // Two producers, one with a country and one without, so that going from the first to the
    // second shows whether the old country is cleared.
    const qint64 withCountry = Producer(QStringLiteral("Фарма"), V(country)), without = Producer(QStringLiteral("Без страны"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    auto *f = new TBadSRepForm;
    f->SpButtonRefresh->trigger();
    WaitLoaded(f);
    ASSERT_TRUE(f->Table.Active());

    f->ActionAdd->trigger();
    EXPECT_TRUE(f->BtnPost->isEnabled());
    f->BtnPost->trigger();
    // The ID is read back from the table after posting an untouched row. It is kept to show that
    // later edits change this same record and do not make a new one.
    const qint64 id = f->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_GT(id, 0) << "an empty new row posted gets its ID";
    EXPECT_FALSE(f->BtnPost->isEnabled());

    f->SetGoods(g);
    f->SetProducer(withCountry);
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("NAME_COUNTRY"))->AsString(), QStringLiteral("Индия"));
    // Choosing the second producer must empty the country filled in by the first. Otherwise the
    // stored row would pair a producer with a country that is not its own.
    f->SetProducer(without);
    EXPECT_TRUE(f->Table.FieldByName(QStringLiteral("NAME_COUNTRY"))->IsNull()) << "a producer without country clears it";
    f->BtnPost->trigger();
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id) << "a chosen drug keeps the row's ID";
    // One row is expected: the second post updated the record, with the name taken from the goods
    // and the country stored as null.
    EXPECT_EQ(Rows(QStringLiteral("select id, name, id_goods, name_producer, id_country from bad_series_report")),
              QStringList{QStringLiteral("%1|Аспирин|%2|Без страны|null").arg(id).arg(g)});

    // Adds S0 to S6 after the row already there. Row 1 then has no series and row n holds S(n-2),
    // so row 2 is S0 and row 8 is S6.
    for (int i = 0; i < 7; ++i) {
        f->ActionAdd->trigger();
        f->Table.FieldByName(QStringLiteral("SERIA"))->SetValue(S(QStringLiteral("S%1").arg(i)));
        f->BtnPost->trigger();
    }
    // Rows 2, 3, 5, 6 and 8 selected.
    for (int rec : {2, 3, 5, 6, 8}) {
        f->Table.SetRecNo(rec);
        f->ActionSelect->trigger();
    }
    EXPECT_EQ(f->Selection->SelectionCount(), 5);
    port().PushAnswer(1);
    f->ActionDelete->trigger();
    EXPECT_EQ(Confirms(), QStringList{QStringLiteral("Вы хотите удалить 5 записей?")});
    // The empty row, S2 and S5 are what is left of the eight. The coalesce gives the row with a
    // null series a visible mark.
    EXPECT_EQ(Rows(QStringLiteral("select coalesce(seria, '-') from bad_series_report order by id")),
              (QStringList{QStringLiteral("-"), QStringLiteral("S2"), QStringLiteral("S5")}));
    EXPECT_EQ(f->Table.RecordCount(), 3);
    f->close();
}

TEST_F(registers_Windows, ReportParamsDialogOpensOnTheGivenChoiceAndWantsOne)
{
    DateTime date = 45306;
    QString comment = QStringLiteral("Возврат");
    // Choice 3 has to open the dialog on rballrec, and the later answer through rbselrec comes
    // back as 2.
    int choice = 3;
    bool opened3 = false;
    OnModal<TQueryBadSRepForm>([&](TQueryBadSRepForm *d) {
        // Noted here and checked after the dialog has closed, which also proves that the handler
        // ran: the flag starts as false.
        opened3 = d->rballrec->isChecked();
        EXPECT_EQ(d->EditComment->text(), QStringLiteral("Возврат"));
        EXPECT_FALSE(d->CheckUseOutInvoice->isVisible());
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // switched off for a moment. This is how the dialog gets into a state with nothing chosen.
        d->rballrec->setAutoExclusive(false);
        d->rballrec->setChecked(false);
        d->rballrec->setAutoExclusive(true);
        d->EditComment->setText(QStringLiteral("Списано"));
        // With nothing chosen the click brings the warning and the dialog stays open. The handler
        // set up next then finds it, picks a type and accepts.
        d->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
        OnModal<TQueryBadSRepForm>([](TQueryBadSRepForm *again) {
            again->rbselrec->setChecked(true);
            again->accept();
        });
    });
    ASSERT_TRUE(AskBadSeriesReportParams(date, comment, choice));
    EXPECT_TRUE(opened3);
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning)[0].endsWith(QStringLiteral("|Необходимо указать тип выбора записей")));
    EXPECT_EQ(choice, 2);
    // The comment was typed before the refused attempt, so the dialog keeps its input through the
    // warning.
    EXPECT_EQ(comment, QStringLiteral("Списано"));

    OnModal<TQueryBadSRepForm>([](TQueryBadSRepForm *d) { d->reject(); });
    int kept = 2;
    // A cancelled dialog returns false and leaves the caller's choice as it was.
    EXPECT_FALSE(AskBadSeriesReportParams(date, comment, kept));
    EXPECT_EQ(kept, 2);
}

TEST_F(registers_Windows, ScanReportSelectsFiltersHandsOverAndIsPictured)
{
    const qint64 storage = Storage(QStringLiteral("Аптека")), supplier = Org(QStringLiteral("Поставщик"));
    const qint64 letter = Letter(QStringLiteral("2024-01-10"), QStringLiteral("П-1"));
    for (int i = 0; i < 6; ++i) {
        const qint64 g = Goods(QStringLiteral("Препарат %1").arg(i + 1));
        const qint64 s = Series(letter, QStringLiteral("Препарат %1").arg(i + 1), QStringLiteral("S%1").arg(i));
        const qint64 card = Card(g, S(QStringLiteral("S%1").arg(i)));
        // The quantity is 10 + i, so every row can be told apart in the stored report: 10 belongs
        // to the first goods and 13 to the fourth.
        Row(InInvoice(storage, QStringLiteral("2024-02-01"), V(supplier)), g, card, 10 + i, 5);
        // Two match types take turns, three rows each. All six rows are therefore found only if
        // the filter lets both types through.
        Exec(QStringLiteral("insert into cards_bs (id_cards, id_bad_series, bs_type) values (:c, :s, :t)"), {V(card), V(s), V(i % 2 ? 2 : 8)});
    }
    GetAppIniFile()->SetColorSelected(0x0080FFFFu);
    auto *f = new TBadSeriesRepForm;
    // With every type unchecked the refresh is refused with a warning. All are checked again
    // afterwards, so that the real load finds all the rows.
    for (QCheckBox *c : f->CheckFilterType)
        c->setChecked(false);
    f->ActionRefresh->trigger();
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning)[0].endsWith(QStringLiteral("|Необходимо указать хотя бы один из типов соответствий брака")));
    for (QCheckBox *c : f->CheckFilterType)
        c->setChecked(true);
    f->EditOrder->setCurrentIndex(2);
    f->ActionRefresh->trigger();
    WaitLoaded(f);
    ASSERT_TRUE(f->Table.Active());
    EXPECT_EQ(f->Table.RecordCount(), 6);
    EXPECT_EQ(f->LabPosCNT->text(), QStringLiteral("Найдено позиций: 6"));
    // The window is expected to have moved to the data page by itself once the rows were loaded.
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabData);

    for (int rec : {2, 4, 5}) {
        f->Table.SetRecNo(rec);
        f->NSelectOne->trigger();
    }
    // From here on the filter follows the selection: three chosen rows give 3, selecting all gives
    // 6, and inverting that leaves none chosen and 0 rows.
    f->NFilterSelected->setChecked(true);
    EXPECT_EQ(f->Table.RecordCount(), 3);
    f->NSelAll->trigger();
    EXPECT_TRUE(f->NFilterSelected->isChecked()) << "the filter stays on";
    EXPECT_EQ(f->Table.RecordCount(), 6) << "and every row shows";
    f->NSelInvert->trigger();
    EXPECT_EQ(f->Table.RecordCount(), 0);
    // The filter comes off while nothing is selected. All six rows are back, and the record
    // numbers below count from the full list again.
    f->NFilterSelected->setChecked(false);
    for (int rec : {1, 3, 4}) {
        f->Table.SetRecNo(rec);
        f->NSelectOne->trigger();
    }

    // The hand-over of the selected rows.
    OnModal<TQueryBadSRepForm>([](TQueryBadSRepForm *d) {
        d->rbselrec->setChecked(true);
        d->EditComment->setText(QStringLiteral("Изъято"));
        d->accept();
    });
    f->ActionBadSeriesReport->trigger();
    // Reading with value(0) gives an empty string when there is no alert, so a missing message
    // fails this check and does not stop the program on a bad index.
    EXPECT_TRUE(Alerts(mtInformation).value(0).endsWith(QStringLiteral("|Операция завершена")));
    // Rows 1, 3 and 4 were chosen, hence the quantities 10, 12 and 13. The letter is written as
    // its number and date, 2024-01-10 becoming 10.01.2024.
    EXPECT_EQ(Rows(QStringLiteral("select letter, name, quantity_in, comments, name_storage, name_supplier from bad_series_report order by name")),
              (QStringList{QStringLiteral("П-1 от 10.01.2024|Препарат 1|10|Изъято|Аптека|Поставщик"),
                           QStringLiteral("П-1 от 10.01.2024|Препарат 3|12|Изъято|Аптека|Поставщик"),
                           QStringLiteral("П-1 от 10.01.2024|Препарат 4|13|Изъято|Аптека|Поставщик")}));

    // A picture for a person to look at: VEX_SCREENSHOT_DIR names the folder.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        f->resize(1200, 420);
        f->show();
        f->Table.First();
        QCoreApplication::processEvents();
        QDir().mkpath(dir);
        EXPECT_TRUE(f->grab().save(QDir(dir).filePath(QStringLiteral("registers_bad_series_scan_report.png"))));
    }
    f->close();
}

TEST_F(registers_Windows, SynonymWindowFollowsTheGoodsThroughThePort)
{
    RegisterRegistersWindows();
    // Two goods share group 77 and the third has none, which gives the row counts 2 and 0 expected
    // in the steps below.
    const qint64 a = Goods(QStringLiteral("Аспирин 10"), V(77)), b = Goods(QStringLiteral("Аспирин 20"), V(77));
    const qint64 c = Goods(QStringLiteral("Бинт"));
    // The registration above has to have filled in both hooks before they are called here.
    ASSERT_TRUE(BadSeriesPort().ShowSynonimsBrak && BadSeriesPort().FollowSynonimsBrak);
    ASSERT_TRUE(BadSeriesPort().ShowSynonimsBrak());
    TSynonimsBrakForm *f = TSynonimsBrakForm::Instance();
    ASSERT_NE(f, nullptr);
    BadSeriesPort().ShowSynonimsBrak();
    EXPECT_EQ(TSynonimsBrakForm::Instance(), f) << "one window";
    struct Step
    {
        qint64 goods;
        int rows;
    } steps[] = {{a, 2}, {c, 0}, {b, 2}};
    for (const Step &s : steps) {
        BadSeriesPort().FollowSynonimsBrak(s.goods);
        EXPECT_EQ(f->ThisNN(), s.goods);
        EXPECT_EQ(f->Table.RecordCount(), s.rows) << s.goods;
    }
    // The last step followed b, so the title carries its name and ID.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Синонимы к: Аспирин 20 (%1)").arg(b));
    BadSeriesPort().FollowSynonimsBrak(c);
    // The current goods had no group, so adding one makes a new group of two. The added goods
    // leave group 77, where only b remains.
    f->AddGoods({a});
    EXPECT_EQ(f->Table.RecordCount(), 2) << "Бинт and Аспирин 10 make a new group";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where id_group_bad_series = 77")).toInt(), 1);
    f->close();
    QCoreApplication::processEvents();
    // The port is shared by the whole program, so it is emptied to keep these hooks from reaching
    // the tests that run afterwards.
    SetBadSeriesPort({});
}

TEST_F(registers_Windows, QuarantineListsBlockedRowsTogglesAndRespectsTheRight)
{
    const qint64 storage = Storage(QStringLiteral("Аптека"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    const qint64 r1 = Row(InInvoice(storage), g, Card(g, S(QStringLiteral("A"))), 5, 5);
    const qint64 r2 = Row(InInvoice(storage), g, Card(g, S(QStringLiteral("B"))), 5, 5);
    // One row is blocked and the other is not. With the status filter on its opening value, only
    // the first may be listed.
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:a, 1)"), {V(r1)});
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:a, 0)"), {V(r2)});

    auto *f = new TInInvoicesRowsBlockForm;
    EXPECT_EQ(f->EditStatus->currentText(), QStringLiteral("Заблокированные"));
    EXPECT_TRUE(f->ActionChange->isEnabled());
    f->ActionRefresh->trigger();
    WaitLoaded(f);
    ASSERT_EQ(f->Table.RecordCount(), 1);
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), r1);
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("ISENABLED"))->DisplayText(), QStringLiteral("V"));
    const DateTime before = f->Table.FieldByName(QStringLiteral("REGDT"))->AsDateTime();
    // The change must get a later time than the one just read. The pause keeps both from falling
    // on the same clock reading.
    QThread::msleep(20);
    port().PushAnswer(1);
    f->ActionChange->trigger();
    EXPECT_EQ(Confirms(), QStringList{QStringLiteral("Снять с блокировки?")});
    ASSERT_EQ(f->Table.RecordCount(), 1) << "the row stays listed until the next load";
    EXPECT_EQ(f->Table.FieldByName(QStringLiteral("ISENABLED"))->DisplayText().trimmed(), QString());
    // Taking the block off also renews REGDT in the listed row, with no reload in between.
    EXPECT_GT(f->Table.FieldByName(QStringLiteral("REGDT"))->AsDateTime(), before) << "the new time of the change";
    f->close();

    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Кассиры') returning id"));
    Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:ININVOICESROWSBLOCK:EDIT', :g, 0)"),
         {V(group)});
    // The policy row switches the right off for this group only, so the user has to be put into
    // it. The cached policies are dropped as well, or an answer remembered from before could still
    // be used. Both come before the window is made, since its action is checked right after.
    UserProgram()->SetUserGroup(group);
    DropPolicyCaches();
    auto *g2 = new TInInvoicesRowsBlockForm;
    EXPECT_FALSE(g2->ActionChange->isEnabled()) << "without the right the list shows but cannot be toggled";
    g2->close();
    // The group and the policy cache belong to the whole program, so both are reset for the tests
    // that follow.
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
}
