/*
 * Runs the journal window of incoming or outgoing invoices: filter pages, a query in a thread, a
 * read-only grid with row selection, totals, and variables for reports and scripts. The
 * constructor makes the controls, and CompleteCreation binds them to reference elements, trees,
 * rights and colours. Open checks the filters, locks the controls and starts the base form's run,
 * in which BuildQuery turns Filter into SQL, TakeResults carries the thread's totals over and
 * AfterShow prepares the grid and enables the commands. The dataset's ID field ties selection,
 * totals and the current row together, so each result must contain it.
 */
#include "InvoicesListForm.h"
#include "InvoiceJournalActions.h"
#include "OutInvoicesListQuery.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "RepoManager.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "InterfaceIDUnit.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "Pictures.h"
#include "ServiceRegistry.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvFormSaver.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "FieldTreeSync.h"
#include "FieldTreePage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString Components = QStringLiteral("common_components");
const QString OtherUsersRight = QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS");

// Returns the widget with its own type, so that it can be created, named and stored in one
// expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Each page gets a QVBoxLayout, on which the callers rely when they cast layout() to that class.
// The name may be null, as for the tree pages: the page then has an empty object name.
QWidget *newPage(QTabWidget *pager, const QString &caption, const char *name)
{
    auto *p = named(new QWidget(pager), name);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

QComboBox *newList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

// With no user-program interface present each key counts as granted; otherwise CheckPolicy
// decides.
bool listPolicy(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}


// The journal's first bounds, before any are kept: as wide as the frame of child windows (the
// screen without one) and three quarters of its height, so that the columns that tell a document
// (date, number, reason, counterparty) are in sight on a screen of 1280 pixels; the size its
// controls ask for showed half of them.
void openWide(QWidget *form)
{
    // In an MDI area the form's parent is its frame window, and the frame is what has to be
    // resized. A form without such a parent is measured against the screen and resized itself.
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QRect area;
    if (sub && sub->mdiArea())
        area = QRect(QPoint(0, 0), sub->mdiArea()->viewport()->size());
    else if (QScreen *s = form->screen())
        area = s->availableGeometry();
    // An area of 1280 by 800 gives a window of 1280 by 600. An empty area, such as a viewport
    // without a size yet, leaves the form's size as it was.
    if (!area.isEmpty())
        (sub ? static_cast<QWidget *>(sub) : form)->resize(area.width(), area.height() * 3 / 4);
}

// A colour of the workstation's settings counts when it is neither clNone nor 0.
bool colorSet(quint32 c) { return !IsColorUnset(c, true, false); }

} // namespace

QString InvoicesListCreateHeader(TInvoiceKind Kind)
{
    return Kind == TInvoiceKind::Incoming ? QStringLiteral("Ошибка при открытии реестра приходных накладных")
                                          : QStringLiteral("Ошибка при открытии реестра расходных накладных");
}

QWidget *TInvoicesListForm::NewPage(const QString &caption, const char *name) { return newPage(PageControl, caption, name); }

// The caption takes the column given and the value the next one, so two totals in one row must be
// given columns at least two apart.
QLabel *TInvoicesListForm::TotalLabel(const char *name, const QString &caption, int row, int col)
{
    TotalsGrid->addWidget(new QLabel(caption, PanelTop), row, col);
    auto *l = named(new QLabel(PanelTop), name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest total, so that a right-aligned value is never cut to its last digits.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("(999,99%)  9 999 999 999,99")));
    TotalsGrid->addWidget(l, row, col + 1);
    return l;
}

// Controls fill the columns from 0 and the caption stands in column 4, which keeps the captions of
// a page in one line. A row therefore has room for four controls before the caption.
void TInvoicesListForm::AddFilterLine(QGridLayout *grid, QWidget *page, const QList<QWidget *> &ws, const QString &caption)
{
    // An empty QGridLayout already reports one row, so rowCount alone would leave row 0 blank. The
    // first line goes to row 0 and the later ones to the row after the last.
    const int row = grid->count() == 0 ? 0 : grid->rowCount();
    int col = 0;
    for (QWidget *w : ws)
        grid->addWidget(w, row, col++);
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, page), row, 4);
}

