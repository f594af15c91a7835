/*
 * Runs the editing window of one route sheet, keeping the sheet itself in a TWayBill and only the
 * fields, grid, labels and commands here. Opening loads the model and then copies its header into
 * the fields; saving copies the fields back first, because typed text reaches the model only at
 * that moment. The model reports back through two callbacks, one redrawing the totals and one
 * recomputing which controls are enabled. FLoading separates values set by the program from edits
 * by the user, so loading a sheet does not mark it changed. Most commands that may throw run
 * through guarded, which turns exceptions into hints. The free functions at the end open a window,
 * delete a sheet and register the windows and their rights keys.
 */
#include "WayBillUnit.h"
#include "FillWaybillFromStdUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "ExceptionWarning.h"
#include "ExchangeHooks.h"
#include "Formatting.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "GridColumnHelpers.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MyDBIniFile.h"
#include "QueryBarcodeUnit.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "SpWayBillsUnit.h"
#include "FBUserProgram.h"
#include "UibHelpers.h"
#include "WayBill.h"
#include "WaybillInsBlankRowDialogUnit.h"
#include "p2RefElementForwardAgentsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves as window title, report group name and hint caption at once, so rewording it also changes
// the group under which RepoManager works.
const QString kWayBillCaption = QStringLiteral("Путевой лист");
// These two keys name entries in the local settings, read in the constructor and written in the
// destructor. Renaming one makes the window start from the default, false, instead of the stored
// choice.
const QString kWayBillAutoExportKey = QStringLiteral("autoexportwithprinting");
const QString kWayBillNextDayKey = QStringLiteral("CheckNextDay");

// The grid: field, caption, width, whether the user may type into the cell.
struct WayBillColumn { const char *field; const char *caption; int width; bool typing; };
// The order here is the order on screen, because buildGrid numbers the columns as it walks the
// array. Captions are read as UTF-8 and field names as Latin-1, so field names must stay plain
// ASCII.
const WayBillColumn kWayBillColumns[] = {
    {"INVOICE_TYPE_NAME", "Тип документа", 130, true},
    {"DATE_DOC", "Дата", 80, false},
    {"NUMBER_DOC", "Номер", 55, false},
    {"INFO_REASON", "Основание - доп.", 110, false},
    {"CODE_DOC", "Код докум.", 80, true},
    {"NAME_STORAGE", "Склад", 130, false},
    {"NAME_ORG", "Контрагент", 150, false},
    {"NAME_CONSIGNEE", "Грузополучатель", 130, true},
    {"SUMM", "Сумма", 80, false},
    {"CNT_FULL_BOXES", "Мест", 45, true},
    {"SUMM1", "Группа 1|Сумма", 70, false},
    {"CNT_FULL_BOXES1", "Группа 1|Мест", 45, true},
    {"SUMM2", "Группа 2|Сумма", 70, false},
    {"CNT_FULL_BOXES2", "Группа 2|Мест", 45, true},
    {"SUMM3", "Группа 3|Сумма", 70, true},
    {"CNT_FULL_BOXES3", "Группа 3|Мест", 45, true},
    {"COMMENTS", "Комментарий", 160, true},
    {"BARCODE", "Штрих-код", 100, true},
    {"ID", "", 50, false},
    {"CODE_DOC_REASON", "Код осн.", 50, false},
    {"ROW_ORDER", "№ п.п.", 45, true},
};

QString wayBillMoney(const Currency &c) { return FormatFloat(QStringLiteral(",0.00"), c.toDouble()); }

// The first visible window of the class, else a new one; brought forward.
void wayBillBringForward(const QString &cls)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == cls) {
            // A minimized window still counts as visible in Qt, and raising it alone would leave
            // it minimized, so it is restored first and then raised and activated.
            w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
    // Reached only when no visible window of the class was found. A null result is tolerated, and
    // then nothing is shown.
    if (QWidget *w = CreateKnownForm(cls))
        w->show();
}

} // namespace

// Returns a reference to one function shared by all windows of the class, so an assignment through
// it stays in force until the next one. The default simply runs the dialog modally. The blank stop
// dialog goes through it.
std::function<int(QDialog *)> &TWayBillForm::ExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

