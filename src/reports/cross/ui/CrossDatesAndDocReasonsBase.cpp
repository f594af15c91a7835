#include "CrossDatesAndDocReasonsBase.h"

#include "DataSetLoading.h"
#include "InterfaceGraphUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "CrossDocReasonDatesDBThread.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "NNVariantsFilter.h"
#include "NNVariantsUnit.h"
#include "Pictures.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SummaryAll = QStringLiteral("SUMMARYALL");

QWidget *newPage(QTabWidget *pager, const QString &caption, const char *name = nullptr)
{
    auto *p = new QWidget(pager);
    if (name)
        p->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

CheckTreeView *newTree(QTabWidget *pager, const QString &caption, const char *name)
{
    QWidget *page = newPage(pager, caption);
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(name));
    page->layout()->addWidget(t);
    return t;
}

QToolButton *newButton(QToolBar *bar, const char *name, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    bar->addWidget(b);
    return b;
}

TzvColumn *findColumn(TzvDBGrid *grid, const QString &field)
{
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return grid->Columns()[i];
    return nullptr;
}

TzvColumn *addColumn(TzvDBGrid *grid, const QString &field, const QString &caption, int width, int alignment)
{
    TzvColumn *c = grid->Columns().Add();
    c->SetFieldName(field);
    c->SetTitleCaption(caption);
    c->SetWidth(width);
    c->SetAlignment(alignment);
    return c;
}

} // namespace

TCrossDatesAndDocReasonsBase::TCrossDatesAndDocReasonsBase(QWidget *parent, const QString &Caption) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    Today = [] { return dt::DateOf(dt::Now()); };
    CDS = new MemDataSet;
    CDSSummary = new MemDataSet;
    DS = new DataSource(this);
    DSSum = new DataSource(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    SpButtonOpen = newButton(ToolBar, "SpButtonOpen", QStringLiteral("Открыть/Обновить"));
    SpButtonPrint = newButton(ToolBar, "SpButtonPrint", QStringLiteral("Печать"));
    SpButtonGraph = newButton(ToolBar, "SpButtonGraph", QStringLiteral("График"));
    connect(SpButtonOpen, &QToolButton::clicked, this, [this] { SpButtonOpenClick(); });
    connect(SpButtonPrint, &QToolButton::clicked, this, [this] { SpButtonPrintClick(); });
    connect(SpButtonGraph, &QToolButton::clicked, this, [this] { NGraphClick(); });
    // The chart window comes with its own subsystem; until it is registered the button waits.
    SpButtonGraph->setEnabled(!FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty());

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    layout->addWidget(Pager, 1);

    // "Данные": the pivot grid, the splitter and the totals grid.
    QWidget *data = newPage(Pager, QStringLiteral("Данные"), "TabSheetData");
    Splitter1 = new QSplitter(Qt::Vertical, data);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    data->layout()->addWidget(Splitter1);
    Grid = new TzvDBGrid(Splitter1);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(DS);
    addColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Интервал"), 104, taLeftJustify);
    addColumn(Grid, SummaryAll, QStringLiteral("Итого"), 108, taRightJustify);
    Grid->SetFixedCols(1);
    PanelBottom = new TCrossPanel(Splitter1);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QVBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    GridSum = new TzvDBGrid(PanelBottom);
    GridSum->setObjectName(QStringLiteral("GridSum"));
    GridSum->SetReadOnly(true);
    GridSum->SetDataSource(DSSum);
    GridSum->setStyleSheet(QStringLiteral("background-color: palette(button);"));
    addColumn(GridSum, SummaryAll, QStringLiteral("Итого"), 116, taRightJustify);
    bottom->addWidget(GridSum);
    Splitter1->setStretchFactor(0, 1);
    DBStatusLabel = new QLabel(data);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    data->layout()->addWidget(DBStatusLabel);

    // "Общие": the period, the detail, the fill and the storage.
    QWidget *common = newPage(Pager, QStringLiteral("Общие"), "TabSheetCommon");
    PanelCommon = new TCrossPanel(common);
    PanelCommon->setObjectName(QStringLiteral("PanelCommon"));
    common->layout()->addWidget(PanelCommon);
    auto *g = new QGridLayout(PanelCommon);
    EditMinDate = new DateEdit(PanelCommon);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(PanelCommon);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    for (DateEdit *e : {EditMinDate, EditMaxDate}) {
        e->setSpecialValueText(QStringLiteral(" "));
        e->SetDate(0);
    }
    g->addWidget(EditMinDate, 0, 0);
    g->addWidget(EditMaxDate, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("- даты документов"), PanelCommon), 0, 2);
    EditDetail = new QComboBox(PanelCommon);
    EditDetail->setObjectName(QStringLiteral("EditDetail"));
    EditDetail->addItems({QStringLiteral("Час"), QStringLiteral("День"), QStringLiteral("Месяц"), QStringLiteral("Квартал"),
                          QStringLiteral("Год")});
    EditDetail->setCurrentIndex(1);
    g->addWidget(EditDetail, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("- детализация"), PanelCommon), 1, 2);
    CheckAllValues = new QCheckBox(
        QStringLiteral("В результирующую таблицу  поместить все значения из интервала (значения с отсутствующими суммами не будут пропущены)"),
        PanelCommon);
    CheckAllValues->setObjectName(QStringLiteral("CheckAllValues"));
    g->addWidget(CheckAllValues, 2, 0, 1, 4);
    EditStorage = new TzvComboEdit(PanelCommon);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Фильтровать движение по определенному складу"));
    EditStorage->SetDirectInput(false);
    g->addWidget(EditStorage, 3, 0, 1, 2);
    LabSklad = new QLabel(QStringLiteral("- склад"), PanelCommon);
    LabSklad->setObjectName(QStringLiteral("LabSklad"));
    g->addWidget(LabSklad, 3, 2);
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);

    ListStorages = newTree(Pager, QStringLiteral("Склады"), "ListStorages");
    ListParentOrgs = newTree(Pager, QStringLiteral("Головные предприятия"), "ListParentOrgs");
    ListDocReasons = newTree(Pager, QStringLiteral("Основания"), "ListDocReasons");
    ListUsers = newTree(Pager, QStringLiteral("Пользователи"), "ListUsers");
    ListGoodsGroups = newTree(Pager, QStringLiteral("Фильтры по товарным группам"), "ListGoodsGroups");
    TabSheetNNVariants = newPage(Pager, QStringLiteral("Фильтры по кодам"), "TabSheetNNVariants");

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("КроссОтчетДатыИОснованияВРасходныхДокументах");
    RepoManager->SetDataSet(CDS);
}

