#include "BalancesGoodsUnit.h"

#include "AppIniFile.h"
#include "BoxTypeName.h"
#include "FibHelpers.h"
#include "Formatting.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InterfaceUserProgram.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "ServiceRegistry.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "WinColors.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("TBalancesGoodsForm");
const QString FinishHeader = QStringLiteral("Ошибка при завершении запроса по картотеке");
const QString PrintRight = QStringLiteral("REPORTS:BALANCES_GOODS:PRINT");

QWidget *newPage(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

CheckTreeView *newTree(QWidget *page, const char *name)
{
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(name));
    page->layout()->addWidget(t);
    return t;
}

template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QComboBox *newList(QWidget *parent, const char *name, const QStringList &items, int index = 0)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

DateEdit *newDate(QWidget *parent, const char *name)
{
    auto *e = named(new DateEdit(parent), name);
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}

bool policy(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

fb::Database *database()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

} // namespace

TBalancesGoodsForm::TBalancesGoodsForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("BalancesGoodsForm"));
    setWindowTitle(QStringLiteral("Номенклатурные остатки"));
    RepoManager->GroupName = QStringLiteral("Номенклатурные остатки");

    auto *totals = new QGridLayout(PanelTop);
    auto label = [&](const char *name, const QString &caption, int row, int col) {
        totals->addWidget(new QLabel(caption, PanelTop), row, col);
        auto *l = named(new QLabel(PanelTop), name);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabCNTCodes = label("LabCNTCodes", QStringLiteral("Ассортимент:"), 0, 0);
    LabQNT = label("LabQNT", QStringLiteral("Количество:"), 1, 0);
    LabSummaryOut = label("LabSummaryOut", QStringLiteral("В ценах продажи:"), 0, 2);
    LabSummarySup = label("LabSummarySup", QStringLiteral("В ценах закупки:"), 1, 2);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("В ценах вторичных приходов:"), 2, 2);
    LabPercents = label("LabPercents", QStringLiteral("Наценка:"), 0, 4);
    BufferText = label("BufferText", QStringLiteral("Поиск:"), 1, 4);
    totals->setColumnStretch(6, 1);

    // ---- "Общие"
    QWidget *common = newPage(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    auto line = [&](const QList<QWidget *> &ws, const QString &caption) {
        int col = 0;
        for (QWidget *w : ws)
            g->addWidget(w, row, col++);
        g->addWidget(new QLabel(caption, common), row++, 4);
    };
    EditDate = newDate(common, "EditDate");
    line({EditDate}, QStringLiteral("-расчет на дату (пусто: текущие остатки)"));
    EditFiltOstat = newList(common, "EditFiltOstat",
                            {QStringLiteral("Без фильтра"), QStringLiteral("Ненулевые"), QStringLiteral("Нулевые"),
                             QStringLiteral("Отрицательные")},
                            1);
    line({EditFiltOstat}, QStringLiteral("-остатки"));
    EditOrder = newList(common, "EditOrder",
                        {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Остаток (по убыв.)"),
                         QStringLiteral("Сумма продажи (по убыв.)"), QStringLiteral("Склад, наименование")},
                        1);
    line({EditOrder}, QStringLiteral("-сортировка"));
    auto digits = [&](const char *name, const QString &re) {
        auto *e = named(new QLineEdit(common), name);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(re), e));
        return e;
    };
    EditIDInInvoice = digits("EditIDInInvoice", QStringLiteral("\\d{0,18}"));
    line({EditIDInInvoice}, QStringLiteral("-ID накладной"));
    EditNomer = named(new QLineEdit(common), "EditNomer");
    EditNomerDate = newDate(common, "EditNomerDate");
    line({EditNomer, EditNomerDate}, QStringLiteral("-по внутренним номерам и датам"));
    EditMinDataPrih = newDate(common, "EditMinDataPrih");
    EditMaxDataPrih = newDate(common, "EditMaxDataPrih");
    line({EditMinDataPrih, EditMaxDataPrih}, QStringLiteral("-период первичных приходов"));
    EditFiltNDS = named(new QLineEdit(common), "EditFiltNDS");
    EditFiltNDSOut = named(new QLineEdit(common), "EditFiltNDSOut");
    line({EditFiltNDS, EditFiltNDSOut}, QStringLiteral("-НДС, -НДС прод"));
    EditBarcode = named(new QLineEdit(common), "EditBarcode");
    CheckBarcodeLike = named(new QCheckBox(QStringLiteral("Похожее"), common), "CheckBarcodeLike");
    line({EditBarcode, CheckBarcodeLike}, QStringLiteral("-штрихкод"));
    EditSeria = named(new QLineEdit(common), "EditSeria");
    CheckSeriaLike = named(new QCheckBox(QStringLiteral("Похожее"), common), "CheckSeriaLike");
    line({EditSeria, CheckSeriaLike}, QStringLiteral("-серия"));
    EditNNBox = newList(common, "EditNNBox", {QStringLiteral("Без выбора"), QStringLiteral("Без ящиков")});
    EditNNBox->setEditable(true);
    CheckBoxLike = named(new QCheckBox(QStringLiteral("Похожее"), common), "CheckBoxLike");
    line({EditNNBox, CheckBoxLike}, QStringLiteral("-ящик"));
    EditNNBox_Type = newList(common, "EditNNBox_Type",
                             {QStringLiteral("Все"), BoxTypeName(1), BoxTypeName(2), QStringLiteral("Без выкладки")});
    line({EditNNBox_Type}, QStringLiteral("-тип выкладки"));
    const QStringList yesNo = {QStringLiteral("Все"), QStringLiteral("Да"), QStringLiteral("Нет")};
    EditFilterLiveNeed = newList(common, "EditFilterLiveNeed", yesNo);
    EditFilterIsNarcotic = newList(common, "EditFilterIsNarcotic", yesNo);
    EditFilterIsRecepted = newList(common, "EditFilterIsRecepted", yesNo);
    line({EditFilterLiveNeed, EditFilterIsNarcotic, EditFilterIsRecepted}, QStringLiteral("-ЖНВЛС, наркотические, рецептурные"));
    CheckIsMarking = newList(common, "CheckIsMarking", yesNo);
    EditInfoPreq = newList(common, "EditInfoPreq", {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line({CheckIsMarking, EditInfoPreq}, QStringLiteral("-маркировка, информация о заявке"));
    EditFinance = named(new TzvComboEdit(common), "EditFinance");
    line({EditFinance}, QStringLiteral("-источник финансирования"));
    EditProducer = named(new TzvComboEdit(common), "EditProducer");
    line({EditProducer}, QStringLiteral("-производитель"));
    EditOrgFirst = named(new TzvComboEdit(common), "EditOrgFirst");
    line({EditOrgFirst}, QStringLiteral("-поставщик (первичный приход)"));
    EditOrgLast = named(new TzvComboEdit(common), "EditOrgLast");
    line({EditOrgLast}, QStringLiteral("-поставщик (вторичный приход)"));

    // ---- "Детализации"
    QWidget *detail = newPage(PageControl, QStringLiteral("Детализации"));
    EditDetailStorage = named(new QCheckBox(QStringLiteral("По складам"), detail), "EditDetailStorage");
    EditDetailNDS = named(new QCheckBox(QStringLiteral("По ставкам НДС"), detail), "EditDetailNDS");
    EditDetailPriceOut = named(new QCheckBox(QStringLiteral("По ценам продажи"), detail), "EditDetailPriceOut");
    EditDetailPriceSup = named(new QCheckBox(QStringLiteral("По ценам закупки"), detail), "EditDetailPriceSup");
    for (QWidget *w : {EditDetailStorage, EditDetailNDS, EditDetailPriceOut, EditDetailPriceSup})
        detail->layout()->addWidget(w);
    static_cast<QVBoxLayout *>(detail->layout())->addStretch(1);

    // ---- trees
    QWidget *storages = newPage(PageControl, QStringLiteral("Склады"));
    EditStorage = named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    ListStorages = newTree(storages, "ListStorages");
    ListParentOrgs = newTree(newPage(PageControl, QStringLiteral("Головные организации")), "ListParentOrgs");
    ListSuppliers = newTree(newPage(PageControl, QStringLiteral("Поставщики")), "ListSuppliers");
    ListDocReasonsFirst = newTree(newPage(PageControl, QStringLiteral("Основания первичных приходов")), "ListDocReasonsFirst");
    ListDocReasonsLast = newTree(newPage(PageControl, QStringLiteral("Основания вторичных приходов")), "ListDocReasonsLast");
    ListGoodsGroups = newTree(newPage(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    NNVariants = EmbedNNVariantsForm(newPage(PageControl, QStringLiteral("Фильтры по кодам")));

    // ---- grid
    static const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {
        {"NAME", "Наименование", 250}, {"ID_GOODS", "Код", 60}, {"CODE_GOODS", "Симв.код", 80}, {"UNITS_GOODS", "Ед. Изм.", 50},
        {"ID_STORAGE", "Склад|№", 50}, {"NAME_STORAGE", "Склад|Наименование", 150}, {"BALANCE_DBL", "Остаток", 70},
        {"DNMR_GOODS", "Фасовка (справочная)", 60}, {"PLACE_CAP_GOODS", "Емкость места (справочная)", 60},
        {"SUMMARY_IN", "Остаток на сумму|Вторичные приходы", 90}, {"SUMMARY_OUT", "Остаток на сумму|В стоимости продажи", 90},
        {"SUMMARY_SUP", "Остаток на сумму|Первичные приходы", 90}, {"PRICE", "Средняя цена|Вторичные приходы", 80},
        {"PRICE_SUP", "Средняя цена|Первичные приходы", 80}, {"PRICE_OUT", "Средняя цена|Продажи", 80},
        {"PERCENT_MARGIN", "% нац.", 50}, {"ISFLOATBARCODE_GOODS", "ВЕСОВОЙ", 50}, {"VCODE_GOODS", "Код вида продукции", 70},
        {"ARTICLE_GOODS", "Артикул", 80}, {"ISRECEPTED_GOODS", "Рецептурный", 60},
        {"ISNARCOTIC_GOODS", "Наркотические и психотропные", 70}, {"SUMMARY_NDS_OUT", "Сумма НДС|В ценах продажи", 80},
        {"SUMMARY_NDS_SUP", "Сумма НДС|В ценах закупки", 80}, {"SUMMARY_NDS_DIFF", "Сумма НДС|В бюджет", 80},
        {"NDS", "НДС %|Втор. приходы", 45}, {"NDS_CARDS", "НДС %|Закупочный", 45}, {"NDS_OUT", "НДС %|Продажный", 45},
        {"BOX_GA_ALL", "Ящик", 60}, {"BOX_GA", "Ящик - склад", 60}, {"BOX_TYPE_NAME", "Тип выкладки", 70},
        {"ASSORT_GROUPS_LIST", "Асс. планы", 120}, {"GOODS_GROUPS_CODE", "Кодовые группы", 120}, {"ISLIVENEED_GOODS", "ЖНВЛС", 50},
        {"NAME_STORAGE_GROUP", "Склад|Группа", 100}, {"NAME_STORAGE_GROUP1", "Склад|Группа 1", 100},
    };
    int pos = 0;
    for (const auto &c : columns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
    Grid->SetReadOnly(true);
    Grid->installEventFilter(this);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { TReportForm::Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    ActionSumm = ToolBar->addAction(QStringLiteral("Суммы"), this, [this] { ActionSummExecute(); });
    ActionSumm->setObjectName(QStringLiteral("ActionSumm"));
    ActionFilterSelected = ToolBar->addAction(QStringLiteral("Фильтровать выделенные"));
    ActionFilterSelected->setObjectName(QStringLiteral("ActionFilterSelected"));
    ActionFilterSelected->setCheckable(true);
    connect(ActionFilterSelected, &QAction::toggled, this, [this](bool on) { SetFilter(on); });
    NdvigNN = PMGrid->addAction(ActionDvigNN->text(), ActionDvigNN, &QAction::trigger);
    NdvigNN->setObjectName(QStringLiteral("NdvigNN"));

    try {
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"));
        FOrgFirst = BindComboEditToElement(EditOrgFirst, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"));
        FOrgLast = BindComboEditToElement(EditOrgLast, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"));
        FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>());
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        FDocReasonsFirst = new TTreeViewHelperDocReasons(ListDocReasonsFirst, true, false);
        FDocReasonsLast = new TTreeViewHelperDocReasons(ListDocReasonsLast, true, false);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        for (TTreeViewHelper *t : {FSuppliers, FParentOrgs, FDocReasonsFirst, FDocReasonsLast})
            t->UseNull = true;
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FSuppliers, FDocReasonsFirst, FDocReasonsLast,
                                   static_cast<TTreeViewHelper *>(FGoodsGroups)})
            t->GenerateList();
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { FStorages->SynchronizeTo(EditStorage); });
        // The distinct boxes of the goods after the two fixed items.
        if (fb::Database *db = database()) {
            MemDataSet boxes;
            fib::FIBReadQueryDB(&boxes, QStringLiteral("select distinct box from goods_attributes where box is not null order by 1"), {}, db);
            for (boxes.First(); !boxes.Eof(); boxes.Next())
                EditNNBox->addItem(boxes.Fields(0)->AsString());
        }
        AddGoodsGroupColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по номенклатурным остаткам"));
    }
    Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), QString(), TColor(clRed), TColor(GetAppIniFile()->ColorNullOstatBG()),
                                false);
    Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NULL"), QString(), TColor(GetAppIniFile()->ColorNullOstat()),
                                TColor(GetAppIniFile()->ColorNullOstatBG()), false);
    InitFrame();
    NdvigNN->setEnabled(ActionDvigNN->isEnabled());
    SpButtonPrint->setEnabled(policy(PrintRight) && policy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ")));
}

TBalancesGoodsForm::~TBalancesGoodsForm()
{
    if (MemDataSet *ds = ResultDataSet())
        ds->OnFilterRecord = nullptr;
}

void TBalancesGoodsForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    EditOrder->setCurrentIndex(qMax(0, ini.ReadInteger(Section, QStringLiteral("EditOrder"), 1)));
    EditFiltOstat->setCurrentIndex(qMax(0, ini.ReadInteger(Section, QStringLiteral("EditFiltOstat"), 1)));
    const int prih = ini.ReadInteger(Section, QStringLiteral("mindataprihtype"), 0);
    Q_UNUSED(prih);
    EditDetailStorage->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailStorage"), false));
    EditDetailNDS->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailNDS"), false));
    EditDetailPriceOut->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailPriceOut"), false));
    EditDetailPriceSup->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailPriceSup"), false));
}

void TBalancesGoodsForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(Section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(Section, QStringLiteral("EditFiltOstat"), EditFiltOstat->currentIndex());
    ini.WriteBool(Section, QStringLiteral("EditDetailStorage"), EditDetailStorage->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailNDS"), EditDetailNDS->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailPriceOut"), EditDetailPriceOut->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailPriceSup"), EditDetailPriceSup->isChecked());
}

qint64 TBalancesGoodsForm::elementID(TzvRefElement *e)
{
    if (!e)
        return 0;
    bool ok = false;
    const qint64 id = e->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

qint64 TBalancesGoodsForm::FilterStorageID() const
{
    if (IsShown() && EditDetailStorage->isChecked()) {
        Field *f = ResultDataSet()->FindField(QStringLiteral("ID_STORAGE"));
        if (f && !f->IsNull())
            return f->AsLargeInt();
    }
    return elementID(FStorage);
}

TBalancesTreeFilter TBalancesGoodsForm::treeFilter(TTreeViewHelper *h, bool TestAll)
{
    if (!h || h->CheckedCount() <= 0 || (TestAll && h->CheckedAll()))
        return {};
    return [h](const QString &field, TIDArray &arr) { return h->GenCheckedSQL(field, &arr); };
}

BalancesGoodsParams TBalancesGoodsForm::Params()
{
    BalancesGoodsParams p;
    p.MaxDate = EditDate->Date();
    p.FilterBalance = EditFiltOstat->currentIndex();
    p.Order = EditOrder->currentIndex();
    p.Detail.Storage = EditDetailStorage->isChecked();
    p.Detail.NDS = EditDetailNDS->isChecked();
    p.Detail.PriceOut = EditDetailPriceOut->isChecked();
    p.Detail.PriceSup = EditDetailPriceSup->isChecked();
    p.IDInInvoice = EditIDInInvoice->text().trimmed().toLongLong();
    p.Nomer = EditNomer->text();
    p.MinDatePrih = EditMinDataPrih->Date();
    p.MaxDatePrih = EditMaxDataPrih->Date();
    p.Storage = {elementID(FStorage), EditStorage->text()};
    p.OrgFirst = {elementID(FOrgFirst), EditOrgFirst->text()};
    p.OrgLast = {elementID(FOrgLast), EditOrgLast->text()};
    p.Finance = {elementID(FFinance), EditFinance->text()};
    p.Producer = {elementID(FProducer), EditProducer->text()};
    p.InfoPreq = EditInfoPreq->currentIndex();
    p.NDS = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.Barcode = EditBarcode->text();
    p.BarcodeLike = CheckBarcodeLike->isChecked();
    p.Seria = EditSeria->text();
    p.SeriaLike = CheckSeriaLike->isChecked();
    p.BoxIndex = EditNNBox->currentIndex() < 0 ? 2 : EditNNBox->currentIndex();
    p.Box = EditNNBox->currentText();
    p.BoxLike = CheckBoxLike->isChecked();
    p.BoxType = EditNNBox_Type->currentIndex();
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.FilterIsRecepted = EditFilterIsRecepted->currentIndex();
    p.IsMarking = CheckIsMarking->currentIndex();
    if (p.Storage.ID == 0 && p.Storage.Text.trimmed().isEmpty())
        p.Storages = treeFilter(FStorages, true);
    p.ParentOrgs = treeFilter(FParentOrgs, false);
    p.Suppliers = treeFilter(FSuppliers, true);
    p.DocReasonsFirst = treeFilter(FDocReasonsFirst, false);
    p.DocReasonsLast = treeFilter(FDocReasonsLast, false);
    if (FGoodsGroups && FGoodsGroups->CheckedCount() > 0) {
        TTreeViewHelperGoodsGroups *gg = FGoodsGroups;
        p.GoodsGroups = [gg](const QString &field, TIDArray &arr) {
            return gg->GenCheckedSQL(field, QStringLiteral("goods.code"), &arr);
        };
    }
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.GroupsDB = database();
    return p;
}

TDBThread *TBalancesGoodsForm::CreateThread()
{
    auto *t = new TDBBalancesGoodsThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    t->AddField(QStringLiteral("BOX_TYPE_NAME"), ftString, 50, fkCalculated);
    return t;
}

void TBalancesGoodsForm::BuildQuery(TDBThread *Thread)
{
    if (MemDataSet *ds = ResultDataSet()) {
        ds->OnFilterRecord = nullptr;
        ds->SetFiltered(false);
    }
    ActionFilterSelected->blockSignals(true);
    ActionFilterSelected->setChecked(false);
    ActionFilterSelected->blockSignals(false);
    // A run that is stopped or fails leaves no totals behind.
    Totals = TBalancesGoodsTotals();
    for (QLabel *l : {LabQNT, LabSummaryOut, LabSummarySup, LabSummaryIn, LabPercents, LabCNTCodes})
        l->clear();
    BuildBalancesGoodsSQL(Params(), *Thread);
}

void TBalancesGoodsForm::TakeResults(TDBThread *Thread)
{
    auto *t = static_cast<TDBBalancesGoodsThread *>(Thread);
    t->FSummary()->AssignTo(*thSummary);
}

void TBalancesGoodsForm::AfterShow(TDBThread *)
{
    try {
        MemDataSet *ds = ResultDataSet();
        ds->OnCalcFields = [](DataSet &d) {
            Field *t = d.FindField(QStringLiteral("BOX_TYPE_GOODS"));
            Field *n = d.FindField(QStringLiteral("BOX_TYPE_NAME"));
            if (t && n)
                n->SetAsString(t->IsNull() ? QString() : BoxTypeName(t->AsInteger()));
        };
        SetReportFlagFormats(ds, QStringLiteral("_GOODS"));
        SetReportMaskFormats(ds, TMaskFormatMode::FirstMatch);
        Field *cnt = ds->FindField(QStringLiteral("CNT_ID_GOODS"));
        ds->First();
        LabCNTCodes->setText(cnt ? (ds->Eof() ? QStringLiteral("0") : cnt->AsString()) : QString::number(ds->RecordCount()));
        ShowSummary();
    } catch (const Exception &e) {
        CreateHintE(e.message(), FinishHeader);
    }
}

void TBalancesGoodsForm::ShowSummary()
{
    Totals = BalancesGoodsTotals(IsShown() ? ResultDataSet() : nullptr);
    if (!IsShown()) {
        for (QLabel *l : {LabQNT, LabSummaryOut, LabSummarySup, LabSummaryIn, LabPercents, LabCNTCodes})
            l->clear();
        return;
    }
    const TBalancesGoodsLabels l = BalancesGoodsLabels(Totals);
    LabQNT->setText(FormatFloat(QStringLiteral(",#0.###"), Totals.Quantity));
    LabSummaryOut->setText(l.Out);
    LabSummarySup->setText(l.Sup);
    LabSummaryIn->setText(l.In);
    LabPercents->setText(l.Percents);
}

void TBalancesGoodsForm::ActionSummExecute()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    if (!EditDetailNDS->isChecked()) {
        CreateHintW(QStringLiteral("Информация по НДС недоступна, так как не включена детализация по НДС на закладке "
                                   "\"Детализации\".\r\nВключите детализацию и повторите запрос."));
        return;
    }
    CheckNDSClick();
}

