/*
 * Shows the requests to suppliers as a list above the lines of the current one, with the filters
 * on a tab of their own. OpenDoc takes the grids off the data and runs the list query in a worker;
 * threadEnded sorts the rows, finds the former request again, reads its lines and gives the window
 * back. FThread marks a load in progress, and hasHeader, hasLine and CheckButtons depend on it.
 * Commands on an existing request or line first put the IDs of the current rows into the shared
 * FElement, which does the editing and storing.
 */
#include "p2RefPReqsUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Field.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "PReqExport.h"
#include "ComboeditClassHelper.h"
#include "RefFormRegistry.h"
#include "RepoManager.h"
#include "ToolbarHelperUnit.h"
#include "WorkScope.h"
#include "p2EditPReqDetailUnit.h"
#include "p2EditPReqUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pairs of field name and caption; the order here is the order of the columns. preqGrid reads the
// names as Latin-1 and the captions as UTF-8, so only the captions may hold Cyrillic.
const char *const kHeaderColumns[][2] = {
    {"date_doc", "Дата"}, {"number_doc", "Номер"}, {"name_org", "Организация"}, {"code_prices_headers", "Прайс-лист"},
    {"name_storage", "Склад"}, {"preq_sum", "Сумма"}, {"preq_sum_pr", "Сумма по ценам прайса"}, {"rows_count", "Число строк"},
    {"can_use_text", "Статус заявки"}, {"regdt", "Создано/отредактировано"}, {"info", "Комментарий"}, {"date_sent", "Отправлено"},
};
const char *const kLineColumns[][2] = {
    {"name1", "Наименование"}, {"name_producer1", "Производитель"}, {"name_country1", "Страна"}, {"Price", "Цена (в т.ч. НДС)"},
    {"price_pr", "Цена по прайс-листу"}, {"nds", "НДС %"}, {"quantity", "Количество"}, {"row_sum", "Сумма"},
    {"row_sum_pr", "Сумма по прайсу"}, {"actual", "Прайс актуален"}, {"name_goods_pr", "Наименование товара по прайсу"},
    {"name_producers_pr", "Производитель по прайсу"}, {"name_countries_pr", "Страна по прайсу"},
};

// The background query of the list: the rows, then the total over them, both in the worker.
class Tp2SpravPreqsThread : public TDBThread
{
public:
    Tp2SpravPreqsThread() : TDBThread(true, enUIB) { DirectRows = true; }

protected:
    void Execute() override
    {
        // The base call comes first because it fills the data set that the total is counted over.
        // Without a returned set no total is made, and ReturnDblValue stays as it was.
        TDBThread::Execute();
        if (ReturnData())
            ReturnDblValue = PReqListTotal(*ReturnData());
    }
};

// The table arrives as a pointer to pairs and no longer knows its length, so count must be passed
// along; the callers take it from std::size of the same table.
TzvDBGrid *preqGrid(QWidget *parent, const char *name, DataSource *source, const char *const (*columns)[2], int count)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetReadOnly(true);
    g->SetDataSource(source);
    for (int i = 0; i < count; ++i)
        AddGridColumn(g, QString::fromLatin1(columns[i][0]), QString::fromUtf8(columns[i][1]), 110, i);
    return g;
}

QAction *preqAction(QWidget *owner, const char *name, const QString &caption, const QString &hint = QString())
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    // Adding the action to the window lets its shortcut work there even when it sits in no open
    // menu.
    owner->addAction(a);
    return a;
}

QComboBox *preqCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Brings a remembered index back into the combo's items: with three items 2 stays 2, while 3 and
// -1 become 0, the first item.
int validIndex(int i, const QComboBox *c) { return i >= 0 && i < c->count() ? i : 0; }

void setFormats(MemDataSet *ds, const QStringList &fields, const QString &format)
{
    // A field that the query did not return is passed over, so one list of names can serve results
    // with fewer columns.
    for (const QString &f : fields)
        if (Field *field = ds->FindField(f))
            field->DisplayFormat = format;
}

} // namespace