// The order matters. The model comes first because the grid is bound to its table, the actions
// come before the toolbar and menus that hold them, and the callbacks are set only after the
// labels they write to exist. The state and totals are then drawn once by hand for the window
// without a sheet.
TWayBillForm::TWayBillForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WayBillForm"));
    // Closing the window destroys it, so a pointer kept from OpenWayBill must not be used after
    // that without a guard such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kWayBillCaption);
    resize(1150, 620);
    FDoc = std::make_unique<TWayBill>(::DM(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildActions();
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    for (QAction *a : {ActionSave, ActionCancel, ActionNew, ActionOpen, ActionClose})
        bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : {ActionAdd, ActionAddBarcode, ActionAddBlankRow, ActionDelete, ActionMoveUp, ActionMoveDown, ActionOpenInvoice})
        bar->addAction(a);
    bar->addSeparator();
    ButtonPrint = new QToolButton(this);
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    ButtonPrint->setText(QStringLiteral("Печать"));
    ButtonPrint->setToolTip(QStringLiteral("Печать документа"));
    ButtonPrint->setPopupMode(QToolButton::InstantPopup);
    auto *printMenu = new QMenu(ButtonPrint);
    printMenu->addAction(ActionPrintWayBill);
    printMenu->addAction(ActionAutoExport);
    printMenu->addSeparator();
    printMenu->addAction(ActionPrintPackets);
    ButtonPrint->setMenu(printMenu);
    bar->addWidget(ButtonPrint);
    ButtonExport = new QToolButton(this);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    ButtonExport->setDefaultAction(ActionExport);
    QAction *exportItem = bar->addWidget(ButtonExport);
    layout->addWidget(bar);
    buildHeader(layout);
    buildGrid(layout);
    buildTotals(layout);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = kWayBillCaption;
    Scaner = new ScannerReceiver(this);
    Scaner->setObjectName(QStringLiteral("Scaner"));
    // The code arrives by reference and is passed on the same way, so when GetCode clears it the
    // receiver's own string is cleared.
    connect(Scaner, &ScannerReceiver::scanned, this, [this](QString &code) { GetCode(code); });

    TAppIniFile *ini = GetAppIniFile();
    const QString section = QString::fromLatin1(metaObject()->className());
    // setChecked does not emit clicked, the signal the box is connected to, so restoring the
    // stored state never shifts the date.
    CheckNextDay->setChecked(ini->ReadBool(section, kWayBillNextDayKey, false));
    ActionAutoExport->setChecked(ini->ReadBool(section, kWayBillAutoExportKey, false));
    // Export waits for the exchange subsystem.
    const bool exportable = AutoExportOutInvoicesAvailable();
    ActionAutoExport->setVisible(exportable);
    ActionExport->setVisible(exportable);
    // A widget placed in a QToolBar is shown and hidden through the action that addWidget
    // returned, not through the widget itself. That is why exportItem is kept until here.
    exportItem->setVisible(exportable);

    FDoc->OnSummary = [this] { showTotals(); };
    FDoc->OnStateChanged = [this] { refreshState(); };
    refreshState();
    showTotals();
    AdjustFormStyleToInterface(this);
}

// Inside this destructor metaObject still yields TWayBillForm, so the settings go to the same
// section the constructor read. The same call made from a base class destructor would name the
// base class.
TWayBillForm::~TWayBillForm()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString section = QString::fromLatin1(metaObject()->className());
    ini->WriteBool(section, kWayBillNextDayKey, CheckNextDay->isChecked());
    ini->WriteBool(section, kWayBillAutoExportKey, ActionAutoExport->isChecked());
    // Both callbacks capture this window. They are dropped before the model is destroyed, so
    // nothing it does on its way out can reach a window that is half gone.
    FDoc->OnSummary = nullptr;
    FDoc->OnStateChanged = nullptr;
    // FDS is a child of the window and is deleted by the QWidget base, after the member FDoc and
    // its table are already destroyed. Detaching it here keeps it from holding a dead table.
    FDS->SetDataSet(nullptr);
}

