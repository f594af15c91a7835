// The window parts of the objects and standard-class modules offscreen: the validating edit's
// values by display format, the data grid coloured by a script's cell handler (pixels read from
// its rendering), its click event and layout saver, a button clicked in code, the screen and
// cursors, and the application's members.
#include "../ScriptRun.h"
#include "../../foundation/TempProfile.h"
#include "../ScriptNames.h"
#include "AppIniFile.h"
#include "EngineForms.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "ScriptWidgetClasses.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Runs Pascal scripts that create windows, edits, grids and buttons, then checks the resulting Qt
// widgets from C++. Results come back in two ways: through script variables such as r and clicked,
// read from the host after the run, and through widgets found by the names the scripts gave them.
// A host keeps its globals after the main block ends, so a test can go on calling the script's
// procedures and handlers. The fixture sets up a temporary profile, Russian number formats and a
// newly filled module list for each test.
class scripting_WidgetClasses : public TempProfile
{
protected:
    void SetUp() override
    {
        TempProfile::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        // The list is emptied before the three registrations fill it; a reset after them would
        // take the classes away from the scripts.
        ScriptModuleList::instance().ResetForTests();
        RegisterEngineFormsLibrary();
        RegisterScriptWidgetClasses();
        RegisterScriptModules();
    }
    void TearDown() override
    {
        // Empties the process-wide list again so that the next test does not inherit these
        // registrations.
        ScriptModuleList::instance().ResetForTests();
        TempProfile::TearDown();
    }
    // Returns the first top-level widget with this object name, or null. Names must therefore be
    // unique among the windows alive, which is one reason the tests delete their forms at the end.
    static QWidget *topLevel(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
};

// A form with a validating edit and the data grid over four goods; the handler paints the
// price of the good with ID 2 red and leaves the others as the grid paints them.
const char *const GridForm = R"(
var f: TForm; e: TJvValidateEdit; g: TzvDBGrid; ds: TDataSource; c: TClientDataSet; i, clicked: Integer;
procedure CellParams(Sender: TObject; Field: TField; AFont: TObject; var Background: Integer; Highlight: Boolean);
begin
  if (Field <> nil) and (Field.FieldName = 'PRICE') and (Field.DataSet.FieldByName('ID').AsInteger = 2) then
    Background := clRed;
end;
procedure CellClick(Column: Integer);
begin
  clicked := Column;
end;
begin
  c := TClientDataSet.Create(nil);
  c.FieldDefs.Add('ID', ftInteger); c.FieldDefs.Add('NAME', ftString, 40); c.FieldDefs.Add('PRICE', ftFloat);
  c.CreateDataSet;
  for i := 1 to 4 do begin
    c.Append; c.FieldByName('ID').AsInteger := i; c.FieldByName('NAME').AsString := 'Товар ' + IntToStr(i);
    c.FieldByName('PRICE').AsFloat := 10 * i + 0.5; c.Post;
  end;
  c.First;
  clicked := -1;
  f := TForm.Create(nil); f.Name := 'ValidateGridForm'; f.Caption := 'Сумма и цены'; f.Width := 420; f.Height := 260;
  e := TJvValidateEdit.Create(f); e.Parent := f; e.Name := 'EditSum'; e.Left := 10; e.Top := 10;
  e.DisplayFormat := jvedfCurrency; e.AsCurrency := 1234.5;
  ds := TDataSource.Create(f); ds.DataSet := c;
  g := TzvDBGrid.Create(f); g.Name := 'GridPrices'; g.Parent := f; g.Left := 10; g.Top := 44; g.Width := 400; g.Height := 200;
  g.OnGetCellParams := @CellParams;
  g.OnCellClick := @CellClick;
  g.DataSource := ds;
  f.Show;
end.
)";

} // namespace

