// The grid layout saver: layout files byte for byte, restoring, the catalogue mode and the
// program-wide look.
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DbFilesStore.h"
#include "GridColumnHelpers.h"
#include "GridSavers.h"
#include "GridTestUtil.h"
#include "IniFile.h"
#include "SettingsLinks.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// Saves and restores grid layouts through real forms and compares the files, column order and
// option values with literals. DemoForm and VersionedForm each put a grid named "Grid" on a form,
// and the form class plus that name decide the layout file. A layout is read when Loaded() runs,
// so stored files, mode and design version must be in place before it. It is written when the form
// is destroyed, so a test closes one form and inspects the file or opens another. Tests that only
// look at a grid switch its saver off first. The settings involved are global, so both fixtures
// reset them around each test.
class TDemoForm : public QWidget
{
    Q_OBJECT
};
// A second form class, so that two layout files can be told apart by their first part. Q_OBJECT
// matters here: without it className() would report QWidget instead of the class's own name.
class TInInvoiceForm : public QWidget
{
    Q_OBJECT
};

#include "QStringPrinter.h"

namespace {
using gridtest::u;

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so a
// test that needs the file to exist must check for that itself.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes untouched, without text mode, so the \r\n in the test data reaches the disk as
// given. The return type has to be void because ASSERT_TRUE returns from the function on failure;
// that ends this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    // QFile does not create missing folders, and the fixtures delete the grids folder before each
    // test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A form with the grid "Grid" over the goods, columns ID, NAME, PRICE_IN (read-only), DT.
template <class Form>
struct DemoForm
{
    std::unique_ptr<Form> form = std::make_unique<Form>();
    // Owned by the form as its child, so the pointer is dangling once close() has run.
    TzvDBGrid *grid;
    // With load set to false the test gets the grid before any layout is applied, to measure
    // design widths or set saver options, and then calls Loaded() itself.
    explicit DemoForm(DataSource *src, bool load = true)
    {
        grid = new TzvDBGrid(form.get());
        grid->setObjectName(QStringLiteral("Grid"));
        for (const char *f : {"ID", "NAME", "PRICE_IN", "DT"}) {
            TzvColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(f));
            c->SetTitleCaption(QString::fromLatin1(f));
        }
        // One column read-only by design, to show how that state is stored and that a stored
        // ReadOnly=0 does not lift it.
        FindGridColumn(grid, QStringLiteral("PRICE_IN"))->SetReadOnly(true);
        grid->SetDataSource(src);
        if (load)
            grid->Loaded();
    }
    QStringList order() const
    {
        QStringList out;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            out << grid->Columns()[i]->FieldName();
        return out;
    }
    // Destroys the form and the grid with it, which is the moment the layout is saved. Call it
    // before reading the file.
    void close() { form.reset(); }
};

using gridtest::gridsFolder;
} // namespace

class grids_ui_Saver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // User id, mode and base folder belong to the whole program. Resetting them here and again
        // in TearDown keeps one test's settings out of the next.
        ResetLayoutUnit();
        // A layout left by an earlier test would otherwise be restored by the next form of the
        // same class.
        QDir(gridsFolder()).removeRecursively();
        MakeGoods(ds, 3);
    }
    void TearDown() override { ResetLayoutUnit(); }
    // Declared before src, which takes its address; members are destroyed in reverse order, so the
    // source goes before the data set.
    MemDataSet ds;
    DataSource src{nullptr, &ds};
};

