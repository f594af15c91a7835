// The chart layer without windows: the tables a caller hands over (bar, pie, line) from a data
// set in its current order, and the kept look of a chart class and title in a real ini file.
#include "ChartTable.h"
#include "GraphSettings.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "zvIniUnit.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Rows "Орг 1" … "Орг n" with IDs 1001… and the sums given, sorted by NAME so the data set's
// order is not the insertion order.
std::unique_ptr<MemDataSet> source(const std::vector<double> &sums)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    ds->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
    ds->GetFieldDefs().Add(QStringLiteral("SUMMARY_SUP"), ftCurrency);
    ds->GetFieldDefs().Add(QStringLiteral("DATE_DOC"), ftDate);
    ds->CreateDataSet();
    for (size_t i = 0; i < sums.size(); ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(qint64(1001 + i));
        // Padded to three digits so that the order of the text follows the number: "Орг 002" comes
        // before "Орг 010".
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Орг %1").arg(i + 1, 3, 10, QLatin1Char('0')));
        ds->FieldByName(QStringLiteral("SUMMARY_SUP"))->SetAsCurrency(Currency::fromDouble(sums[i]));
        // The day stays within 1..28, so every row has a valid March date; the 29th row starts
        // again at day 1.
        ds->FieldByName(QStringLiteral("DATE_DOC"))->SetAsDateTime(dt::EncodeDate(2024, 3, int(1 + i % 28)));
        ds->Post();
    }
    ds->SetIndexFieldNames(QStringLiteral("NAME"));
    // Adding rows moves the cursor, so the caller is given the set standing on the first row of
    // the NAME order.
    ds->First();
    return ds;
}

// A plain copy of one chart table row, so the checks can use an index instead of moving a data
// set's cursor.
struct Row
{
    int ID;
    qint64 Org;
    double Sum;
    QString Name;
};
// Walks the whole table in its current order and leaves its cursor at the end.
std::vector<Row> rows(MemDataSet &t)
{
    std::vector<Row> r;
    for (t.First(); !t.Eof(); t.Next())
        r.push_back({t.FieldByName(QStringLiteral("ID"))->AsInteger(), t.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(),
                     t.FieldByName(QStringLiteral("SUMMARY"))->AsFloat(), t.FieldByName(QStringLiteral("NAME"))->AsString()});
    return r;
}

} // namespace

TEST(charts, BarTableKeepsThirtyRowsAndGathersTheRestAboveZero)
{
    // The first 30 rows are kept one by one and the rest are added up. For sums 1..45 the rest is
    // 31..45, 15 rows averaging 38, so "Другие" gets 570 and the table has 31 rows.
    const struct
    {
        const char *name;
        std::vector<double> sums;
        int expectRows;
        // The gathered row exists only if its sum is above zero: a rest of 0, or of 5 - 7 = -2,
        // adds no row. In absolute mode the same rest is 5 + 7 = 12 and the row appears.
        double expectOther;   // < 0: no "Другие"
        // Becomes the ID of the gathered row, while the ordinary rows are numbered -1, -2 and so
        // on down to -30.
        int otherPos;
        bool absolute;
    } cases[] = {
        {"45 rows of 1..45", [] { std::vector<double> v; for (int i = 1; i <= 45; ++i) v.push_back(i); return v; }(), 31,
         (31 + 45) * 15 / 2.0, -31, false},
        {"30 rows", std::vector<double>(30, 10.0), 30, -1, -31, false},
        {"31 rows, the last 0", [] { std::vector<double> v(30, 10.0); v.push_back(0); return v; }(), 30, -1, -31, false},
        {"32 rows, rest below 0", [] { std::vector<double> v(30, 10.0); v.push_back(5); v.push_back(-7); return v; }(), 30, -1, -31, false},
        {"32 rows, absolute", [] { std::vector<double> v(30, 10.0); v.push_back(5); v.push_back(-7); return v; }(), 31, 12, -30, true},
        {"no rows", {}, 0, -1, -31, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto src = source(c.sums);
        src->First();
        src->Next();   // the caller's current row is kept
        // The cursor stands on the second row, since a fill that merely ended on the first row
        // would go unnoticed if the test started there.
        const qint64 current = src->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        MemDataSet table;
        FillBarChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, table, c.otherPos, c.absolute);
        const std::vector<Row> r = rows(table);
        // Fatal, because the checks below index the rows and call back(), which an empty vector
        // does not allow.
        ASSERT_EQ(int(r.size()), c.expectRows);
        // The limit of 30 leaves out the gathered row, which has no counterpart in the source and
        // is checked separately.
        for (int i = 0; i < qMin(30, int(r.size())); ++i) {
            EXPECT_EQ(r[i].ID, -(i + 1));
            EXPECT_EQ(r[i].Org, 1001 + i);
            EXPECT_EQ(r[i].Name, QStringLiteral("Орг %1").arg(i + 1, 3, 10, QLatin1Char('0')));
            EXPECT_DOUBLE_EQ(r[i].Sum, std::abs(c.sums[i]));
        }
        if (c.expectOther >= 0) {
            EXPECT_EQ(r.back().ID, c.otherPos);
            EXPECT_EQ(r.back().Org, 0);
            EXPECT_EQ(r.back().Name, QStringLiteral("Другие"));
            EXPECT_DOUBLE_EQ(r.back().Sum, c.expectOther);
        }
        // An empty source has no current row to compare.
        if (!c.sums.empty())
            EXPECT_EQ(src->FieldByName(QStringLiteral("ID"))->AsLargeInt(), current);
    }
}

