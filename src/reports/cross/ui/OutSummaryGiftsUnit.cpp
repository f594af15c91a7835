/*
 * Gathers the filters and detail options for a report on retail gifts, runs it and shows totals
 * under the result. The constructor builds the controls and calls InitFrame(); ReadSettings()
 * binds the reference elements, creates the tree helpers and sets the starting period.
 * BuildQuery() passes the snapshot made by Query() to the SQL builder, and AfterShow() computes
 * the totals from the rows returned. ScriptVars() and RepoNeedData() offer the same selections to
 * scripts and print templates under their own variable names. The split boxes and their ini keys
 * are paired once, in splits(), for both loading and saving.
 */
#include "OutSummaryGiftsUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Source of the current date for the default period. It is static and replaceable, so a fixed date
// can be put in for all instances of the form.
std::function<DateTime()> TOutSummaryGiftsForm::Today = [] { return dt::Date(); };

namespace {

// ID 0 stands for an element that is not bound, so the callers need no null check of their own.
qint64 giftElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

// Returns a function that builds the SQL condition from the checked nodes, or an empty one when
// there is nothing to filter by. UnlessAll makes a fully checked tree count as no filter. The
// function keeps the bare helper pointer and must not be called once the helper is gone.
std::function<QString(const QString &, TIDArray &)> giftTree(TTreeViewHelper *t, bool UnlessAll)
{
    if (!t || !t->HasChecked() || (UnlessAll && t->CheckedAll()))
        return {};
    return [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
}

// Gives the checked nodes as one text value, names or IDs depending on the flag. A helper that has
// not been created gives an empty text, so the variables can be filled at any time.
Variant giftChecked(TTreeViewHelper *t, bool Names)
{
    return Variant(t ? (Names ? t->GetCheckedNamesAsString() : t->GetCheckedIDsAsString()) : QString());
}

} // namespace

// Creates the totals panel, filter tabs, grid columns and toolbar before InitFrame(), since
// ReadSettings() works on these widgets through the member pointers.
TOutSummaryGiftsForm::TOutSummaryGiftsForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("OutSummaryGiftsForm"));
    setWindowTitle(QStringLiteral("Отчет по подаркам в рознице"));
    RepoManager->GroupName = QStringLiteral("ОтчетПоПодаркамВРознице");
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));

    auto *panelSum = new TPanel(TabData);
    panelSum->setObjectName(QStringLiteral("PanelSum"));
    auto *sums = new QGridLayout(panelSum);
    const struct
    {
        QLabel **label;
        const char *name, *caption;
    } totals[] = {{&LabSummarySup, "LabSummarySup", "Итого в стоимости закупки:"},
                  {&LabSummaryOut, "LabSummaryOut", "Итого в стоимости продажи:"},
                  {&LabMargin, "LabMargin", "Наценка:"},
                  {&LabCompensation, "LabCompensation", "Итого компенсация:"},
                  {&LabSummaryFull, "LabSummaryFull", "Итого в стоимости продажи с компенсацией:"},
                  {&LabMarginFull, "LabMarginFull", "Наценка с компенсацией:"}};
    // Fills the panel column by column, three totals in each, with a caption cell and a value cell
    // side by side. For n = 4 the row is 4 % 3 = 1, the caption goes in column (4 / 3) * 2 = 2 and
    // the value in column 3.
    int n = 0;
    for (const auto &t : totals) {
        *t.label = new QLabel(panelSum);
        (*t.label)->setObjectName(QString::fromLatin1(t.name));
        sums->addWidget(new QLabel(QString::fromUtf8(t.caption), panelSum), n % 3, (n / 3) * 2);
        sums->addWidget(*t.label, n % 3, (n / 3) * 2 + 1);
        ++n;
    }
    // Relies on the base form having given TabData a layout already.
    TabData->layout()->addWidget(panelSum);

    // ---- "Общие"
    auto *common = new QWidget(Pager);
    auto *form = new QFormLayout(common);
    EditMinData = new DateEdit(common);
    EditMinData->setObjectName(QStringLiteral("EditMinData"));
    EditMaxData = new DateEdit(common);
    EditMaxData->setObjectName(QStringLiteral("EditMaxData"));
    auto *period = new QHBoxLayout;
    period->addWidget(EditMinData);
    period->addWidget(EditMaxData);
    period->addStretch(1);
    form->addRow(QStringLiteral("- период документов "), period);
    EditSupplier = new TzvComboEdit(common);
    EditSupplier->setObjectName(QStringLiteral("EditSupplier"));
    form->addRow(QStringLiteral("- поставщик"), EditSupplier);
    // The table couples each member with its name and caption, so one loop creates all the boxes.
    // Unlike the object names, the ini keys are kept in splits(), and a new box has to be added
    // there as well to be saved.
    const struct
    {
        QCheckBox **box;
        const char *name, *caption;
    } boxes[] = {{&EditDetailCena, "EditDetailCena", "Разделять по ценам продажи"},
                 {&EditDetailCenaIn, "EditDetailCenaIn", "Разделять по ценам закупки"},
                 {&EditDetailSklad, "EditDetailSklad", "Разделять по складам"},
                 {&EditDetailPost, "EditDetailPost", "Разделять по поставщикам"},
                 {&EditDetailOsnov, "EditDetailOsnov", "Разделять по основаниям"},
                 {&EditDetailUsers, "EditDetailUsers", "Разделять по пользователям"},
                 {&EditDetailFull, "EditDetailFull", "Полная максимальная детализация"}};
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QString::fromUtf8(b.caption), common);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        form->addRow(*b.box);
    }
    connect(EditDetailFull, &QCheckBox::toggled, this, &TOutSummaryGiftsForm::EditDetailFullClick);
    Pager->addTab(common, QStringLiteral("Общие"));
    const struct
    {
        CheckTreeView **tree;
        const char *name, *caption;
    } trees[] = {{&ListStorages, "ListStorages", "Склады"},
                 {&ListParentOrgs, "ListParentOrgs", "Головные предприятия"},
                 {&ListDocReasons, "ListDocReasons", "Основания"},
                 {&ListUsers, "ListUsers", "Пользователи"}};
    for (const auto &t : trees) {
        auto *page = new QWidget(Pager);
        auto *l = new QVBoxLayout(page);
        // Compares the address of the member and not its value, because the tree itself is created
        // only below. Only the storages tab gets a combo edit above its tree.
        if (t.tree == &ListStorages) {
            EditStorage = new TzvComboEdit(page);
            EditStorage->setObjectName(QStringLiteral("EditStorage"));
            l->addWidget(EditStorage);
        }
        *t.tree = new CheckTreeView(page);
        (*t.tree)->setObjectName(QString::fromLatin1(t.name));
        l->addWidget(*t.tree);
        Pager->addTab(page, QString::fromUtf8(t.caption));
    }

    // ---- the grid
    static const struct
    {
        const char *field, *title;
        int width, alignment;
    } columns[] = {{"NAME_GIFT", "Подарочный товар|Наименование", 224, taLeftJustify},
                   {"CODE_GIFT", "Подарочный товар|Симв.код", 53, taLeftJustify},
                   {"NAME_PARENT", "Базовый товар|Наименование", 206, taLeftJustify},
                   {"CODE_PARENT", "Базовый товар|Симв.Код", 71, taLeftJustify},
                   {"NAME_STORAGE", "Склад /Торговая точка", 134, taLeftJustify},
                   {"QUANTITY_DBL", "Количество", 70, taCenter},
                   {"PRICE_OUT", "Цена|Продажи", 71, taRightJustify},
                   {"PRICE_SUP", "Цена|Закупки", 70, taRightJustify},
                   {"SUMMARY_OUT", "На сумму|В стоимости продажи", 84, taRightJustify},
                   {"SUMMARY_SUP", "На сумму|В стоимости закупки", 93, taRightJustify},
                   {"SUMMARY_MARGIN", "На сумму|Наценка", 74, taRightJustify},
                   {"PERCENT", "На сумму|% наценки", 53, taCenter},
                   {"SUMMARY_COMPENSATION", "Компенсация|Сумма компенсации", 79, taRightJustify},
                   {"SUMMARY_FULL", "Компенсация|Сумма итого", 93, taRightJustify},
                   {"SUMMARY_FULL_MARGIN", "Компенсация|Наценка итого", 84, taRightJustify},
                   {"FULL_PERCENT", "Компенсация|% наценки итого", 63, taCenter},
                   {"NAME_USER", "Пользователь", 91, taLeftJustify},
                   {"NAME_SUPPLIER", "Поставщик", 89, taLeftJustify},
                   {"NAME_DOC_REASON", "Основание", 120, taLeftJustify}};
    // Titles are Cyrillic and need fromUtf8(); the field names are ASCII and must match the fields
    // of the result set.
    for (const auto &c : columns)
        AddGridColumnAligned(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, -1, c.alignment);
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть данные"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать"));
    ToolButtonScripts = new QToolButton(ToolBar);
    ToolButtonScripts->setObjectName(QStringLiteral("ToolButtonScripts"));
    ToolButtonScripts->setText(QStringLiteral("Скрипты автоматизации"));
    ToolButtonScripts->setMenu(PMExport);
    // In this mode the arrow opens the export menu, while a click on the button itself emits
    // clicked() and goes to the handler connected below.
    ToolButtonScripts->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButtonScripts, &QToolButton::clicked, this, &TReportForm::ToolButtonScriptsClick);
    ToolBar->addWidget(ToolButtonScripts);
    // A separate menu item that only triggers ActionDvigNN, so the work is done in one place. As a
    // distinct action it does not share the enabled state of the other.
    NdvigNN = PMGrid->addAction(QStringLiteral("Движение"), ActionDvigNN, &QAction::trigger);
    NdvigNN->setObjectName(QStringLiteral("NdvigNN"));
    NdvigNN->setToolTip(QStringLiteral("Движение по товарному коду"));
    InitFrame();
    // Copies the enabled state after InitFrame(), so that a change made to ActionDvigNN during
    // that call is picked up.
    NdvigNN->setEnabled(ActionDvigNN->isEnabled());
}

