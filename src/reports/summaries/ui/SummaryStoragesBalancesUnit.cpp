/*
 * One window for summary balances that works in two kinds, by storages and by suppliers; the kind
 * is fixed at construction and selects the titles, one grid column and the thread class. A refresh
 * creates a thread carrying the list of VAT rates, builds the SQL from the filters and that same
 * list, then takes the totals from the thread into the labels and formats the shown fields. The
 * report variables are filled from the same controls and totals. Helpers bound during construction
 * may be null if binding failed, so their readers allow for it.
 */
#include "SummaryStoragesBalancesUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace {

const char *const SbBalancesHint = "Если ничего не указано, то будет взят актуальный остаток\r\nв картотеке из реестра текущих "
                                   "остатков, что значительно ускорит \r\nскорость расчета. Если указана дата, то остатки берутся из "
                                   "архива остатков.";

} // namespace

// The plain constructor means the by-storages kind. The supplier window derives from this class
// and calls the other constructor with Orgs.
TSummaryStoragesBalancesForm::TSummaryStoragesBalancesForm(QWidget *parent)
    : TSummaryStoragesBalancesForm(parent, TSummaryBalancesKind::Storages)
{
}

// FKind is set in the initialiser list because build reads it at once for the title, the report
// group and the columns. Setting it after build would give the supplier window the wrong layout.
TSummaryStoragesBalancesForm::TSummaryStoragesBalancesForm(QWidget *parent, TSummaryBalancesKind Kind) : TReportForm(parent), FKind(Kind)
{
    build();
}

TSummaryStoragesBalancesForm::~TSummaryStoragesBalancesForm() = default;

// Follows FKind, so the supplier window needs no override of its own.
QString TSummaryStoragesBalancesForm::Subject() const
{
    return FKind == TSummaryBalancesKind::Storages ? QStringLiteral("суммарным остаткам на складах")
                                                   : QStringLiteral("суммарным остаткам по поставщикам");
}

