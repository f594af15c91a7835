/*
 * Builds and drives one report window in two kinds, by goods group or by storage, as FKind says
 * from construction on. build() creates the controls, grid columns and reference trees and
 * restores the saved choices, and Params() turns the current state of those controls into query
 * parameters. For a refresh, CanOpen() may refuse, CreateThread() and BuildQuery() supply the
 * query, TakeResults() moves the thread's totals to the labels, and AfterShow() formats and sorts
 * the rows. Controls belonging to one kind stay null in the other, so shared methods test the
 * pointer instead of the kind.
 */
#include "BalancesGroupUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsOrgsQuery.h"
#include "RepoManager.h"
#include "Rounding.h"
#include "SummaryStatementWidgets.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>

namespace {

// An empty date and today's date are different requests: only a date that is filled in makes the
// stock be recalculated. Params() therefore passes Date as entered, with Today beside it.
const char *const BgDateHint = "Если ничего не указано, то будет взят актуальный остаток\r\nв картотеке без его пересчета, что "
                               "значительно ускорит \r\nскорость расчета. Если нужно пересчитать остатки, то укажите\r\nдату, даже "
                               "если сегодня.";

// The display format of a result field, the first matching rule winning.
QString bgFormat(Field *f)
{
    // Upper-casing lets the rules match whatever case the query gives its field names, such as the
    // SUP and sup spellings of the two kinds.
    const QString name = f->FieldName().toUpper();
    if (f->IsNumericField()) {
        // By the Delphi order of positive;negative;zero sections, the third section of these masks
        // is a single space, so a zero shows as a blank cell, and the empty second section lets
        // negatives use the first.
        if (name.contains(QLatin1String("BALANCE_DAYS")))
            return QStringLiteral(",#.#;; ;");
        // Tested before PERCENT, so a name holding both SUMMARY and PERCENT would get the money
        // format with two decimals.
        if (name.contains(QLatin1String("PRICE")) || name.contains(QLatin1String("SUMMARY")))
            return QStringLiteral(",#0.00;; ;");
        if (name.contains(QLatin1String("QUANTITY")))
            return QStringLiteral(",#.###;; ;");
        if (name.contains(QLatin1String("PERCENT")))
            return QStringLiteral(",0.#;; ;");
    } else if (f->IsDateTimeField() && name.contains(QLatin1String("TIME"))) {
        return QStringLiteral("hh:nn:ss");
    }
    // An empty result means that no rule applies; AfterShow() then leaves the field's own format
    // alone.
    return QString();
}

} // namespace

TBalancesGroupForm::TBalancesGroupForm(QWidget *parent) : TBalancesGroupForm(parent, TBalancesGroupKind::Groups) {}

// The kind has to be set in the initializer list, because build() reads it to decide which
// controls and columns exist.
TBalancesGroupForm::TBalancesGroupForm(QWidget *parent, TBalancesGroupKind Kind) : TReportForm(parent), FKind(Kind)
{
    // This runs while the object is still under construction, so a virtual method reached from
    // build() resolves to this class or its bases, not to an override in a derived class.
    build();
}

TBalancesGroupForm::~TBalancesGroupForm() = default;

QString TBalancesGroupForm::BuildErrorHeader() const
{
    return FKind == TBalancesGroupKind::Groups ? TReportForm::BuildErrorHeader() : QString();
}

