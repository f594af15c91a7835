// The counting workplace offscreen: the columns and the totals panel of a counted sheet, the
// filters, typed counts through the cell dialog, scanning through the window's receiver, the
// marks window, the export scripts and the barcode-list import; pictures of the counted
// pharmacy sheet and of the marks window for a person to look at (build/screenshots, or
// VEX_SCREENSHOT_DIR).
#include "../CountingFixture.h"

#include "Codepage.h"
#include "GetBadBCUnit.h"
#include "GetInventarQuantityUnit.h"
#include "GetParamSaveBarCodeUnit.h"
#include "GetValStringForm.h"
#include "InventarSettings.h"
#include "InventarMarksUnit.h"
#include "InventarUnit.h"
#include "InventoryMarks.h"
#include "LotPicker.h"
#include "p2RefGoodsUnit.h"
#include "ScannerReceiver.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "SelectInventoryUnit.h"
#include "../StockSeed.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

// Opens the counting window on the fixture's sheet and checks each step both on screen and in the
// database. A test first puts its rows on the sheet, then openWindow() stores the sheet's id and
// builds the window, and clicks, keys or scanned codes change the counts that counted() reads
// back. Dialogs the window would run go through one replaceable static function, which notes the
// dialog's class and passes it to the test's onDialog handler. That function is shared by the
// whole process, so it is saved before a test and put back after it.
class stock_CountingWindow : public CountingTest
{
protected:
    void SetUp() override
    {
        CountingTest::SetUp();
        // Settings kept from an earlier run could change the filters or columns the tests rely on,
        // so both windows start without any.
        GetAppIniFile()->EraseSection(QStringLiteral("TInventarForm"));
        GetAppIniFile()->EraseSection(QStringLiteral("TGetParamSaveBarCodeForm"));
        FSavedExecDialog = TInventarForm::ExecDialog();
        // Dialogs without a handler are cancelled; the selection chooses the sheet shown.
        TInventarForm::ExecDialog() = [this](QDialog *d) {
            // Noted before any decision is made, so a test can check that a dialog came up even if
            // it was cancelled.
            dialogs << QString::fromLatin1(d->metaObject()->className());
            // The sheet selection is refused before onDialog is asked, so a test's handler need
            // not deal with it. The sheet then comes from the ID that openWindow() stored.
            if (auto *s = qobject_cast<TSelectInventoryForm *>(d)) {
                Q_UNUSED(s);
                return int(QDialog::Rejected);
            }
            if (onDialog)
                return onDialog(d);
            // The dialog is closed without being run, so no test hangs waiting for a user.
            d->reject();
            return int(QDialog::Rejected);
        };
    }
    // The replacement holds a pointer to this test object, which is gone once the test ends, so
    // the former function must be back by then.
    void TearDown() override
    {
        TInventarForm::ExecDialog() = FSavedExecDialog;
        CountingTest::TearDown();
    }
    std::unique_ptr<TInventarForm> openWindow()
    {
        // The window reads the ID while it is being built, so it has to be written first. The
        // caller owns the returned window, and the fixed size keeps the pictures comparable.
        GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), sheetId);
        auto f = std::make_unique<TInventarForm>();
        f->PageControl->setCurrentWidget(f->TabData);
        f->resize(1280, 720);
        f->show();
        return f;
    }
    // Finds the column by its field, so tests do not depend on the order of columns. The case of
    // letters is ignored, and -1 means that no column shows the field.
    int columnOf(TInventarForm &f, const QString &field)
    {
        for (int i = 0; i < f.Grid->Columns().Count(); ++i)
            if (f.Grid->Columns()[i]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    static QString pictureDir()
    {
        // The directory from the environment wins; without it the pictures go to screenshots under
        // the current directory. The path is created if missing.
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        return dir;
    }
    QStringList dialogs;
    // Answers a dialog in place of the user by filling its fields and returning the result code.
    // While it is empty, dialogs are cancelled.
    std::function<int(QDialog *)> onDialog;
    std::function<int(QDialog *)> FSavedExecDialog;
};

TEST_F(stock_CountingWindow, ACountedPharmacySheetWithItsTotals)
{
    const qint64 pharmacy = id(QStringLiteral("insert into orgs (name, code, is_storage) values ('Аптека «Здоровье» на Садовой', 'A3', 1) returning id"));
    MakePharmacyStock(db(), pharmacy, 6, 8, 40);
    // The procedure that generates the rows gets just the sheet's id, so the sheet must belong to
    // the new pharmacy before it is called.
    exec(QStringLiteral("update inventories set id_storage = :p where id = :id"), {Variant(pharmacy), Variant(sheetId)});
    exec(QStringLiteral("execute block (s bigint = ?) as begin update inventories set create_empty = 0 where id = :s; end"), {Variant(sheetId)});
    exec(QStringLiteral("execute procedure generate_inventory_rows(:id)"), {Variant(sheetId)});
    // Counted: every row but a few; one in three short by one, one in seven with a surplus.
    exec(QStringLiteral("update inventories_rows set balance_real = balance + iif(mod(id, 7) = 0, 1, iif(mod(id, 3) = 0, -1, 0)), "
                        "balance_real_dnmr = balance_dnmr where id_inventories = :s and mod(id, 11) <> 0"),
         {Variant(sheetId)});
    auto f = openWindow();
    ASSERT_TRUE(f->Sheet().IsOpened());
    EXPECT_EQ(f->Grid->Columns().Count(), 43);
    const InventoryTotals t = f->Sheet().Totals();
    TAppIniFile &ini = *GetAppIniFile();
    // The expected text goes through the same formatter as the panel, so the check does not depend
    // on how money is written.
    EXPECT_EQ(f->LabelBook->text(), ini.MyCurrToStr(Currency::fromDouble(t.BookOut)) + QStringLiteral(" / ") +
                                        ini.MyCurrToStr(Currency::fromDouble(t.BookSup)));
    // Both differences must occur. Row id 14 is one over and id 9 one short; id 21 is over as
    // well, since 7 is tested before 3; id 22 is left uncounted.
    EXPECT_GT(t.MinusOut, 0);
    EXPECT_GT(t.PlusOut, 0);
    EXPECT_TRUE(f->ButtonImport->isEnabled());
    EXPECT_FALSE(f->ActionImportFull->isEnabled());
    EXPECT_TRUE(f->ActionDoNaklad->isEnabled()) << "the right allows it";

    // A surplus row reads "Изл." in "Расход дополнительно".
    bool surplus = false;
    // The walk leaves the cursor at the end, so it is moved back to the first row before the
    // picture.
    for (f->Sheet().Table.First(); !f->Sheet().Table.Eof(); f->Sheet().Table.Next())
        surplus = surplus || f->Sheet().Table.FieldByName(QStringLiteral("QUANTTIY_ADV_STRING"))->AsString().startsWith(QStringLiteral("Изл."));
    EXPECT_TRUE(surplus);
    f->Sheet().Table.First();
    QApplication::processEvents();
    const QString file = QDir(pictureDir()).filePath(QStringLiteral("inventar_form_counted.png"));
    ASSERT_TRUE(f->grab().save(file));

    // With the automatic totals off, changes leave the panel until the refresh button.
    f->ButtonAutoSumma->setChecked(false);
    const QString before = f->LabelMinus->text();
    // The change goes straight to the database, behind the window's back. With zero counted
    // everywhere the shortage grows, so the label must differ once the totals are taken again.
    exec(QStringLiteral("update inventories_rows set balance_real = 0 where id_inventories = :s"), {Variant(sheetId)});
    f->Sheet().Table.First();
    f->RefreshRow(0);
    EXPECT_EQ(f->LabelMinus->text(), before);
    f->ButtonRefreshSumma->click();
    EXPECT_NE(f->LabelMinus->text(), before);
}

TEST_F(stock_CountingWindow, FiltersTypedCountsAndScans)
{
    // A count of -1 means that the row has not been counted yet, and counted() reads such a row as
    // null.
    const qint64 uncounted = row(3, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    const qint64 full = row(5, 1, 5, 1, 10, QStringLiteral("4600000000024"));
    auto f = openWindow();
    // One row is left, the one with 5 counted. The second click switches the filter off again.
    f->CheckNonZeroReal->click();
    EXPECT_EQ(f->Sheet().Table.RecordCount(), 1);
    f->CheckNonZeroReal->click();
    f->CheckExpense->click();
    // The uncounted row stays, with 3 on the books and nothing found, while the row with 5 of 5
    // drops out.
    EXPECT_TRUE(f->Sheet().LocateRow(uncounted));
    EXPECT_FALSE(f->Sheet().LocateRow(full));
    f->CheckExpense->click();
    EXPECT_EQ(f->Sheet().Table.RecordCount(), 2);

    // A digit in "Остаток по факту" opens the cell dialog; a wrong entry reopens it.
    ASSERT_TRUE(f->Sheet().LocateRow(uncounted));
    // The key press goes to the selected cell, so the column is chosen first.
    f->Grid->SetSelectedIndex(columnOf(*f, QStringLiteral("BALANCE_REAL_STRING")));
    // The first entry is refused with a message and the dialog opens again for the second. Once
    // the list is empty the handler cancels, so a dialog that kept reopening would not loop
    // forever.
    QStringList entries{QStringLiteral("2,x"), QStringLiteral("2")};
    onDialog = [&](QDialog *d) {
        auto *s = qobject_cast<TGetValStringForm *>(d);
        if (!s || entries.isEmpty())
            return int(QDialog::Rejected);
        s->EditText->setText(entries.takeFirst());
        s->LastKey = Qt::Key_Return;
        return int(QDialog::Accepted);
    };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    // sendEvent() returns after the key has been handled, dialogs included, so the count can be
    // checked on the next line.
    QApplication::sendEvent(f->Grid, &key);
    EXPECT_EQ(counted(uncounted), QStringLiteral("2/1"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("'2,x' не является количеством")));
    // The handler refers to the local list of entries, and the rest of the test expects no dialog
    // to be answered.
    onDialog = nullptr;

    // A code through the window's receiver counts one more.
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("4600000000017")));
    // The scan adds one pack to the 2 typed above, giving 3/1.
    EXPECT_EQ(counted(uncounted), QStringLiteral("3/1"));
    // "Редактировать параметр" only on its seven columns.
    f->Grid->SetSelectedIndex(columnOf(*f, QStringLiteral("SERIA")));
    // Called directly to bring the actions up to date with the newly selected column.
    f->CheckEditors();
    EXPECT_TRUE(f->NEditParam->isEnabled());
    f->Grid->SetSelectedIndex(columnOf(*f, QStringLiteral("NAME")));
    f->CheckEditors();
    EXPECT_FALSE(f->NEditParam->isEnabled());
    // Deleting the row after the question.
    port->PushAnswer(mrConfirmOk);
    ASSERT_TRUE(f->Sheet().LocateRow(full));
    f->ActionDelRow->trigger();
    // counted() returns "gone" for a row that no longer exists.
    EXPECT_EQ(counted(full), QStringLiteral("gone"));
}

