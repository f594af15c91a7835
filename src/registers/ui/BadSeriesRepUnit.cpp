/*
 * Runs the rejected-lots report: it collects filters, loads matching rows on a worker thread and
 * lets the user mark, print or hand them over. Refresh turns the widgets into a filter, has a
 * statement built from it and starts the thread; EndLoad takes over when the thread ends and only
 * then attaches Table to the grid. The marks live in the ISSELECTED field of Table, shared by the
 * row colouring, the filter, SetSelection and HandOver. Filters are read from the settings at
 * construction and written back in the destructor.
 */
#include "BadSeriesRepUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "BadSeriesReport.h"
#include "CheckTreeView.h"
#include "DBThread.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MyWaitOpening.h"
#include "RegisterQueryRun.h"
#include "QueryBadSRepUnit.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const RepSection = "TBadSeriesRepForm";

// The order is a contract: entry i labels CheckFilterType[i], is stored as filtertype(i+1) and
// feeds Types[i] of the filter. The third caption, index 2, goes with key filtertype3 and
// Types[2]; swapping two captions would change what a saved tick means.
const char *const KindCaptions[8] = {
    "Найден код в браке",
    "Найден код в браке у одного из производителей",
    "Найдены похожие серии в браке",
    "Найдены похожие серии у других производителей",
    "Все серии данного производителя в браке",
    "Серия с похожим наименованием в браке",
    "Найдена серия по штрихкоду в браке",
    "Все серии с данным штрихкодом в браке",
};

// The first column shows the invoice's date (the letter's date has a column of its own).
const char *const RepColumns[][2] = {
    {"DATE_DOC_INVOICE", "Дата накладной"},
    {"DATE_DOC_BSL", "Дата письма"},
    {"DATE_REG_BSL", "Дата регистрации"},
    {"SERIA_BS", "Серия в браке"},
    {"SERIA_CARDS", "Серия в накладной"},
    {"NAME_BS", "Наименование в браке"},
    {"NAME_GOODS", "Наименование в накладной"},
    {"NAME_PRODUCERS_BS", "Производитель в браке"},
    {"NAME_PRODUCERS", "Производитель в накладной"},
    {"NAME_COUNTRIES_BS", "Страна"},
    {"NAME_COUNTRIES", "Страна в накл."},
    {"NAME_STORAGE", "Склад/ группа/ город"},
    {"NAME_ORG", "Поставщик"},
    {"QUANTITY_DBL", "Поступило"},
    {"QUANTITY_DBL_RETURN", "Возвращено"},
    {"QUANTITY_DBL_OTHER", "Отгружено по прочим мерам"},
    {"RS_LIST", "Расх.накладные"},
};

const QString MinHint = QStringLiteral("Чтобы убрать фильтр по минимальной дате,\r\nсотрите здесь все,что написано!");
const QString MaxHint = QStringLiteral("Чтобы убрать фильтр по максимальной дате,\r\nсотрите здесь все,что написано!");

} // namespace

