/*
 * Builds the detailed statement of receipts: filter pages, detail switches, a grid and the totals
 * above it. Params() collects the controls into one structure, BuildQuery() turns it into SQL, and
 * the thread made by CreateThread() gathers the totals that TakeResults() copies into the form.
 * details() pairs the switches with their setting keys and drives loading, saving and disabling.
 * ScriptVars() and RepoNeedData() pass the same filters on to scripts and print forms. The
 * contract filter is held as an id in FID_Contracts, chosen through a function installed from
 * outside with SetInContractChooser().
 */
#include "InSummaryGoodsUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GoodsGroupLookups.h"
#include "GoodsPlanTransfer.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "ServiceRegistry.h"
#include "SummaryStatementWidgets.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace summary_ui;

namespace {

// Written out as a literal and used for reading and writing alike, so renaming the class would not
// lose the stored settings.
const QString kInSection = QStringLiteral("TInSummaryGoodsForm");
const QString InVATAlert = QStringLiteral("Ставки и суммарные раскладки по НДС  не отображаются, так как выключена детализация "
                                          "по ставкам НДС (или по карточкам, или общая)");
const QString InCloseHeader = QStringLiteral("Ошибка при закрытии формы \"Ведомость поступлений\"");

// The function-local static is created at first use, so SetInContractChooser() can be called
// during start-up without depending on the order in which source files are initialised.
TInContractChooser &contractChooser()
{
    static TInContractChooser chooser;
    return chooser;
}

// Gives nullptr when the data module service is absent. SetID_Contracts() and the marking setting
// in Params() test for that before using the database.
fb::Database *inDatabase()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

} // namespace

// There is one chooser for all windows of this form. A window already open uses the new one at its
// next click, because the handler looks it up each time.
void SetInContractChooser(TInContractChooser Chooser) { contractChooser() = std::move(Chooser); }

