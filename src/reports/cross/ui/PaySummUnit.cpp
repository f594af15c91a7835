/*
 * Shows payments in a left grid and the days they fall on in a right grid, with the filters on
 * further tabs. A refresh runs in stages: BuildQuery turns the controls into a statement for the
 * thread, TakeResults takes the day table and total from it, and AfterShow binds them to the grid.
 * The payments stay in the form's own result set and are narrowed to the selected day by a filter
 * on that set, not by a new query. Moving to another day or switching the day buttons runs
 * CheckDSDetail, and moving to another payment runs DoSeeNaklad, which refreshes the window of
 * paid documents if it exists. Other handlers open the card and sales windows filled in from the
 * current row.
 */
#include "PaySummUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DocReasons.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MoneyOrgCardUnit.h"
#include "OutSummaryGoodsUnit.h"
#include "PaySummThread.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "SeeOplatNakladUnit.h"
#include "ServiceRegistry.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QButtonGroup>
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

// Keys handed to policy(); they govern both the enabled state in CheckDSDetail and the check made
// again on click.
const QString CardRight = QStringLiteral("MONEYS:CARD");
const QString SalesRight = QStringLiteral("REPORTS:OUTSUMMARYGOODS");
// Used until a splitter width has been saved. It equals the day columns added together: 67 + 85 +
// 40 + 99 = 291.
const int Grid1DesignWidth = 291;

// Gives null when the data module service is absent, so each caller tests the result before using
// it.
fb::Database *paySummDB()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

// Calls back on every move of a data set's current row (a new filter moves it too).
class ScrollObserver : public DataSetObserver
{
public:
    // The observer does not own the data set. Whoever attaches it must remove it before either
    // side is destroyed.
    explicit ScrollObserver(std::function<void()> f) : FOnScroll(std::move(f)) {}
    void DataSetEvent(DataSet &ds, DataEvent event, const Field *) override
    {
        // Moves made while controls are disabled are ignored, so a bulk pass over the rows does
        // not call back for each one. A closed set is ignored too, because the callbacks read the
        // current row.
        if ((event == DataEvent::DataSetScroll || event == DataEvent::DataSetChange) && !ds.ControlsDisabled() && ds.Active())
            FOnScroll();
    }

private:
    std::function<void()> FOnScroll;
};

// The text and hint are already Unicode strings, while the object name goes through Latin-1 and so
// must stay plain ASCII.
QAction *toolAction(QToolBar *bar, const char *name, const QString &text, const QString &hint, bool enabled)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setEnabled(enabled);
    return a;
}

} // namespace

