/*
 * Runs the life of the retail receipt window: construction, restoring and saving its look,
 * repainting it from the desk model, and registering the module with the rest of the program.
 * Commands go to FDesk inside run(), and RefreshView carries the model's state back to the widgets
 * while FSyncing is set. The constructor's order matters: widgets and actions are made first,
 * buildBars then places them, and the menus and the shortcut pass look actions up by name
 * afterwards. Sizes, colours and splitters travel through the application's ini file, read at the
 * end of construction and written in the destructor.
 */
#include "CashUnit.h"
#include "CashFormPrivate.h"
#include "CashUtilsForm.h"
#include "CompHelpersUi.h"
#include "GetMoneyUnit.h"
#include "QREvaluator.h"
#include "SeeReservUnit.h"
#include "zvPlayer.h"
#include "ParamsFramesCash.h"

#include "AppIniFile.h"
#include "CashDocSave.h"
#include "CashPolicies.h"
#include "CashUtilsUnit.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DMConnectionRestore.h"
#include "DataSource.h"
#include "DesktopAlert.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetSumCashWithoutGoodsUnit.h"
#include "HttpJsonService.h"
#include "Field.h"
#include "KnownForms.h"
#include "RightsGate.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "MoneyText.h"
#include "VoicePrompts.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The first cash window: the main window's "Чек розницы" shows it again.
QPointer<TCashForm> &FirstCashForm()
{
    // A QPointer clears itself when the window is destroyed, so callers can test it for null. It
    // is returned by reference because the constructor and destructor assign to it.
    static QPointer<TCashForm> form;
    return form;
}

// "CashForm", then "CashForm_1" … for further windows: each has its own recovery file.
QString FreeFormName()
{
    // Takes the lowest free name among the live windows. With "CashForm" and "CashForm_1" open the
    // result is "CashForm_2"; once "CashForm" is closed, its name is given out again.
    QStringList used;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TCashForm *>(w))
            used << w->objectName();
    QString name = QStringLiteral("CashForm");
    for (int i = 1; used.contains(name); ++i)
        name = QStringLiteral("CashForm_") + QString::number(i);
    return name;
}

// Cash windows share this one section, so the window closed last decides how the next one looks.
const QString kCashSection = QStringLiteral("TCashForm");

} // namespace

using namespace cashform;

TCashForm::TCashForm(QWidget *parent) : TCashFormActions(parent)
{
    // The name has to be set before it is handed to the receipt below, because the receipt's own
    // name is taken from it.
    setObjectName(FreeFormName());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Розница:"));
    FDesk->Receipt().SetName(objectName());
    // A window made while another already holds this place leaves it alone.
    if (!FirstCashForm())
        FirstCashForm() = this;

    // The parts make their widgets in this order, which is also the tab order.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buildActions();
    buildDiscountActions();
    buildCashActions();
    buildModes();
    buildClientFields();
    buildTotals();
    // The desk's alerts stay inside its window, and its errors go when their cause does.
    HostAlerts(this);
    FDesk->Register().ErrorsSettled = [this](DateTime shownUpTo) { CloseHintsIn(this, mtError, shownUpTo); };
    buildGrid();
    buildScanner();
    buildMemos();
    // Gives captions and keys also to actions made by the earlier steps, and uses ActionCancel
    // directly, so it must come after them.
    buildActionTable();
    buildBars(layout);
    buildClearTimer();
    buildBalancesTimer();

    bindGrid();
    bindStatusLabel();
    bindClient();
    FDesk->Create();
    buildPriceScripts();
    // Fills the sizes menu that buildBars created and fetches actions by name from the action
    // table, so both must be done by now.
    buildMenus();
    resolveShortcuts();
    defineColourRules();
    readWindowState();
    RefreshView();
    AdjustFormStyleToInterface(this);
    // After an outage of the database the window reads again what it could not meanwhile.
    OnConnectionRestored(DM(), this, [this] { RefreshView(); });
}

TCashForm::~TCashForm()
{
    if (TAppIniFile *app = GetAppIniFile())
        app->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), FDesk->Register().CheckNotKassa());
    // Sizes and colours are read from the child widgets, which Qt deletes only after this body has
    // finished.
    writeWindowState();
    if (FirstCashForm() == this)
        FirstCashForm() = nullptr;
    // Detaches the table's scroll callback and the grid's source, so that a late change in the
    // table cannot reach a window that is being taken down.
    FDesk->Receipt().Table().AfterScroll = nullptr;
    FGrid->SetDataSource(nullptr);
}

bool TCashForm::NewOpen()
{
    run([this] { FDesk->NewOpen(); });
    // Qt ignores setFocus on a disabled widget, and the grid is enabled only while a receipt is
    // open.
    FGrid->setFocus();
    return true;
}