// Creates the widgets first, then binds pickers and trees to them inside a try block, then runs
// InitFrame(). An Exception during binding is shown as a hint and skips the rest of the binding,
// but the frame is still initialised and the window opens.
TInSummaryGoodsForm::TInSummaryGoodsForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("InSummaryGoodsForm"));
    setWindowTitle(QStringLiteral("Ведомость поступлений"));
    RepoManager->GroupName = QStringLiteral("ВедомостьПоступлений");

    // Totals on the top panel.
    auto *totals = new QGridLayout(PanelTop);
    // An empty caption adds no caption label but keeps the cell free. LabQNT thus lands at row 1,
    // column 1, right under LabCNTCodes, and LabPercent at row 1, column 5, under LabNacenka.
    auto label = [&](const char *name, const QString &caption, int row, int col) {
        if (!caption.isEmpty())
            totals->addWidget(new QLabel(caption, PanelTop), row, col);
        auto *l = Named(new QLabel(PanelTop), name);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabCNTCodes = label("LabCNTCodes", QStringLiteral("Единиц / ассортимент:"), 0, 0);
    LabQNT = label("LabQNT", QString(), 1, 0);
    LabSummary = label("LabSummary", QStringLiteral("Итого в стоимости продажи:"), 0, 2);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("Итого в стоимости закупки:"), 1, 2);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("Итого (вторичные приходы):"), 2, 2);
    LabNacenka = label("LabNacenka", QStringLiteral("Наценка / % нац.:"), 0, 4);
    LabPercent = label("LabPercent", QString(), 1, 4);
    // The three caption and value pairs take columns 0 to 5; the empty column 6 absorbs the spare
    // width.
    totals->setColumnStretch(6, 1);

    // ---- "Общие"
    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    // The caption sits in column 4, so up to four widgets fit before it; the rows below use one or
    // two. The counter row moves on with the call, which makes call order the order on screen.
    auto line = [&](const QList<QWidget *> &ws, const QString &caption) {
        int col = 0;
        for (QWidget *w : ws)
            g->addWidget(w, row, col++);
        g->addWidget(new QLabel(caption, common), row++, 4);
    };
    const QDate today = QDate::currentDate();
    EditMinData = Date(common, "EditMinData");
    EditMaxData = Date(common, "EditMaxData");
    // Set here rather than in the try block, so the window has a default period even when binding
    // fails. It runs from the first of the month to today; on the first both dates are the same
    // day.
    EditMinData->SetDate(Day(QDate(today.year(), today.month(), 1)));
    EditMaxData->SetDate(Day(today));
    line({EditMinData, EditMaxData}, QStringLiteral("-период документов "));
    // Params().Order and the stored setting carry the index, from 0 for the code to 8 for the
    // series. New orders belong at the end, or saved settings would select a different one.
    EditOrder = List(common, "EditOrder",
                     {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Количество (по убыв.)"),
                      QStringLiteral("На сумму (по убыв.)"), QStringLiteral("МНН"), QStringLiteral("Производитель"),
                      QStringLiteral("Склад,Наименование товара"), QStringLiteral("Номер карточки"), QStringLiteral("Серия")});
    // The same default as in ReadSettings(), for the time before the settings are read.
    EditOrder->setCurrentIndex(1);
    line({EditOrder}, QStringLiteral("-сортировка"));
    EditShipping = List(common, "EditShipping", {QStringLiteral("Все"), QStringLiteral("Отгруженные"), QStringLiteral("Не отгруженные")});
    line({EditShipping}, QStringLiteral("-статус отгрузки"));
    EditManager = Named(new TzvComboEdit(common), "EditManager");
    CheckManager = Named(new QCheckBox(QStringLiteral("все, где указано"), common), "CheckManager");
    line({EditManager, CheckManager}, QStringLiteral("-менеджер/торг.агент"));
    EditFinance = Named(new TzvComboEdit(common), "EditFinance");
    line({EditFinance}, QStringLiteral("-источник финансирования"));
    EditFilterNacenka = List(common, "EditFilterNacenka",
                             {QStringLiteral("Все"), QStringLiteral("С наценкой >0"), QStringLiteral("C наценкой <0"),
                              QStringLiteral("C наценкой =0"), QStringLiteral("С наценкой <>0")});
    line({EditFilterNacenka}, QStringLiteral("-наценка"));
    EditInContract = Named(new TzvComboEdit(common), "EditInContract");
    // The text is derived from FID_Contracts by SetID_Contracts(). Typed text would have no
    // contract id behind it, so typing is switched off and the button is the way in.
    EditInContract->setReadOnly(true);
    connect(EditInContract->Button(), &QToolButton::clicked, this, &TInSummaryGoodsForm::EditInContractButtonClick);
    line({EditInContract}, QStringLiteral("-договор"));
    EditFilterLiveNeed = List(common, "EditFilterLiveNeed",
                              {QStringLiteral("Все"), QStringLiteral("Жизненно важные"), QStringLiteral("Все, кроме жизненно важных")});
    EditFilterIsNarcotic = List(common, "EditFilterIsNarcotic",
                                {QStringLiteral("Все"), QStringLiteral("Наркотические"), QStringLiteral("Все, кроме наркотических")});
    line({EditFilterLiveNeed, EditFilterIsNarcotic}, QStringLiteral("-ЖНВЛС, наркотические"));
    EditInfoPreqIn = List(common, "EditInfoPreqIn", {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line({EditInfoPreqIn}, QStringLiteral("-заявка"));
    EditFilterIsMarking = List(common, "EditFilterIsMarking",
                               {QStringLiteral("ВСЕ"), QStringLiteral("Маркируемые"), QStringLiteral("ВСЕ, кроме маркируемых")});
    line({EditFilterIsMarking}, QStringLiteral("-маркировка"));
    EditProducer = Named(new TzvComboEdit(common), "EditProducer");
    line({EditProducer}, QStringLiteral("-производитель"));
    EditProducerParent = Named(new TzvComboEdit(common), "EditProducerParent");
    line({EditProducerParent}, QStringLiteral("-концерн (головная компания производителя)"));
    EditCashRosnSN = Named(new QLineEdit(common), "EditCashRosnSN");
    line({EditCashRosnSN}, QStringLiteral("-серийный номер кассы"));
    EditCashSession = Named(new QLineEdit(common), "EditCashSession");
    line({EditCashSession}, QStringLiteral("-номер сессии в кассе"));
    // The validator matches the whole text, so up to four digits can be typed: "20" is accepted,
    // while "12.5" and a fifth digit are refused. An empty field is valid too, so the filter can
    // be cleared. The edit is the validator's parent and deletes it.
    auto vatEdit = [&](const char *name) {
        auto *e = Named(new QLineEdit(common), name);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), e));
        return e;
    };
    EditFiltNDS = vatEdit("EditFiltNDS");
    line({EditFiltNDS}, QStringLiteral("-НДС фактический"));
    EditFiltNDSOut = vatEdit("EditFiltNDSOut");
    line({EditFiltNDSOut}, QStringLiteral("-НДС продажи"));
    EditFiltNDSIn = vatEdit("EditFiltNDSIn");
    line({EditFiltNDSIn}, QStringLiteral("-НДС закупочный"));
    g->setColumnStretch(5, 1);

    // ---- "Детализация"
    QWidget *detail = Page(PageControl, QStringLiteral("Детализация"));
    // Boxes appear in call order. A new box also has to be added to details(), or it is neither
    // saved nor disabled by full detail, and to Params(), or the query does not see it.
    auto check = [&](const char *name, const QString &caption) {
        auto *c = Named(new QCheckBox(caption, detail), name);
        detail->layout()->addWidget(c);
        return c;
    };
    EditEachNakl = check("EditEachNakl", QStringLiteral("Полная максимальная детализация"));
    EditDetailCena = check("EditDetailCena", QStringLiteral("Разделять по ценам продажи"));
    EditDetailCenaIn = check("EditDetailCenaIn", QStringLiteral("Разделять по ценам закупки или прихода"));
    EditDetailKart = check("EditDetailKart", QStringLiteral("Разделять по карточкам и их атрибутам"));
    EditDetailAgent = check("EditDetailAgent", QStringLiteral("Разделять по контрагентам"));
    EditDetailSklad = check("EditDetailSklad", QStringLiteral("Разделять по складам"));
    EditDetailPost = check("EditDetailPost", QStringLiteral("Разделять по поставщикам"));
    EditDetailOsnov = check("EditDetailOsnov", QStringLiteral("Разделять по основаниям"));
    EditDetailPostOsnov = check("EditDetailPostOsnov", QStringLiteral("Разделять по основаниям приходов первичых"));
    EditDetailNDS = check("EditDetailNDS", QStringLiteral("Разделять по ставкам НДС"));
    EditDetailProducer = check("EditDetailProducer", QStringLiteral("Разделять по производителям"));
    EditDetailBarcodes = check("EditDetailBarcodes", QStringLiteral("Разделять по штрихкодам"));
    EditDetailUsers = check("EditDetailUsers", QStringLiteral("Разделять по пользователям"));
    EditDetailDogovor = check("EditDetailDogovor", QStringLiteral("Разделять по договорам с поставщиками"));
    EditDetailInfoPreq = check("EditDetailInfoPreq", QStringLiteral("Разделять по полю \"заявка\""));
    static_cast<QVBoxLayout *>(detail->layout())->addStretch(1);
    connect(EditEachNakl, &QCheckBox::toggled, this, &TInSummaryGoodsForm::EditEachNaklClick);

    // ---- tree and picker pages
    QWidget *storages = Page(PageControl, QStringLiteral("Склады"));
    EditStorage = Named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    ListStorages = Tree(storages, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    QWidget *suppliers = Page(PageControl, QStringLiteral("Поставщики"));
    // The page has no captions beside its pickers, so the tooltips tell the supplier from the
    // consignor.
    EditSupplier = Named(new TzvComboEdit(suppliers), "EditSupplier");
    EditSupplier->setToolTip(QStringLiteral("-поставщик (первичные приходы)"));
    EditSupplierConsignor = Named(new TzvComboEdit(suppliers), "EditSupplierConsignor");
    EditSupplierConsignor->setToolTip(QStringLiteral("-грузоотправитель"));
    suppliers->layout()->addWidget(EditSupplier);
    suppliers->layout()->addWidget(EditSupplierConsignor);
    ListSuppliers = Tree(suppliers, "ListSuppliers");
    QWidget *orgs = Page(PageControl, QStringLiteral("Контрагенты (вторичные приходы)"));
    EditOrg = Named(new TzvComboEdit(orgs), "EditOrg");
    orgs->layout()->addWidget(EditOrg);
    ListOrgs = Tree(orgs, "ListOrgs");
    ListDocReasons = Tree(Page(PageControl, QStringLiteral("Основания (вторичные приходы)")), "ListDocReasons");
    ListDocReasonsFirst = Tree(Page(PageControl, QStringLiteral("Основания приходов (первичных)")), "ListDocReasonsFirst");
    NNVariants = EmbedNNVariantsForm(Page(PageControl, QStringLiteral("Фильтры по кодам")));
    ListGoodsGroups = Tree(Page(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    ListUsers = Tree(Page(PageControl, QStringLiteral("Пользователи")), "ListUsers");

    // ---- "Оплата товара"
    QWidget *pay = Page(PageControl, QStringLiteral("Оплата товара"));
    // Index 1 alone sets Params().Oplat, so the order of the two entries matters. RepoNeedData()
    // hands the text of the chosen entry to the print form.
    CheckOplat = List(pay, "CheckOplat",
                      {QStringLiteral("По факту отгрузки (из приходных документов)"),
                       QStringLiteral("По факту оплаты (из документов оплаты)")});
    MinOplatDate = Date(pay, "MinOplatDate");
    MaxOplatDate = Date(pay, "MaxOplatDate");
    // The casts give the braced list a single element type; with three different pointer types the
    // loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(CheckOplat), static_cast<QWidget *>(MinOplatDate), static_cast<QWidget *>(MaxOplatDate)})
        pay->layout()->addWidget(w);
    static_cast<QVBoxLayout *>(pay->layout())->addStretch(1);

    // ---- grid columns
    static const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {
        {"NAME_GOODS", "Товар|Наименование", 250}, {"CODE_GOODS", "Товар|Симв.код", 80}, {"UNITS_GOODS", "Товар|Ед.изм.", 50},
        {"ID_CARDS", "№ карточки (партия)", 70}, {"QUANTITY_DBL", "Количество", 70}, {"PRICE_SUP", "Цена|Закупки", 70},
        {"PRICE_OUT", "Цена|Продажи", 70}, {"PRICE", "Цена|Втор. приходы", 70},
        {"SUMMARY_SUP", "На сумму|В стоимости закупки", 90}, {"SUMMARY_OUT", "На сумму|В стоимости продажи", 90},
        {"SUMMARY_MARGIN", "На сумму|Наценка", 80}, {"PERCENT", "На сумму|Наценка (%)", 60},
        {"SUMMARY", "На сумму|В стоимости втор. приходов", 90}, {"NAME_DOC_REASONS", "Основание", 120},
        {"NAME_DOC_REASONS_SUP", "Основание в первичной накл.", 120}, {"NAME_STORAGE", "Склад (торговая точка)", 140},
        {"NAME_ORGS", "Контрагент", 140}, {"NAME_SUPPLIER", "Поставщик", 140},
        {"NAME_SUPPLIER_CONSIGNOR", "Грузопотправитель у поставщика", 140}, {"SERIA", "Серия", 80},
        {"NDS_SUP", "НДС|Закуп.|%", 40}, {"SUMMARY_NDS_SUP", "НДС|Закуп.|На сумму", 70}, {"NDS_OUT", "НДС|Прод.|%", 40},
        {"SUMMARY_NDS_OUT", "НДС|Прод.|На сумму", 70}, {"SUMMARY_NDS_DIFF", "НДС|В бюджет", 70},
        {"DATE_DOC_SUP", "Приходная накладная|Дата", 70}, {"NUMBER_DOC_SUP", "Приходная накладная|Номер", 60},
        {"NUMBER_DOC_ORGS_SUP", "Приходная накладная|Номер накл.пост.", 80}, {"GOODS_GROUPS_CODE", "Кодовые группы", 120},
        {"ARTICLE_GOODS", "Артикул", 80}, {"MNN_GOODS", "Международное наименование", 150},
        {"NAME_PRODUCERS", "Производитель", 140}, {"MIN_DATE", "Диапазоны дат|Накладные|Мин.дата", 70},
        {"MAX_DATE", "Диапазоны дат|Накладные|Макс.дата", 70}, {"MIN_DATE_PAY", "Диапазоны дат|Оплата|Мин.дата", 70},
        {"MAX_DATE_PAY", "Диапазоны дат|Оплата|Макс.дата", 70}, {"ISLIVENEED_GOODS", "ЖНВЛС", 50},
        {"ISNARCOTIC_GOODS", "Наркотич.", 50}, {"BALANCE_STRING", "Текущий остаток|Общий", 70},
        {"BALANCE_STORAGE_STRING", "Текущий остаток|На складе", 70}, {"BARCODE", "Штрихкод", 100}, {"GTIN", "GTIN", 100},
        {"SUMMARY_PDAY", "Сумма в день|Продажная", 80}, {"SUMMARY_SUP_PDAY", "Сумма в день|Закупочная", 80},
        {"SUMMARY_FORECASTOFMONTH", "Прогноз на 30 дней|Сумма продажи", 90},
        {"SUMMARY_SUP_FORECASTOFMONTH", "Прогноз на 30 дней|Сумма закупки", 90}, {"NAME_DB_USERS", "Пользователь", 120},
        {"ADDRESS_ORGS", "Адрес контрагента", 150}, {"ADDRESS_SUPPLIER", "Адрес поставщика", 150},
        {"IN_CONTRACT_TEXT", "Договор с поставщиком", 150}, {"INFO_PREQ", "Заявка", 100},
    };
    int pos = 0;
    for (const auto &c : columns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    ActionGoodsInPlan = ToolBar->addAction(QStringLiteral("В план приходов"), this, [this] { ActionGoodsInPlanExecute(); });
    ActionGoodsInPlan->setObjectName(QStringLiteral("ActionGoodsInPlan"));
    // A separate menu action that forwards to ActionDvigNN. It does not follow that action's
    // enabled state, which is why the state is copied at the end of the constructor.
    NdvigNN = PMGrid->addAction(ActionDvigNN->text(), ActionDvigNN, &QAction::trigger);
    NdvigNN->setObjectName(QStringLiteral("NdvigNN"));

    // ---- creation: pickers, trees, settings
    try {
        // The pickers for managers, finance sources, storages and organisations share this class
        // and differ by filter name. Supplier, consignor and counterparty use the same filter; the
        // two producer pickers use their own class and no filter.
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        FManager = BindComboEditToElement(EditManager, orgsClass, QStringLiteral("FilterIsAgent"));
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        // Storage, supplier and counterparty each have a picker and a tree. The callback here
        // copies the picker to the tree, the connect() calls below copy the tree to the picker,
        // and both run through FSync, because one step changes the control whose handler performs
        // the opposite step.
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { FSync.Run([this] { FStorage->SynchronizeTo(ListStorages); }); });
        FSupplier = BindComboEditToElement(EditSupplier, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"),
                                           [this](QObject *) { FSync.Run([this] { FSupplier->SynchronizeTo(ListSuppliers); }); });
        // No callback is passed: the consignor has no tree to keep in step with.
        FConsignor = BindComboEditToElement(EditSupplierConsignor, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"));
        FOrg = BindComboEditToElement(EditOrg, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"),
                                      [this](QObject *) { FSync.Run([this] { FOrg->SynchronizeTo(ListOrgs); }); });
        FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>());
        FProducerParent = BindComboEditToElement(EditProducerParent, RefElementClass<tp2RefElementProducers>());

        FStorages = new TTreeViewHelperStorages(ListStorages);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        // The same helper class fills two separate trees: the first belongs to the supplier of the
        // primary receipt, the second to the counterparty of the secondary one. Their checks are
        // independent of each other.
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        FOrgs = new TTreeViewHelperSuppliers(ListOrgs);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        FDocReasonsFirst = new TTreeViewHelperDocReasons(ListDocReasonsFirst, true, true);
        FUsers = new TTreeViewHelperDBUsers(ListUsers);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        // Comes before GenerateList(), so that the lists are generated with it. The goods-group
        // tree is not given this setting.
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FSuppliers, FOrgs, FDocReasons, FDocReasonsFirst, FUsers})
            t->UseNull = true;
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FSuppliers, FOrgs, FDocReasons, FDocReasonsFirst, FUsers,
                                   static_cast<TTreeViewHelper *>(FGoodsGroups)})
            t->GenerateList();
        // Connected after the lists are generated, so building the trees does not write into the
        // pickers.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FStorages->SynchronizeTo(EditStorage); }); });
        connect(FSuppliers->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FSuppliers->SynchronizeTo(EditSupplier); }); });
        connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FOrgs->SynchronizeTo(EditOrg); }); });
        AddGoodsGroupColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Stands outside the try block, so it runs whether or not the binding succeeded. The controls
    // it may work on exist by now.
    InitFrame();
    // Copied after InitFrame(), so that the menu entry takes the state the action has once the
    // frame is set up.
    NdvigNN->setEnabled(ActionDvigNN->isEnabled());
    // Done last, so nothing earlier in the construction can leave another page in front.
    PageControl->setCurrentIndex(1);
}