// Makes and wires the controls only. Reference elements, trees, rights and stored filters are left
// to CompleteCreation, which has to run before the filters mean anything.
TInvoicesListForm::TInvoicesListForm(TInvoiceKind K, QWidget *parent) : TReportForm(parent), Kind(K)
{
    const QString title = incoming() ? QStringLiteral("Реестр приходных накладных") : QStringLiteral("Реестр расходных накладных");
    setWindowTitle(title);
    RepoManager->GroupName = title;
    TotalsGrid = new QGridLayout(PanelTop);
    // Column 7 takes the spare width, so the totals in the columns before it stay together at the
    // left.
    TotalsGrid->setColumnStretch(7, 1);

    // ---- "Общие настройки"
    QWidget *common = newPage(PageControl, QStringLiteral("Общие настройки"), "TabCommon");
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    EditMinDate = named(new DateEdit(common), "EditMinDate");
    EditMaxDate = named(new DateEdit(common), "EditMaxDate");
    // A spin box shows this text in place of its minimum value, so an edit standing at its minimum
    // looks blank.
    for (DateEdit *d : {EditMinDate, EditMaxDate})
        d->setSpecialValueText(QStringLiteral(" "));
    AddFilterLine(g, common, {EditMinDate, EditMaxDate}, QStringLiteral("период"));
    // Fills the two members passed by reference and returns the small container that holds them,
    // so that a tick box with its time counts as one control in a filter line.
    auto timeEdit = [&](QCheckBox *&check, QLineEdit *&edit, const char *checkName, const char *editName) {
        check = named(new QCheckBox(common), checkName);
        edit = named(new QLineEdit(QStringLiteral("00:00"), common), editName);
        // The mask lets digits through but does not test the hour or the minute: 27:80 fits it.
        // Times are checked in Open before the query starts.
        edit->setInputMask(QStringLiteral("99:99"));
        auto *w = new QWidget(common);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(check);
        h->addWidget(edit);
        return w;
    };
    QWidget *minT = timeEdit(CheckMinTime, EditMinTime, "CheckMinTime", "EditMinTime");
    QWidget *maxT = timeEdit(CheckMaxTime, EditMaxTime, "CheckMaxTime", "EditMaxTime");
    AddFilterLine(g, common, {minT, maxT}, QStringLiteral("-точнее"));
    QWidget *minI = timeEdit(CheckMinTimeInterval, EditMinTimeInterval, "CheckMinTimeInterval", "EditMinTimeInterval");
    QWidget *maxI = timeEdit(CheckMaxTimeInterval, EditMaxTimeInterval, "CheckMaxTimeInterval", "EditMaxTimeInterval");
    AddFilterLine(g, common, {minI, maxI}, QStringLiteral("-почасовой интервал"));
    EditShippingParam = newList(common, "EditShippingParam", {QStringLiteral("По дате документа"), QStringLiteral("По дате отгрузки")});
    AddFilterLine(g, common, {EditShippingParam}, QString());
    EditShippingStatus = newList(common, "EditShippingStatus",
                                 {QStringLiteral("Все"), QStringLiteral("Только отгруженные"), QStringLiteral("Только неотгруженные")});
    AddFilterLine(g, common, {EditShippingStatus}, QStringLiteral("отгрузка"));
    EditUser = named(new TzvComboEdit(common), "EditUser");
    AddFilterLine(g, common, {EditUser}, QStringLiteral("пользователь"));
    EditManager = named(new TzvComboEdit(common), "EditManager");
    AddFilterLine(g, common, {EditManager}, QStringLiteral("Через кого"));
    EditWayBillFilter = newList(common, "EditWayBillFilter",
                                {QStringLiteral("Все"), QStringLiteral("В путевых листах"), QStringLiteral("Еще не отправлена")});
    AddFilterLine(g, common, {EditWayBillFilter}, QStringLiteral("путевые листы"));
    EditOrder = newList(common, "EditOrder", InInvoicesListOrderCaptions());
    AddFilterLine(g, common, {EditOrder}, QStringLiteral("сортировка"));
    CheckFixEditMinDate = named(new QCheckBox(QStringLiteral("Запомнить начальную дату"), common), "CheckFixEditMinDate");
    g->addWidget(CheckFixEditMinDate, g->rowCount(), 0, 1, 5);
    // The time filters go with the document date, index 0, and are disabled for the shipping date.
    // The connection is made before CompleteCreation restores the stored index, so a stored 1
    // disables them at once.
    connect(EditShippingParam, &QComboBox::currentIndexChanged, this, [this](int i) {
        for (QWidget *w : {static_cast<QWidget *>(CheckMinTime), static_cast<QWidget *>(CheckMaxTime),
                           static_cast<QWidget *>(EditMinTime), static_cast<QWidget *>(EditMaxTime),
                           static_cast<QWidget *>(CheckMinTimeInterval), static_cast<QWidget *>(CheckMaxTimeInterval),
                           static_cast<QWidget *>(EditMinTimeInterval), static_cast<QWidget *>(EditMaxTimeInterval)})
            w->setEnabled(i == 0);
    });

    // ---- "Доп.Фильтры"
    QWidget *more = MorePage = newPage(PageControl, QStringLiteral("Доп.Фильтры"), "TabMore");
    auto *m = MoreGrid = new QGridLayout;
    static_cast<QVBoxLayout *>(more->layout())->addLayout(m);
    EditCashRosnSN = named(new QLineEdit(more), "EditCashRosnSN");
    AddFilterLine(m, more, {EditCashRosnSN}, QStringLiteral("Кассовый аппарат: серийный номер"));
    EditCashRosnSession = named(new QLineEdit(more), "EditCashRosnSession");
    AddFilterLine(m, more, {EditCashRosnSession}, QStringLiteral("Кассовый аппарат: сессия"));
    EditFactura = newList(more, "EditFactura",
                          {QStringLiteral("Все"), QStringLiteral("Только со счет-фактурами"), QStringLiteral("Все без счет-фактур")});
    AddFilterLine(m, more, {EditFactura}, QStringLiteral("счет-фактуры"));
    // The finance source belongs to the incoming journal alone, which is why later code tests
    // EditFinance before using it.
    if (incoming()) {
        EditFinance = named(new TzvComboEdit(more), "EditFinance");
        AddFilterLine(m, more, {EditFinance}, QStringLiteral("источник финансирования"));
    }
    EditInfoPreq = newList(more, "EditInfoPreq", {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    AddFilterLine(m, more, {EditInfoPreq}, QStringLiteral("заявка"));
    EditGoodsFilter = named(new TzvComboEdit(more), "EditGoodsFilter");
    AddFilterLine(m, more, {EditGoodsFilter}, QStringLiteral("товар"));

    // ---- trees, each under the edit it follows
    auto treePage = [&](const QString &caption, const char *name, TzvComboEdit **edit, const char *editName) {
        // The page itself stays unnamed and the tree gets the name. A null edit makes a tree
        // without a field to follow, as for the parent organisations.
        return AddFieldAndTree(newPage(PageControl, caption, nullptr), name, edit, editName);
    };
    ListStorages = treePage(QStringLiteral("Склады"), "ListStorages", &EditStorage, "EditStorage");
    ListParentOrgs = treePage(QStringLiteral("Головные предприятия"), "ListParentOrgs", nullptr, nullptr);
    ListOrgs = treePage(QStringLiteral("Контрагенты"), "ListOrgs", &EditOrg, "EditOrg");
    // The same two members serve consignors and consignees. Only captions and object names differ,
    // and the tree's object name travels on to the query through Filter, so renaming a tree
    // changes what the SQL builder receives.
    if (incoming())
        ListConsignors = treePage(QStringLiteral("Грузоотправители"), "ListConsignors", &EditConsignor, "EditConsignor");
    else
        ListConsignors = treePage(QStringLiteral("Грузополучатели"), "ListConsignees", &EditConsignor, "EditConsignee");
    ListDocReasons = treePage(QStringLiteral("Основания"), "ListDocReasons", &EditDocReason, "EditDocReason");

    TabData->setObjectName(QStringLiteral("TabData"));
    PageControl->setTabText(PageControl->indexOf(TabData), QStringLiteral("Данные"));

    // The layout saver keys a layout by the top-level window's class and the grid's name; in the
    // MDI area every child shares the main window, so the journal's grid has a name of its own.
    Grid->setObjectName(incoming() ? QStringLiteral("GridInInvoicesList") : QStringLiteral("GridOutInvoicesList"));
    Grid->SetReadOnly(true);
    // Needed for eventFilter, which turns the space bar in the grid into the selection command.
    Grid->installEventFilter(this);
    Grid->OnDblClick = [this] { GridDblClick(); };

    // ---- commands
    SpeedButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpeedButtonRefresh->setObjectName(QStringLiteral("SpeedButtonRefresh"));
    BtnInvoice = ToolBar->addAction(QStringLiteral("Просмотр и изменение"), this, [this] { NChangeClick(); });
    BtnInvoice->setObjectName(QStringLiteral("BtnInvoice"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    CheckNDS = ToolBar->addAction(QStringLiteral("Суммы"), this, [this] { CheckNDSClick(); });
    CheckNDS->setObjectName(QStringLiteral("CheckNDS"));
    CheckNDS->setToolTip(QStringLiteral("Панель с дополнительными суммами"));
    BtnAutoPeresOstat = named(new QToolButton(ToolBar), "BtnAutoPeresOstat");
    BtnAutoPeresOstat->setText(QStringLiteral("Автопересчет"));
    BtnAutoPeresOstat->setToolTip(QStringLiteral("Отключить автоматический пересчет сумм при выделении"));
    BtnAutoPeresOstat->setCheckable(true);
    BtnAutoPeresOstat->setChecked(true);
    // A click recalculates in either position of the button. The checked state matters later, when
    // NSelectClick and NSelectAll ask whether to refresh the totals by themselves.
    connect(BtnAutoPeresOstat, &QToolButton::clicked, this, [this] { ShowSummary(true, true); });
    ToolBar->addWidget(BtnAutoPeresOstat);
    BitBtnRefresh = ToolBar->addAction(QStringLiteral("Пересчитать"), this, [this] { ShowSummary(true, true); });
    BitBtnRefresh->setObjectName(QStringLiteral("BitBtnRefresh"));
    BitBtnRefresh->setToolTip(
        QStringLiteral("Пересчитать суммы\r\n(1.  для уверенности\r\n 2. если отключен автопересчет сумм)"));
    BtnScripts = named(new QToolButton(ToolBar), "BtnScripts");
    BtnScripts->setText(QStringLiteral("Скрипты"));
    BtnScripts->setToolTip(QStringLiteral("Скрипты автоматизации"));
    BtnScripts->setMenu(PMExport);
    BtnScripts->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(BtnScripts);

    // The grid's menu: open, then the selection items under this window's names.
    NChange = new QAction(QStringLiteral("Открыть данный документ"), this);
    NChange->setObjectName(QStringLiteral("NChange"));
    NChange->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 then answers only while the focus is inside this journal, so several journals in one main
    // window do not compete for the key. The action must also be added to the form, as below, for
    // the short-cut to have a widget to belong to.
    NChange->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(NChange, &QAction::triggered, this, [this] { NChangeClick(); });
    addAction(NChange);
    // Puts the item at the head of the menu. For an empty menu value(0) is null, and insertAction
    // then simply appends.
    PMGrid->insertAction(PMGrid->actions().value(0), NChange);
    // The selection items already present in the grid's menu are found by their old names,
    // renamed, and pointed at this form's handlers. The type given for NSelect is not used, as
    // that item toggles the current row.
    const struct
    {
        const char *old, *name, *caption;
        QAction **slot;
        TSelectionType type;
    } sel[] = {{"NSelect", "NSelect", "Выделение", &NSelect, TSelectionType::stAll},
               {"NSelAll", "NSelectAll", "Выделить все", &NSelectAllAct, TSelectionType::stAll},
               {"NInvertSel", "NSelectInvert", "Обратить выделение", &NSelectInvert, TSelectionType::stInvert},
               {"NUnselAll", "NSelectNone", "Снять все пометки", &NSelectNone, TSelectionType::stNone}};
    for (const auto &s : sel) {
        QAction *a = PMGrid->findChild<QAction *>(QString::fromLatin1(s.old));
        // An item that is not found is skipped and its member is not assigned, hence the null
        // tests wherever these actions are used.
        if (!a)
            continue;
        // Handlers connected earlier with this form as receiver are dropped; otherwise one click
        // would run both the old and the new one.
        disconnect(a, &QAction::triggered, this, nullptr);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setText(QString::fromUtf8(s.caption));
        *s.slot = a;
        const TSelectionType t = s.type;
        if (s.slot == &NSelect)
            connect(a, &QAction::triggered, this, [this] { NSelectClick(); });
        else
            connect(a, &QAction::triggered, this, [this, t] { NSelectAll(t); });
    }
    if (NSelectAllAct)
        NSelectAllAct->setShortcut(QKeySequence());
    NSelFilter = PMGrid->addAction(QStringLiteral("Фильтровать выделенные"));
    NSelFilter->setObjectName(QStringLiteral("NSelFilter"));
    NSelFilter->setCheckable(true);
    connect(NSelFilter, &QAction::triggered, this, [this] {
        ApplySelFilter();
        if (IsShown())
            ResultDataSet()->First();
    });
    // There is no result yet to work on. AfterShow enables these commands once a query has
    // delivered one.
    for (QAction *a : {BtnInvoice, NSelect, NSelectAllAct, NSelectInvert, NSelectNone, NSelFilter, SpButtonPrint, CheckNDS})
        if (a)
            a->setEnabled(false);
    BtnScripts->setEnabled(false);
    FActions = new TInvoiceJournalActions(this);
    // The bounds and the state the journal is left in come back next time; without kept bounds
    // it opens at the size CompleteCreation gives it.
    auto *saver = new TzvFormSaver(this);
    saver->CheckMDI = true;
    saver->DefaultSize = true;
}

void TInvoicesListForm::AddColumns(const std::vector<GridColumnDef> &Columns)
{
    int pos = 0;
    for (const GridColumnDef &c : Columns) {
        TzvColumn *col = AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
        // The field name is a plain C string, so it is wrapped to compare the characters and not
        // the addresses.
        if (col && QByteArray(c.field) == "SUMMARY_PRICE") {
            QFont f = Grid->font();
            f.setBold(true);
            col->SetFont(f);
        }
    }
}

// Ties the controls to data in a fixed order: reference elements, trees, the trees' state written
// to the fields, and then the stored and enforced filters, which need the elements. An exception
// shows a hint and skips the rest of the try block, while the layout steps after it still run.
// Members may thus stay unset, which elementID and tree allow for.
void TInvoicesListForm::CompleteCreation()
{
    const QString createHeader = InvoicesListCreateHeader(Kind);
    const QString cls = ClassName();
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        // The callbacks take the address of the tree member, not its value, because the trees are
        // created only further down. FSyncing is the flag shared with WriteTreesToFields, which
        // works in the opposite direction.
        auto follow = [this](TTreeViewHelper **tree, TzvComboEdit *edit) { return FollowFieldInTree(FSyncing, tree, edit); };
        TTreeViewHelper **reasons = reinterpret_cast<TTreeViewHelper **>(&FDocReasons);
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"), follow(&FStorages, EditStorage));
        const QString orgsFilter = incoming() ? QStringLiteral("FilterIsInOrgsOrStorage") : QStringLiteral("FilterIsOutOrgsOrStorage");
        FOrg = BindComboEditToElement(EditOrg, orgsClass, orgsFilter, follow(&FOrgs, EditOrg));
        FConsignor = BindComboEditToElement(EditConsignor, orgsClass, orgsFilter,
                                            follow(&FConsignors, EditConsignor));
        FDocReason = BindComboEditToElement(EditDocReason, RefElementClass<tp2RefElementDocReasons>(),
                                            incoming() ? QStringLiteral("FilterIsInDocReason") : QStringLiteral("FilterIsOutDocReason"),
                                            follow(reasons, EditDocReason));
        FManager = BindComboEditToElement(EditManager, orgsClass, QStringLiteral("FilterIsAgent"));
        if (EditFinance)
            FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FGoods = BindComboEditToElement(EditGoodsFilter, RefElementClass<Tp2RefElementGoods>());
        FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
        // 2. the trees
        FStorages = new TTreeViewHelperStorages(ListStorages);
        if (incoming()) {
            FOrgs = new TTreeViewHelperSuppliers(ListOrgs);
            FConsignors = new TTreeViewHelperSuppliers(ListConsignors);
        } else {
            FOrgs = new TTreeViewHelperClients(ListOrgs);
            FConsignors = new TTreeViewHelperClients(ListConsignors);
        }
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        // UseNull is set before GenerateList runs below. The storages tree is left out of this
        // loop on purpose of the list given here, so it is the one tree generated without the
        // setting.
        for (TTreeViewHelper *t : {FOrgs, FConsignors, FParentOrgs, static_cast<TTreeViewHelper *>(FDocReasons)})
            t->UseNull = true;
        for (TTreeViewHelper *t : {FStorages, FOrgs, FConsignors, FParentOrgs, static_cast<TTreeViewHelper *>(FDocReasons)})
            t->GenerateList();
        // Pairs each tree with the field on its own page. The parent organisations are missing
        // because that page has no field.
        WriteTreesToFields(FSyncing, this, {
            {FStorages, EditStorage}, {FOrgs, EditOrg}, {FConsignors, EditConsignor}, {FDocReasons, EditDocReason}});
        // 4. rights
        NChange->setEnabled(MayOpenInvoices(Kind));
        // 5.–7. stored filters
        EditShippingParam->setCurrentIndex(qBound(0, ini.ReadInteger(Components, cls + QStringLiteral(".EditShippingParam"), 0), 1));
        EditShippingStatus->setCurrentIndex(0);
        // When work is limited to the current storage, the filter is set to it and both ways of
        // choosing another, the field and the tree, are disabled.
        if (ini.UseOnlyCurrentStorage()) {
            FStorage->SetIDInt(ini.CurrentStorage());
            EditStorage->setEnabled(false);
            ListStorages->setEnabled(false);
        }
        // 8. the user filter
        const qint64 me = CurrentUserID();
        // Three outcomes: with both rights the user filter stays empty; with the right to other
        // users alone it starts at the current user but can be changed; without that right it is
        // set to the current user and locked. A user ID of 0 is not written to the filter.
        if (listPolicy(OtherUsersRight)) {
            if (!listPolicy(QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:ALLUSERSDEFAULT")) && me != 0)
                FUser->SetIDInt(me);
        } else {
            if (me != 0)
                FUser->SetIDInt(me);
            EditUser->setEnabled(false);
        }
        // 10.–11. print and the per-rate columns
        SpButtonPrint->setVisible(listPolicy(incoming() ? QStringLiteral("REPORTS:ININVOICESLIST:PRINT")
                                                        : QStringLiteral("REPORTS:OUTINVOICESLIST:PRINT")));
        AddVATColumns();
        // 12. colours
        Grid->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), TColor(ini.ColorSelected()), TColor(ini.ColorSelectedBG()), false);
        // This rule and the deadline rule are registered here by name with the colours of this
        // moment, and CellParams applies them through GetValue under the same names. A name
        // changed in one place must be changed in the other.
        Grid->SetShowColumnProperty(QStringLiteral("DATE_SHIPPING_CLEAN"), QString(), TColor(ini.ColorNotShipped()),
                                    TColor(ini.ColorNotShippedBG()), false);
        Grid->SetShowColumnProperty(QStringLiteral("PAY_DEADLINE"), QString(), TColor(ini.ColorPayDeadline()),
                                    TColor(ini.ColorPayDeadlineBG()), false);
        // 13. the additional fields
        GetAdvInfoTypes(incoming() ? QStringLiteral("in_invoices_adv_names") : QStringLiteral("out_invoices_adv_names"), true,
                        ArrAIT, JournalDatabase());
        createAdvLists(MorePage);
        FActions->Setup();
    } catch (const Exception &e) {
        CreateHintE(e.message(), createHeader);
    }
    // The stretch is added after the lists of additional fields, so that it stays below them.
    // Added in the constructor, as on the common page, it would push them to the bottom.
    static_cast<QVBoxLayout *>(MorePage->layout())->addStretch(1);
    InitFrame();
    PageControl->setCurrentIndex(0);
    AdjustFormStyleToInterface(this);
    // Comes after the style adjustment, because openWide looks at the form's parent to choose
    // between the MDI frame and the form itself.
    openWide(this);
}

TInvoicesListForm::~TInvoicesListForm()
{
    // The filter callback holds a plain pointer to the selection helper, so it is removed before
    // the base classes take the form apart and a late filter pass could still call it.
    if (MemDataSet *ds = ResultDataSet())
        ds->OnFilterRecord = nullptr;
}

// Builds two drop-downs for each additional field of the boolean type. The left column feeds the
// ordinary conditions, the right one the conditions joined by addition, as the two headings say.
// Fields of other types get no filter here.
void TInvoicesListForm::createAdvLists(QWidget *page)
{
    auto *box = new QGridLayout;
    static_cast<QVBoxLayout *>(page->layout())->addLayout(box);
    auto *lab = named(new QLabel(QStringLiteral("Фильтрация по дополнительным полям: "), page), "LabFiltAIT");
    auto *lab1 = named(new QLabel(QStringLiteral("Фильтрация по доп. полям сложением условий: "), page), "LabFiltAIT1");
    box->addWidget(lab, 0, 0, 1, 2);
    box->addWidget(lab1, 0, 2, 1, 2);
    int row = 1;
    for (const TAdvInfoTypes &t : ArrAIT) {
        if (t.TypeID != aitBool)
            continue;
        auto list = [&](const QString &prefix) {
            auto *c = new QComboBox(page);
            c->setObjectName(prefix + QString::number(t.ID));
            // Index 0 means no choice, and two more items are guaranteed. A DisplayFormat of
            // "Да;Нет" gives "Не выбрано", "Да", "Нет"; "Да" alone is completed with "Выкл."; an
            // empty one gets both "Вкл." and "Выкл.".
            QStringList items{QStringLiteral("Не выбрано")};
            if (!t.DisplayFormat.isEmpty())
                items += t.DisplayFormat.split(QLatin1Char(';'));
            if (items.size() < 2)
                items << QStringLiteral("Вкл.");
            if (items.size() < 3)
                items << QStringLiteral("Выкл.");
            c->addItems(items);
            c->setCurrentIndex(0);
            return c;
        };
        QComboBox *all = list(QStringLiteral("ComboBox_AdvInfo_"));
        QComboBox *any = list(QStringLiteral("ComboBox1_AdvInfo_"));
        auto *l = new QLabel(QStringLiteral(":") + t.Name, page);
        l->setObjectName(QStringLiteral("LabAdvInfo") + QString::number(t.ID));
        auto *l1 = new QLabel(QStringLiteral(":") + t.Name, page);
        l1->setObjectName(QStringLiteral("Lab1AdvInfo") + QString::number(t.ID));
        box->addWidget(all, row, 0);
        box->addWidget(l, row, 1);
        box->addWidget(any, row, 2);
        box->addWidget(l1, row, 3);
        ++row;
        // Both vectors grow together, in the same order, because Filter walks them with one index.
        FAdvAll.emplace_back(t.ID, all);
        FAdvAny.emplace_back(t.ID, any);
    }
    // The rows start at 1, so a value above 1 means at least one field was added. Without fields
    // the two headings are hidden.
    lab->setVisible(row > 1);
    lab1->setVisible(row > 1);
}

// The whole body is a function try block, so a failure while reading shows a hint and leaves the
// remaining controls as they were.
void TInvoicesListForm::ReadSettings()
try {
    TAppIniFile &ini = *GetAppIniFile();
    const QString Section = ClassName();
    // The stored index is limited to the items present, so a value past the end selects the last
    // sort order and a negative one the first.
    EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(Section, QStringLiteral("EditOrder"), 0), EditOrder->count() - 1));
    CheckFixEditMinDate->setChecked(ini.ReadBool(Section, QStringLiteral("checkfixEditMinDate"), false));
    // The whole part of a DateTime is the day and the fraction the time, so floor gives midnight:
    // 45000.75 becomes 45000.
    const DateTime today = std::floor(dt::Now());
    // The stored start date is used only when the user asked to keep it; otherwise the period is
    // today alone. The end date starts at today in both cases.
    EditMinDate->SetDate(CheckFixEditMinDate->isChecked() ? ini.ReadDate(Section, QStringLiteral("EditMinDate"), today) : today);
    EditMaxDate->SetDate(today);
} catch (const Exception &e) {
    CreateHintE(e.message(), InvoicesListCreateHeader(Kind));
}

void TInvoicesListForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString Section = ClassName();
    ini.WriteInteger(Section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteBool(Section, QStringLiteral("checkfixEditMinDate"), CheckFixEditMinDate->isChecked());
    // Written whether or not the box is ticked. ReadSettings looks at it only when the box was, so
    // a stale date does no harm to the next start.
    ini.WriteDate(Section, QStringLiteral("EditMinDate"), EditMinDate->Date());
    // This one goes to the shared components section under a key made of the class name and the
    // control. CompleteCreation reads it from there, not ReadSettings, so both places must keep
    // the same key.
    ini.WriteInteger(Components, Section + QStringLiteral(".EditShippingParam"), EditShippingParam->currentIndex());
}

// An element may be missing, for example FFinance in the outgoing journal. It then counts as 0,
// nothing chosen.
qint64 TInvoicesListForm::elementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

JournalTree TInvoicesListForm::tree(TTreeViewHelper *h, const QString &name)
{
    JournalTree t;
    t.Name = name;
    if (!h)
        return t;
    t.Checked = h->GetCheckedIDsArr();
    // With nothing ticked All stays false whatever CheckedAll answers, so an empty tree is not
    // taken for one with all its items ticked.
    t.All = !t.Checked.isEmpty() && h->CheckedAll();
    return t;
}

// Copies the state of the controls into a plain structure, from which the SQL builders work
// without touching the widgets. Reference fields hand over both the chosen ID and the text shown.
// Open also calls it to check the times, so it must have no side effects on the form.
JournalFilter TInvoicesListForm::Filter()
{
    JournalFilter f;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.DateKind = EditShippingParam->currentIndex();
    f.MinTime = {CheckMinTime->isChecked(), EditMinTime->text()};
    f.MaxTime = {CheckMaxTime->isChecked(), EditMaxTime->text()};
    f.MinTimeInterval = {CheckMinTimeInterval->isChecked(), EditMinTimeInterval->text()};
    f.MaxTimeInterval = {CheckMaxTimeInterval->isChecked(), EditMaxTimeInterval->text()};
    f.ShippingStatus = EditShippingStatus->currentIndex();
    f.User = {elementID(FUser), EditUser->text()};
    f.Manager = {elementID(FManager), EditManager->text()};
    f.WayBillFilter = EditWayBillFilter->currentIndex();
    f.Order = EditOrder->currentIndex();
    f.CashSerial = EditCashRosnSN->text();
    f.CashSession = EditCashRosnSession->text();
    f.Factura = EditFactura->currentIndex();
    f.InfoPreq = EditInfoPreq->currentIndex();
    if (EditFinance)
        f.Finance = {elementID(FFinance), EditFinance->text()};
    f.Goods = {elementID(FGoods), EditGoodsFilter->text()};
    f.Storage = {elementID(FStorage), EditStorage->text()};
    f.Supplier = {elementID(FOrg), EditOrg->text()};
    f.Consignor = {elementID(FConsignor), EditConsignor->text()};
    f.Reason = {elementID(FDocReason), EditDocReason->text()};
    f.ParentOrgs = tree(FParentOrgs, ListParentOrgs->objectName());
    f.Storages = tree(FStorages, ListStorages->objectName());
    f.Suppliers = tree(FOrgs, ListOrgs->objectName());
    f.Consignors = tree(FConsignors, ListConsignors->objectName());
    f.Reasons = tree(FDocReasons, ListDocReasons->objectName());
    // Each entry carries the field's ID with the indices of its two lists, where 0 means no
    // condition.
    for (size_t i = 0; i < FAdvAll.size(); ++i)
        f.Adv.push_back({FAdvAll[i].first, FAdvAll[i].second->currentIndex(), FAdvAny[i].second->currentIndex()});
    f.CurrentUser = CurrentUserID();
    // The right is asked for at each query and passed with the current user, so the query does not
    // depend on EditUser merely being disabled.
    f.OtherUsers = listPolicy(OtherUsersRight);
    f.NDSArr = FNDSArr;
    f.HeaderColumns = FHeaderColumns;
    // Comes last, when the common part is filled, so the additions can take it into account.
    AddOwnFilters(f);
    return f;
}

// Starts a new query, or does nothing while one is running. An exception in the preparation ends
// the call with a hint before the controls are locked, so nothing has to be restored in that case.
void TInvoicesListForm::Open(bool WaitFor)
{
    if (IsRunning())
        return;
    try {
        if (Selection)
            Selection->Clear();
        // The header columns are requested on the first opening only and kept afterwards, while
        // the VAT rates are taken anew each time. The start date may come back changed and is
        // written to the edit, so the user sees the period really queried.
        const JournalContext c = JournalPrepare(EditMinDate->Date(), FHeaderColumns.isEmpty(), Kind);
        EditMinDate->SetDate(c.MinDate);
        FNDSArr = c.NDSArr;
        if (FHeaderColumns.isEmpty())
            FHeaderColumns = c.HeaderColumns;
        // The time edits are checked before anything is locked or cleared.
        JournalFilter check = Filter();
        // One column is enough, because this statement is thrown away. The object is built just so
        // that a wrong time raises its exception here, and the probe thread beside it is not
        // started.
        check.HeaderColumns = {QStringLiteral("NUMBER_DOC")};
        TDBInvoicesListThread probe(Kind, true, enUIB);
        TInvoicesListSQL times(check, probe, Kind);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    // Every control but the panels, tool bars and tool buttons is locked while the query runs;
    // the frame's completion (or its failure to start) restores what was remembered here.
    EnableChildControlsExcept(this, emRememberDisable, {},
                              {&TPanel::staticMetaObject, &QToolBar::staticMetaObject, &QToolButton::staticMetaObject}, true);
    TReportForm::Open(WaitFor);
    // Neither running nor shown means the start failed and no completion will unlock the controls.
    // A result already shown at this point, as after a waiting call, has had its completion.
    if (!IsRunning() && !IsShown())
        EnableChildControls(this, emRestore, true);
}

// The thread gets the rates that Open has just read, the same list that Filter and ShowSummary
// use, so the totals of the thread and of the form split by the same rates.
TDBThread *TInvoicesListForm::CreateThread()
{
    auto *t = new TDBInvoicesListThread(Kind, true, enUIB);
    t->DisconnectAfterExecute = true;
    t->ndsarr = FNDSArr;
    return t;
}

void TInvoicesListForm::BuildQuery(TDBThread *Thread)
{
    // The old result's filter is taken off first, since its callback reads the ID field of a
    // dataset that is about to be refilled. AfterShow puts it back when the menu item is still
    // ticked.
    if (MemDataSet *ds = ResultDataSet()) {
        ds->OnFilterRecord = nullptr;
        ds->SetFiltered(false);
    }
    if (incoming())
        BuildInInvoicesListSQL(Filter(), *Thread);
    else
        BuildOutInvoicesListSQL(Filter(), *Thread);
}

void TInvoicesListForm::TakeResults(TDBThread *Thread)
{
    // The cast holds because CreateThread makes no other class of thread.
    auto *t = static_cast<TDBInvoicesListThread *>(Thread);
    // The sums were worked out in the thread, so they are copied here and AfterShow displays them
    // without a second pass over the rows.
    t->thSummary()->AssignTo(*thSummary);
    QNTDocs = t->QNTDocs;
}

void TInvoicesListForm::AfterShow(TDBThread *)
{
    try {
        MemDataSet *ds = ResultDataSet();
        // The third section of the format is a blank, so a zero sum leaves its cell empty, while
        // 1234.5 is shown with two decimals.
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral("hh:nn"), QStringLiteral("TIME_DOC"));
        for (const TAdvInfoTypes &t : ArrAIT) {
            const QString name = QStringLiteral("AdvInfo") + QString::number(t.ID);
            if (!ds->FindField(name))
                continue;
            // A column left from an earlier run is used again, so reopening the journal does not
            // add a second one. Caption and alignment are set in both cases.
            int at = FindGridColumnIndex(Grid, name);
            TzvColumn *col = at >= 0 ? Grid->Columns().Items(at) : AddGridColumn(Grid, name, QString(), 80, -1);
            col->SetTitleCaption(QStringLiteral("Доп-но: ") + t.Name);
            col->SetAlignment(t.TypeID == aitBool ? Qt::AlignCenter
                                                  : (t.TypeID == aitString ? Qt::AlignLeft : Qt::AlignRight));
        }
        ds->First();
        if (NSelFilter->isChecked())
            ApplySelFilter();
        // Displays without recalculating: the totals came with the thread's result, or
        // ApplySelFilter has just worked them out.
        ShowSummary(false, true);
        const bool rows = !ds->IsEmpty();
        for (QAction *a : {NSelect, NSelectAllAct, NSelectInvert, NSelectNone, NSelFilter})
            if (a)
                a->setEnabled(rows);
        // Opening an invoice is the invoice window's door: its key, whatever rows are shown.
        BtnInvoice->setEnabled(rows && MayOpenInvoices(Kind));
        NChange->setEnabled(MayOpenInvoices(Kind));
        // Printing, the sums panel and the scripts are enabled for an empty result too, unlike the
        // selection items above.
        SpButtonPrint->setEnabled(true);
        CheckNDS->setEnabled(true);
        BtnScripts->setEnabled(true);
        FActions->ResultShown(rows);
    } catch (const Exception &e) {
        CreateHintE(e.message(), DoneErrorHeader());
    }
}

// The two flags part calculation from display. With DoCalc the totals are cleared first, so a form
// without a shown result ends with zeros and not with old sums.
void TInvoicesListForm::ShowSummary(bool DoCalc, bool DoShowResult)
{
    if (DoCalc) {
        thSummary->Clear();
        QNTDocs = 0;
        if (IsShown()) {
            MemDataSet *ds = ResultDataSet();
            // The loop below moves the dataset's own cursor, so the current ID is remembered and
            // found again at the end. If that row cannot be found, the cursor goes to the first.
            const Variant current = ds->IsEmpty() ? Variant() : ds->FieldByName(QStringLiteral("ID"))->AsVariant();
            // With a selection only its rows are summed, without one all rows in sight are. Of 5
            // rows with 2 ticked, the totals cover those 2.
            const bool onlySelected = Selection && Selection->SelectionCount() > 0;
            InvoicesListTotals totals(ds, FNDSArr, Kind);
            Field *id = ds->FieldByName(QStringLiteral("ID"));
            for (ds->First(); !ds->Eof(); ds->Next()) {
                if (onlySelected && !Selection->IsSelected(id->AsString()))
                    continue;
                // Add puts the row into the sums and tells whether it counts as a document, so
                // QNTDocs can be smaller than the number of rows passed.
                if (totals.Add(*thSummary))
                    ++QNTDocs;
            }
            if (current.isNullOrEmpty() || !ds->Locate(QStringLiteral("ID"), current))
                ds->First();
        }
    }
    if (DoShowResult)
        ShowTotals();
}

void TInvoicesListForm::NChangeClick()
{
    // Reached by a short-cut or a double click all the same: refused without the key.
    if (!MayOpenInvoices(Kind)) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    MemDataSet *ds = ResultDataSet();
    if (ds->IsEmpty())
        return;
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The window is made by its class name, which spares this journal a dependency on the invoice
    // forms. A null result ends the command quietly.
    QWidget *w = CreateKnownForm(incoming() ? QStringLiteral("TInInvoiceForm") : QStringLiteral("TOutInvoiceForm"));
    if (!w)
        return;
    AdjustFormStyleToInterface(w);
    w->show();
    // The concrete class is not known here, so the ID is handed over through the interface if the
    // window has it. This happens after show.
    if (auto *i = dynamic_cast<IInterfaceID *>(w))
        i->SetID(id);
}

void TInvoicesListForm::NSelectClick()
{
    if (!IsShown() || ResultDataSet()->IsEmpty() || !Selection)
        return;
    // The selection is keyed by the ID as text, the same form in which ShowSummary and the filter
    // callback ask for it.
    Selection->InvertSelection(ResultDataSet()->FieldByName(QStringLiteral("ID"))->AsString());
    Grid->viewport()->update();
    // With the automatic mode off the totals keep their old values until the user asks for them
    // with the recalculation button.
    if (BtnAutoPeresOstat->isChecked())
        ShowSummary(true, true);
}

void TInvoicesListForm::NSelectAll(TSelectionType SelType)
{
    if (!IsShown() || !Selection)
        return;
    const bool filtered = NSelFilter->isChecked();
    // The filter is lifted for the operation, so that it reaches hidden rows too. Inverting with 3
    // of 10 rows ticked must give the other 7, which the filter was hiding.
    if (filtered) {
        NSelFilter->setChecked(false);
        ApplySelFilter();
    }
    {
        // The inner block ends the life of the wait object before the filter and the totals are
        // dealt with.
        TMyWait wait(QStringLiteral("Идет обработка списка"));
        MemDataSet *ds = ResultDataSet();
        const Variant current = ds->IsEmpty() ? Variant() : ds->FieldByName(QStringLiteral("ID"))->AsVariant();
        Selection->SetSelectionAll(SelType, QStringLiteral("ID"));
        if (!current.isNullOrEmpty())
            ds->Locate(QStringLiteral("ID"), current);
    }
    if (filtered) {
        // setChecked does not emit triggered, so the filter has to be applied by hand.
        // ApplySelFilter recalculates the totals itself, which is why the other branch alone calls
        // ShowSummary.
        NSelFilter->setChecked(true);
        ApplySelFilter();
    } else if (BtnAutoPeresOstat->isChecked()) {
        ShowSummary(true, true);
    }
    Grid->viewport()->update();
}

void TInvoicesListForm::ApplySelFilter()
{
    if (!IsShown())
        return;
    MemDataSet *ds = ResultDataSet();
    if (NSelFilter->isChecked() && Selection) {
        // A plain pointer is captured, so the callback must not outlive the selection helper; the
        // destructor removes it for that reason.
        TSelectionRowsHelper *sel = Selection;
        // The value is taken from the row passed in, because the cursor does not stand on the row
        // being tested.
        ds->OnFilterRecord = [sel](const DataSet &d, const DataRow &r) {
            return sel->IsSelected(d.RowValue(r, QStringLiteral("ID")).toString());
        };
        ds->SetFiltered(true);
        // Covers the case in which the dataset is filtered already and only the selection behind
        // the callback has changed.
        ds->RefreshFilter();
    } else {
        ds->SetFiltered(false);
        ds->OnFilterRecord = nullptr;
    }
    // Recalculates whatever the automatic button says, since the set of rows in sight has changed.
    ShowSummary(true, true);
}

// Depending on the setting, a double click opens the invoice (0) or ticks the row. It goes through
// the actions and not their handlers, so their enabled state applies here as well.
void TInvoicesListForm::GridDblClick()
{
    if (DblClickFunc() == 0) {
        if (NChange->isEnabled())
            NChange->trigger();
    } else if (NSelect && NSelect->isEnabled()) {
        NSelect->trigger();
    }
}

bool TInvoicesListForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == Grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space
        && static_cast<QKeyEvent *>(e)->modifiers() == Qt::NoModifier) {
        if (NSelect && NSelect->isEnabled() && IsShown() && !ResultDataSet()->IsEmpty())
            NSelect->trigger();
        // A plain space is swallowed even when there is nothing to tick, so the grid's own
        // reaction to it does not run. With a modifier key it passes on.
        return true;
    }
    return TReportForm::eventFilter(o, e);
}

