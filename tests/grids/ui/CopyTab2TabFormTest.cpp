// The mapping dialog of the table copy and the import dialog, driven by object names.
#include "Codepage.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "ScreenFit.h"
#include "ui/ReadTableUnit.h"
#include "RecordingUiPort.h"
#include "zvCopyTable2TableUnit.h"

#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include "Tab2TabVariants.h"
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Defines a 40-character string field for each name, creates the dataset from those definitions,
// then appends the rows. Values go in by position, so a row must not be longer than the list of
// names; a shorter one leaves its last fields unset. With no rows the dataset has only its
// structure.
void cfFill(MemDataSet &ds, const QStringList &names, const std::vector<QStringList> &rows)
{
    for (const QString &n : names)
        ds.GetFieldDefs().Add(n, ftString, 40);
    ds.CreateDataSet();
    for (const QStringList &r : rows) {
        ds.Append();
        for (int i = 0; i < r.size(); ++i)
            ds.Fields(i)->SetAsString(r[i]);
        ds.Post();
    }
}

// Reads column 1 of each row from top to bottom. A cell without an item counts as an empty string,
// so an unmapped row compares equal to "" whether or not the table made an item for it.
QStringList cfMapped(QTableWidget *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, 1) ? g->item(r, 1)->text() : QString());
    return out;
}

// Does nothing unless VEX_SCREENSHOT_DIR is set. When it is, the directory must already exist,
// because saving does not create it and a failed save fails the test.
void cfSave(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
    }
}

// Two field pairs differ only in case (code/CODE, Name/NAME), while CITY and PRICE have no
// partner. The second source record has an empty Name and two records share a CITY, which the memo
// and filter checks rely on. The destination starts with no records.
class grids_ui_CopyForm : public ::testing::Test
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> old;
    MemDataSet src, dst;
    void SetUp() override
    {
        UsePrivateProgramFolder();
        SetProcessFormatSettings(RussianFormatSettings());
        // SetUiPort hands back the port it replaces; TearDown puts that one back so the recording
        // port does not stay installed for later tests.
        old = SetUiPort(port);
        cfFill(src, {"code", "Name", "CITY"}, {{"1", "Йод", "Омск"}, {"2", "", "Томск"}, {"3", "Бинт", "Омск"}});
        cfFill(dst, {"CODE", "NAME", "PRICE"}, {});
    }
    void TearDown() override { SetUiPort(old); }
};
} // namespace