// Creates the controls first and restores the saved state afterwards, since the tree helpers and
// the settings code work on widgets that must already exist.
void TBalancesGroupForm::build()
{
    using namespace summary_ui;
    const bool groups = FKind == TBalancesGroupKind::Groups;
    setWindowTitle(groups ? QStringLiteral("Товарные остатки, продажи и приходы по группам")
                          : QStringLiteral("Товарные остатки, продажи и приходы по складам"));
    RepoManager->GroupName = groups ? QStringLiteral("ТовОстаткиПоГруппам") : QStringLiteral("ТовОстаткиПоСкладам");
    PMGrid->clear();

    // The nine totals labels, a column per block.
    auto *totals = new QGridLayout(PanelTop);
    // The order is tied to the block lambda below: sale amounts go to layout row 1, purchase
    // amounts to row 2, margin and percent to row 3. Row 0 holds the block captions and
    // quantities.
    const QString rows[] = {QStringLiteral("В стоимости продажи:"), QStringLiteral("В стоимости закупки:"), QStringLiteral("Наценка / %:")};
    for (int r = 0; r < 3; ++r)
        totals->addWidget(new QLabel(rows[r], PanelTop), r + 1, 0);
    // Column 0 holds the row captions, so block number col takes layout columns col*2+1 and
    // col*2+2; block 1, for example, uses 3 and 4. The label pointers are taken by reference,
    // which is how the members get assigned. Names and pointers are matched by position only, so
    // both lists of a call must keep the same order.
    auto block = [&](int col, const QString &caption, const char *q, const char *out, const char *in, const char *margin,
                     const char *percent, QLabel *&lq, QLabel *&lo, QLabel *&li, QLabel *&lm, QLabel *&lp) {
        totals->addWidget(new QLabel(caption, PanelTop), 0, col * 2 + 1);
        lq = Named(new QLabel(PanelTop), q);
        totals->addWidget(lq, 0, col * 2 + 2);
        lo = Named(new QLabel(PanelTop), out);
        totals->addWidget(lo, 1, col * 2 + 1, 1, 2);
        li = Named(new QLabel(PanelTop), in);
        totals->addWidget(li, 2, col * 2 + 1, 1, 2);
        lm = Named(new QLabel(PanelTop), margin);
        totals->addWidget(lm, 3, col * 2 + 1);
        lp = Named(new QLabel(PanelTop), percent);
        totals->addWidget(lp, 3, col * 2 + 2);
    };
    block(0, QStringLiteral("Остаток (ед):"), "LabBalanceQuantity", "LabBalanceSummaryOut", "LabBalanceSummaryIn", "LabBalanceMarginSummary",
          "LabBalanceMarginPercent", LabBalanceQuantity, LabBalanceSummaryOut, LabBalanceSummaryIn, LabBalanceMarginSummary,
          LabBalanceMarginPercent);
    block(1, QStringLiteral("Продажи (ед):"), "LabOutInvQuantity", "LabOutInvSummaryOut", "LabOutInvSummaryIn", "LabOutInvMarginSummary",
          "LabOutInvMarginPercent", LabOutInvQuantity, LabOutInvSummaryOut, LabOutInvSummaryIn, LabOutInvMarginSummary,
          LabOutInvMarginPercent);
    block(2, QStringLiteral("Приходы (ед):"), "LabInInvQuantity", "LabInInvSummaryOut", "LabInInvSummaryIn", "LabInInvMarginSummary",
          "LabInInvMarginPercent", LabInInvQuantity, LabInInvSummaryOut, LabInInvSummaryIn, LabInInvMarginSummary, LabInInvMarginPercent);
    // The last block ends in column 2*2+2 = 6, so the stretch on the unused column 7 takes up the
    // spare width and keeps the blocks together at the left.
    totals->setColumnStretch(7, 1);

    // "Общие".
    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    // The unchecked cast relies on Page() giving its page a QVBoxLayout.
    auto *v = static_cast<QVBoxLayout *>(common->layout());
    auto *dateLine = new QHBoxLayout;
    EditDate = Date(common, "EditDate", QString::fromUtf8(BgDateHint));
    dateLine->addWidget(EditDate);
    dateLine->addWidget(new QLabel(QStringLiteral("- остаток на дату\r\n (по-умолчанию - сегодня)"), common));
    dateLine->addStretch(1);
    v->addLayout(dateLine);
    // EditOrder exists only in the storages kind. ApplyOrder() takes a null pointer as "no sorting
    // choice", and index 1 must remain the parent organisation, since the index is both saved and
    // tested there.
    if (!groups) {
        auto *orderLine = new QHBoxLayout;
        EditOrder = List(common, "EditOrder", {QStringLiteral("Склад"), QStringLiteral("Головное предприятие")});
        orderLine->addWidget(EditOrder);
        orderLine->addWidget(new QLabel(QStringLiteral("- сортировка"), common));
        orderLine->addStretch(1);
        v->addLayout(orderLine);
    }
    CheckFilterNot0 = Named(new QCheckBox(QStringLiteral("Убирать строки с пустыми\r\nсуммами в остатках и без движения"), common),
                            "CheckFilterNot0");
    v->addWidget(CheckFilterNot0);
    // The four radio buttons share this group box as parent, which makes Qt treat them as one
    // exclusive set.
    auto *move = Named(new QGroupBox(QStringLiteral(" Расчет движения "), common), "GroupBoxRS");
    auto *mg = new QGridLayout(move);
    CheckRSNot = Named(new QRadioButton(QStringLiteral("Не рассчитывать"), move), "CheckRSNot");
    CheckRSDays = Named(new QRadioButton(QStringLiteral("Рассчитать за последние\r\nдни от даты расчета остатка:"), move), "CheckRSDays");
    CheckRSFirstDay = Named(new QRadioButton(QStringLiteral("Рассчитать с 1 числа расчетного месяца"), move), "CheckRSFirstDay");
    CheckRSDate = Named(new QRadioButton(QStringLiteral("Рассчитать с даты:"), move), "CheckRSDate");
    EditRSDays = Named(new QSpinBox(move), "EditRSDays");
    // The minimum of one day is also applied when the saved value is restored below.
    EditRSDays->setRange(1, 100000);
    EditRSDate = Date(move, "EditRSDate");
    mg->addWidget(CheckRSNot, 0, 0);
    mg->addWidget(new QLabel(QStringLiteral(" (если не указано -\r\n  показать все)"), move), 0, 1);
    mg->addWidget(CheckRSDays, 1, 0);
    mg->addWidget(EditRSDays, 1, 1);
    mg->addWidget(CheckRSFirstDay, 2, 0, 1, 2);
    mg->addWidget(CheckRSDate, 3, 0);
    mg->addWidget(EditRSDate, 3, 1);
    v->addWidget(move);
    v->addStretch(1);

    ListGoodsGroups = Tree(Page(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    QWidget *storagesPage = Page(PageControl, QStringLiteral("Склады"));
    // The two detail boxes are made for the groups kind only. Params(), RepoNeedData() and
    // WriteSettings() recognise the storages kind by their null pointers.
    if (groups) {
        CheckDetailStorages = Named(new QCheckBox(QStringLiteral("Включить детализацию по складам"), storagesPage), "CheckDetailStorages");
        CheckDetailFullPercents = Named(
            new QCheckBox(QStringLiteral("Процент от общей суммы - через все склады (иначе - внутри склада)"), storagesPage),
            "CheckDetailFullPercents");
        storagesPage->layout()->addWidget(CheckDetailStorages);
        storagesPage->layout()->addWidget(CheckDetailFullPercents);
        // Connected before the settings are restored, so restoring a checked box already runs the
        // handler.
        connect(CheckDetailStorages, &QCheckBox::toggled, this, [this] { CheckDetailStoragesClick(); });
    }
    ListStorages = Tree(storagesPage, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    ListOutDocReasons = Tree(Page(PageControl, QStringLiteral("Расходы: основания")), "ListOutDocReasons", QStringLiteral("Фильтр оснований"));
    ListInDocReasons = Tree(Page(PageControl, QStringLiteral("Приходы - основания")), "ListInDocReasons", QStringLiteral("Фильтр оснований"));

    // The grid.
    const struct
    {
        // Table order is column order within each pass of the loop below. The titles are UTF-8 and
        // so go through fromUtf8, while the field names are plain Latin-1.
        const char *field, *title;
    } columns[] = {{"name_goods_groups", "Наименование|Группа"},
                   {"name_storage", "Наименование|Склад"},
                   {"name_parent_org", "Наименование|Головное предприятие"},
                   {"balance_summary_SUP", "Остаток|В ценах закупки"},
                   {"balance_summary_out", "Остаток|В ценах продажи"},
                   {"balance_percent_full", "Остаток|% от общей суммы"},
                   {"balance_margin_summary", "Остаток|Наценка|Сумма"},
                   {"balance_margin_percent", "Остаток|Наценка|%"},
                   {"balance_quantity", "Остаток|Единиц"},
                   {"balance_days", "Остаток|Товаро-оборачиваемость в днях"},
                   {"out_inv_summary_out", "Расходы|В ценах продажи"},
                   {"out_inv_summary_SUP", "Расходы|В ценах закупки"},
                   {"out_inv_margin_summary", "Расходы|Наценка|Сумма"},
                   {"out_inv_margin_percent", "Расходы|Наценка|%"},
                   {"out_inv_percent_full", "Расходы|% к общей сумме"},
                   {"out_inv_quantity", "Расходы|Единиц"},
                   {"in_inv_summary_out", "Приходы|В ценах продажи"},
                   {"in_inv_summary_SUP", "Приходы|В ценах закупки"},
                   {"in_inv_percent_full", "Приходы|% к общей сумме"},
                   {"in_inv_margin_summary", "Приходы|Наценка|Сумма"},
                   {"in_inv_margin_percent", "Приходы|Наценка|%"},
                   {"in_inv_quantity", "Приходы|Единиц"},
                   {"name_goods_groups_cat", "Наименование|Категория групп"}};
    int pos = 0;
    // By storages the storage and its parent organisation come first; there are no group columns.
    for (bool names : {true, false})
        for (const auto &c : columns) {
            QString field = QString::fromLatin1(c.field);
            // The prefix test also catches name_goods_groups_cat, so both group columns are left
            // out of the storages kind.
            const bool groupColumn = field.startsWith(QLatin1String("name_goods_groups"));
            const bool storageName = field == QLatin1String("name_storage") || field == QLatin1String("name_parent_org");
            // For groups the first pass takes every row but name_parent_org and the second takes
            // none, giving 22 columns in table order. For storages the first pass takes only the
            // storage and parent organisation, and the second the 19 figure columns, giving 21.
            if ((groups && field == QLatin1String("name_parent_org")) || (!groups && groupColumn) || (groups && !names) ||
                (!groups && storageName != names))
                continue;
            // The storages kind uses lower-case names for the supplier amounts:
            // balance_summary_SUP becomes balance_summary_sup.
            if (!groups)
                field.replace(QLatin1String("SUP"), QLatin1String("sup"));
            const int width = field.startsWith(QLatin1String("name")) ? 180 : 90;
            AddGridColumn(Grid, field, QString::fromUtf8(c.title), width, pos++);
        }
    Grid->SetReadOnly(true);
    Grid->setContextMenuPolicy(Qt::NoContextMenu);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть/обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть/обновить"));
    BtnPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { BtnPrintClick(); });
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setToolTip(QStringLiteral("Печать"));

    // An exception in here is shown as a hint and skips the rest of the block, but InitFrame()
    // still runs. Helpers not yet created keep their null default, which is why CanOpen() and
    // RepoNeedData() check them.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString s = SettingsSection();
        CheckFilterNot0->setChecked(ini.ReadBool(s, QStringLiteral("filternot0"), false));
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FParentOrgs->UseNull = true;
        FInDocReasons = new TTreeViewHelperInDocReasons(ListInDocReasons, true, false);
        // "Расходы: основания" offers every outgoing reason, a transfer (which goes both ways) too.
        FOutDocReasons = new TTreeViewHelperOutDocReasons(ListOutDocReasons, true, true);
        // Has to happen before GenerateList() in the loop below. The added text starts with "and",
        // so it relies on SQLText ending inside a WHERE condition.
        FOutDocReasons->SQLText += QStringLiteral(" and is_out=1");
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        // A braced list in a range-for needs a single element type, hence the cast of the
        // goods-group helper to its base.
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FInDocReasons, FOutDocReasons, static_cast<TTreeViewHelper *>(FGoodsGroups)}) {
            t->GenerateList();
            t->RestoreGrid();
            // The outgoing reasons are left out because RestoreCheckedOrSales() sets their checks
            // after the loop.
            if (t != FOutDocReasons)
                t->RestoreCheckedList();
        }
        // "Продажи" are sales until the user keeps a choice of issues of his own.
        RestoreCheckedOrSales(*FOutDocReasons, DM() ? DMDB() : nullptr);
        for (TTreeViewHelper *t : {FStorages, FInDocReasons, FOutDocReasons})
            t->RestoreGroupsOrder();
        if (groups) {
            CheckDetailStorages->setChecked(ini.ReadBool(s, QStringLiteral("DetailStorages"), false));
            CheckDetailFullPercents->setChecked(ini.ReadBool(s, QStringLiteral("DetailFullPercents"), false));
            // Called directly because toggled is not emitted when the restored value equals the
            // box's initial unchecked state; without this the storage column and the percent box
            // would not follow an "off" setting.
            CheckDetailStoragesClick();
        } else {
            // Clamps a stored value to the two entries: 5 becomes 1 and -1 becomes 0. The signal
            // is connected only afterwards, so restoring the index does not start a sort.
            EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(s, QStringLiteral("order"), 0), 1));
            connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { ApplyOrder(); });
        }
        // The positions must agree with the numbers moveMode() returns, because WriteSettings()
        // stores that number as "rscheck".
        QRadioButton *modes[] = {CheckRSNot, CheckRSDays, CheckRSFirstDay, CheckRSDate};
        const int mode = ini.ReadInteger(s, QStringLiteral("rscheck"), 0);
        // A saved number outside 1 to 3 falls back to position 0; a stored 7, for example, checks
        // CheckRSNot.
        modes[mode >= 1 && mode <= 3 ? mode : 0]->setChecked(true);
        EditRSDays->setValue(qMax(1, ini.ReadInteger(s, QStringLiteral("rsdays"), 1)));
        EditRSDate->SetDate(ini.ReadDate(s, QStringLiteral("rsdate"), 0));
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    InitFrame();
}