void TSummaryStoragesBalancesForm::build()
{
    using namespace summary_ui;
    const bool storages = FKind == TSummaryBalancesKind::Storages;
    setWindowTitle(storages ? QStringLiteral("Суммарные остатки по складам") : QStringLiteral("Суммарные остатки по поставщикам"));
    // Each kind has its own report group, so the two windows do not share one group of report
    // templates.
    RepoManager->GroupName = storages ? QStringLiteral("СуммарныеОстаткиНаСкладах") : QStringLiteral("СуммарныеОстаткиПоПоставщикам");

    auto *totals = new QGridLayout(PanelTop);
    // Puts the caption in the given column and the value label in the next one, and returns the
    // value label. With an empty caption nothing goes into the given column, but the value still
    // moves one to the right.
    auto label = [&](const char *name, const QString &caption, int row, int col, const QString &hint = QString()) {
        if (!caption.isEmpty())
            totals->addWidget(new QLabel(caption, PanelTop), row, col);
        auto *l = Named(new QLabel(PanelTop), name);
        l->setToolTip(hint);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabSummary = label("LabSummary", QStringLiteral("Итого в стоимости продажи:"), 0, 0);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("Итого в стоимости закупки:"), 1, 0);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("Итого (вторичные приходы):"), 2, 0);
    LabNacenka = label("LabNacenka", QStringLiteral("Наценка / % нац.:"), 0, 2,
                       QStringLiteral("Сумма наценки (разница между ценами закупки и продажи)"));
    // Shares the caption of the margin. LabNacenka has its caption in column 2 and its value in
    // column 3; this call passes column 3 with no caption, so the percentage lands in column 4,
    // right beside the margin.
    LabPercent = label("LabPercent", QString(), 0, 3, QStringLiteral("Процент наценки"));
    // Column 5 is empty and takes the spare width, keeping the totals packed to the left.
    totals->setColumnStretch(5, 1);

    // "Общие".
    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    // Adds one filter row. The row number is advanced after the caption is placed, so a control
    // and its caption share a row and each call starts the next one.
    auto line = [&](QWidget *w, const QString &caption) {
        g->addWidget(w, row, 0);
        g->addWidget(new QLabel(caption, common), row++, 1);
    };
    const QStringList all3 = {QStringLiteral("Все")};
    // The index of the item is what gets stored and passed to the query, so new items belong at
    // the end unless the stored settings and the SQL builder are changed too.
    EditOrder = List(common, "EditOrder",
                     {QStringLiteral("Наименование"), QStringLiteral("На сумму (в стоимости продажи)"), QStringLiteral("Наценка сумма"),
                      QStringLiteral("Наценка %")});
    EditOrder->setToolTip(QStringLiteral("Способ сортировки товара в конечной таблице"));
    line(EditOrder, QStringLiteral("-сортировка"));
    EditFilterLiveNeed =
        List(common, "EditFilterLiveNeed", all3 + QStringList{QStringLiteral("Жизненно важные"), QStringLiteral("Все, кроме жизненно важных")});
    line(EditFilterLiveNeed, QStringLiteral("-фильтрация жизненно-важных"));
    EditFilterIsNarcotic =
        List(common, "EditFilterIsNarcotic", all3 + QStringList{QStringLiteral("Наркотические"), QStringLiteral("Все, кроме наркотических")});
    line(EditFilterIsNarcotic, QStringLiteral("-фильтрация наркотических"));
    EditInfoPreqIn = List(common, "EditInfoPreqIn", all3 + QStringList{QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line(EditInfoPreqIn, QStringLiteral("-информация о заявке в прих. накладной"));
    EditFinance = Named(new TzvComboEdit(common), "EditFinance");
    EditFinance->setToolTip(QStringLiteral("Источник финансирования"));
    line(EditFinance, QStringLiteral("-источник финансирования"));
    // The two VAT filters are free text and are passed on as typed; this window does not parse or
    // check them.
    EditFiltNDSOut = Named(new QLineEdit(common), "EditFiltNDSOut");
    line(EditFiltNDSOut, QStringLiteral("-НДС продажи "));
    EditFiltNDSIn = Named(new QLineEdit(common), "EditFiltNDSIn");
    line(EditFiltNDSIn, QStringLiteral("-НДС закупочный"));
    EditMaxDate = Date(common, "EditMaxDate", QString::fromUtf8(SbBalancesHint));
    line(EditMaxDate, QStringLiteral("- расчет на дату"));
    EditBalances = List(common, "EditBalances", {QStringLiteral("Показать все склады"), QStringLiteral("Только ненулевые остатки")});
    EditBalances->setToolTip(QStringLiteral("Фильтрация по остаткам на складах"));
    // Matches the default in ReadSettings, so the window starts on non-zero balances with or
    // without a stored value.
    EditBalances->setCurrentIndex(1);
    line(EditBalances, QStringLiteral("-остатки"));
    EditProducer = Named(new TzvComboEdit(common), "EditProducer");
    EditProducer->setToolTip(QStringLiteral("Производитель"));
    line(EditProducer, QStringLiteral("-производитель"));
    EditProducerParent = Named(new TzvComboEdit(common), "EditProducerParent");
    EditProducerParent->setToolTip(QStringLiteral("Производитель - головное предприятие (концерн)"));
    line(EditProducerParent, QStringLiteral("-производитель - головное предприятие (концерн)"));
    g->setColumnStretch(2, 1);

    // The tree and picker pages.
    QWidget *storagesPage = Page(PageControl, QStringLiteral("Склады"));
    EditStorage = Named(new TzvComboEdit(storagesPage), "EditStorage");
    EditStorage->setToolTip(QStringLiteral("Склад"));
    storagesPage->layout()->addWidget(EditStorage);
    ListStorages = Tree(storagesPage, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    QWidget *suppliers = Page(PageControl, QStringLiteral("Поставщики (первичные)"));
    EditSupplier = Named(new TzvComboEdit(suppliers), "EditSupplier");
    EditSupplier->setToolTip(QStringLiteral("Поставщики товара в первичных накладных"));
    suppliers->layout()->addWidget(EditSupplier);
    ListSuppliers = Tree(suppliers, "ListSuppliers");
    TabSheetNNVariants = Page(PageControl, QStringLiteral("Фильтры по кодам"));
    TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
    ListGoodsGroups = Tree(Page(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    ListDocReasonsFirst =
        Tree(Page(PageControl, QStringLiteral("Основания приходов (первичных)")), "ListDocReasonsFirst", QStringLiteral("Список оснований"));
    ListDocReasonsLast =
        Tree(Page(PageControl, QStringLiteral("Основания приходов (вторичных)")), "ListDocReasonsLast", QStringLiteral("Список оснований"));

    // The grid: the table's columns, the parent organisation only by storages.
    const struct
    {
        // The field names have to match the query result. The columns for the separate VAT rates
        // are not in this table; AddVATColumns adds them later in build.
        const char *field, *title;
        int width;
    } columns[] = {{"NAME", "Наименование", 200},
                   {"ID", "Код", 60},
                   {"NAME_PARENT_ORG", "Головное предприятие", 150},
                   {"SUMMARY_SUP", "Остаток|В стоимости закупки", 90},
                   {"SUMMARY_OUT", "Остаток|В стоимости продажи", 90},
                   {"SUMMARY_MARGIN", "Остаток|Наценка", 80},
                   {"PERCENT_MARGIN", "Остаток|Наценка %", 60},
                   {"SUMMARY_IN", "Остаток|В стоимости втор.приходов", 90},
                   {"SUMMARY_NDS_SUP", "НДС|Закупочный", 80},
                   {"SUMMARY_NDS_OUT", "НДС|Продажный", 80},
                   {"SUMMARY_NDS_DIFF", "НДС|В бюджет", 80},
                   {"NAME_ORG_GROUP", "Группа", 100},
                   {"NAME_ORG_GROUP1", "Альт.группа", 100},
                   {"SMALLNAME", "Наименование укороч.", 100},
                   {"COMMENTS", "Комментарий", 100},
                   {"NAME_CITY", "Город", 100},
                   {"ADDRESS", "Адрес", 150},
                   {"INN", "ИНН", 90},
                   {"KPP", "КПП", 90},
                   {"CODE", "Симв.КОД", 70},
                   {"CODE1", "Симв.КОД альт.", 70}};
    int pos = 0;
    for (const auto &c : columns) {
        // The skip comes before pos is advanced, so the positions stay without gaps. By storages
        // the parent organisation takes position 2 and SUMMARY_SUP position 3; by suppliers
        // SUMMARY_SUP moves up to 2.
        if (!storages && QLatin1String(c.field) == QLatin1String("NAME_PARENT_ORG"))
            continue;
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
    }
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    CheckNDS = ToolBar->addAction(QStringLiteral("Панель с выкладками по налогам 5% и НДС"), this, [this] { CheckNDSClick(); });
    CheckNDS->setObjectName(QStringLiteral("CheckNDS"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));

    // Helpers are assigned one at a time, so after an exception those bound earlier remain usable
    // and the later ones stay null. The user sees the message as a hint and the window still
    // opens.
    try {
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        // The callback reads FStorage through this when it runs, not when it is bound, so it sees
        // the element assigned by this very statement. FSync stops the tree's answering change
        // from being written back into the picker.
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { FSync.Run([this] { FStorage->SynchronizeTo(ListStorages); }); });
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FStorages->GenerateList();
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        // Set before GenerateList, so that the list is generated with the empty value accepted.
        FParentOrgs->UseNull = true;
        FParentOrgs->GenerateList();
        // The storage pin.
        if (GetAppIniFile()->UseOnlyCurrentStorage()) {
            // The single check needs the nodes that GenerateList has made. It is also done before
            // the tree is connected to the picker further down, so the pin is not copied into the
            // disabled picker by that connection.
            FStorages->SetSingleCheck(GetAppIniFile()->CurrentStorage());
            EditStorage->setEnabled(false);
            ListStorages->setEnabled(false);
        }
        // The finance picker has no tree to keep in step, so it is bound without a callback. The
        // same goes for both producer pickers below.
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FSupplier = BindComboEditToElement(EditSupplier, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"),
                                           [this](QObject *) { FSync.Run([this] { FSupplier->SynchronizeTo(ListSuppliers); }); });
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        FSuppliers->UseNull = true;
        FSuppliers->GenerateList();
        FDocReasonsFirst = new TTreeViewHelperDocReasons(ListDocReasonsFirst, true, true);
        FDocReasonsLast = new TTreeViewHelperDocReasons(ListDocReasonsLast, true, true);
        // Both lists of reasons accept the empty value. Unlike the checks of the outgoing reasons
        // in the dynamics window, these are not restored here nor saved in WriteSettings.
        for (TTreeViewHelper *t : {FDocReasonsFirst, FDocReasonsLast}) {
            t->UseNull = true;
            t->GenerateList();
        }
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        FGoodsGroups->GenerateList();
        const auto producers = RefElementClass<tp2RefElementProducers>();
        FProducer = BindComboEditToElement(EditProducer, producers);
        FProducerParent = BindComboEditToElement(EditProducerParent, producers);
        // Connected after the trees are filled and the pin is set, so none of that work runs these
        // handlers. From here on a user's check goes to the picker, and the picker's own callback
        // is dropped by FSync while the copy is running.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FStorages->SynchronizeTo(EditStorage); }); });
        connect(FSuppliers->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FSuppliers->SynchronizeTo(EditSupplier); }); });
        // The VAT columns exist before the kept layout is restored.
        AddVATColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Outside the try block, so the frame is also started after a failed binding, and last, so
    // that the columns are complete by then.
    InitFrame();
}

// Reads the VAT rates from the "nds" enumeration. Without a data module SummaryBalancesRates is
// given an empty list.
std::vector<int> TSummaryStoragesBalancesForm::rates() const
{
    return SummaryBalancesRates(DM() ? DM()->GetEnumArr(QStringLiteral("nds")) : QStringList());
}

qint64 TSummaryStoragesBalancesForm::FilterStorageID() const { return summary_ui::ElementID(FStorage); }

void TSummaryStoragesBalancesForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // The default 1 sorts by the sum in sale prices, which is the second item of EditOrder.
    EditOrder->setCurrentIndex(ini.ReadInteger(SettingsSection(), QStringLiteral("EditOrder"), 1));
    ReadComponent(ini, EditBalances, Variant(1));
}

void TSummaryStoragesBalancesForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // Stored by index under the same section and key that ReadSettings uses; the two methods have
    // to change together.
    ini.WriteInteger(SettingsSection(), QStringLiteral("EditOrder"), EditOrder->currentIndex());
    WriteComponent(ini, EditBalances);
}

// Collects the state of all filters for the SQL builder. The rates are read fresh here, but
// BuildQuery replaces them with those of the thread, so only a direct caller sees this value.
TSummaryBalancesParams TSummaryStoragesBalancesForm::Params()
{
    using summary_ui::ElementID;
    TSummaryBalancesParams p;
    p.Kind = FKind;
    p.NDSArr = rates();
    p.Order = EditOrder->currentIndex();
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.InfoPreqIn = EditInfoPreqIn->currentIndex();
    // ID and text of a picker go together. Text typed without choosing an element arrives with ID
    // 0, and the builder can tell that from an empty picker, where the ID is 0 and the text is
    // empty.
    p.FinanceID = ElementID(FFinance);
    p.FinanceText = EditFinance->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSIn = EditFiltNDSIn->text();
    // Passed as the raw day count, with 0 for no date; the dynamics window converts its date to
    // QDate instead.
    p.MaxDate = EditMaxDate->Date();
    p.Balances = EditBalances->currentIndex();
    p.ProducerID = ElementID(FProducer);
    p.ProducerText = EditProducer->text();
    p.ProducerParentID = ElementID(FProducerParent);
    p.ProducerParentText = EditProducerParent->text();
    p.StorageID = ElementID(FStorage);
    // A disabled picker means the storage is pinned. Its text is dropped, and the check in the
    // storages tree carries the restriction.
    p.StorageText = EditStorage->isEnabled() ? EditStorage->text() : QString();
    p.SupplierID = ElementID(FSupplier);
    p.SupplierText = EditSupplier->text();
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.DocReasonsFirst = FDocReasonsFirst;
    p.DocReasonsLast = FDocReasonsLast;
    p.GoodsGroups = FGoodsGroups;
    return p;
}

