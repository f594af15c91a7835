/*
 * Lists goods on consignment with buyers, totals them under the grid, and leads on to charts and
 * to a goods movement form. The constructor builds the filter pages, ReadSettings binds the
 * pickers and trees to their data and applies the user's rights, and Query turns the widgets into
 * one parameter object for BuildQuery. AfterShow walks the result once to fill thSummary and the
 * total labels, while CellParams colours rows by markup and overdue balance. The charts and the
 * movement form work from the shown result, so they refuse or do nothing until it is open.
 */
#include "MoneysBalancesOutUnit.h"

#include "AppIniFile.h"
#include "ChartTable.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "InterfaceGraphUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString OtherUsersRight = QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS");
const QString AllUsersDefaultRight = QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:ALLUSERSDEFAULT");
const QString NotOpen = QStringLiteral("Таблица не открыта!");
// The index of "Суммы (в стоимости прод.)" in EditOrder. It has to follow that entry if the list
// is rearranged, since chart compares the combo with it.
const int OrderBySums = 2;

// Gives true when there is no user program object; otherwise CheckPolicy decides.
bool consignPolicy(const QString &key)
{
    TFBUserProgram *up = UserProgram();
    return !up || up->CheckPolicy(key);
}

// Turns an unbound picker into id 0, so Query needs no null checks of its own.
qint64 consignElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

// The tree's condition when some but not all of its nodes are checked.
std::function<QString(const QString &, TIDArray &)> partialTree(TTreeViewHelper *t)
{
    // An empty function is returned when the helper is null, nothing is checked or everything is
    // checked. With ten nodes, 0 or 10 checks give no condition, and 3 checks give one.
    if (!t || !t->HasChecked() || t->CheckedAll())
        return {};
    // The lambda keeps the raw pointer and reads the checks only when called. The tree helper must
    // outlive it, and a later change of the checks would alter the condition; BuildQuery uses the
    // Query result at once.
    return [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
}

} // namespace