TInSummaryGoodsForm::~TInSummaryGoodsForm() = default;

// Saves the settings here, so that a failure is reported under this form's own header, and then
// lets the base class close the window. A failed save is shown but does not stop the closing.
// NotSave is raised around the base call to keep the settings from being saved a second time.
void TInSummaryGoodsForm::closeEvent(QCloseEvent *event)
{
    const bool notSave = NotSave;
    // FInitDone keeps a window that did not finish initialising from overwriting the stored
    // settings with its blank controls.
    if (!NotSave && FInitDone) {
        try {
            GetAppIniFile()->WriteInteger(kInSection, QStringLiteral("defaultPMExportIndex"), GetDefaultMenuItemIndex(PMExport, true));
            WriteSettings();
        } catch (const Exception &e) {
            CreateHintE(e.message(), InCloseHeader);
        }
    }
    NotSave = true;
    TReportForm::closeEvent(event);
    // The earlier value is put back because the window can outlive this event, for instance when
    // the close is refused; a later close must then save again.
    NotSave = notSave;
}

// The single list of setting keys and their boxes. ReadSettings(), WriteSettings() and
// EditEachNaklClick() loop over it, so a box added here is restored, saved and disabled together
// with the rest. The keys are names in stored settings: keep their spelling, including the
// capitals in "detailNDS", or users lose the saved choice.
QList<QPair<QString, QCheckBox *>> TInSummaryGoodsForm::details() const
{
    return {{QStringLiteral("detaileachnakl"), EditEachNakl},   {QStringLiteral("detailcena"), EditDetailCena},
            {QStringLiteral("detailcenain"), EditDetailCenaIn}, {QStringLiteral("detailkart"), EditDetailKart},
            {QStringLiteral("detailagent"), EditDetailAgent},   {QStringLiteral("detailsklad"), EditDetailSklad},
            {QStringLiteral("detailpost"), EditDetailPost},     {QStringLiteral("detailosnov"), EditDetailOsnov},
            {QStringLiteral("detailpostosnov"), EditDetailPostOsnov}, {QStringLiteral("detailNDS"), EditDetailNDS},
            {QStringLiteral("detailproducer"), EditDetailProducer}, {QStringLiteral("detailbarcodes"), EditDetailBarcodes},
            {QStringLiteral("detailusers"), EditDetailUsers},   {QStringLiteral("detaildogovor"), EditDetailDogovor},
            {QStringLiteral("detailinfopreq"), EditDetailInfoPreq}};
}