// Today is a replaceable function so that the opening period can be computed from another date; it
// has to be replaced before ReadSettings calls it.
TPaySummForm::TPaySummForm(QWidget *parent) : TReportForm(parent), Today([] { return dt::Date(); })
{
    setObjectName(QStringLiteral("PaySummForm"));
    setWindowTitle(QStringLiteral("Выплаты"));
    RepoManager->GroupName = QStringLiteral("Выплаты1");
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));

    // ---- "Данные": the payments at the left, the days behind a splitter at the right
    Grid2 = Grid;
    Grid2->setObjectName(QStringLiteral("Grid2"));
    DS2 = DS;
    // A source of its own for the days. Grid2, DS2 and StatusLabel2 are just further names for
    // objects the base form already made.
    DS1 = new DataSource(this);
    StatusLabel2 = DBStatusLabel;
    StatusLabel2->setObjectName(QStringLiteral("StatusLabel2"));
    // The cast is unchecked: it relies on the base form giving TabData a QVBoxLayout.
    auto *dataLayout = static_cast<QVBoxLayout *>(TabData->layout());
    // The grid and the status label leave the base layout first, because both are placed again
    // below in new layouts.
    dataLayout->removeWidget(Grid2);
    dataLayout->removeWidget(StatusLabel2);
    Splitter = new QSplitter(Qt::Horizontal, TabData);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    auto *left = new QWidget(Splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *days = new QHBoxLayout;
    // A button group is exclusive by default, so checking one day button releases the other.
    auto *group = new QButtonGroup(this);
    // Each entry holds the address of a member, so the loop both creates the button and stores it
    // in the form.
    const struct
    {
        QToolButton **button;
        const char *name, *text;
    } dayButtons[] = {{&SpButtonThis, "SpButtonThis", "Выбранный день"}, {&SpButtonAll, "SpButtonAll", "Все дни"}};
    for (const auto &b : dayButtons) {
        *b.button = new QToolButton(left);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        (*b.button)->setText(QString::fromUtf8(b.text));
        (*b.button)->setCheckable(true);
        group->addButton(*b.button);
        days->addWidget(*b.button);
    }
    // Done before the toggled signals are connected, so this first check does not run
    // CheckDSDetail.
    SpButtonThis->setChecked(true);
    days->addStretch(1);
    leftLayout->addLayout(days);
    Grid2->setParent(left);
    leftLayout->addWidget(Grid2, 1);
    Grid1 = new TzvDBGrid(Splitter);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->SetDataSource(DS1);
    Grid1->SetReadOnly(true);
    // Adding both in this order fixes their positions: index 0 is the payments pane, which the
    // stretch factor below relies on.
    Splitter->addWidget(left);
    Splitter->addWidget(Grid1);
    // Extra width on resizing goes to the payments, while the day grid keeps its size.
    Splitter->setStretchFactor(0, 1);
    dataLayout->addWidget(Splitter, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(StatusLabel2);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("Всего:"), TabData));
    Labsumma = new QLabel(TabData);
    Labsumma->setObjectName(QStringLiteral("Labsumma"));
    bottom->addWidget(Labsumma);
    dataLayout->addLayout(bottom);

    // Field names are ASCII and read as Latin-1; titles are Cyrillic and must be read as UTF-8.
    static const struct
    {
        const char *field, *title;
        int width, alignment;
        bool bold;
    } payColumns[] = {{"DATE_DOC", "Дата", 70, taLeftJustify, false},
                      {"Summary", "Сумма", 96, taRightJustify, true},
                      {"NAME_ORG", "Контрагент", 205, taLeftJustify, false},
                      {"ID_ORGS", "К-агент", 48, taCenter, false},
                      {"ID_STORAGE", "Склад", 43, taCenter, false},
                      {"Comments", "Комментарии", 500, taLeftJustify, false},
                      {"Type_Doc_NAME", "Тип документа", 69, taLeftJustify, false},
                      {"NAME_STORAGE", "Наименование склада", 124, taLeftJustify, false}},
      dayColumns[] = {{"DATE_DOC", "ДАТА", 67, taLeftJustify, false},
                      {"DATE_DAY_NAME", "День недели", 85, taLeftJustify, false},
                      {"CNT", "Кол-во", 40, taCenter, false},
                      {"SUMMARY", "Сумма", 99, taRightJustify, true}};
    // A generic lambda taking the array by reference keeps its length, so one body serves tables
    // of eight and four columns.
    auto addColumns = [](TzvDBGrid *g, const auto &columns) {
        for (const auto &c : columns) {
            TzvColumn *col = AddGridColumnAligned(g, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, -1, c.alignment);
            if (c.bold) {
                // Starts from a copy of the grid's font, so a bold column keeps the same family
                // and size.
                QFont f = g->font();
                f.setBold(true);
                col->SetFont(f);
            }
        }
    };
    addColumns(Grid2, payColumns);
    addColumns(Grid1, dayColumns);
    Grid1->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) { Grid1GetCellParams(f, font, bg); };

    // ---- "Общие", "Контрагенты", "Группы контрагентов"
    auto *common = new QWidget(Pager);
    auto *form = new QFormLayout(common);
    EditMinData = new DateEdit(common);
    EditMinData->setObjectName(QStringLiteral("EditMinData"));
    EditMaxData = new DateEdit(common);
    EditMaxData->setObjectName(QStringLiteral("EditMaxData"));
    auto *period = new QHBoxLayout;
    for (DateEdit *e : {EditMinData, EditMaxData}) {
        // The text is a space because Qt treats an empty special value text as not set.
        e->setSpecialValueText(QStringLiteral(" "));
        e->SetDate(0);
        period->addWidget(e);
    }
    period->addStretch(1);
    form->addRow(QStringLiteral("- диапазон дат"), period);
    EditPO = new QComboBox(common);
    EditPO->setObjectName(QStringLiteral("EditPO"));
    // The order matters: Outgoing() tests for index 1, and the index itself is saved in the
    // settings and passed to the print script.
    EditPO->addItems({QStringLiteral("Входящие выплаты"), QStringLiteral("Исходящие выплаты")});
    form->addRow(QStringLiteral("- тип операций"), EditPO);
    EditType_Doc = new QComboBox(common);
    EditType_Doc->setObjectName(QStringLiteral("EditType_Doc"));
    form->addRow(QStringLiteral("- тип оплаты"), EditType_Doc);
    EditPayStorage = new TzvComboEdit(common);
    EditPayStorage->setObjectName(QStringLiteral("EditPayStorage"));
    form->addRow(QStringLiteral("- внутреннее предприятие в оплатах"), EditPayStorage);
    EditOrg = new TzvComboEdit(common);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Фильтрация по контрагенту"));
    form->addRow(QStringLiteral("- контрагент"), EditOrg);
    Pager->addTab(common, QStringLiteral("Общие"));
    const struct
    {
        CheckTreeView **tree;
        const char *name, *caption;
    } trees[] = {{&ListOrgs, "ListOrgs", "Контрагенты"}, {&ListOrgGroups, "ListOrgGroups", "Группы контрагентов"}};
    for (const auto &t : trees) {
        auto *page = new QWidget(Pager);
        new QVBoxLayout(page);
        *t.tree = new CheckTreeView(page);
        (*t.tree)->setObjectName(QString::fromLatin1(t.name));
        page->layout()->addWidget(*t.tree);
        Pager->addTab(page, QString::fromUtf8(t.caption));
    }

    // ---- tool buttons and popups
    SpButtonRefresh = toolAction(ToolBar, "SpButtonRefresh", QStringLiteral("Обновить"), QStringLiteral("Открыть / Обновить"), true);
    connect(SpButtonRefresh, &QAction::triggered, this, [this] { Open(false); });
    SpButtonKart = toolAction(ToolBar, "SpButtonKart", QStringLiteral("Карточка"), QStringLiteral("Карточка контрагента"), false);
    connect(SpButtonKart, &QAction::triggered, this, &TPaySummForm::SpButtonKartClick);
    SpButtonPrihProd = toolAction(ToolBar, "SpButtonPrihProd", QStringLiteral("Реализация"),
                                  QStringLiteral("Ведомость реализации по контрагенту (по датам оплаты)"), false);
    connect(SpButtonPrihProd, &QAction::triggered, this, &TPaySummForm::SpButtonPrihProdClick);
    SpButtonNakl = toolAction(ToolBar, "SpButtonNakl", QStringLiteral("Накладные"), QStringLiteral("Список оплачиваемых накладных"), false);
    connect(SpButtonNakl, &QAction::triggered, this, &TPaySummForm::SpButtonNaklClick);
    SpButtonPrint = toolAction(ToolBar, "SpButtonPrint", QStringLiteral("Печать"), QStringLiteral("Печать"), false);
    connect(SpButtonPrint, &QAction::triggered, this, &TPaySummForm::SpButtonPrintClick);
    zvPopupMenu = new QMenu(this);
    zvPopupMenu->setObjectName(QStringLiteral("zvPopupMenu"));
    // The menu item triggers the toolbar action, so both routes end in the same handler.
    NKart = zvPopupMenu->addAction(QStringLiteral("Картотека покупателя"), SpButtonKart, &QAction::trigger);
    NKart->setObjectName(QStringLiteral("NKart"));
    zvPopupMenu->setDefaultAction(NKart);
    NNaklad = zvPopupMenu->addAction(QStringLiteral("Какие накладные оплачены?"), SpButtonNakl, &QAction::trigger);
    NNaklad->setObjectName(QStringLiteral("NNaklad"));
    Grid2->SetPopupMenu(zvPopupMenu);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    NPrihProd = PopupMenu->addAction(QStringLiteral("Ведомость реализации за данный день (по факту оплаты)"), this,
                                     &TPaySummForm::NPrihProdClick);
    NPrihProd->setObjectName(QStringLiteral("NPrihProd"));
    Grid1->SetPopupMenu(PopupMenu);
    // Created once but attached in AfterShow, because every refresh brings a new day table. The
    // payment observer is attached right here, since FResult stays the same object.
    FDayObserver = std::make_unique<ScrollObserver>([this] { CheckDSDetail(); });
    FPaymentObserver = std::make_unique<ScrollObserver>([this] { DoSeeNaklad(); });
    FResult->AddObserver(FPaymentObserver.get());
    // One switch makes both buttons emit toggled, one with false and one with true. Reacting to
    // true alone runs CheckDSDetail once per switch.
    for (QToolButton *b : {SpButtonThis, SpButtonAll})
        connect(b, &QToolButton::toggled, this, [this](bool on) {
            if (on)
                CheckDSDetail();
        });
    // Connected after the items were added; otherwise the change of index from -1 to 0 on filling
    // would already rebuild the tree.
    connect(EditPO, &QComboBox::currentIndexChanged, this, [this] { EditPOChange(); });
    InitFrame();
}