void TBalancesGoodsForm::SetFilter(bool OnlySelected)
{
    if (!IsShown())
        return;
    MemDataSet *ds = ResultDataSet();
    if (OnlySelected && Selection) {
        TSelectionRowsHelper *sel = Selection;
        ds->OnFilterRecord = [sel](const DataSet &d, const DataRow &r) {
            return sel->IsSelected(d.RowValue(r, QStringLiteral("IDPRIMARY")).toString());
        };
        ds->SetFiltered(true);
        ds->RefreshFilter();
    } else {
        ds->SetFiltered(false);
        ds->OnFilterRecord = nullptr;
    }
    ShowSummary();
}

void TBalancesGoodsForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    MemDataSet *ds = ResultDataSet();
    Field *b = ds->FindField(QStringLiteral("BALANCE_DBL"));
    if (!b)
        return;
    bool selected = false;
    if (Selection && Selection->SelectionCount() > 0)
        selected = Selection->IsSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString());
    const QString rule = BalancesGoodsCellRule(selected, b->IsNull() ? 0.0 : b->AsFloat());
    if (!rule.isEmpty() && !selected)
        Grid->GetShowColumnProperty(rule, field, font, background);
}

void TBalancesGoodsForm::SearchKey(QChar Key)
{
    if (!IsShown())
        return;
    Field *col = Grid->SelectedField();
    if (!col || !BalancesGoodsSearchColumn(col->FieldName())) {
        FBuffer.clear();
        BufferText->clear();
        return;
    }
    FBuffer = BalancesGoodsSearchBuffer(FBuffer, Key);
    BufferText->setText(FBuffer);
    if (FBuffer.isEmpty())
        return;
    MemDataSet *ds = ResultDataSet();
    const auto mark = ds->GetBookmark();
    ds->DisableControls();
    bool found = false;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->FieldByName(col->FieldName())->AsString().startsWith(FBuffer, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    if (!found && ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
    ds->EnableControls();
}

bool TBalancesGoodsForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (t.size() == 1 && t.at(0).isPrint()) {
            SearchKey(t.at(0));
            return true;
        }
        if (k->key() != Qt::Key_Shift) {
            FBuffer.clear();
            BufferText->clear();
        }
    }
    return TReportForm::eventFilter(o, e);
}

