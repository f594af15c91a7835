// The shortage panel of the summary price list: the list's grid under the merged rows with its
// tool bar, sums and actions, the automatic ordering and the pick dialog.
#include "MultiPriceUIUnit.h"

#include "ColorBox.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "ExtDefectParamsUnit.h"
#include "Formatting.h"
#include "GetBranchUnit.h"
#include "GridColumnHelpers.h"
#include "FindCodeQuery.h"
#include "PreqGetGoodsUnit.h"
#include "RepoManagerService.h"
#include "ShortageList.h"
#include "ShortageRegistration.h"
#include "p2RegisterUnit.h"
#include "UiPort.h"
#include "WinColors.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Ini section for the keys this file handles itself: the row colour, the splitter height and the
// panel's visibility. The same name is used for reading and writing, so changing it would drop the
// values already saved.
const QString kDefectSection = QStringLiteral("TMultiPriceUIForm");
constexpr TColor kDefaultNoAutoPreqColor = 16488435;

// One grid column: the field it shows and its width. The order of the array is the order on
// screen, because BuildDefectPanel numbers the columns as it walks through it. Captions are not
// kept here; RefreshExtDefectura takes them from the fields.
struct DefectColumn
{
    const char *field;
    int width;
};
const DefectColumn kDefectColumns[] = {
    {"NAME", 260},         {"NAME_PRODUCER", 140}, {"NAME_COUNTRY", 100}, {"DEMAND", 70},        {"PREQ", 70},
    {"PRICE", 70},         {"BALANCE", 60},        {"SALES_RATE", 60},    {"MIN_BALANCE", 60},   {"ABC", 40},
    {"CODE", 80},          {"ID_GOODS_QT", 70},    {"BARCODE", 100},      {"ID_PRICES", 70},     {"TRADE_DAYS", 60},
    {"TRADE_COUNT", 60},   {"TRADE_NEED", 70},     {"TRADE_MIN_BALANCE_NEED", 70}, {"CHECKED_DT", 110},
    {"NO_AUTO_PREQ", 50},  {"NOT_REG_COUNT", 70},  {"NOT_REG_PROD_COUNT", 70},
};

// For display only: the amount goes through double before it is formatted, so the result must not
// be read back into a sum.
QString defectMoney(Currency c) { return FormatFloat(QStringLiteral(",0.00"), c.toDouble()); }

} // namespace

