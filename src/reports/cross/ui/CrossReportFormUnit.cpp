/*
 * Builds the window shared by the cross reports and carries a run from its controls to its grids.
 * The constructor makes the pages; a subclass adds its controls and then calls FormCreate, whose
 * settings pass creates the tree helpers that the filter methods read. On a run BuildQuery fixes
 * the period, the subclass writes the statement, the row hook hands records to the thread's step,
 * and AfterShow formats and sorts the result. Printing works on a copy with a fixed number of
 * generic columns. FSyncing guards the two-way link between the storage edit and the trees.
 */
#include "CrossReportFormUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "zvDBGridColumns.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "NNVariantsUnit.h"
#include "RadioGroup.h"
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

#include <utility>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row total begins like the generated fields when their prefix is SUMMARY, so code that walks
// those must except it by name.
const QString RowTotalField = QStringLiteral("SUMMARYALL");

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    bar->addWidget(b);
    return b;
}

} // namespace

TCrossReportForm::TCrossReportForm(QWidget *parent, const QString &Caption, const TCrossFormOptions &Options)
    : TReportForm(parent), FOptions(Options)
{
    setWindowTitle(Caption);
    // Must be set before the date edits below, which call it for their defaults. A clock put in
    // later affects BuildQuery but not the defaults already registered.
    Today = [] { return dt::DateOf(dt::Now()); };
    // CDS is a second name for the frame's result set, so the destructor here deletes just the
    // totals and the print copy.
    CDS = FResult;
    CDSSummary = new MemDataSet;
    DSSum = new DataSource(this);
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));
    TabData->setObjectName(QStringLiteral("TabSheetData"));
    Grid->SetReadOnly(true);

    SpButtonOpen = toolButton(ToolBar, Options.OpenName, QString::fromUtf8(Options.OpenHint));
    SpButtonPrint = toolButton(ToolBar, Options.PrintName, QStringLiteral("Печать"));
    connect(SpButtonOpen, &QToolButton::clicked, this, [this] { SpButtonOpenClick(); });
    connect(SpButtonPrint, &QToolButton::clicked, this, [this] { SpButtonPrintClick(); });

    // "Данные": the grid, and under the splitter the totals grid.
    if (Options.Summary) {
        auto *dataLayout = static_cast<QVBoxLayout *>(TabData->layout());
        // The grid leaves the page layout to become the splitter's upper half; the splitter then
        // takes its slot at index 0.
        dataLayout->removeWidget(Grid);
        Splitter1 = new QSplitter(Qt::Vertical, TabData);
        Splitter1->setObjectName(QStringLiteral("Splitter1"));
        dataLayout->insertWidget(0, Splitter1, 1);
        Splitter1->addWidget(Grid);
        PanelBottom = new TPanel(Splitter1);
        PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
        auto *bottom = new QVBoxLayout(PanelBottom);
        bottom->setContentsMargins(0, 0, 0, 0);
        GridSum = new TzvDBGrid(PanelBottom);
        GridSum->setObjectName(QStringLiteral("GridSum"));
        GridSum->SetReadOnly(true);
        GridSum->SetDataSource(DSSum);
        GridSum->setStyleSheet(QStringLiteral("background-color: palette(button);"));
        bottom->addWidget(GridSum);
        Splitter1->addWidget(PanelBottom);
        // Extra height on a resize goes to the result grid, not to the totals.
        Splitter1->setStretchFactor(0, 1);
    }

    // "Общие": the period and the window's own choices.
    QWidget *common = AddPage(QStringLiteral("Общие"), "TabSheetCommon");
    PanelCommon = new TPanel(common);
    PanelCommon->setObjectName(QStringLiteral("PanelCommon"));
    common->layout()->addWidget(PanelCommon);
    FCommon = new QGridLayout(PanelCommon);
    // Column 3 takes the spare width, which keeps the controls and labels packed to the left.
    FCommon->setColumnStretch(3, 1);
    if (Options.Dates) {
        EditMinDate = new DateEdit(PanelCommon);
        EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
        EditMaxDate = new DateEdit(PanelCommon);
        EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
        // Until other dates are kept, the period is the current month up to today, as in the
        // other reports.
        const DateTime today = Today();
        // Opened on 17 March, the edits get 1 March and 17 March, and the same two values are
        // registered as the defaults for ReadSettings.
        const QDate t = dt::ToQDate(today);
        const DateTime monthStart = dt::FromQDate(QDate(t.year(), t.month(), 1));
        for (auto [e, first] : {std::pair{EditMinDate, monthStart}, std::pair{EditMaxDate, today}}) {
            // Qt shows this text in place of the minimum value; it is a space because an empty
            // string would switch the feature off.
            e->setSpecialValueText(QStringLiteral(" "));
            e->SetDate(first);
            Keep(e, Variant::fromDateTime(first));
        }
        FCommon->addWidget(EditMinDate, 0, 0);
        FCommon->addWidget(EditMaxDate, 0, 1);
        FCommon->addWidget(new QLabel(QStringLiteral("- даты документов"), PanelCommon), 0, 2);
        // The dates fill row 0, so AddCommonRow goes on from row 1; without dates it starts at row
        // 0.
        FCommonRow = 1;
    }
    if (Options.StorageEdit) {
        EditStorage = new TzvComboEdit(PanelCommon);
        EditStorage->setObjectName(QStringLiteral("EditStorage"));
        EditStorage->setToolTip(QStringLiteral("Фильтровать движение по определенному складу"));
        EditStorage->SetDirectInput(false);
        LabSklad = AddCommonRow(EditStorage, QStringLiteral("- склад"));
        LabSklad->setObjectName(QStringLiteral("LabSklad"));
    }
    // Without these pages the tree pointers stay null and ReadSettings returns before it builds
    // helpers.
    if (Options.FiveTrees) {
        ListStorages = AddTreePage(QStringLiteral("Склады"), "ListStorages");
        ListParentOrgs = AddTreePage(QStringLiteral("Головные предприятия"), "ListParentOrgs");
        ListDocReasons = AddTreePage(QString::fromUtf8(Options.ReasonsPage), "ListDocReasons");
        ListUsers = AddTreePage(QStringLiteral("Пользователи"), "ListUsers");
        ListGoodsGroups = AddTreePage(QStringLiteral("Фильтры по товарным группам"), "ListGoodsGroups");
        TabSheetNNVariants = AddPage(QStringLiteral("Фильтры по кодам"), "TabSheetNNVariants");
    }
    RepoManager->SetDataSet(CDS);
}