// A count typed above the book balance follows the database setting; refused, the window says
// why and where the setting is besides the speaker's beep.
TEST_F(stock_CountingWindow, ATypedSurplusFollowsItsSetting)
{
    // Three on the books and nothing counted, so the 5 typed below is a surplus of two.
    const qint64 r = row(3, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    GetAppIniFile()->WriteInteger(QStringLiteral("Sounds"), QStringLiteral("InventarIndex"), 0);
    SetInventarCanTypeSurplus(*dm->Ini(), false);
    auto f = openWindow();
    ASSERT_TRUE(f->Sheet().LocateRow(r));
    f->Grid->SetSelectedIndex(columnOf(*f, QStringLiteral("BALANCE_REAL_STRING")));
    onDialog = [&](QDialog *d) {
        auto *s = qobject_cast<TGetValStringForm *>(d);
        if (!s)
            return int(QDialog::Rejected);
        s->EditText->setText(QStringLiteral("5"));
        return int(QDialog::Accepted);
    };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(f->Grid, &key);
    // The refused entry leaves the row uncounted instead of cutting the count down to the book
    // balance.
    EXPECT_EQ(counted(r), QStringLiteral("null"));
    EXPECT_FALSE(alerts().filter(QStringLiteral("Установки → Документы → Инвентаризация → «Разрешить ввод излишков (остаток по "
                                                "факту больше расчетного)»"))
                     .isEmpty());
    EXPECT_EQ(beeps(), 1);

    // The window stays open while the setting changes, so the setting must be looked up at the
    // time of typing and not kept from the opening.
    SetInventarCanTypeSurplus(*dm->Ini(), true);
    ASSERT_TRUE(f->Sheet().LocateRow(r));
    // sendEvent() does not take ownership of the event, so the same key press can be sent twice.
    QApplication::sendEvent(f->Grid, &key);
    EXPECT_EQ(counted(r), QStringLiteral("5/1"));
    EXPECT_TRUE(f->Sheet().Table.FieldByName(QStringLiteral("QUANTTIY_ADV_STRING"))->AsString().startsWith(QStringLiteral("Изл.")));
    onDialog = nullptr;
}

// A pack of goods that has no row on the sheet: "Товары" opens the goods book, its "Выбрать"
// hands the goods to the sheet, and the lot chosen in the lot picker (a sold-out one here)
// becomes a row with the count.
TEST_F(stock_CountingWindow, APackOfGoodsOffTheSheetComesThroughTheGoodsBook)
{
    // Takes the place of the lot picker window: it works on the picker's own table and returns
    // what a user's choice would. Lot is the lot to choose, and Shown counts the calls.
    struct PickLot : ILotPickerView
    {
        qint64 Lot = 0;
        int Shown = 0;
        bool ShowModal(TLotPicker &p) override
        {
            ++Shown;
            p.BalanceFilter = 1; // "Все остатки": the sold-out lot too
            // The new filter takes effect with the refresh, and without it the sold-out lot could
            // not be located.
            p.Refresh();
            // Returning false is the same as closing the picker without a choice.
            if (!p.TaThis.Locate(QStringLiteral("ID"), Variant(Lot)))
                return false;
            p.SetQuantity(RationalInit(1));
            return true;
        }
    };
    auto view = std::make_shared<PickLot>();
    view->Lot = L2;
    // The view is global, so the former one is kept and put back at the end of the test.
    const std::shared_ptr<ILotPickerView> saved = LotPickerView();
    SetLotPickerView(view);
    auto f = openWindow();
    f->ActionGoods->trigger();
    tP2RefGoodsForm *book = nullptr;
    // The action does not hand back the goods book it opens, so the book is looked for among the
    // application's widgets.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *b = qobject_cast<tP2RefGoodsForm *>(w))
            book = b;
    ASSERT_TRUE(book);
    // Brings the book's actions up to date, so that "Выбрать" shows while a sheet is waiting for
    // goods.
    book->UpdateDestinationActions();
    EXPECT_TRUE(book->ActionOk->isVisible());
    ASSERT_TRUE(book->Table->LocateID(G1));
    book->ActionOk->trigger();
    EXPECT_EQ(view->Shown, 1);
    // The window created this row, so its id is found through the sheet and the lot.
    const qint64 r = id(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                        {Variant(sheetId), Variant(L2)});
    EXPECT_EQ(counted(r), QStringLiteral("1/1"));
    // The sold-out lot comes in with a book balance of zero, and the one pack set in the picker is
    // the count.
    EXPECT_EQ(pair(QStringLiteral("inventories_rows"), QStringLiteral("balance"), QStringLiteral("balance_dnmr"), r), QStringLiteral("0/1"));
    EXPECT_TRUE(f->Sheet().LocateRow(r));
    book->close();
    SetLotPickerView(saved);
}

TEST_F(stock_CountingWindow, TheMarksWindowOfARow)
{
    const qint64 r = row(3, 1, 1, 1, 10, QStringLiteral("4600000000017"));
    exec(QStringLiteral("update inventories_rows set name = 'Кагоцел таб. 12мг №10' where id = :id"), {Variant(r)});
    mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1, 1, 1, QStringLiteral("010460000000001721ABCDEFGHIJKLM"));
    // This mark starts uncounted, with -1 as in row(), while the row itself has 1 counted.
    // Scanning the mark below therefore brings the row to 2/1.
    mark(r, QStringLiteral("04600000000017NOPQRSTUVWXYZ"), 1, 1, -1, 1, QStringLiteral("010460000000001721NOPQRSTUVWXYZ"));
    mark(r, QStringLiteral("0460000000001712345"), 1, 2, 1, 2);
    auto f = openWindow();
    ASSERT_TRUE(f->Sheet().LocateRow(r));
    f->ActionMarks->trigger();
    auto *marks = f->findChild<TInventarMarksForm *>();
    ASSERT_NE(marks, nullptr);
    // The title is made of the goods' id and the name given to the row above.
    EXPECT_EQ(marks->windowTitle(), QString::number(G1) + QStringLiteral(": Кагоцел таб. 12мг №10"));
    EXPECT_EQ(marks->Marks().List.RecordCount(), 3);
    marks->resize(1000, 300);
    marks->show();
    QApplication::processEvents();
    ASSERT_TRUE(marks->grab().save(QDir(pictureDir()).filePath(QStringLiteral("inventar_marks_form.png"))));

    // A scan reaches the newest window's receiver: the marks window.
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("04600000000017NOPQRSTUVWXYZ")));
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));
    // Deleting all marks keeps the row's count.
    marks->ActionSelectAll->trigger();
    // Deleting asks for confirmation, so the answer is queued before the trigger.
    port->PushAnswer(mrConfirmOk);
    marks->ActionDelete->trigger();
    EXPECT_EQ(marks->Marks().List.RecordCount(), 0);
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));
    // The same row shows the same window again.
    EXPECT_EQ(ShowInventoryRowMarks(f.get(), r), marks);
    marks->close();
}