TOutSummaryGiftsForm::~TOutSummaryGiftsForm() = default;

// Pairs every split box with its ini key. The keys differ from the object names, as
// "detaileachnakl" for EditDetailFull shows, and changing one loses the setting stored under it.
QList<QPair<QString, QCheckBox *>> TOutSummaryGiftsForm::splits() const
{
    return {{QStringLiteral("detaileachnakl"), EditDetailFull}, {QStringLiteral("detailcena"), EditDetailCena},
            {QStringLiteral("detailcenain"), EditDetailCenaIn}, {QStringLiteral("detailsklad"), EditDetailSklad},
            {QStringLiteral("detailpost"), EditDetailPost},     {QStringLiteral("detailosnov"), EditDetailOsnov},
            {QStringLiteral("detailusers"), EditDetailUsers}};
}

// Full detail locks the six single splits, since it stands above them. They are only disabled, not
// cleared, so the earlier choice is back when full detail is switched off; until then Query()
// still passes their checks along with DetailFull.
void TOutSummaryGiftsForm::EditDetailFullClick()
{
    for (QCheckBox *b : {EditDetailCena, EditDetailCenaIn, EditDetailSklad, EditDetailPost, EditDetailOsnov, EditDetailUsers})
        b->setEnabled(!EditDetailFull->isChecked());
}

