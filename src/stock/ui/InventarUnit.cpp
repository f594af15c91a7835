/*
 * Shows one inventory sheet in a window and lets the user count, edit, import, export and print
 * it. The window holds widgets and dialogs; the rows, filters and totals live in FSheet, scanned
 * codes go to FScanner and changes to counts and parameters go to FEditor, both of which work on
 * that same sheet. Either one reports a change through OnChanged, which leads to changed() and,
 * when automatic recount is on, to new totals. Opening runs from LoadInventory to load(), which
 * takes the table off the grid, loads the sheet and puts the table back. The last sheet, the sort
 * order and changed settings are kept in the ini file between openings.
 */
#include "InventarUnit.h"

#include "AppIniFile.h"
#include "BarCodeSaveUnit.h"
#include "CompHelpersUi.h"
#include "ConfirmInventarChangeOstatUnit.h"
#include "DM.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "CustomIniFile.h"
#include "Rational.h"
#include "DataSource.h"
#include "EditInventoryParamsUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetBadBCUnit.h"
#include "GetInventarQuantityUnit.h"
#include "GetInventarUsersUnit.h"
#include "GetParamSaveBarCodeUnit.h"
#include "GetVal1Form.h"
#include "GetValDateForm.h"
#include "GetValStringForm.h"
#include "GridColumnHelpers.h"
#include "InventarMarksUnit.h"
#include "InventoryBarcodes.h"
#include "InventoryInvoices.h"
#include "MyFastScript.h"
#include "MyWaitOpening.h"
#include "QueryDialogs.h"
#include "RepoManagerService.h"
#include "SaveTableWithDialog.h"
#include "ScannerReceiver.h"
#include "KbScanerFilter.h"
#include "DeviceService.h"
#include "ScriptDataSets.h"
#include "SelectInventoryUnit.h"
#include "UiPort.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefGoodsUnit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvFormSaver.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the local ini file that holds the sheet ID, the sort order and the default items of
// the two menus.
const QString kInventarSection = QStringLiteral("TInventarForm");
const QString kSounds = QStringLiteral("Sounds");
// These two columns take typed digits as counts, so the incremental search leaves them alone.
// Their names are compared without regard to case where keys are handled.
const QString kCountField = QStringLiteral("BALANCE_REAL_STRING");
const QString kCountAdvField = QStringLiteral("BALANCE_REAL_ADV_STRING");

// The grid's columns in order: field, caption, width. RASHOD_SUMMARY_OUT, DOP_RASHOD_SUMMARY_OUT and
// ID_EXTERNAL are no fields of the rows: their columns show nothing.
struct GridColumn { const char *field; const char *caption; int width; };
// The position in this array is also the grid column index: buildGrid adds the columns in this
// order from 0, and the constructor selects the count column by its position here
// (BALANCE_REAL_STRING is entry 1). Move an entry freely, but keep both uses reading this one
// array.
const GridColumn kColumns[] = {
    {"NAME", "Наименование", 260},
    {"BALANCE_REAL_STRING", "Остаток по факту", 90},
    {"BALANCE_REAL_ADV_STRING", "Остаток по факту дополнительно", 90},
    {"REALMARKSINBALANCECOUNT", "Марок на остатке (по факту)", 70},
    {"ISMARKING", "Маркируется", 50},
    {"MARKSCOUNT", "Марок", 50},
    {"REALMARKSCOUNT", "Марок по факту", 50},
    {"MARKSINBALANCECOUNT", "Марок на остатке", 50},
    {"BALANCE_STRING", "Остаток", 70},
    {"PRICE_OUT", "Цена", 70},
    {"SERIA", "Серия", 90},
    {"CODE_GOODS", "Симв.код товара", 70},
    {"ID_GOODS", "ID товара", 60},
    {"ID_CARDS", "Карточка", 60},
    {"DATE_DOC", "Дата прихода", 80},
    {"NUMBER_DOC", "Номер накл.", 60},
    {"QUANTITY_IN_STRING", "Приход", 60},
    {"QUANTITY_OUT_STRING", "Расход", 60},
    {"PRICE_SUP", "Цена закупки", 70},
    {"QUANTTIY_ADV_STRING", "Расход дополнительно", 70},
    {"QUANTITY_IN_SUMMARY_OUT", "Приход на сумму", 80},
    {"RASHOD_SUMMARY_OUT", "Расход на сумму", 80},
    {"BALANCE_SUMMARY_OUT", "Остаток на сумму", 80},
    {"BALANCE_REAL_SUMMARY_OUT", "Остаток по факту на сумму", 80},
    {"DOP_RASHOD_SUMMARY_OUT", "Доп-Расход на сумму", 80},
    {"PLACE_CAP", "Емк.", 40},
    {"NDS_OUT", "НДС %", 40},
    {"NDS_SUP", "НДС Закуп.", 40},
    {"BARCODE", "Штрих-код", 110},
    {"RECNOM", "№ п.п.", 40},
    {"BOX", "Ящик", 50},
    {"BALANCE_DNMR", "Остаток расфас.", 50},
    {"BALANCE_REAL_DNMR", "Остаток расфас. по факту", 50},
    {"DNMR", "Расфасовка", 50},
    {"SHELF_LIFE", "Срок годности", 80},
    {"BOX_TYPE_NAME", "Тип выкладки", 70},
    {"BALANCE_REAL_SUMMARY_SUP", "Остаток по факту в закупке", 80},
    {"BALANCE_SUMMARY_SUP", "Остаток в закупке", 80},
    {"PRICE_OUT_DNMR", "Цена расфас.", 70},
    {"NAME_PRODUCER", "Производитель", 160},
    {"NAME_COUNTRY", "Страна", 90},
    {"UNITS", "Ед.изм.", 50},
    {"ID_EXTERNAL", "ID внешний", 60},
};

// Accepted characters of the incremental search besides letters and digits.
const QString kSearchPunctuation = QStringLiteral(" .,-/\\()%+*\"'№#");

} // namespace

// Returns a reference to one function shared by every window of the class, so assigning to it
// replaces the way their dialogs are run. The default blocks in QDialog::exec. The producer
// choice, the confirmations and the manual barcode query don't pass through it.
std::function<int(QDialog *)> &TInventarForm::ExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