// Without stored values the order is 1 (by name), the shipping status 0 (all) and the detail boxes
// are unchecked.
void TInSummaryGoodsForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    EditOrder->setCurrentIndex(ini.ReadInteger(kInSection, QStringLiteral("EditOrder"), 1));
    EditShipping->setCurrentIndex(ini.ReadInteger(kInSection, QStringLiteral("editshipping"), 0));
    for (const auto &d : details())
        d.second->setChecked(ini.ReadBool(kInSection, d.first, false));
    // Called directly because toggled is emitted on a change and not otherwise. If the full-detail
    // box was unchecked and stays so, no signal would come to set the enabled state of the others.
    EditEachNaklClick();
}

void TInSummaryGoodsForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(kInSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(kInSection, QStringLiteral("editshipping"), EditShipping->currentIndex());
    // Boxes disabled by full detail are saved with their own check marks, so the user's separate
    // choices survive a session with full detail on.
    for (const auto &d : details())
        ini.WriteBool(kInSection, d.first, d.second->isChecked());
}

// Full detail disables the other switches but does not clear them, so unchecking it brings the
// former choice back. The marks also stay visible to Params(): with full detail on and the
// sale-price box ticked, both d.EachNakl and d.Cena are true.
void TInSummaryGoodsForm::EditEachNaklClick()
{
    const bool on = EditEachNakl->isChecked();
    for (const auto &d : details())
        if (d.second != EditEachNakl)
            d.second->setEnabled(!on);
}