// The caption contains a comma and the columns are reordered, so the file has to show both the
// escaping and the new order, and a second form has to read both back.
TEST_F(grids_ui_Saver, LayoutFileBytes)
{
    {
        DemoForm<TDemoForm> f(&src);
        FindGridColumn(f.grid, QStringLiteral("NAME"))->SetTitleCaption(u("Наим, ед"));
        // Turns ID, NAME, PRICE_IN, DT into NAME, ID, PRICE_IN, DT, so Column000 must be NAME and
        // Column002 PRICE_IN.
        f.grid->Columns().Move(1, 0);
        EXPECT_EQ(f.grid->Saver()->GetLayoutFileName(), gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"));
        f.close();
    }
    const QByteArray bytes = readAll(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));
    const QString text = Codepage::fromAnsi(bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Commas separate the fields within a line, so the one in the caption is stored as <COMMA>.
    // Ids, widths and font values depend on the machine and are matched only by shape.
    EXPECT_TRUE(QRegularExpression(u("^Column000= Field=NAME,ID=\\d+,Column=Наим<COMMA> ед,Width=\\d+,Visible=1,AlignMent=0,"
                                     "ReadOnly=0,Title_AlignMent=0,Font_Charset=\\d+,Font_Color=-?\\d+,Font_Size=\\d+,"
                                     "Font_Name=[^,]+,Font_Style_Bold=0,"))
                    .match(lines.value(0))
                    .hasMatch())
        << lines.value(0).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("CELLHeights=100")));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("Column002= Field=PRICE_IN,"))) << text.toStdString();
    EXPECT_TRUE(lines.value(2).contains(QStringLiteral(",ReadOnly=1,")));
    // No column was given a colour of its own, so none is stored. The leading comma keeps
    // Font_Color= from matching.
    EXPECT_FALSE(text.contains(QStringLiteral(",Color=")));
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("TitleFont_Style_StrikeOut=0")));

    // The same form class and grid name lead to the same file, so this grid starts with the layout
    // just saved.
    DemoForm<TDemoForm> again(&src);
    EXPECT_EQ(again.order(), (QStringList{"NAME", "ID", "PRICE_IN", "DT"}));
    EXPECT_EQ(FindGridColumn(again.grid, QStringLiteral("NAME"))->Title().Caption, u("Наим, ед"));
}

