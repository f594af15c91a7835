/*
 * Gathers filters and detail choices on tabbed pages, turns them into one generated statement for
 * a query thread, then formats, prints and remembers the outcome. The constructor builds the
 * controls and grid columns first and restores the stored state afterwards, since the tree helpers
 * wrap views that must already exist. BuildQuery reads the controls into a parameter set, and
 * RepoNeedData hands choices from the same controls to the print form as variables. The reason
 * trees are known only by position, so the page list in the constructor fixes the indexes used in
 * both places.
 */
#include "OborotSumUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "ReportDataModule.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GoodsReportBlock.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvIniComponents.h"
#include "RefElement.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The constructor reads the finance ID under this section and WriteSettings writes it there;
// another value would lose the stored choice.
const QString Section = QStringLiteral("TOborotSumForm");

QCheckBox *newCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

DateEdit *newDateEdit(QWidget *parent, const char *name, const QString &hint)
{
    auto *e = new DateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    // Qt shows this text in place of the minimum value. It is one space because an empty string
    // would switch the feature off.
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}

// The page must already have a layout, as the tree is added to it without a check; newPage
// provides one.
CheckTreeView *newTree(QWidget *page, const char *name, const QString &hint = QString())
{
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(name));
    t->setToolTip(hint);
    page->layout()->addWidget(t);
    return t;
}

QWidget *newPage(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    // A layout constructed with a widget installs itself there and belongs to it, so the pointer
    // need not be kept.
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

} // namespace