// Widgets and handlers come first, the tree helpers and settings last, because those fill widgets
// that must already exist. No query runs here: the window opens on the filter page and waits for
// Refresh.
TBadSeriesRepForm::TBadSeriesRepForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BadSeriesRepForm"));
    // Closing destroys the window, which is how the destructor gets to save the filters; an
    // instance must therefore be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Отчет по забракованным сериям, выявленным при сканировании картотеки на забраковку"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    // Adding the action to the window as well lets its shortcut work while the popup menu that
    // holds it is closed.
    auto act = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        return a;
    };
    ActionRefresh = act(QStringLiteral("Открыть/обновить"), "ActionRefresh");
    ActionPrint = act(QStringLiteral("Печать"), "ActionPrint");
    ActionBadSeriesReport = act(QStringLiteral("Разместить в отчете по выявленным забракованным сериям (ручной набор)"),
                                "ActionBadSeriesReport");
    bar->addAction(ActionRefresh);
    bar->addAction(ActionPrint);
    auto *work = new QToolButton(bar);
    work->setObjectName(QStringLiteral("BtnBadSeries"));
    work->setText(QStringLiteral("Работа с забракованными сериями"));
    work->setPopupMode(QToolButton::InstantPopup);
    auto *workMenu = new QMenu(work);
    workMenu->addAction(ActionBadSeriesReport);
    work->setMenu(workMenu);
    bar->addWidget(work);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    auto page = [this](const QString &caption, const char *name) {
        auto *w = new QWidget(PageControl);
        w->setObjectName(QLatin1String(name));
        PageControl->addTab(w, caption);
        return w;
    };
    TabData = page(QStringLiteral("Данные"), "TabData");
    TabGeneral = page(QStringLiteral("Общие"), "TabGeneral");
    TabStorages = page(QStringLiteral("Склады"), "TabStorages");
    TabDocReasons = page(QStringLiteral("Основания прихода"), "TabDocReasons");
    TabDocReasonsADV = page(QStringLiteral("Прочие меры - основания документов"), "TabDocReasonsADV");

    // Data.
    auto *dataLayout = new QVBoxLayout(TabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    dataLayout->addWidget(Grid, 1);
    LabPosCNT = new QLabel(QStringLiteral("Найдено позиций:"), TabData);
    LabPosCNT->setObjectName(QStringLiteral("LabPosCNT"));
    dataLayout->addWidget(LabPosCNT);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : RepColumns) {
        // Positions 13 to 15 are the three quantity columns, which get width 80 instead of 120, so
        // inserting a column ahead of them in RepColumns shifts this range.
        AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos >= 13 && pos <= 15 ? 80 : 120, pos);
        ++pos;
    }
    auto *pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pmGrid"));
    NSelectOne = act(QStringLiteral("Выделить позицию"), "NSelectOne");
    NSelectOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    NSelAll = act(QStringLiteral("Выделить все"), "NSelAll");
    NSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    NSelNone = act(QStringLiteral("Снять пометки с выделенных"), "NSelNone");
    NSelInvert = act(QStringLiteral("Инвертировать выделенные"), "NSelInvert");
    NFilterSelected = act(QStringLiteral("Фильтровать выделенные"), "NFilterSelected");
    NFilterSelected->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    NFilterSelected->setCheckable(true);
    pm->addActions({NSelectOne, NSelAll, NSelNone, NSelInvert, NFilterSelected});
    Grid->SetPopupMenu(pm);
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &, TColor &bg, bool highlight) {
        if (highlight || !Table.Active() || Table.IsEmpty())
            return;
        Field *sel = Table.FindField(QStringLiteral("ISSELECTED"));
        // A configured colour of 0 or 0x1FFFFFFF leaves the background as it is, so marked rows
        // then look like the others.
        const quint32 colour = GetAppIniFile()->ColorSelected();
        if (sel && sel->AsInteger() != 0 && colour != 0x1FFFFFFFu && colour != 0)
            bg = TColor(colour);
    };

    // General.
    auto *general = new QFormLayout(TabGeneral);
    // Takes the member pointers by reference, so one call creates both bounds of a row and fills
    // the form's fields. Date 0 stands for an absent bound and is what both edits start with.
    auto dates = [this, general](const QString &label, DateEdit *&min, const char *minName, DateEdit *&max, const char *maxName) {
        auto *w = new QWidget(TabGeneral);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        min = new DateEdit(w);
        min->setObjectName(QLatin1String(minName));
        min->setToolTip(MinHint);
        max = new DateEdit(w);
        max->setObjectName(QLatin1String(maxName));
        max->setToolTip(MaxHint);
        for (DateEdit *d : {min, max}) {
            d->setSpecialValueText(QStringLiteral(" "));
            d->SetDate(0);
            l->addWidget(d);
        }
        general->addRow(label, w);
    };
    dates(QStringLiteral("-даты писем забраковки"), EditMinDatabadseria, "EditMinDatabadseria", EditMaxDataBadSEria,
          "EditMaxDataBadSEria");
    dates(QStringLiteral("-даты приходных документов"), EditMinDatePR, "EditMinDatePR", EditMaxDAtePR, "EditMaxDAtePR");
    EditDateType = new QComboBox(TabGeneral);
    EditDateType->setObjectName(QStringLiteral("EditDateType"));
    EditDateType->addItems({QStringLiteral("Дата забраковки"), QStringLiteral("Дата регистрации в базе"), QStringLiteral("Дата письма")});
    EditDateType->setVisible(false);
    auto *kinds = new QWidget(TabGeneral);
    auto *kl = new QVBoxLayout(kinds);
    kl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        CheckFilterType[i] = new QCheckBox(QString::fromUtf8(KindCaptions[i]), kinds);
        CheckFilterType[i]->setObjectName(QStringLiteral("CheckFilterType%1").arg(i + 1));
        CheckFilterType[i]->setChecked(true);
        kl->addWidget(CheckFilterType[i]);
    }
    general->addRow(QStringLiteral("Фильтрация статуса забраковки:"), kinds);
    CheckIsChecked = new QComboBox(TabGeneral);
    CheckIsChecked->setObjectName(QStringLiteral("CheckIsChecked"));
    CheckIsChecked->addItems({QStringLiteral("Не фильтровать"), QStringLiteral("Все помеченные"), QStringLiteral("Все пустые")});
    general->addRow(QStringLiteral("-фильтр строк, отмеченных как обработанные"), CheckIsChecked);
    EditOrder = new QComboBox(TabGeneral);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Дата письма"), QStringLiteral("Наименование в рестре"), QStringLiteral("Наименование наше"),
                         QStringLiteral("Код в нашем справочнике")});
    general->addRow(QStringLiteral("-сортировка"), EditOrder);

    // Trees.
    auto tree = [](QWidget *p, const char *name) {
        auto *l = p->layout() ? static_cast<QVBoxLayout *>(p->layout()) : new QVBoxLayout(p);
        auto *t = new CheckTreeView(p);
        t->setObjectName(QLatin1String(name));
        l->addWidget(t, 1);
        return t;
    };
    auto *storagesLayout = new QVBoxLayout(TabStorages);
    EditDetailStorages = new QComboBox(TabStorages);
    EditDetailStorages->setObjectName(QStringLiteral("EditDetailStorages"));
    EditDetailStorages->addItems({QStringLiteral("По каждому складу"), QStringLiteral("По городам"), QStringLiteral("По группам складов")});
    EditDetailStorages->setEnabled(false);
    storagesLayout->addWidget(new QLabel(QStringLiteral("-детализация по контрагентам"), TabStorages));
    storagesLayout->addWidget(EditDetailStorages);
    ListStorages = tree(TabStorages, "ListStorages");
    ListDocReasons = tree(TabDocReasons, "ListDocReasons");
    ListDocReasonsADV = tree(TabDocReasonsADV, "ListDocReasonsADV");

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("BadSRep");
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinDatePR->Date()));
        RepoManager->SetVariable(QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxDAtePR->Date()));
    };

    connect(ActionRefresh, &QAction::triggered, this, &TBadSeriesRepForm::Refresh);
    connect(ActionPrint, &QAction::triggered, this, [this] {
        RepoManager->SetDataSet(&Table);
        RepoManager->Execute(0);
    });
    connect(ActionBadSeriesReport, &QAction::triggered, this, &TBadSeriesRepForm::HandOver);
    // Toggles the current row only: a stored 0 becomes 1 and anything else becomes 0. A double
    // click on the grid triggers the same action.
    connect(NSelectOne, &QAction::triggered, this, [this] {
        if (!Table.Active() || Table.IsEmpty())
            return;
        Field *f = Table.FieldByName(QStringLiteral("ISSELECTED"));
        Table.Edit();
        f->SetValue(Variant(qint32(f->AsInteger() == 0 ? 1 : 0)));
        Table.Post();
    });
    connect(NSelAll, &QAction::triggered, this, [this] { SetSelection(0); });
    connect(NSelNone, &QAction::triggered, this, [this] { SetSelection(1); });
    connect(NSelInvert, &QAction::triggered, this, [this] { SetSelection(2); });
    connect(NFilterSelected, &QAction::toggled, this, &TBadSeriesRepForm::ApplySelectedFilter);
    Grid->OnDblClick = [this] { NSelectOne->trigger(); };

    // A failure while the trees or settings load is shown as a hint and the window still opens;
    // Filter copes with helpers left null.
    try {
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, false);
        FDocReasonsADV = new TTreeViewHelperDocReasons(ListDocReasonsADV, false, true);
        for (TTreeViewHelper *t : {FDocReasons, FDocReasonsADV})
            t->UseNull = true;
        for (TTreeViewHelper *t : {FStorages, FDocReasons, FDocReasonsADV})
            t->GenerateList();
        ReadSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии отчета по браку"));
    }
    PageControl->setCurrentWidget(TabGeneral);
    resize(1100, 600);
}