TCrossReportForm::~TCrossReportForm()
{
    // The run still going stops before the totals its step writes go away.
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        // The wait comes before the callbacks are cleared, because the running thread may still be
        // calling them until it ends.
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
        t->OnPostRecord = nullptr;
    }
    if (FInitDone && !NotSave) {
        FInitDone = false;
        try {
            // In a destructor a virtual call would stop at this class anyway, so a subclass's
            // override is not reached here. An Exception turns into a hint, since one leaving a
            // destructor would end the program.
            TCrossReportForm::WriteSettings();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
    // The data source and the report manager let go of the sets before they are deleted.
    DSSum->SetDataSet(nullptr);
    RepoManager->SetDataSet(nullptr);
    delete CDSSummary;
    delete CDSPrint;
}

QWidget *TCrossReportForm::AddPage(const QString &Caption, const char *Name)
{
    auto *p = new QWidget(Pager);
    p->setObjectName(QString::fromLatin1(Name));
    // A layout constructed with the page as parent becomes the page's own, which is why callers
    // can use page->layout() at once.
    new QVBoxLayout(p);
    Pager->addTab(p, Caption);
    return p;
}

CheckTreeView *TCrossReportForm::AddTreePage(const QString &Caption, const char *Name)
{
    // The page is created unnamed and then named after its tree: ListUsers sits on
    // TabSheetListUsers.
    QWidget *page = AddPage(Caption, nullptr);
    page->setObjectName(QStringLiteral("TabSheet") + QString::fromLatin1(Name));
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(Name));
    page->layout()->addWidget(t);
    return t;
}

