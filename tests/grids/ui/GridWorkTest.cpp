// A grid a person can work in: a typed character opens the cell's editor with that character
// (F2 and the current text too), a read-only column opens none, an editor left as it was
// changes nothing, the current cell is drawn highlighted while the grid has the focus, and
// columns without a given width take the width of their title and first rows.
#include "GridTestUtil.h"

#include "DateTime.h"
#include "zvDBGridColumns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Delivers the key straight to the given widget, whatever has the focus. The text travels with the
// event apart from the key code, which is how a Cyrillic letter can be typed with Qt::Key_unknown.
void sendKey(QWidget *to, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    // The editor commits and closes on a queued call.
    QApplication::processEvents();
}

// Takes just a visible line edit, since a closed editor can remain a child until it is deleted.
// Null means that no editor is open. Callers look it up afresh instead of keeping the pointer
// across a commit.
QLineEdit *cellEditor(TzvDBGrid &g)
{
    for (QLineEdit *e : g.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

} // namespace

TEST(grids_ui, TypedKeysOpenTheCellEditor)
{
    const struct
    {
        const char *What;
        int Key;
        QString Text;
        bool ReadOnlyColumn;
        bool Opens;
        QString EditorText;   // after the key
        QString Stored;       // NAME of row 3 after Enter
    } cases[] = {
        {"letter", Qt::Key_X, QStringLiteral("x"), false, true, QStringLiteral("x"), QStringLiteral("x")},
        {"digit", Qt::Key_7, QStringLiteral("7"), false, true, QStringLiteral("7"), QStringLiteral("7")},
        {"cyrillic", Qt::Key_unknown, QStringLiteral("ж"), false, true, QStringLiteral("ж"), QStringLiteral("ж")},
        {"F2 keeps the text", Qt::Key_F2, QString(), false, true, QStringLiteral("name3"), QStringLiteral("name3")},
        {"Enter as F2", Qt::Key_Return, QString(), false, true, QStringLiteral("name3"), QStringLiteral("name3")},
        {"read-only column", Qt::Key_X, QStringLiteral("x"), true, false, QString(), QStringLiteral("name3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // A new fixture for each case, so that row 3 starts as "name3" and in browse state
        // whatever the case before it stored.
        GridFixture f;
        TzvDBGrid &g = *f.grid;
        g.Columns().Clear();
        TzvColumn *name = g.Columns().Add();
        name->SetFieldName(QStringLiteral("NAME"));
        name->SetReadOnly(c.ReadOnlyColumn);
        g.Columns().Add()->SetFieldName(QStringLiteral("PRICE_IN"));
        g.show();
        g.setFocus();
        f.ds.SetRecNo(3);
        g.SetSelectedIndex(0);
        sendKey(&g, c.Key, c.Text);
        // Stops the test on a mismatch, because the steps below use the editor and would work on a
        // null pointer.
        ASSERT_EQ(g.IsEditing(), c.Opens);
        if (c.Opens) {
            ASSERT_NE(cellEditor(g), nullptr);
            EXPECT_EQ(cellEditor(g)->text(), c.EditorText);
            // Goes to the editor, not the grid: on the grid, Enter opens an editor, while here it
            // commits the text and closes it.
            sendKey(cellEditor(g), Qt::Key_Return);
            EXPECT_FALSE(g.IsEditing());
        }
        // Unchanged text leaves the record as it was, not in edit.
        EXPECT_EQ(f.ds.State(), c.Stored == QStringLiteral("name3") ? dsBrowse : dsEdit);
        EXPECT_EQ(f.ds.FieldByName(QStringLiteral("NAME"))->AsString(), c.Stored);
        // Ends the edit that a changed text began, before the fixture is torn down.
        f.ds.CheckBrowseMode();
    }
}

// The letter opens the editor even though a date cannot begin with it; the text is judged only
// when Enter commits it. The field then keeps its value and exactly one alert is recorded.
TEST(grids_ui, TextAFieldCannotTakeIsRefusedWithAnAlert)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.Columns().Clear();
    g.Columns().Add()->SetFieldName(QStringLiteral("DT"));
    g.show();
    g.setFocus();
    f.ds.SetRecNo(2);
    const QString before = f.ds.FieldByName(QStringLiteral("DT"))->AsString();
    sendKey(&g, Qt::Key_Q, QStringLiteral("q"));
    ASSERT_TRUE(g.IsEditing());
    sendKey(cellEditor(g), Qt::Key_Return);
    EXPECT_EQ(f.ds.FieldByName(QStringLiteral("DT"))->AsString(), before);
    EXPECT_EQ(f.port->Records(UiRecord::PrepareHint).size(), 1);
    // Drops any edit state the refused commit left behind.
    f.ds.Cancel();
}

TEST(grids_ui, CurrentCellIsHighlightedWhileTheGridHasTheFocus)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    // A fixed style and a strong colour make the painted highlight easy to tell from an ordinary
    // cell.
    g.SetDrawingStyle(gdsClassic);
    g.SetHighlightColor(clRed);
    g.Columns().Clear();
    for (const char *field : {"ID", "NAME", "PRICE_IN"})
        g.Columns().Add()->SetFieldName(QLatin1String(field));
    g.show();
    // A widget gets the focus only in the active window, so the window is activated before
    // hasFocus() is required.
    QApplication::setActiveWindow(&g);
    g.setFocus();
    f.ds.SetRecNo(2);
    g.SetSelectedIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(g.hasFocus());
    // Record 2 with column index 1 is cell (1, 1). The two checks after it change one coordinate
    // each, so neither the whole row nor the whole column may count as highlighted.
    EXPECT_TRUE(g.HighlightCell(1, 1));
    EXPECT_FALSE(g.HighlightCell(1, 0));
    EXPECT_FALSE(g.HighlightCell(0, 1));
    // Painted in the highlight colour (red here), the cell beside it not.
    const QColor current = f.pixel(1, 1), beside = f.pixel(1, 0);
    // Compares red with green instead of an exact colour, which leaves room for blending: pure red
    // gives 255 - 0 = 255, white gives 255 - 255 = 0.
    EXPECT_GT(current.red() - current.green(), 80) << current.name().toStdString();
    EXPECT_LT(beside.red() - beside.green(), 30) << beside.name().toStdString();
    g.clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(g.HighlightCell(1, 1));
    // With this option the highlight no longer depends on the focus, which was cleared just above.
    g.SetOption(dgAlwaysShowSelection, true);
    EXPECT_TRUE(g.HighlightCell(1, 1));
}

TEST(grids_ui, ColumnsWithoutAWidthTakeTheirTitleAndFirstRows)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    f.ds.SetRecNo(5);
    f.ds.Edit();
    f.ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Парацетамол 500 мг"));
    f.ds.Post();
    // Detached before the columns are made, so that their first widths can come from the titles
    // alone.
    g.SetDataSource(nullptr);
    g.Columns().Clear();
    const struct
    {
        const char *Field, *Title;
        int Width;   // 0: none given
    } columns[] = {
        {"ID", "№", 0}, {"NAME", "Наименование", 0}, {"PRICE_IN", "Цена закупки с НДС", 0}, {"PRICE_OUT", "Цена", 30},
    };
    for (const auto &c : columns) {
        TzvColumn *col = g.Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        col->SetTitleCaption(QString::fromUtf8(c.Title));
        // SetWidth is skipped for 0, because calling it would mark the width as given and stop the
        // column from being measured.
        if (c.Width)
            col->SetWidth(c.Width);
    }
    const QFontMetrics fm(g.font()), tfm(g.TitleFont());
    // Without rows the titles decide.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(columns[i].Field);
        EXPECT_FALSE(g.Columns()[i]->WidthGiven());
        EXPECT_GE(g.Columns()[i]->Width(), tfm.horizontalAdvance(QString::fromUtf8(columns[i].Title)));
    }
    EXPECT_EQ(g.Columns()[3]->Width(), 30);
    // With rows the first rows count too, up to forty digits; measured once.
    g.SetDataSource(&f.src);
    TzvColumn *name = g.Columns()[1];
    // Attaching the data measures the column once and then counts the width as given, which is why
    // later text does not change it.
    EXPECT_TRUE(name->WidthGiven());
    EXPECT_GE(name->Width(), fm.horizontalAdvance(QStringLiteral("Парацетамол 500 мг")));
    // The limit is forty digits plus 18 pixels; with digits 7 pixels wide that is 40 * 7 + 18 =
    // 298.
    EXPECT_LE(name->Width(), 40 * fm.horizontalAdvance(QLatin1Char('0')) + 18);
    EXPECT_LT(g.Columns()[0]->Width(), 64) << "a narrow number column stays narrow";
    EXPECT_EQ(g.Columns()[3]->Width(), 30);
    const int measured = name->Width();
    f.ds.SetRecNo(1);
    f.ds.Edit();
    // Fills the field to its 20 characters with a wide letter in row 1, text that a new
    // measurement would take into account. The width must still be the one measured before.
    f.ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QString(20, QLatin1Char('W')));
    f.ds.Post();
    EXPECT_EQ(name->Width(), measured);
}