void TBalancesGoodsForm::SetIDInInvoice(qint64 Value) { EditIDInInvoice->setText(Value ? QString::number(Value) : QString()); }
qint64 TBalancesGoodsForm::GetIDInInvoice() { return EditIDInInvoice->text().trimmed().toLongLong(); }

void TBalancesGoodsForm::SetIDGoods(qint64 Value)
{
    if (!IsShown())
        return;
    MemDataSet *ds = ResultDataSet();
    const auto mark = ds->GetBookmark();
    if (!ds->Locate(QStringLiteral("ID_GOODS"), Variant(Value)) && ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
}

qint64 TBalancesGoodsForm::GetIDGoods()
{
    if (!IsShown() || ResultDataSet()->Eof() && ResultDataSet()->Bof())
        return 0;
    return ResultDataSet()->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
}

void TBalancesGoodsForm::Open(qint64, qint64) { TReportForm::Open(false); }

void TBalancesGoodsForm::SetStorage(qint64 ID)
{
    if (FStorage)
        FStorage->SetID(QString::number(ID));
}
void TBalancesGoodsForm::SetbarCode(const QString &Value) { EditBarcode->setText(Value); }
void TBalancesGoodsForm::SetIsLiveNeed(int Value) { EditFilterLiveNeed->setCurrentIndex(Value); }
void TBalancesGoodsForm::SetFilterBalance(int Value) { EditFiltOstat->setCurrentIndex(Value); }
void TBalancesGoodsForm::SetDate(DateTime Value) { EditDate->SetDate(Value); }
void TBalancesGoodsForm::SetNomer(const QString &Value) { EditNomer->setText(Value); }

void TBalancesGoodsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    set("VARSTORAGE", Variant(elementID(FStorage)));
    set("VarStorageName", Variant(EditStorage->text()));
    set("VARDATE", Variant::fromDateTime(EditDate->Date()));
    set("VARFILTOSTAT", Variant(EditFiltOstat->currentText()));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARDETAILSTORAGE", Variant(EditDetailStorage->isChecked()));
    set("VARDETAILNDS", Variant(EditDetailNDS->isChecked()));
    set("VARDETAILPRICEOUT", Variant(EditDetailPriceOut->isChecked()));
    set("VARDETAILPRICESUP", Variant(EditDetailPriceSup->isChecked()));
    set("VARSUMMARYOUT", Variant(Totals.Out));
    set("VARSUMMARYSUP", Variant(Totals.Sup));
    set("VARSUMMARYIN", Variant(Totals.In));
    delete FPrintSummary.data();
    auto *copy = new TSummary(RepoManager);
    thSummary->AssignTo(*copy);
    copy->FreeOnClose = true;
    FPrintSummary = copy;
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(copy))));
}
