// JSON and XML for scripts against the platform's own readers, on the same text in the same run:
// a 20 MB JSON text parsed by OrderedJson against QJsonDocument::fromJson (target: at most 2
// times), and a 20 MB XML document loaded by a script's TJclSimpleXML.LoadFromFile against
// QDomDocument::setContent of the file's bytes (target: at most 1.3 times), the two taken in
// turn. The best of three runs counts; and a spreadsheet template with a master and a nested
// detail band filled with 10,000 master and 30,000 detail records and saved, against a bare
// libxlsxwriter write of the same cells (target: at most 2 times). Exit status 1 when a target is missed.
#include "SidesCheck.h"
#include "Field.h"
#include "BenchSize.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "Workbook.h"
#include "XLSDMUnit.h"
#include "MyFastScript.h"
#include "OrderedJson.h"
#include "ScriptModules.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <xlsxwriter.h>

namespace {
const qsizetype Target = qsizetype(BenchSize(20, 1)) * 1024 * 1024;

double timeOnce(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best(const std::function<void()> &work)
{
    double b = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return b;
}

// The best of three runs of each, taken in turn, so that both find the heap as the other left
// it: the first large load after the JSON trees were freed is slowed by the allocator's sorting
// of what they left, whichever load it is.
std::pair<double, double> bestInTurn(const std::function<void()> &ours, const std::function<void()> &theirs)
{
    double a = 1e9, b = 1e9;
    for (int i = 0; i < 3; ++i) {
        a = std::min(a, timeOnce(ours));
        b = std::min(b, timeOnce(theirs));
    }
    return {a, b};
}

// Records of a price list: objects with names, numbers, Cyrillic texts and nested arrays.
QByteArray jsonText()
{
    QByteArray t = "{\"rows\":[";
    for (int i = 0; t.size() < Target; ++i) {
        if (i)
            t += ',';
        t += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"Аспирин таб. 500мг №" + QByteArray::number(i % 97)
             + "\",\"price\":" + QByteArray::number(i % 1000) + ".25,\"vat\":true,\"codes\":[\"46" + QByteArray::number(i)
             + "\",null],\"maker\":{\"name\":\"Фармстандарт\",\"country\":\"RU\"}}";
    }
    return t + "]}";
}

QByteArray xmlText()
{
    QByteArray t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rows>";
    for (int i = 0; t.size() < Target; ++i)
        t += "<row id=\"" + QByteArray::number(i) + "\" vat=\"1\"><name>Аспирин таб. 500мг №" + QByteArray::number(i % 97)
             + "</name><price>" + QByteArray::number(i % 1000) + ".25</price><maker country=\"RU\">Фармстандарт</maker></row>";
    return t + "</rows>";
}

int report(const char *what, double ours, double theirs, double limit)
{
    const double ratio = ours / theirs;
    std::printf("%-28s ours %.3f s, reference %.3f s, ratio %.2f (target %.1f) %s\n", what, ours, theirs, ratio, limit,
                ratio <= limit ? "ok" : "MISSED");
    return WithinTarget(ratio <= limit) ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    RegisterScriptModules();
    int missed = 0;

    const QByteArray json = jsonText();
    qsizetype sink = 0;
    const double ours = best([&] { sink += ojson::Parse(json) ? 1 : 0; });
    const double qt = best([&] { sink += QJsonDocument::fromJson(json).isNull() ? 0 : 1; });
    if (sink != 6) {
        std::printf("the JSON text was refused\n");
        return 1;
    }
    missed += report("JSON 20 MB parse", ours, qt, 2.0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(xmlText()) <= 0)
        return 1;
    f.close();
    TMyFastScript s;
    s.SetVariable(QStringLiteral("fn"), QStringLiteral("String"), Variant(file));
    s.SetVariable(QStringLiteral("n"), QStringLiteral("Integer"), Variant(0));
    s.SetText(QStringLiteral("var X: TJclSimpleXML; begin X := TJclSimpleXML.Create; X.LoadFromFile(fn); n := X.Root.Items.Count; X.Free; end."));
    if (!s.Compile()) {
        std::printf("compile error: %s\n", qPrintable(s.ErrorMsg));
        return 1;
    }
    int domItems = 0;
    const auto [script, dom] = bestInTurn([&] { s.Execute(); },
                                          [&] {
                                              QFile in(file);
                                              in.open(QIODevice::ReadOnly);
                                              QDomDocument d;
                                              d.setContent(in.readAll());
                                              domItems = d.documentElement().childNodes().count();
                                              sink += domItems;
                                          });
    if (s.GetVariable(QStringLiteral("n")).toInt() <= 0) {
        std::printf("the XML document was not read\n");
        return 1;
    }
    SameSides("XML items read", s.GetVariable(QStringLiteral("n")).toInt(), domItems);
    missed += report("XML 20 MB TJclSimpleXML", script, dom, 1.3);

    // the template: a title, the master band (rows 2-3) with the detail band (row 3) inside
    MemDataSet master, detail;
    master.GetFieldDefs().Add("ID", ftInteger);
    master.GetFieldDefs().Add("NAME", ftString, 40);
    master.CreateDataSet();
    detail.GetFieldDefs().Add("ITEM", ftString, 20);
    detail.GetFieldDefs().Add("QTY", ftFloat);
    detail.CreateDataSet();
    for (int i = 0; i < BenchSize(10000, 500); ++i) {
        master.Append();
        master.FieldByName("ID")->SetValue(Variant(i));
        master.FieldByName("NAME")->SetValue(Variant(QStringLiteral("Товар %1").arg(i)));
        master.Post();
    }
    // three detail records stand for each master record
    for (int i = 0; i < 3; ++i) {
        detail.Append();
        detail.FieldByName("ITEM")->SetValue(Variant(QStringLiteral("серия %1").arg(i)));
        detail.FieldByName("QTY")->SetValue(Variant(i + 0.5));
        detail.Post();
    }
    const QString filled = dir.filePath(QStringLiteral("filled.xlsx")), bare = dir.filePath(QStringLiteral("bare.xlsx"));
    const double fill = best([&] {
        Workbook book;
        book.NewFile(1);
        book.SetValue(1, 1, Variant(QStringLiteral("Отчет")));
        book.SetValue(2, 1, Variant(QStringLiteral("<#Dataset.ID>")));
        book.SetValue(2, 2, Variant(QStringLiteral("<#Dataset.NAME>")));
        book.SetValue(3, 2, Variant(QStringLiteral("<#SubDataset.ITEM>")));
        book.SetValue(3, 3, Variant(QStringLiteral("<#SubDataset.QTY>")));
        book.Names().push_back(WbName{QStringLiteral("__Dataset__"), 0, 1, WbRange{2, 1, 3, 3}});
        book.Names().push_back(WbName{QStringLiteral("__SubDataset__"), 0, 1, WbRange{3, 1, 3, 3}});
        FillXLSTemplate(book, &master, &detail, {}, 45000);
        book.Save(filled);
    });
    const double raw = best([&] {
        lxw_workbook *wb = workbook_new(QFile::encodeName(bare).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "Отчет", nullptr);
        lxw_row_t row = 1;
        for (int i = 0; i < BenchSize(10000, 500); ++i) {
            worksheet_write_number(ws, row, 0, i, nullptr);
            worksheet_write_string(ws, row, 1, QStringLiteral("Товар %1").arg(i).toUtf8().constData(), nullptr);
            ++row;
            for (int k = 0; k < 3; ++k, ++row) {
                worksheet_write_string(ws, row, 1, QStringLiteral("серия %1").arg(k).toUtf8().constData(), nullptr);
                worksheet_write_number(ws, row, 2, k + 0.5, nullptr);
            }
        }
        workbook_close(wb);
    });
    missed += report("template 10,000 x 3 rows", fill, raw, 2.0);
    return missed ? 1 : SidesExit();
}