Tp2RefPReqsForm::Tp2RefPReqsForm(QWidget *parent) : QWidget(parent)
{
    // Closing destroys the window, and the destructor is therefore the place where the settings
    // are written.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("p2RefPReqsForm"));
    setWindowTitle(QStringLiteral("Заявки поставщикам"));
    resize(1000, 640);
    FElement = new tp2RefElementPReq(this);
    // The two data sets are made without an owner and are deleted by hand in the destructor.
    QueryPreqHeaders = new MemDataSet;
    QueryPReqRows = new MemDataSet;
    DataSource1 = new DataSource(this);
    DataSource1->SetDataSet(QueryPreqHeaders);
    DataSource2 = new DataSource(this);
    DataSource2->SetDataSet(QueryPReqRows);
    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("Заявки");
    RepoManager->SetDataSet(QueryPreqHeaders);
    RepoManager->SetSubDataSet(QueryPReqRows);
    for (const QString &d : PReqListVariableDescriptions())
        RepoManager->VarList().Add(d);
    // The single request is printed from its lines; the header reaches the report as variables
    // that PrintOnePreq sets.
    RepoManagerOnePreq = new TRepoManager(this);
    RepoManagerOnePreq->GroupName = QStringLiteral("Заявка");
    RepoManagerOnePreq->SetDataSet(QueryPReqRows);

    auto *root = new QVBoxLayout(this);
    // The build order matters: the tool bar and the grid menus use the actions, and readSettings
    // needs the combos of the first tab and the splitter of the second.
    buildActions();
    root->addWidget(ToolBar1);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1, 1);
    buildSettingsTab();
    buildDataTab();
    readSettings();
    auto *saver = new TzvFormSaver(this);
    saver->CheckMDI = true;

    // Set only now, because headerScrolled ends in showLines, which writes to the labels of the
    // data tab.
    QueryPreqHeaders->AfterScroll = [this](DataSet &) { headerScrolled(); };
    PageControl1->setCurrentWidget(TabSettings);
    CheckButtons();
}

Tp2RefPReqsForm::~Tp2RefPReqsForm()
{
    // Switched off first, so that no cursor movement during the teardown can reach showLines.
    QueryPreqHeaders->AfterScroll = nullptr;
    // The section is the class name. Section and keys must stay the same as in readSettings, or
    // the remembered choices are lost.
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteInteger(section, QStringLiteral("Sort"), EditSort->currentIndex());
    ini->WriteInteger(section, QStringLiteral("SortHeaders"), EditSortHeaders->currentIndex());
    ini->WriteInteger(section, QStringLiteral("filtercan_use"), EditFilterCan_use->currentIndex());
    ini->WriteInteger(section, QStringLiteral("filtersent"), EditFilterSent->currentIndex());
    if (!Splitter1->sizes().isEmpty())
        ini->WriteInteger(section, QStringLiteral("splitter1"), Splitter1->sizes().first());
    if (FThread)
        FThread->OnTerminate = nullptr;
    // The data sources and report managers are children of the window and live on until QWidget's
    // destructor deletes them. They have to let go of the data sets before these are deleted
    // below.
    DataSource1->SetDataSet(nullptr);
    DataSource2->SetDataSet(nullptr);
    RepoManager->SetDataSet(nullptr);
    RepoManager->SetSubDataSet(nullptr);
    RepoManagerOnePreq->SetDataSet(nullptr);
    delete QueryPreqHeaders;
    delete QueryPReqRows;
}