// The observers and the day table are members of this class and die before the base part and
// before child objects such as DS1. Unhooking here keeps FResult and DS1 from holding pointers to
// destroyed objects.
TPaySummForm::~TPaySummForm()
{
    FResult->RemoveObserver(FPaymentObserver.get());
    DS1->SetDataSet(nullptr);
    if (FDays)
        FDays->RemoveObserver(FDayObserver.get());
}

// No selection (index -1) counts as incoming.
bool TPaySummForm::Outgoing() const { return EditPO->currentIndex() == 1; }

// Without a user program every key is allowed. A false result therefore means UserProgram() is not
// null, which is why the click handlers call ShowWarning() on it without a test.
bool TPaySummForm::policy(const QString &Key) const
{
    TFBUserProgram *up = UserProgram();
    return !up || up->CheckPolicy(Key);
}

// The order counts: the combo boxes are bound and the operation type restored before EditPOChange
// builds the tree that depends on both.
void TPaySummForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    Pager->setCurrentIndex(1);
    (ini.ReadBool(section, QStringLiteral("FilterOneDay"), true) ? SpButtonThis : SpButtonAll)->setChecked(true);
    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    FPayStorage = BindComboEditToElement(EditPayStorage, orgs, QStringLiteral("FilterIsStorage"));
    // One half of a two-way link: a contractor chosen in the box is carried to the tree, and
    // EditPOChange connects the opposite direction. FOrgs is tested because the tree helper does
    // not exist yet at this point and is replaced later.
    FOrg = BindComboEditToElement(EditOrg, orgs, QString(), [this](QObject *) {
        if (FOrgs)
            FOrgs->SynchronizeFrom(EditOrg);
    });
    FOrgGroups = new TTreeViewHelperORGGroups(ListOrgGroups);
    FOrgGroups->UseNull = true;
    FOrgGroups->GenerateList();
    {
        // Signals are blocked so that a restored index of 1 does not build the tree twice. The
        // explicit call below is still needed, as index 0 would raise no signal at all. A stored
        // value outside the range is clamped, for example 5 becomes 1.
        const QSignalBlocker block(EditPO);
        EditPO->setCurrentIndex(qBound(0, ini.ReadInteger(section, QStringLiteral("IsPostInfo1"), 0), 1));
    }
    EditPOChange();
    const int width = ini.ReadInteger(section, QStringLiteral("Splitter"), Grid1DesignWidth);
    // QSplitter scales these sizes to the real width, so 1000 is just a base: the default gives
    // 709 and 291. The lower bounds matter because a size of 0 would hide a pane; a stored width
    // of 1200 gives 1 and 1200.
    Splitter->setSizes({qMax(1, 1000 - width), qMax(width, Splitter->handleWidth())});
    int y, m, d;
    // The period starts on the first of the month that holds the day 30 days ago. On 15 March that
    // day is in mid-February, so it starts on 1 February; on 31 March it is 1 March, so it starts
    // on 1 March.
    dt::DecodeDate(Today() - 30, y, m, d);
    EditMinData->SetDate(dt::EncodeDate(y, m, 1));
    EditType_Doc->clear();
    // The blank entry takes index 0, so the names start at 1. BuildQuery passes the index and not
    // the text, so this position must be kept.
    EditType_Doc->addItem(QString());
    if (fb::Database *db = paySummDB())
        EditType_Doc->addItems(PaySummTypeDocNames(db));
}

void TPaySummForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    // Stores the day grid's actual width in pixels, which ReadSettings uses as the size of the
    // right pane.
    ini.WriteInteger(section, QStringLiteral("Splitter"), Grid1->width());
    ini.WriteInteger(section, QStringLiteral("IsPostInfo1"), EditPO->currentIndex());
    ini.WriteBool(section, QStringLiteral("FilterOneDay"), SpButtonThis->isChecked());
}

// Suppliers and clients need different helpers over the same tree view, so a change of operation
// type discards the helper and builds another.
void TPaySummForm::EditPOChange()
{
    delete FOrgs;
    // Cleared at once because the synchronizing callbacks test this pointer, and they must not see
    // a deleted helper while the next one is being built.
    FOrgs = nullptr;
    setWindowTitle(Outgoing() ? QStringLiteral("Выплаты поставщикам") : QStringLiteral("Выплаты покупателей"));
    // The casts give both branches the common base type that the conditional operator needs.
    FOrgs = Outgoing() ? static_cast<TTreeViewHelper *>(new TTreeViewHelperSuppliers(ListOrgs))
                       : static_cast<TTreeViewHelper *>(new TTreeViewHelperClients(ListOrgs));
    FOrgs->GenerateList();
    FOrgs->RestoreGrid();
    // Connected after the list is generated and restored, so those two steps do not write to the
    // contractor box through this link.
    connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) {
        if (FOrgs)
            FOrgs->SynchronizeTo(EditOrg);
    });
}