// Keeps the percent option and the storage column in step with the detail box: both are available
// only while the detail is on.
void TBalancesGroupForm::CheckDetailStoragesClick()
{
    // In the storages kind there is no such box, and the storage column stays as build() made it.
    if (!CheckDetailStorages)
        return;
    const bool on = CheckDetailStorages->isChecked();
    CheckDetailFullPercents->setEnabled(on);
    if (TzvColumn *c = FindGridColumn(Grid, QStringLiteral("name_storage"))) {
        c->SetVisible(on);
        // A column shown with zero width would still be invisible, so it gets the width build()
        // gives to name columns.
        if (on && c->Width() == 0)
            c->SetWidth(180);
    }
}

// Turns the radio buttons into the one number shared by the query, the saved settings and the
// print variables. With no button checked the result is bmNone.
int TBalancesGroupForm::moveMode() const
{
    if (CheckRSDays->isChecked())
        return bmLastDays;
    if (CheckRSFirstDay->isChecked())
        return bmFirstDay;
    return CheckRSDate->isChecked() ? bmFromDate : bmNone;
}

// Collects the state of the controls at the moment of the call. The tree helpers are passed as
// pointers, still owned by the window side, and may be null if build() was interrupted.
TBalancesGroupParams TBalancesGroupForm::Params() const
{
    TBalancesGroupParams p;
    p.Kind = FKind;
    p.Date = EditDate->Date();
    // Taken anew on each call, so a window left open past midnight works with the new day.
    p.Today = dt::DateOf(dt::Now());
    p.Mode = moveMode();
    p.Days = EditRSDays->value();
    p.FromDate = EditRSDate->Date();
    p.FilterNot0 = CheckFilterNot0->isChecked();
    // The pointer test gives false in the storages kind, where the detail boxes do not exist.
    p.DetailStorages = CheckDetailStorages && CheckDetailStorages->isChecked();
    p.DetailFullPercents = CheckDetailFullPercents && CheckDetailFullPercents->isChecked();
    p.GoodsGroups = FGoodsGroups;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.OutReasons = FOutDocReasons;
    p.InReasons = FInDocReasons;
    return p;
}