void TWayBillForm::buildActions()
{
    // Creates a named action and adds it to the window, which makes its shortcuts work there. A
    // null slot means that the caller connects the action itself, as for delete and the moves, or
    // that it is a mere switch, as for the automatic export.
    auto act = [this](const QString &caption, const char *name, std::initializer_list<QKeySequence> keys, void (TWayBillForm::*slot)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(QList<QKeySequence>(keys));
        addAction(a);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActionSave = act(QStringLiteral("Сохранить"), "ActionSave", {}, &TWayBillForm::ActionSaveExecute);
    ActionCancel = act(QStringLiteral("Отмена"), "ActionCancel", {}, &TWayBillForm::ActionCancelExecute);
    ActionNew = act(QStringLiteral("Новый"), "ActionNew", {}, &TWayBillForm::ActionNewExecute);
    ActionOpen = act(QStringLiteral("Открыть"), "ActionOpen", {}, &TWayBillForm::ActionOpenExecute);
    ActionClose = act(QStringLiteral("Закрыть"), "ActionClose", {}, &TWayBillForm::ActionCloseExecute);
    ActionAdd = act(QStringLiteral("Добавить"), "ActionAdd", {QKeySequence(Qt::Key_Insert)}, &TWayBillForm::ActionAddExecute);
    // Alt+Insert belongs to "Добавить по штрихкоду"; the blank stop keeps Ctrl+Insert.
    ActionAddBlankRow = act(QStringLiteral("Добавить пустую строку в путевой лист"), "ActionAddBlankRow",
                            {QKeySequence(Qt::CTRL | Qt::Key_Insert)}, &TWayBillForm::ActionAddBlankRowExecute);
    ActionDelete = act(QStringLiteral("Удалить"), "ActionDelete", {QKeySequence(Qt::Key_Delete)}, nullptr);
    // The model's methods are called directly here, so the lambda supplies the guarded wrapper
    // that other commands apply inside their handlers.
    connect(ActionDelete, &QAction::triggered, this, [this] { guarded([this] { FDoc->DeleteCurrentRow(); }); });
    ActionAddBarcode = act(QStringLiteral("Добавить по штрихкоду"), "ActionAddBarcode", {QKeySequence(Qt::ALT | Qt::Key_Insert)},
                           &TWayBillForm::ActionAddBarcodeExecute);
    ActionMoveUp = act(QStringLiteral("Переместить вверх"), "ActionMoveUp", {QKeySequence(Qt::CTRL | Qt::Key_Up)}, nullptr);
    connect(ActionMoveUp, &QAction::triggered, this, [this] { guarded([this] { FDoc->MoveUp(); }); });
    ActionMoveDown = act(QStringLiteral("Переместить вниз"), "ActionMoveDown", {QKeySequence(Qt::CTRL | Qt::Key_Down)}, nullptr);
    connect(ActionMoveDown, &QAction::triggered, this, [this] { guarded([this] { FDoc->MoveDown(); }); });
    ActionOpenInvoice = act(QStringLiteral("Открыть накладную"), "ActionOpenInvoice", {QKeySequence(Qt::Key_F2)},
                            &TWayBillForm::ActionOpenInvoiceExecute);
    ActionPrintWayBill = act(QStringLiteral("Печать путевого листа"), "ActionPrintWayBill", {}, &TWayBillForm::PrintWayBill);
    ActionAutoExport = act(QStringLiteral("Автоматически экспортировать расходные накладные при печати путевого листа"), "ActionAutoExport", {},
                           nullptr);
    ActionAutoExport->setCheckable(true);
    ActionPrintPackets = act(QStringLiteral("Пакетная печать всех документов"), "ActionPrintPackets", {}, &TWayBillForm::PrintPackets);
    ActionExport = act(QStringLiteral("Экспорт"), "ActionExport", {}, &TWayBillForm::ExportOutInvoices);
    ActionExport->setToolTip(QStringLiteral("Экспорт всех расходных накладных в данном путевом листе"));
}

void TWayBillForm::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QGridLayout;
    header->setContentsMargins(6, 4, 6, 4);
    EditDateDoc = new DateEdit(this);
    EditDateDoc->setObjectName(QStringLiteral("EditDateDoc"));
    CheckNextDay = new QCheckBox(QStringLiteral("+1"), this);
    CheckNextDay->setObjectName(QStringLiteral("CheckNextDay"));
    CheckNextDay->setToolTip(QStringLiteral("Флаг установки даты в новых документах на следующий от текущего день.\r\n"));
    EditNumberDoc = new QLineEdit(this);
    EditNumberDoc->setObjectName(QStringLiteral("EditNumberDoc"));
    // The upper bound is the largest 32-bit signed integer, so an accepted number always fits the
    // toInt calls that read this field. An empty field is read as 0.
    EditNumberDoc->setValidator(new QIntValidator(0, 2147483647, EditNumberDoc));
    EditForwardAgent = new TzvComboEdit(this);
    EditForwardAgent->setObjectName(QStringLiteral("EditForwardAgent"));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    EditStdWaybill = new TzvComboEdit(this);
    EditStdWaybill->setObjectName(QStringLiteral("EditStdWaybill"));
    EditStdWaybill->SetDirectInput(false);
    LabForwardAgent = new QLabel(QStringLiteral("Экспедитор:"), this);
    LabComment = new QLabel(QStringLiteral("Комментарий:"), this);
    LabStdWaybill = new QLabel(QStringLiteral("Маршрут:"), this);
    header->addWidget(new QLabel(QStringLiteral("Дата:"), this), 0, 0);
    header->addWidget(EditDateDoc, 0, 1);
    header->addWidget(CheckNextDay, 0, 2);
    header->addWidget(new QLabel(QStringLiteral("Номер:"), this), 0, 3);
    header->addWidget(EditNumberDoc, 0, 4);
    header->addWidget(LabForwardAgent, 0, 5);
    header->addWidget(EditForwardAgent, 0, 6);
    header->addWidget(LabComment, 1, 0);
    header->addWidget(EditComment, 1, 1, 1, 4);
    header->addWidget(LabStdWaybill, 1, 5);
    header->addWidget(EditStdWaybill, 1, 6);
    header->setColumnStretch(6, 1);
    layout->addLayout(header);
    // The route field starts the filling from a standard route.
    connect(EditStdWaybill, &TzvComboEdit::ButtonClick, this, [this] { FillWayBillFromStd(this); });
    connect(EditStdWaybill, &TzvComboEdit::DoubleClick, this, [this] { FillWayBillFromStd(this); });
    FAgent = BindComboEditToElement(EditForwardAgent, RefElementClass<Tp2RefElementForwardAgents>(), QString(), [this](QObject *) { changed(); });
    // dateChanged also fires when the program sets the date, unlike textEdited, which fires only
    // on typing. The FLoading check in changed is therefore what keeps pushHeader from marking a
    // freshly loaded sheet as edited.
    connect(EditDateDoc, &QDateEdit::dateChanged, this, [this] { changed(); });
    connect(EditNumberDoc, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(EditComment, &QLineEdit::textEdited, this, [this] { changed(); });
    // Touches only a new sheet, whose ID is 0, and only a date that still has its default value.
    // With today the 10th, ticking moves the 10th to the 11th and unticking moves the 11th back to
    // the 10th, while a date of the 15th stays as it is either way.
    connect(CheckNextDay, &QCheckBox::clicked, this, [this](bool on) {
        if (!FDoc->IsOpened() || FDoc->CurrentID() != 0)
            return;
        const DateTime today = FDoc->Today();
        if (on && EditDateDoc->Date() == today)
            EditDateDoc->SetDate(today + 1);
        else if (!on && EditDateDoc->Date() == today + 1)
            EditDateDoc->SetDate(today);
    });
}

void TWayBillForm::buildGrid(QVBoxLayout *layout)
{
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The data source looks straight at the model's table, so the grid shows and edits the model's
    // rows without a copy. The table must therefore outlive this link, which the destructor cuts.
    FDS = new DataSource(this, &FDoc->Table);
    Grid->SetDataSource(FDS);
    int pos = 0;
    for (const WayBillColumn &c : kWayBillColumns) {
        TzvColumn *col = AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.caption), c.width, pos++);
        col->SetReadOnly(!c.typing);
    }
    // The two moves are taken off the window and given to the grid with a widget-only context.
    // Ctrl+Up and Ctrl+Down then act while the grid has the focus and do not fire while the user
    // is in a header field. The toolbar and the popup menu still offer both.
    for (QAction *a : {ActionMoveUp, ActionMoveDown}) {
        removeAction(a);
        Grid->addAction(a);
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    auto *popup = new QMenu(Grid);
    popup->addAction(ActionAdd);
    popup->addAction(ActionAddBarcode);
    popup->addAction(ActionDelete);
    popup->addAction(ActionMoveUp);
    popup->addAction(ActionMoveDown);
    popup->addSeparator();
    popup->addAction(ActionOpenInvoice);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) { popup->popup(Grid->mapToGlobal(p)); });
    layout->addWidget(Grid, 1);
}