// Called for a cell to be painted, so the work here is repeated often. The order sets the
// priority: the named rules first, then the additional fields, then the waybill colours, each able
// to replace what came before. A colour that is not set leaves the earlier one in place.
void TInvoicesListForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    if (!field || !IsShown())
        return;
    MemDataSet *ds = ResultDataSet();
    TShowColumnProperties *rules = Grid->ShowColumnProperties();
    Field *shipping = ds->FindField(QStringLiteral("DATE_SHIPPING"));
    if (shipping && shipping->IsNull())
        rules->GetValue(QStringLiteral("DATE_SHIPPING_CLEAN"), field, font, background);
    // A sale to a private person (no organisation): the name written into the invoice in italics.
    if (!incoming() && field->FieldName().compare(QLatin1String("NAME_ORG"), Qt::CaseInsensitive) == 0) {
        Field *org = ds->FindField(QStringLiteral("ID_ORGS"));
        if (org && org->IsNull())
            font.Font.setItalic(true);
    }
    // The comparison is with today's midnight, so a deadline of today is not yet overdue and one
    // of yesterday is.
    if (field->FieldName().compare(QLatin1String("PAY_DEADLINE"), Qt::CaseInsensitive) == 0 && !field->IsNull()
        && field->AsDateTime() < std::floor(dt::Now()))
        rules->GetValue(QStringLiteral("PAY_DEADLINE"), field, font, background);
    for (const TAdvInfoTypes &t : ArrAIT) {
        // A field type without a single colour is passed over before its value is looked up.
        if (!t.color1 && !t.color1bg && !t.color2 && !t.color2bg)
            continue;
        Field *f = ds->FindField(QStringLiteral("AdvInfo") + QString::number(t.ID));
        if (!f)
            continue;
        const QString v = f->AsString().trimmed();
        // Chooses between the two colour pairs. For a boolean, "1" or "True" takes the first pair
        // and anything else the second. For strings and numbers it runs the other way: a non-empty
        // text or a number other than 0 takes the second. So a boolean "1" uses color1, while a
        // numeric "5" uses color2, and a text that is no number counts as 0.
        bool second = false;
        if (t.TypeID == aitBool)
            second = !(v == QLatin1String("1") || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        else if (t.TypeID == aitString)
            second = !v.isEmpty();
        else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            second = ok && d != 0;
        }
        const int c = second ? t.color2 : t.color1, bg = second ? t.color2bg : t.color1bg;
        if (colorSet(quint32(c)))
            font.Color = TColor(c);
        if (colorSet(quint32(bg)))
            background = TColor(bg);
    }
    TAppIniFile &ini = *GetAppIniFile();
    Field *wb = ds->FindField(QStringLiteral("ID_WAYBILL_ROWS"));
    // A result without the waybill field is treated like an empty value, as not in a waybill.
    // These colours are read from the settings at each call, unlike the rules registered in
    // CompleteCreation.
    const bool in = wb && !wb->IsNull();
    const quint32 c = in ? ini.ColorInvoiceInWaybill() : ini.ColorInvoiceNotInWaybill();
    const quint32 bg = in ? ini.ColorInvoiceInWaybillBackground() : ini.ColorInvoiceNotInWaybillBackground();
    if (colorSet(c))
        font.Color = TColor(c);
    if (colorSet(bg))
        background = TColor(bg);
}