// Builds the panel under the merged rows and wires it up. The order matters: the shortage list
// comes first because the handlers use it, and the saved visibility is restored last, since that
// can open the list at once and needs the grid, the data source and the sum labels to exist.
void TMultiPriceUIForm::BuildDefectPanel(QToolBar *bar, QVBoxLayout *dataLayout)
{
    // The list works on the model's database, so FModel must be set before this method is called.
    FShortage = std::make_unique<TShortageList>(FModel->Database());
    const auto ini = GetAppIniFile();
    ReadAutoPreqSettings(*ini, AutoPreqSettings);

    ActionAutoPreq = new QAction(QStringLiteral("АвтоЗаявка"), this);
    ActionAutoPreq->setObjectName(QStringLiteral("ActionAutoPreq"));
    ActionAutoPreq->setToolTip(QStringLiteral("АвтоЗаявка"));
    connect(ActionAutoPreq, &QAction::triggered, this, [this] { AutoPreq(); });
    ActionExtDefectura = new QAction(QStringLiteral("Дефектура"), this);
    ActionExtDefectura->setObjectName(QStringLiteral("ActionExtDefectura"));
    ActionExtDefectura->setToolTip(QStringLiteral("Показать/убрать дефектуру"));
    ActionExtDefectura->setCheckable(true);
    bar->addAction(ActionExtDefectura);
    bar->addAction(ActionAutoPreq);

    // GridMain3 moves out of the page layout into the upper half of a splitter, and the splitter
    // takes its old place at index 0 with the stretch. Without removeWidget the layout would go on
    // managing a widget that now belongs to the splitter.
    dataLayout->removeWidget(GridMain3);
    SplitterGrid = new QSplitter(Qt::Vertical, TabData);
    SplitterGrid->setObjectName(QStringLiteral("SplitterGrid"));
    SplitterGrid->addWidget(GridMain3);
    PanelExtDefectura = new QWidget(SplitterGrid);
    PanelExtDefectura->setObjectName(QStringLiteral("PanelExtDefectura"));
    SplitterGrid->addWidget(PanelExtDefectura);
    dataLayout->insertWidget(0, SplitterGrid, 1);
    auto *panel = new QVBoxLayout(PanelExtDefectura);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QToolBar(PanelExtDefectura);
    tools->setObjectName(QStringLiteral("ToolBarExtDefectura"));
    // Creates an action owned by the panel and also adds it to the panel's own action list. That
    // second step is what lets a shortcut work for actions that appear on no tool bar, such as
    // N33.
    auto action = [&](const char *name, const QString &caption, const QString &hint, auto slot) {
        auto *a = new QAction(caption, PanelExtDefectura);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        PanelExtDefectura->addAction(a);
        return a;
    };
    ActionRefreshExtDefectura = action("ActionRefreshExtDefectura", QStringLiteral("Открыть"),
                                       QStringLiteral("Открыть/обновить дефектуру"), [this] { RefreshExtDefectura(); });
    // The grid lets go of the list while it is emptied and gets it back afterwards, so it does not
    // follow the rows as they disappear. The sums are worked out again because the labels do not
    // follow the list by themselves.
    ActionClearDefect = action("ActionClearDefect", QStringLiteral("Удалить"), QStringLiteral("Очистить дефектуру"), [this] {
        FDefectDS->SetDataSet(nullptr);
        FShortage->ClearDefect();
        FDefectDS->SetDataSet(&FShortage->CDSExtDefect);
        SetDefectSums();
    });
    ActionClearPreqField = action("ActionClearPreqField", QStringLiteral("Очистить"), QStringLiteral("Очистить поле \"заказано\""),
                                  [this] {
                                      FShortage->ClearPreqField();
                                      SetDefectSums();
                                  });
    ActionSendToDefect = action("ActionSendToDefect", QStringLiteral("В дефект."), QStringLiteral("Сохранить в дефектуре для поставщиков"),
                                [this] { FShortage->SendToDefect(dt::Date()); });
    ActionSendToDefect->setShortcut(QKeySequence(Qt::Key_F9));
    // The handler takes the checked state that triggered passes along, which has a meaning because
    // the action is made checkable just below. The flag is set before ApplyFilter so that the
    // filter is applied with the new state.
    ActionNoAutoPreqFilter = action("ActionNoAutoPreqFilter", QStringLiteral("Фильтр"),
                                    QStringLiteral("Отфильтровать товары, не найденные автозаявкой"), [this](bool on) {
                                        FShortage->FilterNoAutoPreq = on;
                                        FShortage->ApplyFilter();
                                    });
    ActionNoAutoPreqFilter->setCheckable(true);
    ActionPrintExtDefectura = action("ActionPrintExtDefectura", QStringLiteral("Печать"), QStringLiteral("Печать"), [this] {
        std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
        repo->SetGroupName(QStringLiteral("Дефектура"));
        repo->SetDataSet(&FShortage->CDSExtDefect);
        repo->Execute(0);
    });
    NCheckNoAutoPreq = action("NCheckNoAutoPreq", QStringLiteral("Добавить код в список исключенных из автозаявки (либо удалить) "),
                              QString(), [this] { FShortage->ToggleNoAutoPreq(); });
    NCheckNoAutoPreq->setShortcut(QKeySequence(Qt::Key_F2));
    N32 = action("N32", QStringLiteral("Вывести все позиции прайс-листа с параметрами данного товара"), QString(),
                 [this] { PickForCurrentLine(false); });
    N33 = action("N33", QStringLiteral("Показать все позиции прайс-листа с незарегистрированными похожими наименованиями"), QString(),
                 [this] { PickForCurrentLine(true); });
    N33->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // F9, F2 and Ctrl+Return work only while the focus is inside the panel. With the default
    // window-wide context they would also fire when the user is in the upper grid or elsewhere in
    // the window.
    for (QAction *a : {ActionSendToDefect, NCheckNoAutoPreq, N33})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction *a : {ActionRefreshExtDefectura, ActionClearDefect, ActionClearPreqField, ActionNoAutoPreqFilter,
                       ActionPrintExtDefectura, ActionAutoPreq})
        tools->addAction(a);
    ToolButton7 = new QToolButton(tools);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setText(QStringLiteral("Настройки"));
    connect(ToolButton7, &QToolButton::clicked, this, [this] { ShowExtDefectParams(); });
    tools->addWidget(ToolButton7);
    auto *regButton = new QToolButton(tools);
    regButton->setObjectName(QStringLiteral("ToolButtonReg"));
    regButton->setText(QStringLiteral("Регистрация"));
    regButton->setPopupMode(QToolButton::InstantPopup);
    pmPMReg = new QMenu(regButton);
    pmPMReg->setObjectName(QStringLiteral("pmPMReg"));
    // The item value is the number RunRegistration switches on. A negative value leaves the entry
    // disabled; if MenuItem2 were enabled with its -1, it would land in the default branch there
    // and register price rows.
    const struct
    {
        const char *name;
        const char *caption;
        int item;
    } regItems[] = {
        {"NRegOnlyGoods", "Регистрация товаров", 0},
        {"NRegOnlyProducers", "Регистрация производителей", 1},
        {"NRegGoodsAndProducers", "Регистрация пары товар/производитель", 2},
        {"MenuItem2", "Перерегистрация всех кодов", -1},
        {"N31", "Анализ незарегистированных строк с похожими наименованиями", 3},
        {"NRegPrices", "Регистрация строк прайс-листов с похожими наименованиями товаров", 4},
        {"NRegPricesWithProducers",
         "Регистрация строк прайс-листов с похожими наименованиями товаров (пара товар-производитель)", 5},
    };
    for (const auto &r : regItems) {
        QAction *a = pmPMReg->addAction(QString::fromUtf8(r.caption));
        a->setObjectName(QLatin1String(r.name));
        a->setEnabled(r.item >= 0);
        // Copied into a local so that the lambda holds the number itself. The regItems array is
        // gone once this method returns, so a reference to r would dangle by the time the menu is
        // used.
        const int item = r.item;
        connect(a, &QAction::triggered, this, [this, item] { RunRegistration(item); });
    }
    regButton->setMenu(pmPMReg);
    tools->addWidget(regButton);
    BuildImportParts(tools);
    panel->addWidget(tools);

    GridExtDefect = new TzvDBGrid(PanelExtDefectura);
    GridExtDefect->setObjectName(QStringLiteral("GridExtDefect"));
    GridExtDefect->SetReadOnly(true);
    FDefectDS = new DataSource(this);
    GridExtDefect->SetDataSource(FDefectDS);
    const FieldDefs defs = TShortageList::ShortageFieldDefs();
    int pos = 0;
    // Columns are created with empty captions, as the list has not been opened yet;
    // RefreshExtDefectura fills them in.
    for (const DefectColumn &c : kDefectColumns)
        AddGridColumn(GridExtDefect, QLatin1String(c.field), QString(), c.width, pos++);
    // Colour read once at build time. It serves until EditNoAutoPreqDefecturaColor exists; from
    // then on the control's current choice wins, so a new colour shows at the next repaint without
    // reading the ini file again.
    const TColor noAutoColor = ini->ReadInteger(kDefectSection, QStringLiteral("NoAutoPreqDefecturaColor"), kDefaultNoAutoPreqColor);
    // Colours lines that have been checked but are still not fully ordered. With CHECKED_DT
    // filled, DEMAND 10 and PREQ 4 the background changes; with PREQ 10, or with CHECKED_DT null,
    // it stays as it was. Highlighted cells are left alone so the selection remains visible, and
    // clNone turns the colouring off.
    GridExtDefect->OnGetCellParams = [this, initial = noAutoColor](QObject *, Field *, CellFont &font, TColor &background, bool highlight) {
        const TColor noAutoColor = EditNoAutoPreqDefecturaColor ? EditNoAutoPreqDefecturaColor->Selected() : initial;
        MemDataSet &l = FShortage->CDSExtDefect;
        if (highlight || noAutoColor == clNone || !l.Active() || l.IsEmpty())
            return;
        if (!l.FieldByName(QStringLiteral("CHECKED_DT"))->IsNull()
            && l.FieldByName(QStringLiteral("DEMAND"))->AsFloat() > l.FieldByName(QStringLiteral("PREQ"))->AsFloat())
            background = noAutoColor;
        (void)font;
    };
    // A double click on the NO_AUTO_PREQ cell switches the mark of the line, the same as F2; on
    // another cell it opens the pick dialog.
    GridExtDefect->OnDblClick = [this] {
        Field *f = GridExtDefect->SelectedField();
        if (f && f->FieldName().compare(QStringLiteral("NO_AUTO_PREQ"), Qt::CaseInsensitive) == 0)
            FShortage->ToggleNoAutoPreq();
        else
            PickForCurrentLine(false);
    };
    // Enter opens the pick dialog for the line. Ctrl is excluded because Ctrl+Return belongs to
    // N33, which opens the same dialog in its similar-names variant.
    GridExtDefect->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers mods) {
        if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !(mods & Qt::ControlModifier)) {
            Key = 0;
            PickForCurrentLine(false);
        }
    };
    panel->addWidget(GridExtDefect, 1);
    auto *sums = new QHBoxLayout;
    // Adds a value label, preceded by a caption label if there is a caption. The two counts pass
    // an empty caption, so each stands directly after the sum it goes with.
    auto sumLabel = [&](const QString &caption, const char *name, const QString &hint = QString()) {
        if (!caption.isEmpty())
            sums->addWidget(new QLabel(caption, PanelExtDefectura));
        auto *l = new QLabel(PanelExtDefectura);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(hint);
        sums->addWidget(l);
        return l;
    };
    LabSummaNeed = sumLabel(QStringLiteral("Требуется ~:"), "LabSummaNeed", QStringLiteral("Дефектура в сумме по ценам, указанным в ней"));
    LabSummaWithoutPreq = sumLabel(QStringLiteral("Не заказано ~:"), "LabSummaWithoutPreq");
    LabCNTWithoutPreq = sumLabel(QString(), "LabCNTWithoutPreq");
    LabSummaPreq = sumLabel(QStringLiteral("Заказ:"), "LabSummaPreq");
    LabCNT = sumLabel(QString(), "LabCNT");
    sums->addStretch(1);
    panel->addLayout(sums);
    // Keeps the upper grid in step: moving to another shortage line looks for its offer among the
    // merged rows. Nothing happens while either data set has its controls disabled or the model is
    // still collecting, so bulk passes over the list do not start a search for each row. Controls
    // are disabled around the search so the upper grid redraws once, at the final row.
    FShortage->CDSExtDefect.AfterScroll = [this](DataSet &ds) {
        if (!ds.ControlsDisabled() && FModel->MainDS.Active() && !FModel->Collecting() && !FModel->MainDS.ControlsDisabled()) {
            FModel->MainDS.DisableControls();
            FShortage->LocateOffer(FModel->MainDS);
            FModel->MainDS.EnableControls();
        }
    };

    // Hooked to toggled and not to triggered, so that setChecked from code, at start-up or after
    // an automatic run, takes the same path as a click. On hiding, the grid is detached before the
    // list is closed.
    connect(ActionExtDefectura, &QAction::toggled, this, [this](bool on) {
        PanelExtDefectura->setVisible(on);
        if (on) {
            RefreshExtDefectura();
        } else {
            FDefectDS->SetDataSet(nullptr);
            FShortage->Close();
        }
    });
    // A missing key gives 0, and values under 15 are ignored, so the panel is not restored as a
    // sliver; WriteDefectSettings applies the same limit. The 400 is just the upper part's share,
    // as the splitter scales both numbers to the space it has.
    const int height = ini->ReadInteger(kDefectSection, QStringLiteral("splittergrid"), 0);
    if (height >= 15)
        SplitterGrid->setSizes({400, height});
    // Hidden explicitly because toggled is emitted only on a change: if the saved value is false,
    // setChecked does nothing and the handler never runs. If it is true, the handler shows the
    // panel and opens the list.
    PanelExtDefectura->setVisible(false);
    ActionExtDefectura->setChecked(ini->ReadBool(kDefectSection, QStringLiteral("visible_ext_defectura"), false));
}