TEST_F(grids_ui_CopyForm, DropsEqualNamesTheFilterAndClearing)
{
    TCopyTab2TabModel model(&src);
    model.SetDestination(&dst, nullptr);
    TCopyTab2TabForm form(model);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Копирование таблиц  (<--)"));
    auto *dest = form.findChild<QTableWidget *>("GridDestination");
    ASSERT_TRUE(dest);
    form.show();
    // The table has to be laid out before rowViewportPosition can give a real drop point.
    QApplication::processEvents();

    // a source name dropped on the third destination row maps it
    const QPixmap image = form.BeginDrag("Name");
    // Three source records give two lines, because the empty Name of the second is left out.
    EXPECT_EQ(form.findChild<QPlainTextEdit *>("Memo")->toPlainText(), QStringLiteral("Йод\nБинт"));
    const QFontMetrics fm(form.GridSource->font());
    EXPECT_EQ(image.width(), fm.horizontalAdvance("Name") + 26);
    EXPECT_EQ(image.height(), fm.height() + 6);
    QMimeData mime;
    mime.setText("Name");
    // Two pixels below the top edge of row index 2, which is inside the third row, PRICE.
    const QPoint at(10, dest->rowViewportPosition(2) + 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Qt delivers drag events of a scrolling widget to its viewport, so both events are sent there
    // and the point is in viewport coordinates.
    QApplication::sendEvent(dest->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dest->viewport(), &drop);
    EXPECT_EQ(cfMapped(dest), (QStringList{"", "", "Name"}));
    EXPECT_EQ(dest->currentRow(), 2);
    cfSave(&form, "copy_tab2tab.png");

    // equal names whatever their case
    form.findChild<QPushButton *>("BtnFindEqual")->click();
    // The search fills CODE and NAME and leaves PRICE with its dropped mapping, as no source name
    // equals it. "Name" now feeds two destination fields, which is allowed.
    EXPECT_EQ(cfMapped(dest), (QStringList{"code", "Name", "Name"}));
    // The model changes with the grid and keeps the source's spelling, "code" and not "CODE".
    EXPECT_EQ(model.Rows[0].Loaded, "code");

    // the filter's value list holds the distinct values, and a value filters the source
    auto *fname = form.findChild<QComboBox *>("EditFilterName");
    auto *fvalue = form.findChild<QComboBox *>("EditFilterValue");
    // Choosing the field fills the value list: Омск, Томск, Омск become an empty line and two
    // values.
    fname->setCurrentText("CITY");
    QStringList values;
    for (int i = 0; i < fvalue->count(); ++i)
        values << fvalue->itemText(i);
    EXPECT_EQ(values, (QStringList{"", "Омск", "Томск"}));
    fvalue->setCurrentText("Омск");
    // The filter works on the source dataset itself, so its record count drops from 3 to 2.
    EXPECT_EQ(src.RecordCount(), 2);
    fvalue->setCurrentIndex(0);
    EXPECT_EQ(src.RecordCount(), 3);

    form.findChild<QAction *>("NClearAll")->trigger();
    EXPECT_EQ(cfMapped(dest), (QStringList{"", "", ""}));
}

TEST_F(grids_ui_CopyForm, CopyThroughTheDialogAndThePlaceDialog)
{
    InstallCopyTab2TabDialogs();
    bool placeAsked = false;
    // CopyTab2Tab blocks in a modal dialog, so the user's steps are queued beforehand and run
    // inside that dialog's event loop, where activeModalWidget finds it.
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TCopyTab2TabForm *>(QApplication::activeModalWidget());
        ASSERT_TRUE(f);
        f->findChild<QPushButton *>("BtnFindEqual")->click();
        f->EditVarName->setEditText("новый");
        // Queued before the click on SpeedButtonSetVar, since that click opens the place dialog
        // and returns only after it closes. The click on BtnOk then finishes the outer dialog.
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<TzvTable2TableConfirmDirTypeForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(p);
            placeAsked = true;
            EXPECT_FALSE(p->CheckDBGlobal->isEnabled());
            p->CheckLocal->setChecked(true);
            p->BtnOk->click();
        });
        f->findChild<QToolButton *>("SpeedButtonSetVar")->click();
        f->findChild<QPushButton *>("BtnOk")->click();
    });
    QString variant;
    ASSERT_TRUE(CopyTab2Tab(&src, &dst, nullptr, true, variant));
    // The dialog handlers are global, so both are taken off again once the copy has run.
    SetCopyTab2TabDialog(nullptr);
    SetTab2TabPlaceDialog(nullptr);
    // Shows that the inner lambda ran to its checks; had the place dialog not been the active one,
    // they would be missing.
    EXPECT_TRUE(placeAsked);
    EXPECT_EQ(variant, QStringLiteral("новый"));
    EXPECT_EQ(dst.RecordCount(), 3);
    StringList lines;
    ASSERT_TRUE(ReadTab2TabVariant(&lines, "новый"));
    // The stored variant is keyed by destination field with the source field as value: NAME=Name.
    EXPECT_EQ(lines.Values("NAME"), "Name");
    DeleteTab2TabVariant("новый");
}

TEST_F(grids_ui_CopyForm, TheImportDialogPreviewsACsvFile)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("prices.csv");
    {
        // The block closes the file, so its bytes are on disk before the dialog reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codepage::fromUnicode(QStringLiteral("КОД;НАЗВАНИЕ;ЦЕНА\r\n1;Аспирин;12,50\r\n2;Бинт;30\r\n"),
                                      Codepage::Cp1251));
    }
    TReadTableForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Прием файла"));
    // Setting the name is enough to make the dialog inspect the file: the checks below expect the
    // reader, the separator and the header line to be found without further input.
    form.EditFileName->setText(csv);
    EXPECT_EQ(form.EditDriver->currentData().toInt(), 5);
    EXPECT_EQ(form.EditSymb->currentText(), ";");
    EXPECT_FALSE(form.CheckTab->isChecked());
    EXPECT_FALSE(form.CheckNoHeader->isChecked());
    EXPECT_TRUE(form.BtnOpen->isEnabled());
    // The preview shows the Cp1251 bytes decoded, with CRLF turned into a single line break.
    EXPECT_TRUE(form.stPreview->toPlainText().startsWith(QStringLiteral("КОД;НАЗВАНИЕ;ЦЕНА\n1;Аспирин")));
    // The form may not have been shown, and isVisible would then be false for both panels;
    // isVisibleTo asks whether a panel would appear with the form.
    EXPECT_TRUE(form.findChild<QWidget *>("PanelTXT")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QWidget *>("PanelDBF")->isVisibleTo(&form));
    cfSave(&form, "read_table.png");
    form.BtnOpen->click();
    ASSERT_TRUE(form.Table.Active());
    // Three lines in the file, the first taken as field names, leave two records.
    EXPECT_EQ(form.Table.RecordCount(), 2);
    EXPECT_EQ(form.Table.FieldByName(QStringLiteral("НАЗВАНИЕ"))->AsString(), QStringLiteral("Аспирин"));
    // a missing file disables the buttons
    form.EditFileName->setText(dir.filePath("none.csv"));
    EXPECT_FALSE(form.BtnOpen->isEnabled());
    EXPECT_FALSE(form.BtnOk->isEnabled());
}