TOborotSumForm::TOborotSumForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("OborotSumForm"));
    setWindowTitle(QStringLiteral("Товарный отчет"));
    RepoManager->GroupName = QStringLiteral("Товарный отчет");
    PanelTop->hide();

    // The page "Общие".
    QWidget *common = newPage(PageControl, QStringLiteral("Общие"));
    // The grid gets its owner when it is added to the page's layout. The cast there relies on
    // newPage having made a QVBoxLayout.
    auto *grid = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(grid);
    EditMinDate = newDateEdit(common, "EditMinDate", QStringLiteral("Фильтр по минимальной дате расходных документов"));
    EditMaxDate = newDateEdit(common, "EditMaxDate", QStringLiteral("Фильтр по максимальной дате расходных документов"));
    grid->addWidget(EditMinDate, 0, 0);
    grid->addWidget(EditMaxDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("- диапазон дат"), common), 0, 2);
    EditFinance = new TzvComboEdit(common);
    EditFinance->setObjectName(QStringLiteral("EditFinance"));
    EditFinance->setToolTip(QStringLiteral("Источник финансирования"));
    grid->addWidget(EditFinance, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("- источник финансирования"), common), 1, 2);
    CheckTZSummary = newCheck(common, "CheckTZSummary", QStringLiteral("Выделить чеки ТЗ общей суммой"));
    CheckDetailTZ = newCheck(common, "CheckDetailTZ", QStringLiteral("Выделить чеки ТЗ общей суммой с детализацией по датам"));
    CheckTransferSummary = newCheck(common, "CheckTransferSummary", QStringLiteral("Выделить перебросы общей суммой"));
    CheckReturnSummary = newCheck(common, "CheckReturnSummary", QStringLiteral("Выделить возвраты общей суммой"));
    // Rows 0 and 1 are taken, so the four boxes fill rows 2 to 5 and row ends at 6. Stretching
    // that empty row, and the unused column 3, keeps the controls in the top left corner.
    int row = 2;
    for (QCheckBox *c : {CheckTZSummary, CheckDetailTZ, CheckTransferSummary, CheckReturnSummary})
        grid->addWidget(c, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);

    QWidget *storages = newPage(PageControl, QStringLiteral("Склады"));
    CheckSkladDivide = newCheck(storages, "CheckSkladDivide", QStringLiteral("Детализация по складам"));
    storages->layout()->addWidget(CheckSkladDivide);
    ListStorages = newTree(storages, "ListStorages");
    ListGoodsGroups = newTree(newPage(PageControl, QStringLiteral("Товарные группы (фильтр)")), "ListGoodsGroups");
    // The order is binding: the position here becomes the index in Reasons, which BuildQuery and
    // RepoNeedData use as plain numbers. A page inserted in the middle would shift the trees after
    // it to the wrong parameters.
    static const struct
    {
        const char *caption, *name;
    } reasonPages[] = {
        {"Детализация по основаниям (приходы)", "EditPrOsnov"},
        {"Детализация по основаниям (расходы)", "EditOsnov"},
        {"Детализация по основаниям и датам (приходы)", "EditOsnovDetailPR"},
        {"Детализация по основаниям и датам (расходы)", "EditOsnovDetailRS"},
        {"Детализация по контрагентам (приходы)", "EditOsnovDetailOrgPR"},
        {"Детализация по контрагентам (расходы)", "EditOsnovDetailOrgRS"},
        {"Раскрыть по датам основания приходов", "EditOsnovOnePR"},
        {"Раскрыть по датам основания расходов", "EditOsnovOne"},
    };
    QList<CheckTreeView *> reasonViews;
    for (const auto &p : reasonPages)
        reasonViews << newTree(newPage(PageControl, QString::fromUtf8(p.caption)), p.name);
    reasonViews.first()->setToolTip(QStringLiteral("Вывести приходы с данными основаниями отдельными строчками"));

    // The designed columns, then the rate columns of the enumeration as it stands now.
    static const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {
        {"NAME", "Параметр", 247},
        {"NAME_STORAGE", "Склад", 221},
        {"SUMMARY_OUT", "Общая сумма|В ценах продажи", 132},
        {"SUMMARY_SUP", "Общая сумма|В ценах закупки", 119},
        {"SUMMARY_MARGIN", "Общая сумма|Наценка", 114},
        {"SUMMARY_MARGIN_ADV", "Общая сумма|Надбавка /Скидка", 89},
        {"SUMMARY_NDS_OUT", "НДС|В ценах продажи", 100},
        {"SUMMARY_NDS_SUP", "НДС|В ценах закупки", 112},
    };
    int pos = 0;
    for (const auto &c : columns) {
        TzvColumn *col = AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
        // pos has already moved past the new column, so NAME (1) and NAME_STORAGE (2) keep the
        // default alignment and the money columns from SUMMARY_OUT (3) on are set to the right.
        if (pos > 2)
            col->SetAlignment(taRightJustify);
    }
    // Captures pos by reference, so the rate columns carry on numbering after the fixed ones.
    auto rateColumn = [&](const QString &field, int rate, const char *ending) {
        AddGridColumn(Grid, field, QStringLiteral("НДС ") + QString::number(rate) + QString::fromUtf8(ending), 80, pos++)
            ->SetAlignment(taRightJustify);
    };
    // The columns are made once, here, whereas BuildQuery asks for the rates again for each
    // statement. Field names must match the statement's: rate 10 gives SUMMARY_NDS10_OUT and
    // SUMMARY10_OUT.
    for (int r : ReportNDSRates()) {
        const QString n = QString::number(r);
        // A zero rate carries no tax, so its tax columns and its cost without tax are left out: it
        // gets four columns, any other rate nine.
        if (r != 0) {
            rateColumn(QStringLiteral("SUMMARY_NDS%1_OUT").arg(n), r, "%|Продажный");
            rateColumn(QStringLiteral("SUMMARY_NDS%1_SUP").arg(n), r, "%|Закупочный");
            rateColumn(QStringLiteral("SUMMARY_NDS%1_MARGIN").arg(n), r, "%|В бюджет");
        }
        rateColumn(QStringLiteral("SUMMARY%1_OUT").arg(n), r, "%|Стоимость итого|Продажная");
        rateColumn(QStringLiteral("SUMMARY%1_SUP").arg(n), r, "%|Стоимость итого|Закупочная");
        rateColumn(QStringLiteral("SUMMARY%1_MARGIN").arg(n), r, "%|Стоимость итого|Наценка");
        rateColumn(QStringLiteral("SUMMARY%1_MARGIN_ADV").arg(n), r, "%|Стоимость итого|Надбавка/скидка");
        if (r != 0) {
            rateColumn(QStringLiteral("SUMMARY%1_WONDS_SUP").arg(n), r, "%|Стоимость без НДС|Закупочная");
            rateColumn(QStringLiteral("SUMMARY%1_WONDS_OUT").arg(n), r, "%|Стоимость без НДС|Продажная");
        }
    }

    QAction *refresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    refresh->setToolTip(QStringLiteral("Открыть"));
    ActionPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TOborotSumForm::SpButtonPrintClick);
    ActionPrint->setObjectName(QStringLiteral("spButtonPrint"));
    ActionPrint->setToolTip(QStringLiteral("Печать"));

    // Creation steps: the finance binding and its stored ID, the stored controls, the trees.
    BindComboEditToElement(EditFinance, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSourceFinance"));
    TAppIniFile &ini = *GetAppIniFile();
    // finance() finds its element only after the binding above, so the stored ID is applied here
    // and not earlier. 0 means that no source was stored.
    if (const qint64 id = ini.ReadInt64(Section, QStringLiteral("EditFinance"), 0); id != 0)
        finance()->SetIDInt(id);
    ReadComponents(ini, storedControls());
    Storages = new TTreeViewHelperStorages(ListStorages);
    // Appends in page order, which keeps the index in Reasons equal to the position in
    // reasonPages.
    for (CheckTreeView *v : reasonViews)
        Reasons << new TTreeViewHelperDocReasons(v, true, true);
    GoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
    // trees() lists the helper members, so the storage, reason and goods-group helpers must have
    // been created by now. The list is generated first, and the stored state is then put onto it.
    for (TTreeViewHelper *t : trees()) {
        t->GenerateList();
        t->RestoreGrid();
        t->RestoreCheckedList();
        // Comes after the stored checks are restored, so the single current storage replaces them.
        // The disabled tree then keeps the user from choosing another.
        if (t == Storages && ini.UseOnlyCurrentStorage()) {
            Storages->SetSingleCheck(ini.CurrentStorage());
            ListStorages->setEnabled(false);
        }
    }
    auto *saver = new TzvFormSaver(this);
    saver->CheckMDI = true;
    InitFrame();
    PageControl->setCurrentIndex(1);
}