// Sets the contract filter; 0 means no contract. The old text is cleared before the lookup, so a
// lookup that fails cannot leave the previous contract's name beside the new id. Without a
// database the id is kept and the text stays empty.
void TInSummaryGoodsForm::SetID_Contracts(qint64 Value)
{
    TWaitCursor wait;
    FID_Contracts = Value;
    EditInContract->setText(QString());
    if (fb::Database *db = inDatabase(); Value != 0 && db)
        EditInContract->setText(InContractText(db, Value));
}

// What the chooser returns becomes the filter without a further test. To report a cancelled choice
// it has to return the id it was given, and 0 clears the filter. With no chooser installed the
// click does nothing.
void TInSummaryGoodsForm::EditInContractButtonClick()
{
    if (contractChooser())
        SetID_Contracts(contractChooser()(ElementID(FSupplier), FID_Contracts));
}

// There is no check for open data here: nullptr stands for "not shown", and
// CopyStatementToNewPlan() answers it with its own message. The chosen supplier becomes the
// counterparty preset in the plan's header, and the returned number of rows is not needed.
void TInSummaryGoodsForm::ActionGoodsInPlanExecute()
{
    CopyStatementToNewPlan(TGoodsPlanKind::In, IsShown() ? ResultDataSet() : nullptr, Selection, ElementID(FSupplier));
}