void TWayBillForm::buildTotals(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 2, 6, 4);
    LabRecNo = new QLabel(this);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    LabUserName = new QLabel(this);
    LabUserName->setObjectName(QStringLiteral("LabUserName"));
    row->addWidget(LabRecNo);
    row->addWidget(LabUserName);
    row->addStretch(1);
    auto label = [&](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // The label pointers are taken by reference, so each call fills two members of the window. The
    // labels must exist before showTotals runs, since it writes to them without checking.
    auto pair = [&](const QString &caption, QLabel *&cnt, const char *cntName, QLabel *&summ, const char *summName) {
        row->addWidget(new QLabel(caption, this));
        cnt = label(cntName);
        row->addWidget(cnt);
        summ = label(summName);
        row->addWidget(summ);
    };
    row->addWidget(new QLabel(QStringLiteral("Всего мест:"), this));
    LabCnt = label("LabCnt");
    row->addWidget(LabCnt);
    row->addWidget(new QLabel(QStringLiteral("На сумму:"), this));
    LabSumm = label("LabSumm");
    row->addWidget(LabSumm);
    pair(QStringLiteral("Гр1:"), LabCnt1, "LabCnt1", LabSumm1, "LabSumm1");
    pair(QStringLiteral("Гр2:"), LabCnt2, "LabCnt2", LabSumm2, "LabSumm2");
    pair(QStringLiteral("Гр3:"), LabCnt3, "LabCnt3", LabSumm3, "LabSumm3");
    ButtonRecount = new QToolButton(this);
    ButtonRecount->setObjectName(QStringLiteral("ButtonRecount"));
    ButtonRecount->setText(QStringLiteral("Σ"));
    ButtonRecount->setToolTip(QStringLiteral("Пересчитать суммы\r\n(1.  для уверенности\r\n 2. если отключен автопересчет сумм)"));
    connect(ButtonRecount, &QToolButton::clicked, this, [this] { ShowSummary(); });
    row->addWidget(ButtonRecount);
    layout->addLayout(row);
}

