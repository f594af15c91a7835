#pragma once
// Running script texts in tests: a host with every start-up module over a temporary profile,
// Russian format settings and a fixed "now", and the two ways a test runs a text.
#include "../foundation/TempProfile.h"
#include "AppIniFile.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"

#include <gtest/gtest.h>

class ScriptModulesFixture : public TempProfile
{
protected:
    void SetUp() override
    {
        TempProfile::SetUp();
        // the local settings object applies its format keys when it loads: load it first
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        dt::SetNowForTests(dt::EncodeDateTime(2024, 5, 17, 10, 30, 0, 0));
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        dt::SetNowForTests(0);
        TempProfile::TearDown();
    }
};

// The same with the recording user-interface port installed: what scripts show lands in port.
class RecordingScriptFixture : public ScriptModulesFixture
{
protected:
    void SetUp() override
    {
        ScriptModulesFixture::SetUp();
        port = std::make_shared<TRecordingUiPort>();
        previous = SetUiPort(port);
    }
    void TearDown() override
    {
        SetUiPort(previous);
        ScriptModulesFixture::TearDown();
    }
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> previous;
};

// Compiles and runs the text; a compile error fails the test.
inline void RunScriptText(TMyFastScript &host, const QString &text)
{
    host.SetText(text);
    ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString() << " at " << host.ErrorPos.toStdString();
    host.Execute();
}

// The class and message of what running the text raises ("" when nothing).
inline QString ScriptFailure(TMyFastScript &host, const QString &text)
{
    host.SetText(text);
    if (!host.Compile())
        return QStringLiteral("compile: ") + host.ErrorMsg;
    try {
        host.Execute();
    } catch (const Exception &e) {
        return QString::fromLatin1(e.className()) + QStringLiteral(": ") + e.message();
    }
    return QString();
}