// Builds the working objects first, then the widgets, then the callbacks between them, and loads
// the remembered sheet last, when everything that load() touches exists.
TInventarForm::TInventarForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InventarForm"));
    // Closing the window deletes it, so the settings written in the destructor are saved at
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Инвентарная ведомость"));
    FDefaultCaption = windowTitle();
    // The sheet comes first because the scanner and the editor both take a pointer to it, and all
    // three precede the widgets because the widgets' handlers use them.
    FSheet = std::make_unique<TInventorySheet>(::DM(), this);
    FScanner = std::make_unique<TInventoryScanner>(::DM(), FSheet.get());
    FEditor = std::make_unique<TInventoryEditor>(FSheet.get());

    auto *layout = new QVBoxLayout(this);
    buildToolbar(layout);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    buildGrid(TabData);
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    buildGeneral(TabGeneral);
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    PageControl->setCurrentWidget(TabGeneral);
    layout->addWidget(PageControl, 1);
    // Without kept bounds the sheet opens at three quarters of the frame (of the screen without
    // one): wide enough for the name, the balances and the price on a screen of 1280 pixels.
    // The bounds and the state it is left in come back next time.
    (new TzvFormSaver(this))->CheckMDI = true;
    AdjustFormStyleToInterface(this);

    // The sounds and the seams of the counting.
    TAppIniFile &ini = *GetAppIniFile();
    InventorySounds s;
    s.Index = ini.ReadInteger(kSounds, QStringLiteral("InventarIndex"), 0);
    s.SpeakerHz = ini.ReadInteger(kSounds, QStringLiteral("InventarSpeakerHz"), 1000);
    s.SpeakerMs = ini.ReadInteger(kSounds, QStringLiteral("InventarSpeakerMs"), 250);
    s.WindowsN = ini.ReadInteger(kSounds, QStringLiteral("InventarWindowsN"), 0);
    FScanner->Sounds = s;
    // The values as read are kept beside the ones in use; the destructor compares the two to find
    // out what was changed in this window.
    FReadSounds = s;
    FEditor->InventarIndex = s.Index;
    // The editor has no sound of its own: a refused entry is played by the scanner, with the
    // scanner's settings.
    FEditor->Refusal = [this] { FScanner->PlayRefusalSound(); };
    FEditor->OnChanged = [this] { changed(); };
    FScanner->OnChanged = [this] { changed(); };
    // The dialog works on the alternatives that the scanner passes by reference; true goes back
    // only when the user accepted it.
    FScanner->ChooseAlternative = [this](MemDataSet &alt) {
        TGetInventarQuantityForm d(this, FScanner.get(), &alt);
        return ExecDialog()(&d) == QDialog::Accepted;
    };
    // Turns the global function's yes/no answer with an in/out ID into one number: the chosen
    // producer, or 0 when nothing was chosen.
    FScanner->SelectProducer = [](qint64 start) {
        qint64 id = start;
        return ::SelectProducer(id) ? id : qint64(0);
    };
    // After a row was added for entry, the data page comes to the front and the cursor goes to the
    // count column, so that the next digit typed starts a count in ThGridKeyPress instead of a
    // search.
    FScanner->OnRowAddedForEntry = [this] {
        PageControl->setCurrentWidget(TabData);
        for (int i = 0; i < int(std::size(kColumns)); ++i)
            if (QLatin1String(kColumns[i].field) == kCountField)
                Grid->SetSelectedIndex(i);
        Grid->setFocus();
    };
    Scaner = new ScannerReceiver(this);
    Scaner->setObjectName(QStringLiteral("Scaner"));
    connect(Scaner, &ScannerReceiver::scanned, this, [this](QString &code) { ScanerScannerEvent(code); });
    // The condition is a function, so the state of the device is read whenever it is called and
    // not once at construction. It is false without a data module.
    WatchScanLikeInput(Grid, [] { return ::DM() && ::DM()->Devices().ScannerNotSet(); });

    // The sort order is set before the sheet is loaded. The box then shows SortIndex() and not the
    // number from the ini file, so it agrees with what the sheet uses.
    FSheet->SetSort(ini.ReadInteger(kInventarSection, QStringLiteral("ORDER"), 0));
    {
        // Without the blocker the box's currentIndexChanged handler would call SetSort a second
        // time.
        const QSignalBlocker block(ComboOrder);
        ComboOrder->setCurrentIndex(FSheet->SortIndex());
    }
    // 0 means that no sheet was open at the last closing. In that case load() doesn't run, and the
    // status box and the totals are set here instead.
    const qint64 remembered = ini.ReadInt64(kInventarSection, QStringLiteral("ID"), 0);
    if (remembered != 0)
        LoadInventory(remembered);
    else {
        showStatus(0);
        ShowSumma();
    }
    // load() calls this as well; here it serves the start without a sheet, when the import and
    // export buttons must be disabled.
    enableMenus();
}

// Saves the settings. An exception that leaves a destructor ends the program, so errors of the ini
// file are caught and shown as a hint.
TInventarForm::~TInventarForm()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        // Written as it is, 0 included: closing without a sheet makes the next window open empty.
        ini.WriteInt64(kInventarSection, QStringLiteral("ID"), FSheet->ID());
        ini.WriteInteger(kInventarSection, QStringLiteral("ORDER"), FSheet->SortIndex());
        // The other settings go back only when changed here: one changed meanwhile in
        // "Установки" (or by another window of the class) stays as it was set there.
        const auto writeChanged = [&ini](const QString &section, const char *key, int now, int read) {
            if (now != read)
                ini.WriteInteger(section, QLatin1String(key), now);
        };
        const InventorySounds &now = FScanner->Sounds;
        writeChanged(kSounds, "InventarIndex", now.Index, FReadSounds.Index);
        writeChanged(kSounds, "InventarSpeakerHz", now.SpeakerHz, FReadSounds.SpeakerHz);
        writeChanged(kSounds, "InventarSpeakerMs", now.SpeakerMs, FReadSounds.SpeakerMs);
        writeChanged(kSounds, "InventarWindowsN", now.WindowsN, FReadSounds.WindowsN);
        // A menu without a default item gives a negative index. It is raised to 0 here just as it
        // was when FReadExportIndex was taken, so such a menu compares 0 with 0 and nothing is
        // written.
        writeChanged(kInventarSection, "DefaultPMExportIndex", qMax(0, GetDefaultMenuItemIndex(PMExport, false)), FReadExportIndex);
        writeChanged(kInventarSection, "DefaultPMImportIndex", qMax(0, GetDefaultMenuItemIndex(PMImport, false)), FReadImportIndex);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // FDS is a child object and is deleted by the base class, after the members and so after the
    // sheet. Taking the table off it here keeps it from pointing to a table that is already gone.
    FDS->SetDataSet(nullptr);
}