TCrossDatesAndDocReasonsBase::~TCrossDatesAndDocReasonsBase()
{
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
        t->OnPostRecord = nullptr;
    }
    writeSettings();
    DS->SetDataSet(nullptr);
    DSSum->SetDataSet(nullptr);
    RepoManager->SetDataSet(nullptr);
    delete CDS;
    delete CDSSummary;
}

QString TCrossDatesAndDocReasonsBase::section() const { return QString::fromLatin1(metaObject()->className()); }

void TCrossDatesAndDocReasonsBase::FormCreate()
{
    TWaitCursor wc;
    try {
        Pager->setCurrentIndex(1);
        TAppIniFile &ini = *GetAppIniFile();
        const int designed = 90;
        const int h = ini.ReadSplitter(section(), QStringLiteral("Splitter"), designed, 30, 0);
        Splitter1->setSizes({400, h});
        EditMinDate->SetDate(ini.ReadDate(section(), QStringLiteral("EditMinDate"), 0));
        EditMaxDate->SetDate(ini.ReadDate(section(), QStringLiteral("EditMaxDate"), 0));
        CheckAllValues->setChecked(ini.ReadBool(section(), QStringLiteral("CheckAllValues"), false));
        const int detail = ini.ReadInteger(section(), QStringLiteral("EditDetail"), 1);
        EditDetail->setCurrentIndex(detail >= 0 && detail < EditDetail->count() ? detail : 1);

        // The storage edit is bound before the trees; the tree writes into it once built.
        FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) {
                                              if (FSyncing)
                                                  return;
                                              if (TTreeViewHelper *t = GetHelper(ListStorages, false)) {
                                                  FSyncing = true;
                                                  t->SynchronizeFrom(EditStorage);
                                                  FSyncing = false;
                                              }
                                          });
        auto *storages = new TTreeViewHelperStorages(ListStorages);
        auto *parents = new TTreeViewHelperParentOrgs(ListParentOrgs);
        parents->UseNull = true;
        auto *reasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        reasons->UseNull = true;
        auto *users = new TTreeViewHelperDBUsers(ListUsers);
        auto *groups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        for (TTreeViewHelper *t : std::initializer_list<TTreeViewHelper *>{storages, reasons, users, groups, parents}) {
            t->GenerateList();
            if (t != groups)
                t->RestoreGrid();
            t->RestoreCheckedList();
            if (t == storages) {
                FSyncing = true;
                storages->SynchronizeTo(EditStorage);
                FSyncing = false;
            }
        }
        // Checking in either tree writes the storages' state into the edit.
        for (TTreeViewHelper *t : std::initializer_list<TTreeViewHelper *>{storages, parents})
            connect(t->Model(), &TCheckTreeModel::checkChanged, this, [this, storages](TTreeNode *) {
                if (FSyncing)
                    return;
                FSyncing = true;
                storages->SynchronizeTo(EditStorage);
                FSyncing = false;
            });
        if (ini.UseOnlyCurrentStorage()) {
            SetStorage(ini.CurrentStorage());
            for (QWidget *w : {static_cast<QWidget *>(EditStorage), static_cast<QWidget *>(LabSklad), static_cast<QWidget *>(ListStorages)})
                w->setEnabled(false);
        }
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TCrossDatesAndDocReasonsBase::closeEvent(QCloseEvent *event)
{
    writeSettings();
    QWidget::closeEvent(event);
}

