// The run-time column editor: the real dialog over a real grid, its layout file and the grid
// afterwards. The program folder is the temporary one of this test binary (GridSaverTest.cpp).
#include "../../foundation/ui/ModalHelper.h"
#include "AppDataFolderUnit.h"
#include "ColorBox.h"
#include "Codepage.h"
#include "GridColumnHelpers.h"
#include "GridSavers.h"
#include "GridTestUtil.h"
#include "IniFile.h"
#include "zvColumsEditor.h"
#include "zvIniUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

// The layout file takes its name from this class and the grid's object name, so renaming the class
// means changing layoutFile() too. Q_OBJECT gives the class its own name at run time; without it
// Qt would report QWidget. It also makes the moc include at the end of the file necessary.
class TEditorDemoForm : public QWidget
{
    Q_OBJECT
};

namespace {
using gridtest::u;

// Column numbers of the editor's table SGFields, in the order of its headers. Tests loop over
// ranges such as cTitle to cTitleAlign (2 to 7), so the order matters as well as the names.
enum { cID, cField, cTitle, cWidth, cVisible, cAlign, cReadOnly, cTitleAlign, cFont, cTitleFont };

using gridtest::gridsFolder;
// No separator is added here, so gridsFolder() has to end with one.
QString layoutFile() { return gridsFolder() + QStringLiteral("TEditorDemoForm.Grid.ini"); }

// Gives the layout as stored on disk, decoded from the ANSI code page and without blank lines. A
// missing file gives an empty list, so a check that a line is absent also passes when nothing was
// written; such checks need another one beside them.
QStringList layoutLines()
{
    QFile f(layoutFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Codepage::fromAnsi(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Finds the stored line of a column, which looks like "Column000= Field=DT,...". The comma after
// the name keeps a field from matching a longer one that begins with it. The result is empty when
// the column has no line.
QString columnLine(const QString &field)
{
    for (const QString &l : layoutLines())
        if (l.contains(QStringLiteral("= Field=") + field + QLatin1Char(',')))
            return l;
    return QString();
}

// A form with the grid "Grid" over the goods: ID, NAME, PRICE_IN (read-only by design), DT.
struct EditorForm
{
    // Owns the grid through Qt's parent link, so destroying this object destroys the grid as well.
    // If the saver is on at that moment the layout file is written, and several tests use this to
    // hand a layout from one form to the next.
    std::unique_ptr<TEditorDemoForm> form = std::make_unique<TEditorDemoForm>();
    TzvDBGrid *grid;
    explicit EditorForm(DataSource *src)
    {
        grid = new TzvDBGrid(form.get());
        grid->setObjectName(QStringLiteral("Grid"));
        for (const char *f : {"ID", "NAME", "PRICE_IN", "DT"}) {
            TzvColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(f));
            c->SetTitleCaption(QString::fromLatin1(f));
        }
        // Set before Loaded(), so it counts as part of the design. The editor can therefore not
        // lift it, as TableCellsAndMenusReachTheColumns checks.
        FindGridColumn(grid, QStringLiteral("PRICE_IN"))->SetReadOnly(true);
        grid->SetDataSource(src);
        // Comes last, when the columns and the data source are in place. Once the constructor is
        // done a stored layout has been applied, so a second form may start with more columns than
        // the four added here.
        grid->Loaded();
    }
    // The dialog has the form as its Qt parent but belongs to the returned pointer. It must go
    // before the EditorForm does, or the form would delete it first and the pointer a second time.
    // Declaring it after the form in the same scope ensures that.
    std::unique_ptr<TColEditForm> editor() { return std::make_unique<TColEditForm>(grid->Saver(), form.get()); }
    // Field names in the order of the grid's columns, hidden ones included, since visibility is
    // not looked at.
    QStringList order() const
    {
        QStringList out;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            out << grid->Columns()[i]->FieldName();
        return out;
    }
};

// Looks the row up by its field text, so tests need not rely on the order of rows. It returns -1
// when the field is missing, which must be checked before the row is used with cell().
int rowOf(TColEditForm *e, const QString &field)
{
    for (int r = 0; r < e->SGFields->rowCount(); ++r)
        if (e->SGFields->item(r, cField)->text() == field)
            return r;
    return -1;
}

// The cell must exist: item() returns null for a row or column outside the table.
QString cell(TColEditForm *e, int row, int col) { return e->SGFields->item(row, col)->text(); }

// "Вставить" with the field chosen in the new-column dialog (or the dialog cancelled).
void insertField(TColEditForm *e, const QString &field)
{
    // The handler has to be registered before the click further down, because that click does not
    // return until the modal dialog is closed. An empty field name stands for cancelling.
    OnModal(
        [field](QDialog *d) {
            auto *box = d->findChild<QComboBox *>(QStringLiteral("ComboBoxFields"));
            EXPECT_EQ(d->windowTitle(), u("Новая колонка"));
            // Nothing is chosen beforehand, so the field that arrives in the table is the one
            // picked here.
            EXPECT_EQ(box->currentIndex(), -1);
            if (field.isEmpty()) {
                Click(d, "BitBtnCancel");
                return;
            }
            // findText() gives -1 for a field that is not offered, which would leave the box
            // without a choice.
            box->setCurrentIndex(box->findText(field));
            Click(d, "BitBtnOk");
        },
        QStringLiteral("NewFieldForm"));
    e->BitBtnInsert->click();
}
} // namespace

class grids_ui_ColumnsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recording port goes in first, so that messages and hints are noted from the start
        // instead of being shown. The previous port is kept for TearDown.
        oldPort = SetUiPort(port);
        ResetLayoutUnit();
        // Layouts and kept table widths live in files that outlast a test. Without removing both,
        // the columns and widths of one test would turn up in the next.
        QDir(gridsFolder()).removeRecursively();
        QFile::remove(GetAppLocalDataFolder() + QStringLiteral("GridSaver.ini"));
        MakeGoods(ds, 3);
    }
    void TearDown() override
    {
        // Clears the program-wide grid settings that a test such as
        // ProgramWideLookDisablesItsControls has changed, so that they do not reach other tests in
        // this binary.
        ResetLayoutUnit();
        SetUiPort(oldPort);
    }
    // The hints raised so far. Tests that count them call port->Clear() between steps, otherwise
    // earlier ones would be counted again.
    QList<UiRecord> alerts() const { return port->Records(UiRecord::PrepareHint); }

    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> oldPort;
    // Must stay above src, which takes its address: members are built in this order and destroyed
    // in reverse, so the source never outlives its data set.
    MemDataSet ds;
    DataSource src{nullptr, &ds};
};

