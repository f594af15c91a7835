// Compile time of long operator runs ("x + x + …", "1 + 1 + …"): it must grow linearly with
// the number of terms. Prints the best of three compiles per size and the time per term.
#include "SidesCheck.h"
#include "fsScript.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

namespace {
QString sumScript(const char *term, int terms)
{
    QString expr = QLatin1String(term);
    expr.reserve(terms * 4);
    for (int i = 1; i < terms; ++i)
        expr += QLatin1String(" + ") + QLatin1String(term);
    return "var x, r: integer;\nbegin\n  x := 1;\n  r := " + expr + ";\nend.";
}

// Seconds of the fastest of three compiles, or a negative value when the text does not compile;
// `result` is what the last compiled script leaves in r when run (untimed).
double compileSeconds(const QString &text, qint64 &result)
{
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        TfsScript s;
        s.SetText(text);
        auto t0 = std::chrono::steady_clock::now();
        bool ok = s.Compile();
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            std::printf("compile error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
            return -1;
        }
        double d = std::chrono::duration<double>(t1 - t0).count();
        if (best < 0 || d < best)
            best = d;
        if (i == 2) {
            s.Execute();
            result = s.GetVariable(QStringLiteral("r")).toInt64();
        }
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const char *term : {"x", "1"}) {
        double perTerm[2] = {0, 0};
        const int sizes[2] = {20000, 100000};
        for (int i = 0; i < 2; ++i) {
            qint64 sum = 0;
            double sec = compileSeconds(sumScript(term, sizes[i]), sum);
            if (sec < 0) {
                ++failed;
                continue;
            }
            // Every term is 1: the compiled run sums to the number of terms.
            SameSides("the compiled sum", sum, sizes[i]);
            perTerm[i] = sec / sizes[i];
            std::printf("%-4s terms %6d: compile %8.2f ms, %6.0f ns per term\n", term, sizes[i], sec * 1e3, perTerm[i] * 1e9);
        }
        if (perTerm[0] > 0)
            std::printf("%-4s per-term time 100000 vs 20000 terms: %.2fx (1x is linear, 5x quadratic)\n", term,
                        perTerm[1] / perTerm[0]);
    }
    return failed ? 1 : SidesExit();
}