// The label lands in the column just after the control: with a span of 2 the control covers
// columns 0 and 1 and the label stands in 2. An empty label gives null, as for the check boxes
// that span all four columns.
QLabel *TCrossReportForm::AddCommonRow(QWidget *Control, const QString &Label, int Span)
{
    FCommon->addWidget(Control, FCommonRow, 0, 1, Span);
    QLabel *l = nullptr;
    if (!Label.isEmpty()) {
        l = new QLabel(Label, PanelCommon);
        FCommon->addWidget(l, FCommonRow, Span);
    }
    ++FCommonRow;
    // The stretch sits on the empty row below the last one, so the rows stay packed at the top.
    // Adding row 3 moves it to row 4 and clears it on row 3.
    FCommon->setRowStretch(FCommonRow, 1);
    FCommon->setRowStretch(FCommonRow - 1, 0);
    return l;
}

// Default must be a valid index into Items, because ReadSettings falls back to it when the kept
// index does not fit.
QComboBox *TCrossReportForm::AddCombo(const char *Name, const QStringList &Items, const QString &Label, int Default)
{
    auto *c = new QComboBox(PanelCommon);
    c->setObjectName(QString::fromLatin1(Name));
    c->addItems(Items);
    c->setCurrentIndex(Default);
    AddCommonRow(c, Label);
    Keep(c, Variant(Default));
    return c;
}

QCheckBox *TCrossReportForm::AddCheck(const char *Name, const QString &Caption, bool Default)
{
    auto *c = new QCheckBox(Caption, PanelCommon);
    c->setObjectName(QString::fromLatin1(Name));
    c->setChecked(Default);
    AddCommonRow(c, QString(), 4);
    Keep(c, Variant(Default));
    return c;
}

// The control must outlive the form's use of the list and be registered before FormCreate to get
// its kept value back. Reading and writing know date edits, combo boxes, check boxes and radio
// groups; another type is passed over without an error.
void TCrossReportForm::Keep(QWidget *Control, const Variant &Default, const QString &Key)
{
    FKept.push_back({Control, Default, Key});
}

// Cannot be moved into the base constructor: the subclass's controls would not be registered yet,
// and virtual calls would not reach its overrides.
void TCrossReportForm::FormCreate()
{
    TWaitCursor wc;
    InitFrame();
}

void TCrossReportForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    if (Splitter1) {
        const int h = ini.ReadSplitter(section, QStringLiteral("Splitter"), FOptions.SummaryHeight, 30, 0);
        // QSplitter fits these sizes to the height it has, so 400 is a nominal share for the upper
        // grid and not a fixed height.
        Splitter1->setSizes({400, h});
    }
    for (const KeptControl &k : FKept) {
        const QString key = k.Key.isEmpty() ? k.Control->objectName() : k.Key;
        if (auto *d = qobject_cast<DateEdit *>(k.Control))
            d->SetDate(ini.ReadDate(section, key, k.Default.toDateTime()));
        else if (auto *c = qobject_cast<QComboBox *>(k.Control)) {
            const int i = ini.ReadInteger(section, key, k.Default.toInt());
            // The list may have changed since the index was kept. With 3 items, 0 to 2 are
            // accepted, while -1 or 3 gives the default.
            c->setCurrentIndex(i >= 0 && i < c->count() ? i : k.Default.toInt());
        } else if (auto *b = qobject_cast<QCheckBox *>(k.Control))
            b->setChecked(ini.ReadBool(section, key, k.Default.toBool()));
        else if (auto *r = qobject_cast<RadioGroup *>(k.Control))
            r->SetItemIndex(ini.ReadInteger(section, key, k.Default.toInt()));
    }
    // A window without the trees stops here, so its storage edit, if it has one, is not bound and
    // no goods-set editor is embedded.
    if (!FOptions.FiveTrees)
        return;
    // The storage edit is bound before the trees; the tree writes into it once built.
    if (EditStorage)
        FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) {
                                              // Set while the tree is writing into the edit;
                                              // without this test the edit would write back into
                                              // the tree in the middle of that change.
                                              if (FSyncing)
                                                  return;
                                              if (TTreeViewHelper *t = GetHelper(ListStorages, false)) {
                                                  FSyncing = true;
                                                  t->SynchronizeFrom(EditStorage);
                                                  FSyncing = false;
                                              }
                                          });
    // The helpers are not kept in fields; the other methods find them again through GetHelper, by
    // the tree they were built on.
    auto *storages = new TTreeViewHelperStorages(ListStorages);
    auto *parents = new TTreeViewHelperParentOrgs(ListParentOrgs);
    parents->UseNull = true;
    auto *reasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
    reasons->UseNull = true;
    auto *users = new TTreeViewHelperDBUsers(ListUsers);
    auto *groups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
    for (TTreeViewHelper *t : std::initializer_list<TTreeViewHelper *>{storages, reasons, users, groups, parents}) {
        // The nodes have to exist before the kept checks can be put on them.
        t->GenerateList();
        if (t != groups)
            t->RestoreGrid();
        t->RestoreCheckedList();
        if (t == storages && EditStorage) {
            FSyncing = true;
            // Brings the edit in line with the checks just restored; the flag stops the edit's
            // callback from answering.
            storages->SynchronizeTo(EditStorage);
            FSyncing = false;
        }
    }
    // Connected after the restore, so the restored checks do not run this handler. A change in the
    // storages or in the parent organisations rewrites the edit from the storages tree.
    if (EditStorage)
        for (TTreeViewHelper *t : std::initializer_list<TTreeViewHelper *>{storages, parents})
            connect(t->Model(), &TCheckTreeModel::checkChanged, this, [this, storages](TTreeNode *) {
                if (FSyncing)
                    return;
                FSyncing = true;
                storages->SynchronizeTo(EditStorage);
                FSyncing = false;
            });
    // Comes after the restore so that the current storage overrides what was kept. It goes in
    // through the edit where there is one, else as a check in the tree, and the tree is disabled
    // either way.
    if (ini.UseOnlyCurrentStorage()) {
        if (EditStorage) {
            SetStorage(ini.CurrentStorage());
            EditStorage->setEnabled(false);
            LabSklad->setEnabled(false);
        } else {
            storages->SetChecked(ini.CurrentStorage(), csCheckedNormal);
        }
        ListStorages->setEnabled(false);
    }
    NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
}

