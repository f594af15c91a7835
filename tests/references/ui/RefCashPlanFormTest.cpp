// The revenue plans window offscreen on a fresh database: a double click on the empty list adds
// through the dialog, which comes back with its warnings until a sum and a storage are given; a
// plan without a date sorts first; the delete asks and the list goes back to its first row.
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "BookQueries.h"
#include "EditCashPlanUnit.h"
#include "FBUserProgram.h"
#include "PrivateProgramFolder.h"
#include "RefCashPlanUnit.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>

class references_cash_plan_ui : public RefFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        UserProgram()->Clear();
        DropPolicyCaches();
        RegisterRefDialogHost();
        RegisterOrgsBooks();
    }
    void TearDown() override
    {
        UserProgram()->Clear();
        DropPolicyCaches();
        RefFixture::TearDown();
    }
    QStringList warnings() const
    {
        QStringList out;
        for (const UiRecord &r : ui->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    }
};

TEST_F(references_cash_plan_ui, DoubleClickAddsAndTheDialogInsistsOnSumAndStorage)
{
    exec(QStringLiteral("insert into orgs (id, name, is_storage) values (501, 'Аптека №1', 1)"));
    exec(QStringLiteral("insert into orgs (id, name, is_storage) values (502, 'Аптека №2', 1)"));
    exec(QStringLiteral("insert into cash_plan (date_start, id_storage, summary) values ('2024-02-01', 502, 300)"));
    TRefCashPlanForm f;
    ASSERT_TRUE(f.Data.Active());
    EXPECT_EQ(f.Data.RecordCount(), 1);
    int shown = 0;
    f.ExecDialog = [&](TEditCashPlanForm &d) {
        switch (++shown) {
        case 1:
            d.SetIDStorage(501);
            return true; // no sum
        case 2:
            d.SetIDStorage(0);
            d.SetSummary(Currency::fromInt(1500));
            return true; // no storage
        case 3:
            d.SetIDStorage(501);
            return true;
        default:
            return false;
        }
    };
    f.EditPlan(true);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("Укажите сумму"), QStringLiteral("Укажите склад")}));
    // The plan without a date comes first under "Дата, склад" and is the current row.
    ASSERT_EQ(f.Data.RecordCount(), 2);
    EXPECT_EQ(f.Data.RecNo(), 1);
    EXPECT_TRUE(f.Data.FieldByName(QStringLiteral("DATE_START"))->IsNull());
    EXPECT_EQ(f.Data.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Аптека №1"));
    // Deleting asks, then the list shows its first row.
    f.Data.Last();
    ui->PushAnswer(1);
    f.ActionDelete->trigger();
    EXPECT_EQ(f.Data.RecordCount(), 1);
    EXPECT_EQ(f.Data.RecNo(), 1);
}

TEST_F(references_cash_plan_ui, ADoubleClickOnTheEmptyListOpensTheEmptyDialog)
{
    TRefCashPlanForm f;
    bool empty = false;
    f.ExecDialog = [&](TEditCashPlanForm &d) {
        empty = d.IDStorage() == 0 && d.Summary() == Currency() && d.DateStart() == 0;
        return false;
    };
    emit f.Grid->doubleClicked(QModelIndex());
    EXPECT_TRUE(empty);
}
