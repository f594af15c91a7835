// The data tests format and parse with Russian settings, whatever the machine's locale.
#include "FormatSettings.h"

#include <gtest/gtest.h>

namespace {
class RussianSettings : public ::testing::Environment
{
public:
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
};
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new RussianSettings);
} // namespace