void TCashForm::RefreshView()
{
    FSyncing = true;
    struct Synced
    {
        // Clears the flag on every way out, the rethrow below included; otherwise one failed
        // refresh would leave the window marked as syncing.
        bool &f;
        ~Synced() { f = false; }
    } synced{FSyncing};
    try {
        refreshFromModel();
    } catch (const Exception &e) {
        // What could not be read while the database is away stays as it was shown; the restore
        // refreshes the window again (the constructor's hook).
        if (!ConnectionAwayError(DM(), e))
            throw;
    }
}

void TCashForm::refreshFromModel()
{
    // The state's refresh goes to the first row: the row the cashier is on stays current, and a
    // row being typed is left alone.
    DataSet &rows = FDesk->Receipt().Table();
    if (rows.State() != dsInsert && rows.State() != dsEdit) {
        // Row numbers start at 1, so 0 means there is no row to return to. If the cashier is on
        // row 3 and the refresh moves to row 1, row 3 is set again; if the row did not change, no
        // extra move is made.
        const int rec = rows.Active() && !rows.IsEmpty() ? rows.RecNo() : 0;
        FDesk->RefreshCashState();
        if (rec > 0 && rows.RecNo() != rec)
            rows.SetRecNo(rec);
    }
    setWindowTitle(FDesk->Caption);
    refreshModes();
    const bool open = FDesk->Receipt().ReceiptOpen();
    FGrid->setEnabled(open);
    ActionCancel->setEnabled(open);
    refreshTotals();
    refreshRegister();
    refreshClient();
    refreshDiscounts(open);
    refreshClientFields();
    refreshActions();
    showRow();
    FGrid->viewport()->update();
}

void TCashForm::readWindowState()
{
    TAppIniFile *a = GetAppIniFile();
    // The size the bar was built with is noted before a saved one is applied, because the menu's
    // default item returns to it.
    FToolbarFontSize = FModesBar->font().pointSize();
    StdToolBtnFontSize = FToolbarFontSize;
    if (!a) {
        ApplyToolbarFontSize(StdToolBtnFontSize);
        return;
    }
    const QPair<QWidget *, const char *> colours[] = {{CurrencySum, "CurrencySumColor"}, {LabItogNal, "LabItogNalColor"},
                                                      {LabSumma, "LabSummaColor"}, {LabSummaAdv, "LabSummaAdvColor"}};
    for (const auto &[w, key] : colours) {
        // -1 stands for "nothing saved". Black is stored as 0, so the test has to let 0 through.
        const int c = a->ReadInteger(kCashSection, QLatin1String(key), -1);
        if (c >= 0)
            SetTextColour(w, QColor::fromRgb(QRgb(c)));
    }
    CheckSpeak->setChecked(a->ReadBool(kCashSection, QStringLiteral("CheckSpeak"), false));
    FIncPanelSummarySizes = 0;
    SetIncPanelSummarySizes(a->ReadInteger(kCashSection, QStringLiteral("incpanelsummarysizes1"), 2));
    ApplyToolbarFontSize(a->ReadInteger(kCashSection, QStringLiteral("toolbarbtnsize"), StdToolBtnFontSize));
    // 0 means nothing saved and keeps the built-in split; a pane saved at zero height therefore
    // comes back at its built-in size. QSplitter treats the two numbers as proportions when they
    // do not fit the real height.
    const int bottom = a->ReadInteger(kCashSection, QStringLiteral("thsplitter2"), 0);
    if (bottom > 0)
        SplitterBottom->setSizes({400, bottom});
    const int memo = a->ReadInteger(kCashSection, QStringLiteral("splitter_gjc"), 0);
    if (memo > 0)
        SplitterMemo->setSizes({memo, 300});
    const QPair<QWidget *, const char *> fonts[] = {{DBStatusLabel, "DBStatusLabelSize"}, {MemoInfo, "MemoInfoFontSize"},
                                                    {MemoGoodsJoinCodes, "MemoGoodsJoinCodesFontSize"}};
    for (const auto &[w, key] : fonts) {
        // A font set in pixels reports a point size of -1; such a saved value is skipped here just
        // like a missing one.
        const int size = a->ReadInteger(kCashSection, QLatin1String(key), 0);
        if (size > 0)
            SetPointSize(w, size);
    }
}

