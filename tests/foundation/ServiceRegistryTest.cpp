/*
 * Checks that a process-wide registry keeps a service per interface, replaces it while other
 * threads read, and can also hold an object it does not own. The single test walks through these
 * states in order and removes its registration at the end.
 */
#include "ServiceRegistry.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
struct IGreeter
{
    virtual ~IGreeter() = default;
    virtual int Answer() const = 0;
};
struct Stub : IGreeter
{
    int Answer() const override { return 1; }
};
struct Real : IGreeter
{
    int Answer() const override { return 2; }
};
struct IOther
{
    virtual ~IOther() = default;
};
} // namespace

TEST(foundation, ServiceRegistryReplacesAndReadsFromThreads)
{
    auto &reg = ServiceRegistry::instance();
    EXPECT_EQ(GetService<IGreeter>(), nullptr);
    RegisterService<IGreeter>(std::make_shared<Stub>());
    EXPECT_EQ(GetService<IGreeter>()->Answer(), 1);
    EXPECT_EQ(GetService<IOther>(), nullptr);

    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                auto g = GetService<IGreeter>();
                // A reader may run before or after the replacement, so both answers are right.
                if (!g || (g->Answer() != 1 && g->Answer() != 2))
                    ++bad;
            }
        });
    RegisterService<IGreeter>(std::make_shared<Real>());
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(GetService<IGreeter>()->Answer(), 2);

    Real owned;
    reg.RegisterUnowned<IGreeter>(&owned);
    EXPECT_EQ(GetService<IGreeter>().get(), &owned);
    // The registry holds a plain pointer to a local object here, so it must be unregistered before
    // the test returns.
    reg.Unregister<IGreeter>();
    EXPECT_FALSE(reg.Has<IGreeter>());
}
