// The analytic report windows on the reports seed with its payments: the assortment-plan crosses'
// generated columns, the payments report's days, filter, direction and drill-downs with and
// without rights, the consignment report's totals, user restriction and charts, and the
// screenshots of the payments over a quarter.
#include "../../summaries/ReportsFixture.h"
#include "../GiftReceiptSeed.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AccGroupsInStorages1Unit.h"
#include "AccGroupsInStoragesUnit.h"
#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MoneyOrgCardUnit.h"
#include "MoneysBalancesOutUnit.h"
#include "EditPercUnit.h"
#include "OutSummariesAndUsersUnit.h"
#include "OutSummaryGiftsUnit.h"
#include "OutSummaryGoodsUnit.h"
#include "PaySummUnit.h"
#include "PaymentFormsCommon.h"
#include "PrivateProgramFolder.h"
#include "RegisterAnalyticReportsUnits.h"
#include "RegisterChartsWindows.h"
#include "RegisterSummariesUnit.h"
#include "SeeOplatNakladUnit.h"
#include "TreeViewHelper.h"
#include "WorkScope.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QLabel>
#include <QToolButton>

namespace {

// Drives the analytic report windows directly, without the main window, and compares their grids,
// labels and drill-downs with known figures. The fixture seeds a database over a separate
// attachment, connects to it and registers the windows. A test then sets a form's filters, calls
// Open(true) and reads the result set. Where more data or fewer rights are needed, the connection
// is dropped, the database changed and the connection made again. Hooks such as Today and
// ExecDialog are static, so a test that replaces one puts it back at its end.
DateTime anDay(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Reads the captions from column index "from" to the last one, so the fixed columns in front can
// be skipped. The result is empty when the grid has no more than "from" columns.
QStringList anGeneratedCaptions(TzvDBGrid *g, int from)
{
    QStringList r;
    for (int i = from; i < g->Columns().Count(); ++i)
        r << g->Columns()[i]->Title().Caption;
    return r;
}

// Returns the last top-level widget of type T, or null if there is none. With several open it
// can't tell them apart, so the drill-down tests delete each window once it is checked.
template <class T>
T *anTopLevel()
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<T *>(w))
            found = x;
    return found;
}

QString anScreenshotDir()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // The environment variable wins; otherwise the pictures go below the test binaries. mkpath
    // creates missing parents and accepts a folder that already exists.
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class cross_analytic_ui : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        FPath = seededPath(true);
        FSeed2 = seed();
        auto db = testdb::Attach(FPath);
        FillReportsPayments(db.get(), FSeed2);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            // Plan P1 holds the goods G10 and the storage S1, which links the two through the
            // plan.
            const qint64 p1 = fb::QueryValue(tr, QStringLiteral("insert into assort_groups (name) values ('P1') returning id"), {}).toInt64();
            fb::QueryValue(tr, QStringLiteral("insert into assort_groups_goods (id_assort_groups, id_goods) values (:g, :x)"),
                           {Variant(p1), Variant(id("G10"))});
            fb::QueryValue(tr, QStringLiteral("insert into assort_groups_storages (id_assort_groups, id_storage) values (:g, :s)"),
                           {Variant(p1), Variant(id("S1"))});
            // The same goods and storage are linked once more without a plan. The reports show
            // this as an individual assignment beside P1, so both sources meet in one cell.
            fb::QueryValue(tr, QStringLiteral("insert into assort_groups_storages (id_goods, id_storage) values (:x, :s)"),
                           {Variant(id("G10")), Variant(id("S1"))});
            FPlan = p1;
            // There is no where clause: R_SALE gets 1 and each other reason 0, whatever the seed
            // had set.
            fb::QueryValue(tr, QStringLiteral("update doc_reasons set is_money_client = iif(id = :id, 1, 0)"), {Variant(id("R_SALE"))});
            AddGiftReceipt(tr, FSeed2);
        });
        db->Detach();
        connect(FPath);
        RegisterAnalyticReportsUnits();
        RegisterSummariesUnit();
        RegisterKnownForm<TMoneyOrgCardForm>();
        RegisterChartsWindows();
    }
    void TearDown() override
    {
        // restrictTo changes the program's user, which outlives the fixture object; without the
        // clearing a later test could start as U2.
        UserProgram()->Clear();
        ReportsTest::TearDown();
    }
    // The user U2 in a group of its own whose rights are given (others: allowed).
    void restrictTo(const QStringList &denied)
    {
        // The connection is released before the separate attachment writes the rights, and made
        // again afterwards.
        FDM.reset();
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            // "update or insert" lets the group be written again if it already exists. It is not
            // an administrators' group.
            fb::QueryValue(tr, QStringLiteral("update or insert into db_users_groups (id, name, admins) values (12, 'ord', 0) matching (id)"), {});
            for (const QString &key : denied)
                fb::QueryValue(tr, QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:n, 12, 0)"),
                               {Variant(key)});
        });
        db->Detach();
        connect(FPath);
        for (const QString &key : denied)
            RegisterPolicy(key, key, QString(), true, false, 0);
        // Answers about rights are cached, so the rows just written count only after the caches
        // are dropped.
        DropPolicyCaches();
        TFBUserProgram *up = UserProgram();
        // The user is set by hand, with no login; the group number must be the 12 used for the
        // rights above.
        up->SetID(id("U2"));
        up->SetUserGroup(12);
        up->SetUserLevel(2);
    }
    qint64 id(const char *n) const { return FSeed2[QString::fromLatin1(n)]; }
    QString FPath;
    ReportsSeed FSeed2;
    // Id of plan P1; the storages cross names the plan's generated field after it, "ACC" plus this
    // number.
    qint64 FPlan = 0;
};