// Creates the actions, both drop-down menus and the record label. Rights are read once, here, so a
// right granted later shows in the next window opened.
void TInventarForm::buildToolbar(QVBoxLayout *layout)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto action = [&](const QString &caption, const char *name, const QString &hint) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    auto policy = [](const char *key) { return UserProgram()->CheckPolicy(QLatin1String(key)); };
    ActionOpen = action(QStringLiteral("Открыть"), "ActionOpen", QStringLiteral("Открыть ранее созданную инвентарную ведомость"));
    ActionOpen->setEnabled(policy("OPER:INVENTAR"));
    ActionRecount = action(QStringLiteral("Пересчет"), "BtnCheckBalances", QStringLiteral("Пересчитать остатки в ведомости"));
    ActionRecount->setEnabled(policy("OPER:INVENTAR:NEWBALANCES"));
    ActionClear = action(QStringLiteral("Очистка"), "SpButtonNULLRealOstat", QStringLiteral("Изменить фактические остатки"));
    ActionClear->setEnabled(policy("OPER:INVENTAR:EDIT"));

    // Import and export: the button clicks its menu's default item; a chosen item becomes it.
    auto dropDown = [&](const QString &caption, const char *name, const char *menuName, QToolButton *&button, QMenu *&menu) {
        button = new QToolButton(bar);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        menu = new QMenu(button);
        menu->setObjectName(QLatin1String(menuName));
        button->setMenu(menu);
        bar->addWidget(button);
        // The parameter is a reference that ends with this call, while the click handler lives on;
        // the handler therefore keeps its own copy of the pointer.
        QMenu *m = menu;
        connect(button, &QToolButton::clicked, this, [m] {
            // The default item is looked up at each click, so the button follows the last choice.
            // With no default item, or an index past the end of the menu, the click does nothing.
            const int i = GetDefaultMenuItemIndex(m, false);
            if (i >= 0 && i < m->actions().size())
                m->actions().at(i)->trigger();
        });
    };
    dropDown(QStringLiteral("Импорт"), "ButtonImport", "PMImport", ButtonImport, PMImport);
    ButtonImport->setToolTip(QStringLiteral("Считать из файла"));
    ActionImportFull = PMImport->addAction(QStringLiteral("Импорт полной инвентаризации из файла (Общая форма)"));
    ActionImportFull->setObjectName(QStringLiteral("ActionImportFull"));
    ActionImportBalances = PMImport->addAction(QStringLiteral("Импорт остатков в инвентаризацию"));
    ActionImportBalances->setObjectName(QStringLiteral("ActionImportBalances"));
    ActionIMportBarcodes = PMImport->addAction(QStringLiteral("Импорт остатков по штрихкодам (Общая форма)"));
    ActionIMportBarcodes->setObjectName(QStringLiteral("ActionIMportBarcodes"));
    connect(ActionIMportBarcodes, &QAction::triggered, this, &TInventarForm::ActionIMportBarcodesExecute);
    dropDown(QStringLiteral("Экспорт"), "ButtonExport", "PMExport", ButtonExport, PMExport);
    ActionExportStandard = PMExport->addAction(QStringLiteral("Стандартный экспорт инвентарной ведомости"));
    ActionExportStandard->setObjectName(QStringLiteral("ActionExportStandard"));
    connect(ActionExportStandard, &QAction::triggered, this, [this] {
        // The item becomes the default before the table is checked, so the choice is kept even
        // when there is nothing to save.
        SetDefaultMenuItem(ActionExportStandard);
        if (FSheet->Table.Active())
            SaveTableWithDialog(Grid, QString(), QString(), true);
    });
    ActionExportBarcodes = PMExport->addAction(QStringLiteral("Экспорт штрихкодов"));
    ActionExportBarcodes->setObjectName(QStringLiteral("ActionExportBarcodes"));
    connect(ActionExportBarcodes, &QAction::triggered, this, &TInventarForm::ExportBarcodes);
    // Export scripts: one item per key of the database-wide section (caption = key, hint = file).
    try {
        // Without a data module the script items are left out and the menu has its two built-in
        // items.
        if (CustomIniFile *dbIni = ::DM() ? DMIni() : nullptr)
            AddIniMenuItems(*dbIni, QStringLiteral("exportinventarscripts"), PMExport, [this](QAction *a) { RunExportScript(a); });
        TAppIniFile &ini = *GetAppIniFile();
        // Must follow AddIniMenuItems: the saved index may belong to a script item, which exists
        // only from then on. For example, index 2 is the first script after the two built-in
        // exports.
        SetDefaultMenuItemIndex(PMExport, ini.ReadInteger(kInventarSection, QStringLiteral("DefaultPMExportIndex"), 0), true);
        SetDefaultMenuItemIndex(PMImport, ini.ReadInteger(kInventarSection, QStringLiteral("DefaultPMImportIndex"), 0), true);
        // The starting values are read back from the menus and not taken from the ini file. If a
        // saved index finds no item, say because a script was removed, the difference isn't
        // mistaken for a choice made by the user.
        FReadExportIndex = qMax(0, GetDefaultMenuItemIndex(PMExport, false));
        FReadImportIndex = qMax(0, GetDefaultMenuItemIndex(PMImport, false));
    } catch (const Exception &e) {
        // An error here costs script items or saved defaults at most; the rest of the toolbar is
        // still built below.
        CreateHintE(e.message());
    }

    ActionPrint = action(QStringLiteral("Печать"), "ActionPrint", QString());
    ActionPrint->setEnabled(policy("OPER:INVENTAR:PRINT"));
    ActionGoods = action(QStringLiteral("Товары"), "ActionGoods", QStringLiteral("Вызвать список товара"));
    ActionGoods->setShortcut(Qt::Key_F6);
    ActionMarks = action(QStringLiteral("Марки"), "ActionMarks", QStringLiteral("Марки для выбранной позиции"));
    ActionMarks->setShortcut(Qt::Key_F11);
    ActionUsers = action(QStringLiteral("Пользователи"), "ActionUsers", QStringLiteral("Пользователи, вводившие марки"));
    ActionBarcode = action(QStringLiteral("Штрихкод"), "ActionBarcode", QStringLiteral("Ввести вручную штрихкод или марку"));
    ActionDoNaklad = action(QString(), "SpButtonDoNaklad", QStringLiteral("Оформить накладные"));
    ActionDoNaklad->setIconText(QStringLiteral("Накладные"));
    ActionDoNaklad->setEnabled(policy("OPER:INVENTAR:INVOICE"));
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    LabelRecNo = new QLabel(bar);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    bar->addWidget(LabelRecNo);
    layout->addWidget(bar);

    // 0 asks LoadInventory to show the list of sheets.
    connect(ActionOpen, &QAction::triggered, this, [this] { LoadInventory(0); });
    connect(ActionRecount, &QAction::triggered, this, &TInventarForm::BtnCheckBalancesClick);
    connect(ActionDoNaklad, &QAction::triggered, this, &TInventarForm::SpButtonDoNakladClick);
    connect(ActionClear, &QAction::triggered, this, &TInventarForm::SpButtonNULLRealOstatClick);
    connect(ActionPrint, &QAction::triggered, this, &TInventarForm::Print);
    connect(ActionGoods, &QAction::triggered, this, [this] { OpenRefGoods(ID_Storage()); });
    connect(ActionMarks, &QAction::triggered, this, &TInventarForm::ShowMarks);
    connect(ActionUsers, &QAction::triggered, this, &TInventarForm::ShowUsers);
    connect(ActionBarcode, &QAction::triggered, this, [this] {
        QString code;
        // A code typed by hand takes the same path as one from the scanner; nothing is sent on
        // when the query is cancelled.
        if (QueryString(code, QStringLiteral("Введите штрихкод или код марки"), true))
            ScanerScannerEvent(code);
    });
}