// Column numbers in the file are target positions, applied line by line; unknown fields are
// skipped but still use up their number. From ID, NAME, PRICE_IN, DT: PRICE_IN to 0 gives
// PRICE_IN, ID, NAME, DT; ID to 2 gives PRICE_IN, NAME, ID, DT; NAME to 4, past the last index 3,
// goes to the end and leaves PRICE_IN, ID, DT, NAME.
TEST_F(grids_ui_Saver, RestoreFromAHandWrittenFile)
{
    // a lone old-style file is taken under the new name first
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.grd"),
              Codepage::toAnsi(u("Column000= Field=PRICE_IN,ID=2,Column=Код,Width=77,Visible=1,AlignMent=1,ReadOnly=0,"
                                 "Title_AlignMent=2,Color=0\r\nColumn001= Field=GONE,ID=9,Width=5\r\n"
                                 "Column002= Field=ID,ID=0,Width=40,AlignMent=7\r\nColumn003= Field=PRICE_OUT\r\n"
                                 "Column004= Field=NAME,ID=1,Width=55\r\nStrippedRows=3\r\n")));
    int restored = 0;
    {
        auto form = std::make_unique<TDemoForm>();
        DemoForm<TDemoForm> f(&src, false);
        f.grid->AfterRestore = [&] { ++restored; };
        // Gives the grid a colour other than black, so a black column can only come from the
        // stored Color=0.
        f.grid->SetColor(clYellow);
        // Taken before Loaded(), because the design sets no width and the default is not a fixed
        // number.
        const int dtWidth = FindGridColumn(f.grid, QStringLiteral("DT"))->Width();
        f.grid->Loaded();
        EXPECT_FALSE(QFile::exists(gridsFolder() + QStringLiteral("TDemoForm.Grid.grd")));
        EXPECT_TRUE(QFile::exists(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini")));
        TzvColumn *code = FindGridColumn(f.grid, QStringLiteral("PRICE_IN"));
        EXPECT_EQ(code->Width(), 77);
        EXPECT_EQ(code->Title().Caption, u("Код"));
        EXPECT_EQ(code->Alignment(), taRightJustify);
        EXPECT_EQ(code->Title().Alignment, taCenter);
        EXPECT_EQ(code->Color(), TColor(0)); // Color=0 is black, not "not stored"
        EXPECT_TRUE(code->ReadOnly()); // read-only by design
        EXPECT_EQ(f.grid->StrippedRows(), 3);
        // The file holds AlignMent=7 for this column, outside the three alignment values 0 to 2;
        // the column ends up left-aligned.
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("ID"))->Alignment(), taLeftJustify);
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("DT"))->Width(), dtWidth); // not in the file: design kept
        // PRICE_IN at 0, ID at 2, NAME past the last column moves to the end
        EXPECT_EQ(f.order(), (QStringList{"PRICE_IN", "ID", "DT", "NAME"}));
        EXPECT_EQ(restored, 1);
    }

    // both present: the old one is deleted; the width-only mode keeps the order except past the end
    LastConvertedFolder.clear();
    // This text is no layout, so if it replaced the .ini the widths and order checked below would
    // not come out.
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.grd"), "junk");
    // In width-only mode DT takes width 33 but does not move to 0. ID has number 4 in a grid of
    // four columns, so it still goes to the end: NAME, PRICE_IN, DT, ID. Reading stops at
    // Color=abc, so neither NAME's 30 nor PRICE_IN's 99 is applied.
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"),
              "Column000= Field=DT,ID=3,Width=33\r\nColumn001= Field=A\r\nColumn002= Field=B\r\nColumn003= Field=C\r\n"
              "Column004= Field=ID,ID=0,Width=41\r\nColumn005= Field=NAME,ID=1,Width=30,Color=abc\r\n"
              "Column006= Field=PRICE_IN,Width=99\r\n");
    {
        DemoForm<TDemoForm> f(&src, false);
        // Has to be set before Loaded(), which does the restoring.
        f.grid->SetSaverWidthOnly(true);
        const int nameWidth = FindGridColumn(f.grid, QStringLiteral("NAME"))->Width();
        const int priceWidth = FindGridColumn(f.grid, QStringLiteral("PRICE_IN"))->Width();
        f.grid->Loaded();
        EXPECT_FALSE(QFile::exists(gridsFolder() + QStringLiteral("TDemoForm.Grid.grd")));
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("DT"))->Width(), 33);
        EXPECT_EQ(f.order(), (QStringList{"NAME", "PRICE_IN", "DT", "ID"})) << "ID past the end goes last";
        // the line with a colour that is no number ends the column part
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Width(), nameWidth);
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("PRICE_IN"))->Width(), priceWidth);
        // Switched off before the form goes, so that its destruction does not store this state.
        f.grid->SetSaverEnabled(false);
    }

    // an option that is no number raises out of the restore, the finishing steps still run
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"), "FixedCols=abc\r\n");
    {
        DemoForm<TDemoForm> f(&src, false);
        int after = 0;
        f.grid->AfterRestore = [&] { ++after; };
        // An outer layout bracket held by the test. The restore has to close its own bracket even
        // when it throws, or the StopLayout below would not bring the grid back to balance.
        f.grid->StartLayout();
        EXPECT_THROW(f.grid->Saver()->RestoreGrid(), EConvertError);
        EXPECT_EQ(after, 1);
        f.grid->StopLayout(); // balanced: the restore's own StopLayout ran
        f.grid->SetSaverEnabled(false);
    }
}