// The query is stopped first because the thread works on Table, a member that goes away right
// after this body. DS is a child object and outlives Table, so it must let go of it here. The
// edits are children too and can still be read by WriteSettings.
TBadSeriesRepForm::~TBadSeriesRepForm()
{
    StopRegisterQuery(FThread);
    DS->SetDataSet(nullptr);
    try {
        WriteSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии отчета по браку"));
    }
}

// With nothing stored, both date ranges are open, the combo boxes stand on their first entry and
// all eight kinds are ticked. The keys must stay in step with WriteSettings.
void TBadSeriesRepForm::ReadSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(RepSection);
    EditMinDatabadseria->SetDate(ini->ReadDate(s, QStringLiteral("mindata"), 0));
    EditMaxDataBadSEria->SetDate(ini->ReadDate(s, QStringLiteral("maxdata"), 0));
    EditMinDatePR->SetDate(ini->ReadDate(s, QStringLiteral("mindatepr"), 0));
    EditMaxDAtePR->SetDate(ini->ReadDate(s, QStringLiteral("maxdatepr"), 0));
    EditDateType->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("datetype"), 0));
    CheckIsChecked->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("checkischecked"), 0));
    EditDetailStorages->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("detailstorages"), 0));
    for (int i = 0; i < 8; ++i)
        CheckFilterType[i]->setChecked(ini->ReadBool(s, QStringLiteral("filtertype%1").arg(i + 1), true));
    EditOrder->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("editorder"), 0));
}

