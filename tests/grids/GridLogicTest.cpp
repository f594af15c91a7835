#include "DataSetModel.h"
#include "DataSource.h"
#include "MemDataSet.h"
#include "ShowColumnProperties.h"
#include "TitleBands.h"
#include "IndicatorImages.h"
#include "GridFindRules.h"
#include "GridLayoutList.h"
#include "FormatSettings.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace {
void makeRows(MemDataSet &ds, int n)
{
    ds.GetFieldDefs().Add("ID", ftInteger);
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.CreateDataSet();
    for (int i = 1; i <= n; ++i) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(i);
        ds.FieldByName("NAME")->SetAsString(QStringLiteral("n%1").arg(i));
        ds.Post();
    }
    ds.First();
}

using Bands = std::vector<std::vector<TitleBand>>;
QString describe(const Bands &b)
{
    QStringList out;
    for (size_t c = 0; c < b.size(); ++c) {
        QStringList levels;
        for (const TitleBand &t : b[c])
            levels << QStringLiteral("[%1-%2]%3").arg(t.First).arg(t.Last).arg(t.Text);
        out << levels.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}
} // namespace

TEST(grids, TitleBandsJoinOnlyInsideTheBandAbove)
{
    auto bands = [](std::vector<TitleColumn> c) { return describe(computeTitleBands(c, true, 1)); };
    EXPECT_EQ(bands({{"price|in", 50}, {"price|out", 60}, {"balance", 40}}),
              "[0-1]price [0-0]in | [0-1]price [1-1]out | [2-2]balance");
    EXPECT_EQ(bands({{"a|x", 10}, {"b|x", 10}}), "[0-0]a [0-0]x | [1-1]b [1-1]x");
    EXPECT_EQ(bands({{"a", 10}, {"a", 10}}), "[0-0]a | [1-1]a");
    // Three levels: the second level joins only within the first level's band.
    EXPECT_EQ(bands({{"q|w|1", 10}, {"q|w|2", 10}, {"z|w|3", 10}}),
              "[0-1]q [0-1]w [0-0]1 | [0-1]q [0-1]w [1-1]2 | [2-2]z [2-2]w [2-2]3");
    // A hidden neighbour breaks a band; hidden columns have none.
    EXPECT_EQ(bands({{"p|a", 10}, {"p|b", 10, false}, {"p|c", 10}}), "[0-0]p [0-0]a |  | [2-2]p [2-2]c");
    // Widths add the lines between the joined columns.
    const auto b = computeTitleBands({{"price|in", 50}, {"price|out", 60}}, true, 1);
    EXPECT_EQ(b[0][0].Width, 111);
    EXPECT_EQ(computeTitleBands({{"price|in", 50}, {"price|out", 60}}, false, 1)[0][0].Width, 110);
}

TEST(grids, ColouringRulesMatchByNameOrTemplate)
{
    MemDataSet ds;
    makeRows(ds, 1);
    Field *name = ds.FieldByName("NAME");
    Field *id = ds.FieldByName("ID");
    TShowColumnProperties rules;
    rules.SetValue("MAXCENA", "NAME", clRed, clNone, zvUnassigned);
    rules.SetValue("WORD%", "", clBlue, clYellow, zvBold);
    rules.SetValue("PLAIN", " id ; name ", clWhite, clWhite, zvNobold);
    EXPECT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules.FieldLists(2), (QStringList{"ID", "NAME"}));

    struct Case { QString rule; Field *field; TColor font; TColor bg; bool bold; };
    const Case cases[] = {
        {"MAXCENA", name, clRed, clSilver, false},   // its field
        {"MAXCENA", id, clBlack, clSilver, false},   // another field: nothing
        {"maxcena", name, clBlack, clSilver, false}, // no "%": exact letter case only
        {"wordy", id, clBlue, clYellow, true},       // a template, any case
        {"Word2", name, clBlue, clYellow, true},
        {"sword", name, clBlack, clSilver, false},
        {"PLAIN", id, clWhite, clSilver, false},     // white font applies, white background does not
    };
    for (const Case &c : cases) {
        CellFont f;
        f.Color = clBlack;
        TColor bg = clSilver;
        rules.GetValue(c.rule, c.field, f, bg);
        EXPECT_EQ(f.Color, c.font) << c.rule.toStdString();
        EXPECT_EQ(bg, c.bg) << c.rule.toStdString();
        EXPECT_EQ(f.Font.bold(), c.bold) << c.rule.toStdString();
    }
    // Black font and black or white backgrounds change nothing.
    rules.SetValue("BW", "", clBlack, clBlack, zvUnassigned);
    CellFont f;
    f.Color = clGreen;
    f.Font.setBold(true);
    TColor bg = clSilver;
    rules.GetValue("BW", id, f, bg);
    EXPECT_EQ(f.Color, clGreen);
    EXPECT_EQ(bg, clSilver);
    EXPECT_TRUE(f.Font.bold());
    // A second SetValue replaces the values and keeps the count.
    rules.SetValue("MAXCENA", "", clGreen, clNone, zvUnassigned);
    EXPECT_EQ(rules.Count(), 4);
    f.Color = clBlack;
    rules.GetValue("MAXCENA", id, f, bg);
    EXPECT_EQ(f.Color, clGreen);
    // DeleteValue keeps the slot; the name no longer matches.
    rules.DeleteValue("MAXCENA");
    EXPECT_EQ(rules.Count(), 4);
    f.Color = clBlack;
    rules.GetValue("MAXCENA", id, f, bg);
    EXPECT_EQ(f.Color, clBlack);
    rules.GetValue("", id, f, bg);   // an empty name matches the cleared rule only exactly
    EXPECT_EQ(f.Color, clGreen);
    // No field: nothing.
    f.Color = clBlack;
    rules.GetValue("WORDS", nullptr, f, bg);
    EXPECT_EQ(f.Color, clBlack);
}