// Builds the data page: the grid with its columns and key handling, the popup menu, the delete
// action and the totals panel.
void TInventarForm::buildGrid(QWidget *page)
{
    auto *dataLayout = new QVBoxLayout(page);
    Grid = new TzvDBGrid(page);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Cells are never edited in place. Counts come in through OnKeyDown below and the other
    // parameters through NEditParamClick, so that each change passes through FEditor.
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    int pos = 0;
    for (const GridColumn &c : kColumns) {
        TzvColumn *col = AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
        if (QLatin1String(c.field) == kCountField) {
            QFont f = Grid->font();
            f.setBold(true);
            col->SetFont(f);
        }
    }
    Grid->SetDataSource(FDS);
    // The colour is read once and captured by value; a change of the setting shows in windows
    // opened afterwards.
    const TColor minus = TColor(GetAppIniFile()->ColorMinusOstat());
    // Colours the text of a row whose QUANTTIY_ADV_STRING contains "Изл.", whichever cell is
    // drawn. The test is on displayed text, so a change of that wording in the sheet must be
    // followed here. A missing field leaves the usual colour.
    Grid->OnGetCellParams = [this, minus](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (!FSheet->Table.Active() || FSheet->Table.IsEmpty())
            return;
        if (const Field *adv = FSheet->Table.FindField(QStringLiteral("QUANTTIY_ADV_STRING")))
            if (adv->AsString().contains(QStringLiteral("Изл.")))
                font.Color = minus;
    };
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers mods) {
        // Ctrl and Alt combinations are left out so that shortcuts with digits don't open the
        // entry dialog.
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            const Field *f = Grid->SelectedField();
            if (f && (f->FieldName().compare(kCountField, Qt::CaseInsensitive) == 0 ||
                      f->FieldName().compare(kCountAdvField, Qt::CaseInsensitive) == 0)) {
                // Qt's codes for the digit keys equal their character codes, so the key converts
                // directly: Key_5 is 0x35, which is "5". The digit becomes the first character in
                // the dialog.
                const QString digit = QString(QChar(Key));
                Key = 0;
                ThGridKeyPress(digit);
            }
        }
    };
    // eventFilter sees key presses before the grid does. It lets digits in the count columns
    // through, and these then reach OnKeyDown above.
    Grid->installEventFilter(this);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupGrid"));
    NEditParam = popup->addAction(QStringLiteral("Редактировать параметр"));
    NEditParam->setObjectName(QStringLiteral("NEditParam"));
    NEditParam->setShortcut(Qt::Key_F2);
    NEditParam->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    NEditParam->setEnabled(false);
    NMarks = popup->addAction(QStringLiteral("Марки"));
    NMarks->setObjectName(QStringLiteral("NMarks"));
    Grid->SetPopupMenu(popup);
    // The action has to belong to the window as well as to the popup menu: its shortcut works
    // while the focus is in a widget that owns it or in a child of one.
    addAction(NEditParam);
    connect(NEditParam, &QAction::triggered, this, &TInventarForm::NEditParamClick);
    connect(NMarks, &QAction::triggered, this, &TInventarForm::ShowMarks);
    ActionDelRow = new QAction(QStringLiteral("Удалить запись"), this);
    ActionDelRow->setObjectName(QStringLiteral("ActionDelRow"));
    ActionDelRow->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    ActionDelRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionDelRow->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:DELROWS")));
    // Added to the grid and not to the window, so Delete removes a row only while the focus is in
    // the grid and keeps its usual meaning elsewhere.
    Grid->addAction(ActionDelRow);
    connect(ActionDelRow, &QAction::triggered, this, &TInventarForm::DeleteCurrentRow);
    // Each move to another cell updates the edit action and the record number. The connection is
    // to the selection model the grid has now; one set later would have to be connected again.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CheckEditors(); });
    dataLayout->addWidget(Grid, 1);

    // The totals panel.
    PanelTotals = new QWidget(page);
    PanelTotals->setObjectName(QStringLiteral("PanelTotals"));
    auto *totals = new QGridLayout(PanelTotals);
    LabelSearch = new QLabel(PanelTotals);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    LabelSearch->setFrameShape(QFrame::Box);
    LabelSearch->setMinimumWidth(120);
    ButtonAutoSumma = new QToolButton(PanelTotals);
    ButtonAutoSumma->setObjectName(QStringLiteral("ButtonAutoSumma"));
    ButtonAutoSumma->setText(QStringLiteral("Σ"));
    ButtonAutoSumma->setCheckable(true);
    // Checked before the toggled signal is connected. Otherwise building the panel would already
    // ask for totals, while the labels that show them are created only further down.
    ButtonAutoSumma->setChecked(true);
    ButtonAutoSumma->setToolTip(QStringLiteral("Включить/выключить автоматический \r\nпересчет сумм в накладной. \r\nЭто дает "
                                               "возможность избежать замедления при работе с \r\nбольшими документами."));
    ButtonRefreshSumma = new QToolButton(PanelTotals);
    ButtonRefreshSumma->setObjectName(QStringLiteral("ButtonRefreshSumma"));
    ButtonRefreshSumma->setText(QStringLiteral("↻"));
    ButtonRefreshSumma->setToolTip(QStringLiteral("Пересчитать суммы\r\n(1.  для уверенности\r\n 2. если отключен автопересчет сумм)"));
    connect(ButtonAutoSumma, &QToolButton::toggled, this, &TInventarForm::SetAutoShowSumma);
    connect(ButtonRefreshSumma, &QToolButton::clicked, this, &TInventarForm::ShowSumma);
    auto value = [&](const char *name) {
        auto *l = new QLabel(QStringLiteral("-"), PanelTotals);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    LabelBook = value("LabelBook");
    LabelReal = value("LabelReal");
    LabelMinus = value("LabelMinus");
    LabelPlus = value("LabelPlus");
    totals->addWidget(LabelSearch, 0, 0, 2, 1);
    totals->addWidget(ButtonAutoSumma, 0, 1);
    totals->addWidget(ButtonRefreshSumma, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("В ценах продажи/ в ценах закупки:"), PanelTotals), 0, 2, 1, 4);
    totals->addWidget(new QLabel(QStringLiteral("Остаток текущий:"), PanelTotals), 1, 2);
    totals->addWidget(LabelBook, 1, 3);
    totals->addWidget(new QLabel(QStringLiteral("Остаток реально:"), PanelTotals), 1, 4);
    totals->addWidget(LabelReal, 1, 5);
    totals->addWidget(new QLabel(QStringLiteral("Расход:"), PanelTotals), 2, 2);
    totals->addWidget(LabelMinus, 2, 3);
    totals->addWidget(new QLabel(QStringLiteral("Излишки:"), PanelTotals), 2, 4);
    totals->addWidget(LabelPlus, 2, 5);
    totals->setColumnStretch(6, 1);
    dataLayout->addWidget(PanelTotals);
}