// TakeResults casts the thread back to TPaySummThread without a check, so the two must change
// together.
TDBThread *TPaySummForm::CreateThread() { return new TPaySummThread; }

void TPaySummForm::BuildQuery(TDBThread *Thread)
{
    // The corrected date is written back to the box before the query reads it, so the user sees
    // the date the query is built with.
    if (fb::Database *db = paySummDB())
        EditMinData->SetDate(TDocReasons(db).CorrectMinDateSeeDoc(EditMinData->Date()));
    // The grid source and the observer let go of the old day table before it is destroyed below.
    DS1->SetDataSet(nullptr);
    if (FDays)
        FDays->RemoveObserver(FDayObserver.get());
    FDays.reset();
    TPaySummQuery q;
    q.Outgoing = Outgoing();
    q.MinDate = EditMinData->Date();
    q.MaxDate = EditMaxData->Date();
    q.TypeDocItem = EditType_Doc->currentIndex();
    q.PayStorageID = ComboID(EditPayStorage);
    q.PayStorageText = EditPayStorage->text();
    q.OrgID = ComboID(EditOrg);
    q.OrgText = EditOrg->text();
    // The tree adds a condition when some but not all entries are ticked. With none or all ticked,
    // q.Orgs stays empty.
    if (FOrgs && FOrgs->HasChecked() && !FOrgs->CheckedAll()) {
        TTreeViewHelper *t = FOrgs;
        // The callback holds a plain pointer to the helper, which EditPOChange deletes, so it must
        // not be kept for use after this call.
        q.Orgs = [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
    }
    if (FOrgGroups && FOrgGroups->HasChecked() && !FOrgGroups->CheckedAll()) {
        TTreeViewHelper *t = FOrgGroups;
        q.OrgGroups = [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
    }
    BuildPaySummSQL(q, *Thread);
}

void TPaySummForm::TakeResults(TDBThread *Thread)
{
    auto *t = static_cast<TPaySummThread *>(Thread);
    // Checked before anything is taken over, so on failure the form's day table and total are
    // still unchanged.
    if (!t->CDS->Active())
        throw Exception(QStringLiteral("Таблица дней не открыта"));
    // Ownership passes from the thread to the form, so the table outlives the thread.
    FDays = std::move(t->CDS);
    FTotal = t->Total;
    Labsumma->setText(MoneyText(FTotal));
}

// Completes the link between the grids, and needs the FDays that TakeResults has stored.
void TPaySummForm::AfterShow(TDBThread *)
{
    // The casts give both pointers one type, as a braced list in a range loop requires.
    for (DataSet *ds : {static_cast<DataSet *>(FDays.get()), static_cast<DataSet *>(FResult)}) {
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; "), QStringLiteral("%PRICE%;%SUMMA%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; "), QStringLiteral("%PERCENT%"), true);
    }
    DS1->SetDataSet(FDays.get());
    FDays->AddObserver(FDayObserver.get());
    FDays->First();
    // Called directly so that the filter and the actions are set even if First() moved nothing and
    // raised no event.
    CheckDSDetail();
}

void TPaySummForm::DropResults(TDBThread *)
{
    FDays.reset();
    FTotal = Currency();
    Labsumma->clear();
    // With the payments closed, this call leaves every row action disabled.
    CheckDSDetail();
}

// Brings the payment filter and the actions in line with the current day. Actions are disabled
// first, so the early return for a closed result leaves them off.
void TPaySummForm::CheckDSDetail()
{
    for (QAction *a : {SpButtonKart, NKart, SpButtonPrihProd, NPrihProd, SpButtonNakl, NNaklad, SpButtonPrint})
        a->setEnabled(false);
    if (!FResult->Active())
        return;
    // The old filter is dropped first; with "Все дни" chosen, or with no days, nothing replaces it
    // and all payments show.
    FResult->SetFiltered(false);
    if (SpButtonThis->isChecked() && FDays && FDays->Active() && !FDays->IsEmpty()) {
        FResult->SetFilter(PaySummDayFilter(FDays->FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime()));
        // Changing the filter moves the payment row, which reaches DoSeeNaklad through the payment
        // observer.
        FResult->SetFiltered(true);
    }
    const bool card = policy(CardRight);
    SpButtonKart->setEnabled(card);
    NKart->setEnabled(card);
    SpButtonPrihProd->setEnabled(policy(SalesRight));
    SpButtonPrint->setEnabled(true);
    // Enabled whatever the sales right is; NPrihProdClick checks the right itself and shows the
    // warning.
    NPrihProd->setEnabled(true);
    SpButtonNakl->setEnabled(true);
    NNaklad->setEnabled(true);
}

void TPaySummForm::Grid1GetCellParams(Field *F, CellFont &Font, TColor &)
{
    if (F && F->FieldName().compare(QLatin1String("CNT"), Qt::CaseInsensitive) == 0)
        Font.Color = clNavy;
    if (!F || !FDays || F->FieldName().compare(QLatin1String("DATE_DAY_NAME"), Qt::CaseInsensitive) != 0)
        return;
    // The weekday comes from the date in the current record, not from the cell's text, so FDays
    // must stand on the row being drawn. Sundays turn red and Mondays bold.
    const int dow = dt::DayOfWeek(FDays->FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime());   // 1 = Sunday
    if (dow == 1)
        Font.Color = clRed;
    else if (dow == 2)
        Font.Font.setBold(true);
}

// Shared guard of the payment handlers: an action can be enabled although the selected day leaves
// no payment to work on.
bool TPaySummForm::hasPayment() const { return IsShown() && !FResult->IsEmpty(); }

void TPaySummForm::SpButtonKartClick()
{
    if (!hasPayment())
        return;
    if (!policy(CardRight)) {
        UserProgram()->ShowWarning();
        return;
    }
    // Copied out before the other window is created, so later steps do not depend on the current
    // payment row.
    const qint64 org = FResult->FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt();
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TMoneyOrgCardForm"), owner); }, nullptr, true));
    // Null when no form was created or when it has another class.
    if (!card)
        return;
    card->SetOrg(org);
    // The card receives the period from the boxes before Open is called.
    card->EditMaxDate->SetDate(EditMaxData->Date());
    card->EditMindate->SetDate(EditMinData->Date());
    card->show();
    card->Open(-1, false, 0);
}

void TPaySummForm::SpButtonPrihProdClick()
{
    if (!hasPayment())
        return;
    if (!policy(SalesRight)) {
        UserProgram()->ShowWarning();
        return;
    }
    const qint64 org = FResult->FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt();
    // The payment's date serves as both ends of the period, so a payment of 5 March opens the
    // report for 5 March alone.
    const DateTime day = FResult->FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
    auto *f = qobject_cast<TOutSummaryGoodsForm *>(CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TOutSummaryGoodsForm"), owner); }, nullptr, true));
    if (!f)
        return;
    f->show();
    f->CheckOplat->setCurrentIndex(1);
    // For outgoing payments the contractor is a supplier, so the id goes to the supplier box;
    // otherwise it goes to the contractor box.
    SetComboID(Outgoing() ? f->EditSupplier : f->EditOrg, org);
    f->EditMinData->SetDate(day);
    f->EditMaxData->SetDate(day);
    f->Open(false);
}

// Works from the day grid rather than from a payment, so the report covers the selected day and no
// contractor is filled in.
void TPaySummForm::NPrihProdClick()
{
    if (!FDays || !FDays->Active() || FDays->IsEmpty())
        return;
    if (!policy(SalesRight)) {
        UserProgram()->ShowWarning();
        return;
    }
    const DateTime day = FDays->FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
    auto *f = qobject_cast<TOutSummaryGoodsForm *>(CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TOutSummaryGoodsForm"), owner); }, nullptr, true));
    if (!f)
        return;
    f->show();
    f->CheckOplat->setCurrentIndex(1);
    f->EditMinData->SetDate(day);
    f->EditMaxData->SetDate(day);
    f->Open(false);
}

void TPaySummForm::SpButtonNaklClick()
{
    // The window has to exist first, because DoSeeNaklad returns at once when it finds none.
    ShowSeeOplatNakladForm();
    DoSeeNaklad();
}

// Runs on every move of the payment row, so it must do nothing cheaply while the window is not
// there.
void TPaySummForm::DoSeeNaklad()
{
    TSeeOplatNakladForm *f = SeeOplatNakladForm();
    // The ControlsDisabled test repeats the observer's because SpButtonNaklClick calls this method
    // directly.
    if (!f || !hasPayment() || FResult->ControlsDisabled())
        return;
    // The contractor comes from the filter box, while the payment id and the sum come from the
    // current row.
    f->CurrID_Org = ComboID(EditOrg);
    f->CurrID_PAY = FResult->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    f->CurrTYPE_DOC = Outgoing() ? 100 : 200;
    Field *sum = FResult->FieldByName(QStringLiteral("SUMMARY"));
    // A null sum is shown as a zero amount.
    f->LabSummaryDoc->setText(MoneyText(sum->IsNull() ? Currency() : sum->AsCurrency()));
    f->Open();
}

void TPaySummForm::SpButtonPrintClick()
{
    if (!IsShown() || !FDays) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    // The days are the main set of the print and the payments the subordinate one.
    RepoManager->SetDataSet(FDays.get());
    RepoManager->SetSubDataSet(FResult);
    RepoManager->Execute(0);
}

// Values are read from the controls at the time of the call, so a filter changed since the last
// refresh is passed as it stands now. A tree helper that does not exist yields empty lists.
void TPaySummForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VARID_ORG", Variant(ComboID(EditOrg)));
    set("VARNAME_ORG", Variant(EditOrg->text()));
    set("VARORG_LIST", Variant(FOrgs ? FOrgs->GetCheckedIDsAsString() : QString()));
    set("VARORG_NAME_LIST", Variant(FOrgs ? FOrgs->GetCheckedNamesAsString() : QString()));
    set("VARORG_GROUP_LIST", Variant(FOrgGroups ? FOrgGroups->GetCheckedIDsAsString() : QString()));
    set("VARORG_GROUP_NAME_LIST", Variant(FOrgGroups ? FOrgGroups->GetCheckedNamesAsString() : QString()));
    set("VARMINDATE", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATE", Variant::fromDateTime(EditMaxData->Date()));
    set("VARDOC_TYPE", Variant(EditType_Doc->currentIndex()));
    set("VARDOC_TYPE_NAME", Variant(EditType_Doc->currentText()));
    set("VARPO", Variant(EditPO->currentIndex()));
    set("VARPO_NAME", Variant(EditPO->currentText()));
    set("VARID_STORAGE", Variant(ComboID(EditPayStorage)));
    set("VARNAME_STORAGE", Variant(EditPayStorage->text()));
}