void TBadSeriesRepForm::WriteSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(RepSection);
    ini->WriteDate(s, QStringLiteral("mindata"), EditMinDatabadseria->Date());
    ini->WriteDate(s, QStringLiteral("maxdata"), EditMaxDataBadSEria->Date());
    ini->WriteDate(s, QStringLiteral("mindatepr"), EditMinDatePR->Date());
    ini->WriteDate(s, QStringLiteral("maxdatepr"), EditMaxDAtePR->Date());
    ini->WriteInteger(s, QStringLiteral("datetype"), EditDateType->currentIndex());
    ini->WriteInteger(s, QStringLiteral("checkischecked"), CheckIsChecked->currentIndex());
    ini->WriteInteger(s, QStringLiteral("detailstorages"), EditDetailStorages->currentIndex());
    for (int i = 0; i < 8; ++i)
        ini->WriteBool(s, QStringLiteral("filtertype%1").arg(i + 1), CheckFilterType[i]->isChecked());
    ini->WriteInteger(s, QStringLiteral("editorder"), EditOrder->currentIndex());
}

// Takes a snapshot of the widgets, so later edits do not reach a query already under way. The
// combo boxes pass on their index, which makes the order of their entries matter: CheckIsChecked 0
// is no filter, 1 the marked rows, 2 the empty ones.
TBadSeriesRepFilter TBadSeriesRepForm::Filter() const
{
    TBadSeriesRepFilter f;
    for (int i = 0; i < 8; ++i)
        f.Types[size_t(i)] = CheckFilterType[i]->isChecked();
    f.MinDateBS = EditMinDatabadseria->Date();
    f.MaxDateBS = EditMaxDataBadSEria->Date();
    f.MinDatePR = EditMinDatePR->Date();
    f.MaxDatePR = EditMaxDAtePR->Date();
    // A helper is null if its construction failed; its list then keeps the default of the filter
    // struct.
    if (FStorages)
        f.Storages = FStorages->GetCheckedIDsArr();
    if (FDocReasons)
        f.DocReasons = FDocReasons->GetCheckedIDsArr();
    if (FDocReasonsADV)
        f.OtherReasons = FDocReasonsADV->GetCheckedIDsArr();
    f.CheckIsChecked = CheckIsChecked->currentIndex();
    f.Order = EditOrder->currentIndex();
    return f;
}