qint64 TInSummaryGoodsForm::FilterStorageID() const { return ElementID(FStorage); }

// Collects the filters as they stand now. Texts, ids and switches are copied; the trees, the goods
// set and the database are borrowed pointers, so the result must not outlive the form. For the
// pickers both id and text are passed, which leaves it to the query builder which of them to use.
TInSummaryGoodsParams TInSummaryGoodsForm::Params()
{
    TInSummaryGoodsParams p;
    p.MinDate = EditMinData->Date();
    p.MaxDate = EditMaxData->Date();
    p.Order = EditOrder->currentIndex();
    p.Shipping = EditShipping->currentIndex();
    p.ManagerID = ElementID(FManager);
    p.ManagerText = EditManager->text();
    p.ManagerAll = CheckManager->isChecked();
    p.FinanceID = ElementID(FFinance);
    p.FinanceText = EditFinance->text();
    p.FilterNacenka = EditFilterNacenka->currentIndex();
    // Taken from the field and not from the control, whose text is for display.
    p.ID_Contracts = FID_Contracts;
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.InfoPreqIn = EditInfoPreqIn->currentIndex();
    p.IsMarking = EditFilterIsMarking->currentIndex();
    // The setting is looked up when the marking filter is in use, index 1 or 2. With index 0, or
    // without a database, MarkingIfHasMarks keeps the value the structure starts with.
    if (p.IsMarking != 0 && inDatabase()) {
        TGoodsGroupLookups settings(inDatabase());
        p.MarkingIfHasMarks = settings.Ini().MDLPIsMarkingIfHasMarks();
    }
    p.ProducerID = ElementID(FProducer);
    p.ProducerText = EditProducer->text();
    p.ProducerParentID = ElementID(FProducerParent);
    p.ProducerParentText = EditProducerParent->text();
    p.CashSerialNum = EditCashRosnSN->text();
    p.CashSession = EditCashSession->text();
    p.NDS = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSIn = EditFiltNDSIn->text();
    p.StorageID = ElementID(FStorage);
    p.StorageText = EditStorage->text();
    p.SupplierID = ElementID(FSupplier);
    p.SupplierText = EditSupplier->text();
    p.ConsignorID = ElementID(FConsignor);
    p.ConsignorText = EditSupplierConsignor->text();
    p.OrgID = ElementID(FOrg);
    p.OrgText = EditOrg->text();
    // The switches are copied one by one, without regard to whether full detail has disabled them.
    // A new detail needs its line here as well as its entry in details().
    TInSummaryGoodsDetail &d = p.Detail;
    d.EachNakl = EditEachNakl->isChecked();
    d.Cena = EditDetailCena->isChecked();
    d.CenaIn = EditDetailCenaIn->isChecked();
    d.Kart = EditDetailKart->isChecked();
    d.Agent = EditDetailAgent->isChecked();
    d.Sklad = EditDetailSklad->isChecked();
    d.Post = EditDetailPost->isChecked();
    d.Osnov = EditDetailOsnov->isChecked();
    d.PostOsnov = EditDetailPostOsnov->isChecked();
    d.NDS = EditDetailNDS->isChecked();
    d.Producer = EditDetailProducer->isChecked();
    d.Barcodes = EditDetailBarcodes->isChecked();
    d.Users = EditDetailUsers->isChecked();
    d.Dogovor = EditDetailDogovor->isChecked();
    d.InfoPreq = EditDetailInfoPreq->isChecked();
    // The goods set belongs to the embedded codes form, and nullptr stands for the absence of that
    // form.
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Oplat = CheckOplat->currentIndex() == 1;
    p.MinOplatDate = MinOplatDate->Date();
    p.MaxOplatDate = MaxOplatDate->Date();
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.Orgs = FOrgs;
    p.DocReasons = FDocReasons;
    p.DocReasonsFirst = FDocReasonsFirst;
    p.Users = FUsers;
    p.GoodsGroups = FGoodsGroups;
    p.GroupsDB = inDatabase();
    return p;
}

