// Speed of the script engine on a simple loop, against the same loop in C++.
#include "SidesCheck.h"
#include "fsScript.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

// Times one compiled script loop and the same loop in C++, once each, prints the speed of both,
// and succeeds only if the script's sum is the known one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must equal the loop bound written in the script text, since the C++ loop and the speed
    // figure use it.
    const long n = 1000000;
    TfsScript s;
    s.SetText("var i, t: integer;\n"
              "begin\n"
              "  t := 0;\n"
              "  for i := 1 to 1000000 do t := t + i mod 7;\n"
              "end.");
    if (!s.Compile()) {
        std::printf("compile error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    s.Execute();
    auto t1 = std::chrono::steady_clock::now();
    const long result = long(s.GetVariable("t").toInt64());

    // Volatile keeps the compiler from replacing the loop with its result.
    volatile long t = 0;
    auto c0 = std::chrono::steady_clock::now();
    for (long i = 1; i <= n; ++i)
        t = t + i % 7;
    auto c1 = std::chrono::steady_clock::now();

    const double script = std::chrono::duration<double>(t1 - t0).count();
    const double native = std::chrono::duration<double>(c1 - c0).count();
    std::printf("result %ld (expected 2999998)\n", result);
    std::printf("script: %.3f s, %.1f million statements per second\n", script, n / script / 1e6);
    std::printf("C++:    %.4f s, script/C++ time ratio %.0f\n", native, native > 0 ? script / native : 0.0);
    SameSides("the loop's result", result, long(t));
    // 1,000,000 is 142,857 full cycles of 7, each adding 21, plus one last remainder of 1:
    // 2,999,997 + 1.
    return result == 2999998 ? SidesExit() : 1;
}