// Saves the panel's settings and cuts its link to the merged rows, so it belongs to closing the
// window and not to a save in the middle of work. Does nothing if the panel was never built.
void TMultiPriceUIForm::WriteDefectSettings()
{
    if (!SplitterGrid)
        return;
    const auto ini = GetAppIniFile();
    WriteAutoPreqSettings(*ini, AutoPreqSettings);
    ini->WriteBool(kDefectSection, QStringLiteral("visible_ext_defectura"), ActionExtDefectura->isChecked());
    // The height of a hidden panel says nothing about the user's choice, so the old value is kept
    // then. In Qt isVisible is also false when a parent is hidden, so the height is stored only if
    // the window is still on screen.
    if (PanelExtDefectura->isVisible() && PanelExtDefectura->height() >= 15)
        ini->WriteInteger(kDefectSection, QStringLiteral("splittergrid"), PanelExtDefectura->height());
    // The handler reaches into both FModel and FShortage; removing it keeps later changes of the
    // list during shutdown from searching the merged rows.
    FShortage->CDSExtDefect.AfterScroll = nullptr;
}

// Opens or reopens the list with the grid detached, then gives each column the display label of
// its field. A column whose field is not found keeps its caption. Sums come last because they
// depend on the fresh rows.
void TMultiPriceUIForm::RefreshExtDefectura()
{
    FDefectDS->SetDataSet(nullptr);
    FShortage->Open();
    FDefectDS->SetDataSet(&FShortage->CDSExtDefect);
    for (int i = 0; i < GridExtDefect->Columns().Count(); ++i)
        if (Field *f = FShortage->CDSExtDefect.FindField(GridExtDefect->Columns()[i]->FieldName()))
            GridExtDefect->Columns()[i]->SetTitleCaption(f->DisplayLabel());
    SetDefectSums();
}

