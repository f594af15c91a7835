/*
 * Shows a sales statement: the user sets a period, filters and detail level, a background thread
 * runs the query, and the result can be sorted and printed. The base window does this work, while
 * a frame passed by the derived form supplies the kind, captions, detail boxes and columns.
 * Derived constructors must then call BindBook to attach their own combo and tree. Open collects
 * the controls through Query and starts the thread, and openTerminate takes over when it ends.
 * Result is shared by the thread, the grid and the printout, so the grid is detached from it while
 * it is being refilled. Settings are read in the constructor and written in the destructor.
 */
#include "OutSummaryServiceJobsUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "RepoManagerService.h"
#include "StaffBooks.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A combo whose binding failed has no element and counts as nothing picked, ID 0.
qint64 ClubElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

// With no tree or no ticks an empty function is returned, meaning no tree filter. Otherwise the
// ticks are read when the function is called, not when it is made, and it holds a plain pointer,
// so the helper must still exist then.
std::function<QString(const QString &, TIDArray &)> ClubTree(TTreeViewHelper *t)
{
    if (!t || !t->HasChecked())
        return {};
    return [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
}

} // namespace

TOutSummaryClubForm::TOutSummaryClubForm(QWidget *owner, const TFrame &Frame) : QDialog(owner), FFrame(Frame)
{
    // Closing the window deletes it, so it has to be created with new. That deletion also runs the
    // destructor, which saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QString::fromUtf8(Frame.Caption));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    ActionOpen = AddLedgerAction(bar, QStringLiteral("Открыть"), QStringLiteral("Открыть данные"), "ActionOpen");
    ActionPrint = AddLedgerAction(bar, QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");
    LabRecordCount = new QLabel(bar);
    LabRecordCount->setObjectName(QStringLiteral("LabRecordCount"));
    bar->addWidget(LabRecordCount);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);

    // "Данные"
    auto *data = new QWidget(PageControl);
    auto *dl = new QVBoxLayout(data);
    Grid = new TzvDBGrid(data);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this, &Result);
    Grid->SetDataSource(FDS);
    // Columns come from the frame in its order. The sum column is 90 wide, the others 150.
    for (const auto &[field, title] : Frame.Columns)
        AddGridColumn(Grid, QString::fromLatin1(field), QString::fromUtf8(title), field == std::string_view("summary") ? 90 : 150, -1);
    dl->addWidget(Grid, 1);
    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Итого:"), data));
    LabSummary = new QLabel(QStringLiteral("0"), data);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    LabSummary->setToolTip(QStringLiteral("Отпущено по продажной цене"));
    total->addWidget(LabSummary);
    dl->addLayout(total);
    PageControl->addTab(data, QStringLiteral("Данные"));

    // "Общие"
    auto *common = new QWidget(PageControl);
    auto *f = new QFormLayout(common);
    CheckTYPE = new QComboBox(common);
    CheckTYPE->setObjectName(QStringLiteral("CheckTYPE"));
    CheckTYPE->addItems(OutSummaryClubModeNames(Frame.Kind));
    f->addRow(QStringLiteral("Тип отчета по датам, суммам и привязкам:"), CheckTYPE);
    EditOrder = new QComboBox(common);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(OutSummaryClubOrderNames());
    f->addRow(QStringLiteral("Сортировка:"), EditOrder);
    EditMinDate = new DateEdit(common);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    CheckFixMindate = new QCheckBox(common);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMindate->setToolTip(QStringLiteral("Зафиксировать начальную дату"));
    EditMaxDate = new DateEdit(common);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    auto *period = new QHBoxLayout;
    period->addWidget(EditMinDate);
    period->addWidget(CheckFixMindate);
    period->addWidget(EditMaxDate);
    f->addRow(QStringLiteral("За период : "), period);
    auto combo = [&](TzvComboEdit *&e, const char *name, QWidget *parent) {
        e = new TzvComboEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    f->addRow(QStringLiteral("Пользователь: "), combo(EditUser, "EditUser", common));
    f->addRow(QStringLiteral("Покупатель:"), combo(EditClient, "EditClient", common));
    PageControl->addTab(common, QStringLiteral("Общие"));

    // "Детализация"
    auto *detail = new QWidget(PageControl);
    auto *vl = new QVBoxLayout(detail);
    EditDetailFull = new QCheckBox(QStringLiteral("Полная максимальная детализация"), detail);
    EditDetailFull->setObjectName(QStringLiteral("EditDetailFull"));
    vl->addWidget(EditDetailFull);
    // Details keeps the order of the frame's boxes. Query and the SetBookVariables overrides
    // address the boxes by that position, and the object name serves as the settings key.
    for (const TDetailBox &b : Frame.Boxes) {
        auto *box = new QCheckBox(QString::fromUtf8(b.Caption), detail);
        box->setObjectName(QString::fromLatin1(b.Name));
        box->setToolTip(QString::fromUtf8(b.Hint));
        vl->addWidget(box);
        Details.push_back(box);
    }
    vl->addStretch(1);
    PageControl->addTab(detail, QStringLiteral("Детализация"));

    // Builds a tab with a combo above a check tree and stores both in the members passed by
    // reference. The book pair therefore exists before a derived constructor binds it.
    auto treePage = [&](const QString &caption, CheckTreeView *&tree, const char *treeName, TzvComboEdit *&edit, const char *editName) {
        auto *w = new QWidget(PageControl);
        auto *l = new QVBoxLayout(w);
        l->addWidget(combo(edit, editName, w));
        tree = new CheckTreeView(w);
        tree->setObjectName(QString::fromLatin1(treeName));
        l->addWidget(tree, 1);
        PageControl->addTab(w, caption);
    };
    treePage(QString::fromUtf8(Frame.BookTab), ListBook, Frame.BookTree, EditBook, Frame.BookEdit);
    treePage(QStringLiteral("Склады /внутр.предприятия"), ListStorages, "ListStorages", EditStorage, "EditStorage");

    // An ID of 0 asks for no particular row, so the result opens at its first one.
    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(EditDetailFull, &QCheckBox::toggled, this, [this] { detailFullChanged(); });
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so restoring the
    // saved order below does not try to sort. The loaded rows are reordered without a new query.
    connect(EditOrder, &QComboBox::activated, this, [this] { ApplyOutSummaryClubOrder(FFrame.Kind, Result, EditOrder->currentIndex()); });

    TAppIniFile &ini = *GetAppIniFile();
    const QString s = section();
    // The window starts on the general settings; openTerminate switches to the data tab, index 0.
    PageControl->setCurrentIndex(1);
    // An exception skips the remaining steps but leaves the window open after the hint. Elements
    // and tree helpers may then be null, which later methods allow for.
    try {
        FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
        FClient = BindComboEditToElement(EditClient, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
        // Picking a storage in the combo passes it on to the tree, and the checkChanged connection
        // below does the reverse. The null test covers a callback that arrives before FStorage is
        // assigned.
        FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"), [this](QObject *) {
            if (FStorage && FStorage->IDInt() != 0)
                FStorage->SynchronizeTo(ListStorages);
        });
        // The saved number is forced into 0..1, so a damaged setting cannot select an item that
        // does not exist.
        CheckTYPE->setCurrentIndex(qBound(0, ini.ReadInteger(s, QStringLiteral("CheckTYPE"), 0), 1));
        EditDetailFull->setChecked(ini.ReadBool(s, QStringLiteral("EditDetailFull"), false));
        // Without saved settings the first box is ticked and the others are not.
        for (size_t i = 0; i < Details.size(); ++i)
            Details[i]->setChecked(ini.ReadBool(s, Details[i]->objectName(), i == 0));
        // Qt sends toggled just for a real change, so restoring an unticked box would not run the
        // handler; the direct call sets the state in both cases.
        detailFullChanged();
        const DateTime today = dt::DateOf(dt::Date());
        int y, m, d;
        dt::DecodeDate(today, y, m, d);
        // The period starts on the first of the current month by default: opened on 17 March, it
        // shows 1 March to 17 March.
        EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
        CheckFixMindate->setChecked(ini.ReadBool(s, QStringLiteral("CheckFixMindate"), false));
        // The saved start date is used just when the box that fixes it is ticked; the end date is
        // today in either case.
        if (CheckFixMindate->isChecked())
            EditMinDate->SetDate(ini.ReadDate(s, QStringLiteral("EditMinDate"), EditMinDate->Date()));
        EditMaxDate->SetDate(today);
        EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(s, QStringLiteral("EditOrder"), 0), 1));
        // The list has to be generated before RestoreGrid can apply the saved state to it. The
        // change signal is connected last, so restored ticks do not alter the combo.
        FStorageTree = new TTreeViewHelperStorages(ListStorages);
        FStorageTree->UseNull = true;
        FStorageTree->GenerateList();
        FStorageTree->RestoreGrid();
        connect(FStorageTree->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { FStorageTree->SynchronizeTo(EditStorage); });
        // When work is limited to the current storage, it is selected here and both the combo and
        // the tree are locked.
        if (ini.UseOnlyCurrentStorage()) {
            SetComboID(EditStorage, ini.CurrentStorage());
            EditStorage->setEnabled(false);
            ListStorages->setEnabled(false);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии ведомости реализации"));
    }
}