// The readers the import dialog (the price loader's file wizard) offers are those that read here:
// no engine of another system (BDE, ADO, OLE) is named, each reader is offered once, and a stored
// driver number of such an engine shows the reader that reads its files.
TEST_F(grids_ui_CopyForm, TheImportDialogOffersOnlyReadersThatWorkHere)
{
    TReadTableForm form;
    QSet<int> drivers;
    for (int i = 0; i < form.EditDriver->count(); ++i) {
        const QString caption = form.EditDriver->itemText(i);
        SCOPED_TRACE(caption.toStdString());
        for (const char *engine : {"BDE", "ADO", "OLE"})
            EXPECT_FALSE(caption.contains(QLatin1String(engine)));
        // The range а-я does not contain ё, so it is named separately.
        EXPECT_TRUE(caption.contains(QRegularExpression(QStringLiteral("[а-яё]{4}")))) << "a Russian caption";
        EXPECT_FALSE(drivers.contains(form.EditDriver->itemData(i).toInt())) << "offered once";
        drivers.insert(form.EditDriver->itemData(i).toInt());
    }
    EXPECT_EQ(drivers, (QSet<int>{0, 1, 5, 7, 10}));
    const struct
    {
        // For example, stored 3 selects the entry with number 10, and Params() then returns 10, so
        // the old number is not carried on. Numbers that are offered, such as 1, stay as they are.
        int stored, shown;
    } cases[] = {{2, 10}, {3, 10}, {6, 10}, {10, 10}, {8, 7}, {9, 7}, {4, 5}, {1, 1}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        TReadTableParams p;
        p.Driver = c.stored;
        form.SetParams(p);
        EXPECT_EQ(form.EditDriver->currentData().toInt(), c.shown);
        EXPECT_EQ(form.Params().Driver, c.shown);
    }
    // A DBF file chosen picks the DBF reader with its code-page panel.
    QTemporaryDir dir;
    const QString dbf = dir.filePath("price.dbf");
    {
        QFile f(dbf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is no DBF content, so the reader can only be picked by the file name.
        f.write("x");
    }
    form.SetParams(TReadTableParams{});
    form.EditFileName->setText(dbf);
    EXPECT_EQ(form.EditDriver->currentData().toInt(), 10);
    EXPECT_TRUE(form.findChild<QWidget *>("PanelDBF")->isVisibleTo(&form));
}

// The mapping dialog of a table copy opens within the screen with every control in view (ctest
// runs this again on screens of 1280×800 and 1600×1000).
TEST_F(grids_ui_CopyForm, FitsTheScreen)
{
    TCopyTab2TabModel model(&src);
    model.SetDestination(&dst, nullptr);
    TCopyTab2TabForm form(model);
    form.show();
    QApplication::processEvents();
    const QStringList faults = vex::test::OutsideTheScreen(&form);
    EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&form).toStdString() << "\n" << faults.join(u'\n').toStdString();
}

// A mapping chosen in the mapping cell from the list of source fields by the keyboard (each
// choice taken at once), and taken back by choosing the empty line.
TEST_F(grids_ui_CopyForm, AMappingIsChosenInItsCell)
{
    TCopyTab2TabModel model(&src);
    model.SetDestination(&dst, nullptr);
    TCopyTab2TabForm form(model);
    auto *dest = form.findChild<QTableWidget *>("GridDestination");
    ASSERT_TRUE(dest);
    form.show();
    QApplication::processEvents();
    // Row 1, column 1 is the mapping cell of NAME.
    const QModelIndex cell = dest->model()->index(1, 1);
    const struct
    {
        // Each step opens the editor on the mapping left by the one before: Down goes from the
        // empty line to code, the next Down from code to Name, and Home returns to the empty line.
        Qt::Key Key;
        const char *Mapped;
    } steps[] = {{Qt::Key_Down, "code"}, {Qt::Key_Down, "Name"}, {Qt::Key_Home, ""}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Mapped);
        // Removes the previous step's editor if it is still waiting for deletion; processEvents
        // alone may leave it, and findChild could then return the old box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dest->setFocus();
        dest->setCurrentIndex(cell);
        QTest::keyClick(dest, Qt::Key_F2);
        auto *box = dest->findChild<QComboBox *>("EditSourceField");
        ASSERT_NE(box, nullptr);
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        EXPECT_EQ(offered, (QStringList{"", "code", "Name", "CITY"}));
        QTest::keyClick(box, step.Key);
        // Checked while the editor is still open: the key alone must have changed the model,
        // without Enter or a loss of focus.
        EXPECT_EQ(model.Rows[1].Source, QString::fromLatin1(step.Mapped));
        EXPECT_EQ(cfMapped(dest), (QStringList{"", QString::fromLatin1(step.Mapped), ""}));
        QApplication::processEvents();
    }
}