// A column the layout file keeps as inserted (the column editor's "Вставить") is shown when the
// layout is restored: the grid's model gets its column and the column its width, with the
// grid's fonts and options applied from the same file.
TEST_F(grids_ui_Saver, InsertedColumnOfTheFileIsShown)
{
    // The file asks for one point more than a plain widget's font, so applying it is a real font
    // change and not a no-op.
    const QFont font = QWidget().font();
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"),
              Codepage::toAnsi(u("Column000= Field=ID,ID=0,Width=40,Visible=1\r\nColumn001= Field=NAME,ID=1,Width=90,Visible=1\r\n"
                                 "Column002= Field=PRICE_IN,ID=2,Width=60,Visible=1\r\nColumn003= Field=DT,ID=3,Width=60,Visible=1\r\n"
                                 "Column004= Field=PRICE_OUT,ID=-1,Column=Цена прод.,Width=70,Visible=1,Inserted=1\r\n"
                                 "Font.Size=%1\r\nTitleFont.Size=%1\r\nAutoSizeColumns=0\r\n")
                                 .arg(font.pointSize() + 1)));
    DemoForm<TDemoForm> f(&src, false);
    f.form->resize(700, 300);
    // Shown before Loaded(), so the inserted column arrives in a view that is already live.
    f.form->show();
    f.grid->resize(680, 280);
    f.grid->Loaded();
    // Lets pending show, resize and layout events run before the view's widths are read.
    QCoreApplication::processEvents();
    // Fatal on mismatch, because the checks below use index 4.
    ASSERT_EQ(f.order(), (QStringList{"ID", "NAME", "PRICE_IN", "DT", "PRICE_OUT"}));
    // order() reads the column collection, this reads the Qt model; an inserted column has to be
    // in both.
    EXPECT_EQ(f.grid->model()->columnCount(), 5);
    EXPECT_EQ(f.grid->columnWidth(4), 70);
    // The inserted column is bound to its field as well: the first row shows its PRICE_OUT value.
    EXPECT_EQ(f.grid->DataModel()->DisplayText(0, 4), QStringLiteral("12"));
    EXPECT_EQ(f.grid->Columns()[4]->Title().Caption, u("Цена прод."));
    f.grid->SetSaverEnabled(false);
}