void Tp2RefPReqsForm::closeEvent(QCloseEvent *event)
{
    // The waits are asked to stop first, and a list query that is still running also keeps the
    // window open; the user closes it again after the load.
    if (!StopWaitsOnForm(this) || Loading())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void Tp2RefPReqsForm::buildActions()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ActionOpen = preqAction(this, "ActionOpen", QStringLiteral("Открыть/обновить"));
    ActionAddPreq = preqAction(this, "ActionAddPreq", QStringLiteral("Добавить документ"), QStringLiteral("Создать новую заявку"));
    ActionEditPreq = preqAction(this, "ActionEditPreq", QStringLiteral("Изменить"), QStringLiteral("Редактировать заявку"));
    ActionDeletePReq = preqAction(this, "ActionDeletePReq", QStringLiteral("Удалить"), QStringLiteral("Удалить всю заявку"));
    ActionStatusUse = preqAction(this, "ActionStatusUse", QStringLiteral("Изменить статус готовности"));
    ActionStatusUse->setShortcut(QKeySequence(Qt::Key_F3));
    ActionExportPreq = preqAction(this, "ActionExportPreq", QStringLiteral("Отправить заявку / выделенные заявки"));
    ActionReOrder = preqAction(this, "ActionReOrder", QStringLiteral("Перенабрать заявку по строкам актуального прайс-листа"));
    ActionAddPreqDetail = preqAction(this, "ActionAddPreqDetail", QStringLiteral("Добавить строку в заявку"));
    ActionEditPReqDetail = preqAction(this, "ActionEditPReqDetail", QStringLiteral("Редакт.строку"),
                                      QStringLiteral("Редактировать строку заявки"));
    ActionDeletePReqDetail = preqAction(this, "ActionDeletePReqDetail", QStringLiteral("Удал.строку"),
                                        QStringLiteral("Удалить строку заявки"));
    ActionPrint = preqAction(this, "ActionPrint", QStringLiteral("Печать списка"));
    ActionPrintOnePreq = preqAction(this, "ActionPrintOnePreq", QStringLiteral("Печать одной заявки"));
    ActionStorno = preqAction(this, "ActionStorno", QStringLiteral("Оформить/отменть сторно"));

    // The tool bar's own short captions.
    auto button = [this](QAction *a, const QString &caption) {
        auto *b = new QToolButton(ToolBar1);
        // The button shows the icon text, while the menus go on showing the action's full caption.
        a->setIconText(caption);
        b->setDefaultAction(a);
        // Cutting six characters drops the leading "Action": ActionOpen gets the button BtnOpen.
        b->setObjectName(QStringLiteral("Btn") + a->objectName().mid(6));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(b);
        return b;
    };
    button(ActionOpen, QStringLiteral("Открыть"));
    ToolBar1->addSeparator();
    button(ActionAddPreq, QStringLiteral("Добавить"));
    button(ActionEditPreq, QStringLiteral("Изменить"));
    button(ActionDeletePReq, QStringLiteral("Удалить"));
    button(ActionStatusUse, QStringLiteral("Статус гот."));
    button(ActionReOrder, QStringLiteral("Перенабрать"));
    button(ActionExportPreq, QStringLiteral("Отправить"));
    ToolBar1->addSeparator();
    button(ActionAddPreqDetail, QStringLiteral("Доб.строку"));
    button(ActionEditPReqDetail, QStringLiteral("Редакт.строку"));
    button(ActionDeletePReqDetail, QStringLiteral("Удал.строку"));
    ToolBar1->addSeparator();
    QToolButton *print = button(ActionPrint, QStringLiteral("Печать"));
    auto *printMenu = new QMenu(print);
    printMenu->setObjectName(QStringLiteral("PopupMenuPrint"));
    printMenu->addAction(ActionPrint);
    printMenu->addAction(ActionPrintOnePreq);
    print->setMenu(printMenu);
    // The button itself prints the list; the arrow beside it opens the menu with both reports.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    new TToolbarHelper(ToolBar1, true);

    connect(ActionOpen, &QAction::triggered, this, &Tp2RefPReqsForm::OpenDoc);
    connect(ActionAddPreq, &QAction::triggered, this, &Tp2RefPReqsForm::AddPreq);
    connect(ActionEditPreq, &QAction::triggered, this, &Tp2RefPReqsForm::EditPreq);
    connect(ActionDeletePReq, &QAction::triggered, this, &Tp2RefPReqsForm::DeletePreq);
    connect(ActionStatusUse, &QAction::triggered, this, &Tp2RefPReqsForm::StatusUse);
    connect(ActionExportPreq, &QAction::triggered, this, &Tp2RefPReqsForm::ExportPreq);
    connect(ActionReOrder, &QAction::triggered, this,
            [] { CreateHintW(QStringLiteral("В разработке. Обратитесь в техподдержку.")); });
    connect(ActionAddPreqDetail, &QAction::triggered, this, &Tp2RefPReqsForm::AddDetail);
    connect(ActionEditPReqDetail, &QAction::triggered, this, &Tp2RefPReqsForm::EditDetail);
    connect(ActionDeletePReqDetail, &QAction::triggered, this, &Tp2RefPReqsForm::DeleteDetail);
    connect(ActionPrint, &QAction::triggered, this, &Tp2RefPReqsForm::PrintList);
    connect(ActionPrintOnePreq, &QAction::triggered, this, &Tp2RefPReqsForm::PrintOnePreq);
}

void Tp2RefPReqsForm::buildSettingsTab()
{
    TabSettings = new QWidget(PageControl1);
    TabSettings->setObjectName(QStringLiteral("TabSettings"));
    auto *form = new QFormLayout(TabSettings);
    const QStringList all{QStringLiteral("Все заявки")};
    // Filter() hands on the bare index of these combos and the settings store it, so the order of
    // the items carries meaning: for sending, 0 is all, 1 not sent and 2 sent. A new item belongs
    // at the end.
    EditFilterCan_use = preqCombo(TabSettings, "EditFilterCan_use",
                                  all + QStringList{QStringLiteral("Находящиеся в редактировании"), QStringLiteral("Готовые заявки")});
    form->addRow(QStringLiteral("-готовность"), EditFilterCan_use);
    EditFilterSent = preqCombo(TabSettings, "EditFilterSent", all + QStringList{QStringLiteral("Не отправленные"), QStringLiteral("Отправленные")});
    form->addRow(QStringLiteral("-отправка"), EditFilterSent);
    EditOrg = new TzvComboEdit(TabSettings);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QString(), {});
    form->addRow(QStringLiteral("-организация"), EditOrg);
    auto *dates = new QHBoxLayout;
    EditDateFrom = new DateEdit(TabSettings);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    // Qt shows this text in place of the date when the widget stands at its minimum, which lets an
    // unused limit look blank.
    EditDateFrom->setSpecialValueText(QStringLiteral(" "));
    // The period begins with yesterday: opened on the 10th, the window starts from the 9th.
    EditDateFrom->SetDate(dt::Date() - 1);
    EditDateTo = new DateEdit(TabSettings);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    EditDateTo->setSpecialValueText(QStringLiteral(" "));
    EditDateTo->SetDate(0);
    dates->addWidget(EditDateFrom);
    dates->addWidget(EditDateTo);
    dates->addStretch(1);
    form->addRow(QStringLiteral("-период дат"), dates);
    EditSortHeaders = preqCombo(TabSettings, "EditSortHeaders", PReqHeaderSortItems());
    form->addRow(QStringLiteral("-сортировка"), EditSortHeaders);
    EditSort = preqCombo(TabSettings, "EditSort", PReqLineSortItems());
    form->addRow(QStringLiteral("-сортировка состава"), EditSort);
    EditStorno = preqCombo(TabSettings, "EditStorno", all + QStringList{QStringLiteral("Только активные"), QStringLiteral("Отсторнированные")});
    // Hidden and disabled, the combo keeps its first item, and Filter() passes 0 for Storno.
    EditStorno->setVisible(false);
    EditStorno->setEnabled(false);
    PageControl1->addTab(TabSettings, QStringLiteral("Настройки"));

    connect(EditSortHeaders, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Sorts the rows already loaded, without a new query. The test keeps out two cases:
        // readSettings changes the combo before anything is open, and during a load the worker is
        // filling this set.
        if (QueryPreqHeaders->Active() && !Loading())
            SortPReqHeaders(*QueryPreqHeaders, i);
    });
    connect(EditSort, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (QueryPReqRows->Active())
            SortPReqLines(*QueryPReqRows, i);
    });
}

