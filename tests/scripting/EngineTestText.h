#pragma once
// What the engine tests share: Russian formats for the whole test program, and a compile that
// fails the test with the engine's error and its position.
#include "FormatSettings.h"
#include "fsScript.h"

#include <gtest/gtest.h>

inline const bool EngineTestsUseRussianFormats = [] {
    SetProcessFormatSettings(RussianFormatSettings());
    return true;
}();

inline void compileOk(TfsScript &s, const QString &text)
{
    s.SetText(text);
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
}