bool TBalancesGroupForm::CanOpen()
{
    if (FKind != TBalancesGroupKind::Groups)
        return true;
    // A missing helper counts as zero checked categories, so it is handled like a tree with
    // nothing checked.
    const QString warning = BalancesGroupCategoryWarning(FGoodsGroups ? FGoodsGroups->CheckedCatsCount() : 0);
    if (warning.isEmpty())
        return true;
    CreateHintW(warning);
    return false;
}

// Both thread classes must stay compatible with the cast in TakeResults(), which treats either one
// as a TBalancesGroupThread.
TDBThread *TBalancesGroupForm::CreateThread()
{
    if (FKind == TBalancesGroupKind::Groups)
        return new TBalancesGroupThread(true, enUIB);
    return new TBalancesStoragesThread(true, enUIB);
}

void TBalancesGroupForm::BuildQuery(TDBThread *Thread) { BuildBalancesGroupSQL(Params(), *Thread); }

void TBalancesGroupForm::TakeResults(TDBThread *Thread)
{
    // The cast is unchecked: Thread has to be one made by CreateThread().
    const TBalancesGroupTotals &t = static_cast<TBalancesGroupThread *>(Thread)->Totals;
    SetLabelValue(LabBalanceQuantity, t.BalanceQuantity);
    SetLabelValue(LabOutInvQuantity, t.OutQuantity);
    SetLabelValue(LabInInvQuantity, t.InQuantity);
    // Each amount recomputes its block's margin, so after the sale amount alone the margin still
    // uses the previous purchase amount. The purchase call that follows settles it: sale 150 then
    // purchase 100 ends at margin 50 and 50 %.
    SetLabelValue(LabBalanceSummaryOut, t.BalanceSummaryOut.toDouble());
    SetLabelValue(LabBalanceSummaryIn, t.BalanceSummarySup.toDouble());
    SetLabelValue(LabOutInvSummaryOut, t.OutSummaryOut.toDouble());
    SetLabelValue(LabOutInvSummaryIn, t.OutSummarySup.toDouble());
    SetLabelValue(LabInInvSummaryOut, t.InSummaryOut.toDouble());
    SetLabelValue(LabInInvSummaryIn, t.InSummarySup.toDouble());
}