void Tp2RefPReqsForm::buildDataTab()
{
    TabData = new QWidget(PageControl1);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *layout = new QVBoxLayout(TabData);
    Splitter1 = new QSplitter(Qt::Vertical, TabData);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto *top = new QWidget(Splitter1);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    GridPReqs = preqGrid(top, "GridPReqs", DataSource1, kHeaderColumns, int(std::size(kHeaderColumns)));
    topLayout->addWidget(GridPReqs, 1);
    LabRecNo = new QLabel(top);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    topLayout->addWidget(LabRecNo);
    auto *bottom = new QWidget(Splitter1);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    GridDetail1 = preqGrid(bottom, "GridDetail1", DataSource2, kLineColumns, int(std::size(kLineColumns)));
    bottomLayout->addWidget(GridDetail1, 1);
    auto *totals = new QHBoxLayout;
    LabRecNoDetail = new QLabel(bottom);
    LabRecNoDetail->setObjectName(QStringLiteral("LabRecNoDetail"));
    LabSum = new QLabel(QStringLiteral("Итого:"), bottom);
    LabSum->setObjectName(QStringLiteral("LabSum"));
    totals->addWidget(LabRecNoDetail);
    totals->addStretch(1);
    totals->addWidget(LabSum);
    bottomLayout->addLayout(totals);
    Splitter1->addWidget(top);
    Splitter1->addWidget(bottom);
    layout->addWidget(Splitter1, 1);
    PageControl1->addTab(TabData, QStringLiteral("Данные"));

    // A request in editing in the colours of the local settings.
    GridPReqs->OnGetCellParams = [this](QObject *, Field *, CellFont &AFont, TColor &Background, bool Highlight) {
        // A highlighted cell keeps the grid's own colours, and without an open, filled list there
        // is no record to judge.
        if (Highlight || !QueryPreqHeaders->Active() || QueryPreqHeaders->IsEmpty())
            return;
        const Field *canUse = QueryPreqHeaders->FindField(QStringLiteral("CAN_USE"));
        TAppIniFile *ini = GetAppIniFile();
        // A missing or null CAN_USE goes on as a null variant, so PReqRowColours can tell it from
        // 0. Font and background are applied separately below, since either may come without the
        // other.
        const TPReqRowColours c = PReqRowColours(canUse && !canUse->IsNull() ? Variant(canUse->AsInteger()) : Variant::null(),
                                                 ini->ColorPreqEdited(), ini->ColorBKPreqEdited());
        if (c.HasFont)
            AFont.Color = c.Font;
        if (c.HasBackground)
            Background = c.Background;
    };

    auto *headerMenu = new QMenu(GridPReqs);
    headerMenu->setObjectName(QStringLiteral("PopupMenuHeaders"));
    ActionAddPreq->setShortcut(QKeySequence(Qt::Key_Insert));
    headerMenu->addActions({ActionAddPreq, ActionEditPreq, ActionDeletePReq, ActionStatusUse, ActionExportPreq});
    headerMenu->addSeparator();
    headerMenu->addAction(ActionReOrder);
    // The print commands of the tool bar's "Печать" here too.
    headerMenu->addSeparator();
    headerMenu->addActions({ActionPrint, ActionPrintOnePreq});
    // The default item is the command that a double click on the grid runs; the line menu follows
    // the same rule.
    headerMenu->setDefaultAction(ActionEditPreq);
    GridPReqs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridPReqs, &QWidget::customContextMenuRequested, headerMenu, [headerMenu] { headerMenu->popup(QCursor::pos()); });
    auto *lineMenu = new QMenu(GridDetail1);
    lineMenu->setObjectName(QStringLiteral("PopupMenuDetail"));
    lineMenu->addActions({ActionAddPreqDetail, ActionEditPReqDetail, ActionDeletePReqDetail});
    lineMenu->setDefaultAction(ActionEditPReqDetail);
    GridDetail1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridDetail1, &QWidget::customContextMenuRequested, lineMenu, [lineMenu] { lineMenu->popup(QCursor::pos()); });
    // Goes through the action and not straight to the method: trigger() does nothing on a disabled
    // action, so a double click on an empty list or during a load opens no dialog.
    GridPReqs->OnDblClick = [this] { ActionEditPreq->trigger(); };
    GridDetail1->OnDblClick = [this] { ActionEditPReqDetail->trigger(); };
}