// Builds the general page. The signals differ on purpose in what sets them off: some follow the
// user's choice alone, another also follows changes made by code.
void TInventarForm::buildGeneral(QWidget *page)
{
    auto *general = new QFormLayout(page);
    ComboStatus = new QComboBox(page);
    ComboStatus->setObjectName(QStringLiteral("ComboStatus"));
    ComboStatus->addItems(TInventorySheet::StatusItems());
    general->addRow(QStringLiteral("- статус инвентаризации"), ComboStatus);
    // activated comes only from a choice by the user, so showing a status with setCurrentIndex
    // doesn't count as choosing one. It also comes when the same item is picked again.
    connect(ComboStatus, &QComboBox::activated, this, &TInventarForm::StatusBoxChosen);
    ComboOrder = new QComboBox(page);
    ComboOrder->setObjectName(QStringLiteral("ComboOrder"));
    ComboOrder->addItems(TInventorySheet::SortItems());
    general->addRow(QStringLiteral("- сортировка"), ComboOrder);
    // This signal comes for changes made by code too, which is why the items are added before it
    // is connected and the constructor blocks it.
    connect(ComboOrder, &QComboBox::currentIndexChanged, this, [this](int i) { FSheet->SetSort(i); });
    auto check = [&](const QString &caption, const char *name) {
        auto *c = new QCheckBox(caption, page);
        c->setObjectName(QLatin1String(name));
        general->addRow(c);
        // clicked isn't sent when code sets the box. Filters are set first and totals asked for
        // afterwards, and this happens even with automatic recount off, since the user asked for
        // the change.
        connect(c, &QCheckBox::clicked, this, [this] {
            CheckFilterFunc();
            ShowSumma();
        });
        return c;
    };
    CheckSurplus = check(QStringLiteral("Отфильтровать излишки"), "CheckSurplus");
    CheckExpense = check(QStringLiteral("Отфильтровать только с расходом"), "CheckExpense");
    CheckNonZeroReal = check(QStringLiteral("Отфильтровать с ненулевым реальным остатком"), "CheckNonZeroReal");
}

// Must be called after each change between an open sheet and none; load() and the constructor do
// so.
void TInventarForm::enableMenus()
{
    // "Импорт" and "Экспорт" serve an open sheet; the full import and the balances import
    // have no behaviour and stay disabled.
    const bool open = FSheet->IsOpened();
    ButtonImport->setEnabled(open);
    ButtonExport->setEnabled(open);
    ActionImportFull->setEnabled(false);
    ActionImportBalances->setEnabled(false);
    ActionIMportBarcodes->setEnabled(open);
    // Goes through the whole menu, so the items made from export scripts are switched together
    // with the built-in ones.
    for (QAction *a : PMExport->actions())
        a->setEnabled(open);
}

// Shows a status without acting on it. Item 0 is the empty one, used when no sheet is open.
void TInventarForm::showStatus(int item)
{
    const QSignalBlocker block(ComboStatus);
    ComboStatus->setCurrentIndex(item);
}

void TInventarForm::StatusBoxChosen(int item)
{
    if (FSheet->ID() == 0) {
        showStatus(0);
        // Nothing to change the state of: the box stays empty and says so.
        if (item != 0)
            CreateHintW(TInventorySheet::NotOpenedWarning(), TInventorySheet::Caption());
        return;
    }
    // The sheet decides: the box shows the item that ChooseStatusItem returns, which needn't be
    // the one just clicked.
    showStatus(FSheet->ChooseStatusItem(item));
}

// ID goes in as the sheet to start on and comes out as the chosen one. True with ID 0 means that a
// new sheet is wanted, and FNewStorage then passes the storage on to createSheet. When nothing is
// chosen, both stay as they were.
bool TInventarForm::SelectInventory(qint64 &ID)
{
    TSelectInventoryForm dlg(FSheet.get(), ID, this);
    // The result code isn't used; the dialog's own Chosen flag tells whether there is a choice.
    ExecDialog()(&dlg);
    if (!dlg.Chosen)
        return false;
    ID = dlg.ChosenID;
    FNewStorage = dlg.ChosenStorage;
    return true;
}

// Asks for the parameters and creates a sheet. ID is set only on success; after a refusal or a
// cancelled dialog it is unchanged and the caller stops.
bool TInventarForm::createSheet(qint64 &ID)
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:NEW"))) {
        CreateHintW(QStringLiteral("Пользователю запрещено создавать новые инвентарные ведомости"));
        return false;
    }
    TEditInventoryParamsForm dlg(FSheet->Today(), this);
    // 0 means that the list gave no storage, and the dialog keeps its own starting value.
    if (FNewStorage != 0)
        dlg.SetStorage(FNewStorage);
    if (ExecDialog()(&dlg) != QDialog::Accepted)
        return false;
    ID = FSheet->Create(dlg.Params());
    return true;
}

// Opens the given sheet, or asks for one when ID is 0. Say sheet 15 is open and 0 is passed: the
// list starts on 15. Cancelling leaves 15 loaded, picking 18 loads 18, and asking for a new one
// brings ID back as 0, so createSheet fills in the new number before load().
void TInventarForm::LoadInventory(qint64 ID)
{
    if (ID == 0) {
        // The list opens on the sheet shown now.
        ID = FSheet->ID();
        if (!SelectInventory(ID))
            return;
        if (ID == 0 && !createSheet(ID))
            return;
    }
    load(ID);
}

// Loads a sheet and brings the whole window in line with it. If no sheet is open afterwards, the
// grid stays without data, the status is empty and the menus are disabled.
void TInventarForm::load(qint64 ID)
{
    // The grid is taken off the table before the rows are replaced, so it doesn't follow the table
    // through the loading.
    FDS->SetDataSet(nullptr);
    {
        // The block ends the waiting display before the grid is connected again.
        TMyWaitOpening wait(QStringLiteral("Открытие инвентарной ведомости"), this, this, false, true);
        FSheet->Load(ID);
    }
    if (FSheet->IsOpened()) {
        // The filters already held by the sheet are set again for the new rows, so that they keep
        // matching the check boxes on the general page.
        FSheet->SetFilters(FSheet->Filters());
        FDS->SetDataSet(&FSheet->Table);
        FSheet->Table.First();
    }
    showStatus(FSheet->IsOpened() ? FSheet->StatusItem() : 0);
    enableMenus();
    // Called directly and not through changed(): a newly loaded sheet gets its totals even when
    // automatic recount is off.
    ShowSumma();
    CheckEditors();
}