TEST_F(scripting_WidgetClasses, ValidateEditReadsItsTextByItsFormat)
{
    struct Case { int format; const char *text, *expected; };
    // Expected holds IsValid, AsInteger and AsFloat, separated by spaces. Hex "ff" is 15 * 16 + 15
    // = 255 and binary "101" is 4 + 1 = 5. Invalid text gives zeros, not the digits that could be
    // read: "4x" is not 4. Alphanumeric "abc1" is valid and still has no numeric value.
    const Case cases[] = {
        {9, "42", "1 42 42"},        // jvedfInteger
        {9, "4x", "0 0 0"},
        {8, "ff", "1 255 255"},      // jvedfHex
        {2, "101", "1 5 5"},         // jvedfBinary
        {6, "2,5", "1 2 2,5"},       // jvedfFloat
        {13, "12,5%", "1 12 12,5"},  // jvedfPercent
        {0, "abc1", "0 0 0"},        // jvedfAlphabetic
        {1, "abc1", "1 0 0"},        // jvedfAlphaNumeric
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TMyFastScript host;
        // The script text uses r without declaring it, so the host must hold the variable before
        // the run.
        host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        // The format fills %1 first and the text goes in last, so the percent sign in "12,5%" is
        // never searched for a placeholder.
        RunScriptText(host, QStringLiteral("var E: TJvValidateEdit; begin E := TJvValidateEdit.Create(nil); E.DisplayFormat := %1;"
                                           " E.Text := '%2'; r := IntToStr(Ord(E.IsValid)) + ' ' + IntToStr(E.AsInteger) + ' '"
                                           " + FloatToStr(E.AsFloat); E.Free; end.")
                                .arg(c.format)
                                .arg(QString::fromUtf8(c.text)));
        EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QString::fromUtf8(c.expected));
    }
    TMyFastScript host;
    host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
    // The opposite direction: a number is assigned and the text is read. 255 becomes "FF" in
    // capitals, and 2.5 becomes "2,5" with the decimal comma of the format settings.
    RunScriptText(host, QStringLiteral("var E: TJvValidateEdit; begin E := TJvValidateEdit.Create(nil); E.DisplayFormat := 8;"
                                       " E.AsInteger := 255; r := E.Text; E.DisplayFormat := 4; E.AsCurrency := 2.5;"
                                       " r := r + ' ' + E.Text + ' ' + CurrToStr(E.AsCurrency); E.Free; end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("FF 2,5 2,5"));
}

TEST_F(scripting_WidgetClasses, GridColoursTheCellsTheHandlerChose)
{
    TMyFastScript host;
    RunScriptText(host, QString::fromUtf8(GridForm));
    QWidget *form = topLevel(QStringLiteral("ValidateGridForm"));
    ASSERT_TRUE(form);
    auto *grid = form->findChild<TzvDBGrid *>(QStringLiteral("GridPrices"));
    ASSERT_TRUE(grid && grid->model());
    QAbstractItemModel *model = grid->model();
    // The column is looked up by its header, so the test does not depend on the order of the
    // fields; -1 means it was not found.
    int price = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("PRICE"))
            price = c;
    ASSERT_GE(price, 0);
    // Has to come before the picture is taken, as the cell rectangles used below must match the
    // widths that were painted.
    grid->resizeColumnsToContents();
    const QImage img = form->grab().toImage();
    // Samples a point 2 pixels inside the cell's top left corner, to hit background and not text.
    // visualRect is relative to the viewport, while the picture covers the whole form, hence the
    // mapping.
    auto cellPixel = [&](int row, int column) {
        const QRect r = grid->visualRect(model->index(row, column));
        const QPoint p = grid->viewport()->mapTo(form, QPoint(r.left() + 2, r.top() + 2));
        return img.pixelColor(p);
    };
    // row 1 holds ID 2: red; rows 2 and 3 keep the grid's colour, the same in the other columns
    EXPECT_EQ(cellPixel(1, price), QColor(Qt::red));
    EXPECT_NE(cellPixel(2, price), QColor(Qt::red));
    EXPECT_EQ(cellPixel(2, price), cellPixel(3, price));
    // Column 0 never gets a colour from the handler, so it serves as the reference for the grid's
    // own background in the same row.
    EXPECT_EQ(cellPixel(2, price), cellPixel(2, 0));
    // The currency format shows 1234.5 with a decimal comma, no thousands separator and no padding
    // zero.
    EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("EditSum"))->text(), QStringLiteral("1234,5"));

    // Emits the view's signal directly in place of a mouse event. The script set clicked to -1, so
    // finding the price column there proves that CellClick ran and got the column index.
    emit grid->clicked(model->index(2, price));
    EXPECT_EQ(host.GetVariable(QStringLiteral("clicked")).toInt(), price);

    // what a person sees
    QString file = QStringLiteral("/tmp/script_validate_edit_grid.png");
    const QByteArray dir = qgetenv("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        file = QString::fromLocal8Bit(dir) + QStringLiteral("/script_validate_edit_grid.png");
    EXPECT_TRUE(img.save(file));
    // The script created the form without an owner, so the test has to delete it.
    delete form;
}