TMoneysBalancesOutForm::TMoneysBalancesOutForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("MoneysBalancesOutForm"));
    setWindowTitle(QStringLiteral("Товары на реализации у покупателей"));
    RepoManager->GroupName = QStringLiteral("ТоварыНаРеализации");
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));

    // ---- the totals under the grid
    auto *panelSum = new TPanel(TabData);
    panelSum->setObjectName(QStringLiteral("PanelSum"));
    auto *sums = new QGridLayout(panelSum);
    const struct
    {
        // Each entry holds the address of a member pointer, so the loop below can create the label
        // and store it in the right member.
        QLabel **label;
        const char *name, *caption;
    } totals[] = {{&LabCNTCodes, "LabCNTCodes", "Ассортимент:"}, {&LabExpired, "LabExpired", "Просрочено:"},
                  {&LabSummary, "LabSummary", "В стоимости продажи:"}, {&LabSummarySup, "LabSummarySup", "В стоимости закупки:"},
                  {&LabNacenka, "LabNacenka", "Сумма наценки:"}, {&LabPercent, "LabPercent", "% наценки:"}};
    int n = 0;
    for (const auto &t : totals) {
        *t.label = new QLabel(panelSum);
        (*t.label)->setObjectName(QString::fromLatin1(t.name));
        // The six totals fill two rows, column pair by column pair. For n = 3 (LabSummarySup) the
        // row is 3 % 2 = 1, the caption goes to column (3 / 2) * 2 = 2 and the value to column 3.
        sums->addWidget(new QLabel(QString::fromUtf8(t.caption), panelSum), n % 2, (n / 2) * 2);
        sums->addWidget(*t.label, n % 2, (n / 2) * 2 + 1);
        ++n;
    }
    TabData->layout()->addWidget(panelSum);

    // ---- "Общие"
    auto *common = new QWidget(Pager);
    auto *form = new QFormLayout(common);
    // Adds one form row with one or two date edits. Passing null for the second address leaves a
    // single edit, as for the payment date, and every edit starts at date 0, meaning unset.
    auto dates = [&](DateEdit **a, const char *an, DateEdit **b, const char *bn, const QString &label) {
        auto *row = new QHBoxLayout;
        for (auto [e, name] : {std::pair{a, an}, std::pair{b, bn}}) {
            if (!e)
                continue;
            *e = new DateEdit(common);
            (*e)->setObjectName(QString::fromLatin1(name));
            (*e)->setSpecialValueText(QStringLiteral(" "));
            (*e)->SetDate(0);
            row->addWidget(*e);
        }
        row->addStretch(1);
        form->addRow(label, row);
    };
    dates(&EditMaxPayDate, "EditMaxPayDate", nullptr, nullptr, QStringLiteral("- на дату оплаты"));
    dates(&EditMinDateDoc, "EditMinDateDoc", &EditMaxDateDoc, "EditMaxDateDoc", QStringLiteral("- даты расходных документов"));
    dates(&EditMinPayDeadline, "EditMinPayDeadline", &EditMaxPayDeadline, "EditMaxPayDeadline", QStringLiteral("- сроки оплаты"));
    dates(&EditMinDataPrih, "EditMinDataPrih", &EditMaxDataPrih, "EditMaxDataPrih",
          QStringLiteral("- фильтр по диапазону дат приходных документов"));
    EditMinDataPrih->setToolTip(QStringLiteral("Фильтр по минимальной дате приходных документов"));
    EditMaxDataPrih->setToolTip(QStringLiteral("Фильтр по максимальной дате приходных документов"));
    auto combo = [&](QComboBox **c, const char *name, const QStringList &items, const QString &label) {
        *c = new QComboBox(common);
        (*c)->setObjectName(QString::fromLatin1(name));
        (*c)->addItems(items);
        form->addRow(label, *c);
    };
    combo(&StatusCheck, "StatusCheck",
          {QStringLiteral("Все накладные"), QStringLiteral("Только отгруженные"), QStringLiteral("Только не отгруженные")},
          QStringLiteral("- статус"));
    // Left empty here; ReadSettings adds "Все" and the rates, and Query depends on "Все" being at
    // index 0.
    combo(&EditNDS, "EditNDS", {}, QStringLiteral("- НДС"));
    combo(&EditFilterNacenka, "EditFilterNacenka",
          {QStringLiteral("С любой наценкой"), QStringLiteral("С наценкой >0"), QStringLiteral("C наценкой <0"),
           QStringLiteral("C наценкой =0")},
          QStringLiteral("- наценка"));
    EditUser = new TzvComboEdit(common);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    form->addRow(QStringLiteral("- пользователь"), EditUser);
    combo(&EditOrder, "EditOrder",
          {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Суммы (в стоимости прод.)")},
          QStringLiteral("- сортировка"));
    combo(&EditFiltOstat, "EditFiltOstat",
          {QStringLiteral("Все"), QStringLiteral("Непроданные"), QStringLiteral("Закрытые"), QStringLiteral("Переплата")},
          QStringLiteral("- фильтр остатков"));
    // The combo is hidden but still takes part in the query: ReadSettings sets it to index 1,
    // "Непроданные", and Query passes that on.
    EditFiltOstat->setVisible(false);
    // The row label is a widget of its own and would stay visible if only the combo were hidden.
    form->labelForField(EditFiltOstat)->setVisible(false);
    Pager->addTab(common, QStringLiteral("Общие"));

    // ---- the tree pages and the splits
    auto page = [this](const QString &caption, CheckTreeView **tree, const char *name, TzvComboEdit **edit, const char *editName,
                       const QString &hint) {
        // Builds one page with a tree, and above it a picker when an address for one is given. The
        // storages and reasons pages pass null and have the tree alone.
        auto *w = new QWidget(Pager);
        auto *l = new QVBoxLayout(w);
        if (edit) {
            *edit = new TzvComboEdit(w);
            (*edit)->setObjectName(QString::fromLatin1(editName));
            (*edit)->setToolTip(hint);
            l->addWidget(*edit);
        }
        *tree = new CheckTreeView(w);
        (*tree)->setObjectName(QString::fromLatin1(name));
        l->addWidget(*tree);
        Pager->addTab(w, caption);
    };
    page(QStringLiteral("Склады"), &ListStorages, "ListStorages", nullptr, nullptr, QString());
    page(QStringLiteral("Контрагенты"), &ListOrgs, "ListOrgs", &EditOrg, "EditOrg", QStringLiteral("Фильтрация по контрагенту"));
    page(QStringLiteral("Поставщики"), &ListSuppliers, "ListSuppliers", &EditSupplier, "EditSupplier",
         QStringLiteral("Фильтрация по поставщику отпущенного товара"));
    page(QStringLiteral("Основания"), &ListDocReasons, "ListDocReasons", nullptr, nullptr, QString());
    auto *detail = new QWidget(Pager);
    auto *dl = new QVBoxLayout(detail);
    const struct
    {
        // The same address-of-member table as for the totals. These flags go to the query through
        // Query, and WriteSettings does not store them.
        QCheckBox **box;
        const char *name, *caption;
    } boxes[] = {{&EditDetailCena, "EditDetailCena", "Цены"},
                 {&EditDetailKart, "EditDetailKart", "Полная детализация"},
                 {&EditDetailAgent, "EditDetailAgent", "Контрагенты (покупатели)"},
                 {&EditDetailSklad, "EditDetailSklad", "Склады (внутренние предприятия, торговые точки)"},
                 {&EditDetailPost, "EditDetailPost", "Поставщики"},
                 {&EditDetailOsnov, "EditDetailOsnov", "Основания"}};
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QString::fromUtf8(b.caption), detail);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        dl->addWidget(*b.box);
    }
    dl->addStretch(1);
    Pager->addTab(detail, QStringLiteral("Детализация"));

    // ---- the grid
    static const struct
    {
        const char *field, *title;
        int width, alignment;
    } columns[] = {{"NAME", "Наименование", 271, taLeftJustify},
                   {"CODE_GOODS", "Код товара симв.", 67, taLeftJustify},
                   {"ID_CARDS", "№ Карточки", 65, taLeftJustify},
                   {"BALANCE_QUANTITY_DBL", "Единиц|Остаток", 61, taCenter},
                   {"EXPIRED_BALANCE_QUANTITY_DBL", "Единиц|Остаток просрочен", 63, taCenter},
                   {"QUANTITY_DBL", "Единиц|Отпущено ", 60, taCenter},
                   {"PAY_QUANTITY_DBL", "Единиц|Оплачено", 58, taCenter},
                   {"RETURN_QUANTITY_DBL", "Единиц|Возвраты в т.ч.", 64, taCenter},
                   {"PRICE", "Цена|Продажи", 64, taRightJustify},
                   {"PRICE_SUP", "Цена|Закупки", 61, taRightJustify},
                   {"BALANCE_SUMMARY", "Остаток|В ценах продажи", 67, taRightJustify},
                   {"BALANCE_SUMMARY_SUP", "Остаток|В ценах закупки", 64, taRightJustify},
                   {"BALANCE_SUMMARY_MARGIN", "Остаток|Наценка", 71, taRightJustify},
                   {"EXPIRED_BALANCE_SUMMARY", "Остаток|В ценах продажи - просрочено", 70, taRightJustify},
                   {"BALANCE_MARGIN_PERCENT", "Остаток|% наценки", 64, taCenter},
                   {"NAME_DOC_REASON", "Основание", 100, taLeftJustify},
                   {"NAME_STORAGE", "Склад", 173, taLeftJustify},
                   {"NAME_ORG", "Контрагент", 150, taLeftJustify},
                   {"NAME_SUPPLIER", "Поставщик", 156, taLeftJustify},
                   {"SERIA", "Серия", 80, taLeftJustify},
                   {"NDS", "НДС%", 40, taCenter},
                   {"SUMMARY", "Расход на сумму", 80, taRightJustify},
                   {"PAY_SUMMARY", "Оплачено на сумму", 80, taRightJustify},
                   {"RETURN_SUMMARY", "Возвр.на сумму", 80, taRightJustify},
                   {"ID_GOODS", "ID товара", 60, taLeftJustify}};
    for (const auto &c : columns)
        AddGridColumnAligned(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, -1, c.alignment);
    Grid->SetReadOnly(true);

    // ---- tool buttons and the popup
    auto tool = [this](const char *name, const QString &text, const QString &hint) {
        // Returns the action so that the caller can keep it in a member and connect its slot.
        QAction *a = ToolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    SpButtonRefresh = tool("SpButtonRefresh", QStringLiteral("Обновить"), QStringLiteral("Открыть / Обновить"));
    connect(SpButtonRefresh, &QAction::triggered, this, [this] { Open(false); });
    SpButtonPrint = tool("SpButtonPrint", QStringLiteral("Печать"), QStringLiteral("Печать"));
    connect(SpButtonPrint, &QAction::triggered, this, &TReportForm::SpButtonPrintClick);
    CheckNDSButton = tool("CheckNDS", QStringLiteral("НДС"), QStringLiteral("Панель с выкладками суммам"));
    connect(CheckNDSButton, &QAction::triggered, this, &TReportForm::CheckNDSClick);
    SpeedButtonGr = tool("SpeedButtonGr", QStringLiteral("График"), QStringLiteral("График"));
    connect(SpeedButtonGr, &QAction::triggered, this, &TMoneysBalancesOutForm::SpeedButtonGrClick);
    SpeedButtonPie = tool("SpeedButtonPie", QStringLiteral("Диаграммы"), QStringLiteral("Диаграммы"));
    connect(SpeedButtonPie, &QAction::triggered, this, &TMoneysBalancesOutForm::SpeedButtonPieClick);
    // "Движение товара" sits on the grid's popup, in place of the frame's plain movement.
    Ndvignn = PMGrid->addAction(QStringLiteral("Движение товара"), this, &TMoneysBalancesOutForm::NdvignnClick);
    Ndvignn->setObjectName(QStringLiteral("Ndvignn"));
    PMGrid->setDefaultAction(Ndvignn);

    // This block follows the creation of all the widgets, which ReadSettings fills and binds. An
    // exception is reported as a hint, so the constructor still finishes, though the steps after
    // the failing one are skipped.
    try {
        InitFrame();
        TAppIniFile &colors = *GetAppIniFile();
        // Registers three named colour pairs from the application settings. CellParams looks them
        // up by these same names, so a renamed style has to be changed in both places.
        Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), QString(), TColor(colors.ColorMinusOstat()),
                                    TColor(colors.ColorMinusOstatBG()), false);
        Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NULL"), QString(), TColor(colors.ColorNullOstat()),
                                    TColor(colors.ColorNullOstatBG()), false);
        Grid->SetShowColumnProperty(QStringLiteral("PAY_DEADLINE"), QString(), TColor(colors.ColorPayDeadline()),
                                    TColor(colors.ColorPayDeadlineBG()), false);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"") + windowTitle() + QLatin1Char('"'));
    }
}