TEST_F(grids_ui_ColumnsEditor, OpensWithTheColumnsOfTheGrid)
{
    EditorForm f(&src);
    TzvColumn *name = FindGridColumn(f.grid, QStringLiteral("NAME"));
    // The blanks around the caption are deliberate: the table is expected to show it trimmed.
    name->SetTitleCaption(u("  Наименование "));
    name->SetWidth(120);
    // Alignments are numbers: 0 is left, 1 is right and 2 is centre. The column and its title get
    // different ones, so that a mix-up of the two cells would show.
    name->SetAlignment(2);
    name->Title().Alignment = 1;
    FindGridColumn(f.grid, QStringLiteral("DT"))->SetVisible(false);
    auto e = f.editor();
    EXPECT_EQ(e->windowTitle(), u("Редактор таблицы"));
    EXPECT_EQ(e->minimumSize(), QSize(700, 550));
    QStringList pages, headers;
    for (int i = 0; i < e->PageControl->count(); ++i)
        pages << e->PageControl->tabText(i);
    EXPECT_EQ(pages, (QStringList{u("Колонки и содержимое"), u("Опции стиля таблицы"), u("Опции - разное"),
                                  u("Опции выделения строк")}));
    EXPECT_EQ(e->PageControl->currentIndex(), 0);
    for (int c = 0; c < e->SGFields->columnCount(); ++c)
        headers << e->SGFields->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{QString(), u("Поле"), u("Заголовок"), u("Ширина"), u("Видимо"), u("Выравнивание"),
                                    u("Только чтение"), u("Выравн.заг."), u("Данные"), u("Заголовок")}));
    ASSERT_EQ(e->SGFields->rowCount(), 4);
    const QString fontName = f.grid->font().family();
    // Expected texts for the cells from cTitle to cTitleAlign: title, width, visible, alignment,
    // read-only and title alignment. The ID and the two font cells are checked apart in the loop.
    const struct { const char *field; QStringList cells; } rows[] = {
        {"NAME", {u("Наименование"), QStringLiteral("120"), u("Да"), u("По центру"), u("Нет"), u("Правое")}},
        // columns without a given width: as wide as their title and first rows
        {"PRICE_IN", {QStringLiteral("PRICE_IN"), QString::number(FindGridColumn(f.grid, QStringLiteral("PRICE_IN"))->Width()),
                      u("Да"), u("Левое"), u("Да"), u("Левое")}},
        {"DT", {QStringLiteral("DT"), QString::number(FindGridColumn(f.grid, QStringLiteral("DT"))->Width()), u("Нет"),
                u("Левое"), u("Нет"), u("Левое")}},
    };
    for (const auto &row : rows) {
        const int r = rowOf(e.get(), QString::fromLatin1(row.field));
        ASSERT_GE(r, 0) << row.field;
        TzvColumn *c = FindGridColumn(f.grid, QString::fromLatin1(row.field));
        EXPECT_EQ(cell(e.get(), r, cID), QString::number(c->ID()));
        QStringList got;
        for (int col = cTitle; col <= cTitleAlign; ++col)
            got << cell(e.get(), r, col);
        EXPECT_EQ(got, row.cells) << row.field;
        EXPECT_EQ(cell(e.get(), r, cFont), fontName);
        EXPECT_EQ(cell(e.get(), r, cTitleFont), f.grid->TitleFont().family());
        // The row object carries what the cell texts cannot, the fonts and colours of the row. A
        // null one has to end the test, as it is used right below.
        ASSERT_NE(e->RowObject(r), nullptr);
        EXPECT_EQ(e->RowObject(r)->Color, f.grid->Color());
        EXPECT_EQ(e->RowObject(r)->TitleColor, f.grid->FixedColor());
        // design columns can only be hidden
        e->SGFields->setCurrentCell(r, cField);
        EXPECT_FALSE(e->BitBtnDelete->isEnabled()) << row.field;
    }
    // the text of the alignment cells reads back
    EXPECT_EQ(TextToAlignment(u("Левое")), 0);
    EXPECT_EQ(TextToAlignment(u("По центру")), 2);
    EXPECT_EQ(TextToAlignment(u("Правое")), 1);
    // Text that is no known alignment reads as 1, right, and not as the left that 0 would mean.
    EXPECT_EQ(TextToAlignment(QStringLiteral("?")), 1);
    // Switches the saver off before the grid is destroyed, because a grid that goes with its saver
    // on can write its layout file. The other tests that end like this do it for the same reason.
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, InsertedColumnComesBackAndCanBeDeleted)
{
    {
        EditorForm f(&src);
        auto e = f.editor();
        // Runs first, so that the table still has to show the four design columns before the real
        // insertion.
        insertField(e.get(), QString()); // cancelled: nothing added
        EXPECT_EQ(e->SGFields->rowCount(), 4);
        insertField(e.get(), QStringLiteral("PRICE_OUT"));
        ASSERT_EQ(e->SGFields->rowCount(), 5);
        QStringList cells;
        // The new row is the last one, 4. Its ID is -1, as the grid has no such column until the
        // dialog is accepted; the title starts as the field name and the width as 50.
        for (int c = cID; c <= cTitleAlign; ++c)
            cells << cell(e.get(), 4, c);
        EXPECT_EQ(cells, (QStringList{QStringLiteral("-1"), QStringLiteral("PRICE_OUT"), QStringLiteral("PRICE_OUT"),
                                      QStringLiteral("50"), u("Да"), u("Левое"), u("Нет"), u("Левое")}));
        EXPECT_EQ(e->SGFields->currentRow(), 4);
        EXPECT_TRUE(e->BitBtnDelete->isEnabled());
        e->SGFields->item(4, cTitle)->setText(u("Цена продажи"));
        e->BitBtnOk->click();
        EXPECT_EQ(e->result(), QDialog::Accepted);
        EXPECT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT", "PRICE_OUT"}));
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("PRICE_OUT"))->Title().Caption, u("Цена продажи"));
        // This mark in the file is what sets the column apart from the design ones when the layout
        // is read again. The saver stays on here, since the next form needs the file.
        EXPECT_TRUE(columnLine(QStringLiteral("PRICE_OUT")).endsWith(QStringLiteral(",Inserted=1")))
            << layoutLines().join(QLatin1Char('\n')).toStdString();
    }
    {
        EditorForm f(&src);
        // A fresh form adds just four columns in code, so the fifth can have come from the layout
        // file alone.
        ASSERT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT", "PRICE_OUT"}));
        auto e = f.editor();
        const int r = rowOf(e.get(), QStringLiteral("PRICE_OUT"));
        ASSERT_EQ(r, 4);
        EXPECT_EQ(cell(e.get(), r, cTitle), u("Цена продажи"));
        e->SGFields->setCurrentCell(1, cField);
        // Moving to a design row must switch the button off again, and moving back to the inserted
        // row switches it on, so its state follows the current row.
        EXPECT_FALSE(e->BitBtnDelete->isEnabled());
        e->SGFields->setCurrentCell(r, cField);
        EXPECT_TRUE(e->BitBtnDelete->isEnabled());
        e->BitBtnDelete->click();
        EXPECT_EQ(e->SGFields->rowCount(), 4);
        EXPECT_EQ(rowOf(e.get(), QStringLiteral("PRICE_OUT")), -1);
        e->BitBtnOk->click();
        // The row left the table at the click on delete; the column leaves the grid and the file
        // once the dialog is accepted.
        EXPECT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT"}));
        EXPECT_TRUE(columnLine(QStringLiteral("PRICE_OUT")).isEmpty());
    }
    // A third form shows that the deletion was stored too, and that the column does not return
    // from an old line.
    EditorForm f(&src);
    EXPECT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT"}));
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, PopupItemOpensTheEditorWithInsertOnlyWhenAllowed)
{
    EditorForm f(&src);
    QAction *item = nullptr;
    // The item is found by its visible text, so changing the wording of the menu means changing
    // this test.
    for (QAction *a : f.grid->PopupMenu()->actions())
        if (a->text() == u("Редактор таблицы"))
            item = a;
    ASSERT_NE(item, nullptr);
    for (bool cannotAdd : {false, true}) {
        // Set before the menu item is triggered, because the editor's button is examined as soon
        // as the dialog is up.
        f.grid->SetSaverCannotAddColumns(cannotAdd);
        bool seen = false;
        OnModal(
            [&](QDialog *d) {
                // The checks sit inside the handler and would be skipped silently if no dialog
                // came up; this flag, tested after the trigger, catches that. Capturing by
                // reference works because trigger() returns after the dialog has closed.
                seen = true;
                auto *e = qobject_cast<TColEditForm *>(d);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->BitBtnInsert->isEnabled(), !cannotAdd);
                Click(d, "BitBtnCancel");
            },
            QStringLiteral("ColEditForm"));
        item->trigger();
        EXPECT_TRUE(seen);
    }
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, DefaultForgetsTheLayoutAndNothingIsWrittenOnClosing)
{
    {
        EditorForm f(&src);
        // The changed width is written when the form goes at the end of this block. That gives the
        // next block a layout to forget.
        FindGridColumn(f.grid, QStringLiteral("NAME"))->SetWidth(140);
    }
    ASSERT_TRUE(QFile::exists(layoutFile()));
    {
        EditorForm f(&src);
        auto e = f.editor();
        e->show();
        e->BBDefault->click();
        EXPECT_FALSE(QFile::exists(layoutFile()));
        // The default button closes the dialog by itself, without a click on OK or Cancel.
        EXPECT_FALSE(e->isVisible());
        const QList<UiRecord> msgs = port->Records(UiRecord::Message);
        ASSERT_EQ(msgs.size(), 1);
        EXPECT_EQ(msgs[0].Text, u("Данные изменения придут в действие только после перезагрузки формы"));
        EXPECT_EQ(msgs[0].Caption, QStringLiteral("!"));
        // the grid keeps its present look until the form is opened again
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Width(), 140);
    }
    // Checked after the grid is gone. The saver is deliberately not switched off by the test here,
    // as that would hide a file written on closing.
    EXPECT_FALSE(QFile::exists(layoutFile()));
}