void TCrossDatesAndDocReasonsBase::writeSettings()
{
    if (FSaved)
        return;
    FSaved = true;
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QList<int> sizes = Splitter1->sizes();
        ini.WriteInteger(section(), QStringLiteral("Splitter"), sizes.size() > 1 ? sizes[1] : PanelBottom->height());
        ini.WriteDate(section(), QStringLiteral("EditMinDate"), EditMinDate->Date());
        ini.WriteDate(section(), QStringLiteral("EditMaxDate"), EditMaxDate->Date());
        ini.WriteBool(section(), QStringLiteral("CheckAllValues"), CheckAllValues->isChecked());
        ini.WriteInteger(section(), QStringLiteral("EditDetail"), EditDetail->currentIndex());
        for (QObject *tree : {ListStorages, ListParentOrgs, ListDocReasons, ListUsers, ListGoodsGroups})
            if (TTreeViewHelper *t = GetHelper(tree, false)) {
                t->SaveCheckedList();
                t->SaveGrid();
            }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

qint64 TCrossDatesAndDocReasonsBase::StorageID() const
{
    if (!FStorage)
        return 0;
    bool ok = false;
    const qint64 id = FStorage->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void TCrossDatesAndDocReasonsBase::SetStorage(qint64 ID)
{
    if (FStorage)
        FStorage->SetIDInt(ID);
}

std::vector<TCrossReason> TCrossDatesAndDocReasonsBase::ReasonList() const
{
    TTreeViewHelper *h = GetHelper(ListDocReasons, true);
    const bool checked = h->CheckedCount() > 0;
    const TInt64DynArray ids = h->GetIDsArr(nullptr, false, checked);
    const TStringDynArray names = h->GetNamesArr(nullptr, false, checked);
    std::vector<TCrossReason> r;
    for (size_t i = 0; i < ids.size(); ++i)
        r.push_back({ids[i], i < names.size() ? names[i] : QString()});
    return r;
}

TCrossTreeFilter TCrossDatesAndDocReasonsBase::treeFilter(QObject *tree, bool testAll) const
{
    TTreeViewHelper *h = GetHelper(tree, true);
    if (h->CheckedCount() <= 0 || (testAll && h->CheckedAll()))
        return {};
    return [h](const QString &field, TIDArray &arr) { return h->GenCheckedSQL(field, &arr); };
}

void TCrossDatesAndDocReasonsBase::releaseLock()
{
    if (!FLocked)
        return;
    FLocked = false;
    EnableChildControls(this, emRestore, true);
}

void TCrossDatesAndDocReasonsBase::rebuildGrid(TzvDBGrid *grid)
{
    grid->StartLayout();
    TzvColumn *all = findColumn(grid, SummaryAll);
    if (!all)
        all = addColumn(grid, SummaryAll, QStringLiteral("ИТОГО"), 64, taRightJustify);
    for (int i = grid->Columns().Count() - 1; i >= 0; --i) {
        TzvColumn *c = grid->Columns()[i];
        if (c != all && c->FieldName().startsWith(QStringLiteral("SUMMARY"), Qt::CaseInsensitive))
            grid->Columns().Delete(i);
    }
    for (const TCrossColumn &c : LastColumns)
        addColumn(grid, c.FieldName(), c.Caption, all->Width(), all->Alignment());
    grid->StopLayout();
}

void TCrossDatesAndDocReasonsBase::Open(bool WaitFor)
{
    if (FThread)
        return;
    TCrossDocReasonDatesDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        // M7.1: the period.
        DateTime s = EditMinDate->Date();
        if (s == 0)
            s = Today();
        if (DM())
            s = DM()->CorrectMinDateSeeDoc(s);
        EditMinDate->SetDate(s);
        DateTime e = EditMaxDate->Date();
        if (e == 0)
            e = Today();

        th = CreateThread();
        th->DisconnectAfterExecute = true;
        EnableChildControlsExcept(this, emRememberDisable,
                                  {&TCrossPanel::staticMetaObject, &QToolBar::staticMetaObject, &QToolButton::staticMetaObject}, {}, true);
        FLocked = true;

        TCrossDatesReasonsQuery q;
        q.Dir = Direction();
        q.Detail = EditDetail->currentIndex();
        q.CheckAllValues = CheckAllValues->isChecked();
        q.Reasons = ReasonList();
        TCrossFilter &f = q.Filter;
        f.MinDate = s;
        f.MaxDate = e;
        f.HasStorageEdit = true;
        f.StorageID = StorageID();
        f.StorageText = EditStorage->text();
        f.Storages = treeFilter(ListStorages, true);
        f.ParentOrgs = treeFilter(ListParentOrgs, false);
        f.DocReasons = treeFilter(ListDocReasons, true);
        f.Users = treeFilter(ListUsers, true);
        auto *groups = qobject_cast<TTreeViewHelperGoodsGroups *>(GetHelper(ListGoodsGroups, true));
        if (groups && groups->CheckedCount() > 0)
            f.GoodsGroups = [groups](const QString &field, TIDArray &arr) {
                return groups->GenCheckedSQL(field, QStringLiteral("goods.code"), &arr);
            };
        if (!NNVariants)
            throw Exception(QStringLiteral("Не найден компонент TNNVariantsForm в функции GetNNVarsDataset"));
        const TNNSQLFilter nn = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                             GetNNVarsDataset(this));
        f.GoodsSetCondition = nn.Condition;
        f.GoodsSetParams = nn.Params;

        // The grids and the totals data set follow this run's reason list.
        DS->SetDataSet(nullptr);
        DSSum->SetDataSet(nullptr);
        CDS->Close();
        th->SetReturnData(CDS);
        LastColumns = BuildCrossDatesReasonsSQL(q, *th, CDSSummary);
        rebuildGrid(Grid);
        rebuildGrid(GridSum);

        QPointer<TCrossDatesAndDocReasonsBase> self(this);
        th->OnPostRecord = [self](TDBThread *t, DataSet *row) {
            if (self)
                self->DBThreadPostRecord(t, row);
        };
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->DBThreadTerminate(t);
        };
        wait = new TMyWaitOpening(QStringLiteral("Сбор данных"), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(section());
        FThread = th;
        th->start();
    } catch (const Exception &ex) {
        CreateHintE(ex.message(), QStringLiteral("Ошибка при генерации запроса: ") + windowTitle());
        FThread = nullptr;
        delete th;
        delete wait.data();
        releaseLock();
        return;
    }
    if (WaitFor)
        WaitProcessingEvents([this] { return !FThread.isNull(); });
}