TEST(charts, PieAndLineTablesFollowTheSourceOrder)
{
    auto src = source({30, 0, -5, 20});
    // Sorted again after filling, so the order now differs from insertion: organisations 1003,
    // 1002, 1004, 1001. The tables must follow this order.
    src->SetIndexFieldNames(QStringLiteral("SUMMARY_SUP"));   // -5, 0, 20, 30
    MemDataSet all, positive, line;
    FillPieChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, all, false);
    // The last argument keeps only sums above zero, so both -5 and 0 are dropped. The IDs are
    // given to the rows that remain: 20 was third in the source but gets ID 1.
    FillPieChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, positive, true);
    std::vector<Row> a = rows(all), p = rows(positive);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].Sum, -5);
    EXPECT_EQ(a[0].ID, 1);
    EXPECT_EQ(a[3].ID, 4);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].ID, 1);
    EXPECT_EQ(p[0].Sum, 20);
    EXPECT_EQ(p[0].Org, 1004);
    EXPECT_EQ(p[1].ID, 2);
    EXPECT_EQ(p[1].Sum, 30);

    // By date the rows are back in insertion order, 30, 0, -5, 20, on the first four days of
    // March. The line table keeps zero and negative sums.
    src->SetIndexFieldNames(QStringLiteral("DATE_DOC"));
    ASSERT_EQ(FillLineChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, QStringLiteral("DATE_DOC"), line), 4);
    QStringList got;
    // Dates are numbers counted in days, so subtracting 1 March leaves the day offset: "2=-5" is 3
    // March with the sum -5.
    for (line.First(); !line.Eof(); line.Next())
        got << QString::number(line.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime() - dt::EncodeDate(2024, 3, 1)) + QLatin1Char('=')
                   + QString::number(line.FieldByName(QStringLiteral("SUMMARY"))->AsFloat());
    EXPECT_EQ(got, (QStringList{QStringLiteral("0=30"), QStringLiteral("1=0"), QStringLiteral("2=-5"), QStringLiteral("3=20")}));

    // The data set was never opened, and filling from it must throw with this text instead of
    // giving an empty table.
    MemDataSet closed, t;
    EXPECT_TRUE(ThrowsWithText([&] { FillBarChartTable({&closed, QStringLiteral("SUMMARY")}, t); }, QStringLiteral("Не открыта таблица!")));
}

class charts_settings : public ::testing::Test
{
protected:
    // A new directory for each test, removed with the fixture, so no settings carry over from one
    // test to another.
    QTemporaryDir FDir;
    QString file() const { return FDir.path() + QStringLiteral("/app.ini"); }
};

TEST_F(charts_settings, NewTitleGetsDefaultsAndBadValuesChangeNothing)
{
    const QString section = GraphSection(QStringLiteral("THorBarGraphForm"), QStringLiteral("Новый заголовок"));
    TzvIniFile ini(file());
    // A title never used: the defaults of the table where they pass, the design values elsewhere.
    TGraphOptions o = TGraphOptions::Design(TGraphKind::HorBar);
    // Five fields are moved away from their design values. The section does not exist yet, so
    // loading must bring all five back and leave the others alone.
    o.View3D = 1;
    o.Gradient = 0;
    o.Labels = 0;
    o.ShowLegend = 1;
    o.ShowTitle = 0;
    LoadGraphOptions(ini, section, TGraphKind::HorBar, o);
    EXPECT_EQ(o, TGraphOptions::Design(TGraphKind::HorBar));

    // Most settings come as a pair, one value refused and one accepted; LabIndex, for example,
    // takes 8 but not 9. A refused value is ignored, not moved to the nearest allowed one.
    const struct
    {
        const char *key;
        int stored;
        // A pointer to the member the key is loaded into, so that one loop can check a different
        // field in each case.
        int TGraphOptions::*member;
        bool applied;
    } cases[] = {
        {"Labels", 2, &TGraphOptions::Labels, false},       {"Labels", 0, &TGraphOptions::Labels, true},
        {"MarginLeft", -5, &TGraphOptions::MarginLeft, false}, {"MarginLeft", 7, &TGraphOptions::MarginLeft, true},
        {"Elevation", -100000, &TGraphOptions::Elevation, false}, {"Elevation", -3, &TGraphOptions::Elevation, true},
        {"Legend", 4, &TGraphOptions::Legend, false},       {"Legend", 3, &TGraphOptions::Legend, true},
        {"LabIndex", 9, &TGraphOptions::LabIndex, false},   {"LabIndex", 8, &TGraphOptions::LabIndex, true},
        {"NLabTop", -1, &TGraphOptions::NLabTop, false},    {"NLabTop", 0, &TGraphOptions::NLabTop, true},
        {"Rotation", 45, &TGraphOptions::Rotation, false},  // the bar window does not read it back
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1=%2").arg(QString::fromLatin1(c.key)).arg(c.stored).toStdString());
        // Leaves the case's own key as the only one stored, so a value from the previous case
        // cannot affect the result.
        ini.EraseSection(section);
        ini.WriteInteger(section, QString::fromLatin1(c.key), c.stored);
        TGraphOptions got = TGraphOptions::Design(TGraphKind::HorBar);
        LoadGraphOptions(ini, section, TGraphKind::HorBar, got);
        // The comparison is itself compared with applied. This works because each refused value
        // differs from the design value that must remain.
        EXPECT_EQ(got.*(c.member) == c.stored, c.applied);
        if (!c.applied)
            EXPECT_EQ(got, TGraphOptions::Design(TGraphKind::HorBar));
    }
}