TEST(grids, ColouringRuleNeverPaintsTextInItsOwnBackground)
{
    MemDataSet ds;
    makeRows(ds, 1);
    Field *name = ds.FieldByName("NAME");
    TShowColumnProperties rules;
    // vital goods as settings files of earlier versions keep them (blue on blue), and as today's
    // defaults have them (blue on nothing)
    rules.SetValue("STORED", "NAME", clBlue, clBlue, zvUnassigned);
    rules.SetValue("DEFAULTS", "NAME", clBlue, clNone, zvUnassigned);
    rules.SetValue("WHITE", "NAME", clWhite, clWhite, zvUnassigned);
    const struct { const char *rule; TColor font, bg; } cases[] = {
        {"STORED", clBlack, clBlue},     // the background applies, the text keeps its colour
        {"DEFAULTS", clBlue, clSilver},  // blue text on the grid's background
        {"WHITE", clWhite, clSilver},    // a white background is never applied, so the font is
    };
    for (const auto &c : cases) {
        CellFont f;
        f.Color = clBlack;
        TColor bg = clSilver;
        rules.GetValue(QString::fromLatin1(c.rule), name, f, bg);
        EXPECT_EQ(f.Color, c.font) << c.rule;
        EXPECT_EQ(bg, c.bg) << c.rule;
    }
}

TEST(grids, IndicatorPictureRule)
{
    EXPECT_EQ(IndicatorIndex(dsBrowse, true, false), 0);
    EXPECT_EQ(IndicatorIndex(dsBrowse, true, true), 4);
    EXPECT_EQ(IndicatorIndex(dsBrowse, false, true), 3);
    EXPECT_EQ(IndicatorIndex(dsBrowse, false, false), -1);
    EXPECT_EQ(IndicatorIndex(dsEdit, true, false), 1);
    EXPECT_EQ(IndicatorIndex(dsInsert, true, false), 2);
    for (int i = 0; i < IndicatorImageCount; ++i) {
        EXPECT_EQ(IndicatorImage(i).size(), QSize(6, 11)) << i;
    }
}

TEST(grids, ModelFollowsTheDatasetAndWaitsWhileControlsAreOff)
{
    MemDataSet ds;
    makeRows(ds, 5);
    DataSetModel model;
    QItemSelectionModel sel(&model);
    DataLink link(&model, &sel);
    DataSource src(nullptr, &ds);
    link.SetDataSource(&src);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(4, 1).data().toString(), "n5");
    EXPECT_EQ(ds.RecNo(), 1);   // reading rows moves nothing
    ds.SetRecNo(3);
    EXPECT_EQ(sel.currentIndex().row(), 2);
    sel.setCurrentIndex(model.index(4, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(ds.RecNo(), 5);

    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    ds.DisableControls();
    ds.First();
    ds.Delete();
    ds.Delete();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.rowCount(), 5);   // the last shape until the controls are back
    EXPECT_EQ(model.index(4, 1).data().toString(), "");
    ds.EnableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 1).data().toString(), "n3");

    // Editing through the model edits the dataset's record of that row.
    ASSERT_TRUE(model.setData(model.index(1, 1), "changed"));
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Post();
    EXPECT_EQ(model.index(1, 1).data().toString(), "changed");
    // A dataset going away leaves an empty model.
    {
        MemDataSet other;
        makeRows(other, 2);
        src.SetDataSet(&other);
        EXPECT_EQ(model.rowCount(), 2);
    }
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.DataSet(), nullptr);
}