void Tp2RefPReqsForm::readSettings()
{
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    EditSort->setCurrentIndex(validIndex(ini->ReadInteger(section, QStringLiteral("Sort"), 0), EditSort));
    EditSortHeaders->setCurrentIndex(validIndex(ini->ReadInteger(section, QStringLiteral("SortHeaders"), 0), EditSortHeaders));
    EditFilterCan_use->setCurrentIndex(validIndex(ini->ReadInteger(section, QStringLiteral("filtercan_use"), 0), EditFilterCan_use));
    EditFilterSent->setCurrentIndex(validIndex(ini->ReadInteger(section, QStringLiteral("filtersent"), 0), EditFilterSent));
    // The stored number is the height of the upper pane. A value of 10 is raised to 40 so that the
    // list cannot vanish, and the splitter then fits both sizes to the room it has.
    const int height = std::max(40, ini->ReadInteger(section, QStringLiteral("splitter1"), 320));
    Splitter1->setSizes({height, 240});
}

TPReqListFilter Tp2RefPReqsForm::Filter() const
{
    // One reading of the settings tab serves both the list query and the variables of the printed
    // list.
    TPReqListFilter f;
    f.CanUse = EditFilterCan_use->currentIndex();
    f.Sent = EditFilterSent->currentIndex();
    f.Org = BoundID(EditOrg);
    f.OrgName = EditOrg->text();
    f.DateFrom = EditDateFrom->Date();
    f.DateTo = EditDateTo->Date();
    f.SortHeaders = EditSortHeaders->currentIndex();
    f.Sort = EditSort->currentIndex();
    f.Storno = EditStorno->currentIndex();
    return f;
}

// ---------------------------------------------------------------- loading

void Tp2RefPReqsForm::OpenDoc()
{
    // During a load the header set belongs to the worker, and a second query would close it under
    // that worker.
    if (Loading())
        return;
    // Taken before Close, which loses the current record. After the load threadEnded looks for
    // this ID; 0, for a first opening or an empty list, leads to the first row.
    LastID = QueryPreqHeaders->Active() ? currentHeaderID() : 0;
    // The scroll handler and the grids are taken off before the sets are closed, so that neither
    // touches the header set while the worker fills it. threadEnded puts them back.
    QueryPreqHeaders->AfterScroll = nullptr;
    DataSource1->SetDataSet(nullptr);
    DataSource2->SetDataSet(nullptr);
    QueryPreqHeaders->Close();
    QueryPReqRows->Close();
    FTotal = 0;
    // The filter is read from the widgets here, in the window's own thread; the worker gets
    // finished SQL and parameter values and needs no widget.
    const TPReqListQuery q = PReqListQuery(FElement->SQLText(), Filter());
    lockControls();
    auto *wait = new TMyWaitOpening(QStringLiteral("Идет просмотр"), this, this, true, false);
    auto *thread = new Tp2SpravPreqsThread;
    try {
        thread->SQLText = q.SQL;
        for (const auto &[name, value] : q.Params)
            thread->SetParam(name, value);
        thread->SetReturnData(QueryPreqHeaders);
        thread->SetWaitForm(wait);
        thread->FreeWaitForm = true;
        thread->OnTerminate = [this](TDBThread *t) { threadEnded(t); };
        // From here Loading() is true. It has to be set before CheckButtons, which disables the
        // commands by it, and before start(), so that threadEnded finds it set and clears it last
        // in time.
        FThread = thread;
        CheckButtons();
        thread->start();
    } catch (const Exception &e) {
        // The load is over at this point. FThread is cleared before CheckButtons runs, which would
        // otherwise keep the open command disabled.
        FThread = nullptr;
        delete thread;
        delete wait;
        unlockControls();
        CheckButtons();
        DataSource1->SetDataSet(QueryPreqHeaders);
        DataSource2->SetDataSet(QueryPReqRows);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по картотеке"));
    }
}