// ---- totals, filters, rows

void TInventarForm::ShowSumma()
{
    // Skips the work only when the panel itself was hidden. isVisibleTo is also false while the
    // other page is in front, but isHidden is then false, so the totals are still computed and are
    // ready when the user returns to the data page.
    if (!PanelTotals->isVisibleTo(this) && PanelTotals->isHidden())
        return;
    const InventoryTotals t = FSheet->Totals();
    // Writes one label as "sale / purchase", the order given by the panel's caption. When the
    // sheet has no valid totals, a dash is shown so that it can't be read as a sum of zero.
    auto pair = [&](QLabel *l, double out, double sup) {
        if (!t.Valid) {
            l->setText(QStringLiteral("-"));
            return;
        }
        TAppIniFile &ini = *GetAppIniFile();
        l->setText(ini.MyCurrToStr(Currency::fromDouble(out)) + QStringLiteral(" / ") + ini.MyCurrToStr(Currency::fromDouble(sup)));
    };
    pair(LabelBook, t.BookOut, t.BookSup);
    pair(LabelReal, t.RealOut, t.RealSup);
    pair(LabelMinus, t.MinusOut, t.MinusSup);
    pair(LabelPlus, t.PlusOut, t.PlusSup);
}

// Serves both the button and calls from code. Switching on recounts at once, because changes made
// while it was off haven't reached the labels.
void TInventarForm::SetAutoShowSumma(bool on)
{
    FAutoShowSumma = on;
    if (ButtonAutoSumma->isChecked() != on) {
        // When code calls this, setting the button would send toggled and run this method again,
        // with a second recount; the blocker prevents that.
        const QSignalBlocker block(ButtonAutoSumma);
        ButtonAutoSumma->setChecked(on);
    }
    if (on)
        ShowSumma();
}

// Common end of each change reported by the scanner or the editor.
void TInventarForm::changed()
{
    if (FAutoShowSumma)
        ShowSumma();
}

// Hands over the state of the three boxes together, so a box that was cleared removes its filter
// as well.
void TInventarForm::CheckFilterFunc()
{
    InventoryFilters f;
    f.Surplus = CheckSurplus->isChecked();
    f.Expense = CheckExpense->isChecked();
    f.NonZeroReal = CheckNonZeroReal->isChecked();
    FSheet->SetFilters(f);
}

// Brings the edit action and the "record / count" label in line with the current cell, for
// instance "5 / 120".
void TInventarForm::CheckEditors()
{
    // While the table's controls are disabled, its cursor is being moved by code, and following
    // each step would be wasted work.
    if (FSheet->Table.ControlsDisabled())
        return;
    const Field *f = Grid->SelectedField();
    NEditParam->setEnabled(f && FEditor->CanEditParam(f->FieldName()));
    if (FSheet->Table.Active())
        LabelRecNo->setText(QString::number(FSheet->Table.RecNo()) + QStringLiteral(" / ") + QString::number(FSheet->Table.RecordCount()));
}

void TInventarForm::RefreshRow(qint64 id) { FSheet->RefreshRow(id); }

// ---- counting and editing

void TInventarForm::ScanerScannerEvent(QString &ScanCode)
{
    try {
        FScanner->ScanerScannerEvent(ScanCode);
    } catch (const Exception &e) {
        // The code is passed by reference, so clearing it means that the caller gets nothing back
        // after an error. The exception stops here and becomes a hint.
        ScanCode.clear();
        CreateHintE(e.message());
    }
}

void TInventarForm::ThGridKeyPress(const QString &digit)
{
    // Starts a count from the first digit typed. The status is checked before the dialog opens, so
    // on a sheet that refuses changes the user doesn't type a quantity in vain.
    const Field *f = Grid->SelectedField();
    if (!f || !FSheet->CheckStatus(true))
        return;
    const bool additional = f->FieldName().compare(kCountAdvField, Qt::CaseInsensitive) == 0;
    QString value = digit;
    TRational entry;
    int lastKey = 0;
    // Repeats until the text reads as a quantity or the user cancels. The rejected text is put
    // back into the next dialog: after "1x" the hint appears and "1x" is there to be corrected.
    for (;;) {
        TGetValStringForm d(this);
        d.SetCoord(Grid->viewport(), Grid->SelectedCoord(), true, true);
        d.EditText->setText(value);
        if (ExecDialog()(&d) != QDialog::Accepted)
            return;
        value = d.EditText->text();
        // The dialog is destroyed at the end of each pass, so the key that closed it is saved
        // outside the loop.
        lastKey = d.LastKey;
        if (ReadInventoryQuantity(value, entry))
            break;
        CreateHintW(QStringLiteral("'") + value + QStringLiteral("' не является количеством"), QStringLiteral("Неверно введено количество"), 5);
    }
    // A refused count leaves the cursor on its row, so the user can try again there.
    if (!FEditor->TypeCount(entry, additional))
        return;
    // The closing key moves the cursor: Up to the previous row, Down or Enter to the next, another
    // key nowhere. This lets a column be counted row after row without leaving the digits.
    if (lastKey == Qt::Key_Up)
        FSheet->Table.Prior();
    else if (lastKey == Qt::Key_Down || lastKey == Qt::Key_Return || lastKey == Qt::Key_Enter)
        FSheet->Table.Next();
}