void TCashForm::writeWindowState()
{
    TAppIniFile *a = GetAppIniFile();
    if (!a)
        return;
    a->WriteBool(kCashSection, QStringLiteral("CheckSpeak"), CheckSpeak->isChecked());
    a->WriteInteger(kCashSection, QStringLiteral("incpanelsummarysizes1"), FIncPanelSummarySizes);
    a->WriteInteger(kCashSection, QStringLiteral("toolbarbtnsize"), FToolbarFontSize);
    // The mask drops the alpha byte. An opaque colour 0xFF102030 would be negative as an int and
    // be refused on reading; masked it is 0x102030, or 1056816.
    a->WriteInteger(kCashSection, QStringLiteral("CurrencySumColor"), int(TextColour(CurrencySum).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabItogNalColor"), int(TextColour(LabItogNal).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabSummaColor"), int(TextColour(LabSumma).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabSummaAdvColor"), int(TextColour(LabSummaAdv).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("thsplitter2"), SplitterBottom->sizes().value(1));
    a->WriteInteger(kCashSection, QStringLiteral("splitter_gjc"), SplitterMemo->sizes().value(0));
    a->WriteInteger(kCashSection, QStringLiteral("DBStatusLabelSize"), DBStatusLabel->font().pointSize());
    a->WriteInteger(kCashSection, QStringLiteral("MemoInfoFontSize"), MemoInfo->font().pointSize());
    a->WriteInteger(kCashSection, QStringLiteral("MemoGoodsJoinCodesFontSize"), MemoGoodsJoinCodes->font().pointSize());
}

void TCashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ApplyToolbarFontSize(0);
}

void TCashForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes on both gaining and losing activation, hence the isActiveWindow test. FGrid
    // is tested because change events can arrive before the grid is built.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FGrid && FGrid->isEnabled() && FGrid->isVisible())
        FGrid->setFocus();
}

void TCashForm::SetMNN(const QString &Value) { run([&] { FDesk->Scan().SetMNN(Value); }); }
void TCashForm::SetMNNLike(const QString &Value) { run([&] { FDesk->Scan().SetMNNLike(Value); }); }

void TCashForm::ShowForm()
{
    ShowFormInFront(this);
}

qint64 TCashForm::AddFromRefGoods(qint64 ID)
{
    // Stays 0 when the call inside run() ends without delivering an ID.
    qint64 r = 0;
    run([&] { r = FDesk->Rows().AddFromRefGoods(ID); });
    return r;
}

void TCashForm::SetIDGoods(qint64 Value) { run([&] { FDesk->Rows().SetIDGOODS(Value); }); }

// Ties the module to the program through registries of classes, paths and named handlers. Nothing
// here needs an open cash window; the handlers find or make one when they are called.
void RegisterCashUnit()
{
    RegisterKnownForm<TCashForm>();
    RegisterKnownForm<TCashUtilsForm>();
    RegisterKnownForm<TSeeReservForm>();
    SetGetMoneyDialog(&TGetMoneyForm::Ask);
    RegisterVoicePlayer();
    // Names report layouts may use for the additional parameters of a document.
    const char *const constants[][2] = {{"CONSTDOPPARAMAGENT", "Контрагент"}, {"CONSTDOPPARAMDOPSTR", "Доп.Строка"},
                                        {"CONSTDOPPARAMID_DOC", "Код документа"}, {"CONSTDOPPARAMKTO", "Доп.Кто"},
                                        {"CONSTDOPPARAMKOMU", "Доп.Кому"}};
    for (const auto &c : constants)
        RegisterReportConstant(QLatin1String(c[0]), QString::fromUtf8(c[1]));
    // Remote cash desks save their receipts through this workstation's HTTP JSON service.
    RegisterHttpJsonPath(QStringLiteral("/SAVECASHDOC"), THttpPathRights{{{QStringLiteral("OPER:CASH_INVOICES")}}, HttpRightsRefusal()},
                         &SaveCashDocService);
    RegisterCashPolicies();
    RegisterCashScripts();
    RegisterCashScriptPort();
    RegisterCashParamsFrames();
    // The settings pages' "#" buttons: free a compiled script so that an edited file takes effect.
    RegisterActionHandler(QStringLiteral("FreeRosnScancodeReceiverEventScript"), [] { FreeRosnScancodeReceiverEventScript(); });
    RegisterActionHandler(QStringLiteral("FreeEgaisQRPrintScript"), [] { FreeEgaisQRPrintScript(); });
    RegisterActionHandler(QStringLiteral("ActionRosnOper"), [] {
        // Without the multi-open right an existing window is only brought to the front and its
        // receipt is left as it is. With the right, or with no window yet, a new one is made and
        // "ЧЕК" is run in it.
        TCashForm *first = FirstCashForm();
        if (first && !Holds(QStringLiteral("OPER:CASH_INVOICES:MULTIOPEN"))) {
            first->ShowForm();
            return;
        }
        QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TCashForm; }, nullptr, true);
        if (auto *f = qobject_cast<TCashForm *>(w))
            f->NewOpen();
    });
}