// Validates the filter, builds the statement and starts the load, whose second half is EndLoad.
// While FThread is set a further request is dropped silently, since the running thread is filling
// Table.
void TBadSeriesRepForm::Refresh()
{
    if (FThread)
        return;
    const TBadSeriesRepFilter f = Filter();
    // Checked before anything is touched, so the result of the previous run stays in the grid when
    // all eight kinds are unticked.
    if (std::none_of(f.Types.begin(), f.Types.end(), [](bool b) { return b; })) {
        CreateHintW(QStringLiteral("Необходимо указать хотя бы один из типов соответствий брака"));
        return;
    }
    try {
        TDM *dm = DM();
        // The builder gets the catalogue lookup as a function and so does not depend on the data
        // module here. Building comes before the old rows are dropped: if it throws, the grid
        // still shows them.
        const TBadSeriesRepStatement st = BuildBadSeriesRepStatement(
            f, [dm](const QString &t, const QString &a, const QString &s) { return dm->Catalog().GetFieldsSQL(t, a, s, true); });
        // The grid must be detached before Table is closed and refilled, or it would read the
        // dataset while the thread writes to it.
        DS->SetDataSet(nullptr);
        Table.Close();
        TRegisterQuery q{st.SQL, st.Params, &st.IDArr, QStringLiteral("Идет сбор данных")};
        FThread = StartRegisterQuery(this, Table, q, [this](TDBThread *t) { EndLoad(t); });
        if (FThread && FlagFileExists(QStringLiteral("DEBUG")))
            FThread->SaveSQLToFile(QLatin1String(RepSection));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по выявленному браку"));
    }
}

// Called with the finished thread, whether it succeeded, failed or was stopped. Clearing FThread
// first lets Refresh start again, even after the early return.
void TBadSeriesRepForm::EndLoad(TDBThread *t)
{
    FThread = nullptr;
    // After an error or a stop Table may hold part of the rows, so it is closed and the grid stays
    // empty; the counter and the current page are left as they were.
    if (!t->ExceptionMessage().isEmpty() || t->Terminated())
        Table.Close();
    DS->SetDataSet(Table.Active() ? &Table : nullptr);
    if (!Table.Active())
        return;
    // The list of outgoing invoices may contain line breaks, which do not suit a grid row. Each
    // break character becomes a blank, so a CR LF pair shows as two blanks; the stored value is
    // untouched and null shows as empty text.
    if (Field *f = Table.FindField(QStringLiteral("RS_LIST")))
        f->OnGetText = [](const Field &x, bool) {
            QString s = x.IsNull() ? QString() : x.AsString();
            return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        };
    // The filter switch may still be on from the previous result, so it is applied anew to the
    // fresh rows.
    ApplySelectedFilter();
    LabPosCNT->setText(QStringLiteral("Найдено позиций: ") + QString::number(Table.RecordCount()));
    PageControl->setCurrentWidget(TabData);
}