// Calls itself through blockChanged() for the margin and percent labels. The recursion stops
// there, because those labels, like the quantities, match none of the branches that recompute a
// block.
void TBalancesGroupForm::SetLabelValue(QLabel *Label, double Value)
{
    // Keeps the full number apart from the text, so margins are computed from exact amounts and
    // not from what the label shows.
    FValues[Label] = Value;
    const bool quantity = Label == LabBalanceQuantity || Label == LabOutInvQuantity || Label == LabInInvQuantity;
    const bool percent = Label == LabBalanceMarginPercent || Label == LabOutInvMarginPercent || Label == LabInInvMarginPercent;
    Label->setText(FormatFloat(quantity ? QStringLiteral(",0") : percent ? QStringLiteral(",#.#") : QStringLiteral(",0.00"), Value));
    if (Label == LabBalanceSummaryOut || Label == LabBalanceSummaryIn)
        LabBalanceSummaryOutChangeValue();
    else if (Label == LabOutInvSummaryOut || Label == LabOutInvSummaryIn)
        LabOutInvSummaryOutChangeValue();
    else if (Label == LabInInvSummaryOut || Label == LabInInvSummaryIn)
        LabInInvSummaryOutChangeValue();
}

// Block must be 0, 1 or 2, since it indexes the table directly. Each row lists sale, purchase,
// margin and percent in that order.
void TBalancesGroupForm::blockChanged(int Block)
{
    QLabel *const labels[3][4] = {{LabBalanceSummaryOut, LabBalanceSummaryIn, LabBalanceMarginSummary, LabBalanceMarginPercent},
                                  {LabOutInvSummaryOut, LabOutInvSummaryIn, LabOutInvMarginSummary, LabOutInvMarginPercent},
                                  {LabInInvSummaryOut, LabInInvSummaryIn, LabInInvMarginSummary, LabInInvMarginPercent}};
    // A label that has no value yet reads as 0 from the hash, so the first of the two amounts can
    // be set before the other.
    const double sale = FValues.value(labels[Block][0]), sup = FValues.value(labels[Block][1]);
    SetLabelValue(labels[Block][2], sale - sup);
    // A zero purchase amount gives 0 % instead of a division by zero. Otherwise the markup on the
    // purchase price is rounded to one decimal: sale 100 and purchase 30 give 233.3.
    SetLabelValue(labels[Block][3], sup == 0 ? 0.0 : zvRoundTo((sale / sup - 1) * 100, -1));
}