// Makes a thread class of its own, because TakeResults() needs the summary and the count of goods
// it gathers. The base method is not called, so whatever it sets on a thread does not apply here
// unless it is set in this method too.
TDBThread *TInSummaryGoodsForm::CreateThread()
{
    auto *t = new TDBInSummaryGoodsThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

// Params() is built anew for each query, so filters changed since the last opening take effect
// with the next one.
void TInSummaryGoodsForm::BuildQuery(TDBThread *Thread) { BuildInSummaryGoodsSQL(Params(), *Thread); }

void TInSummaryGoodsForm::TakeResults(TDBThread *Thread)
{
    // The cast is unchecked and relies on CreateThread() having made the thread; the two methods
    // must name the same class.
    auto *t = static_cast<TDBInSummaryGoodsThread *>(Thread);
    // The totals were gathered in the thread's own summary. Copying them into thSummary makes them
    // independent of the thread, and RepoNeedData() later takes its copy for printing from there.
    t->Summary()->AssignTo(*thSummary);
    const TReportTotalsTexts texts = ReportTotalsTexts(*thSummary);
    LabCNTCodes->setText(QString::number(t->CntIDGoods()));
    LabQNT->setText(texts.Quantity);
    LabSummary->setText(texts.SummaryOut);
    // The names cross over: LabSummaryIn shows the purchase sum, SummarySup, and LabSummaryInLast
    // below shows SummaryIn, the sum of the secondary receipts.
    LabSummaryIn->setText(texts.SummarySup);
    LabSummaryInLast->setText(texts.SummaryIn);
    LabNacenka->setText(texts.Margin);
    LabPercent->setText(texts.Percent);
}

void TInSummaryGoodsForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    // The flag columns of this statement carry the suffix, as in ISLIVENEED_GOODS and
    // ISNARCOTIC_GOODS, so it is passed along.
    SetReportFlagFormats(ds, QStringLiteral("_GOODS"));
    SetReportMaskFormats(ds, TMaskFormatMode::FirstMatch);
    ds->First();
    // VAT rates need one of three switches: full detail, by VAT rate or by card. With just the
    // sale-price box ticked the hint appears; with the VAT box ticked as well it does not. The
    // boxes are read as they are now, after the query has finished.
    if (!EditEachNakl->isChecked() && !EditDetailNDS->isChecked() && !EditDetailKart->isChecked())
        CreateHintI(InVATAlert);
}

// Supplies the current filters to scripts as name and value pairs. The tree helper returns checked
// names or checked ids depending on its second argument, and an empty string when the tree does
// not exist.
QList<QPair<QString, Variant>> TInSummaryGoodsForm::ScriptVars() const
{
    auto tree = [](TTreeViewHelper *t, bool names) {
        return Variant(t ? (names ? t->GetCheckedNamesAsString() : t->GetCheckedIDsAsString()) : QString());
    };
    // Types are part of the agreement with the scripts: VarSupplier is a number, while
    // VarConsignor is the id turned into text. Keep both the type and the spelling when editing an
    // entry.
    return {{QStringLiteral("VarOrder"), Variant(EditOrder->currentText())},
            {QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinData->Date())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxData->Date())},
            {QStringLiteral("VarUserIDList"), tree(FUsers, false)},
            {QStringLiteral("VarUserNameList"), tree(FUsers, true)},
            {QStringLiteral("VarSupplier"), Variant(ElementID(FSupplier))},
            {QStringLiteral("VarSupplierName"), Variant(EditSupplier->text())},
            {QStringLiteral("VarConsignor"), Variant(QString::number(ElementID(FConsignor)))},
            {QStringLiteral("VarConsignorName"), Variant(EditSupplierConsignor->text())},
            {QStringLiteral("VARSTORAGELIST"), tree(FStorages, false)},
            {QStringLiteral("VARPRODUCERID"), Variant(ElementID(FProducer))},
            {QStringLiteral("VARPRODUCERNAME"), Variant(EditProducer->text())},
            {QStringLiteral("VARPARENTPRODUCERID"), Variant(ElementID(FProducerParent))},
            {QStringLiteral("VARPARENTPRODUCERNAME"), Variant(EditProducerParent->text())}};
}