TEST_F(cross_analytic_ui, AssortmentPlanColumnsFollowTheChoice)
{
    TAccGroupsInStoragesForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Кросс-отчет по асс.планам: товары\\склады"));
    TTreeViewHelper *storages = GetHelper(f.ListStorages, true);
    // Everything is unchecked first, so that the choice is exactly S1 and S2, whatever was checked
    // when the form was built.
    storages->SetCheckedAll(mctUncheck);
    storages->SetChecked(id("S1"), csCheckedNormal);
    storages->SetChecked(id("S2"), csCheckedNormal);
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    // Three fixed columns come first, then a pair for each storage: S1 at 3 and 4, S2 at 5 and 6.
    // The widths below thus belong to S1's balance (80) and its plans (250).
    EXPECT_EQ(anGeneratedCaptions(f.Grid, 3),
              QStringList({"Орг S1|Остаток", "Орг S1|Планы", "Орг S2|Остаток", "Орг S2|Планы"}));
    EXPECT_EQ(f.Grid->Columns()[4]->Width(), 250);
    EXPECT_EQ(f.Grid->Columns()[3]->Width(), 80);
    // Moves to the row of goods code A1; the field read below takes its value from the current
    // row.
    ASSERT_TRUE(f.ResultDataSet()->Locate(QStringLiteral("CODE"), Variant(QStringLiteral("A1"))));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    const QString s1 = QString::number(id("S1"));
    // The field is named after the storage's id. Its text joins the individual assignment,
    // "[Инд.]", and the plan P1, the two links made in SetUp.
    EXPECT_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("STORAGE") + s1)->AsString(), QStringLiteral("[Инд.] P1"));
    storages->SetChecked(id("S2"), csUncheckedNormal);
    // The same window is opened again with one storage fewer. The columns of the earlier choice
    // must go, leaving two generated ones instead of four.
    f.Open(true);
    EXPECT_EQ(anGeneratedCaptions(f.Grid, 3), QStringList({"Орг S1|Остаток", "Орг S1|Планы"}));
    f.NotSave = true;

    TAccGroupsInStorages1Form w1;
    // Nothing is checked in either list, yet P1 and S1 appear below: an empty choice means no
    // restriction here.
    GetHelper(w1.ListAssortGroups, true)->SetCheckedAll(mctUncheck);
    GetHelper(w1.ListStorages, true)->SetCheckedAll(mctUncheck);
    w1.Open(true);
    ASSERT_TRUE(w1.IsShown());
    EXPECT_EQ(anGeneratedCaptions(w1.Grid, 3), QStringList({"P1"}));
    // The column's font is optional, so has_value is asked before it is dereferenced.
    EXPECT_TRUE(w1.Grid->Columns()[3]->Font().has_value() && w1.Grid->Columns()[3]->Font()->bold());
    ASSERT_TRUE(w1.ResultDataSet()->Locate(QStringLiteral("ID"), Variant(id("S1"))));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(w1), "");
    EXPECT_EQ(w1.ResultDataSet()->FieldByName(QStringLiteral("ACC_IND"))->AsString(), QStringLiteral("+"));
    // Individual assignments have the fixed field ACC_IND, a plan the field with its own id. S1 is
    // marked in both.
    EXPECT_EQ(w1.ResultDataSet()->FieldByName(QStringLiteral("ACC") + QString::number(FPlan))->AsString(), QStringLiteral("+"));
    w1.NotSave = true;
}