TOutSummaryClubForm::~TOutSummaryClubForm()
{
    // The query must stop first: its thread fills Result and its completion calls back into this
    // window.
    StopPaymentQuery(FThread);
    // Result is a member and is destroyed before the child objects, so the data source and grid
    // must let go of it now.
    FDS->SetDataSet(nullptr);
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = section();
    // The controls are children of the window and still exist in the destructor body, so their
    // state can be read here.
    ini.WriteInteger(s, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(s, QStringLiteral("CheckTYPE"), CheckTYPE->currentIndex());
    ini.WriteBool(s, QStringLiteral("EditDetailFull"), EditDetailFull->isChecked());
    for (QCheckBox *b : Details)
        ini.WriteBool(s, b->objectName(), b->isChecked());
    ini.WriteBool(s, QStringLiteral("CheckFixMindate"), CheckFixMindate->isChecked());
    ini.WriteDate(s, QStringLiteral("EditMinDate"), EditMinDate->Date());
    // A helper is null if its setup failed or was not reached; saving skips it.
    for (TTreeViewHelper *t : {FBookTree, FStorageTree})
        if (t)
            t->SaveGrid();
}

QString TOutSummaryClubForm::section() const { return QString::fromLatin1(metaObject()->className()); }

// Called from a derived constructor, as the book's element and tree types differ by statement.
// Element may be null after a failed binding, and a null Tree leaves the tab without a filter
// tree. As with storages, the signal is connected after RestoreGrid.
void TOutSummaryClubForm::BindBook(TzvRefElement *Element, TTreeViewHelper *Tree)
{
    FBook = Element;
    FBookTree = Tree;
    if (!Tree)
        return;
    try {
        Tree->UseNull = true;
        Tree->GenerateList();
        Tree->RestoreGrid();
        connect(Tree->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { FBookTree->SynchronizeTo(EditBook); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии ведомости реализации"));
    }
}

void TOutSummaryClubForm::detailFullChanged()
{
    // Full detail makes the single boxes irrelevant, so they are disabled but keep their ticks for
    // when it is switched off.
    for (QCheckBox *b : Details)
        b->setEnabled(!EditDetailFull->isChecked());
}

TOutSummaryClubQuery TOutSummaryClubForm::Query() const
{
    TOutSummaryClubQuery q;
    q.Kind = FFrame.Kind;
    q.Mode = CheckTYPE->currentIndex();
    q.MinDate = EditMinDate->Date();
    q.MaxDate = EditMaxDate->Date();
    q.DetailFull = EditDetailFull->isChecked();
    // Both sizes limit the copy, since the number of boxes depends on the frame and the query has
    // room for a set number.
    for (size_t i = 0; i < Details.size() && i < q.Details.size(); ++i)
        q.Details[i] = Details[i]->isChecked();
    // A picked element wins over typed text: with an ID the text is left empty, and with ID 0 the
    // trimmed text becomes the filter. Ticks in the tree are passed along separately in both
    // cases.
    auto filter = [](TOutSummaryClubFilter &f, TzvRefElement *e, TzvComboEdit *edit, TTreeViewHelper *tree) {
        f.ID = ClubElementID(e);
        f.Text = f.ID ? QString() : edit->text().trimmed();
        f.Tree = ClubTree(tree);
    };
    // User and client have no tree, so null gives them an empty tree filter.
    filter(q.User, FUser, EditUser, nullptr);
    filter(q.Book, FBook, EditBook, FBookTree);
    filter(q.Client, FClient, EditClient, nullptr);
    filter(q.Storage, FStorage, EditStorage, FStorageTree);
    return q;
}

void TOutSummaryClubForm::Open(qint64 ID)
{
    // One query at a time: a second call is ignored until openTerminate clears FThread.
    if (FThread)
        return;
    const QString errorHeader = QString::fromUtf8(FFrame.ErrorHeader);
    try {
        // The corrected date is written back to the control before Query reads it, so the query,
        // the screen and the printout use the same start.
        EditMinDate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
        // The statement kind selects the thread class; both kinds share the steps that follow.
        TDBThread *t = FFrame.Kind == TOutSummaryClubKind::ServiceJobs ? new TOutSummaryServiceJobsDBThread
                                                                       : new TOutSummaryOutOrgsContractTypesDBThread;
        try {
            BuildOutSummaryClubSQL(Query(), *t);
        } catch (...) {
            // The thread object has not been handed over yet, so it must be deleted here if
            // building the SQL fails. The exception then goes on to the outer handler, which shows
            // it.
            delete t;
            throw;
        }
        // The grid is detached before Result is closed, because the thread will fill it while the
        // window stays usable. The old fields are cleared too, as the columns of a statement may
        // differ from the last run.
        FDS->SetDataSet(nullptr);
        Result.Close();
        Result.ClearFields();
        const QString sql = t->SQLText;
        FThread = StartPaymentQuery(this, &Result, QStringLiteral("Просмотр ведомости реализации"), sql, {}, {}, errorHeader,
                                    [this, ID](TDBThread *th) { openTerminate(th, ID); }, t);
        // If no thread was returned there is no running query to wait for, so the grid is attached
        // again at once.
        if (!FThread)
            FDS->SetDataSet(&Result);
    } catch (const Exception &e) {
        // The failure may have come after the grid was detached, so it is attached again before
        // the message.
        FDS->SetDataSet(&Result);
        CreateHintE(e.message(), errorHeader);
    }
}

void TOutSummaryClubForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    // Cleared first, so that a later Open is possible even if the steps below fail.
    FThread = nullptr;
    try {
        // After a failed query Result is not active: the total stays as it was, while the grid is
        // attached again and the record count is emptied.
        if (Result.Active()) {
            Summary = Sender->ReturnDblValue;
            LabSummary->setText(FormatFloat(QStringLiteral(",0.00"), Summary));
            ApplyOutSummaryClubOrder(FFrame.Kind, Result, EditOrder->currentIndex());
            // Sorting comes before positioning. If the wanted row is gone, the first row is
            // selected.
            if (ID == 0 || !Result.Locate(QStringLiteral("ID"), Variant(ID)))
                Result.First();
            // Open clears the fields on each run, so the display format has to be set again after
            // each load.
            if (Field *s = Result.FindField(QStringLiteral("SUMMARY")))
                s->DisplayFormat = QStringLiteral(",0.00##;;;");
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по ведомости реализации"));
    }
    // Attached last, so the grid sees the rows already sorted, positioned and formatted.
    FDS->SetDataSet(&Result);
    PageControl->setCurrentIndex(0);
    LabRecordCount->setText(Result.Active() ? QStringLiteral("Записей: ") + QString::number(Result.RecordCount()) : QString());
}

void TOutSummaryClubForm::ActionPrintExecute()
{
    // Printing uses the rows already loaded and runs no query of its own, so there must be an open
    // result.
    if (!Result.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QString::fromUtf8(FFrame.PrintGroup));
    repo->SetDataSet(&Result);
    auto var = [&repo](const char *name, const Variant &v) { repo->SetVariable(QString::fromLatin1(name), v); };
    var("VARMINDATE", Variant::fromDateTime(EditMinDate->Date()));
    var("VARMAXDATE", Variant::fromDateTime(EditMaxDate->Date()));
    var("VARTYPE", Variant(CheckTYPE->currentIndex()));
    var("VARTYPENAME", Variant(CheckTYPE->currentText()));
    var("VARORDER", Variant(EditOrder->currentIndex()));
    var("VARORDERNAME", Variant(EditOrder->currentText()));
    var("VARUSERID", Variant(ClubElementID(FUser)));
    var("VARUSERNAME", Variant(EditUser->text()));
    var("VARDETAILFULL", Variant(EditDetailFull->isChecked()));
    // The derived form adds the variables for its own detail boxes; those common to both
    // statements are set here.
    SetBookVariables(*repo);
    // Common boxes are found by name because their position differs: EditDetailUser is at index 2
    // in the contract statement and 3 in the service one. A name the frame does not have gives
    // false.
    auto box = [this](const char *name) {
        for (QCheckBox *b : Details)
            if (b->objectName() == QLatin1String(name))
                return b->isChecked();
        return false;
    };
    var("VARDETAILCLIENT", Variant(box("EditDetailClient")));
    var("VARDETAILSTORAGE", Variant(box("EditDetailStorage")));
    var("VARDETAILUSER", Variant(box("EditDetailUser")));
    // The total comes from the last load, where openTerminate stored it; it is not added up again
    // from the rows.
    var("VARSUMMARY", Variant(Summary));
    var("VarStorageID", Variant(ClubElementID(FStorage)));
    var("VarStorageList", Variant(FStorageTree ? FStorageTree->GetCheckedIDsAsString() : QString()));
    var("VarStorageNameList", Variant(FStorageTree ? FStorageTree->GetCheckedNamesAsString() : QString()));
    var("VarClientID", Variant(ClubElementID(FClient)));
    // The kind picks the prefix of the names, so the ticked items arrive as VarServiceJobList and
    // VarServiceJobNameList or as VarContractTypeList and VarContractTypeNameList. Without a tree
    // both are empty strings.
    const QString list = FFrame.Kind == TOutSummaryClubKind::ServiceJobs ? QStringLiteral("VarServiceJob") : QStringLiteral("VarContractType");
    repo->SetVariable(list + QStringLiteral("List"), Variant(FBookTree ? FBookTree->GetCheckedIDsAsString() : QString()));
    repo->SetVariable(list + QStringLiteral("NameList"), Variant(FBookTree ? FBookTree->GetCheckedNamesAsString() : QString()));
    repo->Execute(0);
}

TOutSummaryServiceJobsForm::TOutSummaryServiceJobsForm(QWidget *owner)
    : TOutSummaryClubForm(owner,
                          {TOutSummaryClubKind::ServiceJobs,
                           "Ведомость реализации услуг",
                           "Ведомость реализации услуг",
                           "Ошибка при генерации запроса по ведомости реализации услуг",
                           {{"EditDetailServiceJob", "Наименование услуги", "Детализация названию услуги"},
                            {"EditDetailServiceJobType", "Вид услуги", "Детализация по видам услуг"},
                            {"EditDetailPerformer", "Исполнитель", "Оформленные с разными исполнителями услуги будут отображены разными строками"},
                            {"EditDetailUser", "Пользователь (последний)", "Детализация по пользователям программы, оформившим услугу"},
                            {"EditDetailClient", "Клиент/ покупатель", "Суммы будут детализированы по покупателям (если они указаны)"},
                            {"EditDetailStorage", "Склад/ внутр.предприятие", "Суммы будут детализированы по внутренним предприятиям (складам)"}},
                           "Услуги",
                           "ListServiceJobs",
                           "EditServiceJob",
                           {{"name_service_job", "Наименование услуги"},
                            {"name_performer", "Исполнитель"},
                            {"name_org", "Клиент"},
                            {"name_user", "Пользователь"},
                            {"name_storage", "Склад / внутр.предпр."},
                            {"name_service_job_type", "Вид услуги"},
                            {"summary", "Сумма"}}})
{
    // Stays null when the binding fails; BindBook accepts that and still sets up the tree of
    // services.
    TzvRefElement *e = nullptr;
    try {
        e = BindComboEditToElement(EditBook, RefElementClass<tp2RefElementServiceJobs>(), QString(), [this](QObject *) {
            // Until BindBook stores the element in FBook, the callback does nothing. Choosing
            // nothing leaves the ticks in the tree as they are.
            if (FBook && FBook->IDInt() != 0)
                FBook->SynchronizeTo(ListBook);
        });
    } catch (const Exception &ex) {
        CreateHintE(ex.message(), QStringLiteral("Ошибка при открытии ведомости реализации"));
    }
    BindBook(e, new TTreeViewHelperServiceJobs(ListBook));
}

void TOutSummaryServiceJobsForm::SetBookVariables(IRepoManager &Repo) const
{
    // Positions in the constructor's box list: 0 service, 1 service type, 2 performer. A box
    // inserted before them would shift these variables.
    Repo.SetVariable(QStringLiteral("VARDETAILSERVICEJOB"), Variant(Details[0]->isChecked()));
    Repo.SetVariable(QStringLiteral("VARDETAILSERVICEJOBTYPE"), Variant(Details[1]->isChecked()));
    Repo.SetVariable(QStringLiteral("VARDETAILPERFORMER"), Variant(Details[2]->isChecked()));
}
