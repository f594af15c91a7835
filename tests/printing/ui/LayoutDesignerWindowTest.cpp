// The layout designer's windows offscreen: closing with the save question, the variant
// commands, the report properties dialog, the panel's controls, the object list, the print
// manager's "Редактор", and a screenshot of the designer over a price tag.
#include "PrintingFixture.h"
#include "MemDataSet.h"
#include "ScreenFit.h"

#include "EditFormUnit.h"
#include "GetNameUnit.h"
#include "LayoutEditSession.h"
#include "LayoutFormat.h"
#include "NewVariantUnit.h"
#include "PanelUnit.h"
#include "QRDesignForm.h"
#include "QRDesignView.h"
#include "QRExprBuilderUnit.h"
#include "RepoEdit.h"
#include "RepoEditBackend.h"
#include "SaveVarConfirmUnit.h"
#include "SeeAllUnit.h"
#include "zvControls.h"

#include <QDir>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <functional>

namespace {

// Used both as the name the layout is saved under and as the group the print manager opens; the
// two must match for the variant to be listed.
const QString kDesignerGroup = QStringLiteral("Ценники");

// Answers the modal dialogs that open, one handler each, in order.
class ModalAnswers
{
public:
    // A modal dialog blocks the test inside its own event loop, so the answers come from a timer
    // that keeps running there. The object must therefore exist before the call that opens the
    // dialog. Every 10 ms it looks for an active modal widget and gives it to the next handler.
    explicit ModalAnswers(std::deque<std::function<void(QWidget *)>> handlers) : FHandlers(std::move(handlers))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // Dialogs made one after another may share an address: each is marked when answered.
            if (!w || w->property("vexAnswered").toBool() || FHandlers.empty())
                return;
            // A marked dialog gets no second handler. If a dialog refuses its input and stays
            // open, the next handler waits for another dialog rather than acting on this one.
            w->setProperty("vexAnswered", true);
            auto h = std::move(FHandlers.front());
            FHandlers.pop_front();
            h(w);
        });
        FTimer.start();
    }
    // True once the last handler has been taken from the queue, which happens just before that
    // handler runs.
    bool Done() const { return FHandlers.empty(); }

private:
    std::deque<std::function<void(QWidget *)>> FHandlers;
    QTimer FTimer;
};

// Finds the button by its object name. The assertion leaves only this helper when the button is
// missing: the failure is recorded, but the dialog stays open.
void clickIn(QWidget *dialog, const char *button)
{
    auto *b = dialog->findChild<QPushButton *>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

void placeAt(TQRComponent *c, int left, int top, int width, int height)
{
    c->Left = left;
    c->Top = top;
    c->Width = width;
    c->Height = height;
}

// A price tag: a band with the name, the price and a barcode.
std::unique_ptr<TQuickRep> priceTag()
{
    // The tag consists of five components, the band and four objects on it, and later tests count
    // on that number as well as on the names and positions given here.
    auto r = std::make_unique<TQuickRep>();
    r->PaperSize = 27;
    r->PageWidth = 90;
    r->PageLength = 60;
    r->LeftMargin = 5;
    r->TopMargin = 5;
    r->RightMargin = 5;
    r->Zoom = 150;
    auto *band = r->Add<TQRBand>("DetailBand1");
    band->Height = 240;
    band->Frame.DrawTop = band->Frame.DrawBottom = band->Frame.DrawLeft = band->Frame.DrawRight = true;
    auto *name = r->Add<TQRDBText>("QRDBTextName", band);
    name->Field = "NAME";
    placeAt(name, 10, 10, 420, 40);
    name->Font.Size = 14;
    name->Font.Bold = true;
    auto *price = r->Add<TQRExpr>("QRExprPrice", band);
    price->Expression = "FormatFloat('0.00', PRICE) + ' р.'";
    // The top of 70 and the width of 240 are the starting values that the saving and the panel
    // tests compare with.
    placeAt(price, 10, 70, 240, 60);
    price->Font.Size = 24;
    auto *bc = r->Add<TREBarcode>("REBarcode1", band);
    bc->BarcodeType = 3;
    bc->Value = "460123456789";
    placeAt(bc, 10, 150, 260, 80);
    auto *maker = r->Add<TQRLabel>("QRLabelMaker", band);
    maker->Caption = "Производитель";
    placeAt(maker, 290, 180, 140, 20);
    // This is the one disabled object, there so that the tag has something to show when the
    // display of disabled objects is switched on.
    maker->Enabled = false;
    return r;
}

class printing_DesignerWindow : public printing_Manager
{
protected:
    void SetUp() override
    {
        printing_Manager::SetUp();
        // The bars' folder is moved into the test's own directory before a window is made, and
        // TearDown takes this back before the base class cleans up.
        SetControlBarsFolderForTests(tmpPath("bars"));
        QDir().mkpath(tmpPath("bars"));
    }
    void TearDown() override
    {
        SetControlBarsFolderForTests(QString());
        printing_Manager::TearDown();
    }
    // An editor over the price tag, saved as the variant "Склад" of the report "Ценник".
    void openEditor(TRepoEdit &edit, bool store = false)
    {
        // The names are set before the save because they decide where the variant goes. With store
        // set to true the test must have called useStore() first. Saving here means that
        // FileName() refers to an existing variant when the test begins.
        edit.ReportName = "Ценник";
        edit.VariantName = "Склад";
        edit.IsDBFile = store;
        edit.SetReport(priceTag());
        edit.SaveReport();
    }
    // Looks through the records of every kind and compares the whole text, so a message has to
    // match to the last line break.
    bool hintShown(const QString &text) const
    {
        for (const UiRecord &r : ui->Records())
            if (r.Text == text)
                return true;
        return false;
    }
};

} // namespace

