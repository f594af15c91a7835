// The summary receipts statement windows on the reports seed: the run and its totals, the sort
// guard of the charts, the bar chart (screenshot), the counterparty card with and without its
// right, and the workstation's storage pin.
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "GraphUnit.h"
#include "InSummaryGoodsOrgsUnit.h"
#include "InSummaryGoodsStoragesUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MoneyOrgCardUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterChartsWindows.h"
#include "TreeViewHelper.h"
#include "WorkScope.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>

namespace {

// Counts days from 30 December 1899, the zero of the DateTime scale: 1 March 2024 gives 45352. An
// invalid date is not handled, so callers pass real ones.
DateTime isDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// inherits() follows the meta-object chain, so the name of a base class also finds windows of
// classes derived from it: "TGraphForm" can find a THorBarGraphForm. Hidden windows are left out,
// which lets an empty list mean that nothing was opened.
QList<QWidget *> isWindows(const char *cls)
{
    QList<QWidget *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(cls))
            r << w;
    return r;
}

// Walks a list collected before the first close, so closing a window cannot disturb the iteration.
void isCloseAll(const char *cls)
{
    for (QWidget *w : isWindows(cls))
        w->close();
    // A widget released by deleteLater() goes when its DeferredDelete event is delivered. The test
    // body runs no event loop, so the events are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test starts on a private program folder, Russian formats and the seeded database. The tests
// drive a window through its actions and read back the recorded alerts, the result dataset and the
// windows that appeared.
class summaries_ui_ReceiptsStatements : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        // The settings are loaded before the formats are set, because loading hands over format
        // keys of its own and would otherwise replace the Russian ones that the expected texts
        // rely on.
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        // The registry of forms outlives a single test, so each registration runs just when the
        // name is not yet known.
        if (FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty())
            RegisterChartsWindows();
        if (FindKnownForm(QStringLiteral("TMoneyOrgCardForm")).isEmpty())
            RegisterKnownForm<TMoneyOrgCardForm>();
        connect(seededPath());
    }
    // The caller owns the window. It is not opened yet, so a test can still check what the actions
    // do without data.
    std::unique_ptr<TInSummaryGoodsOrgsForm> window()
    {
        auto f = std::make_unique<TInSummaryGoodsOrgsForm>();
        f->EditMinDate->SetDate(isDay(2024, 3, 1));
        f->EditMaxDate->SetDate(isDay(2024, 3, 31));
        return f;
    }
};

TEST_F(summaries_ui_ReceiptsStatements, RunTotalsChartsAndTheSortGuard)
{
    auto f = window();
    // None of the three actions has data yet, and each refuses with a warning of its own. The
    // comparison also fixes their order: chart, pie, print.
    f->SpeedButtonGr->trigger();
    f->SpeedButtonPie->trigger();
    f->SpButtonPrint->trigger();
    EXPECT_EQ(Alerts(mtWarning), (QStringList{QStringLiteral("Внимание|Данные не открыты"), QStringLiteral("Внимание|Не открыты данные"),
                                              QStringLiteral("Внимание|Таблица не открыта!")}));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 3);
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    EXPECT_EQ(f->LabSummaryIn->text(), QStringLiteral("720,00"));
    EXPECT_EQ(f->LabSummaryOut->text(), QStringLiteral("929,00"));

    // Ordered by name, and by "% наценки (-)": no sum to chart.
    for (int order : {1, 4}) {
        SCOPED_TRACE(order);
        // Drops the alerts recorded so far, so that each pass counts just its own two warnings.
        FPort->Clear();
        f->EditOrder->setCurrentIndex(order);
        f->SpeedButtonGr->trigger();
        f->SpeedButtonPie->trigger();
        // The list constructor repeats the text twice: one warning from the bar chart action and
        // one from the pie action.
        EXPECT_EQ(Alerts(mtWarning), QStringList(2, QStringLiteral("Внимание|Необходимо перед выводом на экран сделать сортировку по одной из сумм")));
        EXPECT_TRUE(isWindows("TGraphForm").isEmpty());
    }
    // This order is by a sum, the purchase cost, so the guard lets the chart through and the
    // chart's title names that sum.
    f->EditOrder->setCurrentIndex(2);
    f->SpeedButtonGr->trigger();
    const QList<QWidget *> charts = isWindows("THorBarGraphForm");
    ASSERT_EQ(charts.size(), 1);
    auto *chart = static_cast<TGraphForm *>(charts[0]);
    EXPECT_EQ(chart->SettingsSection(), QStringLiteral("THorBarGraphForm\\Суммарная ведомость поступлений товаров по поставщикам"));
    EXPECT_EQ(chart->TitleLines(), QStringList{QStringLiteral("По стоимости закупки")});
    // The size is fixed and the pending events are handled before the grab, so the picture shows
    // the chart laid out at 900 by 500.
    chart->resize(900, 500);
    QApplication::processEvents();
    const QString shots = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(chart->grab().save(shots + QStringLiteral("/receipts_by_suppliers_bar_chart.png")));
    isCloseAll("TGraphForm");
    // Keeps this window's choices from being stored for later windows; tests that check kept
    // settings close their window without this flag.
    f->NotSave = true;
}