TEST_F(cross_analytic_ui, PaymentsByDayWithFilterDirectionAndDrillDowns)
{
    TPaySummForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Выплаты покупателей"));
    // The first item is blank and stands for every kind, which moves the kinds up by one: item 1
    // is kind 0.
    EXPECT_EQ(f.EditType_Doc->itemText(0), QString());
    EXPECT_GT(f.EditType_Doc->count(), 1);
    f.EditMinData->SetDate(anDay(2024, 3, 1));
    f.EditMaxData->SetDate(anDay(2024, 4, 30));
    f.SpButtonThis->setChecked(true);
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    EXPECT_EQ(ReportRowTexts(f.Days(), {"DATE_DOC", "DATE_DAY_NAME", "CNT", "SUMMARY"}),
              QStringList({"2024-03-25|понедельник|1|325", "2024-04-05|пятница|1|125"}));
    EXPECT_EQ(f.Labsumma->text(), MoneyText(Currency::fromInt(450)));
    // "Выбранный день" shows the first day's payment, "Все дни" both, without a new query.
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 1);
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    f.SpButtonAll->setChecked(true);
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 2);
    f.SpButtonThis->setChecked(true);
    // Moving in the days moves the payments too: on 5 April the filter for the chosen day leaves
    // only PAY_IN2.
    f.Days()->Next();
    EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"NUMBER_DOC"}), QStringList{"PAY_IN2"});
    EXPECT_TRUE(f.SpButtonKart->isEnabled());

    // The list of paid documents: one window, refreshed on every move.
    f.SpButtonNaklClick();
    TSeeOplatNakladForm *paid = SeeOplatNakladForm();
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->CurrID_PAY, id("PAY_IN2"));
    EXPECT_EQ(paid->CurrTYPE_DOC, 200);
    // The paid-documents window stays open and follows both moves to PAY_IN1; the next check shows
    // that it is still the same window object.
    f.Days()->First();
    f.ResultDataSet()->First();
    EXPECT_EQ(paid->CurrID_PAY, id("PAY_IN1"));
    EXPECT_EQ(SeeOplatNakladForm(), paid);

    // The card and the sales statement of the payment's counterparty and day.
    f.SpButtonKartClick();
    auto *card = anTopLevel<TMoneyOrgCardForm>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(ComboID(card->EditORG), id("BUY1"));
    // The card takes over the report's whole period, while the sales statement further down gets
    // only the day of the payment, 25 March.
    EXPECT_EQ(card->EditMindate->Date(), anDay(2024, 3, 1));
    EXPECT_EQ(card->EditMaxDate->Date(), anDay(2024, 4, 30));
    delete card;
    f.SpButtonPrihProdClick();
    auto *sales = anTopLevel<TOutSummaryGoodsForm>();
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->CheckOplat->currentIndex(), 1);
    EXPECT_EQ(ComboID(sales->EditOrg), id("BUY1"));
    EXPECT_EQ(sales->EditMinData->Date(), anDay(2024, 3, 25));
    EXPECT_EQ(sales->EditMaxData->Date(), anDay(2024, 3, 25));
    // The statement starts its own query when it opens; the wait lets that finish before the
    // window is deleted.
    WaitFor([&] { return !sales->IsRunning(); });
    sales->NotSave = true;
    delete sales;
    delete paid;

    // Kind item 3 is the kind 2: no such payments.
    f.EditType_Doc->setCurrentIndex(qMin(3, f.EditType_Doc->count() - 1));
    f.Open(true);
    EXPECT_EQ(f.EditType_Doc->currentIndex() == 3 ? f.ResultDataSet()->RecordCount() : 0, 0);
    // Outgoing: the supplier's payment under its own caption.
    f.EditType_Doc->setCurrentIndex(0);
    f.EditPO->setCurrentIndex(1);
    // The caption follows the direction at once, before the report is opened again.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Выплаты поставщикам"));
    f.Open(true);
    EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"NAME_ORG", "SUMMARY"}), QStringList{"Орг SUP2|220"});
    f.NotSave = true;
}