// Goes through one variant's life in two windows over the same editor: closing cancelled, closing
// with a save, then deletion.
TEST_F(printing_DesignerWindow, ClosingAsksAndSavesAndDeletingClosesWithoutAsking)
{
    TRepoEdit edit;
    openEditor(edit);
    // Kept because the path is needed again after the variant has been deleted.
    const QString file = edit.FileName();
    {
        TQRDesignForm w(edit);
        w.show();
        ui->PushAnswer(5); // "Отменить"
        // The question comes although nothing has been changed yet, and cancelling it keeps the
        // window open.
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(ui->Records(UiRecord::Confirm).size(), 1);
        EXPECT_EQ(ui->Records(UiRecord::Confirm)[0].Text, "Сохранить изменения ?");
        // The object is changed directly, not through the window's controls, and still has to
        // reach the file.
        edit.ThReport()->FindComponent("QRExprPrice")->Left = 77;
        ui->PushAnswer(1);
        // Agreeing to save brings up a second, modal dialog inside close(), so its answer has to
        // be waiting before close() is called.
        ModalAnswers answers({[](QWidget *d) { clickIn(d, "BitBtnOk"); }});
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(answers.Done());
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is packed, so it is unpacked before the search. TOP is still the 70 of the price
    // tag, while LEFT is the new 77.
    EXPECT_TRUE(UnpackLayoutBytes(f.readAll()).contains("[QRExprPrice]\r\nTOP=70\r\nLEFT=77\r\n"));
    f.close();

    // Drops the records of the first window, so that exactly one confirmation below proves that
    // deletion was asked about and saving was not.
    ui->Clear();
    TQRDesignForm w(edit);
    w.show();
    ui->PushAnswer(1); // "Вы хотите удалить данный вариант?"
    w.ThPanel->NDeleteVariant->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(file));
    const auto confirms = ui->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms[0].Text, "Вы хотите удалить данный вариант?");
    EXPECT_TRUE(hintShown("Данный вариант удален"));
}