TMoneysBalancesOutForm::~TMoneysBalancesOutForm() = default;

void TMoneysBalancesOutForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    Pager->setCurrentIndex(1);
    // "Все" must be added before the rates: Query treats index 0 as no filter and reads the text
    // of any later entry as the rate.
    EditNDS->addItem(QStringLiteral("Все"));
    EditNDS->addItems(DMGetEnumArr(QStringLiteral("nds")));
    EditNDS->setCurrentIndex(0);
    FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
    const qint64 me = CurrentUserID();
    // Three outcomes follow from the two rights. Without the first, the picker is set to the
    // current user and locked. With the first alone, the current user is preselected but can be
    // changed. With both, nobody is preselected here.
    if (consignPolicy(OtherUsersRight)) {
        if (!consignPolicy(AllUsersDefaultRight))
            SetComboID(EditUser, me);
    } else {
        SetComboID(EditUser, me);
        EditUser->setEnabled(false);
    }
    Ndvignn->setEnabled(consignPolicy(QStringLiteral("REPORTS:DVIGNN")));
    // When the settings restrict work to the current storage, the user cannot change the checks in
    // this tree.
    ListStorages->setEnabled(!ini.UseOnlyCurrentStorage());
    FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, false, true);
    // Set before GenerateList, so that the flag is already in force when the list is built; the
    // loop further down keeps the same order.
    FDocReasons->UseNull = true;
    FDocReasons->GenerateList();
    FDocReasons->RestoreCheckedList();
    FDocReasons->RestoreGrid();
    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    // The callback tests both pointers because the tree helper is created only after this binding,
    // and FSupplier itself is assigned only when the call returns. The buyer picker below follows
    // the same pattern.
    FSupplier = BindComboEditToElement(EditSupplier, orgs, QStringLiteral("FilterIsInOrgs"), [this](QObject *) {
        if (FSupplier && FSuppliers)
            FSupplier->SynchronizeTo(ListSuppliers);
    });
    FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
    FOrg = BindComboEditToElement(EditOrg, orgs, QStringLiteral("FilterIsOutOrgs"), [this](QObject *) {
        if (FOrg && FOrgs)
            FOrg->SynchronizeTo(ListOrgs);
    });
    FOrgs = new TTreeViewHelperClients(ListOrgs);
    FStorages = new TTreeViewHelperStorages(ListStorages);
    // These three trees do not have saved checks restored, unlike the reasons tree above. That
    // matches WriteSettings, which saves the checks of the reasons tree only.
    for (TTreeViewHelper *t : {FSuppliers, FOrgs, FStorages}) {
        t->UseNull = true;
        t->GenerateList();
        t->RestoreGrid();
    }
    // Connected after the lists are generated, so building them does not run the handlers. Both
    // helpers exist by now, which is why the handlers do not test for null.
    connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { FOrgs->SynchronizeTo(EditOrg); });
    connect(FSuppliers->Model(), &TCheckTreeModel::checkChanged, this,
            [this](TTreeNode *) { FSuppliers->SynchronizeTo(EditSupplier); });
    EditFiltOstat->setCurrentIndex(1);
    // The stored index is clamped to the three entries, so a saved 7 becomes 2 and a saved -1
    // becomes 0. A missing key selects "Все накладные".
    StatusCheck->setCurrentIndex(qBound(0, ini.ReadInteger(section, QStringLiteral("StatusCheck"), 0), 2));
    // Clamped in the same way, but a missing key gives 1, the order by name.
    EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(section, QStringLiteral("EditOrder"), 1), 2));
}

void TMoneysBalancesOutForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(SettingsSection(), QStringLiteral("StatusCheck"), StatusCheck->currentIndex());
    ini.WriteInteger(SettingsSection(), QStringLiteral("EditOrder"), EditOrder->currentIndex());
    // The helper is still null if setup failed before creating it, and then the stored list is not
    // touched.
    if (FDocReasons)
        FDocReasons->SaveCheckedList();
}

// Takes a snapshot of the filter widgets without changing anything. Pickers are passed as both id
// and text, with id 0 when none is bound; the tree conditions are functions that read the trees
// when they are called.
TMoneysBalancesOutQuery TMoneysBalancesOutForm::Query() const
{
    TMoneysBalancesOutQuery q;
    q.MaxPayDate = EditMaxPayDate->Date();
    q.MinDateDoc = EditMinDateDoc->Date();
    q.MaxDateDoc = EditMaxDateDoc->Date();
    q.MinPayDeadline = EditMinPayDeadline->Date();
    q.MaxPayDeadline = EditMaxPayDeadline->Date();
    q.MinDatePrih = EditMinDataPrih->Date();
    q.MaxDatePrih = EditMaxDataPrih->Date();
    q.StatusCheck = StatusCheck->currentIndex();
    // -1 stands for no rate filter, because 0 can be a rate in its own right. Index 0 gives -1,
    // while a chosen entry with the text "10" gives 10.
    q.NDS = EditNDS->currentIndex() > 0 ? EditNDS->currentText().toInt() : -1;
    q.FilterNacenka = EditFilterNacenka->currentIndex();
    q.UserID = consignElementID(FUser);
    q.UserText = EditUser->text();
    q.OrgID = consignElementID(FOrg);
    q.OrgText = EditOrg->text();
    q.SupplierID = consignElementID(FSupplier);
    q.SupplierText = EditSupplier->text();
    q.Storages = partialTree(FStorages);
    q.Orgs = partialTree(FOrgs);
    q.Suppliers = partialTree(FSuppliers);
    q.DocReasons = partialTree(FDocReasons);
    q.DetailCena = EditDetailCena->isChecked();
    q.DetailKart = EditDetailKart->isChecked();
    q.DetailAgent = EditDetailAgent->isChecked();
    q.DetailSklad = EditDetailSklad->isChecked();
    q.DetailPost = EditDetailPost->isChecked();
    q.DetailOsnov = EditDetailOsnov->isChecked();
    q.FiltOstat = EditFiltOstat->currentIndex();
    q.Order = EditOrder->currentIndex();
    return q;
}