void TCrossDatesAndDocReasonsBase::DBThreadPostRecord(TDBThread *Thread, DataSet *Row)
{
    if (auto *t = dynamic_cast<TCrossDocReasonDatesDBThread *>(Thread))
        t->PostRecordStep(Row);
}

void TCrossDatesAndDocReasonsBase::DBThreadTerminate(TDBThread *Thread)
{
    try {
        releaseLock();
        FThread = nullptr;
        if (Thread->Terminated() || !Thread->ExceptionMessage().isEmpty() || !CDS->Active()) {
            CDS->Close();
            CDSSummary->Close();
            updateStatus();
            return;
        }
        DS->SetDataSet(CDS);
        DSSum->SetDataSet(CDSSummary);
        for (DataSet *ds : {static_cast<DataSet *>(CDS), static_cast<DataSet *>(CDSSummary)}) {
            SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
            SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%;%COEFF%"), true);
            SetFieldsDisplayFormat(ds, QStringLiteral(",0.###;; ;"), QStringLiteral("%QUANTITY%"), true);
        }
        CDS->First();
        Pager->setCurrentIndex(0);
        updateStatus();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle());
    }
}

void TCrossDatesAndDocReasonsBase::updateStatus()
{
    if (!CDS->Active()) {
        DBStatusLabel->clear();
        return;
    }
    DBStatusLabel->setText(QString::number(CDS->RecNo()) + QStringLiteral(" : ") + QString::number(CDS->RecordCount()));
}