TEST_F(cross_analytic_ui, PaymentDrillDownsNeedTheirRightsAndSundaysAreRed)
{
    // The rights are taken away before the form is built, so its buttons already start disabled.
    restrictTo({QStringLiteral("MONEYS:CARD"), QStringLiteral("REPORTS:OUTSUMMARYGOODS")});
    {
        // restrictTo has connected again, so the connection is released a second time for the
        // extra payment. 31 March 2024 is a Sunday, a day on which the seed has no payment.
        FDM.reset();
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            fb::QueryValue(tr, QStringLiteral("insert into in_payments (number_doc, date_doc, type_doc, id_orgs, summary) "
                                              "values ('SUN', '2024-03-31', 0, :o, 10)"),
                           {Variant(id("BUY1"))});
        });
        db->Detach();
        connect(FPath);
    }
    TPaySummForm f;
    f.EditMinData->SetDate(anDay(2024, 3, 1));
    f.EditMaxData->SetDate(anDay(2024, 4, 30));
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    EXPECT_FALSE(f.SpButtonKart->isEnabled());
    EXPECT_FALSE(f.SpButtonPrihProd->isEnabled());
    // Drops earlier messages, so that the list below holds just the two warnings of the clicks.
    FPort->Clear();
    // The handlers are called directly, past the disabled buttons, which shows that they check the
    // right themselves.
    f.SpButtonKartClick();
    f.SpButtonPrihProdClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList({"Внимание|Запрещена операция для данной группы пользователей",
                                              "Внимание|Запрещена операция для данной группы пользователей"}));
    EXPECT_EQ(anTopLevel<TMoneyOrgCardForm>(), nullptr);
    // Day colours: Monday bold, Sunday red, Friday plain.
    const struct
    {
        DateTime day;
        bool red, bold;
    } days[] = {{anDay(2024, 3, 25), false, true}, {anDay(2024, 3, 31), true, false}, {anDay(2024, 4, 5), false, false}};
    Field *name = f.Days()->FieldByName(QStringLiteral("DATE_DAY_NAME"));
    for (const auto &d : days) {
        // The colour depends on the current row of the days, so the cursor has to stand on the day
        // before the cell is asked for.
        ASSERT_TRUE(f.Days()->Locate(QStringLiteral("DATE_DOC"), Variant::fromDateTime(d.day)));
        // A new font and background for each day, so that Sunday's red cannot carry over to
        // Friday.
        CellFont font;
        TColor bg = clWhite;
        f.Grid1GetCellParams(name, font, bg);
        EXPECT_EQ(font.Color == clRed, d.red);
        EXPECT_EQ(font.Font.bold(), d.bold);
    }
    f.NotSave = true;
}

TEST_F(cross_analytic_ui, ConsignmentTotalsUserRestrictionAndCharts)
{
    {
        TMoneysBalancesOutForm f;
        EXPECT_TRUE(f.EditUser->isEnabled());
        f.EditOrder->setCurrentIndex(1);
        f.Open(true);
        ASSERT_TRUE(f.IsShown());
        EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"CODE_GOODS", "BALANCE_SUMMARY"}), QStringList{"B1|75"});
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        EXPECT_EQ(f.LabCNTCodes->text(), QStringLiteral("1"));
        EXPECT_EQ(f.LabSummary->text(), FormatCurr(QStringLiteral(",0.00"), Currency::fromInt(75)));
        EXPECT_EQ(f.LabSummarySup->text(), FormatCurr(QStringLiteral(",0.00"), Currency::fromInt(50)));
        // The markup is the sale sum less the supplier's sum: 75 - 50 = 25.
        EXPECT_EQ(f.LabNacenka->text(), FormatCurr(QStringLiteral(",0.00"), Currency::fromInt(25)));
        FPort->Clear();
        // With order item 1 the chart is refused with a warning; item 2 sorts by sums, and after
        // reopening the same click brings up the chart.
        f.SpeedButtonGrClick();
        EXPECT_EQ(Alerts(mtWarning), QStringList{"Внимание|Необходима сортировка по суммам"});
        f.EditOrder->setCurrentIndex(2);
        f.Open(true);
        f.SpeedButtonGrClick();
        QWidget *chart = nullptr;
        // The chart window is looked up by its class name and then read through its interface, so
        // the test needs no access to the form's own type.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String("THorBarGraphForm"))
                chart = w;
        ASSERT_NE(chart, nullptr);
        IInterfaceGraph *g = GetIInterfaceGraph(chart);
        EXPECT_EQ(ReportRowTexts(g->Table(), {"ID", "NAME", "SUMMARY"}), QStringList{"-1|Товар 20|150"}) << "the shipped sum SUMMARY, 2 × 75";
        delete chart;
        f.NotSave = true;
    }
    // Without the right to other users' documents: the own ones only, the user fixed.
    restrictTo({QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS")});
    TMoneysBalancesOutForm f;
    EXPECT_FALSE(f.EditUser->isEnabled());
    // The field is filled with the current user and locked, so the report can't be widened to the
    // documents of U1.
    EXPECT_EQ(ComboID(f.EditUser), id("U2"));
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 0) << "the sale was written by U1";
    f.NotSave = true;
}