TEST_F(summaries_ui_ReceiptsStatements, SupplierCardNeedsItsRight)
{
    // Replaces the connection made in SetUp, and does so before the window is created.
    connect(seededPath(true));   // the rights are written
    auto f = window();
    f->ActionMoneyPost->trigger();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Данные не открыты")});
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    f->EditOrder->setCurrentIndex(0);
    // The card opens for the current row, so the cursor is put on SUP2 first; the check of OrgID()
    // below depends on it.
    ASSERT_TRUE(f->ResultDataSet()->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("SUP2")])));
    f->ActionMoneyPost->trigger();
    QList<QWidget *> cards = isWindows("TMoneyOrgCardForm");
    ASSERT_EQ(cards.size(), 1);
    auto *card = static_cast<TMoneyOrgCardForm *>(cards[0]);
    EXPECT_EQ(card->OrgID(), seed()[QStringLiteral("SUP2")]);
    // The card takes over the statement's period, not one of its own.
    EXPECT_EQ(card->EditMindate->Date(), isDay(2024, 3, 1));
    EXPECT_EQ(card->EditMaxDate->Date(), isDay(2024, 3, 31));
    // This card must be gone before the second half, which proves the refusal by finding no
    // visible card.
    isCloseAll("TMoneyOrgCardForm");

    // Without "MONEYS:CARD": the warning, no card.
    qint64 group = 0;
    {
        // The group and its policy are written in one scope. "returning id" makes the insert yield
        // the new key, which the second insert and SetUserGroup() then use.
        fb::WorkScope scope(FDM->GetDB(), true);
        group = fb::QueryValue(scope.transaction(), QStringLiteral("insert into db_users_groups (name) values ('Без карточки') returning id"), {})
                    .toInt64();
        fb::QueryValue(scope.transaction(),
                       QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('MONEYS:CARD', ?, 0)"),
                       {Variant(group)});
        // Other transactions cannot see the rows before the commit, so it has to come before the
        // rights are asked for again.
        scope.Commit();
    }
    UserProgram()->SetUserGroup(group);
    // Rights already looked up are cached; without this the action could still be judged by the
    // old answer.
    DropPolicyCaches();
    FPort->Clear();
    f->ActionMoneyPost->trigger();
    EXPECT_TRUE(isWindows("TMoneyOrgCardForm").isEmpty());
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Запрещена операция для данной группы пользователей")});
    // The program user is reached through a global accessor, so the group is put back and the
    // caches dropped again for whatever runs next.
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
    f->NotSave = true;
}

TEST_F(summaries_ui_ReceiptsStatements, OnlyTheWorkstationsStorage)
{
    TAppIniFile *ini = GetAppIniFile();
    // The pin is set before the window is constructed, since the disabled controls and the ticked
    // storage are checked right after construction.
    ini->SetUseOnlyCurrentStorage(true);
    ini->SetCurrentStorage(seed()[QStringLiteral("S2")]);
    auto f = std::make_unique<TInSummaryGoodsStoragesForm>();
    EXPECT_FALSE(f->EditStorage->isEnabled());
    EXPECT_FALSE(f->ListStorages->isEnabled());
    EXPECT_FALSE(f->ListStorageGroups->isEnabled());
    // With the tree disabled, the user cannot change this tick, so the run is bound to S2.
    EXPECT_EQ(GetHelper(f->ListStorages, true)->GetCheckedIDsAsString(), QString::number(seed()[QStringLiteral("S2")]));
    f->EditMinDate->SetDate(isDay(2024, 3, 1));
    f->EditMaxDate->SetDate(isDay(2024, 3, 31));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // One row, for S2, shows that the pin reaches the query and not just the controls.
    ASSERT_EQ(f->ResultDataSet()->RecordCount(), 1);
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("S2")]);
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat(), 200);
    // The settings object is shared beyond this test, so the pin is taken off again.
    ini->SetUseOnlyCurrentStorage(false);
    ini->SetCurrentStorage(0);
    f->NotSave = true;
}