void TCrossDatesAndDocReasonsBase::SetPrintVariables()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    auto ids = [](QObject *tree) {
        TTreeViewHelper *h = GetHelper(tree, false);
        return Variant(h ? h->GetCheckedIDsAsString() : QString());
    };
    set("VarStorageID", Variant(StorageID()));
    set("VarStorageName", Variant(EditStorage->text()));
    set("VarStorageList", ids(ListStorages));
    set("VarDocReasonList", ids(ListDocReasons));
    set("VarUserList", ids(ListUsers));
    set("VarDetail", Variant(EditDetail->currentIndex()));
    set("VarDetailText", Variant(EditDetail->currentText()));
    set("VarAllValues", Variant(CheckAllValues->isChecked()));
    set("VarMinDate", EditMinDate->Date() == 0 ? Variant(QString()) : Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDate", EditMaxDate->Date() == 0 ? Variant(QString()) : Variant::fromDateTime(EditMaxDate->Date()));
}

void TCrossDatesAndDocReasonsBase::SpButtonPrintClick()
{
    if (!CDS->Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта!"));
        return;
    }
    RepoManager->SetDataSet(CDS);
    RepoManager->AddDataset(CDSSummary);
    SetPrintVariables();
    RepoManager->Execute(0);
}

void TCrossDatesAndDocReasonsBase::NGraphClick()
{
    if (!CDS->Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return;
    }
    try {
        LastChart = CrossDatesReasonsChart(windowTitle(), ReasonList());
        // A line chart owned by this window: "ИТОГО", then one line per reason. Qt Charts draws
        // flat, so the elevation and the orthogonal view of the chart stay unused.
        QWidget *w = CreateKnownForm(QStringLiteral("TLineGraphForm"), this, true);
        IInterfaceGraph *g = GetIInterfaceGraph(w);
        if (!g)
            return;
        ReadDataSet(g->Table(), CDS);
        g->SetTitle(LastChart.Title);
        for (size_t i = 0; i < LastChart.Series.size(); ++i) {
            const TCrossChartSeries &s = LastChart.Series[i];
            const TChartBinding b{TChartKind::Line, s.Title, s.LabelsField, s.XField, s.YField};
            if (i == 0)
                g->BindSeries(b);
            else
                g->AddSeries(b);
        }
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