TEST_F(scripting_WidgetClasses, SaverButtonScreenAndApplication)
{
    TMyFastScript host;
    host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
    RunScriptText(host, QStringLiteral(R"(
var f: TForm; g: TzvDBGrid; b: TButton; w: TWaitCursor; clicks: Integer;
procedure Clicked(Sender: TObject);
begin
  clicks := clicks + 1;
end;
procedure SaveLayout;
begin
  g.SaveGrid;
end;
procedure FreeCursor;
begin
  w.Free;
end;
begin
  f := TForm.Create(nil); f.Name := 'SaverForm';
  g := TzvDBGrid.Create(f); g.Name := 'GridSaved'; g.Parent := f;
  b := TButton.Create(f); b.Parent := f; b.OnClick := @Clicked;
  b.Click; b.Click;
  r := IntToStr(clicks) + ' ' + IntToStr(Ord(Screen.Width > 0)) + IntToStr(Ord(Screen.MonitorCount >= 1))
    + IntToStr(Ord(Screen.FormCount >= 1)) + IntToStr(Ord(Screen.PixelsPerInch > 0)) + IntToStr(Screen.Imes.Count)
    + IntToStr(Screen.Cursors[-11]) + ' ' + IntToStr(Ord(Application.MainForm = nil))
    + IntToStr(Ord(Application.ExitWinOnTerminate));
  w := TWaitCursor.Create;
end.
)"));
    // "2" counts the two clicks. In "111100" the four ones are the width, monitor, form and
    // resolution checks, followed by an empty Imes list and 0 for Cursors[-11]. In "10" MainForm
    // is nil and ExitWinOnTerminate is false.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("2 111100 10"));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The script's w is still alive after the main block, so the wait cursor stays until this call
    // frees it.
    host.CallFunction(QStringLiteral("FreeCursor"), Variant());
    EXPECT_FALSE(QGuiApplication::overrideCursor());

    // Screen.Cursor sets the program-wide cursor until it is set back to crDefault
    TMyFastScript other;
    RunScriptText(other, QStringLiteral("begin Screen.Cursor := -11; end."));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    RunScriptText(other, QStringLiteral("begin Screen.Cursor := 0; end."));
    EXPECT_FALSE(QGuiApplication::overrideCursor());

    // Assigning True raises a script exception, and its text is what the helper returns.
    EXPECT_EQ(ScriptFailure(other, QStringLiteral("begin Application.ExitWinOnTerminate := True; end.")),
              QStringLiteral("Exception: Выключение компьютера программой недоступно в этой системе"));

    // SaveGrid does nothing while the layout saver is off
    QWidget *form = topLevel(QStringLiteral("SaverForm"));
    ASSERT_TRUE(form);
    auto *grid = form->findChild<TzvDBGrid *>(QStringLiteral("GridSaved"));
    ASSERT_TRUE(grid && grid->Saver());
    // The disabled case has to be checked first: once the enabled save has written the file, its
    // absence could no longer show that nothing was saved.
    grid->Saver()->SetEnabled(false);
    // The name is taken once and used for both checks, so they look at the same file.
    const QString layout = grid->Saver()->GetLayoutFileName(false);
    host.CallFunction(QStringLiteral("SaveLayout"), Variant());
    EXPECT_FALSE(QFile::exists(layout)) << layout.toStdString();
    // while it is on, the layout is written
    grid->Saver()->SetEnabled(true);
    host.CallFunction(QStringLiteral("SaveLayout"), Variant());
    EXPECT_TRUE(QFile::exists(layout)) << layout.toStdString();
    // Deleted last, because SaveLayout reaches the grid on this form through the script's global
    // g.
    delete form;
}

TEST_F(scripting_WidgetClasses, RegisteredAsTheirLists)
{
    for (const char *module : {"TcallmethodclassObjects", "TCallMethodAddToSTD"}) {
        SCOPED_TRACE(module);
        // Compares what the module registered with the names fixture called after it plus
        // ".windows", for example "TCallMethodAddToSTD.windows". An empty result means they agree;
        // otherwise the differences are printed.
        const QString diff = CompareWithNamesFixture(ScriptModuleShare(QString::fromLatin1(module)),
                                                     QString::fromLatin1(module) + QStringLiteral(".windows"));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    }
}
