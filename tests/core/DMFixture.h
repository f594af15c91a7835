#pragma once
// A data module logged in to the fixture's database as SYSDBA, program user 7, with the
// recording user-interface port; WaitFor lets events run until a condition holds (20 s).
#include "DM.h"

#include "EventLoopWait.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"


class DMFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
    }
    void TearDown() override
    {
        FDMs.clear();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        DbTest::TearDown();
    }
    // A connected data module ("a workstation").
    TDM *Workstation()
    {
        FDMs.push_back(std::make_unique<TDM>());
        FDMs.back()->Connect(false);
        return FDMs.back().get();
    }
    static bool WaitFor(const std::function<bool()> &cond) { return WaitUntil(cond, 20000); }
    int ErrorAlerts() const
    {
        int n = 0;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            n += u.HintType == mtError ? 1 : 0;
        return n;
    }
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::vector<std::unique_ptr<TDM>> FDMs;
};