// Works on the fields of the result just shown, so formats and sorting are applied again after
// each refresh.
void TBalancesGroupForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const QString format = bgFormat(ds->Fields(i));
        if (!format.isEmpty())
            ds->Fields(i)->DisplayFormat = format;
    }
    ApplyOrder();
}

void TBalancesGroupForm::ApplyOrder()
{
    MemDataSet *ds = ResultDataSet();
    // Covers the groups kind, which has no sorting list, and a change of the list before any
    // result is open.
    if (!EditOrder || !ds->Active())
        return;
    // With the parent organisation first, the storage name orders the rows inside each
    // organisation.
    ds->SetIndexFieldNames(EditOrder->currentIndex() == 1 ? QStringLiteral("NAME_PARENT_ORG;NAME_STORAGE") : QStringLiteral("NAME_STORAGE"));
    ds->First();
}

void TBalancesGroupForm::BtnPrintClick()
{
    // The data set has to be handed over before Execute() starts the print.
    RepoManager->SetDataSet(ResultDataSet());
    RepoManager->Execute(0);
}

void TBalancesGroupForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    const TBalancesGroupParams p = Params();
    const TBalancesPeriod period = BalancesGroupPeriod(p);
    // With no date entered the period ends today. The first date set below counts the end day in,
    // so 7 days ending on the 10th start on the 4th. Without a movement calculation the days are 0
    // and the first date is simply the entered one.
    const DateTime end = p.Date != 0 ? p.Date : p.Today;
    set("VARSTORAGES", Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString()));
    set("VARSTORAGESNAMES", Variant(FStorages ? FStorages->GetCheckedNamesAsString() : QString()));
    set("VARDATE", Variant::fromDateTime(p.Date));
    // These two variables are set for the groups kind only.
    if (CheckDetailStorages) {
        set("VARCHECKDETAILSTORAGES", Variant(CheckDetailStorages->isChecked()));
        set("VARCHECKDETAILFULLPERCENTS", Variant(CheckDetailFullPercents->isChecked()));
    }
    set("VARREASONLIST", Variant(FInDocReasons ? FInDocReasons->GetCheckedCodesAsString() : QString()));
    set("VARCHECKOUTDOCS", Variant(p.Mode));
    set("VARCHECKOUTDAYS", Variant(p.Mode == bmNone ? 0 : period.Days));
    set("VARCHECKOUTFIRSTDATE", Variant::fromDateTime(p.Mode == bmNone ? p.Date : end - period.Days + 1));
}

