// The script library against the same work in C++ in one run: "GetFileList" over a folder of
// 20,000 files (target: the script at most 1.3 times the C++ time) and a client dataset of
// 100,000 rows saved and loaded by a script (target: at most 1.1 times MemDataSet's own
// SaveToFile and LoadFromFile). Each side runs five times; the best time counts.
#include "SidesCheck.h"
#include "FormatSettings.h"
#include "FsFuncUnit.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "StringList.h"
#include "zvFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {
// Prepares a folder of files and a saved dataset, then times a script and its C++ counterpart on
// each. Each script is compiled once through compiled() and then executed repeatedly by best(),
// taking its input path from a host variable and leaving its count in N. The C++ sides keep their
// counts in locals, and the pairs of counts are compared at the end, after the times are printed.
// The input must be ready before the first timed run, as every run reads it again.
double best(const std::function<void()> &work)
{
    double out = 1e100;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        // A steady clock is used because it does not jump when the system time is changed, which
        // could otherwise produce a false shortest run.
        out = std::min(out, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return out;
}

// Variables the text uses but does not declare must be set on the script before this call. On
// failure the error is printed here and the caller only has to leave.
bool compiled(TMyFastScript &s, const QString &text)
{
    s.SetText(text);
    if (s.Compile())
        return true;
    std::printf("compile error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    RegisterScriptModules();
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("files"));
    QDir().mkpath(files);
    for (int i = 0; i < 20000; ++i) {
        // Opening for writing is enough to create the file, and the destructor closes it at the
        // end of each turn. The files stay empty, as only their names matter to the listing.
        // Status 2 marks a failed setup, 1 a script that did not compile.
        QFile f(files + QStringLiteral("/file%1.txt").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
    }

    TMyFastScript list;
    list.SetVariable(QStringLiteral("Folder"), QStringLiteral("string"), Variant(files));
    // N exists before compilation so that the script can assign to it. Each run overwrites it, so
    // after the timing it holds the count of the last run.
    list.SetVariable(QStringLiteral("N"), QStringLiteral("Integer"), Variant(0));
    if (!compiled(list, QStringLiteral("var L: TStringList; begin L := TStringList.Create; GetFileList(Folder, L, '*.txt');"
                                       " N := L.Count; L.Free; end.")))
        return 1;
    const double scriptList = best([&] { list.Execute(); });
    int nativeCount = 0;
    const double nativeList = best([&] {
        // The list is built and freed inside the timed work, matching the script's Create and
        // Free.
        StringList l;
        GetFileList(files, &l, QStringLiteral("*.txt"));
        nativeCount = l.Count();
    });

    const QString packet = dir.filePath(QStringLiteral("rows.cds"));
    MemDataSet rows;
    rows.GetFieldDefs().Add(QStringLiteral("ID"), ftInteger);
    rows.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    rows.GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    rows.CreateDataSet();
    for (int i = 0; i < 100000; ++i) {
        rows.Append();
        rows.Fields(0)->SetAsInteger(i);
        rows.Fields(1)->SetAsString(QStringLiteral("Товар номер %1").arg(i));
        // Prices repeat from 0 to 999: row 12,345 gets 345.
        rows.Fields(2)->SetAsCurrency(Currency::fromInt(i % 1000));
        rows.Post();
    }
    // This file is the common input of both sides. They save under other names, with ".out" and
    // ".native" added, so no run changes what the next one loads.
    rows.SaveToFile(packet);

    TMyFastScript cds;
    cds.SetVariable(QStringLiteral("FileName"), QStringLiteral("string"), Variant(packet));
    cds.SetVariable(QStringLiteral("N"), QStringLiteral("Integer"), Variant(0));
    if (!compiled(cds, QStringLiteral("var C: TClientDataSet; begin C := TClientDataSet.Create(nil); C.LoadFromFile(FileName);"
                                      " C.SaveToFile(FileName + '.out'); N := C.RecordCount; C.Free; end.")))
        return 1;
    const double scriptRows = best([&] { cds.Execute(); });
    int nativeRows = 0;
    const double nativeRowsTime = best([&] {
        MemDataSet m;
        m.LoadFromFile(packet);
        m.SaveToFile(packet + QStringLiteral(".native"));
        nativeRows = m.RecordCount();
    });

    // The ratio is printed next to its target but not tested against it here.
    std::printf("GetFileList: %d files; script %.3f s, C++ %.3f s, ratio %.2f (target at most 1.3)\n",
                list.GetVariable(QStringLiteral("N")).toInt(), scriptList, nativeList, scriptList / nativeList);
    std::printf("client dataset: %d rows loaded and saved; script %.3f s, C++ %.3f s, ratio %.2f (target at most 1.1)\n",
                cds.GetVariable(QStringLiteral("N")).toInt(), scriptRows, nativeRowsTime, scriptRows / nativeRowsTime);
    SameSides("files listed", list.GetVariable(QStringLiteral("N")).toInt(), nativeCount);
    SameSides("dataset rows", cds.GetVariable(QStringLiteral("N")).toInt(), nativeRows);
    return SidesExit();
}