TEST_F(printing_DesignerWindow, NewVariantRefusesTheDefaultAndExistingNames)
{
    TRepoEdit edit;
    openEditor(edit);
    TQRDesignForm w(edit);
    // Makes a handler that types a name and confirms. The text is captured by value because the
    // handler runs after this call has returned.
    const auto name = [](const QString &text) {
        return [text](QWidget *d) {
            d->findChild<QLineEdit *>("EditName")->setText(text);
            clickIn(d, "BitBtnOk");
        };
    };
    // The first handler asks for a new variant and the other four each answer a name dialog. The
    // default name, the existing "Склад" and the empty name are refused in turn, each with its own
    // message, and "Витрина" is accepted. A refusal has to bring up a fresh dialog, since an
    // answered one is passed over.
    ModalAnswers answers({[](QWidget *d) { clickIn(d, "BitBtnNew"); }, name("- Вариант по умолчанию -"), name("Склад"),
                          name(""), name("Витрина")});
    w.SaveVariant();
    EXPECT_TRUE(answers.Done());
    EXPECT_TRUE(hintShown("Недопустимое имя файла.\n Смените имя файла."));
    EXPECT_TRUE(hintShown("Файл с указанным именем уже существует!\nПоменяйте наименование"));
    EXPECT_TRUE(hintShown("Не указано наименование отчета"));
    // The editor moves on to the new variant, while the old one stays on disk.
    EXPECT_EQ(edit.VariantName, "Витрина");
    EXPECT_TRUE(edit.VariantExists("Витрина"));
    EXPECT_TRUE(edit.VariantExists("Склад"));

    // "Сохранить здесь" is not offered for the default variant.
    edit.VariantName = "- Вариант по умолчанию -";
    // Starts as true, so the test also fails if the handler below never runs.
    bool offered = true;
    // The first set of answers is still alive but empty, so it leaves this dialog to the new one.
    ModalAnswers check({[&offered](QWidget *d) {
        offered = d->findChild<QPushButton *>("BitBtnOk")->isEnabled();
        clickIn(d, "BitBtnCancel");
    }});
    w.SaveVariant();
    EXPECT_FALSE(offered);
}

TEST_F(printing_DesignerWindow, RenamingAStoreVariantMovesTheStoreEntry)
{
    // The store must be there before openEditor() saves the variant into it.
    useStore();
    TRepoEdit edit;
    openEditor(edit, true);
    // Taken before the rename, because FileName() follows the variant's name.
    const QString old = edit.FileName();
    ASSERT_TRUE(store->DBFileExists(old));
    TQRDesignForm w(edit);
    // The dialog has to open with the present name filled in.
    ModalAnswers answers({[](QWidget *d) {
        auto *e = d->findChild<QLineEdit *>("EditName");
        EXPECT_EQ(e->text(), "Склад");
        e->setText("Склад 2");
        clickIn(d, "BitBtnOk");
    }});
    w.ThPanel->NChangeVariantName->trigger();
    EXPECT_EQ(edit.VariantName, "Склад 2");
    // The rename is a move: the entry under the old name goes and one under the new name appears.
    EXPECT_FALSE(store->DBFileExists(old));
    EXPECT_TRUE(store->DBFileExists(edit.FileName()));
}

TEST_F(printing_DesignerWindow, ReportPropertiesRoundMarginsAndWriteTheBinAtOnce)
{
    TQuickRep r;
    // A fractional margin makes the rounding visible: the spin box holds whole numbers and shows
    // 11.
    r.TopMargin = 10.6;
    TLayoutEditSession s(r);
    TEditReportPropertiesForm f;
    f.ThRepEdit = &s;
    ASSERT_TRUE(f.FillControls());
    EXPECT_EQ(f.EditTop->value(), 11);
    EXPECT_EQ(f.windowTitle(), "Редактор свойств: (QuickRep)");
    // Choosing a bin writes to the report at once, while the margins wait for the OK button.
    f.EditOutputBin->setCurrentIndex(4);
    EXPECT_EQ(r.OutputBin, 4);
    // Cancelling keeps the margin at its exact 10.6; merely showing it rounded must not change it.
    f.BitBtnCancel->click();
    EXPECT_EQ(r.TopMargin, 10.6);
    EXPECT_EQ(r.OutputBin, 4); // the bin stays changed
    ASSERT_TRUE(f.FillControls());
    bool saved = false;
    f.OnSaved = [&saved] { saved = true; };
    // OK writes back what the controls show, so the margin becomes 11 although nobody edited it.
    f.BitBtnOk->click();
    EXPECT_EQ(r.TopMargin, 11);
    EXPECT_TRUE(saved);

    // Without a session the form has nothing to edit: it says so and returns false instead of
    // filling its controls.
    TEditReportPropertiesForm none;
    EXPECT_FALSE(none.FillControls());
    EXPECT_TRUE(hintShown("Не указан объект - редактор отчетов"));
}

