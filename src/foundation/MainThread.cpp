/*
 * Keeps a stack of teardown functions and empties it from the top, hooking itself once to the end
 * of the application object. The list has no lock, so registering and running belong on one
 * thread.
 */
#include "MainThread.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <vector>

namespace {
std::vector<std::function<void()>> &teardowns()
{
    static std::vector<std::function<void()>> list;
    return list;
}
bool gPostRoutineAdded = false;
} // namespace

void RegisterMainThreadTeardown(std::function<void()> teardown)
{
    if (!QCoreApplication::instance())
        throw Exception(QStringLiteral("Объект приложения ещё не создан"));
    if (!gPostRoutineAdded) {
        qAddPostRoutine(TearDownMainThreadSingletons);
        gPostRoutineAdded = true;
    }
    teardowns().push_back(std::move(teardown));
}

void TearDownMainThreadSingletons()
{
    auto &list = teardowns();
    while (!list.empty()) {
        // Taken off the list before it runs, so a teardown that registers another or starts the
        // teardown again does not meet itself.
        auto f = std::move(list.back());
        list.pop_back();
        if (f)
            f();
    }
}