// Fills the variables of the print form from the controls as they stand at printing. The names are
// not those of ScriptVars(), for example VARMINDATA here and VarMinDate there, so a change to one
// list does not carry over to the other.
void TInSummaryGoodsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // Sets two variables for one tree, the checked ids and their names. A missing tree sets both
    // to empty strings, so the print form finds the variables in either case.
    auto setTree = [&](const char *ids, const char *names, TTreeViewHelper *t) {
        set(ids, Variant(t ? t->GetCheckedIDsAsString() : QString()));
        set(names, Variant(t ? t->GetCheckedNamesAsString() : QString()));
    };
    set("VARMINDATA", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATA", Variant::fromDateTime(EditMaxData->Date()));
    set("VARMINDATAOPLAT", Variant::fromDateTime(MinOplatDate->Date()));
    set("VARMAXDATAOPLAT", Variant::fromDateTime(MaxOplatDate->Date()));
    // This table is separate from details() because the print variables have names of their own:
    // the key "detailcena" corresponds to VARDETAILPRICES. A switch that a print form should see
    // needs a row here.
    const struct
    {
        const char *name;
        QCheckBox *box;
    } switches[] = {{"VARDETAILFULL", EditEachNakl},          {"VARDETAILPRICES", EditDetailCena},
                    {"VARDETAILPRICESIN", EditDetailCenaIn},   {"VARDETAILNDS", EditDetailNDS},
                    {"VARDETAILCARDS", EditDetailKart},        {"VARDETAILORGS", EditDetailAgent},
                    {"VARDETAILUSERS", EditDetailUsers},       {"VARDETAILSTORAGES", EditDetailSklad},
                    {"VARDETAILSUPPLIERS", EditDetailPost},    {"VARDETAILPRODUCERS", EditDetailProducer},
                    {"VARDETAILREASONS", EditDetailOsnov},     {"VARDETAILIN_REASONS", EditDetailPostOsnov},
                    {"VARDETAILDOGOVOR", EditDetailDogovor},   {"VARDETAILINFOPREQ", EditDetailInfoPreq}};
    for (const auto &s : switches)
        set(s.name, Variant(s.box->isChecked()));
    set("VARCASHSERIALNUMBER", Variant(EditCashRosnSN->text()));
    set("VARCASHSESSION", Variant(EditCashSession->text()));
    setTree("VARSTORAGELIST", "VARSTORAGENAMELIST", FStorages);
    set("VARPRODUCERID", Variant(ElementID(FProducer)));
    set("VARPRODUCERNAME", Variant(EditProducer->text()));
    set("VARPARENTPRODUCERID", Variant(ElementID(FProducerParent)));
    set("VARPEARENTPRODUCERNAME", Variant(EditProducerParent->text()));
    set("VARMANAGER", Variant(ElementID(FManager)));
    setTree("VARSUPPLIERLIST", "VARSUPPLIERNAMELIST", FSuppliers);
    setTree("VARORGLIST", "VARORGNAMELIST", FOrgs);
    set("VARCONSIGNOR", Variant(ElementID(FConsignor)));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARPAY", Variant(CheckOplat->currentText()));
    setTree("VARUSERLIST", "VARUSERNAMELIST", FUsers);
    set("VARFINANCEID", Variant(ElementID(FFinance)));
    set("VARFINANCENAME", Variant(EditFinance->text()));
    set("VARINFOPREQIN", Variant(EditInfoPreqIn->currentText()));
    setTree("VARDOCREASONLIST", "VARDOCREASONNAMELIST", FDocReasons);
    // A copy of the totals that the print component owns and frees.
    delete FPrintSummary.data();
    // The print form gets its own object because the next query overwrites thSummary; the figures
    // handed over must not change with it.
    auto *copy = new TSummary(RepoManager);
    thSummary->AssignTo(*copy);
    copy->FreeOnClose = true;
    FPrintSummary = copy;
    // The variable carries the address of the copy as a 64-bit integer, and whoever reads it has
    // to cast it back to a TSummary pointer. The address is good as long as this copy lives; the
    // next call of this method deletes it and sets a new one.
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(copy))));
    setTree("VARParentOrgList", "VARParentORgNameList", FParentOrgs);
}