// Uses the same section, keys and type tests as ReadSettings; a change to one needs the same
// change in the other, or kept values are lost.
void TCrossReportForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    if (Splitter1) {
        const QList<int> sizes = Splitter1->sizes();
        // Index 1 is the totals panel, the lower half; the upper height is not kept.
        ini.WriteInteger(section, QStringLiteral("Splitter"), sizes.size() > 1 ? sizes[1] : PanelBottom->height());
    }
    for (const KeptControl &k : FKept) {
        const QString key = k.Key.isEmpty() ? k.Control->objectName() : k.Key;
        if (auto *d = qobject_cast<DateEdit *>(k.Control))
            ini.WriteDate(section, key, d->Date());
        else if (auto *c = qobject_cast<QComboBox *>(k.Control))
            ini.WriteInteger(section, key, c->currentIndex());
        else if (auto *b = qobject_cast<QCheckBox *>(k.Control))
            ini.WriteBool(section, key, b->isChecked());
        else if (auto *r = qobject_cast<RadioGroup *>(k.Control))
            ini.WriteInteger(section, key, r->ItemIndex());
    }
    // A tree that was not created, or whose helper was not built, is passed over, so this also
    // works for windows without the tree pages.
    for (QObject *tree : {ListStorages, ListParentOrgs, ListDocReasons, ListUsers, ListGoodsGroups})
        if (TTreeViewHelper *t = tree ? GetHelper(tree, false) : nullptr) {
            t->SaveCheckedList();
            t->SaveGrid();
        }
}