TEST(grids, FindMatchRules)
{
    SetProcessFormatSettings(RussianFormatSettings());
    MemDataSet ds;
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.GetFieldDefs().Add("DT", ftDate);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("NAME")->SetAsString("Аспирин Табл");
    ds.FieldByName("DT")->SetAsDateTime(45000);
    ds.Post();
    Field *name = ds.FieldByName("NAME");
    Field *dt = ds.FieldByName("DT");
    dt->DisplayFormat = "dd.mm.yy";
    const QString shown = dt->DisplayText();
    const QString value = dt->AsString();
    ASSERT_NE(shown, value);
    struct Case { Field *f; QString text; bool whole, matchCase, want; };
    const Case cases[] = {
        {name, "табл", false, false, true},
        {name, "табл", false, true, false},
        {name, "Табл", false, true, true},
        {name, "аспирин табл", true, false, true},
        {name, "аспирин", true, false, false},
        {name, "аспирин табл", true, true, false},
        {name, "Аспирин Табл", true, true, true},
        {dt, shown, true, false, true},
        {dt, value, true, false, false},
        {dt, value, true, true, true},
        {dt, shown, true, true, false},
        {nullptr, "x", false, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridFindMatches(c.f, c.text, c.whole, c.matchCase), c.want)
            << c.text.toStdString() << " " << c.whole << c.matchCase;
}

// A column line keeps what was written: titles and font names with the item separators in
// them, and black (colour 0), which once read back as "no colour".
TEST(grids, LayoutColumnLinesComeBackWhole)
{
    struct Case
    {
        QString title, font;
        TColor color, titleColor;
    } cases[] = {
        {QStringLiteral("Цена; опт"), QStringLiteral("Tahoma"), 0, 0},
        {QStringLiteral("x;Visible=0"), QStringLiteral("Arial"), 255, 0},
        {QStringLiteral("Наим, ед; упак"), QStringLiteral("Font;Name,1"), 0, 0xFFFFFF},
        {QStringLiteral("a<b>;c"), QStringLiteral("MS Sans Serif"), -16777201, 0},
        // the escapes themselves typed as text
        {QStringLiteral("a<COMMA>b"), QStringLiteral("x<SEMICOLON>y"), 0, 0},
        {QStringLiteral("<LT>COMMA><<COMMA>"), QStringLiteral("Arial"), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        LayoutColumnValues v;
        v.FieldName = QStringLiteral("PRICE_OUT");
        v.ID = 4;
        v.Width = 90;
        v.ColumnName = c.title;
        v.Color = c.color;
        v.TitleColor = c.titleColor;
        v.Font = LayoutFontValues::Of(QFont(c.font, 10), 204, 0);
        v.Font.Name = c.font;
        const QString line = FormatLayoutColumn(v);
        LayoutColumnValues back;
        ASSERT_TRUE(ParseLayoutColumn(line, back)) << line.toStdString();
        EXPECT_EQ(back.ColumnName, c.title) << line.toStdString();
        EXPECT_EQ(back.Font.Name, c.font);
        EXPECT_TRUE(back.Visible);
        EXPECT_EQ(back.Width, 90);
        EXPECT_EQ(back.Color, std::optional<TColor>(c.color));
        EXPECT_EQ(back.TitleColor, std::optional<TColor>(c.titleColor));
        EXPECT_EQ(FormatLayoutColumn(back), line);
    }
    // Nothing written is still nothing read.
    LayoutColumnValues plain;
    ASSERT_TRUE(ParseLayoutColumn(QStringLiteral(" Field=NAME,ID=1,Column=Наим<COMMA> ед,Width=50"), plain));
    EXPECT_EQ(plain.ColumnName, QStringLiteral("Наим, ед"));
    EXPECT_FALSE(plain.Color.has_value());
    EXPECT_FALSE(plain.TitleColor.has_value());
}