// Two forms shown in the main window's MDI area keep their layouts apart: the file is named
// after the grid's own form, not the main window that holds them.
TEST_F(grids_ui_Saver, FormsInTheMdiAreaNameTheirOwnFiles)
{
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    // Declared after main so that both are destroyed before it. Adding a form to the area gives it
    // a Qt parent, and if main went first it would delete forms that the unique_ptrs still own.
    DemoForm<TDemoForm> a(&src, false);
    DemoForm<TInInvoiceForm> b(&src, false);
    area->addSubWindow(a.form.get());
    area->addSubWindow(b.form.get());
    EXPECT_EQ(a.grid->Saver()->GetLayoutFileName(), gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"));
    EXPECT_EQ(b.grid->Saver()->GetLayoutFileName(), gridsFolder() + QStringLiteral("TInInvoiceForm.Grid.ini"));
    a.grid->SetSaverEnabled(false);
    b.grid->SetSaverEnabled(false);
}

// The name is built as form, grid, user id in brackets, a dot and the variant, then .ini. The
// folder in front depends on the mode and on LayoutBaseFolder.
TEST_F(grids_ui_Saver, NamesVariantsAndPerUserMode)
{
    DemoForm<TDemoForm> f(&src, false);
    TDBGridSaver *s = f.grid->Saver();
    applyGridSaverParams(1);
    EXPECT_EQ(s->GetLayoutFileName(), gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"));
    SetLayoutUserID(17);
    // The spaces are trimmed, so the variant adds ".2" after "(17)".
    s->SetThVariant(QStringLiteral(" 2 "));
    EXPECT_EQ(s->GetLayoutFileName(), gridsFolder() + QStringLiteral("TDemoForm.Grid(17).2.ini"));
    // Slashes in a variant become underscores while dots stay, so the result is still one file
    // name and not a path. The separating dot plus ".._.._evil" gives "..._.._evil".
    s->SetThVariant(QStringLiteral("../../evil"));
    EXPECT_EQ(s->GetLayoutFileName(), gridsFolder() + QStringLiteral("TDemoForm.Grid(17)..._.._evil.ini"));
    // In this mode the name is a catalogue key with a backslash, not a path on disk.
    applyGridSaverParams(3);
    EXPECT_EQ(s->GetLayoutFileName(), QStringLiteral("Grids\\TDemoForm.Grid(17)..._.._evil.ini"));
    // A base folder takes precedence even in mode 3, and the missing slash after it is added.
    LayoutBaseFolder = QStringLiteral("/x/grids");
    EXPECT_EQ(s->GetLayoutFileName(), QStringLiteral("/x/grids/TDemoForm.Grid(17)..._.._evil.ini"));
    f.grid->SetSaverEnabled(false);
}

// The local fixture's setup plus a file store over the test database, registered as the service
// that catalogue mode saves to.
class grids_ui_SaverDb : public DbTest
{
protected:
    void SetUp() override
    {
        // Must come first, since the store is registered over db().
        DbTest::SetUp();
        ResetLayoutUnit();
        QDir(gridsFolder()).removeRecursively();
        MakeGoods(ds, 3);
        store = DbFilesStore::Register(db());
    }
    void TearDown() override
    {
        // Taken out of the registry before the reference is dropped, and both before the base
        // class ends the database the store works on.
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        store.reset();
        ResetLayoutUnit();
        DbTest::TearDown();
    }
    MemDataSet ds;
    DataSource src{nullptr, &ds};
    std::shared_ptr<DbFilesStore> store;
};

// Follows a layout from a local file into the catalogue, then saves under a user id with variants
// and checks the stored names, bytes and packing.
TEST_F(grids_ui_SaverDb, LayoutsInTheCatalogue)
{
    // kept locally before the mode changed: loaded while the catalogue has none
    writeFile(gridsFolder() + QStringLiteral("TInInvoiceForm.Grid.ini"), "Column000= Field=DT,ID=3,Width=31\r\n");
    applyGridSaverParams(3);
    {
        DemoForm<TInInvoiceForm> f(&src);
        EXPECT_EQ(f.grid->Saver()->GetLayoutFileName(), QStringLiteral("Grids\\TInInvoiceForm.Grid.ini"));
        EXPECT_EQ(f.order().first(), QStringLiteral("DT"));
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("DT"))->Width(), 31);
        f.close();
    }
    // The local layout was only read; closing the form is what put it into the catalogue.
    EXPECT_TRUE(store->DBFileExists(QStringLiteral("Grids\\TInInvoiceForm.Grid.ini")));

    SetLayoutUserID(17);
    {
        DemoForm<TInInvoiceForm> f(&src);
        // Set after the constructor has already restored, so the variant affects only the name the
        // layout is saved under on close.
        f.grid->Saver()->SetThVariant(QStringLiteral("2"));
        FindGridColumn(f.grid, QStringLiteral("NAME"))->SetTitleCaption(u("Наименование"));
        f.close();
    }
    {
        DemoForm<TInInvoiceForm> f(&src);
        f.grid->Saver()->SetThVariant(QStringLiteral("../../evil"));
        f.close();
    }
    StringList names;
    store->DBFileList(QString(), names);
    // There is no plain "(17).ini" because both forms got a variant before closing. The list comes
    // in character order: "(" sorts before ".", and "." before "2".
    EXPECT_EQ(names.toQStringList().join(QLatin1Char(';')).toStdString(),
              (QStringList{"Grids\\TInInvoiceForm.Grid(17)..._.._evil.ini", "Grids\\TInInvoiceForm.Grid(17).2.ini",
                           "Grids\\TInInvoiceForm.Grid.ini"})
                  .join(QLatin1Char(';'))
                  .toStdString());
    // Read from the table directly, past the store, to get the bytes as they are kept.
    const QByteArray blob = uib::UIBQueryValueDB(QStringLiteral("select filedata from db_files where filename = ?"),
                                                 {QStringLiteral("Grids\\TInInvoiceForm.Grid(17).2.ini")}, db())
                                .toBytes();
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select packed_type from db_files where filename = ?"),
                                   {QStringLiteral("Grids\\TInInvoiceForm.Grid(17).2.ini")}, db())
                  .toInt(),
              2);
    QTemporaryDir tmp;
    writeFile(tmp.filePath(QStringLiteral("b")), blob);
    // Unpacks the blob with an independent zlib, so the stored format is checked apart from the
    // program's own unpacking. If python3 cannot run, the text is empty and the checks below fail.
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                         QStringLiteral("import sys,zlib;sys.stdout.write(zlib.decompress(open(sys.argv[1],"
                                                        "'rb').read()).decode('cp1251'))"),
                                         tmp.filePath(QStringLiteral("b"))});
    py.waitForFinished(30000);
    const QString text = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u(",Column=Наименование,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CELLHeights=100\r\n")));
    // In catalogue mode no local copy is written beside the stored one.
    EXPECT_FALSE(QDir(gridsFolder()).exists(QStringLiteral("TInInvoiceForm.Grid(17).2.ini")));
}

