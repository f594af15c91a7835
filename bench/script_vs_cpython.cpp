// The script engine against CPython on two workloads: an arithmetic loop with a function call
// and a string concatenation every thousandth turn, and the split of a 100,000-line list. The
// same programs run in-process through the engine and through "python3" (each timing only its
// own work, so start-up is left out); the results must agree. Times are processor time of the
// working thread (the engine) and of the process (python3), so that other work on the machine
// does not count. Prints the median of the runs
// (10 by default, the first argument changes it), the ratio engine/CPython, and the cost of one
// script function call (the loop with and without it). Target: ratio at most 0.5 on both.
#include "SidesCheck.h"
#include "EngineLibrary.h"
#include "FormatSettings.h"
#include "MyFastScript.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

const char *kLoop = R"(
function F(x: Integer): Integer;
begin
  Result := x * 3 + 1;
end;

var i, t: Integer; s: string;
begin
  t := 0;
  s := '';
  for i := 1 to 1000000 do
  begin
    t := (t + i * 7 + F(i)) mod 1000003;
    if i mod 1000 = 0 then s := s + IntToStr(t) + ';';
  end;
  Answer := IntToStr(t) + ' ' + IntToStr(Length(s));
end.)";

// The same loop with the function's body written inline: the difference is the call.
const char *kLoopInline = R"(
var i, t: Integer; s: string;
begin
  t := 0;
  s := '';
  for i := 1 to 1000000 do
  begin
    t := (t + i * 7 + (i * 3 + 1)) mod 1000003;
    if i mod 1000 = 0 then s := s + IntToStr(t) + ';';
  end;
  Answer := IntToStr(t) + ' ' + IntToStr(Length(s));
end.)";

const char *kLines = R"(
var L: TStringList; i, p, q, pr, n: Integer; line: string; sq, sp, sqp: Int64;
begin
  L := TStringList.Create;
  L.LoadFromFile(FileName);
  n := 0; sq := 0; sp := 0; sqp := 0;
  for i := 0 to L.Count - 1 do
  begin
    line := L[i];
    p := Pos(';', line);
    Delete(line, 1, p);
    p := Pos(';', line);
    Delete(line, 1, p);
    p := Pos(';', line);
    q := StrToInt(Copy(line, 1, p - 1));
    Delete(line, 1, p);
    pr := StrToInt(line);
    n := n + 1;
    sq := sq + q;
    sp := sp + pr;
    sqp := sqp + q * pr;
  end;
  L.Free;
  Answer := IntToStr(n) + ' ' + IntToStr(sq) + ' ' + IntToStr(sp) + ' ' + IntToStr(sqp);
end.)";

const char *kPython = R"(import sys, time

def F(x):
    return x * 3 + 1

def loop():
    t = 0
    s = ''
    for i in range(1, 1000001):
        t = (t + i * 7 + F(i)) % 1000003
        if i % 1000 == 0:
            s = s + str(t) + ';'
    return '%d %d' % (t, len(s))

def lines(name):
    with open(name, newline='') as f:
        rows = f.read().split('\r\n')
    if rows and rows[-1] == '':
        rows.pop()
    n = sq = sp = sqp = 0
    for line in rows:
        p = line.find(';')
        line = line[p + 1:]
        p = line.find(';')
        line = line[p + 1:]
        p = line.find(';')
        q = int(line[:p])
        line = line[p + 1:]
        pr = int(line)
        n += 1
        sq += q
        sp += pr
        sqp += q * pr
    return '%d %d %d %d' % (n, sq, sp, sqp)

work = sys.argv[1]
t0 = time.process_time()
answer = loop() if work == 'loop' else lines(sys.argv[2])
t1 = time.process_time()
print(answer)
print(t1 - t0)
)";

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Run
{
    QString answer;
    double seconds = -1;
};

Run engine(const char *text, const QString &file)
{
    TMyFastScript s;
    s.SetVariable(QStringLiteral("FileName"), QStringLiteral("string"), Variant(file));
    s.SetVariable(QStringLiteral("Answer"), QStringLiteral("string"), Variant(QString()));
    s.SetText(QString::fromUtf8(text));
    if (!s.Compile()) {
        std::printf("compile error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
        return {};
    }
    const double t0 = threadSeconds();
    if (!s.Run()) {
        std::printf("run error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
        return {};
    }
    const double t1 = threadSeconds();
    return {s.GetVariable(QStringLiteral("Answer")).toString(), t1 - t0};
}

Run python(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{program} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::printf("python3 failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (out.size() < 2)
        return {};
    return {out.at(0).trimmed(), out.at(1).toDouble()};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    RegisterEngineLibrary();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // A second argument runs only the workload of that name (for profiling).
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    const QString program = dir.filePath(QStringLiteral("work.py"));
    {
        QByteArray text;
        for (int i = 0; i < 100000; ++i)
            text += "K" + QByteArray::number(i) + ";Tovar nomer " + QByteArray::number(i % 977) + ";" +
                    QByteArray::number(i % 50 + 1) + ";" + QByteArray::number(qint64(i) * 37 % 10000) + "\r\n";
        QFile f(file), py(program);
        if (!f.open(QIODevice::WriteOnly) || !py.open(QIODevice::WriteOnly))
            return 2;
        f.write(text);
        py.write(kPython);
    }

    struct Work
    {
        const char *name, *script, *expected;
        QStringList pythonArgs;
    };
    const Work works[] = {
        {"loop", kLoop, "27 6895", {QStringLiteral("loop")}},
        {"lines", kLines, "100000 2550000 499950000 12747950000", {QStringLiteral("lines"), file}},
    };
    int failed = 0;
    double loopEngine = 0;
    for (const Work &w : works) {
        if (!only.isEmpty() && only != QLatin1String(w.name))
            continue;
        std::vector<double> e, p;
        for (int r = 0; r < runs; ++r) {
            const Run a = engine(w.script, file);
            const Run b = python(program, w.pythonArgs);
            if (a.seconds < 0 || b.seconds < 0 || a.answer != QLatin1String(w.expected) || BreakBare(b.answer) != a.answer) {
                std::printf("%s: results differ: engine \"%s\", python3 \"%s\", expected \"%s\"\n", w.name,
                            qPrintable(a.answer), qPrintable(b.answer), w.expected);
                ++failed;
                break;
            }
            e.push_back(a.seconds);
            p.push_back(b.seconds);
        }
        if (e.empty())
            continue;
        const double me = median(e), mp = median(p);
        if (w.script == kLoop)
            loopEngine = me;
        std::printf("%-6s engine %8.1f ms   python3 %8.1f ms   engine/python3 %.2fx (target <= 0.5)\n", w.name,
                    me * 1e3, mp * 1e3, me / mp);
    }
    std::vector<double> inl;
    for (int r = 0; r < runs && only.isEmpty(); ++r) {
        const Run a = engine(kLoopInline, file);
        if (a.seconds < 0 || a.answer != QLatin1String("27 6895")) {
            ++failed;
            break;
        }
        inl.push_back(a.seconds);
    }
    if (!inl.empty() && loopEngine > 0)
        std::printf("one script function call: %.1f ns (loop %.1f ms, inlined %.1f ms)\n",
                    (loopEngine - median(inl)) / 1e6 * 1e9, loopEngine * 1e3, median(inl) * 1e3);
    return failed ? 1 : 0;
}