// Brings Table in line with the state of NFilterSelected: on each toggle, after a load and after
// SetSelection. With Table closed it does nothing, and EndLoad catches up later.
void TBadSeriesRepForm::ApplySelectedFilter()
{
    if (!Table.Active())
        return;
    if (NFilterSelected->isChecked()) {
        Table.SetFilter({FilterCondition{QStringLiteral("ISSELECTED"), Variant(qint32(1))}});
        Table.SetFiltered(true);
    } else {
        Table.SetFiltered(false);
    }
}

// Rewrites ISSELECTED in the whole of Table, including rows the filter hides, and then restores
// filter and position. Inverting computes 1 - value: 0 gives 1 and 1 gives 0.
void TBadSeriesRepForm::SetSelection(int How)
{
    if (!Table.Active())
        return;
    const bool filtered = NFilterSelected->isChecked();
    TMyWaitOpening wait(QStringLiteral("Идет обработка списка"), this, this, false);
    Table.DisableControls();
    const int recNo = Table.RecNo();
    // Lifted so the walk reaches hidden rows; left on, it would also drop rows from view while
    // their mark is being cleared.
    Table.SetFiltered(false);
    wait.SetProgressBarMax(Table.RecordCount());
    wait.ShowProgress();
    for (Table.First(); !Table.Eof(); Table.Next()) {
        Field *f = Table.FieldByName(QStringLiteral("ISSELECTED"));
        const int v = How == 0 ? 1 : How == 1 ? 0 : 1 - f->AsInteger();
        Table.Edit();
        f->SetValue(Variant(qint32(v)));
        Table.Post();
        wait.IncProgress();
    }
    ApplySelectedFilter();
    // recNo was taken before the marks changed and may lie beyond the rows left: with recNo 7 and
    // a RecordCount of 3 the cursor goes to 3. An empty table has no valid position and is
    // skipped.
    if (!Table.IsEmpty())
        Table.SetRecNo(qBound(1, recNo, Table.RecordCount()));
    Table.EnableControls();
    NFilterSelected->setChecked(filtered);
}

// Copies rows into the register of detected rejected series. Choice 1 takes the current row, 3
// takes every row the walk meets, any other value just the marked ones. Unlike SetSelection, the
// walk leaves the filter as it is.
void TBadSeriesRepForm::HandOver()
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    if (!AskBadSeriesReportParams(FReportDate, FReportComment, FReportChoice))
        return;
    TMyWaitOpening wait(QStringLiteral("Идет сохранение данных"), this, this, false);
    Table.DisableControls();
    try {
        // Date 0 becomes today's date, worked out once so that all rows of a run carry the same
        // one. The member itself stays 0, so the next run does not inherit this day.
        const DateTime date = FReportDate != 0 ? FReportDate : dt::Date();
        auto add = [this, date] {
            const TBadSeriesRepHandOver h = BadSeriesRepHandOver(Table, FReportComment);
            AddToBadSeriesReport(h.DnmrIn, h.DnmrOut, h.Letter, h.IDGoods, h.IDStorage, h.IDSupplier, h.IDProducer,
                                 h.QuantityIn, h.QuantityOut, date, h.Seria, h.Comments);
        };
        if (FReportChoice == 1) {
            add();
        } else {
            for (Table.First(); !Table.Eof(); Table.Next())
                if (FReportChoice == 3 || Table.FieldByName(QStringLiteral("ISSELECTED"))->AsInteger() != 0)
                    add();
        }
    } catch (...) {
        // Without this, a failing row would leave the grid cut off from Table; the exception goes
        // on to the caller.
        Table.EnableControls();
        throw;
    }
    Table.EnableControls();
    CreateHintI(QStringLiteral("Операция завершена"));
}
