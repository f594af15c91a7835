#pragma once
// The tests of a suite share one process (cmake/VexSuiteTests.cmake): what a test changes of the
// process's own state is put back after it, so the next test starts as a test of its own process
// would. Registered by the test mains.
#include "FormatSettings.h"

#include <gtest/gtest.h>

class ProcessStateReset : public ::testing::EmptyTestEventListener
{
public:
    ProcessStateReset() : FProcess(GetFormatSettings()), FSuite(FProcess) {}
    void OnTestSuiteStart(const ::testing::TestSuite &) override { FSuiteTaken = false; }
    // The state a test starts from is the suite's: what its SetUpTestSuite set, taken as its first
    // test starts.
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (!FSuiteTaken)
            FSuite = GetFormatSettings();
        FSuiteTaken = true;
    }
    void OnTestEnd(const ::testing::TestInfo &) override { SetProcessFormatSettings(FSuite); }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override { SetProcessFormatSettings(FProcess); }

    static void Install() { ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset); }

private:
    FormatSettings FProcess, FSuite;
    bool FSuiteTaken = false;
};