TEST_F(stock_CountingWindow, ExportScriptsSeeTheSheet)
{
    // Clears modules left by other tests before InitScripting() registers them afresh.
    ScriptModuleList::instance().ResetForTests();
    InitScripting();
    row(3, 1, 1, 1, 10, QStringLiteral("4600000000017"));
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("export.pas"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The script joins the menu text, the script's file name, the number of rows, the number of
    // marks and the organisation's id. With one row and no marks the middle part reads 1|0.
    s.write(QStringLiteral("begin\n"
                           "  StringToFile('%1', VariantName + '|' + ExtractFileName(VariantFile) + '|' + IntToStr(Dataset.RecordCount) + '|' + "
                           "IntToStr(DatasetMarks.RecordCount) + '|' + IntToStr(id_org));\n"
                           "end.\n").arg(out).toUtf8());
    s.close();
    const QString bad = dir.filePath(QStringLiteral("bad.pas"));
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Division by a variable holding zero, so the script compiles and fails while it runs.
    b.write("var i: integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.\n");
    b.close();
    // The name becomes the menu text and the value is the script's path. Both entries must be
    // stored before the window opens, because its export menu is built from them.
    dm->Ini()->WriteString(QStringLiteral("exportinventarscripts"), QStringLiteral("В файл"), script);
    dm->Ini()->WriteString(QStringLiteral("exportinventarscripts"), QStringLiteral("Сбой"), bad);
    auto f = openWindow();
    QAction *item = nullptr, *failing = nullptr;
    for (QAction *a : f->PMExport->actions()) {
        // The tooltip carries the script's path, which identifies the item more surely than its
        // text.
        if (a->toolTip() == script)
            item = a;
        if (a->toolTip() == bad)
            failing = a;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_NE(failing, nullptr);
    item->trigger();
    QFile result(out);
    // If the script failed there is no file, and the alerts printed here tell why.
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << alerts().join(QStringLiteral(" | ")).toStdString();
    // The script writes its text in the ANSI code page.
    EXPECT_EQ(Codepage::toUnicode(result.readAll()).trimmed(), item->text() + QStringLiteral("|export.pas|1|0|") + QString::number(S));
    failing->trigger();
    bool reported = false;
    // The title of the message is compared here, which alerts() does not return, so the records
    // are read directly.
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        reported = reported || r.Header == QStringLiteral("Ошибка при выполнении скрипта");
    EXPECT_TRUE(reported);
    // The modules go, so that later tests register theirs again.
    ScriptModuleList::instance().ResetForTests();
}

TEST_F(stock_CountingWindow, TheBarcodeListImport)
{
    // The books have one pack and the list brings two with this code. The row takes 1/1 and the
    // other pack goes to another row with the same barcode, which is why the sum over the barcode
    // is 2.
    const qint64 a = row(1, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    auto f = openWindow();
    onDialog = [&](QDialog *d) {
        if (auto *p = qobject_cast<TGetParamSaveBarCodeForm *>(d)) {
            p->MemoBuffer->setPlainText(QStringLiteral("4600000000017;2\n4699999999999;1\n"));
            return int(QDialog::Accepted);
        }
        // The unknown code opens this dialog. FindGoods is replaced so that choosing goods returns
        // G1 without opening a book; choosing comes before saving, and the dialog's own result is
        // passed on.
        if (auto *bad = qobject_cast<TGetBadBCForm *>(d)) {
            bad->FindGoods = [this] { return G1; };
            bad->ActionChoose->trigger();
            bad->ActionSave->trigger();
            return bad->result();
        }
        return int(QDialog::Rejected);
    };
    port->PushAnswer(mrConfirmOk);  // process the unidentified barcodes
    f->ActionIMportBarcodes->trigger();
    EXPECT_EQ(counted(a), QStringLiteral("1/1"));
    EXPECT_EQ(value(QStringLiteral("select sum(balance_real) from inventories_rows where barcode = '4600000000017'")).toInt64(), 2);
    // The unknown code ends up as a row of its own with the listed quantity of 1.
    EXPECT_EQ(value(QStringLiteral("select balance_real from inventories_rows where barcode = '4699999999999'")).toInt64(), 1);
    EXPECT_TRUE(dialogs.contains(QStringLiteral("TGetBadBCForm")));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Изменение остатка закончено")));

    // A collector's file in the ANSI code page loads as text; a missing one loads nothing.
    QTemporaryDir dir;
    const QString ansi = dir.filePath(QStringLiteral("list.txt"));
    QFile file(ansi);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written in the ANSI code page with a Windows line end, so the Cyrillic name shows whether
    // the text was decoded correctly.
    file.write(Codepage::fromUnicode(QStringLiteral("4600000000017;Анальгин;2\r\n")));
    file.close();
    TGetParamSaveBarCodeForm params(f.get());
    // A path in double quotes has to be accepted as well.
    params.EditFile->setText(QLatin1Char('"') + ansi + QLatin1Char('"'));
    ASSERT_TRUE(params.LoadFile());
    EXPECT_EQ(params.MemoBuffer->toPlainText().trimmed(), QStringLiteral("4600000000017;Анальгин;2"));
    params.EditFile->setText(dir.filePath(QStringLiteral("none.txt")));
    EXPECT_FALSE(params.LoadFile());
}
