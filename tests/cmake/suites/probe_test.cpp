// Tests of known outcomes for suites/suites_test.py: the CTest tests made from this program's
// listing must report each as it ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// True when the process runs more than this one test (the suite's shared process).
bool inSharedProcess()
{
    const char *filter = std::getenv("PROBE_FILTER_SEEN");
    return filter != nullptr && std::strchr(filter, '*') != nullptr;
}

} // namespace

TEST(probe_Mixed, Passes) { EXPECT_EQ(2 + 2, 4); }
TEST(probe_Mixed, Fails) { EXPECT_EQ(2 + 2, 5) << "planted failure"; }
TEST(probe_Mixed, IsSkipped) { GTEST_SKIP() << "skipped on purpose"; }
// Ends the suite's process; alone it passes.
TEST(probe_Mixed, CrashesInTheSuitesProcess)
{
    if (inSharedProcess())
        std::abort();
    SUCCEED();
}
TEST(probe_Mixed, PassesAfterTheCrash) { SUCCEED(); }

class probe_Param : public ::testing::TestWithParam<int>
{
};
TEST_P(probe_Param, EvenPasses) { EXPECT_EQ(GetParam() % 2, 0); }
INSTANTIATE_TEST_SUITE_P(Values, probe_Param, ::testing::Values(2, 3));

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_filter=", 15) == 0)
            setenv("PROBE_FILTER_SEEN", argv[i] + 15, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