TEST_F(grids_ui_ColumnsEditor, WidthsAreCheckedBeforeAnythingIsApplied)
{
    // Typed text, whether it is accepted, and the piece expected in the stored line. Blanks around
    // a number are allowed, and a negative width is stored as 0. The last field is null for
    // refused texts, where it is not read.
    const struct { const char *text; bool valid; const char *stored; } cases[] = {
        {"abc", false, nullptr}, {"", false, nullptr}, {"12x", false, nullptr},
        {" 80 ", true, "Width=80,"}, {"-5", true, "Width=0,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture prepares the folder once for the whole test, while an accepted width writes
        // a file. Without this the next round would start from that layout.
        QDir(gridsFolder()).removeRecursively();
        port->Clear();
        EditorForm f(&src);
        // A copy, not a pointer, since the saver's own list may change while the dialog is used.
        const StringList before = *f.grid->Saver()->Values();
        auto e = f.editor();
        e->show();
        const int r = rowOf(e.get(), QStringLiteral("NAME"));
        // The title and the indicator are changed along with the width. With a bad width neither
        // may reach the grid, which shows that the check runs before anything is applied.
        e->SGFields->item(r, cTitle)->setText(QStringLiteral("N"));
        e->CheckIndicator->setChecked(false);
        e->SGFields->item(r, cWidth)->setText(QString::fromLatin1(c.text));
        // typing a bad width tells at once
        EXPECT_EQ(alerts().size(), c.valid ? 0 : 1);
        // Drops the hint given while typing, so that the count below belongs to the OK button
        // alone.
        port->Clear();
        e->BitBtnOk->click();
        if (!c.valid) {
            ASSERT_EQ(alerts().size(), 1);
            EXPECT_EQ(alerts()[0].Text, u("Что это за число?"));
            EXPECT_EQ(alerts()[0].HintType, mtError);
            EXPECT_TRUE(e->isVisible());
            // A refused width leaves the dialog open for correction, with no result of acceptance.
            EXPECT_NE(e->result(), QDialog::Accepted);
            EXPECT_TRUE(f.grid->HasOption(dgIndicator));
            EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Title().Caption, QStringLiteral("NAME"));
            EXPECT_EQ(f.grid->Saver()->Values()->Text(), before.Text());
            EXPECT_FALSE(QFile::exists(layoutFile()));
        } else {
            EXPECT_TRUE(alerts().isEmpty());
            EXPECT_FALSE(e->isVisible());
            EXPECT_FALSE(f.grid->HasOption(dgIndicator));
            EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Title().Caption, QStringLiteral("N"));
            EXPECT_TRUE(columnLine(QStringLiteral("NAME")).contains(QString::fromLatin1(c.stored)))
                << columnLine(QStringLiteral("NAME")).toStdString();
            EXPECT_TRUE(layoutLines().contains(QStringLiteral("Indicator=0")));
        }
        // Has to happen in each round, since the form is destroyed at the end of the loop body.
        f.grid->SetSaverEnabled(false);
    }
}