// Zero stands for no storage: an unbound edit, an empty ID or text that is not one number. " 12 "
// gives 12, but "12,15" gives 0.
qint64 TCrossReportForm::StorageID() const
{
    if (!FStorage)
        return 0;
    bool ok = false;
    const qint64 id = FStorage->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void TCrossReportForm::SetStorage(qint64 ID)
{
    if (FStorage)
        FStorage->SetIDInt(ID);
}

std::vector<TCrossReason> TCrossReportForm::ReasonList() const
{
    TTreeViewHelper *h = GetHelper(ListDocReasons, true);
    const bool checked = h->CheckedCount() > 0;
    // Both calls take the same arguments, so IDs and names run in parallel by index; an ID without
    // a name at its index gets an empty one.
    const TInt64DynArray ids = h->GetIDsArr(nullptr, false, checked);
    const TStringDynArray names = h->GetNamesArr(nullptr, false, checked);
    std::vector<TCrossReason> r;
    for (size_t i = 0; i < ids.size(); ++i)
        r.push_back({ids[i], i < names.size() ? names[i] : QString()});
    return r;
}

// An empty function means no condition for this tree. With TestAll, 5 checked nodes out of 5 also
// add none; without it they still give a condition. The returned function holds the helper's
// pointer and reads the checks when it is called, so it must not outlive the tree's helper.
TCrossTreeFilter TCrossReportForm::TreeFilter(QObject *Tree, bool TestAll) const
{
    TTreeViewHelper *h = GetHelper(Tree, true);
    if (h->CheckedCount() <= 0 || (TestAll && h->CheckedAll()))
        return {};
    return [h](const QString &field, TIDArray &arr) { return h->GenCheckedSQL(field, &arr); };
}

TCrossFilter TCrossReportForm::CrossFilter() const
{
    TCrossFilter f;
    // The period comes from the last BuildQuery, not from the edits, so the dates must be fixed
    // before a filter is asked for.
    f.MinDate = StartDate;
    f.MaxDate = EndDate;
    f.HasStorageEdit = EditStorage != nullptr;
    if (EditStorage) {
        f.StorageID = StorageID();
        f.StorageText = EditStorage->text();
    }
    f.Storages = TreeFilter(ListStorages, true);
    // Unlike the storages, reasons and users, the parent organisations keep their condition even
    // when all of them are checked.
    f.ParentOrgs = TreeFilter(ListParentOrgs, false);
    f.DocReasons = TreeFilter(ListDocReasons, true);
    f.Users = TreeFilter(ListUsers, true);
    auto *groups = qobject_cast<TTreeViewHelperGoodsGroups *>(GetHelper(ListGoodsGroups, true));
    if (groups && groups->CheckedCount() > 0)
        f.GoodsGroups = [groups](const QString &field, TIDArray &arr) {
            return groups->GenCheckedSQL(field, QStringLiteral("goods.code"), &arr);
        };
    // The editor is embedded as the last step of ReadSettings, so a filter cannot be built before
    // that has run to its end.
    if (!NNVariants)
        throw Exception(QStringLiteral("Не найден компонент TNNVariantsForm в функции GetNNVarsDataset"));
    const TNNSQLFilter nn = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                         GetNNVarsDataset(const_cast<TCrossReportForm *>(this)));
    f.GoodsSetCondition = nn.Condition;
    f.GoodsSetParams = nn.Params;
    return f;
}

void TCrossReportForm::RebuildGeneratedColumns(TzvDBGrid *G, const QString &Prefix, const std::vector<TCrossColumn> &Columns,
                                               bool WithRowTotal, int Width, int Alignment)
{
    if (!G)
        return;
    G->StartLayout();
    // Found before the deletion, because it must survive it and lends its width and alignment to
    // the new columns. Without WithRowTotal it stays null, and an existing total that matches the
    // prefix is deleted with the rest.
    TzvColumn *all = WithRowTotal ? FindGridColumn(G, RowTotalField) : nullptr;
    if (!all && WithRowTotal)
        all = AddGridColumnAligned(G, RowTotalField, QStringLiteral("ИТОГО"), 64, -1, taRightJustify);
    // Runs backwards, since a deletion shifts the columns after it and a forward loop would skip
    // some.
    for (int i = G->Columns().Count() - 1; i >= 0; --i) {
        TzvColumn *c = G->Columns()[i];
        if (c != all && c->FieldName().startsWith(Prefix, Qt::CaseInsensitive))
            G->Columns().Delete(i);
    }
    // A given width wins, then the total's, then 100. With Width 0 and a newly added total the new
    // columns are 64 wide; without a total they are 100.
    const int w = Width > 0 ? Width : all ? all->Width() : 100;
    const int a = Alignment >= 0 ? Alignment : all ? all->Alignment() : taRightJustify;
    for (const TCrossColumn &c : Columns) {
        // Added at the end in the order of Columns, so the generated columns stand after the fixed
        // ones and the total.
        TzvColumn *col = G->Columns().Add();
        col->SetFieldName(c.FieldName());
        col->SetTitleCaption(c.Caption);
        col->SetWidth(w);
        col->SetAlignment(a);
    }
    G->StopLayout();
}