TEST_F(printing_DesignerWindow, PanelToolbarsMenusAndControls)
{
    TRepoEdit edit;
    edit.SetReport(priceTag());
    TQRDesignForm w(edit);
    TQREditPanelForm &p = *w.ThPanel;
    QStringList names, captions;
    for (QToolBar *b : p.ToolBars) {
        names << b->objectName();
        captions << b->windowTitle();
    }
    // The order matters as well as the names, since captions[4] below is the caption of ToolBar7.
    EXPECT_EQ(names, (QStringList{"ToolBar3", "ToolBar4", "ToolBar5", "ToolBar677", "ToolBar7", "ToolBar8", "ToolBar2",
                                  "ToolBar13", "ToolBarFront", "ToolBarVisProp", "ToolBarMask155", "ToolBarColor",
                                  "ToolBarBrushAndImage", "ToolBarEditPanel", "ToolBarExpr", "ToolBaralign"}));
    EXPECT_EQ(captions[4], "Обрамление объекта, панели.");
    // The menu of panels has one entry for each of the sixteen tool bars.
    EXPECT_EQ(p.NPanelsList->actions().size(), 16);
    EXPECT_EQ(p.ControlByName("BtnParam")->toolTip(), "Параметры принтера, страницы,\r\nОбщие параметры отчета.");
    EXPECT_EQ(p.ControlByName("btnAlVertWindCenter")->toolTip(), "Выравнивание компонентов по центру окна (вертикль)");

    // The add menu: thirteen items, hints with their carriage returns.
    QStringList items;
    // Separators are actions too, so they are left out before the names are compared.
    for (QAction *a : p.PopupMenuAddButton->actions())
        if (!a->isSeparator())
            items << a->objectName();
    EXPECT_EQ(items, (QStringList{"NExpression", "NLabel", "NField", "NSysDATA", "Nmemo", "NImage", "NDBImage", "NRichText",
                                  "NShape", "NShapeAH", "NBarcode", "NPanel", "NGroup"}));
    EXPECT_EQ(p.PopupMenuAddButton->findChild<QAction *>("NExpression")->toolTip(),
              "Универсальная компонента для вставки\r1) строки (через \"\"), \r2) поля таблицы (с указанием поля\r"
              "   -просто именем, или через [], или через ИМЯ_ТАБЛ.ИМЯ_ПОЛЯ)\r3) функции - см.список функций");
    EXPECT_EQ(w.menuBar(), p.MainMenuEditor);

    // Nothing selected: property controls off, commands that need no selection on.
    EXPECT_FALSE(p.ControlByName("EditLeft")->isEnabled());
    EXPECT_FALSE(p.NMinus->isEnabled());
    for (const char *n : {"BtnParam", "BtnSeeAll", "SpButtonPlus", "BtnZoomIn", "EditHideDisabled", "BtnCancel"})
        EXPECT_TRUE(p.ControlByName(n)->isEnabled()) << n;

    // The up arrow of EditTop lowers the value, and the object follows.
    TQRComponent *price = edit.ThReport()->FindComponent("QRExprPrice");
    // Adding to the list directly does not go through the window, so SetEditorButtons() is called
    // to bring the controls in line with the selection.
    w.Session().SelectedList.Add(price);
    p.SetEditorButtons();
    auto *top = p.Control<QSpinBox>("EditTop");
    ASSERT_TRUE(top->isEnabled());
    EXPECT_EQ(top->value(), 70);
    // Top is measured downwards, so one step up moves the object from 70 to 69.
    top->stepUp();
    EXPECT_EQ(top->value(), 69);
    EXPECT_EQ(price->Top, 69);
    // One click widens the object by one, from 240 to 241.
    p.Control<QToolButton>("ImageWidth")->click();
    EXPECT_EQ(price->Width, 241);

    // "Выделить все" and the disabled objects shown from the menu.
    w.Session().SelectedList.Clear();
    p.NSelectAll->trigger();
    // The command is expected to select one object here, not the tag's five components.
    EXPECT_EQ(w.Session().SelectedList.Count(), 1);
    // The menu item works as a switch: the first trigger shows the disabled objects and the second
    // hides them again.
    p.NShowEnabled->trigger();
    EXPECT_TRUE(w.Session().ShowDisabled);
    EXPECT_TRUE(p.NShowEnabled->isChecked());
    p.NShowEnabled->trigger();
    EXPECT_FALSE(w.Session().ShowDisabled);
}