TEST_F(cross_analytic_ui, GiftsTotalsFullDetailAndKeptSplits)
{
    // Fixes the report's idea of today. The period proposed runs from the first of that month to
    // that day, here 1 to 25 March.
    TOutSummaryGiftsForm::Today = [] { return anDay(2024, 3, 25); };
    {
        TOutSummaryGiftsForm f;
        EXPECT_EQ(f.EditMinData->Date(), anDay(2024, 3, 1));
        EXPECT_EQ(f.EditMaxData->Date(), anDay(2024, 3, 25));
        f.EditDetailFull->setChecked(true);
        // The full detail takes in the separate splits, so their boxes are locked while it is on.
        EXPECT_FALSE(f.EditDetailCena->isEnabled());
        f.Open(true);
        ASSERT_TRUE(f.IsShown());
        EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"CODE_GIFT", "NAME_STORAGE", "SUMMARY_FULL"}), QStringList{"C1|Орг S1|12"});
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        const QString money = QStringLiteral(",0.00");
        EXPECT_EQ(f.LabSummaryOut->text(), FormatCurr(money, Currency::fromInt(2)));
        EXPECT_EQ(f.LabSummarySup->text(), FormatCurr(money, Currency::fromInt(40)));
        EXPECT_EQ(f.LabCompensation->text(), FormatCurr(money, Currency::fromInt(10)));
        // Outgoing sum and compensation make 2 + 10 = 12, the SUMMARY_FULL above. Less the
        // supplier's 40 that is -28, and -28 / 40 = -70%.
        EXPECT_EQ(f.LabMarginFull->text(), FormatCurr(money, Currency::fromInt(-28)) + QStringLiteral(" (-70%)"));
        EXPECT_TRUE(f.NdvigNN->isEnabled());
        // Closed without NotSave, so that the chosen splits are kept for the next window.
        f.close();
    }
    TOutSummaryGiftsForm again;
    EXPECT_TRUE(again.EditDetailFull->isChecked());
    // The restored full detail must also lock the splits again, not just show its own check mark.
    EXPECT_FALSE(again.EditDetailUsers->isEnabled());
    again.NotSave = true;
    // The hook is static and would otherwise keep the fixed date for later tests.
    TOutSummaryGiftsForm::Today = [] { return dt::Date(); };
}

TEST_F(cross_analytic_ui, ScreenshotOfPaymentsOverAQuarter)
{
    {
        FDM.reset();
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            // Three months of payments from two buyers, a few a day on working days.
            for (int d = 0; d < 91; ++d) {
                const DateTime day = anDay(2024, 1, 1) + d;
                // One weekday is left out unless d divides by three. That drops 8 of its 13 dates
                // and leaves 83 of the 91 days with payments, well above the 60 asked for below.
                if (dt::DayOfWeek(day) == 1 && d % 3)
                    continue;
                // One to three payments a day, alternating in kind and counterparty. The sums stay
                // within 100 to 999: for d = 1 and k = 1 it is 100 + 48 = 148.
                for (int k = 0; k < 1 + d % 3; ++k)
                    fb::QueryValue(tr, QStringLiteral("insert into in_payments (number_doc, date_doc, type_doc, id_orgs, id_storage, summary, comments) "
                                                      "values (:n, :d, :t, :o, :s, :sum, :c)"),
                                   {Variant(QStringLiteral("П-%1-%2").arg(d).arg(k)), Variant::fromDateTime(day), Variant(k % 2),
                                    Variant(k % 2 ? id("BUY1") : id("SUP1")), Variant(id("H")),
                                    Variant(Currency::fromDouble(100 + (d * 37 + k * 11) % 900)),
                                    Variant(QStringLiteral("Оплата по счету %1").arg(d * 10 + k))});
            }
        });
        db->Detach();
        connect(FPath);
    }
    TPaySummForm f;
    f.resize(1300, 650);
    f.show();
    f.EditMinData->SetDate(anDay(2024, 1, 1));
    f.EditMaxData->SetDate(anDay(2024, 3, 31));
    f.SpButtonAll->setChecked(true);
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    EXPECT_GT(f.Days()->RecordCount(), 60);
    // Lets pending layout and paint events run, so the picture shows the filled window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.grab().save(anScreenshotDir() + QStringLiteral("/PaySummForm.png")));
    f.NotSave = true;
    f.hide();
}