// Binds the reference elements and creates the tree helpers, then loads the split boxes and sets
// the period. Dates and checked nodes are not taken from the ini file here, so each session starts
// with the default period.
void TOutSummaryGiftsForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    FStorage = BindComboEditToElement(EditStorage, orgs, QStringLiteral("FilterIsStorage"), [this](QObject *) {
        // Both pointers are null while the binding is being made, as the element is assigned on
        // return and the helper is created below. A call that early is ignored.
        if (FStorage && FStorages)
            FStorage->SynchronizeTo(ListStorages);
    });
    FStorages = new TTreeViewHelperStorages(ListStorages);
    FStorages->GenerateList();
    FStorages->RestoreGrid();
    // Connected after the list is filled, so building the tree does not touch the edit. Together
    // with the handler above it keeps tree and edit in step both ways.
    connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { FStorages->SynchronizeTo(EditStorage); });
    if (ini.UseOnlyCurrentStorage()) {
        EditStorage->setEnabled(false);
        ListStorages->setEnabled(false);
    }
    FSupplier = BindComboEditToElement(EditSupplier, orgs, QStringLiteral("FilterIsInOrgsOrStorage"));
    FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
    FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
    FUsers = new TTreeViewHelperDBUsers(ListUsers);
    for (TTreeViewHelper *t : {FParentOrgs, FDocReasons, FUsers}) {
        // Has to precede GenerateList(), so that the list is built with this option on.
        t->UseNull = true;
        t->GenerateList();
    }
    for (const auto &s : splits())
        s.second->setChecked(ini.ReadBool(SettingsSection(), s.first, false));
    // Called directly because toggled() fires only when a state really changes; this way the
    // single splits match the box whatever was loaded.
    EditDetailFullClick();
    int y, m, d;
    // The default period runs from the first day of the current month to today: on 17 March it is
    // 1 to 17 March, and on the first of a month both dates are the same.
    dt::DecodeDate(Today(), y, m, d);
    EditMinData->SetDate(dt::EncodeDate(y, m, 1));
    EditMaxData->SetDate(Today());
}

void TOutSummaryGiftsForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(SettingsSection(), QStringLiteral("defaultPMExportIndex"), GetDefaultMenuItemIndex(PMExport, true));
    for (const auto &s : splits())
        ini.WriteBool(SettingsSection(), s.first, s.second->isChecked());
}

