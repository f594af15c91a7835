/*
 * Builds the summary turnover window and drives one report run from it. The constructor lays out
 * the filter pages, the main grid and the totals grid, then loads the lists and saved settings. A
 * run goes through CreateThread, which lends the job the totals dataset, and BuildQuery, which
 * hands the filters from TurnoverParams to the statement builder; AfterShow then formats the
 * result, reconnects the totals grid and applies the chosen order. One flag, FBySuppliers,
 * switches captions, columns and settings between the storage and supplier modes. Printing copies
 * the result and the filter values to the report manager.
 */
#include "OborotSummaryStoragesUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "OborotSummaryStoragesThread.h"
#include "RefElement.h"
#include "ReportDataModule.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "TurnoverByStoragesBlock.h"
#include "TurnoverWindowParts.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Deducing T lets the caller keep the concrete widget type, so a control can be created, named and
// stored in its typed member in one expression. Without a hint the tooltip is set to an empty
// string.
template <class T>
T *named(T *w, const char *name, const QString &hint = QString())
{
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTip(hint);
    return w;
}

} // namespace

// Creation with a parent alone gives the by-storages mode; the supplier mode is reachable only
// through the protected constructor.
TOborotSummaryStoragesForm::TOborotSummaryStoragesForm(QWidget *parent) : TOborotSummaryStoragesForm(parent, false) {}

// FBySuppliers is set before build() runs, and build() depends on it throughout. Virtual calls
// made from build() resolve to this class or its bases, not to a subclass, because the subclass
// part does not exist yet; that is why the mode comes in as a constructor argument.
TOborotSummaryStoragesForm::TOborotSummaryStoragesForm(QWidget *parent, bool BySuppliers) : TReportForm(parent), FBySuppliers(BySuppliers)
{
    build();
}