TEST_F(printing_DesignerWindow, ObjectListChoosesByName)
{
    TQuickRep r;
    auto *band = r.Add<TQRBand>("DetailBand1");
    auto *label = r.Add<TQRLabel>("QRLabel1", band);
    label->Caption = "Итого";
    label->Left = 12;
    TLayoutEditSession s(r);
    TSeeAllForm f;
    f.ThEditor = &s;
    f.FillList();
    // The list starts with the report itself, followed by the band and the label, so the label is
    // in row 2.
    ASSERT_EQ(f.Spis->count(), 3);
    // The entry joins the name, the kind, the caption and the position; x is the 12 set above, and
    // y is the untouched Top of 0.
    EXPECT_EQ(f.Spis->item(2)->text(), "QRLabel1 : Текст - Итого    (x:12,y:0)");
    f.BitBtnOk->click(); // nothing selected: nothing happens
    EXPECT_EQ(f.UserVibor, nullptr);
    f.Spis->setCurrentRow(0);
    f.BitBtnOk->click();
    EXPECT_EQ(f.UserVibor, &r);
    f.Spis->setCurrentRow(2);
    f.BitBtnOk->click();
    EXPECT_EQ(f.UserVibor, label);
}

// The field list of a data field shows the fields' display names, the raw name as the item's tool
// tip; the raw name is what the object takes.
TEST_F(printing_DesignerWindow, FieldListShowsDisplayNamesAndTakesTheRawName)
{
    // Declared before the editor, which keeps only a pointer to it, so the data set outlives both
    // the editor and the window.
    MemDataSet data;
    data.GetFieldDefs().Add("NAME", ftString, 100);
    data.GetFieldDefs().Add("PRICE_OUT", ftCurrency);
    data.CreateDataSet();
    // Only NAME gets a display name; PRICE_OUT has none and is listed under its raw name.
    data.FieldByName("NAME")->SetDisplayLabel("Наименование");
    TRepoEdit edit;
    edit.SetReport(priceTag());
    edit.DataSet_ = &data;
    TQRDesignForm w(edit);
    TQREditPanelForm &p = *w.ThPanel;
    w.Session().SelectedList.Add(edit.ThReport()->FindComponent("QRDBTextName"));
    p.SetEditorButtons();
    QStringList shown, tips;
    // Runs while the click below is still waiting for the dialog. It copies the texts out because
    // the list may be gone once the dialog has closed.
    ModalAnswers answers({[&](QWidget *d) {
        auto *list = d->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            shown << list->item(i)->text();
            tips << list->item(i)->toolTip();
        }
        // Row 0 is NAME, the field that the selected object already shows.
        EXPECT_EQ(list->currentRow(), 0); // the object's field
        list->setCurrentRow(1);
        clickIn(d, "BitBtnOk");
    }});
    p.Control<QToolButton>("BtnEditCaption")->click();
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(shown, (QStringList{"Наименование", "PRICE_OUT"}));
    EXPECT_EQ(tips, (QStringList{"NAME", "PRICE_OUT"}));
    EXPECT_EQ(p.Control<QLineEdit>("EditCaption")->text(), "PRICE_OUT");
}