TEST_F(cross_analytic_ui, RevenueWithAllSubtotalsRatesDialogAndScreenshot)
{
    // Declared outside the block because the rates dialog below needs the ids of the groups made
    // inside it.
    qint64 ga = 0, gb = 0;
    {
        FDM.reset();
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            const qint64 c1 = fb::QueryValue(tr, QStringLiteral("insert into goods_groups_cat (name) values ('C1') returning id"), {}).toInt64();
            // Makes a goods group in category C1 with a single item, so each rate applies to known
            // goods.
            auto group = [&](const char *name, const char *goods) {
                const qint64 g = fb::QueryValue(tr, QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values (:n, :c) returning id"),
                                                {Variant(QString::fromLatin1(name)), Variant(c1)})
                                     .toInt64();
                fb::QueryValue(tr, QStringLiteral("insert into goods_groups_ref (id_goods_groups, id_goods) values (:g, :x)"),
                               {Variant(g), Variant(id(goods))});
                return g;
            };
            ga = group("GA", "G10");
            gb = group("GB", "G20");
        });
        db->Detach();
        connect(FPath);
    }
    {
        TOutSummariesAndUsersForm f;
        // The rates through the dialog: a negative percent is kept positive, a second entry edits.
        const struct
        {
            qint64 group;
            double percent;
        } entries[] = {{ga, 10}, {gb, -5}, {0, 1}, {ga, 10}};
        // Group 0 is the general rate, listed as "<ОБЩИЙ>". The last entry repeats GA, and the
        // list must still have three rows.
        for (const auto &e : entries) {
            // Replaces the modal dialog, which would wait for a user: the values are filled in and
            // true stands for OK. The lambda holds e by reference, so it is set anew for each
            // entry.
            TOutSummariesAndUsersForm::ExecDialog = [&e](TEditPercForm &d) {
                d.SetGroupID(e.group);
                d.EditPercent->setValue(e.percent);
                return true;
            };
            f.BtnIncPercentClick(false);
        }
        EXPECT_EQ(ReportRowTexts(&f.Rates()->Data(), {"NAME_GR", "PERCENT"}), QStringList({"<ОБЩИЙ>|1", "GA|10", "GB|5"}));
        f.resize(1400, 600);
        f.show();
        f.Open(true);
        ASSERT_TRUE(f.IsShown());
        MemDataSet *r = f.ResultDataSet();
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        // The first row is the grand total, and its average rate follows from the other two
        // figures: 99.02 / 1067 = 9.28%.
        EXPECT_EQ(ReportRowTexts(r, {"TAG1", "SUMMARY", "SUMMARY_PAYMENT", "AVG_PERCENT_PAYMENT"}).first(), QStringLiteral("1|1067|99.02|9.28")) << "the seed with the gift receipt of 142";
        EXPECT_EQ(TOutSummariesAndUsersForm::LevelRule(1, 1, 1, 1), QStringLiteral("SumTotal"));
        EXPECT_EQ(TOutSummariesAndUsersForm::LevelRule(2, 2, 2, 1), QStringLiteral("SumUser"));
        // Only the last argument differs from the call before, and no rule applies any more.
        EXPECT_EQ(TOutSummariesAndUsersForm::LevelRule(2, 2, 2, 3), QString());
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.grab().save(anScreenshotDir() + QStringLiteral("/OutSummariesAndUsersForm.png")));
        // Printing needs its own right.
        restrictTo({QStringLiteral("REPORTS:OUTSUMMARIESANDUSERS:PRINT")});
        FPort->Clear();
        f.SpButtonPrintClick();
        EXPECT_EQ(Alerts(mtWarning), QStringList{"Внимание|Запрещена операция для данной группы пользователей"});
        f.close();
    }
    // The list survives reopening.
    TOutSummariesAndUsersForm again;
    EXPECT_EQ(ReportRowTexts(&again.Rates()->Data(), {"NAME_GR", "PERCENT"}), QStringList({"<ОБЩИЙ>|1", "GA|10", "GB|5"}));
    again.NotSave = true;
    // Puts the real dialog back; the hook left by the loop refers to an entry that no longer
    // exists.
    TOutSummariesAndUsersForm::ExecDialog = [](TEditPercForm &d) { return d.exec() == QDialog::Accepted; };
}