void TOborotSummaryStoragesForm::build()
{
    const bool bySup = FBySuppliers;
    const QString kSummaryStoragesSection = SettingsSection();
    // Must precede the settings read further down, where this height is the default for a window
    // with no saved SUMMARY_HEIGHT: 272 by suppliers, 150 by storages.
    if (bySup)
        FDesignedSummaryHeight = 272;
    setObjectName(bySup ? QStringLiteral("OborotSummarySuppliersForm") : QStringLiteral("OborotSummaryStoragesForm"));
    setWindowTitle(bySup ? QStringLiteral("Суммарная оборотная ведомость товаров по поставщикам")
                         : QStringLiteral("Суммарная оборотная ведомость товаров по складам"));
    setMinimumSize(600, 400);
    RepoManager->GroupName = QStringLiteral("СуммарнаяОборотнаяВедомостьТоваровПоСкладам");
    PanelTop->hide();
    CDS_SUMMARY = std::make_unique<MemDataSet>();
    CDS_SUMMARY->Name = QStringLiteral("CDS_SUMMARY");
    CDSRepo = std::make_unique<MemDataSet>();
    DSSummary = new DataSource(this);

    // The totals grid behind a splitter under the main grid.
    auto *split = new QSplitter(Qt::Vertical, TabData);
    split->setObjectName(QStringLiteral("Splitter"));
    // The splitter takes the main grid's place in the layout while the grid is still there. Moving
    // the grid into the splitter first would remove it from the layout, and replaceWidget would
    // find nothing to replace.
    TabData->layout()->replaceWidget(Grid, split);
    split->addWidget(Grid);
    GridSummary = named(new TzvDBGrid(split), "GridSummary");
    GridSummary->SetDataSource(DSSummary);
    split->addWidget(GridSummary);
    // The colouring callback keeps this raw pointer, so CDS_SUMMARY has to be refilled in place;
    // putting a new object into the unique_ptr would leave the grid with a dangling pointer.
    ColourTurnoverTotals(GridSummary, CDS_SUMMARY.get());

    // "Общие".
    QWidget *common = TurnoverPage(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    // The cast relies on TurnoverPage giving every page a QVBoxLayout. The expanding spacer added
    // next pushes the rows of controls to the top of the page.
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    common->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    int row = 0;
    // Puts one filter on one grid row: control in column 0, optional second control in column 1,
    // label in column 2. The row number moves on only in the last statement, so all three share
    // it; the two dates and their label take row 0 and the sort box row 1.
    auto line = [&](QWidget *w, const QString &label, QWidget *w2 = nullptr) {
        g->addWidget(w, row, 0);
        if (w2)
            g->addWidget(w2, row, 1);
        g->addWidget(new QLabel(label, common), row++, 2);
    };
    EditMinDate = named(new DateEdit(common), "EditMinDate");
    EditMaxDate = named(new DateEdit(common), "EditMaxDate");
    line(EditMinDate, QStringLiteral("- диапазон дат"), EditMaxDate);
    EditOrder = named(new QComboBox(common), "EditOrder", QStringLiteral("Способ сортировки"));
    EditOrder->addItems({QStringLiteral("Номер"), bySup ? QStringLiteral("Наименование поставщика") : QStringLiteral("Наименование склада"),
                         QStringLiteral("Остаток начальный (-)"),
                         QStringLiteral("Остаток конечный(-)"), QStringLiteral("Приход (-)"), QStringLiteral("Расходы (-)")});
    line(EditOrder, QStringLiteral("- сортировка"));
    // Created in both modes so that the signal connection and TurnoverParams have a valid pointer.
    // By suppliers it gets no place in the layout and is hidden, otherwise it would float over the
    // page's corner.
    CheckDetail = named(new QComboBox(common), "CheckDetail");
    CheckDetail->addItems({QStringLiteral("Склады"), QStringLiteral("Склады и поставщики")});
    if (bySup)
        CheckDetail->hide();
    else
        line(CheckDetail, QStringLiteral("- детализация"));
    CheckNotSuspendCleanData = named(new QCheckBox(bySup ? QStringLiteral("Не отображать поставщиков с пустыми данными")
                                                         : QStringLiteral("Не отображать склады с пустыми данными"),
                                                   common),
                                     "CheckNotSuspendCleanData");
    // Spans the three columns used by the other rows, since its caption is part of the check box
    // itself.
    g->addWidget(CheckNotSuspendCleanData, row++, 0, 1, 3);
    EditFinance = named(new TzvComboEdit(common), "EditFinance");
    line(EditFinance, QStringLiteral("- источник финансирования"));
    EditStatus = named(new QComboBox(common), "EditStatus");
    EditStatus->addItems({QStringLiteral("Все накладные"), QStringLiteral("Только отгруженные"), QStringLiteral("Только не отгруженные")});
    line(EditStatus, QStringLiteral("- cтатус отгрузки"));
    EditFiltNDS = named(new QLineEdit(common), "EditFiltNDS");
    line(EditFiltNDS, QStringLiteral("-НДС фактический"));
    EditFiltNDSIn = named(new QLineEdit(common), "EditFiltNDSIn");
    line(EditFiltNDSIn, QStringLiteral("-НДС закупочный"));
    EditFiltNDSOut = named(new QLineEdit(common), "EditFiltNDSOut");
    line(EditFiltNDSOut, QStringLiteral("-НДС продажи"));
    // Column 3 holds nothing and takes the spare width, which keeps the controls and labels
    // together on the left.
    g->setColumnStretch(3, 1);

    QWidget *storages = TurnoverPage(PageControl, QStringLiteral("Склады"));
    EditStorage = named(new TzvComboEdit(storages), "EditStorage", QStringLiteral("Склад"));
    storages->layout()->addWidget(EditStorage);
    CheckTreeView *listStorages = TurnoverTree(storages, "ListStorages");
    CheckTreeView *listParents = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    CheckTreeView *listStorageGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Группы складов")), "ListStorageGroups");
    QWidget *suppliers = TurnoverPage(PageControl, QStringLiteral("Поставщики"));
    EditSupplier = named(new TzvComboEdit(suppliers), "EditSupplier", QStringLiteral("Фильтрация по поставщику отпущенного товара"));
    suppliers->layout()->addWidget(EditSupplier);
    CheckTreeView *listSuppliers = TurnoverTree(suppliers, "ListSuppliers");
    CheckTreeView *listOrgGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Группы поставщиков")), "ListOrgGroups");
    CheckTreeView *listReasons = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Доп.основания - расход")), "ListDocReasons");
    listReasons->setToolTip(QStringLiteral("Список оснований"));
    CheckTreeView *listGoodsGroups = TurnoverTree(TurnoverPage(PageControl, QStringLiteral("Фильтры (товарные группы)")), "ListGoodsGroups");
    QWidget *codes = TurnoverPage(PageControl, QStringLiteral("Фильтры по кодам"));

    // Main grid: storage, name and supplier, then the section bands; totals grid columns.
    static const struct
    {
        // The field is the prefix of the result columns of a section, and the title is the top
        // band of its header. The suffix lists below complete both: BAL1 with _SUMMARY_OUT gives
        // the column BAL1_SUMMARY_OUT.
        const char *field, *title;
    } sections[] = {{"BAL1", "Остаток входящий"},  {"BAL2", "Остаток исходящий"},  {"IN_ALL", "Приходы итого"},
                    {"IN", "Первичные приходы"}, {"IN_TR", "Приходы-перебросы"}, {"IN_RET", "Приходы-возвраты"},
                    {"OUT_ALL", "Расходы итого"},  {"OUT", "Расходы внешние"},   {"OUT_TR", "Расходы-перебросы"},
                    {"OUT_RET", "Расходы-возвраты"}, {"OUT_ADV", "Расходы (дополнительно)"}};
    // Running position shared by all the column loops. By storages it ends at 36 (3 leading
    // columns and 11 sections of 3); by suppliers at 100 (2 leading, 11 sections of 8, and 2
    // surcharge columns for each of the 5 issue sections).
    int pos = 0;
    if (bySup) {
        AddGridColumn(Grid, QStringLiteral("ID"), QStringLiteral("№"), 60, pos++)->SetAlignment(taCenter);
        AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование поставщика"), 200, pos++);
    } else {
        AddGridColumn(Grid, QStringLiteral("ID"), QStringLiteral("№ склада"), 60, pos++);
        AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование склада"), 200, pos++);
        AddGridColumn(Grid, QStringLiteral("NAME_SUPPLIER"), QStringLiteral("Поставщик"), 150, pos++);
    }
    // By suppliers every column of a section; the issue sections add the surcharge.
    static const std::pair<const char *, const char *> fullColumns[] = {
        {"_SUMMARY_OUT", "|В ценах продажи"},      {"_SUMMARY_SUP", "|В ценах закупки"},   {"_SUMMARY_MARGIN", "|Наценка|Сумма"},
        {"_PERCENT_MARGIN", "|Наценка|%"},         {"_SUMMARY_IN", "|В учетных ценах"},    {"_SUMMARY_NDS_OUT", "|НДС|В ценах продажи"},
        {"_SUMMARY_NDS_SUP", "|НДС|В ценах закупки"}, {"_SUMMARY_NDS_IN", "|НДС|В учетных ценах"}};
    for (const auto &s : sections) {
        const QString t = QString::fromUtf8(s.title), f = QString::fromLatin1(s.field);
        if (bySup) {
            for (const auto &[suffix, title] : fullColumns) {
                TzvColumn *c = AddGridColumn(Grid, f + QLatin1String(suffix), t + QString::fromUtf8(title), 100, pos++);
                c->SetAlignment(QByteArray(suffix).startsWith("_PERCENT") ? taCenter : taRightJustify);
            }
            // The prefix test catches OUT_ALL, OUT, OUT_TR, OUT_RET and OUT_ADV, the sections that
            // have a surcharge in the result.
            if (f.startsWith(QLatin1String("OUT"))) {
                const bool dash = f == QLatin1String("OUT_RET") || f == QLatin1String("OUT_ADV");
                // Both surcharge columns are built from the same band text, so the sum and the
                // percentage stand under one common heading.
                const QString band = t + (dash ? QStringLiteral("|Надбавка-скидка") : QStringLiteral("|Надбавка/скидка"));
                AddGridColumn(Grid, f + QStringLiteral("_SUMMARY_SURCHARGE"), band + QStringLiteral("|Сумма"), 100, pos++)
                    ->SetAlignment(taRightJustify);
                AddGridColumn(Grid, f + QStringLiteral("_PERCENT_SURCHARGE"), band + QStringLiteral("|%"), 100, pos++)->SetAlignment(taCenter);
            }
            // The supplier mode has its full set by now; falling through would add the three price
            // columns a second time.
            continue;
        }
        for (const auto &[suffix, title] : {std::pair{"_SUMMARY_OUT", "|В ценах продажи"}, std::pair{"_SUMMARY_SUP", "|В ценах закупки"},
                                            std::pair{"_SUMMARY_IN", "|В учетных ценах"}})
            AddGridColumn(Grid, f + QLatin1String(suffix), t + QString::fromUtf8(title), 100, pos++)->SetAlignment(taRightJustify);
    }
    static const struct
    {
        const char *field, *title;
    } totals[] = {{"NAME", "Параметр"},
                  {"SUMMARY_OUT", "В ценах продажи"},
                  {"SUMMARY_SUP", "В ценах закупки"},
                  {"SUMMARY_MARGIN", "Наценка|Сумма"},
                  {"PERCENT_MARGIN", "Наценка|%"},
                  {"SUMMARY_IN", "В учетных ценах"},
                  {"SUMMARY_NDS_OUT", "НДС|В ценах продажи"},
                  {"SUMMARY_NDS_SUP", "НДС|В ценах закупки"},
                  {"SUMMARY_NDS_IN", "НДС|В учетных ценах"},
                  {"OUT_SUMMARY_SURCHARGE", "Надбавка/скидка в расходах|Сумма"},
                  {"OUT_PERCENT_SURCHARGE", "Надбавка/скидка в расходах|%"},
                  {"SUMMARY_OUT1", "Надбавка/скидка в расходах|Сумма без скидки"}};
    pos = 0;
    for (const auto &t : totals) {
        // This column belongs to the supplier mode only. The skip comes before pos is used or
        // raised, so the numbering keeps no gap.
        if (!bySup && QLatin1String(t.field) == QLatin1String("SUMMARY_OUT1"))
            continue;
        TzvColumn *c = AddGridColumn(GridSummary, QString::fromLatin1(t.field), QString::fromUtf8(t.title), pos == 0 ? 200 : 100, pos);
        // The column was created with the old value of pos, and it is raised here. Position 0 is
        // the row caption, which keeps its default alignment while the figures go to the right.
        if (pos++ > 0)
            c->SetAlignment(taRightJustify);
    }

    QAction *refresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    refresh->setToolTip(QStringLiteral("Открыть / Обновить"));
    ActionPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TOborotSummaryStoragesForm::SpButtonPrintClick);
    ActionPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    ActionPrint->setToolTip(QStringLiteral("Печать"));

    auto *saver = new TzvFormSaver(this);
    saver->CheckMDI = true;

    // From here on the code reads lists and settings. An Exception is shown as a hint and the
    // window still opens, but the statements after the failing one are skipped, so a tree helper
    // may remain null and a control may keep its initial value.
    try {
        // The pickers can be bound before the tree helpers exist, because the callbacks look the
        // helper up when they fire and do nothing if there is none.
        BindTurnoverPicker(EditSupplier, listSuppliers, QStringLiteral("FilterInOrgs"));
        BindTurnoverPicker(EditStorage, listStorages, QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditFinance, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSourceFinance"));
        TAppIniFile &ini = *GetAppIniFile();
        // A saved height below 100 is raised to 100, so the totals grid cannot come back squeezed
        // to nothing: 40 becomes 100, while 180 stays 180.
        const int h = qMax(100, ini.ReadInteger(kSummaryStoragesSection, QStringLiteral("SUMMARY_HEIGHT"), FDesignedSummaryHeight));
        split->setSizes({400, h});

        Storages = new TTreeViewHelperStorages(listStorages);
        Storages->GenerateList();
        Storages->RestoreGrid();
        ParentOrgs = new TTreeViewHelperParentOrgs(listParents);
        ParentOrgs->UseNull = true;
        ParentOrgs->GenerateList();
        ParentOrgs->RestoreGrid();
        StorageGroups = new TTreeViewHelperStorageGroups(listStorageGroups);
        StorageGroups->UseNull = true;
        StorageGroups->GenerateList();
        // A user limited to one storage gets it checked and loses the picker, the storage tree and
        // the storage groups. This has to follow RestoreGrid, so that the restored state does not
        // come after the forced check.
        if (ini.UseOnlyCurrentStorage()) {
            Storages->SetSingleCheck(ini.CurrentStorage());
            EditStorage->setEnabled(false);
            listStorages->setEnabled(false);
            listStorageGroups->setEnabled(false);
        }
        Suppliers = new TTreeViewHelperSuppliers(listSuppliers);
        Suppliers->GenerateList();
        Suppliers->RestoreGrid();
        OrgGroups = new TTreeViewHelperORGGroups(listOrgGroups);
        OrgGroups->UseNull = true;
        OrgGroups->GenerateList();
        DocReasons = new TTreeViewHelperDocReasons(listReasons, true, true);
        DocReasons->UseNull = true;
        DocReasons->GenerateList();
        DocReasons->RestoreGrid();
        // Reads back the checked reasons that WriteSettings stores with SaveCheckedList; of the
        // trees here, this is the one whose checks are saved.
        DocReasons->RestoreCheckedList();
        GoodsGroups = new TTreeViewHelperGoodsGroups(listGoodsGroups);
        GoodsGroups->GenerateList();
        NNVariants = EmbedNNVariantsForm(codes);
        PageControl->setCurrentIndex(1);

        const DateTime today = dt::DateOf(dt::Now());
        int y = 0, m = 0, d = 0;
        dt::DecodeDate(today, y, m, d);
        // The default period runs from the first day of the current month to today: a window
        // opened on the 17th starts with the 1st to the 17th.
        EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
        EditMaxDate->SetDate(today);
        EditOrder->setCurrentIndex(ini.ReadInteger(kSummaryStoragesSection, QStringLiteral("EditOrder"), 1));
        EditStatus->setCurrentIndex(ini.ReadInteger(kSummaryStoragesSection, QStringLiteral("Status"), 0));
        ReadComponent(ini, CheckNotSuspendCleanData);
        // Only the supplier mode fills the rates, and it falls back to an empty list when there is
        // no data module. The job and the statement both take their rates from this vector, so
        // their per-rate columns agree.
        if (bySup) {
            FNDSArr = DM() ? DM()->Catalog().GetEnumNDSArr() : std::vector<int>{};
        } else {
            ReadComponent(ini, CheckDetail);
            // The combo box signal is not connected yet, so the supplier column has to be matched
            // to the restored choice by hand.
            CheckDetailChange();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Connected after the settings are restored, so that loading them does not trigger a sort, and
    // outside the try block, so that both boxes work even if loading failed.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { ApplyOrder(); });
    connect(CheckDetail, &QComboBox::currentIndexChanged, this, [this] { CheckDetailChange(); });
    InitFrame();
}

// Defined here, where MemDataSet is a complete type, because the unique_ptr members need the full
// type to delete their datasets.
TOborotSummaryStoragesForm::~TOborotSummaryStoragesForm() = default;

// Shows the supplier column for the second detail choice and hides it for the first. The supplier
// mode has no NAME_SUPPLIER column, so there the loop changes nothing.
void TOborotSummaryStoragesForm::CheckDetailChange()
{
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        TzvColumn *c = Grid->Columns().Items(i);
        if (c->FieldName() != QLatin1String("NAME_SUPPLIER"))
            continue;
        const bool show = CheckDetail->currentIndex() == 1;
        c->SetVisible(show);
        // A column left at width 0 would stay unseen even when marked visible, so it gets back the
        // width it was created with.
        if (show && c->Width() == 0)
            c->SetWidth(150);
    }
}

TDBThread *TOborotSummaryStoragesForm::CreateThread()
{
    // The totals grid lets go of its dataset before the job receives it, so the grid does not read
    // rows that are being rebuilt. AfterShow connects it again.
    DSSummary->SetDataSet(nullptr);
    auto *t = new TOborotSummaryStoragesDBThread(true, enUIB);
    // The job gets the address of the form's vector, not a copy, so the vector must neither change
    // nor disappear while the job runs.
    t->NDSArr = &FNDSArr;
    t->CDS_SUMMARY = CDS_SUMMARY.get();
    // The current storage, found again when the new result is shown.
    MemDataSet *ds = ResultDataSet();
    // A closed or empty result has no current row to read, and the ID parameter is then left
    // unset.
    if (ds->Active() && !ds->IsEmpty())
        t->SetParam(QStringLiteral("ID"), Variant(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()));
    return t;
}

// Dates, texts and flags are copied out of the controls here, whereas the tree helpers travel as
// pointers, so the builder reads their checks itself.
void TOborotSummaryStoragesForm::BuildQuery(TDBThread *Thread) { BuildTurnoverByStoragesBlock(*Thread, TurnoverParams()); }

TTurnoverByStoragesParams TOborotSummaryStoragesForm::TurnoverParams() const
{
    TTurnoverByStoragesParams p;
    p.MinDate = EditMinDate->Date();
    p.MaxDate = EditMaxDate->Date();
    // The pairing does not follow the control names: the actual rate box feeds NDSIn, and the
    // purchase rate box, EditFiltNDSIn, feeds NDSSup.
    p.NDSIn = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSSup = EditFiltNDSIn->text();
    // Both ID and text are passed for each picker, because text that was typed without choosing an
    // element yields the ID 0 and only the text is left to filter by.
    p.StorageID = TurnoverPickedID(EditStorage);
    p.StorageText = EditStorage->text();
    p.Storages = Storages;
    p.ParentOrgs = ParentOrgs;
    p.StorageGroups = StorageGroups;
    p.SupplierID = TurnoverPickedID(EditSupplier);
    p.SupplierText = EditSupplier->text();
    p.Suppliers = Suppliers;
    p.GoodsGroups = GoodsGroups;
    // The panel may not have been embedded if loading failed, and then no goods set is passed. The
    // cast is needed because this method is const while the form is passed on as a non-const
    // pointer.
    p.GoodsSets = NNVariants ? GetNNVarsDataset(const_cast<TOborotSummaryStoragesForm *>(this)) : nullptr;
    p.FinanceID = TurnoverPickedID(EditFinance);
    p.FinanceText = EditFinance->text();
    p.ShippingStatus = EditStatus->currentIndex();
    // By suppliers the hidden detail box is ignored, so the flag is false whatever its index.
    p.DetailSuppliers = !FBySuppliers && CheckDetail->currentIndex() == 1;
    p.HideEmpty = CheckNotSuspendCleanData->isChecked();
    p.AdvReasons = DocReasons;
    p.NDSArr = FNDSArr;
    return p;
}

// Fields get their formats by name pattern: BAL1_SUMMARY_OUT matches %SUMMA% and shows two
// decimals, OUT_PERCENT_SURCHARGE matches %PERCENT% and shows at most one. The totals are
// formatted before the grid is connected to them, so it starts with the final formats.
void TOborotSummaryStoragesForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.###;; ;"), QStringLiteral("%QUANTITY%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%COEFF%"), true);
    SetFieldsDisplayFormat(CDS_SUMMARY.get(), QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(CDS_SUMMARY.get(), QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
    DSSummary->SetDataSet(CDS_SUMMARY.get());
    // The sort box signals only when its choice changes, so a new result has to be put into the
    // current order here.
    ApplyOrder();
}

// Sorts the rows already loaded, without a new query. It may be called before the first run, when
// there is nothing open to sort.
void TOborotSummaryStoragesForm::ApplyOrder()
{
    MemDataSet *ds = ResultDataSet();
    if (!ds->Active())
        return;
    // The descending orders sort by a named index on one sum, made the first time it is asked for.
    static const char *const descending[] = {"BAL1_SUMMARY", "BAL2_SUMMARY", "IN_ALL_SUMMARY", "OUT_ALL_SUMMARY"};
    const int item = EditOrder->currentIndex();
    if (item == 1) {
        // By storages the supplier name is the second key, so with supplier detail the rows of one
        // storage stay together and are ordered among themselves.
        ds->SetIndexFieldNames(FBySuppliers ? QStringLiteral("name") : QStringLiteral("NAME;NAME_SUPPLIER"));
    } else if (item >= 2 && item <= 5) {
        // Items 2 to 5 map to entries 0 to 3. Item 2, the opening balance, gives the index
        // BAL1_SUMMARY_DESC on the field BAL1_SUMMARY_OUT, so the order is by the amount in sale
        // prices. The array must follow the order of the entries in EditOrder.
        const QString base = QString::fromLatin1(descending[item - 2]);
        const QString name = base + QStringLiteral("_DESC");
        const QString field = base + QStringLiteral("_OUT");
        // The check keeps an index from being added twice under one name when the user returns to
        // the same order.
        if (!ds->FindIndexDef(name))
            ds->AddIndex(name, field, 0, field);
        ds->SetIndexName(name);
    } else {
        // Item 0 ends here, and so does -1, the index of a box with no selection.
        ds->SetIndexFieldNames(QStringLiteral("ID"));
    }
}

void TOborotSummaryStoragesForm::SpButtonPrintClick() { TReportForm::SpButtonPrintClick(); }

// Gives the layouts their own copy of the result rows, followed by the filter values as named
// variables.
void TOborotSummaryStoragesForm::RepoNeedData()
{
    ReportCopyDataSet(CDSRepo.get(), ResultDataSet());
    // Layouts find the values by these names, so the mixed letter case is part of the agreement
    // with them and should stay as it is.
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VarMinDAte", Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDAte", Variant::fromDateTime(EditMaxDate->Date()));
    set("VarSupplier", Variant(TurnoverPickedID(EditSupplier)));
    set("VarSupplierName", Variant(EditSupplier->text()));
    set("VarStorageList", Variant(Storages->GetCheckedIDsAsString()));
    set("VarReasonList", Variant(DocReasons->GetCheckedIDsAsString()));
    set("VarSort", Variant(EditOrder->currentText()));
    set("VARFinance", Variant(TurnoverPickedID(EditFinance)));
    set("VARFinanceName", Variant(EditFinance->text().trimmed()));
    // The totals reach the layouts as an extra dataset named in the variable.
    RepoManager->AddDataset(CDS_SUMMARY.get());
    set("VARCDS_SUMMARY", Variant(CDS_SUMMARY->Name));
}

// Counterpart of the settings read in build(): section and key names must match there, or a value
// is saved and never found again.
void TOborotSummaryStoragesForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString kSummaryStoragesSection = SettingsSection();
    ini.WriteInteger(kSummaryStoragesSection, QStringLiteral("SUMMARY_HEIGHT"), GridSummary->height());
    ini.WriteInteger(kSummaryStoragesSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(kSummaryStoragesSection, QStringLiteral("Status"), EditStatus->currentIndex());
    WriteComponent(ini, CheckNotSuspendCleanData);
    // The supplier mode does not read this setting, so its hidden box does not write one either.
    if (!FBySuppliers)
        WriteComponent(ini, CheckDetail);
    DocReasons->SaveCheckedList();
}

// A highlighted cell keeps the colours it was given, so the text stays readable on the selection;
// other cells are coloured by their column name.
void TOborotSummaryStoragesForm::CellParams(Field *field, CellFont &font, TColor &, bool highlight)
{
    if (!highlight)
        TurnoverColumnColour(field, font);
}