// CalcSums leaves its results in FShortage->Sums and the labels are filled from there. Code that
// changes the list's amounts has to call this afterwards, since the labels are not bound to the
// data.
void TMultiPriceUIForm::SetDefectSums()
{
    FShortage->CalcSums();
    const TShortageSums &s = FShortage->Sums;
    LabSummaNeed->setText(defectMoney(s.SummaNeed));
    LabSummaWithoutPreq->setText(defectMoney(s.SummaWithoutPreq));
    LabCNTWithoutPreq->setText(FormatFloat(QStringLiteral("#,##0.###"), s.CNTWithoutPreq));
    LabSummaPreq->setText(defectMoney(s.SummaPreq));
    LabCNT->setText(QString::number(s.CNT));
}

// The dialog edits a copy, so cancelling leaves AutoPreqSettings untouched. Accepted values are
// written to the ini file straight away, and the list is reopened only if it was open already.
// Returns whether the user accepted.
bool TMultiPriceUIForm::ShowExtDefectParams()
{
    TExtDefectParamsForm f(this);
    f.SetParams(AutoPreqSettings);
    if (f.exec() != QDialog::Accepted)
        return false;
    AutoPreqSettings = f.Params();
    WriteAutoPreqSettings(*GetAppIniFile(), AutoPreqSettings);
    if (FShortage->Active())
        RefreshExtDefectura();
    return true;
}