void TInventarForm::NEditParamClick()
{
    // The field under the cursor decides which dialog opens, and the dialog is placed over the
    // cell. The value goes to FEditor only after it was accepted.
    if (!Grid->isEnabled() || !FSheet->Table.Active() || FSheet->Table.IsEmpty())
        return;
    const Field *f = Grid->SelectedField();
    if (!f)
        return;
    const InventoryParam param = InventoryParamOfField(f->FieldName());
    const QRect cell = Grid->SelectedCoord();
    switch (param) {
    case InventoryParam::Seria:
    case InventoryParam::Barcode: {
        TGetValStringForm d(this);
        d.SetCoord(Grid->viewport(), cell, true, true);
        d.EditText->setText(f->AsString());
        if (param == InventoryParam::Barcode) {
            // While the barcode dialog is open it has a receiver of its own, so a scan fills the
            // edit line. The receiver is a child of the dialog and goes with it; the code is
            // cleared once taken.
            auto *receiver = new ScannerReceiver(&d);
            connect(receiver, &ScannerReceiver::scanned, &d, [&d](QString &code) {
                d.EditText->setText(code);
                code.clear();
            });
        }
        if (ExecDialog()(&d) == QDialog::Accepted)
            FEditor->SetText(param, d.EditText->text());
        break;
    }
    case InventoryParam::Price:
    case InventoryParam::PriceIn:
    case InventoryParam::PricePart: {
        TGetVal1Form d(this);
        d.SetCoord(Grid->viewport(), cell, true, true);
        // An empty price starts at 0 in the dialog.
        d.SetValue(f->IsNull() ? 0 : f->AsFloat());
        if (ExecDialog()(&d) == QDialog::Accepted)
            FEditor->SetPrice(param, d.Value());
        break;
    }
    case InventoryParam::ShelfLife: {
        TGetValDateForm d(this);
        d.SetCoord(Grid->viewport(), cell, true, true);
        // With no date in the field, the dialog keeps the date it starts with.
        if (!f->IsNull())
            d.EditValue->setDate(dt::ToQDateTime(f->Value().toDateTime()).date());
        // Only the day matters: the date is passed on as the start of that day.
        if (ExecDialog()(&d) == QDialog::Accepted)
            FEditor->SetShelfLife(dt::FromQDateTime(d.EditValue->date().startOfDay()));
        break;
    }
    case InventoryParam::Producer: {
        const Field *p = FSheet->Table.FieldByName(QStringLiteral("ID_PRODUCERS"));
        // 0 stands for a row without a producer and is the starting point of the choice.
        qint64 producer = p->IsNull() ? 0 : p->AsLargeInt();
        if (::SelectProducer(producer))
            FEditor->SetProducer(producer);
        break;
    }
    case InventoryParam::None:
        // The field has no parameter to edit, so nothing opens.
        return;
    }
}

void TInventarForm::SpButtonNULLRealOstatClick()
{
    if (!FSheet->CheckStatus(true))
        return;
    TConfirmInventarChangeOstatForm d(this);
    if (ExecDialog()(&d) != QDialog::Accepted)
        return;
    {
        // The block closes the waiting display before LoadInventory opens its dialog.
        TMyWait wait(QStringLiteral("Идет изменение реального остатка"), this);
        FEditor->ClearCounts(d.Restore(), d.After(), d.Before());
    }
    // 0 goes through the list of sheets, which starts on the current one, unlike the recount
    // below, which reloads its sheet directly.
    LoadInventory(0);
    CreateHint(QStringLiteral("Процедура очистки остатков завершена"));
}

void TInventarForm::BtnCheckBalancesClick()
{
    if (FSheet->ID() == 0) {
        CreateHintW(QStringLiteral("Не указана инвентарная ведомость"));
        return;
    }
    if (!FSheet->CheckStatus(true))
        return;
    // The ID is taken before the work starts, so the reload below brings back the same sheet.
    const qint64 id = FSheet->ID();
    // The grid is off the table while the editor recounts; load() connects it again.
    FDS->SetDataSet(nullptr);
    {
        TMyWait wait(QStringLiteral("Идет ") + QStringLiteral("проверка остатков в текущей ведомости"), this);
        FEditor->Recount();
    }
    load(id);
}

void TInventarForm::SpButtonDoNakladClick()
{
    // The sheet isn't checked here. Its ID is passed on even when it is 0, and the result of Run()
    // decides whether the list of invoices is shown.
    TInventoryInvoices apply(::DM(), FSheet->ID());
    {
        TMyWait wait(QStringLiteral("Оформление накладных по инвентарной ведомости"), this);
        if (!apply.Run())
            return;   // the refusal was shown
    }
    CreateHintI(QStringLiteral("Оформлены накладные: ") + TInventoryInvoices::AppliedInvoices(::DM(), FSheet->ID()),
                TInventorySheet::Caption());
}