TEST_F(printing_DesignerWindow, ExpressionBuilderAcceptsOnlyWhatParses)
{
    TQRExprBuilderForm f;
    f.Setup("Введите выражение", "PRICE +", {"PRICE", "NAME"}, {"VARTITLE"});
    // Shown without blocking, so the test can press the button itself and look at the form between
    // the two attempts.
    f.show();
    f.BitBtnOk->click();
    // "PRICE +" lacks its right-hand side, so the form stays open and gives a single message; the
    // completed expression then closes it as accepted.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ui->Records(UiRecord::Message).size(), 1);
    f.EditExpression->setPlainText("PRICE + 1");
    f.BitBtnOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(printing_DesignerWindow, EditorOfThePrintManagerOpensTheChosenVariant)
{
    InstallLayoutDesigner();
    struct Unregister
    {
        // Takes the designer out again however the test ends, also when an assertion leaves it
        // early.
        ~Unregister() { SetLayoutDesigner(nullptr); }
    } unregister;
    ASSERT_TRUE(LayoutEditorAvailable());
    {
        // The block writes the variant and lets its editor go before the print manager looks for
        // it.
        TRepoEdit edit;
        edit.ReportName = kDesignerGroup;
        edit.VariantName = "Витрина";
        edit.SetReport(priceTag());
        edit.SaveReport();
    }
    RegisterReportBackend(rtQR, std::make_shared<TRepoEditBackend>());
    answers.push_back({200, [](TPrintManagerState &st) {
                           // The entry is chosen by its text, so the test does not depend on its
                           // place in the tree.
                           for (size_t i = 0; i < st.Nodes.size(); ++i)
                               if (st.Nodes[i].Text == "Витрина")
                                   st.Selected = int(i);
                       }});
    QString opened;
    int objects = 0;
    // Execute() below does not return while the designer is open, so a timer looks for the window,
    // notes what it shows and closes it.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TQRDesignForm *>(w); d && d->isVisible()) {
                opened = d->Editor().VariantName;
                objects = int(d->Session().ThReport()->Components().size());
                // Keeps close() from asking whether to save, a question for which no answer is
                // queued here.
                d->ThPanel->Model().CannotSave = true;
                d->close();
            }
    });
    closer.start();
    TRepoManager m;
    m.GroupName = kDesignerGroup;
    m.Execute(0);
    EXPECT_EQ(opened, "Витрина");
    // The band and its four objects; the report itself is not counted among its components.
    EXPECT_EQ(objects, 5);
}

// Draws the designer with three objects selected and the disabled one on show. The picture is kept
// only on request, so an ordinary run checks no more than that it is not empty.
TEST_F(printing_DesignerWindow, ScreenshotOfAPriceTagWithThreeObjectsSelected)
{
    TRepoEdit edit;
    edit.ReportName = "Ценник";
    edit.SetReport(priceTag());
    TQRDesignForm w(edit);
    TQuickRep &r = *edit.ThReport();
    for (const char *n : {"QRDBTextName", "QRExprPrice", "REBarcode1"})
        w.Session().SelectedList.Add(r.FindComponent(n));
    w.ThPanel->NShowEnabled->trigger();
    // Called after the selection was filled by hand, so that the panel in the picture matches it.
    w.ThPanel->SetEditorButtons();
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is written only when this variable names a folder.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(shot.save(QDir(dir).filePath("layout_designer.png")));
    // Without this the closing window would ask about saving, and nothing here answers.
    w.ThPanel->Model().CannotSave = true;
    w.close();
}

// The layout designer opens within the screen, every control in view and none squeezed below
// what it shows (ctest runs this again on screens of 1280×800 and 1600×1000).
TEST_F(printing_DesignerWindow, FitsTheScreen)
{
    TRepoEdit edit;
    openEditor(edit);
    TQRDesignForm w(edit);
    w.show();
    // Lets the layout settle, so that the sizes measured next are the final ones.
    QApplication::processEvents();
    const QStringList faults = vex::test::OutsideTheScreen(&w);
    // On failure the message gives the screen as well as each fault, since the same test runs on
    // screens of different sizes.
    EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&w).toStdString() << "\n" << faults.join(u'\n').toStdString();
    // What a person sees on a screen of 1280 pixels: the tool bars wrapped inside the window.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // The file name states the screen size, so the picture is taken only where the available width
    // really is 1280.
    if (!dir.isEmpty() && w.screen()->availableGeometry().width() == 1280)
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QStringLiteral("layout_designer_1280x800.png"))));
}