// Each of the three lines in the layout file disagrees with the program-wide value, so the result
// shows which side won: style 0 over 2, rows 2 over 5, but the file's 255 over a program-wide
// clNone.
TEST_F(grids_ui_Saver, ProgramWideLookOverridesTheLayout)
{
    MemIniFile ini;
    ini.WriteString(QStringLiteral("GRIDS"), QStringLiteral("IsGlobalDrawingStyle"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("GRIDS"), QStringLiteral("GlobalDrawingStyle"), QStringLiteral("0"));
    ini.WriteString(QStringLiteral("GRIDS"), QStringLiteral("GlobalStrippedRows"), QStringLiteral("2"));
    ini.WriteString(QStringLiteral("GRIDS"), QStringLiteral("GlobalFixedColor"), QString::number(clNone));
    // the way the local settings read it when they load
    InstallGlobalGridSettingsLoader();
    RunGlobalGridSettingsLoader(ini);
    EXPECT_TRUE(GridLook().IsGlobalDrawingStyle);
    writeFile(gridsFolder() + QStringLiteral("TDemoForm.Grid.ini"), "StrippedRows=5\r\nDrawingStyle=2\r\nFixedColor=255\r\n");
    DemoForm<TDemoForm> f(&src);
    EXPECT_EQ(f.grid->DrawingStyle(), gdsClassic);
    EXPECT_EQ(f.grid->StrippedRows(), 2);
    EXPECT_EQ(f.grid->FixedColor(), 255); // a colour of 1FFFFFFF overrides nothing

    TDBGridSaver *s = f.grid->Saver();
    s->SetOptionValue(QStringLiteral("DrawingStyle"), 2);
    EXPECT_EQ(f.grid->DrawingStyle(), gdsGradient); // applied …
    EXPECT_EQ(s->Values()->Values(QStringLiteral("DrawingStyle")), QStringLiteral("2")); // … the old line stays
    // No program-wide value covers this option, so its line is written.
    s->SetOptionValue(QStringLiteral("Indicator"), 0);
    EXPECT_EQ(s->Values()->Values(QStringLiteral("Indicator")), QStringLiteral("0"));
    // A negative value leaves no line at all, rather than a line with -3.
    s->SetOptionValue(QStringLiteral("FixedCols"), -3);
    EXPECT_EQ(s->Values()->IndexOfName(QStringLiteral("FixedCols")), -1);
    // The line is found under a different letter case, so names are compared without regard to
    // case. The colour is stored in decimal: 0x00FF00 becomes 65280.
    s->SetOptionValue(QStringLiteral("StrippedColor"), 0x00FF00);
    EXPECT_EQ(s->Values()->Values(QStringLiteral("Strippedcolor")), QString::number(0x00FF00));
    f.grid->SetSaverEnabled(false);

    MemIniFile out;
    SaveGlobalGridSettings(out);
    StringList keys;
    out.ReadSection(QStringLiteral("GRIDS"), keys);
    EXPECT_EQ(keys.Count(), 17);
    EXPECT_EQ(out.ReadString(QStringLiteral("GRIDS"), QStringLiteral("GlobalStrippedRows"), QString()), QStringLiteral("2"));
    // Never set above, yet still written, with clNone standing for "no override".
    EXPECT_EQ(out.ReadString(QStringLiteral("GRIDS"), QStringLiteral("GlobalLineColor"), QString()), QString::number(clNone));

    // getters without a grid
    TDBGridSaver lone;
    // With no grid attached the getters have to answer with fixed defaults instead of asking the
    // grid.
    EXPECT_EQ(lone.OptionValue(QStringLiteral("FixedCols")), -1);
    EXPECT_EQ(lone.OptionValue(QStringLiteral("MaxColumnWidth")), 10000);
    EXPECT_EQ(lone.OptionValue(QStringLiteral("StrippedColor")), 0xFFFFFF);
    EXPECT_EQ(lone.OptionValue(QStringLiteral("ColMoving")), 1);
}

TEST_F(grids_ui_Saver, SetDefaultForgetsTheLayoutAndStopsSaving)
{
    {
        DemoForm<TDemoForm> f(&src);
        f.close();
    }
    const QString file = gridsFolder() + QStringLiteral("TDemoForm.Grid.ini");
    // Makes the later checks meaningful: the file has to exist before SetDefault() can be seen to
    // delete it.
    ASSERT_TRUE(QFile::exists(file));
    {
        DemoForm<TDemoForm> f(&src);
        // Deletes the file at once and also keeps this saver from writing on close, or the file
        // would be back after the block.
        f.grid->Saver()->SetDefault();
        EXPECT_FALSE(QFile::exists(file));
        f.close();
    }
    EXPECT_FALSE(QFile::exists(file));
    // explicit files: a bare name lands in the local Grids folder
    {
        DemoForm<TDemoForm> f(&src);
        FindGridColumn(f.grid, QStringLiteral("ID"))->SetWidth(12);
        // The extension is replaced, so "mine.txt" here and "mine" below both mean mine.ini. Width
        // 12 is saved, changed to 50 and has to come back as 12.
        f.grid->Saver()->SaveGridToFile(QStringLiteral("mine.txt"));
        EXPECT_TRUE(QFile::exists(gridsFolder() + QStringLiteral("mine.ini")));
        FindGridColumn(f.grid, QStringLiteral("ID"))->SetWidth(50);
        f.grid->Saver()->RestoreGridFromFile(QStringLiteral("mine"));
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("ID"))->Width(), 12);
        f.grid->SetSaverEnabled(false);
    }
}