// A window made by OpenWayBill normally has its sheet loaded before it is shown and skips this.
// One created by class name arrives empty and gets a new sheet here. The flag limits this to the
// first showing, so hiding and showing a window whose sheet the user closed does not open another.
void TWayBillForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FShownOnce) {
        FShownOnce = true;
        if (!FDoc->IsOpened())
            guarded([this] { OpenDoc(0); });
    }
}

// Runs the work and shows a warning or an error as a hint instead of letting it leave the handler.
// The rest of the work is skipped after a throw, which callers rely on: a failed save never goes
// on to reload the sheet. Exceptions of unrelated types pass through.
void TWayBillForm::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ExceptionWarning &e) {
        CreateHintW(e.message());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Common target of the header's edit signals. Signals that arrive while a sheet is being loaded,
// or while none is open, are ignored.
void TWayBillForm::changed()
{
    if (!FLoading && FDoc->IsOpened())
        FDoc->SetDocIsChanged(true);
}

// Copies the model's header into the fields with FLoading set, so the signals this raises do not
// count as edits. The route and user setters write the same value back to the model; they are used
// here for the name they look up and display.
void TWayBillForm::pushHeader()
{
    FLoading = true;
    EditDateDoc->SetDate(FDoc->DateDoc);
    // A number of 0 is shown as an empty field, and pullHeader reads an empty field back as 0, so
    // a sheet without a number survives the round trip.
    EditNumberDoc->setText(FDoc->NumberDoc ? QString::number(FDoc->NumberDoc) : QString());
    if (FAgent)
        FAgent->SetIDInt(FDoc->IDForwardAgent);
    EditComment->setText(FDoc->Comments);
    SetID_StdWaybill(FDoc->ID_StdWaybill);
    SetID_DB_USER(FDoc->ID_DB_USER);
    FLoading = false;
}

// Must run before the model saves. The route and the user are absent because their setters write
// to the model at once.
void TWayBillForm::pullHeader()
{
    FDoc->DateDoc = EditDateDoc->Date();
    FDoc->NumberDoc = EditNumberDoc->text().toInt();
    FDoc->IDForwardAgent = FAgent ? FAgent->IDInt() : 0;
    FDoc->Comments = EditComment->text();
    FDoc->NextDay = CheckNextDay->isChecked();
}

// New and Open are left out of the list and stay enabled without a sheet. The date and number
// fields are not disabled either, because ActionOpenExecute takes its search key from them when no
// sheet is open.
void TWayBillForm::refreshState()
{
    const bool open = FDoc->IsOpened();
    const bool changedNow = FDoc->DocIsChanged();
    for (QAction *a : {ActionAdd, ActionAddBlankRow, ActionAddBarcode, ActionDelete, ActionClose, ActionSave, ActionCancel,
                       ActionOpenInvoice, ActionExport, ActionMoveUp, ActionMoveDown, ActionPrintWayBill, ActionPrintPackets})
        a->setEnabled(open);
    // The individual print actions need only an open sheet, but their menu hangs on this button,
    // so disabling the button keeps a sheet with unsaved edits from being printed through it.
    ButtonPrint->setEnabled(open && !changedNow);
    for (QWidget *w : {static_cast<QWidget *>(EditForwardAgent), static_cast<QWidget *>(EditComment), static_cast<QWidget *>(EditStdWaybill),
                       static_cast<QWidget *>(LabForwardAgent), static_cast<QWidget *>(LabComment), static_cast<QWidget *>(LabStdWaybill)})
        w->setEnabled(open);
    QPalette p = LabUserName->palette();
    p.setColor(QPalette::WindowText, !open ? palette().color(QPalette::WindowText) : changedNow ? QColor(Qt::red) : QColor(0, 0, 128));
    LabUserName->setPalette(p);
}

// Only displays the totals the model already holds and computes nothing. The row count is taken
// from the table and left blank when no sheet is open.
void TWayBillForm::showTotals()
{
    const WayBillTotals &t = FDoc->Totals();
    LabSumm->setText(wayBillMoney(t.Summ));
    LabSumm1->setText(wayBillMoney(t.Summ1));
    LabSumm2->setText(wayBillMoney(t.Summ2));
    LabSumm3->setText(wayBillMoney(t.Summ3));
    LabCnt->setText(QString::number(t.Cnt));
    LabCnt1->setText(QString::number(t.Cnt1));
    LabCnt2->setText(QString::number(t.Cnt2));
    LabCnt3->setText(QString::number(t.Cnt3));
    LabRecNo->setText(FDoc->IsOpened() ? QStringLiteral("Строк: %1").arg(FDoc->Table.RecordCount()) : QString());
}

// ---- the sheet

void TWayBillForm::OpenDoc(qint64 ID)
{
    TWaitCursor wait;
    // The box is handed over before the model opens the sheet, so its current state is already in
    // place if a new sheet is being started.
    FDoc->NextDay = CheckNextDay->isChecked();
    FDoc->OpenDoc(ID);
    // If the model throws, this line is not reached and the fields keep their previous contents.
    // The exception goes on to the caller, which is expected to report it.
    pushHeader();
    refreshState();
}

// Returns the ID the model gives for the saved sheet. ActionSaveExecute opens that ID again, which
// is how a new sheet goes on under its stored ID.
qint64 TWayBillForm::SaveDoc()
{
    pullHeader();
    return FDoc->SaveDoc();
}

void TWayBillForm::CloseDoc(bool Save)
{
    // Without saving, the fields are not copied to the model, so header edits are simply dropped.
    if (Save)
        pullHeader();
    FDoc->CloseDoc(Save);
    FLoading = true;
    // Only the comment is cleared. The date and number stay in their fields, where
    // ActionOpenExecute can use them to look for a sheet.
    EditComment->clear();
    FLoading = false;
    refreshState();
}

void TWayBillForm::ShowSummary() { FDoc->ShowSummary(); }
bool TWayBillForm::DocIsChanged() const { return FDoc->DocIsChanged(); }
qint64 TWayBillForm::CurrentID() const { return FDoc->CurrentID(); }
qint64 TWayBillForm::ID_StdWaybill() const { return FDoc->ID_StdWaybill; }

// Stores the route and shows its name. An ID of 0 clears the field without a query, and an ID that
// is not found also leaves it empty. The sheet is not marked changed here, so a caller that makes
// a real change has to see to that itself.
void TWayBillForm::SetID_StdWaybill(qint64 Value)
{
    FDoc->ID_StdWaybill = Value;
    const Variant name = Value ? uib::UIBQueryValueDB(QStringLiteral("select name from std_waybills where id = :id"), {Variant(Value)}, FDoc->DB())
                               : Variant::null();
    EditStdWaybill->setText(name.isNullOrEmpty() ? QString() : name.toString());
}

qint64 TWayBillForm::ID_DB_USER() const { return FDoc->ID_DB_USER; }

void TWayBillForm::SetID_DB_USER(qint64 Value)
{
    FDoc->ID_DB_USER = Value;
    if (Value == 0) {
        LabUserName->clear();
        return;
    }
    const Variant name = uib::UIBQueryValueDB(QStringLiteral("select name from db_users where id = :id"), {Variant(Value)}, FDoc->DB());
    // A missing user is shown with the ID instead of a blank label: for ID 42 the text is "[Не
    // найден пользователь: 42]".
    LabUserName->setText(name.isNullOrEmpty() ? QStringLiteral("[Не найден пользователь: %1]").arg(Value) : name.toString());
}

// The four interface methods differ only in direction and kind. Setting passes an invoice to the
// open model, and getting reads the invoice of the current row.
void TWayBillForm::SetIDOutInvoice(qint64 Value) { FDoc->HandOver(TWayBill::kindOut, Value); }
qint64 TWayBillForm::GetIDOutInvoice() { return FDoc->CurrentInvoice(TWayBill::kindOut); }
void TWayBillForm::SetIDInInvoice(qint64 Value) { FDoc->HandOver(TWayBill::kindIn, Value); }
qint64 TWayBillForm::GetIDInInvoice() { return FDoc->CurrentInvoice(TWayBill::kindIn); }

void TWayBillForm::GetCode(QString &Scancode)
{
    // Without an open sheet the code is left untouched in the caller's string; otherwise it is
    // taken and the string emptied.
    if (!FDoc->IsOpened())
        return;
    // The copy has to come before the clearing, because Scancode refers to the caller's string and
    // the model still needs the text.
    const QString code = Scancode;
    Scancode.clear();
    TWaitCursor wait;
    guarded([&] { FDoc->GetCode(code); });
}

// ---- commands

bool TWayBillForm::askSaveAndClose(const QString &question, bool okFirst)
{
    Q_UNUSED(okFirst);
    // An unchanged sheet is not closed here. True only tells the caller that it may go on and open
    // something else.
    if (!FDoc->DocIsChanged())
        return true;
    const int r = GetConfirm(question, QStringLiteral("Отменить"));
    if (r == mrConfirmIgnore)
        return false;
    // Ok saves and closes, Ignore has already returned, and any other answer closes without
    // saving. If the save throws, the exception skips the caller's next OpenDoc, so the edited
    // sheet is not replaced.
    CloseDoc(r == mrConfirmOk);
    return true;
}

void TWayBillForm::ActionSaveExecute()
{
    guarded([this] {
        // Saving is followed by a full reload under the returned ID, so the window shows the sheet
        // as stored. The confirmation appears only if both steps succeed.
        OpenDoc(SaveDoc());
        CreateHint(QStringLiteral("Путевой лист сохранен"), kWayBillCaption, 5, mtInformation);
    });
}

void TWayBillForm::ActionCancelExecute()
{
    if (FDoc->DocIsChanged() && GetConfirm(QStringLiteral("Вы хотите отменить все изменения в документе?")) == mrConfirmOk)
        guarded([this] { OpenDoc(FDoc->CurrentID()); });
}

void TWayBillForm::ActionNewExecute()
{
    guarded([this] {
        if (askSaveAndClose(QStringLiteral("Сохранить изменения в документе?"), true))
            OpenDoc(0);
    });
}

void TWayBillForm::ActionOpenExecute()
{
    guarded([this] {
        // Must be read before the question, because askSaveAndClose may close the sheet and
        // IsOpened would then no longer tell how the command began.
        const bool wasOpen = FDoc->IsOpened();
        if (!askSaveAndClose(QStringLiteral("Сохранить изменения в документе?"), true))
            return;
        const DateTime date = EditDateDoc->Date();
        const int number = EditNumberDoc->text().toInt();
        // The search runs only if no sheet was open and both date and number are filled in. With
        // no sheet open, a date and the number 125 start a search, while an empty number counts as
        // 0 and leads to a new sheet, as does starting from an open one.
        if (wasOpen || date == 0 || number == 0) {
            OpenDoc(0);
            return;
        }
        qint64 id = 0;
        {
            // The block ends the wait message as soon as the search is done, before a hint is
            // shown or the found sheet is loaded.
            TMyWait wait(QStringLiteral("Идет поиск документа № %1 от %2").arg(number).arg(EditDateDoc->date().toString(QStringLiteral("dd.MM.yyyy"))));
            id = FDoc->FindByDateNumber(date, number);
        }
        if (id == 0)
            CreateHintW(QStringLiteral("Не найдено накладной с указанными датой и номером"));
        else
            OpenDoc(id);
    });
}

void TWayBillForm::ActionCloseExecute()
{
    guarded([this] {
        if (!FDoc->DocIsChanged()) {
            CloseDoc(false);
            return;
        }
        const int r = GetConfirm(QStringLiteral("Документ изменен, сохранить его?"), QStringLiteral("Отменить"));
        if (r != mrConfirmIgnore)
            CloseDoc(r == mrConfirmOk);
    });
}

void TWayBillForm::ActionAddExecute()
{
    // The setting selects the journals: 0 incoming, 1 outgoing, 2 both. With 2 the outgoing
    // journal is handled last and is the one asked to come to the front. Rows are not added here;
    // the journals hand invoices over through the interface methods.
    const int types = ::DM()->Ini()->WayBillsInvoicesTypes();
    if (types == 0 || types == 2)
        wayBillBringForward(QStringLiteral("TInInvoicesListForm"));
    if (types == 1 || types == 2)
        wayBillBringForward(QStringLiteral("TOutInvoicesListForm"));
}

void TWayBillForm::ActionAddBlankRowExecute()
{
    if (!FDoc->IsOpened())
        return;
    // The dialog lives on the stack until the function returns, so its organisation and text can
    // still be read after it has been accepted.
    TWaybillInsBlankRowDialogForm d(FDoc->BlankRowDefaultOrg(), this);
    if (ExecDialog()(&d) != QDialog::Accepted)
        return;
    guarded([&] { FDoc->InsertBlankRow(d.IDOrg(), d.Text()); });
}

void TWayBillForm::ActionAddBarcodeExecute()
{
    QString code;
    // A cancelled or empty entry does nothing. A typed code takes the same path as a scanned one,
    // including the check for an open sheet.
    if (QueryBarcode(code, this) && !code.isEmpty())
        GetCode(code);
}

void TWayBillForm::ActionOpenInvoiceExecute()
{
    if (!FDoc->IsOpened() || FDoc->Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Документ либо не открыт, либо пуст, неоткуда выбирать накладную для просмотра"));
        return;
    }
    const qint64 out = FDoc->CurrentInvoice(TWayBill::kindOut);
    const qint64 in = FDoc->CurrentInvoice(TWayBill::kindIn);
    if (!out && !in) {
        CreateHintW(QStringLiteral("Не указаны ни приходная, ни расходная накладные, в выбранной строке"));
        return;
    }
    // The outgoing invoice wins when a row has both, and the Open call below makes the same
    // choice, so the window class and the ID always match.
    QWidget *w = CreateKnownForm(out ? QStringLiteral("TOutInvoiceForm") : QStringLiteral("TInInvoiceForm"));
    if (!w)
        return;
    w->show();
    // The window is shown before loading, so if Open throws, it stays on screen and the hint
    // explains why. A window that does not implement the interface is shown without loading an
    // invoice.
    guarded([&] {
        if (IInterfaceOpen *o = dynamic_cast<IInterfaceOpen *>(w))
            o->Open(out ? out : in, 0);
    });
}

void TWayBillForm::PrintWayBill()
{
    if (!FDoc->IsOpened())
        return;
    const qint64 id = FDoc->CurrentID();
    // The report receives the header from the fields and the rows from the model's table. The two
    // agree when printing starts from the menu, since its button is disabled while there are
    // unsaved changes.
    RepoManager->SetVariable(QStringLiteral("varID"), Variant(id));
    RepoManager->SetVariable(QStringLiteral("varDateDoc"), Variant::fromDateTime(EditDateDoc->Date()));
    RepoManager->SetVariable(QStringLiteral("varNumberDoc"), Variant(EditNumberDoc->text().toInt()));
    RepoManager->SetVariable(QStringLiteral("varForwardAgentID"), Variant(FAgent ? FAgent->IDInt() : qint64(0)));
    RepoManager->SetVariable(QStringLiteral("varForwardAgentName"), Variant(EditForwardAgent->text()));
    RepoManager->SetVariable(QStringLiteral("varStdWayBillID"), Variant(FDoc->ID_StdWaybill));
    RepoManager->SetVariable(QStringLiteral("varStdWayBillName"), Variant(EditStdWaybill->text()));
    RepoManager->SetVariable(QStringLiteral("varBarcode"), Variant(::DM()->RefLookups().Barcodes.GetBarcode(id, idtWayBills)));
    RepoManager->SetVariable(QStringLiteral("varComment"), Variant(EditComment->text()));
    RepoManager->SetDataSet(&FDoc->Table);
    guarded([this] { RepoManager->Execute(0); });
    // The visibility test matters because the switch is restored from the settings even where
    // exchange is unavailable and the action is hidden. A report error is shown inside guarded and
    // does not prevent the export.
    if (ActionAutoExport->isChecked() && ActionAutoExport->isVisible())
        ExportOutInvoices();
}

void TWayBillForm::ExportOutInvoices()
{
    if (!FDoc->IsOpened()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    QList<qint64> ids;
    QString errors;
    {
        // The block keeps the wait message up for both collecting the IDs and exporting, and
        // removes it before the result is shown.
        TMyWait wait(QStringLiteral("Идет генерация расходных документов покупателям"));
        ids = FDoc->OutInvoiceIDs();
        errors = AutoExportOutInvoices(ids);
    }
    QString text = QStringLiteral("Экспорт завершен, %1 документов").arg(ids.size());
    if (!errors.isEmpty())
        text += QStringLiteral("\r\n") + errors;
    CreateHint(text);
}

void TWayBillForm::PrintPackets()
{
    if (!FDoc->IsOpened()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (FDoc->Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const QString section = QString::fromLatin1(metaObject()->className());
    // The current row only decides which kind of document the parameter dialog is opened for. A
    // row without an outgoing invoice counts as incoming. The packets themselves are built from
    // all invoice rows, of either kind.
    const TInvoiceKind kind = FDoc->CurrentInvoice(TWayBill::kindOut) ? TInvoiceKind::Outgoing : TInvoiceKind::Incoming;
    TMultiPrintParams p;
    if (!AskMultiPrintParams(kind, section, p))
        return;
    // Jobs and blank stops carry no document and are passed over.
    QList<QPair<TInvoiceKind, qint64>> docs;
    for (const auto &[k, id] : FDoc->InvoiceRows())
        docs.append({k == TWayBill::kindOut ? TInvoiceKind::Outgoing : TInvoiceKind::Incoming, id});
    PrintInvoicePackets(docs, p, section);
    // Leaves the grid on the first row, wherever the cursor stood before.
    FDoc->Table.First();
}

// ---- unit functions

TWayBillForm *OpenWayBill(qint64 ID)
{
    QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TWayBillForm(owner); }, nullptr, false);
    auto *form = qobject_cast<TWayBillForm *>(w);
    if (!form)
        return nullptr;
    try {
        // Loading comes before show, so showEvent finds an open sheet and does not start a new
        // one. If loading fails, the error is shown and the window still appears and is returned;
        // should no sheet be open by then, showEvent tries a new one.
        form->OpenDoc(ID);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    AdjustFormStyleToInterface(form);
    form->show();
    return form;
}

// Needs no window. Errors are not turned into hints here and reach the caller.
void DeleteWayBill(qint64 ID) { TWayBill::DeleteWayBill(::DM()->GetDB(), ID); }

void RegisterWayBillWindows()
{
    // Registration makes the windows available by class name, the way CreateKnownForm is used
    // above, so it has to be done before anything asks for them.
    RegisterKnownForm<TWayBillForm>();
    RegisterKnownForm<TSpWayBillsForm>();
    // key, caption, description
    const char *const policies[][3] = {
        {"OPER:WAYBILL", "Путевой лист", "Доступ к путевым листам"},
        {"OPER:WAYBILL:EDIT", "Редактирование", "Доступ к редактированию путевых листов"},
        {"JOURNAL:WAYBILLS", "Реестр путевых листов", "Доступ к реестру путевых листов"},
    };
    for (const auto &p : policies)
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, 0);
}