TOborotSumForm::~TOborotSumForm() = default;

// Yields null if the edit is bound to an element of another class. Callers use the result without
// a check, so the binding made in the constructor must stay in place.
TzvRefElement *TOborotSumForm::finance() const { return qobject_cast<TzvRefElement *>(GetRefElementBase(EditFinance, true)); }

// The element holds its ID as text. An empty or non-numeric text gives 0, which the rest of the
// form takes as no source chosen.
qint64 TOborotSumForm::FinanceID() const
{
    bool ok = false;
    const qint64 id = finance()->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Serves both reading in the constructor and writing in WriteSettings, so a control added here is
// restored as well as saved. EditFinance is absent because its ID is stored separately.
QList<QObject *> TOborotSumForm::storedControls() const
{
    return {EditMinDate, EditMaxDate, CheckTZSummary, CheckDetailTZ, CheckSkladDivide, CheckTransferSummary, CheckReturnSummary};
}

// The constructor restores the checks through this list and WriteSettings saves them through it,
// so a new tree must be added here to be remembered.
QList<TTreeViewHelper *> TOborotSumForm::trees() const
{
    QList<TTreeViewHelper *> r{Storages};
    for (TTreeViewHelperDocReasons *t : Reasons)
        r << t;
    r << GoodsGroups;
    return r;
}

TDBThread *TOborotSumForm::CreateThread()
{
    auto *t = new TDBThread(true, enUIB);
    // Replaces the engine given to the constructor, before the thread is handed to the caller.
    t->SetEngineType(enFibPlus);
    return t;
}

void TOborotSumForm::BuildQuery(TDBThread *Thread)
{
    // The period start no earlier than the user may see; the edit keeps the clamped date.
    EditMinDate->SetDate(ReportCorrectMinDateSeeDoc(EditMinDate->Date()));
    // Filled only after the start date has been clamped, so the statement and P_MIN_DATE get the
    // corrected date. The dates go both to the builder and, once it has run, to the thread as
    // parameters.
    TGoodsReportParams p;
    p.MinDate = EditMinDate->Date();
    p.MaxDate = EditMaxDate->Date();
    p.FinanceID = FinanceID();
    p.FinanceText = EditFinance->text();
    p.DetailStorages = CheckSkladDivide->isChecked();
    p.Transfers = CheckTransferSummary->isChecked();
    p.Returns = CheckReturnSummary->isChecked();
    p.Cash = CheckTZSummary->isChecked();
    p.CashByDays = CheckDetailTZ->isChecked();
    p.Storages = Storages;
    p.GoodsGroups = GoodsGroups;
    // Even indexes are receipts and odd ones issues, in pairs as on the pages: plain reasons,
    // reasons by date, counterparties, and reasons opened by date.
    p.ReasonsIn = Reasons[0];
    p.ReasonsOut = Reasons[1];
    p.ReasonDaysIn = Reasons[2];
    p.ReasonDaysOut = Reasons[3];
    p.OrgsIn = Reasons[4];
    p.OrgsOut = Reasons[5];
    p.DocsIn = Reasons[6];
    p.DocsOut = Reasons[7];
    p.NDSArr = ReportNDSRates();
    BuildGoodsReportBlock(*Thread, p);
    Thread->SetParam(QStringLiteral("P_MIN_DATE"), Variant::fromDateTime(p.MinDate));
    Thread->SetParam(QStringLiteral("P_MAX_DATE"), Variant::fromDateTime(p.MaxDate));
}

void TOborotSumForm::AfterShow(TDBThread *)
{
    // A failure in this finishing step is shown as a hint and goes no further, because the result
    // itself has already been obtained.
    try {
        MemDataSet *ds = ResultDataSet();
        // In Delphi-style masks the parts stand for positive, negative and zero numbers. The empty
        // second part makes negatives use the first, and the space shows zero as a blank.
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
        ds->First();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении товарного отчета"));
    }
}

void TOborotSumForm::SpButtonPrintClick()
{
    // Printing works on the result already obtained and runs no query of its own, so without one
    // the user gets a hint and nothing is printed.
    if (!IsShown()) {
        CreateHintE(QStringLiteral("Таблица не открыта!"));
        return;
    }
    RepoManager->SetDataSet(ResultDataSet());
    RepoManager->Execute(0);
}

void TOborotSumForm::RepoNeedData()
{
    // The variable names are a contract with the print form. Values are read from the controls at
    // the time of this call, so a filter changed after the query shows its new value, not the one
    // queried with.
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // One tree fills two variables, its checked IDs and their names, so both describe the same
    // choice.
    auto setTree = [&](const char *ids, const char *names, TTreeViewHelper *t) {
        set(ids, Variant(t->GetCheckedIDsAsString()));
        set(names, Variant(t->GetCheckedNamesAsString()));
    };
    set("VAR_MIN_DATE", Variant(EditMinDate->text()));
    set("VAR_MAX_DATE", Variant(EditMaxDate->text()));
    set("VAR_FINANCE", Variant(FinanceID() != 0 ? QString::number(FinanceID()) : QString()));
    set("VAR_FINANCE_NAME", Variant(EditFinance->text()));
    setTree("VAR_STORAGE_LIST", "VAR_STORAGE_NAME_LIST", Storages);
    set("VAR_TZ_SUMMARY", Variant(CheckTZSummary->isChecked()));
    set("VAR_TZ_DETAIL", Variant(CheckDetailTZ->isChecked()));
    set("VAR_DIVIDE_STORAGES", Variant(CheckSkladDivide->isChecked()));
    setTree("VAR_DOC_REASONS_SUP_LIST", "VAR_DOC_REASONS_SUP_NAME_LIST", Reasons[0]);
    setTree("VAR_DOC_REASONS_OUT_LIST", "VAR_DOC_REASONS_OUT_NAME_LIST", Reasons[1]);
    // The indexes do not run in line order here: the ONE variables belong to the last two trees, 6
    // and 7, and the DETAIL ones below to 2 to 5.
    setTree("VAR_DOC_REASONS_ONE_SUP_LIST", "VAR_DOC_REASONS_ONE_SUP_NAME_LIST", Reasons[6]);
    setTree("VAR_DOC_REASONS_ONE_OUT_LIST", "VAR_DOC_REASONS_ONE_OUT_NAME_LIST", Reasons[7]);
    setTree("VAR_DOC_REASONS_DETAIL_SUP_LIST", "VAR_DOC_REASONS_DETAIL_SUP_NAME_LIST", Reasons[2]);
    setTree("VAR_DOC_REASONS_DETAIL_OUT_LIST", "VAR_DOC_REASONS_DETAIL_OUT_NAME_LIST", Reasons[3]);
    setTree("VAR_DOC_REASONS_DETAIL_ORG_SUP_LIST", "VAR_DOC_REASONS_DETAIL_ORG_SUP_NAME_LIST", Reasons[4]);
    setTree("VAR_DOC_REASONS_DETAIL_ORG_OUT_LIST", "VAR_DOC_REASONS_DETAIL_ORG_OUT_NAME_LIST", Reasons[5]);
    setTree("VAR_DOC_REASONS_DETAIL_GOODS_GROUPS_LIST", "VAR_DOC_REASONS_DETAIL_GOODS_GROUPS_NAME_LIST", GoodsGroups);
    PageControl->setCurrentIndex(1);
}

void TOborotSumForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // With no source chosen this writes 0, which clears an earlier choice and which the
    // constructor reads back as none.
    ini.WriteInt64(Section, QStringLiteral("EditFinance"), FinanceID());
    Writecomponents(ini, storedControls());
    for (TTreeViewHelper *t : trees())
        t->SaveCheckedList();
}