TEST_F(grids_ui_Saver, EditorItemOnlyWhenAllowed)
{
    {
        DemoForm<TDemoForm> f(&src);
        QStringList texts;
        for (QAction *a : f.grid->PopupMenu()->actions())
            texts << a->text();
        EXPECT_EQ(texts.last(), u("Редактор таблицы"));
        EXPECT_EQ(f.grid->PopupMenu()->actions().last()->property(HelpContextProperty).toInt(), 10000);
        f.grid->SetSaverEnabled(false);
    }
    // The flag is global and is set between the two forms, so only the second grid builds its menu
    // without the editor item.
    GridEditorAllowed = false;
    {
        DemoForm<TDemoForm> f(&src);
        for (QAction *a : f.grid->PopupMenu()->actions())
            EXPECT_NE(a->text(), u("Редактор таблицы"));
        f.grid->SetSaverEnabled(false);
    }
}

namespace {
// The designed columns of the versioned grid: field, title, width, visible.
struct Designed
{
    const char *field;
    const char *title;
    int width;
    bool visible;
};
// PRICE_OUT at the front and the hidden PRICE_IN after NAME are the two columns the former layout
// lacks, which covers insertion both at the start and behind another column.
const Designed kDesign[] = {{"PRICE_OUT", "Цена прод.", 70, true},
                            {"ID", "Код", 50, true},
                            {"NAME", "Наименование", 200, true},
                            {"PRICE_IN", "Цена", 80, false},
                            {"DT", "Дата", 90, true}};

// Like DemoForm but with fixed widths, visibility and a design version. It has no close(): leaving
// the scope destroys the form and saves the layout.
struct VersionedForm
{
    std::unique_ptr<TDemoForm> form = std::make_unique<TDemoForm>();
    TzvDBGrid *grid;
    VersionedForm(DataSource *src, int version)
    {
        grid = new TzvDBGrid(form.get());
        grid->setObjectName(QStringLiteral("Grid"));
        for (const Designed &d : kDesign) {
            TzvColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(d.field));
            c->SetTitleCaption(QString::fromUtf8(d.title));
            c->SetWidth(d.width);
            c->SetVisible(d.visible);
        }
        grid->SetDataSource(src);
        // Has to precede Loaded(), where the version is compared with the one in the file.
        grid->Saver()->SetDesignVersion(version);
        grid->Loaded();
    }
    // "FIELD title width visible" per column, in order.
    QStringList columns() const
    {
        QStringList out;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            const TzvColumn *c = grid->Columns()[i];
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(c->FieldName(), c->Title().Caption)
                       .arg(c->Width())
                       .arg(c->Visible() ? 1 : 0);
        }
        return out;
    }
};