void TMoneysBalancesOutForm::BuildQuery(TDBThread *Thread)
{
    // The old totals are cleared before the new statement is built, so they do not stand next to a
    // result they do not belong to. AfterShow fills them again.
    for (QLabel *l : {LabCNTCodes, LabExpired, LabSummary, LabSummarySup, LabNacenka, LabPercent})
        l->clear();
    BuildMoneysBalancesOutSQL(Query(), *Thread);
}

void TMoneysBalancesOutForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    // The third section of the format is a space, so zero sums, prices and quantities appear
    // blank. Percentages use a format without that section and still show 0.
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00##;; ;"), QStringLiteral("%SUMMARY%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.##"), QStringLiteral("%PERCENT%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.######;; ;"), QStringLiteral("%QUANTITY%"), true);
    // The walk has to come before the labels are set: it returns the goods count and the expired
    // sum, and fills thSummary, from which the other four labels are read.
    const TMoneysBalancesTotals t = WalkMoneysBalancesOut(*ds, *thSummary);
    LabCNTCodes->setText(QString::number(t.GoodsCount));
    LabExpired->setText(FormatCurr(QStringLiteral(",0.00"), t.Expired));
    LabSummary->setText(FormatCurr(QStringLiteral(",0.00"), thSummary->GetSummaryOut()));
    LabSummarySup->setText(FormatCurr(QStringLiteral(",0.00"), thSummary->GetSummarySup()));
    // The markup is the sale value less the purchase value, so 150 sold against 100 bought shows
    // 50. It goes negative when the goods cost more than they sell for.
    LabNacenka->setText(FormatCurr(QStringLiteral(",0.00"), thSummary->GetSummaryOut() - thSummary->GetSummarySup()));
    LabPercent->setText(FormatCurr(QStringLiteral(",0.##"), thSummary->GetSummaryPercent()) + QLatin1Char('%'));
    // Puts the dataset on its first row after the walk, so the user starts at the top of the grid.
    ds->First();
    Grid->setFocus();
}