TEST_F(grids_ui_ColumnsEditor, TableCellsAndMenusReachTheColumns)
{
    EditorForm f(&src);
    auto e = f.editor();
    const int r = rowOf(e.get(), QStringLiteral("NAME"));
    // The signal is raised directly, so no mouse or visible window is needed. One click turns "Да"
    // into "Нет" or back.
    e->SGFields->cellClicked(r, cVisible);
    EXPECT_EQ(cell(e.get(), r, cVisible), u("Нет"));
    e->SGFields->cellClicked(r, cReadOnly);
    EXPECT_EQ(cell(e.get(), r, cReadOnly), u("Да"));
    // One alignment menu serves both the data and the title column. The click decides which cell
    // the chosen action changes, so it must come before the trigger.
    e->SGFields->cellClicked(r, cAlign);
    EXPECT_TRUE(e->PopupAlignment->isVisible());
    e->NAlignmentCenter->trigger();
    // Triggering an action from code does not close an open menu, so it is hidden by hand before
    // the next click.
    e->PopupAlignment->hide();
    e->SGFields->cellClicked(r, cTitleAlign);
    e->NAlignmentRightJustify->trigger();
    e->PopupAlignment->hide();
    EXPECT_EQ(cell(e.get(), r, cAlign), u("По центру"));
    EXPECT_EQ(cell(e.get(), r, cTitleAlign), u("Правое"));
    // a read-only design column stays read-only whatever the table says
    const int p = rowOf(e.get(), QStringLiteral("PRICE_IN"));
    e->SGFields->cellClicked(p, cReadOnly);
    // The table does accept the change to "Нет"; the design setting wins when the dialog is
    // accepted, as the check on the column further down shows.
    EXPECT_EQ(cell(e.get(), p, cReadOnly), u("Нет"));
    // the data colour of a row: its own stays, the others follow the cell colour
    e->RowObject(r)->Color = clRed;
    e->EditColor->SetSelected(clYellow);
    // The signal is raised by hand to stand for a person's choice in the list, since the colour
    // was selected from code.
    e->EditColor->activated(e->EditColor->currentIndex());
    EXPECT_EQ(e->RowObject(0)->Color, clYellow);
    EXPECT_EQ(e->RowObject(r)->Color, clRed);
    // "По-умолчанию" on the title font cell gives the row the fixed colour and the title font back
    e->RowObject(r)->TitleColor = clAqua;
    // As with the alignment menu, the click settles which cell the menu acts on. It must be the
    // title font cell, so that the title colour changes and the red data colour stays.
    e->SGFields->cellClicked(r, cTitleFont);
    EXPECT_TRUE(e->PopupParams->isVisible());
    e->N3->trigger();
    e->PopupParams->hide();
    EXPECT_EQ(e->RowObject(r)->TitleColor, e->EditFixedColor->Chosen());
    e->BitBtnOk->click();

    TzvColumn *name = FindGridColumn(f.grid, QStringLiteral("NAME"));
    EXPECT_FALSE(name->Visible());
    EXPECT_TRUE(name->ReadOnly());
    EXPECT_EQ(name->Alignment(), 2);
    EXPECT_EQ(name->Title().Alignment, 1);
    EXPECT_EQ(name->Color(), clRed);
    EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("ID"))->Color(), clYellow);
    EXPECT_EQ(f.grid->Color(), clYellow);
    EXPECT_TRUE(FindGridColumn(f.grid, QStringLiteral("PRICE_IN"))->ReadOnly());
    const QString line = columnLine(QStringLiteral("NAME"));
    // Pins the order of the keys as well as their values. 255 is clRed, because a TColor keeps red
    // in its lowest byte.
    EXPECT_TRUE(line.contains(QStringLiteral(",Visible=0,AlignMent=2,ReadOnly=1,Title_AlignMent=1,Color=255,")))
        << line.toStdString();
    // The column is yellow like the grid, so its colour is not stored. It will then follow the
    // grid's colour later on.
    EXPECT_FALSE(columnLine(QStringLiteral("ID")).contains(QStringLiteral(",Color="))); // the grid's colour
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, FontsGrowAndShrinkByOnePoint)
{
    EditorForm f(&src);
    // A copy is changed and set back, because changing a QFont taken from the grid would not reach
    // the grid. The title starts at 2 points so that the shrinking below meets the lower limit.
    QFont small = f.grid->font();
    small.setPointSize(9);
    f.grid->setFont(small);
    QFont title = f.grid->TitleFont();
    title.setPointSize(2);
    f.grid->SetTitleFont(title);
    {
        auto e = f.editor();
        e->SpeedButtonIncFont->click();
        // One click raises the grid font, its preview on the button, and the data and title fonts
        // of the row: 9 becomes 10 and 2 becomes 3.
        EXPECT_EQ(e->GridFont().pointSize(), 10);
        EXPECT_EQ(e->EditFont->font().pointSize(), 10);
        EXPECT_EQ(e->RowObject(0)->Font.pointSize(), 10);
        EXPECT_EQ(e->RowObject(0)->TitleFont.pointSize(), 3);
        e->BitBtnOk->click();
    }
    EXPECT_EQ(f.grid->font().pointSize(), 10);
    EXPECT_EQ(f.grid->TitleFont().pointSize(), 3);
    EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Font()->pointSize(), 10);
    EXPECT_TRUE(layoutLines().contains(QStringLiteral("Font.Size=10")));
    EXPECT_TRUE(layoutLines().contains(QStringLiteral("TitleFont.Size=3")));
    {
        auto e = f.editor();
        // Four steps take the grid font from 10 to 6, while the title font goes 3, 2, 1 and then
        // stays. The limit holds for each font by itself, so the grid font goes on shrinking.
        for (int i = 0; i < 4; ++i)
            e->SpeedButtonDecFont->click();
        EXPECT_EQ(e->GridFont().pointSize(), 6);
        EXPECT_EQ(e->TitleFontValue().pointSize(), 1); // stops at one point
        EXPECT_EQ(e->RowObject(0)->TitleFont.pointSize(), 1);
        EXPECT_EQ(e->RowObject(0)->Font.pointSize(), 6);
        e->BitBtnCancel->click();
    }
    // The smaller sizes lived in the dialog alone, so after cancelling the grid still has the
    // sizes accepted in the first block.
    EXPECT_EQ(f.grid->font().pointSize(), 10); // cancelled
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, OptionsGoThroughTheSaver)
{
    EditorForm f(&src);
    {
        auto e = f.editor();
        e->EditCellHeights->setValue(150);
        e->CheckEnter2Tab->setChecked(true);
        e->CheckCellHint->setChecked(true);
        // The editor counts this in seconds and the grid in milliseconds: 3 becomes 3000 in the
        // grid and the file, and shows as 3 again on the next opening.
        e->EditHintInterval->setValue(3);
        e->CheckStrippedRows->setChecked(true);
        e->EditStrippedRows->setValue(4);
        // The list position is the stored number of the style: 0 is gdsClassic and gives
        // "DrawingStyle=0". The same goes for the line and title layout lists below.
        e->EditDrawingStyle->setCurrentIndex(0);
        e->EditFixedCols->setValue(1);
        e->EditLines3dV->setCurrentIndex(2);
        e->EditTitleLayout->setCurrentIndex(0);
        e->CheckReadOnly->setChecked(true);
        EXPECT_TRUE(e->EditFixedColor->isEnabled()); // classic style
        e->BitBtnOk->click();
    }
    EXPECT_EQ(f.grid->CellHeights(), 150);
    EXPECT_TRUE(f.grid->Enter2Tab());
    EXPECT_EQ(f.grid->HintInterval(), 3000);
    EXPECT_EQ(f.grid->StrippedRows(), 4);
    EXPECT_EQ(f.grid->DrawingStyle(), gdsClassic);
    EXPECT_EQ(f.grid->FixedCols(), 1);
    EXPECT_EQ(f.grid->Lines3dV(), c3dINNER);
    EXPECT_EQ(f.grid->TitleLayout(), tlTop);
    EXPECT_TRUE(f.grid->ReadOnly());
    const QStringList lines = layoutLines();
    // Whole lines are compared with regard to case, so spellings such as CELLHeights and Hintcells
    // are part of the file format being checked.
    for (const char *l : {"CELLHeights=150", "Enter2Tab=1", "HintInterval=3000", "StrippedRows=4", "DrawingStyle=0",
                          "FixedCols=1", "Lines3dV=2", "TitleLayout=0", "ReadOnly=1", "Hintcells=1"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(l))) << l;
    // the next opening shows what was accepted
    auto e = f.editor();
    EXPECT_EQ(e->EditCellHeights->value(), 150);
    EXPECT_EQ(e->EditHintInterval->value(), 3);
    EXPECT_EQ(e->EditStrippedRows->value(), 4);
    EXPECT_EQ(e->EditTitleLayout->currentIndex(), 0);
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, ProgramWideLookDisablesItsControls)
{
    // A reference to settings shared by all grids of the program. They are set before the form and
    // the editor are built, so that both see them, and ResetLayoutUnit() takes them back.
    GlobalGridLook &gl = GridLook();
    gl.IsGlobalDrawingStyle = true;
    gl.GlobalDrawingStyle = 0;
    gl.GlobalTitleHotTrack = 2;
    gl.GlobalAlwaysShowSelection = 1;
    gl.GlobalStrippedRows = 2;
    gl.IsGlobalStrippedColor = true;
    gl.GlobalStrippedColor = clYellow;
    gl.GlobalLineColor = clRed;
    EditorForm f(&src);
    auto e = f.editor();
    EXPECT_EQ(e->EditDrawingStyle->currentIndex(), 0);
    for (QWidget *w : std::initializer_list<QWidget *>{e->EditDrawingStyle, e->CheckTitleHotTrack,
                                                        e->CheckAlwaysShowSelection, e->CheckStrippedRows,
                                                        e->EditStrippedRows, e->EditStrippedColor, e->EditColorLine})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The fixed colour has no program-wide value here and belongs to the classic style, so it
    // stays open for editing.
    EXPECT_TRUE(e->EditFixedColor->isEnabled());
    e->BitBtnOk->click();
    // Values set for the whole program must not end up in the layout of one grid, where they would
    // remain after the program-wide setting is gone.
    const QStringList lines = layoutLines();
    for (const QString &l : lines)
        for (const char *name : {"DrawingStyle=", "TitleHotTrack=", "AlwaysShowSelection=", "StrippedRows=",
                                 "Strippedcolor=", "ColorLine="})
            EXPECT_FALSE(l.startsWith(QString::fromLatin1(name))) << l.toStdString();
    // Shows that a layout was written at all. With no file the loop above would have nothing to
    // look at and would pass.
    EXPECT_TRUE(lines.contains(QStringLiteral("Indicator=1")));
    // The grid follows the program-wide striping although its own layout says nothing about it.
    EXPECT_EQ(f.grid->StrippedRows(), 2);

    // without the program-wide values the same controls are there to use
    ResetLayoutUnit();
    auto e2 = f.editor();
    for (QWidget *w : std::initializer_list<QWidget *>{e2->EditDrawingStyle, e2->CheckTitleHotTrack,
                                                        e2->CheckAlwaysShowSelection, e2->CheckStrippedRows,
                                                        e2->EditStrippedColor})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // gradient colours only for the gradient style
    e2->EditDrawingStyle->setCurrentIndex(2);
    EXPECT_TRUE(e2->EditGradientStartColor->isEnabled());
    EXPECT_FALSE(e2->EditFixedColor->isEnabled());
    e2->EditDrawingStyle->setCurrentIndex(0);
    EXPECT_FALSE(e2->EditGradientStartColor->isEnabled());
    EXPECT_TRUE(e2->EditColorLine->isEnabled());
    f.grid->SetSaverEnabled(false);
}