// A layout without a version line. Its titles for ID and NAME differ from the design, so it shows
// whether the file or the design supplied them.
const QByteArray kFormerLayout = Codepage::toAnsi(
    gridtest::u("Column000= Field=ID,ID=1,Column=Номер,Width=40,Visible=1\r\n"
                "Column001= Field=DT,ID=4,Column=Дата,Width=33,Visible=0\r\n"
                "Column002= Field=NAME,ID=2,Column=Наим,Width=55,Visible=1\r\n"
                "StrippedRows=3\r\n"));
} // namespace

// The stored order is ID, DT, NAME. PRICE_OUT has no designed column before it and goes to the
// front; PRICE_IN follows NAME in the design and goes behind it, giving PRICE_OUT, ID, DT, NAME,
// PRICE_IN.
TEST_F(grids_ui_Saver, LayoutVersionStepBringsAFormerLayoutUpToTheDesign)
{
    const QString file = gridsFolder() + QStringLiteral("TDemoForm.Grid.ini");
    writeFile(file, kFormerLayout);
    const QStringList upgraded{u("PRICE_OUT Цена прод. 70 1"), u("ID Код 40 1"), u("DT Дата 33 0"),
                               u("NAME Наименование 55 1"), u("PRICE_IN Цена 80 0")};
    {
        VersionedForm f(&src, 1);
        // stored columns keep order, width and visibility; missing designed ones come in after
        // the designed column before them (the first one at the front), titles are the design's
        EXPECT_EQ(f.columns(), upgraded);
        EXPECT_EQ(f.grid->StrippedRows(), 3);
        // stored at once, before the window goes
        const QString stored = Codepage::fromAnsi(readAll(file));
        EXPECT_TRUE(stored.contains(QStringLiteral("\r\nLayoutVersion=1\r\n"))) << stored.toStdString();
        EXPECT_TRUE(stored.startsWith(QStringLiteral("Column000= Field=PRICE_OUT,"))) << stored.toStdString();
    }
    // Read after the form is gone, so it includes the save on close and not just the one made
    // during the upgrade.
    const QByteArray afterFirst = readAll(file);
    {
        VersionedForm f(&src, 1);
        EXPECT_EQ(f.columns(), upgraded);
    }
    EXPECT_EQ(readAll(file), afterFirst) << "a second opening changes nothing";

    // a title changed under the new version is the user's and stays
    {
        VersionedForm f(&src, 1);
        FindGridColumn(f.grid, QStringLiteral("NAME"))->SetTitleCaption(u("Товар"));
    }
    {
        VersionedForm f(&src, 1);
        EXPECT_EQ(FindGridColumn(f.grid, QStringLiteral("NAME"))->Title().Caption, u("Товар"));
    }

    // a grid asking for no version restores the same file exactly as before and writes no version
    writeFile(file, kFormerLayout);
    {
        // Here the plain position rule applies. From PRICE_OUT, ID, NAME, PRICE_IN, DT, moving ID
        // to 0, DT to 1 and NAME to 2 leaves the two columns missing from the file at the end.
        // Titles come from the file, such as "Номер".
        VersionedForm f(&src, 0);
        EXPECT_EQ(f.columns(), (QStringList{u("ID Номер 40 1"), u("DT Дата 33 0"), u("NAME Наим 55 1"),
                                            u("PRICE_OUT Цена прод. 70 1"), u("PRICE_IN Цена 80 0")}));
    }
    EXPECT_FALSE(readAll(file).contains("LayoutVersion"));

    // no stored layout: the design shows and the version is stored with the first layout
    QFile::remove(file);
    {
        VersionedForm f(&src, 2);
        EXPECT_EQ(f.columns().value(2), u("NAME Наименование 200 1"));
    }
    // Checked after the form has closed. The leading \r\n means the version line follows other
    // lines of the layout.
    EXPECT_TRUE(readAll(file).contains("\r\nLayoutVersion=2\r\n"));
}

#include "GridSaverTest.moc"