// Chooses font and background for a cell from the values of its whole row, not from the field
// being drawn. An exception ends in a hint instead of leaving the drawing code, and the cell keeps
// whatever was set up to then.
void TMoneysBalancesOutForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    try {
        MemDataSet *ds = ResultDataSet();
        const double margin = ds->FieldByName(QStringLiteral("SUMMARY"))->AsFloat() - ds->FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat();
        // Sums are compared as floating-point numbers, so a small tolerance stands in for
        // equality. A difference of 0.00003 counts as zero markup, while -0.01 falls through to
        // the negative style. This test must stay ahead of the sign test, or tiny negative
        // remainders would be coloured as losses.
        if (qAbs(margin) < 0.00005)
            Grid->GetShowColumnProperty(QStringLiteral("BALANCE_NULL"), field, font, background);
        else if (margin < 0)
            Grid->GetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), field, font, background);
        // Tested separately and last, so an overdue row gets this style applied after the one for
        // its markup.
        if (ds->FieldByName(QStringLiteral("EXPIRED_BALANCE_SUMMARY"))->AsFloat() != 0)
            Grid->GetShowColumnProperty(QStringLiteral("PAY_DEADLINE"), field, font, background);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при отрисовке таблицы"));
    }
}

// The result may be read only while it is shown; otherwise the answer is 0.
qint64 TMoneysBalancesOutForm::CurrentGoodsID() const
{
    return IsShown() ? ResultDataSet()->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() : 0;
}