bool TCrossReportForm::ToggleColumn(TzvDBGrid *G, bool On, const QString &Field, const QString &Caption, int Width, int &Position,
                                    bool Advance)
{
    const int at = FindGridColumnIndex(G, Field);
    if (at >= 0 && !On) {
        G->Columns().Delete(at);
        return false;
    }
    if (at < 0 && On) {
        // With 5 columns, Position 3 inserts at 3, while 4 or more passes -1 to put the column at
        // the end.
        const bool atEnd = Position + 1 >= G->Columns().Count();
        AddGridColumn(G, Field, Caption, Width, atEnd ? -1 : Position);
        // Position moves on just when a column was really added, so the next detail column can
        // follow it; a column that already stood leaves it as it was.
        if (Advance)
            ++Position;
    }
    return On;
}

// DBThreadPostRecord looks for this thread type. A subclass that returns an unrelated type must
// override the hook too, or its rows pass without a step.
TDBThread *TCrossReportForm::CreateThread()
{
    auto *t = new TCrossDBThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

void TCrossReportForm::BuildQuery(TDBThread *Thread)
{
    // M7.1: the start corrected by the earliest visible date and written back; the end not.
    if (EditMinDate) {
        DateTime s = EditMinDate->Date();
        // A zero date means an empty edit and is read as today, not as the first of the month,
        // which is just the default for a new window.
        if (s == 0)
            s = Today();
        if (DM())
            s = DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(s);
        EditMinDate->SetDate(s);
        StartDate = s;
        EndDate = EditMaxDate->Date() == 0 ? Today() : EditMaxDate->Date();
    }
    // The totals grid is detached while the run's step fills CDSSummary; AfterShow attaches it
    // again once the data is complete.
    DSSum->SetDataSet(nullptr);
    if (UsesRowHook()) {
        // The hook may outlive the window, so it holds a guarded pointer and does nothing once the
        // form is gone.
        QPointer<TCrossReportForm> self(this);
        Thread->OnPostRecord = [self](TDBThread *t, DataSet *row) {
            if (self)
                self->DBThreadPostRecord(t, row);
        };
    } else {
        Thread->OnPostRecord = nullptr;
    }
    // Called last, so the subclass finds the period settled and can still replace the row hook.
    BuildCrossQuery(Thread);
}

void TCrossReportForm::DBThreadPostRecord(TDBThread *Thread, DataSet *Row)
{
    // A thread of another type gives null here and the row is left as it is.
    if (auto *t = dynamic_cast<TCrossDBThread *>(Thread))
        t->PostRecordStep(Row);
}

void TCrossReportForm::ApplyFormats()
{
    for (DataSet *ds : {static_cast<DataSet *>(CDS), static_cast<DataSet *>(CDSSummary)}) {
        if (!ds->Active())
            continue;
        // The mask's sections are positive, negative and zero; the last is a space, so zero cells
        // look blank. The name pattern also takes in SUMMARYALL, as that name contains SUMMA.
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%;%COEFF%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.###;; ;"), QStringLiteral("%QUANTITY%"), true);
    }
}

void TCrossReportForm::AfterShow(TDBThread *)
{
    try {
        if (FOptions.Summary && CDSSummary->Active())
            DSSum->SetDataSet(CDSSummary);
        ApplyFormats();
        ApplySort();
        // Sorting may leave the cursor in the middle, so the view goes back to the top row.
        CDS->First();
    } catch (...) {
        // A result that cannot be shown as the window asks is not shown half-way.
        DS->SetDataSet(nullptr);
        DSSum->SetDataSet(nullptr);
        CDS->Close();
        CDSSummary->Close();
        throw;
    }
}

void TCrossReportForm::DropResults(TDBThread *)
{
    CDSSummary->Close();
}

Variant TCrossReportForm::CheckedIDs(QObject *Tree)
{
    TTreeViewHelper *h = Tree ? GetHelper(Tree, false) : nullptr;
    return Variant(h ? h->GetCheckedIDsAsString() : QString());
}

void TCrossReportForm::SetCommonVariables(const std::function<void()> &AfterDetail)
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // A missing edit or an empty date becomes an empty text, so the variable is still defined for
    // a window without a period.
    auto date = [](DateEdit *e) { return !e || e->Date() == 0 ? Variant(QString()) : Variant::fromDateTime(e->Date()); };
    // The detail combo belongs to the subclass, so it is looked up by its object name; a window
    // without one prints index 0 and an empty text.
    auto *detail = findChild<QComboBox *>(QStringLiteral("EditDetail"));
    set("VarStorageList", CheckedIDs(ListStorages));
    set("VarDocReasonList", CheckedIDs(ListDocReasons));
    set("VarUserList", CheckedIDs(ListUsers));
    set("VarDetail", Variant(detail ? detail->currentIndex() : 0));
    set("VarDetailText", Variant(detail ? detail->currentText() : QString()));
    if (AfterDetail)
        AfterDetail();
    set("VarMinDate", date(EditMinDate));
    set("VarMaxDate", date(EditMaxDate));
}