TDBThread *TSummaryStoragesBalancesForm::CreateThread()
{
    // The two thread classes have to be related for this expression to compile. The other methods
    // treat the result as TSummaryStoragesBalancesThread, whichever kind was created.
    auto *t = FKind == TSummaryBalancesKind::Storages ? new TSummaryStoragesBalancesThread(true, enUIB)
                                                      : new TSummaryOrgsBalancesThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    // The rates are fixed in the thread at creation, so the SQL and the reading of its result work
    // from one list.
    t->NDSArr = rates();
    return t;
}

void TSummaryStoragesBalancesForm::BuildQuery(TDBThread *Thread)
{
    TSummaryBalancesParams p = Params();
    // Overrides the rates that Params has just read with the ones the thread was given. If the
    // enumeration changed in between, the query would otherwise have different VAT columns from
    // those the thread expects. The cast is unchecked and relies on the thread coming from
    // CreateThread.
    p.NDSArr = static_cast<TSummaryStoragesBalancesThread *>(Thread)->NDSArr;
    BuildSummaryBalancesSQL(p, *Thread);
}

void TSummaryStoragesBalancesForm::TakeResults(TDBThread *Thread)
{
    // The totals are copied into thSummary first, because the label texts are made from it and
    // RepoNeedData later passes the same totals to the report.
    static_cast<TSummaryStoragesBalancesThread *>(Thread)->Summary()->AssignTo(*thSummary);
    const TReportTotalsTexts texts = ReportTotalsTexts(*thSummary);
    LabSummary->setText(texts.SummaryOut);
    LabSummaryIn->setText(texts.SummarySup);
    LabSummaryInLast->setText(texts.SummaryIn);
    LabNacenka->setText(texts.Margin);
    LabPercent->setText(texts.Percent);
}

void TSummaryStoragesBalancesForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    // The patterns pick fields by parts of their names: SUMMARY_OUT matches SUMMA and gets two
    // decimals. PERCENT_MARGIN matches only the second call and gets at most one. The percent call
    // comes second, so its format is the later one for a name that fits both.
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
    // The comment column may be missing from the result, and then no handler is set. Memo fields
    // need the handler to show their text in a cell.
    if (Field *f = ds->FindField(QStringLiteral("comments")))
        f->OnGetText = [](const Field &field, bool display) {
            QString text;
            TDBCatalog::StdMemoFieldGetText(const_cast<Field *>(&field), text, display);
            return text;
        };
}

// Gives scripts a smaller set of values than the report receives. An empty date goes out as 0, and
// a producer that was not chosen as ID 0 with whatever text the picker holds.
QList<QPair<QString, Variant>> TSummaryStoragesBalancesForm::ScriptVars() const
{
    using summary_ui::ElementID;
    return {{QStringLiteral("VarOrder"), Variant(EditOrder->currentText())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxDate->Date())},
            {QStringLiteral("VARSTORAGELIST"), Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString())},
            {QStringLiteral("VARPRODUCERID"), Variant(ElementID(FProducer))},
            {QStringLiteral("VARPRODUCERNAME"), Variant(EditProducer->text())},
            {QStringLiteral("VARPARENTPRODUCERID"), Variant(ElementID(FProducerParent))},
            {QStringLiteral("VARPARENTPRODUCERNAME"), Variant(EditProducerParent->text())}};
}

// Fills the report variables from the controls as they are now, not as they were at the last
// refresh. Filters changed since then show up here, while the totals still belong to the loaded
// rows.
void TSummaryStoragesBalancesForm::RepoNeedData()
{
    using summary_ui::ElementID;
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // Both lambdas accept a null helper, which is what a failed binding leaves behind, and then
    // give an empty string.
    auto ids = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedIDsAsString() : QString()); };
    auto names = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedNamesAsString() : QString()); };
    set("VARMAXDATE", Variant::fromDateTime(EditMaxDate->Date()));
    set("VARSTORAGELIST", ids(FStorages));
    set("VARSTORAGENAMELIST", names(FStorages));
    set("VARPARENTORGLIST", ids(FParentOrgs));
    set("VARPARENTORGNAMELIST", names(FParentOrgs));
    set("VARPRODUCERID", Variant(ElementID(FProducer)));
    set("VARPRODUCERNAME", Variant(EditProducer->text()));
    set("VARPARENTPRODUCERID", Variant(ElementID(FProducerParent)));
    set("VARPEARENTPRODUCERNAME", Variant(EditProducerParent->text()));
    set("VARSUPPLIERLIST", ids(FSuppliers));
    set("VARSUPPLIERNAMELIST", names(FSuppliers));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARFINANCEID", Variant(ElementID(FFinance)));
    set("VARFINANCENAME", Variant(EditFinance->text()));
    set("VARINFOPREQIN", Variant(EditInfoPreqIn->currentText()));
    // The report gets its own copy of the totals, passed as an address in a 64-bit number. The
    // number is valid only while this object lives, so the object is made with RepoManager and not
    // as a local variable.
    auto *summary = new TSummary(RepoManager);
    thSummary->AssignTo(*summary);
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(summary))));
}