// Zero is written out as 0.00 here, while the money columns of the grid leave it blank.
QString TInvoicesListForm::Money(Currency v) { return FormatFloat(QStringLiteral(",#0.00"), v.toDouble()); }

// Collects the filters and the current row as name and value pairs. Several values appear under
// two names, such as VarAgent and VarORG, so a script may use either.
QList<QPair<QString, Variant>> TInvoicesListForm::ScriptVars() const
{
    auto ids = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedIDsAsString() : QString()); };
    // The second counterparty is named by kind: the incoming journal gives VarConsignor and
    // VarConsignorName, the outgoing one VarConsignee and VarConsigneeName. VarAgent2 holds the
    // same value in both.
    const QString second = incoming() ? QStringLiteral("Consignor") : QStringLiteral("Consignee");
    MemDataSet *ds = ResultDataSet();
    // IsShown is tested first, so the dataset is not touched without a result. RECNO and ID are
    // then 0, as they are for an empty table.
    const bool rows = IsShown() && !ds->IsEmpty();
    const qint64 id = rows ? ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    return {{QStringLiteral("VarOrder"), Variant(EditOrder->currentText())},
            {QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinDate->Date())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxDate->Date())},
            {QStringLiteral("VarUser"), Variant(EditUser->text())},
            {QStringLiteral("VarAgent"), Variant(elementID(FOrg))},
            {QStringLiteral("VarORG"), Variant(elementID(FOrg))},
            {QStringLiteral("VarAgentName"), Variant(EditOrg->text())},
            {QStringLiteral("VarORGName"), Variant(EditOrg->text())},
            {QStringLiteral("VarAgent2"), Variant(elementID(FConsignor))},
            {QStringLiteral("Var") + second, Variant(elementID(FConsignor))},
            {QStringLiteral("VarAgent2Name"), Variant(EditConsignor->text())},
            {QStringLiteral("Var") + second + QStringLiteral("Name"), Variant(EditConsignor->text())},
            {QStringLiteral("VarStorageList"), ids(FStorages)},
            {QStringLiteral("VarOrgList"), ids(FOrgs)},
            {QStringLiteral("VarConsigneeList"), ids(FConsignors)},
            {QStringLiteral("VarDocReasonList"), ids(FDocReasons)},
            {QStringLiteral("RECNO"), Variant(rows ? ds->RecNo() : 0)},
            // The outgoing journal hands the ID as a 32-bit integer, the incoming one as 64-bit.
            {QStringLiteral("ID"), incoming() ? Variant(id) : Variant(int(id))}};
}