void TMoneysBalancesOutForm::SpeedButtonGrClick() { chart(false); }
void TMoneysBalancesOutForm::SpeedButtonPieClick() { chart(true); }

// Serves both chart buttons. It needs a shown result and the order by sums, and warns and stops if
// either is lacking. Then it creates the chart form, fills its table, binds the series and shows
// it, in that order, so the form has its data before it appears.
void TMoneysBalancesOutForm::chart(bool Pie)
{
    if (!IsShown()) {
        CreateHintW(NotOpen);
        return;
    }
    if (EditOrder->currentIndex() != OrderBySums) {
        CreateHintW(QStringLiteral("Необходима сортировка по суммам"));
        return;
    }
    try {
        IInterfaceGraph *g = GetIInterfaceGraph(
            CreateKnownForm(Pie ? QStringLiteral("TPieGraphForm") : QStringLiteral("THorBarGraphForm"), nullptr, true));
        // Stops quietly when the created form offers no chart interface.
        if (!g)
            return;
        g->SetTitle(windowTitle());
        TChartSource source{ResultDataSet(), QStringLiteral("SUMMARY")};
        source.IDField = QStringLiteral("ID_GOODS");
        FillBarChartTable(source, *g->Table(), -31, true);
        if (Pie) {
            // The two kinds take their last two fields in opposite order: the pie passes ID and
            // then SUMMARY, the horizontal bars SUMMARY and then ID. Copying one call to the other
            // would swap values and ids.
            g->BindSeries({TChartKind::Pie, QString(), QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("SUMMARY")});
            g->SetOtherSlicePercent(1);
        } else {
            g->BindSeries({TChartKind::HorBar, QString(), QStringLiteral("NAME"), QStringLiteral("SUMMARY"), QStringLiteral("ID")});
        }
        g->ShowChart();
        // Returns the grid to the first row after the dataset has been used as the chart's source.
        ResultDataSet()->First();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Opens the movement form for the current row and passes on whatever that form can accept. Each
// value goes through its own interface, and an interface the form lacks is skipped without a
// message.
void TMoneysBalancesOutForm::NdvignnClick()
{
    // The right is checked again here, besides the disabling of the action in ReadSettings, so the
    // slot also holds when it is called by another route.
    if (!IsShown() || !consignPolicy(QStringLiteral("REPORTS:DVIGNN")))
        return;
    MemDataSet *ds = ResultDataSet();
    QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return CreateKnownForm(QStringLiteral("TDvigNNForm"), owner); },
                                          nullptr, false);
    if (!w)
        return;
    w->show();
    if (IInterfaceIDGoods *g = GetIInterfaceIDGoods(w))
        g->SetIDGoods(ds->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    if (IInterfaceIDCards *c = GetInterfaceIDCards(w))
        c->SetIDCards(ds->FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
    // A storage is passed on only when exactly one is checked. With two or more, no single id
    // would describe the filter, so the form's storage is left alone.
    if (FStorages && FStorages->CheckedCount() == 1)
        if (IInterfaceIDStorage *s = GetIInterfaceIDStorage(w))
            s->SetIDStorage(FStorages->GetCheckedIDFirst());
    if (IInterfaceSeria *s = GetInterfaceSeria(w))
        s->SetSeria(ds->FieldByName(QStringLiteral("SERIA"))->AsString());
    // Comes after all the values are set, because opening earlier would run the form without them.
    // When automatic opening is off, the form stays unopened and a hint asks the user to check the
    // parameters and open it by hand.
    if (GetAppIniFile()->AutoOpenDvig()) {
        if (IInterfaceOpen *o = GetIInterfaceOpen(w))
            o->Open(0, 0);
    } else {
        CreateHintI(QStringLiteral("Уточните параметры и нажмите кнопку \"открыть/обновить\""));
    }
}
