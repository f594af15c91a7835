// String functions from scripts against the same calls in C++: 1,000,000 calls each of StrPad,
// GetSubstring, IncStrF, StringToHex and zvFloatToStr in a script loop, and the same number of
// C++ calls in the same run. Target: each script loop at most 10 times its C++ loop.
#include "SidesCheck.h"
#include "BenchSize.h"
#include "Encodings.h"
#include "FormatSettings.h"
#include "FsFuncUnit.h"
#include "MoneyText.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "zvStringUtils.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

volatile qsizetype gSink = 0;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    RegisterScriptModules();
    const int N = BenchSize(1000000, 100000);

    struct Bench
    {
        const char *name;
        const char *statement; // the loop body of the script, i the loop counter
        std::function<QString(int)> native; // the text the statement gives for i
    };
    const QString text = QStringLiteral("first\r\nsecond\r\nthird");
    const Bench benches[] = {
        {"StrPad", "s := StrPad('abc', 10, '*', True)", [](int) { return StrPad(QStringLiteral("abc"), 10, QStringLiteral("*"), true); }},
        {"GetSubstring", "s := GetSubstring(t, 2)", [&](int) { return GetDelimitedItem(text, 2, QStringLiteral("\r\n")); }},
        {"IncStrF", "s := IncStrF('a;b', 'c', ';')", [](int) { return IncStrF(QStringLiteral("a;b"), QStringLiteral("c"), QStringLiteral(";")); }},
        {"StringToHex", "s := StringToHex('Привет', True)", [](int) { return StringToHex(QStringLiteral("Привет"), true); }},
        {"zvFloatToStr", "s := zvFloatToStr(i / 8)", [](int i) { return zvFloatToStr(i / 8.0); }},
    };
    int failed = 0;
    for (const Bench &b : benches) {
        TMyFastScript s;
        s.SetText(QStringLiteral("var i: Integer; s, t: string; begin t := 'first'#13#10'second'#13#10'third';"
                                 " for i := 1 to %1 do %2; end.")
                      .arg(N)
                      .arg(QString::fromUtf8(b.statement)));
        if (!s.Compile()) {
            std::printf("%s: compile error: %s at %s\n", b.name, qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
            return 1;
        }
        const double script = seconds([&] { s.Execute(); });
        const double native = seconds([&] {
            for (int i = 1; i <= N; ++i)
                gSink = gSink + b.native(i).size();
        });
        // The script's last text is the one C++ gives for the last i.
        SameSides(b.name, s.GetVariable(QStringLiteral("s")).toString(), b.native(N));
        const double ratio = script / native;
        failed += WithinTarget(ratio <= 10) ? 0 : 1;
        std::printf("%-13s script %.3f s, C++ %.3f s, ratio %.1f%s\n", b.name, script, native, ratio, ratio > 10 ? "  (above 10)" : "");
    }
    return failed ? 3 : SidesExit();
}