// Gives the report manager the current filters before a report is built. Unlike in ScriptVars, the
// single IDs are passed as text, and the second counterparty keeps the Consignor names for both
// kinds of journal.
void TInvoicesListForm::RepoNeedData()
{
    auto set = [this](const QString &name, const Variant &v) { RepoManager->SetVariable(name, v); };
    // Sets two variables for one tree, the ticked IDs and their names. A missing tree gives two
    // empty texts, so the report still finds both variables.
    auto setTree = [&](const QString &idsName, const QString &namesName, TTreeViewHelper *t) {
        set(idsName, Variant(t ? t->GetCheckedIDsAsString() : QString()));
        set(namesName, Variant(t ? t->GetCheckedNamesAsString() : QString()));
    };
    set(QStringLiteral("VARMINDATE"), Variant::fromDateTime(EditMinDate->Date()));
    set(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    set(QStringLiteral("VARUserID"), Variant(QString::number(elementID(FUser))));
    set(QStringLiteral("VARUserNAME"), Variant(EditUser->text()));
    set(QStringLiteral("VARStorageID"), Variant(QString::number(elementID(FStorage))));
    setTree(QStringLiteral("VARStorageList"), QStringLiteral("VARStorageNameList"), FStorages);
    set(QStringLiteral("VARORGID"), Variant(QString::number(elementID(FOrg))));
    setTree(QStringLiteral("VARORGList"), QStringLiteral("VARORGNameList"), FOrgs);
    set(QStringLiteral("VARConsignorID"), Variant(QString::number(elementID(FConsignor))));
    setTree(QStringLiteral("VARConsignorList"), QStringLiteral("VARConsignorNameList"), FConsignors);
    setTree(QStringLiteral("VARDocReasonList"), QStringLiteral("VARDocReasonNameList"), FDocReasons);
    // The reasons are given a second time under the names with In, from the same tree, so reports
    // written with either pair of names receive the same list.
    setTree(QStringLiteral("VARDocReasonInList"), QStringLiteral("VARDocReasonInNameList"), FDocReasons);
    if (incoming()) {
        set(QStringLiteral("VAROrgFinance"), Variant(QString::number(elementID(FFinance))));
        set(QStringLiteral("VAROrgFinanceName"), Variant(EditFinance ? EditFinance->text() : QString()));
    }
    set(QStringLiteral("VARCASHSERIALNUMBER"), Variant(EditCashRosnSN->text()));
    set(QStringLiteral("VARCASHSESSION"), Variant(EditCashRosnSession->text()));
    set(QStringLiteral("VARINFOPREQ"), Variant(EditInfoPreq->currentText()));
    setTree(QStringLiteral("VARParentOrgList"), QStringLiteral("VARParentORgNameList"), FParentOrgs);
    set(QStringLiteral("VARSort"), Variant(EditOrder->currentText()));
    // Runs last, with the shared variables already in place.
    AddRepoVariables();
}

// Only fills the two edits; the table keeps its rows until Open is called.
void TInvoicesListForm::SetDatePeriod(DateTime MinDate, DateTime MaxDate)
{
    EditMinDate->SetDate(MinDate);
    EditMaxDate->SetDate(MaxDate);
}

void TInvoicesListForm::SelectCashReasons()
{
    // The tree exists once CompleteCreation has made it; a call before that has no effect.
    if (FDocReasons)
        FDocReasons->SelectCashReasons();
}

void TInvoicesListForm::SelectReturnReasons()
{
    if (FDocReasons)
        FDocReasons->SelectReturnReasons();
}

void TInvoicesListForm::SetStorageFilter(qint64 StorageID)
{
    // Needs the element bound in CompleteCreation, so an earlier call leaves the filter as it is.
    if (FStorage)
        FStorage->SetIDInt(StorageID);
}

void TInvoicesListForm::SetCurrentUserFilter()
{
    // An unknown user, ID 0, leaves the filter untouched, the same rule that CompleteCreation
    // follows.
    if (FUser && CurrentUserID() != 0)
        FUser->SetIDInt(CurrentUserID());
}