void Tp2RefPReqsForm::threadEnded(TDBThread *thread)
{
    // Cleared before anything else: hasHeader() is false while a load is marked, and showLines
    // below would then read no lines.
    FThread = nullptr;
    try {
        // After a failed query this block is skipped and only the common steps at the end run: the
        // controls come back and the current tab stays in front.
        if (thread->ExceptionMessage().isEmpty() && QueryPreqHeaders->Active()) {
            setFormats(QueryPreqHeaders, {QStringLiteral("PREQ_SUM"), QStringLiteral("PREQ_SUM_PR")}, QStringLiteral(",0.00##"));
            FTotal = thread->ReturnDblValue;
            LabSum->setText(QStringLiteral("Итого: ") + FormatFloat(QStringLiteral(",0.00"), FTotal));
            // Sorting, positioning and reading the lines depend on this order, because showLines
            // takes the lines of whichever request is current when it is called.
            SortPReqHeaders(*QueryPreqHeaders, EditSortHeaders->currentIndex());
            // The former request may have been deleted or may no longer pass the filter; the list
            // then starts at its first row.
            if (LastID == 0 || !QueryPreqHeaders->Locate(QStringLiteral("ID"), Variant(LastID)))
                QueryPreqHeaders->First();
            showLines();
            PageControl1->setCurrentWidget(TabData);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по заявкам"));
    }
    // Grids and scroll handler return only now, so the moves made above do not each read the lines
    // again. This stands outside the try block because a failed load needs it as well.
    DataSource1->SetDataSet(QueryPreqHeaders);
    DataSource2->SetDataSet(QueryPReqRows);
    QueryPreqHeaders->AfterScroll = [this](DataSet &) { headerScrolled(); };
    unlockControls();
    CheckButtons();
    // Sent after a failed load too; a listener has to look at the data to tell the difference.
    emit loaded();
}

void Tp2RefPReqsForm::showLines()
{
    // Closed even when no request follows, so that an empty list does not keep showing the lines
    // of an earlier request.
    QueryPReqRows->Close();
    if (hasHeader()) {
        DMReadQuery(QueryPReqRows, FElement->SQLTextDetail(), {Variant(currentHeaderID())});
        setFormats(QueryPReqRows, {QStringLiteral("QUANTITY")}, QStringLiteral("0"));
        setFormats(QueryPReqRows, {QStringLiteral("ROW_SUM"), QStringLiteral("ROW_SUM_PR"), QStringLiteral("PRICE"), QStringLiteral("PRICE_PR")},
                   QStringLiteral(",0.00##"));
        if (Field *actual = QueryPReqRows->FindField(QStringLiteral("ACTUAL")))
            actual->OnGetText = [](const Field &f, bool) {
                // Changes the shown text only: null and 0 read "Архив", any other number
                // "Текущий", and the field keeps its number.
                return !f.IsNull() && f.AsInteger() != 0 ? QStringLiteral("Текущий") : QStringLiteral("Архив");
            };
        SortPReqLines(*QueryPReqRows, EditSort->currentIndex());
        QueryPReqRows->First();
    }
    LabRecNo->setText(QStringLiteral("Записей: %1").arg(QueryPreqHeaders->Active() ? QueryPreqHeaders->RecordCount() : 0));
    LabRecNoDetail->setText(QStringLiteral("Строк: %1").arg(QueryPReqRows->Active() ? QueryPReqRows->RecordCount() : 0));
}

void Tp2RefPReqsForm::headerScrolled()
{
    // The lines are first opened by showLines in threadEnded; until that has happened a move in
    // the list has nothing to refresh.
    if (Loading() || !QueryPReqRows->Active())
        return;
    TWaitCursor cursor;
    showLines();
    CheckButtons();
}

void Tp2RefPReqsForm::OpenDetail()
{
    // Remembered before showLines closes the set, then looked up in the lines read anew. 0 means
    // there was no line, and the first row set by showLines stays current.
    const qint64 line = currentLineID();
    showLines();
    if (line != 0)
        QueryPReqRows->Locate(QStringLiteral("ID"), Variant(line));
    CheckButtons();
}

// ---------------------------------------------------------------- state

// The tool bar stays as it is: its buttons follow their actions, which CheckButtons sets; a
// remembered button state given back after the reload would leave them as they were before it.
void Tp2RefPReqsForm::lockControls()
{
    // One lock goes with one restore: a second pass would meet controls that are already disabled
    // and remember that as their normal state.
    if (FControlsLocked)
        return;
    EnableChildControlsExcept(this, emRememberDisable, {}, {&QToolBar::staticMetaObject, &QToolButton::staticMetaObject}, true);
    FControlsLocked = true;
}

void Tp2RefPReqsForm::unlockControls()
{
    if (!FControlsLocked)
        return;
    FControlsLocked = false;
    EnableChildControls(this, emRestore, true);
}

bool Tp2RefPReqsForm::hasHeader() const { return !Loading() && QueryPreqHeaders->Active() && !QueryPreqHeaders->IsEmpty(); }
// The tests run from left to right, so IsEmpty is asked only of an open set, and a load in
// progress rules out a line as well as a request.
bool Tp2RefPReqsForm::hasLine() const { return hasHeader() && QueryPReqRows->Active() && !QueryPReqRows->IsEmpty(); }

qint64 Tp2RefPReqsForm::currentHeaderID() const
{
    // 0 stands for no current request; the field is read only when the set is open and has a
    // record.
    return QueryPreqHeaders->Active() && !QueryPreqHeaders->IsEmpty() ? QueryPreqHeaders->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

qint64 Tp2RefPReqsForm::currentLineID() const
{
    return QueryPReqRows->Active() && !QueryPReqRows->IsEmpty() ? QueryPReqRows->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

void Tp2RefPReqsForm::CheckButtons()
{
    // An open list may be empty: that is enough for adding a request or printing the list, while
    // changing, deleting and sending need a current one.
    const bool open = !Loading() && QueryPreqHeaders->Active();
    const bool header = hasHeader();
    bool editing = false;
    if (header) {
        const Field *f = QueryPreqHeaders->FindField(QStringLiteral("CAN_USE"));
        // Only 1 means ready. Null, 0 and a result without the field all count as still in
        // editing, which ActionReOrder requires.
        editing = !f || f->IsNull() || f->AsInteger() != 1;
    }
    ActionOpen->setEnabled(!Loading());
    ActionAddPreq->setEnabled(open);
    for (QAction *a : {ActionEditPreq, ActionDeletePReq, ActionStatusUse, ActionExportPreq})
        a->setEnabled(header);
    ActionReOrder->setEnabled(header && editing);
    ActionAddPreqDetail->setEnabled(open);
    // Reads the state that ActionDeletePReq was given above, so the loop over the header commands
    // has to come first.
    ActionEditPReqDetail->setEnabled(hasLine() && ActionDeletePReq->isEnabled());
    ActionDeletePReqDetail->setEnabled(hasLine() && ActionDeletePReq->isEnabled());
    ActionPrint->setEnabled(open);
    ActionPrintOnePreq->setEnabled(true);
    ActionStorno->setEnabled(false);
}

// ---------------------------------------------------------------- the interfaces

QString Tp2RefPReqsForm::GetID() { return FElement->ID(); }
// The ID calls of the interface go to the element; moving the cursor in the grid is the work of
// FindRec.
void Tp2RefPReqsForm::SetID(const QString &Value) { FElement->SetID(Value); }
qint64 Tp2RefPReqsForm::GetIDInt() { return FElement->IDInt(); }
void Tp2RefPReqsForm::SetIDInt(qint64 Value) { FElement->SetIDInt(Value); }
QString Tp2RefPReqsForm::GetElementClassName() { return QString::fromLatin1(FElement->metaObject()->className()); }
// The window offers one selected request, the element's own, at index 0; other indexes give an
// empty string.
QString Tp2RefPReqsForm::GetMultiSelectID(qint64 Index) { return Index == 0 ? FElement->ID() : QString(); }

bool Tp2RefPReqsForm::FindRec(const QString &ID)
{
    // The text is trimmed before it becomes a number, so " 42 " looks for 42. During a load the
    // set must not be searched, as the worker is filling it.
    if (!QueryPreqHeaders->Active() || ID.trimmed().isEmpty() || Loading())
        return false;
    return QueryPreqHeaders->Locate(QStringLiteral("ID"), Variant(ID.trimmed().toLongLong()));
}

QString Tp2RefPReqsForm::GetIDdetail() { return FElement->IDDetail(); }
void Tp2RefPReqsForm::SetIDdetail(const QString &Value) { FElement->SetIDDetail(Value); }
qint64 Tp2RefPReqsForm::GetIDIntDetail() { return FElement->IDIntDetail(); }
void Tp2RefPReqsForm::SetIDIntDetail(qint64 Value) { FElement->SetIDIntDetail(Value); }

bool Tp2RefPReqsForm::FindRecdetail(const QString &ID)
{
    // Searches only the lines on show, which are those of the current request; a line of another
    // request is not found.
    if (!QueryPReqRows->Active() || ID.trimmed().isEmpty())
        return false;
    return QueryPReqRows->Locate(QStringLiteral("ID"), Variant(ID.trimmed().toLongLong()));
}

// ---------------------------------------------------------------- commands

void Tp2RefPReqsForm::AddPreq()
{
    // The element still holds what the previous command left in it; values and ID are emptied so
    // that the dialog starts with a new request.
    FElement->ClearValues();
    FElement->SetID(QString());
    if (FElement->InsertDialog())
        LastID = FElement->IDInt();
}

void Tp2RefPReqsForm::EditPreq()
{
    if (!hasHeader())
        return;
    const qint64 id = currentHeaderID();
    // The element is shared by the commands and may point at another request, so the ID is set
    // from the grid before the dialog opens.
    FElement->SetIDInt(id);
    if (FElement->UpdateDialog())
        LastID = id;
}

void Tp2RefPReqsForm::DeletePreq()
{
    if (!hasHeader()) {
        zvMessage(QStringLiteral("Не вижу заявок"), QStringLiteral("!"));
        return;
    }
    // Any answer other than 1 counts as a refusal.
    if (GetConfirm(QStringLiteral("Удалить заявку")) != 1)
        return;
    {
        TMyWait wait(QStringLiteral("Идет удаление заявки"), this);
        wait.SHOW();
        FElement->SetIDInt(currentHeaderID());
        if (FElement->IsValidID()) {
            // Lines and header in one transaction; the element tells nobody.
            FElement->DisableControls();
            try {
                // Commit is reached only when both deletions have gone through without an
                // exception. The lines go before the header they belong to.
                fb::WorkScope scope(FElement->WriteTransaction());
                FElement->DeleteAllDetail();
                FElement->Delete();
                scope.Commit();
            } catch (const Exception &e) {
                // DisableControls needs its counterpart on both ways out: here before the error
                // message, and after the block when the deletion went through.
                FElement->EnableControls();
                zvMessageError(QStringLiteral("Ошибка при удалении заявки") + QStringLiteral("\r\n") + e.message());
                // Read again after a failure too, so that the list shows what the database holds.
                OpenDoc();
                return;
            }
            FElement->EnableControls();
        }
    }
    OpenDoc();
}

void Tp2RefPReqsForm::StatusUse()
{
    if (!hasHeader())
        return;
    const qint64 id = currentHeaderID();
    FElement->SetIDInt(id);
    if (!FElement->IsValidID())
        return;
    FElement->GetFieldValues();
    // Null counts as not ready: null and 0 turn into 1, and 1 turns into 0. The decision rests on
    // the element's values, not on the grid's row.
    const bool ready = !FElement->IsNull(QStringLiteral("CAN_USE")) && FElement->AsBool(QStringLiteral("CAN_USE"));
    FElement->SetValue(QStringLiteral("CAN_USE"), Variant(ready ? 0 : 1));
    FElement->Update();
    LastID = id;
}

void Tp2RefPReqsForm::ExportPreq()
{
    if (!hasHeader())
        return;
    const qint64 id = currentHeaderID();
    try {
        FElement->SetIDInt(id);
        FElement->ExportOnePreq();
        // Reached only if the export threw nothing; otherwise this and the success hint are
        // skipped and the error text is shown.
        LastID = id;
        CreateHintI(QStringLiteral("Заявка отправлена"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void Tp2RefPReqsForm::AddDetail()
{
    if (!hasHeader())
        return;
    FElement->ClearValuesDetail();
    // Gives the new line its request; the element may still hold the ID of another one.
    FElement->SetIDInt(currentHeaderID());
    if (FElement->InsertDialogdetail()) {
        // The new line is not in the open set yet. The lines are read again, and the cursor then
        // goes to the ID that the insert left in the element.
        showLines();
        FindRecdetail(FElement->IDDetail());
        CheckButtons();
    }
}

void Tp2RefPReqsForm::EditDetail()
{
    if (!hasLine())
        return;
    const qint64 line = currentLineID();
    FElement->SetIDInt(currentHeaderID());
    FElement->SetIDIntDetail(line);
    // The validity test stands first, so no dialog opens for a line that the element does not
    // accept.
    if (FElement->IsValidIDDetail() && FElement->UpdateDialogDetail()) {
        CheckButtons();
        FindRecdetail(QString::number(line));
    }
}

void Tp2RefPReqsForm::DeleteDetail()
{
    // The line is checked after the question has been answered, and the IDs below are those of the
    // row current at that moment.
    if (GetConfirm(QStringLiteral("Удалить строку заявки?")) != 1 || !hasLine())
        return;
    FElement->SetIDInt(currentHeaderID());
    FElement->SetIDIntDetail(currentLineID());
    if (FElement->IsValidIDDetail()) {
        FElement->DeleteDetail();
        // Reads the remaining lines of the same request and puts the cursor on the first;
        // CheckButtons then turns the line commands off if none is left.
        showLines();
        CheckButtons();
    }
}

void Tp2RefPReqsForm::PrintList()
{
    // The names set here should match the descriptions that the constructor added to the variable
    // list.
    for (const auto &[name, value] : PReqListPrintVariables(Filter()))
        RepoManager->SetVariable(name, Variant(value));
    RepoManager->Execute(0);
}

void Tp2RefPReqsForm::PrintOnePreq()
{
    if (hasHeader())
        for (int i = 0; i < QueryPreqHeaders->FieldCount(); ++i) {
            const Field *f = QueryPreqHeaders->Fields(i);
            // Each header field becomes a variable named "Var" plus the field name: ID gives
            // VarID. Values go as quoted text, numbers and dates included. Without a current
            // request no variable is set.
            RepoManagerOnePreq->SetVariable(QStringLiteral("Var") + f->FieldName(), Variant(QuoteString(f->AsString())));
        }
    RepoManagerOnePreq->Execute(0);
}

// ---------------------------------------------------------------- registration

void RegisterPReqWindows()
{
    RegisterKnownForm<Tp2RefPReqsForm>();
    // The list window is found by its class name. It takes no element from the caller, because it
    // makes its own, and it needs no parent, since closing deletes it.
    RegisterRefListForm(QString::fromLatin1(Tp2RefPReqsForm::staticMetaObject.className()),
                        [](TzvRefElement *) -> QWidget * { return new Tp2RefPReqsForm(nullptr); });
    RegisterRefEditFormClass<TEditPReqForm>();
    RegisterRefEditFormClass<TEditPReqDetailForm>();
    RegisterRefElementClass<tp2RefElementPReq>();
    RegisterPReqExportScripts();
}