TEST_F(charts_settings, RotationIsWrittenByEveryKindAndReadByThePieOnly)
{
    const QString caption = QStringLiteral("Суммарная ведомость поступлений товаров по поставщикам");
    {
        TzvIniFile ini(file());
        for (const char *cls : {"THorBarGraphForm", "TPieGraphForm", "TLineGraphForm"}) {
            TGraphOptions o;
            o.Rotation = 45;
            o.Circled = 1;
            // The second letter of the class name selects the kind: H for bars, P for the pie,
            // otherwise the line.
            SaveGraphOptions(ini, GraphSection(QString::fromLatin1(cls), caption), cls[1] == 'H' ? TGraphKind::HorBar
                                                                                 : cls[1] == 'P' ? TGraphKind::Pie
                                                                                                 : TGraphKind::Line,
                             o);
        }
        // Writes the settings to disk before the second object and, later, iconv read the same
        // file.
        ini.UpdateFile();
    }
    TzvIniFile ini(file());
    const struct
    {
        const char *cls;
        TGraphKind kind;
        // 360 is what a new TGraphOptions holds. The bar and line windows leave it alone although
        // 45 is stored; only the pie takes the 45.
        int rotation;
        bool hasAxisKeys;
    } cases[] = {{"THorBarGraphForm", TGraphKind::HorBar, 360, true},
                 {"TPieGraphForm", TGraphKind::Pie, 45, false},
                 {"TLineGraphForm", TGraphKind::Line, 360, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        const QString section = GraphSection(QString::fromLatin1(c.cls), caption);
        EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Rotation"), 0), 45);
        // Keys that belong to one kind are written by that kind only: the axis label key by the
        // bars, Circled by the pie.
        EXPECT_EQ(ini.ValueExists(section, QStringLiteral("NLabBottom")), c.hasAxisKeys);
        EXPECT_EQ(ini.ValueExists(section, QStringLiteral("Circled")), c.kind == TGraphKind::Pie);
        TGraphOptions o;
        LoadGraphOptions(ini, section, c.kind, o);
        EXPECT_EQ(o.Rotation, c.rotation);
    }

    // The file on disk is Windows-1251, as iconv reads it.
    QProcess iconv;
    // An outside program does the decoding, so the check does not rest on the ini class reading
    // back its own output. A file in another encoding would not yield the readable section name
    // looked for below.
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("cp1251"), QStringLiteral("-t"),
                                          QStringLiteral("utf-8"), file()});
    ASSERT_TRUE(iconv.waitForFinished(10000));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput())
                    .contains(QStringLiteral("[THorBarGraphForm\\Суммарная ведомость поступлений товаров по поставщикам]")));
}

TEST_F(charts_settings, PrintResolutionAndMargins)
{
    TzvIniFile ini(file());
    const QString s = GraphSection(QStringLiteral("TPieGraphForm"), QStringLiteral("Т"));
    // Nothing is stored yet, so the resolution passed in comes back; after the write the stored
    // 300 wins over it.
    EXPECT_EQ(ReadGraphPrintResolution(ini, s, 600), 600);
    // The order is resolution, left, top, bottom, right. All the values differ, so swapped margins
    // would fail the checks below.
    WriteGraphPrintSettings(ini, s, {300, 10, 11, 12, 13});
    EXPECT_EQ(ReadGraphPrintResolution(ini, s, 600), 300);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("PrintMarginLeft"), 0), 10);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("PrintMarginTop"), 0), 11);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("PrintMarginBottom"), 0), 12);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("PrintMarginRight"), 0), 13);
}