void TInventarForm::DeleteCurrentRow()
{
    // The right is checked here again besides on the action, so a call that comes another way is
    // refused too.
    if (!FSheet->Table.Active() || FSheet->Table.IsEmpty() || !UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:DELROWS")))
        return;
    if (GetConfirm(QStringLiteral("Удалить запись")) != mrConfirmOk)
        return;
    FEditor->DeleteRow(FSheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
}

// Sets counts from a list of barcodes in two stages: the recognised codes are applied first, then
// the user may assign the remaining ones by hand.
void TInventarForm::ActionIMportBarcodesExecute()
{
    SetDefaultMenuItem(ActionIMportBarcodes);
    if (!FSheet->IsOpened()) {
        CreateHintW(QStringLiteral("Не открыта инвентаризация"));
        return;
    }
    ReadBarcodeList list;
    bool clearFirst = false;
    // A dialog without data is shown again; a list that can't be read ends the import before
    // anything in the sheet is changed.
    for (;;) {
        TGetParamSaveBarCodeForm d(this);
        if (ExecDialog()(&d) != QDialog::Accepted)
            return;
        // Text already in the memo takes precedence. The file is read only when the memo is blank,
        // and a second blank result means that neither source has data.
        if (d.MemoBuffer->toPlainText().trimmed().isEmpty())
            d.LoadFile();
        if (d.MemoBuffer->toPlainText().trimmed().isEmpty()) {
            CreateHintW(QStringLiteral("Не указано (или в буфере обмена, или в файле), откуда брать данные"));
            continue;
        }
        try {
            TMyWait wait(QStringLiteral("Чтение штрихкодов"), this);
            list = ReadBarcodeBuffer(d.MemoBuffer->toPlainText(), d.Format(), d.FileName());
        } catch (const Exception &e) {
            CreateHintE(e.message());
            return;
        }
        clearFirst = d.CheckClear->isChecked();
        break;
    }
    if (list.empty())
        return;
    // Kept now because LoadInventory below lets the user open a different sheet before the
    // unrecognised codes are saved.
    const qint64 sheet = FSheet->ID();
    TInventoryBarcodes lists(::DM(), FSheet.get());
    std::vector<UnidentifiedBarcode> unknown;
    {
        TMyWait wait(QStringLiteral("Идет изменение данных"), this);
        wait.SetAdvancedText(QStringLiteral("Заполнение остатков по штрихкодам"));
        // The rows change in bulk, so the grid is disconnected first.
        FDS->SetDataSet(nullptr);
        // Returns the codes for which no goods were found; the rest have been dealt with by then.
        unknown = lists.ApplyReadBarcodes(list, clearFirst);
    }
    LoadInventory(0);
    if (!unknown.empty() &&
        GetConfirm(QStringLiteral("Изменение остатка закончено, однако по ") + QString::number(unknown.size()) + QStringLiteral("\r") +
                   QStringLiteral("позициям невозможно определить наименование товара\r") +
                   QStringLiteral("Вы хотите обработать эти позиции?")) == mrConfirmOk) {
        TGetBadBCForm bad(&lists, unknown, this);
        if (ExecDialog()(&bad) == QDialog::Accepted) {
            // The rows go to the sheet the list was read for, whichever is open now.
            TInventorySheet target(::DM());
            target.Load(sheet);
            TInventoryBarcodes(::DM(), &target).SaveUnidentified(bad.Items());
            // Reloads only when the sheet on screen is the one that was changed. If the list was
            // read for sheet 15 and the user has since opened 18, the rows go to 15 and the view
            // of 18 is left alone.
            if (FSheet->ID() == sheet)
                load(sheet);
        }
    }
    CreateHintW(QStringLiteral("Изменение остатка закончено"));
}

void TInventarForm::ExportBarcodes()
{
    SetDefaultMenuItem(ActionExportBarcodes);
    TBarCodeSaveForm d(this);
    // The list is built before the dialog runs, so the dialog opens with it filled.
    d.BuildList();
    ExecDialog()(&d);
}

// The current row for "Марки" and "Пользователи"; 0 after the warning of a closed or empty table.
qint64 TInventarForm::currentRowForMarks()
{
    if (!FSheet->Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return 0;
    }
    if (FSheet->Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return 0;
    }
    return FSheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

void TInventarForm::ShowMarks()
{
    // Row 0 means that the warning was already shown, so nothing more is done.
    if (const qint64 row = currentRowForMarks())
        ShowInventoryRowMarks(this, row);
}

void TInventarForm::ShowUsers()
{
    if (const qint64 row = currentRowForMarks()) {
        // The form isn't deleted here: this window is its parent and deletes it at the latest when
        // it goes itself.
        auto *users = new TGetInventarUsersForm(this);
        users->Open(::DM(), row);
    }
}

void TInventarForm::Print()
{
    if (!FSheet->Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("Инвентарная ведомость"));
    // The report works on the sheet's own tables, the rows as the main set and the marks as the
    // one below it. Data and variables must be in place before Execute.
    repo->SetDataSet(&FSheet->Table);
    repo->SetSubDataSet(&FSheet->TableMarks);
    for (const auto &[name, value] : FSheet->PrintVariables())
        repo->SetVariable(name, value);
    repo->Execute(0);
}

void TInventarForm::RunExportScript(QAction *item)
{
    SetDefaultMenuItem(item);
    if (!FSheet->Table.Active())
        return;
    // The item's tooltip holds the path of the script, put there when the menu was built from the
    // ini section.
    const QString file = item->toolTip().trimmed();
    TMyFastScript script;
    try {
        script.LoadFromFile(file);
        // These names and types are the contract with the export scripts: a script refers to them
        // as written, so renaming one here breaks scripts that use it. They are set before Compile
        // so that the names are known when the text is translated.
        script.SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataSet"), ScriptDataSetValue(&script, &FSheet->Table));
        script.SetVariable(QStringLiteral("DatasetMarks"), QStringLiteral("TDataSet"), ScriptDataSetValue(&script, &FSheet->TableMarks));
        script.SetVariable(QStringLiteral("VariantName"), QStringLiteral("Variant"), Variant(item->text()));
        script.SetVariable(QStringLiteral("VariantFile"), QStringLiteral("Variant"), Variant(file));
        script.SetVariable(QStringLiteral("id_org"), QStringLiteral("Int64"), Variant(FSheet->ID_Storage()));
        // A script with errors in its text isn't run; its message is shown instead.
        if (!script.Compile()) {
            script.HintErrorStr();
            return;
        }
        script.Execute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    }
}

// ---- the goods book's "Выбрать"

bool TInventarForm::IsOpened() { return FSheet->IsOpened(); }

void TInventarForm::ShowForm()
{
    ShowFormInFront(this);
}

qint64 TInventarForm::AddFromRefGoods(qint64 ID)
{
    // Goods picked in the goods book are handed to the scanner object, as scanned codes are. The
    // result is 0 whatever comes of it.
    FScanner->SetID_GOODS(ID);
    return 0;
}

// ---- incremental search

bool TInventarForm::incrementalSearch(const QString &text)
{
    // Returns true when the character was taken for the search and the grid must not see it. Only
    // stored text fields can be searched, so numbers, dates and calculated columns are left to the
    // grid.
    const Field *f = Grid->SelectedField();
    if (!f || !FSheet->Table.Active() || FSheet->Table.IsEmpty() || f->Kind() != fkData || f->DataType() != ftString)
        return false;
    if (f->FieldName().compare(kCountField, Qt::CaseInsensitive) == 0 || f->FieldName().compare(kCountAdvField, Qt::CaseInsensitive) == 0)
        return false;
    // Exactly one accepted character continues the search. Anything else, such as Backspace, drops
    // the text typed so far and goes on to the grid.
    const bool accepted = text.size() == 1 && (text[0].isLetterOrNumber() || kSearchPunctuation.contains(text[0]));
    if (!accepted) {
        ThSearchBuffer.clear();
        LabelSearch->clear();
        return false;
    }
    // The search text doesn't grow beyond the field: with a size of 10 the eleventh character is
    // swallowed but not added. A size of 0 or less sets no limit.
    if (f->Size() <= 0 || ThSearchBuffer.size() < f->Size())
        ThSearchBuffer += text;
    LabelSearch->setText(ThSearchBuffer);
    // The cursor stays when the current row already fits: with "АС" typed, a row "Аспирин" is
    // kept, and adding "К" makes Locate look for a value that begins with "АСК". If none is found
    // the character still stays in the search text.
    if (!f->AsString().toUpper().startsWith(ThSearchBuffer.toUpper()))
        FSheet->Table.Locate(f->FieldName(), Variant(ThSearchBuffer), loCaseInsensitive | loPartialKey);
    return true;
}

bool TInventarForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Digits in the count columns are entries and not search text, so they are passed on for
        // OnKeyDown.
        const bool digitInCount = k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9 && Grid->SelectedField() &&
                                  (Grid->SelectedField()->FieldName().compare(kCountField, Qt::CaseInsensitive) == 0 ||
                                   Grid->SelectedField()->FieldName().compare(kCountAdvField, Qt::CaseInsensitive) == 0);
        // Enter, Escape and Tab carry a text in Qt, so they are excluded by name; they neither
        // extend the search nor clear it.
        if (!digitInCount && !k->text().isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter && k->key() != Qt::Key_Escape && k->key() != Qt::Key_Tab) {
            if (incrementalSearch(k->text()))
                return true;
        } else if (k->text().isEmpty() && k->key() != Qt::Key_Shift) {
            // Keys without text, such as arrows and function keys, end the search, so the next
            // letter starts a new one. Shift is exempt because it is pressed to type capitals in
            // the middle of a search.
            ThSearchBuffer.clear();
            LabelSearch->clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}
