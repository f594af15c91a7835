#pragma once
// The fixture of the turnover report windows: the reports seed behind the program's data
// module, Russian formats, a private program folder and a run that waits for the result.
#include "ReportsFixture.h"

#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "ProgramDataModule.h"
#include "ReportFormUnit.h"

inline DateTime TurnoverDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

inline QString TurnoverText(Field *f) { return f->IsNull() ? QString() : f->AsCurrency().toPlainString(); }

class TurnoverWindowTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(seededPath());
        FTDM = MakeProgramDataModule(seededPath());
    }
    void TearDown() override
    {
        FTDM.reset();
        UserProgram()->Clear();
        ReportsTest::TearDown();
    }
    // Refreshes the window and waits until its result is shown.
    void run(TReportForm &f)
    {
        f.SpButtonRefreshClick();
        ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); }));
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    }
    std::shared_ptr<void> FTDM;
};