// Without kept widths every caption of the columns table shows whole.
TEST_F(grids_ui_ColumnsEditor, TableCaptionsShowWhole)
{
    EditorForm f(&src);
    // Removed after the form is built and before the editor opens, so that the editor must work
    // out the widths itself.
    QFile::remove(GetAppLocalDataFolder() + QStringLiteral("GridSaver.ini"));
    auto e = f.editor();
    // Starts at 1 because the ID column in front has an empty caption and nothing to show whole.
    for (int c = 1; c < e->SGFields->columnCount(); ++c)
        EXPECT_GE(e->SGFields->columnWidth(c), e->SGFields->horizontalHeader()->sectionSizeHint(c))
            << e->SGFields->horizontalHeaderItem(c)->text().toStdString();
    f.grid->SetSaverEnabled(false);
}

TEST_F(grids_ui_ColumnsEditor, TableWidthsAreKeptInColumnsEditor)
{
    EditorForm f(&src);
    const QString own = GetAppLocalDataFolder() + QStringLiteral("GridSaver.ini");
    {
        auto e = f.editor();
        // The widths are written when the dialog is destroyed at the end of this block, without OK
        // having been pressed. The file may be read after that and not before.
        e->SGFields->setColumnWidth(3, 123);
    }
    {
        IniFile ini(own);
        // The default of -1 makes a missing key fail the check, so all ten columns, the ID column
        // included, must have been stored with a width above zero.
        for (int c = 0; c < 10; ++c)
            EXPECT_GT(ini.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth%1").arg(c), -1), 0) << c;
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth3"), 0), 123);
    }
    // This editor is a temporary that goes at the end of the line and stores its widths again. The
    // file must therefore be removed after this line, not before it.
    EXPECT_EQ(f.editor()->SGFields->columnWidth(3), 123);

    // with the program's default ini the widths live there
    QFile::remove(own);
    // Declared before the ini object, so that the folder is still there when that object is
    // destroyed.
    QTemporaryDir dir;
    {
        TzvIniFile defaults(dir.path() + QStringLiteral("/vexlager.ini"));
        // Constructing a TzvIniFile is enough to make it the program's default. The rest of the
        // block depends on this, so the test stops if it is not so.
        ASSERT_EQ(DefaultIniFile(), &defaults);
        defaults.WriteInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth2"), 77);
        {
            auto e = f.editor();
            EXPECT_EQ(e->SGFields->columnWidth(2), 77);
            e->SGFields->setColumnWidth(2, 90);
        }
        // Checked while the default ini object still exists but after the editor's own block has
        // ended, since the widths are stored as the editor goes.
        EXPECT_EQ(defaults.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth2"), 0), 90);
        EXPECT_GT(defaults.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth9"), 0), 0);
    }
    // Neither opening nor closing the editor may have brought the separate file back while a
    // default ini was there.
    EXPECT_FALSE(QFile::exists(own));
    f.grid->SetSaverEnabled(false);
}


// The table as a person sees it: ticked boxes, the rows' colours behind the font names. With
// VEX_SCREENSHOT_DIR set the pages are saved there.
TEST_F(grids_ui_ColumnsEditor, TableDrawsBoxesAndRowColours)
{
    EditorForm f(&src);
    // Makes row 3 the unticked one, which the test for an empty box relies on.
    FindGridColumn(f.grid, QStringLiteral("DT"))->SetVisible(false);
    auto e = f.editor();
    e->RowObject(1)->Color = clYellow;
    e->RowObject(1)->TitleColor = clAqua;
    e->show();
    QApplication::processEvents();
    // Without letting the events run first, the restored position and size would come later and
    // undo this one. The second round of events lays the table out before it is grabbed.
    e->resize(1000, 560); // after the form saver has placed it
    QApplication::processEvents();
    // The viewport is grabbed, not the whole table, because visualRect() counts from the
    // viewport's corner. With the headers in the picture the sampled points would be shifted.
    const QImage img = e->SGFields->viewport()->grab().toImage();
    auto centre = [&](int row, int col) {
        return e->SGFields->visualRect(e->SGFields->model()->index(row, col)).center();
    };
    // Looks for a dark pixel in a square of 9 × 9 around the point, with lightness below 100 out
    // of 255. One pixel alone could miss the thin strokes of a mark, while a larger square could
    // reach the frame of the box.
    auto darkAround = [&](QPoint p) {
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy)
                if (img.pixelColor(p + QPoint(dx, dy)).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkAround(centre(0, cVisible)));  // "Да": the mark
    EXPECT_FALSE(darkAround(centre(3, cVisible))); // "Нет": an empty box
    const QRect fontCell = e->SGFields->visualRect(e->SGFields->model()->index(1, cFont));
    // Sampled two pixels in from the corner, past the cell's edge and clear of the font name, so
    // that the background is what gets compared.
    EXPECT_EQ(img.pixelColor(fontCell.topLeft() + QPoint(2, 2)), QColor(Qt::yellow));
    const QRect titleCell = e->SGFields->visualRect(e->SGFields->model()->index(1, cTitleFont));
    EXPECT_EQ(img.pixelColor(titleCell.topLeft() + QPoint(2, 2)), QColor(Qt::cyan));
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // An unset variable reads as an empty string, so an ordinary run writes no pictures.
    if (!dir.isEmpty())
        for (int page = 0; page < e->PageControl->count(); ++page) {
            e->PageControl->setCurrentIndex(page);
            QApplication::processEvents();
            EXPECT_TRUE(e->grab().save(QDir(dir).filePath(QStringLiteral("columns-editor-%1.png").arg(page))));
        }
    f.grid->SetSaverEnabled(false);
}

// "Шрифт" and "Цвет фона" of a row and the grid font button go through the font and colour
// choosers; what they return reaches the column and the grid.
TEST_F(grids_ui_ColumnsEditor, RowFontAndColourThroughTheChoosers)
{
    EditorForm f(&src);
    auto e = f.editor();
    const int r = rowOf(e.get(), QStringLiteral("NAME"));
    // Opens nothing itself: it registers answers for the next font dialog. It must be called
    // before the step that opens one, and again for the second dialog later on.
    auto fontDialog = [](int size, TColor color) {
        OnModal(
            [size, color](QDialog *d) {
                d->findChild<QSpinBox *>(QStringLiteral("FontSizeEdit"))->setValue(size);
                d->findChild<ColorBox *>(QStringLiteral("FontColorBox"))->SetSelected(color);
                d->findChild<QCheckBox *>(QStringLiteral("CheckBold"))->setChecked(true);
                Click(d, "BtnOk");
            },
            QStringLiteral("zvFontDialogForm"));
    };
    // Makes the title font cell the target. The cell clicked last decides whether the title or the
    // data side of the row is changed, so the later click on cFont is needed too.
    e->SGFields->cellClicked(r, cTitleFont);
    fontDialog(14, clNavy);
    e->N1->trigger();
    e->PopupParams->hide();
    EXPECT_EQ(e->RowObject(r)->TitleFont.pointSize(), 14);
    // The colour is kept beside the font, since a QFont has no colour of its own.
    EXPECT_EQ(e->RowObject(r)->TitleFontX.Color, clNavy);
    e->SGFields->cellClicked(r, cFont);
    OnModal(
        [](QDialog *d) {
            d->findChild<ColorBox *>(QStringLiteral("ColorBox1"))->SetSelected(clGreen);
            Click(d, "BtnOk");
        },
        QStringLiteral("zvColorDialogForm"));
    e->N2->trigger();
    e->PopupParams->hide();
    EXPECT_EQ(e->RowObject(r)->Color, clGreen);
    fontDialog(11, clMaroon);
    // This button changes the font of the whole grid, not that of a row, so its size of 11 and
    // colour are looked for on the grid below.
    e->EditFont->click();
    EXPECT_EQ(e->EditFont->font().pointSize(), 11);
    e->BitBtnOk->click();

    TzvColumn *name = FindGridColumn(f.grid, QStringLiteral("NAME"));
    EXPECT_EQ(name->Title().Font->pointSize(), 14);
    EXPECT_TRUE(name->Title().Font->bold());
    // The font object on the column cannot tell its colour, so it is asked from the saver.
    EXPECT_EQ(f.grid->Saver()->ColumnTitleFontX(name).Color, clNavy);
    EXPECT_EQ(name->Color(), clGreen);
    EXPECT_EQ(f.grid->font().pointSize(), 11);
    EXPECT_EQ(f.grid->Saver()->FontX().Color, clMaroon);
    const QString line = columnLine(QStringLiteral("NAME"));
    // Colours are stored as plain decimal numbers, and the title font's colour comes directly
    // before its size.
    EXPECT_TRUE(line.contains(QStringLiteral(",Color=%1,").arg(clGreen))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(",TitleFont_Color=%1,TitleFont_Size=14,").arg(clNavy))) << line.toStdString();
    EXPECT_TRUE(layoutLines().contains(QStringLiteral("Font.Color=%1").arg(clMaroon)));
    f.grid->SetSaverEnabled(false);
}

// Accepting without changes keeps the grid as it is, whatever its settings, and stores them.
TEST_F(grids_ui_ColumnsEditor, AcceptingUnchangedKeepsTheGrid)
{
    EditorForm f(&src);
    TzvDBGrid *g = f.grid;
    // Brings DT from the last place to the first, so that a lost column order would show. The
    // stored lines must then begin with DT as Column000.
    g->Columns().Move(3, 0);
    FindGridColumn(g, QStringLiteral("NAME"))->SetVisible(false);
    FindGridColumn(g, QStringLiteral("ID"))->SetWidth(33);
    FindGridColumn(g, QStringLiteral("ID"))->Title().Alignment = 2;
    g->SetFixedCols(1);
    g->SetStrippedRows(2);
    g->SetStrippedColor(clSkyBlue);
    g->SetFullRowSelectionColor(clCream);
    g->SetCellLayout(tlTop);
    g->SetTitleLayout(tlBottom);
    g->SetHintInterval(2000);
    g->SetHintCells(true);
    g->SetLines3dH(c3dOUTER);
    g->SetDrawingStyle(gdsThemed);
    g->SetOption(dgMultiSelect, true);
    g->SetOption(dgIndicator, false);
    g->SetCellHeights(120);
    g->SetTitleMinHeight(150);
    g->SetMaxColumnWidth(400);
    g->SetColor(clMoneyGreen);
    g->SetGridLineWidth(2);
    // Writes what the grid looks like into strings, so that one comparison covers it and a failure
    // prints both versions. A new grid property is covered only once it is added here.
    auto state = [g] {
        QStringList out;
        for (int i = 0; i < g->Columns().Count(); ++i) {
            TzvColumn *c = g->Columns()[i];
            // Both texts go into one call of arg(), so that a caption containing something like %3
            // is not taken for a place to fill.
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                       .arg(c->FieldName(), c->Title().Caption)
                       .arg(c->Width())
                       .arg(c->Visible())
                       .arg(c->Alignment())
                       .arg(c->Title().Alignment)
                       .arg(c->ReadOnly())
                       .arg(c->Font().value_or(g->font()).pointSize());
        }
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(g->FixedCols())
                   .arg(g->StrippedRows())
                   .arg(g->StrippedColor())
                   .arg(g->FullRowSelectionColor())
                   .arg(int(g->CellLayout()))
                   .arg(int(g->TitleLayout()))
                   .arg(g->HintInterval())
                   .arg(int(g->Lines3dH()))
                   .arg(int(g->DrawingStyle()));
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(g->Options())
                   .arg(g->CellHeights())
                   .arg(g->TitleMinHeight())
                   .arg(g->MaxColumnWidth())
                   .arg(g->Color())
                   .arg(g->FixedColor())
                   .arg(g->GridLineWidth())
                   .arg(g->font().pointSize());
        return out;
    };
    // Taken after the last setter and before the editor is built, so that opening the dialog is
    // covered as well as accepting it.
    const QStringList before = state();
    auto e = f.editor();
    e->BitBtnOk->click();
    EXPECT_EQ(state(), before);
    const QStringList lines = layoutLines();
    EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("Column000= Field=DT,"))) << lines.value(0).toStdString();
    // Choices are stored as numbers: tlTop is 0, tlBottom is 2, c3dOUTER and gdsThemed are 1. The
    // grid keeping its look is not enough, since the file has to bring it back later.
    for (const QString &l : {QStringLiteral("CellLayout=0"), QStringLiteral("TitleLayout=2"), QStringLiteral("FixedCols=1"),
                             QStringLiteral("StrippedRows=2"), QStringLiteral("HintInterval=2000"),
                             QStringLiteral("Lines3dH=1"), QStringLiteral("DrawingStyle=1"), QStringLiteral("Indicator=0"),
                             QStringLiteral("MultiSelect=1"), QStringLiteral("Strippedcolor=%1").arg(clSkyBlue),
                             QStringLiteral("FullRowSelectioncolor=%1").arg(clCream)})
        EXPECT_TRUE(lines.contains(l)) << l.toStdString();
    f.grid->SetSaverEnabled(false);
}