TEST(grids_ui, DateColumnsFitTheirDisplayFormatUnlessTheUserSetTheWidth)
{
    // The fixture supplies the grid and the port; its own dataset stays empty and the test
    // attaches another one.
    GridFixture f(0);
    MemDataSet ds;
    ds.GetFieldDefs().Add("N", ftInteger);
    ds.GetFieldDefs().Add("D", ftDate);
    ds.GetFieldDefs().Add("DT", ftDateTime);
    ds.GetFieldDefs().Add("T", ftTime);
    ds.GetFieldDefs().Add("DF", ftDate);
    ds.CreateDataSet();
    // Set after CreateDataSet(), once the field exists. The month written as a word makes this
    // text longer than a numeric date.
    ds.FieldByName("DF")->DisplayFormat = QStringLiteral("dd mmmm yyyy");
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName("N")->SetAsInteger(i);
        // The three rows run from 10 March 20:48:58 to 30 March 22:48:58, so days and hours have
        // two digits in each text that is measured.
        for (const char *name : {"D", "DT", "T", "DF"})
            ds.FieldByName(QLatin1String(name))->SetAsDateTime(dt::EncodeDateTime(2026, 3, 10 + 10 * i, 20 + i, 48, 58, 0));
        ds.Post();
    }
    ds.First();
    DataSource src{nullptr, &ds};
    TzvDBGrid &g = *f.grid;
    g.SetDataSource(nullptr);
    g.Columns().Clear();
    // The widths a form gives its columns; a date format's text decides above them.
    const struct
    {
        const char *Field;
        int Width;
        bool Widened;
    } cases[] = {{"N", 30, false}, {"D", 30, true}, {"DT", 60, true}, {"T", 20, true}, {"DF", 40, true}};
    for (const auto &c : cases) {
        TzvColumn *col = g.Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        col->SetTitleCaption(QStringLiteral("x"));
        col->SetWidth(c.Width);
    }
    // The columns already have their widths here; attaching the data is what widens the date
    // columns.
    g.SetDataSource(&src);
    const QFontMetrics fm(g.font());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Field);
        TzvColumn *col = g.Columns()[int(i)];
        if (!cases[i].Widened) {
            // The number column keeps its 30, since only date and time formats override a given
            // width.
            EXPECT_EQ(col->Width(), cases[i].Width);
            continue;
        }
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const QString text = ds.FieldByName(QLatin1String(cases[i].Field))->DisplayText();
            // Each row's text has to fit with more than 4 pixels to spare, not just the first
            // row's.
            EXPECT_GT(col->Width(), fm.horizontalAdvance(text) + 4) << text.toStdString();
        }
        // The header section must have the same width as the column object, or the screen would
        // not show the widened column.
        EXPECT_EQ(g.horizontalHeader()->sectionSize(int(i)), col->Width());
    }
    // A width the user drags stays as it is, through a new layout of the columns too.
    g.horizontalHeader()->resizeSection(1, 25);
    // Resizing the section, as a drag does, marks the width as the user's own. Column 1 is D,
    // which was widened from 30 before.
    EXPECT_TRUE(g.Columns()[1]->WidthKept());
    g.SetDataSource(nullptr);
    g.SetDataSource(&src);
    // Without the mark, attaching the data again would widen D to its date text once more; 25 is
    // even below the width first given.
    EXPECT_EQ(g.Columns()[1]->Width(), 25);
    // The local dataset and source are destroyed before the fixture's grid, so the grid lets go of
    // them first.
    g.SetDataSource(nullptr);
}