void TCrossReportForm::SpButtonPrintClick()
{
    if (!CDS->Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта!"));
        return;
    }
    // The run-time columns the grid shows (a date, a storage, a reason each), in its order.
    QStringList fields, titles;
    for (int i = 0; Grid && i < Grid->Columns().Count(); ++i) {
        const TzvColumn *c = Grid->Columns()[i];
        const QString f = c->FieldName().toUpper();
        // SUMMARYALL and SUMMARYAVG are fixed fields that the print copy carries under their own
        // names, so they take none of the numbered places. Hidden columns and those the result has
        // no field for are left out.
        if (c->Showing() && f.startsWith(u"SUMMARY") && f != u"SUMMARYALL" && f != u"SUMMARYAVG" && CDS->FindField(f))
            {
            fields << f;
            // The bar separates the levels of a grid title; on paper "A|B" becomes "A B".
            titles << QString(c->Title().Caption).replace(QLatin1Char('|'), QLatin1Char(' '));
        }
    }
    if (!CDSPrint)
        CDSPrint = new MemDataSet;
    // The definitions must keep the order in which the rows are filled below: the result's own
    // fields first, then the numbered columns.
    FieldDefs defs;
    const std::vector<Field *> source = CDS->FieldList();
    for (Field *f : source)
        defs.Add(f->FieldName(), f->DataType(), f->Size(), false).Precision = f->Precision;
    for (int i = 1; i <= CrossPrintColumns; ++i)
        defs.Add(QStringLiteral("CROSS_COL%1").arg(i), ftCurrency, 0, false);
    std::vector<std::vector<Variant>> rows;
    {
        // The walk moves the cursor of the set on screen, so the controls are held still and the
        // bookmark puts the user back on the same row.
        ControlsDisabler off(CDS);
        const Bookmark at = CDS->GetBookmark();
        for (CDS->First(); !CDS->Eof(); CDS->Next()) {
            std::vector<Variant> values;
            for (Field *f : source)
                values.push_back(f->Value());
            // With 3 shown columns, CROSS_COL1 to CROSS_COL3 get values and the other 9 are null;
            // with 15, the first 12 are copied and the note tells of the cut.
            for (int i = 0; i < CrossPrintColumns; ++i)
                values.push_back(i < fields.size() ? CDS->FieldByName(fields[i])->Value() : Variant::null());
            rows.push_back(std::move(values));
        }
        CDS->GotoBookmark(at);
    }
    CDSPrint->AssignData(defs, std::move(rows));
    CDSPrint->SetLogChanges(false);
    RepoManager->SetDataSet(CDSPrint);
    if (FOptions.Summary)
        RepoManager->AddDataset(CDSSummary);
    SetPrintVariables();
    // The full number of shown columns, which may exceed the 12 that are printed.
    RepoManager->SetVariable(QStringLiteral("VARCROSS_COLS"), Variant(qint32(fields.size())));
    RepoManager->SetVariable(QStringLiteral("VARCROSS_NOTE"),
                             Variant(fields.size() > CrossPrintColumns ? QStringLiteral("Показаны первые %1 колонок из %2, итог по всем")
                                                                             .arg(CrossPrintColumns)
                                                                             .arg(fields.size())
                                                                       : QString()));
    // All 12 titles are set, the unused ones to an empty text, so none is left over from an
    // earlier print with more columns.
    for (int i = 1; i <= CrossPrintColumns; ++i)
        RepoManager->SetVariable(QStringLiteral("VARCROSS_COL%1").arg(i), Variant(i <= titles.size() ? titles[i - 1] : QString()));
    RepoManager->Execute(0);
    // Gives the report manager the live result again, as the constructor had set it.
    RepoManager->SetDataSet(CDS);
}