// Takes a snapshot of the controls for the SQL builder. Dates, IDs, texts and flags are copied,
// whereas the four tree filters are functions evaluated when they are called.
TOutSummaryGiftsQuery TOutSummaryGiftsForm::Query() const
{
    TOutSummaryGiftsQuery q;
    q.MinDate = EditMinData->Date();
    q.MaxDate = EditMaxData->Date();
    q.SupplierID = giftElementID(FSupplier);
    q.SupplierText = EditSupplier->text();
    q.StorageID = giftElementID(FStorage);
    q.StorageText = EditStorage->text();
    // A fully checked tree of storages or users adds no condition, but for parent organisations
    // and document reasons it still does, because they pass false.
    q.Storages = giftTree(FStorages, true);
    q.ParentOrgs = giftTree(FParentOrgs, false);
    q.DocReasons = giftTree(FDocReasons, false);
    q.Users = giftTree(FUsers, true);
    q.DetailFull = EditDetailFull->isChecked();
    q.DetailCena = EditDetailCena->isChecked();
    q.DetailCenaIn = EditDetailCenaIn->isChecked();
    q.DetailSklad = EditDetailSklad->isChecked();
    q.DetailPost = EditDetailPost->isChecked();
    q.DetailOsnov = EditDetailOsnov->isChecked();
    q.DetailUsers = EditDetailUsers->isChecked();
    return q;
}

// Reads widgets through Query(), so it has to run on the GUI thread.
void TOutSummaryGiftsForm::BuildQuery(TDBThread *Thread) { BuildOutSummaryGiftsSQL(Query(), *Thread); }

// Fills the totals panel from the whole result set and sets the number formats. With purchase 800,
// sale 1000 and compensation 100 the mark-up is 200, the full sale 1100 and the full mark-up 300.
// The percentages come ready from OutSummaryGiftsTotals().
void TOutSummaryGiftsForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    const TOutSummaryGiftsTotals t = OutSummaryGiftsTotals(*ds);
    const QString money = QStringLiteral(",0.00");
    auto percent = [](double p) { return QStringLiteral(" (") + FormatFloat(QStringLiteral("0.#"), p) + QStringLiteral("%)"); };
    LabSummarySup->setText(FormatCurr(money, t.Purchase));
    LabSummaryOut->setText(FormatCurr(money, t.Sale));
    LabMargin->setText(FormatCurr(money, t.Sale - t.Purchase) + percent(t.Percent));
    LabCompensation->setText(FormatCurr(money, t.Compensation));
    LabSummaryFull->setText(FormatCurr(money, t.Sale + t.Compensation));
    LabMarginFull->setText(FormatCurr(money, t.Sale + t.Compensation - t.Purchase) + percent(t.FullPercent));
    // The masks pick fields by name: SUMMARY_OUT and PRICE_SUP match the first call, FULL_PERCENT
    // the second. None of the grid's fields matches both, so the order of the calls does not
    // matter for them.
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
}

// Values for the automation scripts, read from the controls at the time of the call. Scripts look
// them up by these names, which differ from the print names in RepoNeedData(): VarMinDate here is
// VARMINDATA there.
QList<QPair<QString, Variant>> TOutSummaryGiftsForm::ScriptVars() const
{
    return {{QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinData->Date())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxData->Date())},
            {QStringLiteral("VarUserIDList"), giftChecked(FUsers, false)},
            {QStringLiteral("VarUserNameList"), giftChecked(FUsers, true)},
            {QStringLiteral("VARSTORAGELIST"), giftChecked(FStorages, false)}};
}

// Supplies the print templates with the period, the detail flags and the selections, mostly as a
// pair of IDs and names so that a template can show readable text. The names are a contract with
// the templates, odd spellings included.
void TOutSummaryGiftsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VARMINDATA", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATA", Variant::fromDateTime(EditMaxData->Date()));
    set("VARDETAILFULL", Variant(EditDetailFull->isChecked()));
    set("VARDETAILPRICES", Variant(EditDetailCena->isChecked()));
    set("VARDETAILPRICESIN", Variant(EditDetailCenaIn->isChecked()));
    set("VARDETAILUSERS", Variant(EditDetailUsers->isChecked()));
    set("VARDETAILSTORAGES", Variant(EditDetailSklad->isChecked()));
    set("VARDETAILSUPPLIERS", Variant(EditDetailPost->isChecked()));
    set("VARDETAILREASONS", Variant(EditDetailOsnov->isChecked()));
    set("VARSTORAGELIST", giftChecked(FStorages, false));
    set("VARSTORAGENAMELIST", giftChecked(FStorages, true));
    set("VARSUPPLIER", Variant(giftElementID(FSupplier)));
    set("VARSUPPLIERNAME", Variant(EditSupplier->text()));
    set("VARUSERLIST", giftChecked(FUsers, false));
    set("VARUSERNAMELIST", giftChecked(FUsers, true));
    set("VARDOCREASONLIST", giftChecked(FDocReasons, false));
    set("VARDOCREASONNAMELIST", giftChecked(FDocReasons, true));
    set("VARParentOrgList", giftChecked(FParentOrgs, false));
    set("VARParentORgNameList", giftChecked(FParentOrgs, true));
}