// With the saver's restoring switched off (after "По умолчанию", or by the form) the accepted
// columns still reach the grid, as the options do.
TEST_F(grids_ui_ColumnsEditor, AcceptedColumnsReachTheGridWithSavingSwitchedOff)
{
    EditorForm f(&src);
    // Switched off before the editor opens and left off, so the accepted values cannot reach the
    // grid by being restored from the file. The usual call at the end is not needed here.
    f.grid->SetSaverEnabled(false);
    auto e = f.editor();
    const int r = rowOf(e.get(), QStringLiteral("NAME"));
    e->SGFields->item(r, cTitle)->setText(u("Товар"));
    e->SGFields->item(r, cWidth)->setText(QStringLiteral("140"));
    e->CheckIndicator->setChecked(false);
    insertField(e.get(), QStringLiteral("PRICE_OUT"));
    e->BitBtnOk->click();
    // The option and the columns are checked together, so that a dialog which applied just one of
    // the two would fail.
    EXPECT_FALSE(f.grid->HasOption(dgIndicator));
    TzvColumn *name = FindGridColumn(f.grid, QStringLiteral("NAME"));
    EXPECT_EQ(name->Title().Caption, u("Товар"));
    EXPECT_EQ(name->Width(), 140);
    // Covers the harder case, a column that the grid did not have yet and that must be created on
    // accepting.
    EXPECT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT", "PRICE_OUT"}));
}

#include "ColumnsEditorTest.moc"