// During an automatic run the form kept in FRunPickForm is used again for each line, so what the
// user set in it can carry over to the next one. Outside a run a form is created for this call;
// its pointer is declared before the branch so that it lives until exec returns.
int TMultiPriceUIForm::ShowShortagePickDialog(const TShortagePickRequest &request)
{
    TPreqGetGoodsForm *f = FRunPickForm;
    std::unique_ptr<TPreqGetGoodsForm> own;
    if (!f) {
        own = std::make_unique<TPreqGetGoodsForm>(this);
        f = own.get();
    }
    f->SetRequest(request);
    f->OpenData();
    return f->exec();
}

// Opens the pick dialog for the current shortage line and returns its result, or mrCancel if the
// list is closed or empty. The similar variant presets its options before OpenData, so they are in
// place when the data are opened.
int TMultiPriceUIForm::PickForCurrentLine(bool similar)
{
    MemDataSet &l = FShortage->CDSExtDefect;
    if (!FShortage->Active() || l.IsEmpty())
        return mrCancel;
    TPreqGetGoodsForm f(this);
    TShortagePickRequest q;
    q.IdGoods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    q.IdProducers = l.FieldByName(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    q.CurrentNameGoods = NormalizeSearchWord(l.FieldByName(QStringLiteral("NAME"))->AsString());
    // What is still to be ordered, in whole units and never negative. DEMAND 7.8 with PREQ 3 gives
    // 7 - 3 = 4; DEMAND 7.8 with PREQ 9 gives -2, which becomes 0.
    q.NeedAmount = std::max(0, int(std::trunc(l.FieldByName(QStringLiteral("DEMAND"))->AsFloat()))
                                   - l.FieldByName(QStringLiteral("PREQ"))->AsInteger());
    q.NameGoods = l.FieldByName(QStringLiteral("NAME"))->AsString();
    q.NameProducer = l.FieldByName(QStringLiteral("NAME_PRODUCER"))->AsString();
    q.NameCountry = l.FieldByName(QStringLiteral("NAME_COUNTRY"))->AsString();
    f.SetRequest(q);
    if (similar) {
        f.NoSaveParams = true;
        f.RBGoodsLeftName->setChecked(true);
        f.CheckNotRegGoods->setChecked(true);
    }
    f.OpenData();
    const int r = f.exec();
    // Done whatever the dialog returned, so the labels match the list after a cancel too.
    SetDefectSums();
    return r;
}

// Runs the automatic ordering with this window supplying the dialogs and the reopening of the
// merged rows. The run and its pick form are locals, and FAutoPreqRun and FRunPickForm point at
// them only meanwhile, so both must be reset before returning. Returns what Execute returned, or
// false if it failed with an Exception.
bool TMultiPriceUIForm::AutoPreq()
{
    TAutoPreq run(*FModel, *FShortage);
    FAutoPreqRun = &run;
    run.Settings = AutoPreqSettings;
    run.ShelfLifeDays = GetAppIniFile()->ColorShelfLifeDaysC();
    run.ChooseBranch = [this](const std::vector<qint64> &b) { return ChooseAutoPreqBranch(b, this); };
    TPreqGetGoodsForm pick(this);
    pick.NoSaveParams = true;
    FRunPickForm = &pick;
    run.ShowShortagePickDialog = [this](const TShortagePickRequest &q) { return ShowShortagePickDialog(q); };
    // Reopens the merged rows only if they were open, and returns to the run after WaitCollected,
    // so that it does not carry on with a half-collected list.
    run.ReopenMerged = [this] {
        if (FModel->MainDS.Active()) {
            OpenMultiPrice(true, false);
            WaitCollected();
        }
    };
    FDefectDS->SetDataSet(nullptr);
    bool ran = false;
    try {
        ran = run.Execute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Автозаявка"));
    }
    // Reached after a reported error as well, because the catch above does not leave the method.
    // The grid gets the list back only if the list is open.
    FRunPickForm = nullptr;
    FAutoPreqRun = nullptr;
    FDefectDS->SetDataSet(FShortage->Active() ? &FShortage->CDSExtDefect : nullptr);
    // Checking the action shows the panel through its toggled handler, which also reopens the
    // list, so the user sees the outcome of the run.
    if (FShortage->Active() && !PanelExtDefectura->isVisible())
        ActionExtDefectura->setChecked(true);
    SetDefectSums();
    return ran;
}

// Carries out one registration command from the menu. FRegistration doubles as the busy flag:
// events are processed between steps, so a second menu click can arrive in the middle of a run and
// is dropped here.
void TMultiPriceUIForm::RunRegistration(int item)
{
    if (FRegistration || !FShortage->Active())
        return;
    TxpRegister registrar(this);
    TShortageRegistration help(*FShortage, FModel->Database(), registrar);
    help.NotRegCountCaption = FShortage->CDSExtDefect.FieldByName(QStringLiteral("NOT_REG_COUNT"))->DisplayLabel();
    // Keeps the window responsive during a long run. It also lets clicks and close requests in,
    // which is why the check above and the one in closeEvent are needed.
    help.OnStep = [] { QApplication::processEvents(); };
    FRegistration = &help;
    FDefectDS->SetDataSet(nullptr);
    try {
        switch (item) {
        case 0: help.RegisterLines(TShortageRegistration::riGoods); break;
        case 1: help.RegisterLines(TShortageRegistration::riProducers); break;
        case 2: help.RegisterLines(TShortageRegistration::riGoodsAndProducers); break;
        case 3: help.AnalyzeSimilar(); break;
        case 4: help.RegisterPriceRows(false); break;
        // Takes item 5 and anything not listed above, so a new menu number needs its own case.
        default: help.RegisterPriceRows(true); break;
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Регистрация"));
    }
    // Must be cleared before help goes out of scope; otherwise closeEvent would call an object
    // that no longer exists and further registrations would be refused.
    FRegistration = nullptr;
    FDefectDS->SetDataSet(FShortage->Active() ? &FShortage->CDSExtDefect : nullptr);
    SetDefectSums();
}

// While a registration is running, its objects sit on the stack of RunRegistration, below the
// event loop that delivered this event. The window therefore asks it first and stays open if
// RequestClose says no.
void TMultiPriceUIForm::closeEvent(QCloseEvent *e)
{
    if (FRegistration && !FRegistration->RequestClose()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