// Stores what build() reads back, under the same keys. An exception is turned into a hint here,
// and whatever had not been written by then stays unsaved.
void TBalancesGroupForm::WriteSettings()
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString s = SettingsSection();
        ini.WriteBool(s, QStringLiteral("filternot0"), CheckFilterNot0->isChecked());
        if (CheckDetailStorages) {
            ini.WriteBool(s, QStringLiteral("DetailStorages"), CheckDetailStorages->isChecked());
            ini.WriteBool(s, QStringLiteral("DetailFullPercents"), CheckDetailFullPercents->isChecked());
        } else {
            // Relies on EditOrder existing exactly when the detail boxes do not.
            ini.WriteInteger(s, QStringLiteral("order"), EditOrder->currentIndex());
        }
        ini.WriteInteger(s, QStringLiteral("rscheck"), moveMode());
        ini.WriteInteger(s, QStringLiteral("rsdays"), EditRSDays->value());
        ini.WriteDate(s, QStringLiteral("rsdate"), EditRSDate->Date());
        for (TTreeViewHelper *t : {FStorages, FInDocReasons, FOutDocReasons}) {
            t->SaveGrid();
            t->SaveGroupsOrder();
            t->SaveCheckedList();
        }
        // Saved apart from the loop because the goods groups keep no group order; build() restores
        // none for them either.
        FGoodsGroups->SaveGrid();
        FGoodsGroups->SaveCheckedList();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии формы"));
    }
}
