/*
 * Builds the window of the detailed goods sales statement and carries its filters from the
 * controls to the query, the print component and the scripts. The constructor creates the controls
 * first, then binds the pickers and trees to them, and calls InitFrame last. One thread object
 * links the query steps: CreateThread makes it, BuildQuery fills it from Params, and TakeResults
 * copies its totals into the window. Filters are read from the controls whenever needed, apart
 * from the contract id in FID_Contracts, so a new filter must be added separately to Params,
 * RepoNeedData and ScriptVars. Storage, supplier and buyer pickers mirror their trees through
 * synced.
 */
#include "OutSummaryGoodsUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "ServiceRegistry.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GoodsPlanTransfer.h"
#include "GridColumnHelpers.h"
#include "SalesABCAnalysis.h"
#include "zvConfirmUnit.h"
#include "zvWaitUnit1.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDB.h"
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
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Section under which ReadSettings, WriteSettings and closeEvent keep their values. Renaming it
// makes the window start from the defaults, because the values already saved stay under the old
// section.
const QString kSummaryGoodsSection = QStringLiteral("TOutSummaryGoodsForm");
// Shown by AfterShow when none of the three switches that split the rows by VAT rate is on: full
// detail, cards, or VAT rates.
const QString VATAlert = QStringLiteral("Ставки и суммарные раскладки по НДС  не отображаются, так как выключена детализация "
                                        "по ставкам НДС (или по карточкам, или общая)");
const QString CloseHeader = QStringLiteral("Ошибка при закрытии формы \"Ведомость реализации товаров\"");
const QString FinishHeader = QStringLiteral("Ошибка при завершении запроса по картотеке");

// Adds a tab and gives its page a vertical layout at once. Later code relies on that layout: it
// adds widgets through page->layout() and casts it to QVBoxLayout for addStretch, so another
// layout type here would make those casts invalid.
QWidget *newPage(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

// Expects a page that already has a layout, as newPage provides, because page->layout() is used
// without a check. The tree becomes a child of the page, so Qt destroys it with the page.
CheckTreeView *newTree(QWidget *page, const char *name, const QString &hint = QString())
{
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(name));
    t->setToolTip(hint);
    page->layout()->addWidget(t);
    return t;
}

// Sets the object name and returns the same pointer with its own type, so a control can be
// created, named and stored in one expression. The name is converted from Latin-1 and therefore
// has to stay plain ASCII.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The index is set after the items are added, since an empty combo box has nothing to select.
// Callers pass the items in a meaningful order: Params hands on the index of most of these lists,
// not the text.
QComboBox *newList(QWidget *parent, const char *name, const QStringList &items, int index = 0)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

// Creates a date field that starts empty, with date number 0 standing for no date. The special
// value text is a single space because Qt switches this text off when it is given an empty string.
DateEdit *newDate(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *e = named(new DateEdit(parent), name);
    e->setToolTip(hint);
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}

// Converts a date to the day count from 30.12.1899 that DateEdit takes and returns. For example,
// 01.01.1900 gives 2 and 01.01.2000 gives 36526.
DateTime dateOf(const QDate &d) { return QDate(1899, 12, 30).daysTo(d); }
// Gives the time as a fraction of a day, from 0 up to but not including 1. For example, 18:00 is
// 64800000 ms, and divided by 86400000 ms per day that is 0.75.
DateTime timeOf(const QTime &t) { return t.msecsSinceStartOfDay() / 86400000.0; }
// An unticked box gives a plain number 0, a ticked one a date-time value. The type therefore still
// tells "no time limit" from a chosen midnight, whose fraction is also 0.
Variant timeVar(QCheckBox *c, QTimeEdit *e) { return c->isChecked() ? Variant::fromDateTime(timeOf(e->time())) : Variant(0); }

} // namespace

// The order of the blocks matters. The controls come first because pickers and trees are bound to
// them, and the binding is done inside a try block, so an error there is shown as a hint and the
// window is still completed by InitFrame.
TOutSummaryGoodsForm::TOutSummaryGoodsForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("OutSummaryGoodsForm"));
    setWindowTitle(QStringLiteral("Ведомость реализации товаров"));
    RepoManager->GroupName = QStringLiteral("ВедомостьРеализацииТоваров");

    // Totals on the top panel.
    auto *totals = new QGridLayout(PanelTop);
    // Places a caption at col and its value label at col + 1, which is why the callers pass the
    // even columns 0, 2, 4 and 6. It returns the value label, the one TakeResults fills.
    auto label = [&](const char *name, const QString &caption, int row, int col) {
        totals->addWidget(new QLabel(caption, PanelTop), row, col);
        auto *l = named(new QLabel(PanelTop), name);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabCNTCodes = label("LabCNTCodes", QStringLiteral("Кодов:"), 0, 0);
    LabQNT = label("LabQNT", QStringLiteral("Количество:"), 1, 0);
    LabSummary = label("LabSummary", QStringLiteral("Итого в стоимости продажи:"), 0, 2);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("Итого (вторичные приходы):"), 1, 2);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("Итого в стоимости закупки:"), 2, 2);
    LabNacenka = label("LabNacenka", QStringLiteral("Наценка:"), 0, 4);
    LabPercent = label("LabPercent", QStringLiteral("Наценка (%):"), 1, 4);
    LabDiscountSumma = label("LabDiscountSumma", QStringLiteral("Надбавка/скидка:"), 0, 6);
    LabDiscountPercent = label("LabDiscountPercent", QStringLiteral("Надбавка/скидка (%):"), 1, 6);
    // The last pair takes columns 6 and 7, so column 8 is the first free one. Stretching it keeps
    // the captions and values together at the left.
    totals->setColumnStretch(8, 1);

    // ---- "Общие"
    QWidget *common = newPage(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    // Lays out one filter row: the controls go to columns 0 onwards and the caption to column 4. A
    // row can hold four controls at most, as the time row does; a fifth would land in the cell of
    // the caption.
    auto line = [&](const QList<QWidget *> &ws, const QString &caption) {
        int col = 0;
        for (QWidget *w : ws)
            g->addWidget(w, row, col++);
        g->addWidget(new QLabel(caption, common), row++, 4);
    };
    const QDate today = QDate::currentDate();
    EditMinData = newDate(common, "EditMinData");
    EditMaxData = newDate(common, "EditMaxData");
    // The document period starts as the current month to date. On 17 May it is 1 May to 17 May,
    // while the other date fields keep the empty start that newDate gives them.
    EditMinData->SetDate(dateOf(QDate(today.year(), today.month(), 1)));
    EditMaxData->SetDate(dateOf(today));
    line({EditMinData, EditMaxData}, QStringLiteral("-период документов "));
    // The time fields start disabled and follow their check boxes through the toggled connections
    // below. Params passes the time together with the state of the box, so the value of a disabled
    // field still travels but is marked as off.
    auto timeEdit = [&](const char *name) {
        auto *t = named(new QTimeEdit(common), name);
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setEnabled(false);
        return t;
    };
    EditMinTime = timeEdit("EditMinTime");
    EditMaxTime = timeEdit("EditMaxTime");
    CheckMinTime = named(new QCheckBox(common), "CheckMinTime");
    CheckMaxTime = named(new QCheckBox(common), "CheckMaxTime");
    connect(CheckMinTime, &QCheckBox::toggled, EditMinTime, &QWidget::setEnabled);
    connect(CheckMaxTime, &QCheckBox::toggled, EditMaxTime, &QWidget::setEnabled);
    line({CheckMinTime, EditMinTime, CheckMaxTime, EditMaxTime}, QStringLiteral("-точнее"));
    // The position of an item is what counts: the index is saved in the settings and passed to the
    // query as Order, while printing and scripts get the text. Inserting an item in the middle
    // would shift the meaning of saved values, so a new one belongs at the end. The start index 1
    // is "Наименование", the same default as in ReadSettings.
    EditOrder = newList(common, "EditOrder",
                        {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Количество (по убыв.)"),
                         QStringLiteral("На сумму (по убыв.)"), QStringLiteral("МНН"), QStringLiteral("Производитель"),
                         QStringLiteral("Склад,Наименование товара")},
                        1);
    line({EditOrder}, QStringLiteral("-сортировка"));
    EditFilterLiveNeed = newList(common, "EditFilterLiveNeed",
                                 {QStringLiteral("Все"), QStringLiteral("Жизненно важные"), QStringLiteral("Все, кроме жизненно важных")});
    EditFilterIsNarcotic = newList(common, "EditFilterIsNarcotic",
                                   {QStringLiteral("Все"), QStringLiteral("Наркотические"), QStringLiteral("Все, кроме наркотических")});
    line({EditFilterLiveNeed, EditFilterIsNarcotic}, QStringLiteral("-ЖНВЛС, наркотические"));
    EditCashRosnSN = named(new QLineEdit(common), "EditCashRosnSN");
    EditCashSession = named(new QLineEdit(common), "EditCashSession");
    line({EditCashRosnSN, EditCashSession}, QStringLiteral("-ККМ: заводской номер, смена"));
    // Shared by both lists of this row, so an index means the same for the request field of the
    // receipt and of the sale.
    const QStringList notes = {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")};
    EditInfoPreqIn = newList(common, "EditInfoPreqIn", notes);
    EditInfoPreq = newList(common, "EditInfoPreq", notes);
    line({EditInfoPreqIn, EditInfoPreq}, QStringLiteral("-заявка (в приходе, в расходе)"));
    EditShipping = newList(common, "EditShipping", {QStringLiteral("Все"), QStringLiteral("Отгруженные"), QStringLiteral("Не отгруженные")});
    line({EditShipping}, QStringLiteral("-статус отгрузки (проводки)"));
    EditMinDataPrih = newDate(common, "EditMinDataPrih");
    EditMaxDataPrih = newDate(common, "EditMaxDataPrih");
    line({EditMinDataPrih, EditMaxDataPrih}, QStringLiteral("-период приходов партий"));
    EditFilterNacenka = newList(common, "EditFilterNacenka",
                                {QStringLiteral("Все"), QStringLiteral("С наценкой >0"), QStringLiteral("C наценкой <0"),
                                 QStringLiteral("C наценкой =0"), QStringLiteral("С наценкой <>0"),
                                 QStringLiteral("С наценкой <>0  и контраг.<>поставщик")});
    line({EditFilterNacenka}, QStringLiteral("-наценка"));
    EditManager = named(new TzvComboEdit(common), "EditManager");
    CheckManager = named(new QCheckBox(QStringLiteral("все, где указано"), common), "CheckManager");
    line({EditManager, CheckManager}, QStringLiteral("-агент (менеджер)"));
    EditFinance = named(new TzvComboEdit(common), "EditFinance");
    line({EditFinance}, QStringLiteral("-источник финансирования"));
    EditFilterDiscountPercent = newList(common, "EditFilterDiscountPercent",
                                        {QStringLiteral("Все"), QStringLiteral("Все с наценкой/скидкой"),
                                         QStringLiteral("Все с наценкой (>0)"), QStringLiteral("Все со скидкой (<0)"),
                                         QStringLiteral("Все без наценки/скидки")});
    EditFilterNacenPerc = named(new QLineEdit(common), "EditFilterNacenPerc");
    // The validator admits whole numbers from -1000 to 100000, negative ones being discounts. It
    // still lets the field be empty or hold a lone minus while typing; Params then gets 0 from
    // toInt.
    EditFilterNacenPerc->setValidator(new QIntValidator(-1000, 100000, EditFilterNacenPerc));
    line({EditFilterDiscountPercent, EditFilterNacenPerc}, QStringLiteral("-надбавка/скидка в документе (%)"));
    // Makes a VAT rate field that takes up to four digits or nothing. "20" passes, while "20%" and
    // "20000" are refused because the validator matches the whole text. Empty has to stay allowed,
    // as it is the state without this filter.
    auto vatEdit = [&](const char *name) {
        auto *e = named(new QLineEdit(common), name);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), e));
        return e;
    };
    EditFiltNDS = vatEdit("EditFiltNDS");
    line({EditFiltNDS}, QStringLiteral("-НДС фактический"));
    EditFiltNDSOut = vatEdit("EditFiltNDSOut");
    line({EditFiltNDSOut}, QStringLiteral("-НДС продажи в приходной накл."));
    EditFiltNDSIn = vatEdit("EditFiltNDSIn");
    line({EditFiltNDSIn}, QStringLiteral("-НДС закупочный"));
    EditOutContract = named(new TzvComboEdit(common), "EditOutContract");
    EditOutContract->setReadOnly(true);
    // The customer-contract chooser belongs to the outgoing documents; until it is there the
    // contract is set from code only.
    EditOutContract->setEnabled(false);
    line({EditOutContract}, QStringLiteral("-договор"));
    CheckIndividualOrder = newList(common, "CheckIndividualOrder",
                                   {QStringLiteral("Все"), QStringLiteral("Индивидуальные заказы"), QStringLiteral("Нет пометки")});
    CheckIsMarking = newList(common, "CheckIsMarking", {QStringLiteral("Все"), QStringLiteral("Маркируются"), QStringLiteral("Не помечены")});
    line({CheckIndividualOrder, CheckIsMarking}, QStringLiteral("-индивидуальный заказ, маркировка"));
    EditProducer = named(new TzvComboEdit(common), "EditProducer");
    EditProducerParent = named(new TzvComboEdit(common), "EditProducerParent");
    line({EditProducer, EditProducerParent}, QStringLiteral("-производитель, концерн"));
    // Captions stand in column 4, so the free width goes to column 5 and the controls keep their
    // natural size.
    g->setColumnStretch(5, 1);

    // ---- "Детализация"
    QWidget *detail = newPage(PageControl, QStringLiteral("Детализация"));
    // Adds a detail switch to this page. To take part fully, a new switch also needs an entry in
    // details(), which covers saving and disabling, and a line in Params, which takes it to the
    // query.
    auto check = [&](const char *name, const QString &caption) {
        auto *c = named(new QCheckBox(caption, detail), name);
        detail->layout()->addWidget(c);
        return c;
    };
    EditDetailCena = check("EditDetailCena", QStringLiteral("Разделять по ценам продажи"));
    EditDetailKart = check("EditDetailKart", QStringLiteral("Разделять по карточкам и их атрибутам"));
    EditDetailAgent = check("EditDetailAgent", QStringLiteral("Разделять по контрагентам"));
    EditDetailSklad = check("EditDetailSklad", QStringLiteral("Разделять по складам"));
    EditDetailPost = check("EditDetailPost", QStringLiteral("Разделять по поставщикам"));
    EditDetailOsnov = check("EditDetailOsnov", QStringLiteral("Разделять по основаниям"));
    EditDetailPlusMinus = check("EditDetailPlusMinus", QStringLiteral("Разделять по % надбавки/скидки в шапке расходного документа"));
    EditDetailPostOsnov = check("EditDetailPostOsnov", QStringLiteral("Разделять по основаниям приходов"));
    EditDetailNDS = check("EditDetailNDS", QStringLiteral("Разделять по ставкам НДС"));
    EditDetailProducer = check("EditDetailProducer", QStringLiteral("Разделять по производителям"));
    EditDetailBarcodes = check("EditDetailBarcodes", QStringLiteral("Разделять по штрихкодам"));
    EditEachNakl = check("EditEachNakl", QStringLiteral("Полная максимальная детализация"));
    EditDetailAgent2 = check("EditDetailAgent2", QStringLiteral("Разделять по грузополучателям"));
    EditDetailUsers = check("EditDetailUsers", QStringLiteral("Разделять по пользователям"));
    EditDetailPriceReg = check("EditDetailPriceReg", QStringLiteral("Разделять по ценам реестра"));
    // Hidden from the user, yet still listed in details() and read by Params and RepoNeedData. A
    // value stored in the settings therefore keeps its effect although the box can't be seen.
    EditDetailPriceReg->setVisible(false);
    EditDetailCenaIn = check("EditDetailCenaIn", QStringLiteral("Разделять по ценам закупки"));
    EditDetailDogovor = check("EditDetailDogovor", QStringLiteral("Разделять по договорам с покупателями"));
    EditDetailInfoPreq = check("EditDetailInfoPreq", QStringLiteral("Разделять по полю \"заявка\""));
    static_cast<QVBoxLayout *>(detail->layout())->addStretch(1);
    // Covers changes made by the user. ReadSettings calls the handler itself, because toggled is
    // not emitted when the restored value equals the current one.
    connect(EditEachNakl, &QCheckBox::toggled, this, &TOutSummaryGoodsForm::EditEachNaklClick);

    // ---- tree and picker pages
    QWidget *storages = newPage(PageControl, QStringLiteral("Склады"));
    // The picker stands above the tree on the same page, and the two mirror each other through
    // EditStorageChange and ListStoragesChecked. The supplier and buyer pages work the same way.
    EditStorage = named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    ListStorages = newTree(storages, "ListStorages");
    ListParentOrgs = newTree(newPage(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    QWidget *suppliers = newPage(PageControl, QStringLiteral("Поставщики"));
    EditSupplier = named(new TzvComboEdit(suppliers), "EditSupplier");
    EditSupplier->setToolTip(QStringLiteral("Поставщики товара в первичных накладных"));
    suppliers->layout()->addWidget(EditSupplier);
    ListSuppliers = newTree(suppliers, "ListSuppliers");
    ListDocReasons = newTree(newPage(PageControl, QStringLiteral("Основания")), "ListDocReasons");
    NNVariants = EmbedNNVariantsForm(newPage(PageControl, QStringLiteral("Фильтры по кодам")));
    ListGoodsGroups = newTree(newPage(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    QWidget *orgs = newPage(PageControl, QStringLiteral("Покупатели"));
    EditOrg = named(new TzvComboEdit(orgs), "EditOrg");
    // The consignee picker has no tree and gets no change handler below, so it is an independent
    // filter beside the buyer.
    EditConsignee = named(new TzvComboEdit(orgs), "EditConsignee");
    orgs->layout()->addWidget(EditOrg);
    orgs->layout()->addWidget(EditConsignee);
    ListOrgs = newTree(orgs, "ListOrgs");
    ListOrgGroups = newTree(newPage(PageControl, QStringLiteral("Группы покупателей")), "ListOrgGroups");
    ListDocReasonsFirst = newTree(newPage(PageControl, QStringLiteral("Основания приходов (первичных)")), "ListDocReasonsFirst");
    ListDocReasonsLast = newTree(newPage(PageControl, QStringLiteral("Основания приходов (вторичных)")), "ListDocReasonsLast");
    ListUsers = newTree(newPage(PageControl, QStringLiteral("Пользователи")), "ListUsers");

    // ---- "Оплата товара"
    QWidget *pay = newPage(PageControl, QStringLiteral("Оплата товара"));
    // The order of the two items is fixed by Params, which takes index 1 as the mode by payment
    // documents and any other index as the mode by shipment.
    CheckOplat = newList(pay, "CheckOplat",
                         {QStringLiteral("По факту отгрузки (из расходных документов)"),
                          QStringLiteral("По факту оплаты (из документов оплаты)")});
    MinOplatDate = newDate(pay, "MinOplatDate",
                           QStringLiteral("Чтобы убрать фильтр по минимальной дате,\r\nсотрите здесь все,что написано!"));
    MaxOplatDate = newDate(pay, "MaxOplatDate",
                           QStringLiteral("Чтобы убрать фильтр по максимальной дате,\r\nсотрите здесь все,что написано!"));
    // The casts give the braced list one common element type. Without them the three different
    // pointer types would keep the loop from compiling.
    for (QWidget *w : {static_cast<QWidget *>(CheckOplat), static_cast<QWidget *>(MinOplatDate), static_cast<QWidget *>(MaxOplatDate)})
        pay->layout()->addWidget(w);
    static_cast<QVBoxLayout *>(pay->layout())->addStretch(1);

    // ---- grid columns
    static const struct
    {
        // One entry describes one grid column: the dataset field, the title and the width. Field
        // names are ASCII and read as Latin-1, while the titles hold Cyrillic and must go through
        // fromUtf8.
        const char *field, *title;
        int width;
    } columns[] = {
        {"NAME_GOODS", "Товар|Наименование", 250}, {"CODE_GOODS", "Товар|Симв.код", 80}, {"UNITS_GOODS", "Товар|Ед.изм.", 50},
        {"ID_CARDS", "№ карточки (партия)", 70}, {"QUANTITY_DBL", "Количество", 70}, {"PRICE", "Цена|Продажи", 70},
        {"PRICE_SUP", "Цена|Закупки", 70}, {"SUMMARY", "На сумму|В стоимости продажи", 90},
        {"SUMMARY_SUP", "На сумму|В стоимости закупки", 90}, {"SUMMARY_MARGIN", "На сумму|Наценка", 80},
        {"PERCENT", "На сумму|Наценка (%)", 60}, {"DISCOUNT_PERCENT", "Надбавка/скидка|% в док.", 60},
        {"DISCOUNT_PERCENT_AVG", "Надбавка/скидка|% реальный", 60}, {"DISCOUNT_SUMMARY", "Надбавка/скидка|На сумму", 80},
        {"NAME_DOC_REASONS", "Основание", 120}, {"NAME_DOC_REASONS_SUP", "Основание в приходной накл.", 120},
        {"NAME_STORAGE", "Склад (торговая точка)", 140}, {"NAME_ORGS", "Контрагент", 140},
        {"NAME_ORGS_CONSIGNEE", "Грузополучатель", 140}, {"NAME_SUPPLIER", "Поставщик", 140}, {"SERIA", "Серия", 80},
        {"NDS", "НДС|Прод.|%", 40}, {"SUMMARY_NDS", "НДС|Прод.|На сумму", 70}, {"NDS_SUP", "НДС|Закуп.|%", 40},
        {"SUMMARY_NDS_SUP", "НДС|Закуп.|На сумму", 70}, {"SUMMARY_NDS_DIFF", "НДС|В бюджет", 70},
        {"QUANTITY_SUP_DBL", "Количество прихода", 70}, {"DATE_DOC_SUP", "Приходная накладная|Дата", 70},
        {"NUMBER_DOC_SUP", "Приходная накладная|Номер", 60}, {"NUMBER_DOC_ORGS_SUP", "Приходная накладная|Номер накл.пост.", 80},
        {"GOODS_GROUPS_CODE", "Кодовые группы", 120}, {"ARTICLE_GOODS", "Артикул", 80},
        {"MNN_GOODS", "Международное наименование", 150}, {"NAME_PRODUCERS", "Производитель", 140},
        {"MIN_DATE", "Диапазоны дат|Накладные|Мин.дата", 70}, {"MAX_DATE", "Диапазоны дат|Накладные|Макс.дата", 70},
        {"MIN_DATE_PAY", "Диапазоны дат|Оплата|Мин.дата", 70}, {"MAX_DATE_PAY", "Диапазоны дат|Оплата|Макс.дата", 70},
        {"ISLIVENEED_GOODS", "ЖНВЛС", 50}, {"ISNARCOTIC_GOODS", "Наркотич.", 50}, {"ABC", "ABC|Текущий (общий)", 40},
        {"ABC_STORAGE", "ABC|Текущий (склад)", 40}, {"FullCoeff", "ABC|Общий рассчит.коэфф.", 60},
        {"IncreasingCoeff", "ABC|Нараст. рассч.коэфф.", 60}, {"ABCNew", "ABC|Рассчитанная", 40},
        {"BALANCE_STRING", "Текущий остаток|Общий", 70}, {"BALANCE_STORAGE_STRING", "Текущий остаток|На складе", 70},
        {"BARCODE", "Штрихкод", 100}, {"GTIN", "", 100}, {"SUMMARY_PDAY", "Сумма в день|Продажная", 80},
        {"SUMMARY_SUP_PDAY", "Сумма в день|Закупочная", 80}, {"SUMMARY_ForecastOfMonth", "Прогноз на 30 дней|Сумма продажи", 90},
        {"SUMMARY_SUP_ForecastOfMonth", "Прогноз на 30 дней|Сумма закупки", 90}, {"NAME_DB_USERS", "Пользователь", 120},
        {"ADDRESS_ORGS", "Адрес контрагента", 150}, {"ADDRESS_SUPPLIER", "Адрес поставщика", 150},
        {"OUT_CONTRACT_TEXT", "Договор с покупателем", 150}, {"INFO_PREQ", "Заявка", 100},
        {"NAME_STORAGE_GROUP", "Склад|Группа", 100}, {"NAME_STORAGE_GROUP1", "Склад|Группа 1", 100},
    };
    // Numbers the columns in the order of the table, so moving an entry in the table moves the
    // column in the grid.
    int pos = 0;
    for (const auto &c : columns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    // The menu item is a separate action that only borrows the text of ActionDvigNN and triggers
    // it. It doesn't follow the enabled state of that action, which is why the state is copied at
    // the end of the constructor.
    NdvigNN = PMGrid->addAction(ActionDvigNN->text(), ActionDvigNN, &QAction::trigger);
    NdvigNN->setObjectName(QStringLiteral("NdvigNN"));
    BtnDoABC = ToolBar->addAction(QStringLiteral("ABC"), this, [this] { BtnDoABCClick(); });
    BtnDoABC->setObjectName(QStringLiteral("BtnDoABC"));
    BtnDoABC->setToolTip(QStringLiteral("Запустить анализ ABC"));
    ActionGoodsOutPlan = ToolBar->addAction(QStringLiteral("В план продаж"), this, [this] { ActionGoodsOutPlanExecute(); });
    ActionGoodsOutPlan->setObjectName(QStringLiteral("ActionGoodsOutPlan"));
    ActionGoodsOutPlan->setToolTip(QStringLiteral("Разместить данные из ведомости реализациив плане продаж пошучном"));

    // ---- creation: pickers, trees, settings
    try {
        // One reference class serves all the organisation pickers. The filter name passed with
        // each binding is what sets them apart: agents, finance sources, storages, suppliers and
        // buyers.
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        FManager = BindComboEditToElement(EditManager, orgsClass, QStringLiteral("FilterIsAgent"));
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        // The handler passed here runs when the picker changes and carries the choice over to the
        // tree. Pickers bound without a handler, such as the manager or the producer, have no tree
        // to keep in step.
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { EditStorageChange(); });
        FSupplier = BindComboEditToElement(EditSupplier, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"),
                                           [this](QObject *) { EditSupplierChange(); });
        FOrg = BindComboEditToElement(EditOrg, orgsClass, QStringLiteral("FilterIsOutOrgsOrStorage"),
                                      [this](QObject *) { EditOrgChange(); });
        FConsignee = BindComboEditToElement(EditConsignee, orgsClass, QStringLiteral("FilterIsOutOrgsOrStorage"));
        FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>());
        FProducerParent = BindComboEditToElement(EditProducerParent, RefElementClass<tp2RefElementProducers>());

        FStorages = new TTreeViewHelperStorages(ListStorages);
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FOrgs = new TTreeViewHelperClients(ListOrgs);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        FDocReasonsFirst = new TTreeViewHelperDocReasons(ListDocReasonsFirst, true, true);
        FDocReasonsLast = new TTreeViewHelperDocReasons(ListDocReasonsLast, true, true);
        FUsers = new TTreeViewHelperDBUsers(ListUsers);
        FOrgGroups = new TTreeViewHelperORGGroups(ListOrgGroups);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        // The storage and goods group trees are deliberately absent from this list, so they keep
        // their own value of UseNull. The flag is set before GenerateList is called on the trees.
        for (TTreeViewHelper *t : {FSuppliers, FParentOrgs, FOrgs, FDocReasons, FDocReasonsFirst, FDocReasonsLast, FUsers, FOrgGroups})
            t->UseNull = true;
        // The goods group helper is held by its own class, so it needs the cast to fit into a list
        // of the base type.
        for (TTreeViewHelper *t : {FStorages, FSuppliers, FParentOrgs, FOrgs, FDocReasons, FDocReasonsFirst, FDocReasonsLast,
                                   FUsers, FOrgGroups, static_cast<TTreeViewHelper *>(FGoodsGroups)})
            t->GenerateList();
        // The check signals are connected after GenerateList, so filling the trees does not reach
        // the handlers and can't change the pickers. From here on a tick in one of these three
        // trees is mirrored in its picker.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { ListStoragesChecked(); });
        connect(FSuppliers->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { ListSuppliersChecked(); });
        connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this, [this](TTreeNode *) { ListOrgsChecked(); });
        AddGoodsGroupColumns();
    } catch (const Exception &e) {
        // An error skips the rest of the block, including any trees, signal connections and group
        // columns not reached yet, but the constructor carries on. This is one reason why
        // elementID, setTree and ScriptVars check for null before they use a picker or a tree.
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии ведомости реализации"));
    }
    // Called after the controls, columns, pickers and trees have been set up, so an override that
    // the frame calls from here, such as one touching the detail boxes, finds them in place.
    InitFrame();
    // Copied once, after InitFrame, so the menu item takes the state the action has at the end of
    // the creation. A later change of ActionDvigNN has to be copied again by whoever makes it.
    NdvigNN->setEnabled(ActionDvigNN->isEnabled());
}

TOutSummaryGoodsForm::~TOutSummaryGoodsForm() = default;

// Saves the settings before the base class handles the closing. Nothing is written if NotSave is
// set or the creation was not finished, since unfinished controls would overwrite good values. An
// error while saving is shown as a hint and does not stop the window from closing.
void TOutSummaryGoodsForm::closeEvent(QCloseEvent *event)
{
    // The settings are written here under the window's own error header; the frame then only
    // closes.
    const bool notSave = NotSave;
    if (!NotSave && FInitDone) {
        try {
            GetAppIniFile()->WriteInteger(kSummaryGoodsSection, QStringLiteral("defaultPMExportIndex"), GetDefaultMenuItemIndex(PMExport, true));
            WriteSettings();
        } catch (const Exception &e) {
            CreateHintE(e.message(), CloseHeader);
        }
    }
    // Raised so that the base class does not write the settings a second time. The old value is
    // put back afterwards, so if the window object goes on living, its next closing saves as
    // usual.
    NotSave = true;
    TReportForm::closeEvent(event);
    NotSave = notSave;
}

// The one table that ties the settings keys to the detail switches; reading, writing and the
// full-detail lock all walk through it. The keys are stored with the user's settings, so changing
// one loses the saved state of that switch.
QList<QPair<QString, QCheckBox *>> TOutSummaryGoodsForm::details() const
{
    return {{QStringLiteral("detailcena"), EditDetailCena},         {QStringLiteral("detailkart"), EditDetailKart},
            {QStringLiteral("detailagent"), EditDetailAgent},       {QStringLiteral("detailsklad"), EditDetailSklad},
            {QStringLiteral("detailpost"), EditDetailPost},         {QStringLiteral("detailosnov"), EditDetailOsnov},
            {QStringLiteral("detailplusminus"), EditDetailPlusMinus}, {QStringLiteral("detailpostosnov"), EditDetailPostOsnov},
            {QStringLiteral("detailNDS"), EditDetailNDS},           {QStringLiteral("detailproducer"), EditDetailProducer},
            {QStringLiteral("detailbarcodes"), EditDetailBarcodes}, {QStringLiteral("detaileachnakl"), EditEachNakl},
            {QStringLiteral("detailagent2"), EditDetailAgent2},     {QStringLiteral("detailusers"), EditDetailUsers},
            {QStringLiteral("detailpricereg"), EditDetailPriceReg}, {QStringLiteral("detailcenain"), EditDetailCenaIn},
            {QStringLiteral("detaildogovor"), EditDetailDogovor},   {QStringLiteral("detailinfopreq"), EditDetailInfoPreq}};
}

// Restores the shipping filter, the detail switches and the order. Other filters are not kept
// between sessions and start as the constructor leaves them.
void TOutSummaryGoodsForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    EditShipping->setCurrentIndex(ini.ReadInteger(kSummaryGoodsSection, QStringLiteral("editshipping"), 0));
    for (const auto &d : details()) {
        d.second->setChecked(ini.ReadBool(kSummaryGoodsSection, d.first, false));
        // Called directly because setChecked emits toggled only on a real change. The boxes later
        // in the list may be disabled by now, but setChecked works on disabled boxes too, so their
        // saved ticks are still restored.
        if (d.second == EditEachNakl)
            EditEachNaklClick();
    }
    EditOrder->setCurrentIndex(ini.ReadInteger(kSummaryGoodsSection, QStringLiteral("EditOrder"), 1));
}

// Mirror of ReadSettings: both must use the same keys. A switch that full detail has disabled is
// written with its own tick, not as off, so the choice survives in the settings.
void TOutSummaryGoodsForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(kSummaryGoodsSection, QStringLiteral("editshipping"), EditShipping->currentIndex());
    for (const auto &d : details())
        ini.WriteBool(kSummaryGoodsSection, d.first, d.second->isChecked());
    ini.WriteInteger(kSummaryGoodsSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
}

// Full detail makes the single switches pointless, so it locks them. It changes just their enabled
// state: the ticks stay, come back into use when full detail is turned off, and are still passed
// on by Params together with EachNakl.
void TOutSummaryGoodsForm::EditEachNaklClick()
{
    const bool on = EditEachNakl->isChecked();
    for (const auto &d : details())
        if (d.second != EditEachNakl)
            d.second->setEnabled(!on);
}

// Sets the contract filter from code. The id is stored first and is what Params uses; the text is
// for display. The field is cleared before the lookup, so id 0, a missing database or a failed
// lookup leaves it blank and not showing the previous contract.
void TOutSummaryGoodsForm::SetID_Contracts(qint64 Value)
{
    TWaitCursor wait;
    FID_Contracts = Value;
    EditOutContract->setText(QString());
    if (fb::Database *db = database(); Value != 0 && db)
        EditOutContract->setText(OutContractText(db, Value));
}

// Turns the text id of a picker into a number. A missing picker, an empty id or text that is not a
// whole number gives 0, which stands for "nothing chosen": " 15 " gives 15, "" and "15a" give 0.
qint64 TOutSummaryGoodsForm::elementID(TzvRefElement *e)
{
    if (!e)
        return 0;
    bool ok = false;
    const qint64 id = e->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Reports the storage of the picker alone. Several storages ticked in the tree reach the query
// through Params, not through this value.
qint64 TOutSummaryGoodsForm::FilterStorageID() const { return elementID(FStorage); }

// Takes a snapshot of the controls for the query. Simple values are copied, but the trees, the set
// of goods codes and the database are passed as pointers, so the result must not outlive the
// window, and a later tick in a tree shows through it.
TOutSummaryGoodsParams TOutSummaryGoodsForm::Params()
{
    TOutSummaryGoodsParams p;
    p.MinDate = EditMinData->Date();
    p.MaxDate = EditMaxData->Date();
    // The switches go along with the times below, because a time of 0 alone could mean either
    // midnight or no limit.
    p.MinTimeOn = CheckMinTime->isChecked();
    p.MaxTimeOn = CheckMaxTime->isChecked();
    p.MinTime = timeOf(EditMinTime->time());
    p.MaxTime = timeOf(EditMaxTime->time());
    p.Order = EditOrder->currentIndex();
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.CashSerialNum = EditCashRosnSN->text();
    p.CashSession = EditCashSession->text();
    p.InfoPreqIn = EditInfoPreqIn->currentIndex();
    p.InfoPreq = EditInfoPreq->currentIndex();
    p.Shipping = EditShipping->currentIndex();
    p.MinDatePrih = EditMinDataPrih->Date();
    p.MaxDatePrih = EditMaxDataPrih->Date();
    p.FilterNacenka = EditFilterNacenka->currentIndex();
    p.ManagerID = elementID(FManager);
    // Pickers hand over both the id and the visible text, so text without a valid id, which gives
    // id 0, is not lost on the way to the query builder.
    p.ManagerText = EditManager->text();
    p.ManagerAll = CheckManager->isChecked();
    p.FinanceID = elementID(FFinance);
    p.FinanceText = EditFinance->text();
    p.FilterDiscountPercent = EditFilterDiscountPercent->currentIndex();
    // Empty or incomplete input becomes 0, as toInt returns 0 when the text is not a number.
    p.NacenPerc = EditFilterNacenPerc->text().trimmed().toInt();
    p.NDS = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSIn = EditFiltNDSIn->text();
    // Taken from the stored id, because the text of the contract field can't be turned back into
    // one.
    p.ID_Contracts = FID_Contracts;
    p.IndividualOrder = CheckIndividualOrder->currentIndex();
    p.IsMarking = CheckIsMarking->currentIndex();
    p.ProducerID = elementID(FProducer);
    p.ProducerText = EditProducer->text();
    p.ProducerParentID = elementID(FProducerParent);
    p.ProducerParentText = EditProducerParent->text();
    p.SupplierID = elementID(FSupplier);
    p.SupplierText = EditSupplier->text();
    p.StorageID = elementID(FStorage);
    p.StorageText = EditStorage->text();
    p.ConsigneeID = elementID(FConsignee);
    p.ConsigneeText = EditConsignee->text();
    p.OrgID = elementID(FOrg);
    p.OrgText = EditOrg->text();
    TOutSummaryGoodsDetail &d = p.Detail;
    // Read box by box, without regard to whether full detail has locked them. EachNakl may thus
    // arrive together with other flags set, and the query builder receives them all.
    d.Cena = EditDetailCena->isChecked();
    d.Kart = EditDetailKart->isChecked();
    d.Agent = EditDetailAgent->isChecked();
    d.Sklad = EditDetailSklad->isChecked();
    d.Post = EditDetailPost->isChecked();
    d.Osnov = EditDetailOsnov->isChecked();
    d.PlusMinus = EditDetailPlusMinus->isChecked();
    d.PostOsnov = EditDetailPostOsnov->isChecked();
    d.NDS = EditDetailNDS->isChecked();
    d.Producer = EditDetailProducer->isChecked();
    d.Barcodes = EditDetailBarcodes->isChecked();
    d.EachNakl = EditEachNakl->isChecked();
    d.Agent2 = EditDetailAgent2->isChecked();
    d.Users = EditDetailUsers->isChecked();
    d.PriceReg = EditDetailPriceReg->isChecked();
    d.CenaIn = EditDetailCenaIn->isChecked();
    d.Dogovor = EditDetailDogovor->isChecked();
    d.InfoPreq = EditDetailInfoPreq->isChecked();
    // Null when the page of code filters was not created.
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Oplat = CheckOplat->currentIndex() == 1;
    p.MinOplatDate = MinOplatDate->Date();
    p.MaxOplatDate = MaxOplatDate->Date();
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.DocReasons = FDocReasons;
    p.Orgs = FOrgs;
    p.OrgGroups = FOrgGroups;
    p.DocReasonsFirst = FDocReasonsFirst;
    p.DocReasonsLast = FDocReasonsLast;
    p.Users = FUsers;
    p.GoodsGroups = FGoodsGroups;
    p.GroupsDB = database();
    return p;
}

// Asks the service registry anew on each call and keeps no pointer. The result is null when the
// service is not registered, so a caller that uses the connection itself has to check, as
// SetID_Contracts does.
fb::Database *TOutSummaryGoodsForm::database()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

// The class made here and the cast in TakeResults belong together: if one changes, the other must
// follow.
TDBThread *TOutSummaryGoodsForm::CreateThread()
{
    auto *t = new TDBOutSummaryGoodsThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

// Params is called at this moment, so filters changed since the previous opening take effect with
// the new query.
void TOutSummaryGoodsForm::BuildQuery(TDBThread *Thread) { BuildOutSummaryGoodsSQL(Params(), *Thread); }

// Fills the totals panel from the finished thread. The totals are first copied into the window's
// own thSummary, and the texts are made from that copy, so printing can use the figures later
// without the thread.
void TOutSummaryGoodsForm::TakeResults(TDBThread *Thread)
{
    // An unchecked cast, valid because CreateThread makes threads of exactly this class.
    auto *t = static_cast<TDBOutSummaryGoodsThread *>(Thread);
    t->Summary()->AssignTo(*thSummary);
    FCntIDGoods = t->CntIDGoods();
    LabCNTCodes->setText(QString::number(FCntIDGoods));
    const TReportTotalsTexts texts = ReportTotalsTexts(*thSummary);
    LabQNT->setText(texts.Quantity);
    LabSummary->setText(texts.SummaryOut);
    // The names run crosswise here: the label for repeated receipts shows SummaryIn, while
    // LabSummaryIn, on the next line, shows the purchase cost from SummarySup. Pairing them by
    // name would swap the two sums on the panel.
    LabSummaryInLast->setText(texts.SummaryIn);
    LabSummaryIn->setText(texts.SummarySup);
    LabNacenka->setText(texts.Margin);
    LabPercent->setText(texts.Percent);
    LabDiscountSumma->setText(texts.Surcharge);
    LabDiscountPercent->setText(texts.SurchargePercent);
}

// Finishes the display of a loaded result: sets the field formats, goes to the first row, and
// tells the user if the VAT split is missing. An error here is reported under its own header and
// leaves the loaded rows in place.
void TOutSummaryGoodsForm::AfterShow(TDBThread *)
{
    try {
        MemDataSet *ds = ResultDataSet();
        SetReportFlagFormats(ds, QStringLiteral("_GOODS"));
        SetReportMaskFormats(ds, TMaskFormatMode::FirstMatch);
        ds->First();
        // Any one of the three switches separates the rows by rate, so the notice appears only
        // when all of them are off.
        if (!EditEachNakl->isChecked() && !EditDetailNDS->isChecked() && !EditDetailKart->isChecked())
            CreateHintI(VATAlert);
    } catch (const Exception &e) {
        CreateHintE(e.message(), FinishHeader);
    }
}

// Publishes the filters, detail switches and totals as variables of the print component. The
// variable names are a contract with the print forms that use them, so they must be kept letter
// for letter, odd spellings included.
void TOutSummaryGoodsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // Publishes a tree as two variables, the checked ids and the checked names. A tree that was
    // not created gives two empty texts, so both variables are set in either case.
    auto setTree = [&](const char *ids, const char *names, TTreeViewHelper *t) {
        set(ids, Variant(t ? t->GetCheckedIDsAsString() : QString()));
        set(names, Variant(t ? t->GetCheckedNamesAsString() : QString()));
    };
    set("VARMINDATA", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATA", Variant::fromDateTime(EditMaxData->Date()));
    set("VARMINTIME", timeVar(CheckMinTime, EditMinTime));
    set("VARMAXTIME", timeVar(CheckMaxTime, EditMaxTime));
    set("VARMINDATAOPLAT", Variant::fromDateTime(MinOplatDate->Date()));
    set("VARMAXDATAOPLAT", Variant::fromDateTime(MaxOplatDate->Date()));
    const struct
    {
        // Pairs a print variable with its check box. The table is built anew on each call, as the
        // boxes belong to this window; a static table would keep the pointers of the first window
        // opened.
        const char *name;
        QCheckBox *box;
    } switches[] = {{"VARDETAILFULL", EditEachNakl},        {"VARDETAILPRICES", EditDetailCena},
                    {"VARDETAILPRICESIN", EditDetailCenaIn}, {"VARDETAILNDS", EditDetailNDS},
                    {"VARDETAILCARDS", EditDetailKart},      {"VARDETAILORGS", EditDetailAgent},
                    {"VARDETAILORGS2", EditDetailAgent2},    {"VARDETAILUSERS", EditDetailUsers},
                    {"VARDETAILSTORAGES", EditDetailSklad},  {"VARDETAILSUPPLIERS", EditDetailPost},
                    {"VARDETAILPRODUCERS", EditDetailProducer}, {"VARDETAILREASONS", EditDetailOsnov},
                    {"VARDETAILDISCOUNTS", EditDetailPlusMinus}, {"VARDETAILIN_REASONS", EditDetailPostOsnov},
                    {"VARDETAILPRICEREG", EditDetailPriceReg}, {"VARDETAILDOGOVOR", EditDetailDogovor},
                    {"VARDETAILINFOPREQ", EditDetailInfoPreq}};
    // The state of each box is sent as it is, even when full detail has locked the box. A print
    // form should look at VARDETAILFULL along with the single flags.
    for (const auto &s : switches)
        set(s.name, Variant(s.box->isChecked()));
    set("VARCASHSERIALNUMBER", Variant(EditCashRosnSN->text()));
    set("VARCASHSESSION", Variant(EditCashSession->text()));
    setTree("VARSTORAGELIST", "VARSTORAGENAMELIST", FStorages);
    set("VARMANAGER", Variant(elementID(FManager)));
    setTree("VARSUPPLIERLIST", "VARSUPPLIERNAMELIST", FSuppliers);
    setTree("VARORGLIST", "VARORGNAMELIST", FOrgs);
    set("VARCONSIGNEE", Variant(elementID(FConsignee)));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARPAY", Variant(CheckOplat->currentText()));
    setTree("VARUSERLIST", "VARUSERNAMELIST", FUsers);
    set("VARFINANCEID", Variant(elementID(FFinance)));
    set("VARFINANCENAME", Variant(EditFinance->text()));
    set("VARINFOPREQ", Variant(EditInfoPreq->currentText()));
    set("VARINFOPREQIN", Variant(EditInfoPreqIn->currentText()));
    setTree("VARDOCREASONLIST", "VARDOCREASONNAMELIST", FDocReasons);
    setTree("VARParentOrgList", "VARParentORgNameList", FParentOrgs);
    // A copy of the totals that the print component owns and frees.
    delete FPrintSummary.data();
    // Printing gets a copy, so a form can't change the totals shown on the panel. The copy of the
    // previous call has just been deleted, so at most one made here is alive at a time. Any
    // pointer taken from an earlier call is invalid from this point.
    auto *copy = new TSummary(RepoManager);
    thSummary->AssignTo(*copy);
    copy->FreeOnClose = true;
    FPrintSummary = copy;
    // The variable carries the address of the copy as a 64-bit number, since a Variant holds no
    // object here. The reader has to cast it back to TSummary, and may use it only as long as the
    // copy lives.
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(copy))));
    set("VARPRODUCERID", Variant(elementID(FProducer)));
    set("VARPRODUCERNAME", Variant(EditProducer->text()));
    set("VARPARENTPRODUCERID", Variant(elementID(FProducerParent)));
    set("VARPEARENTPRODUCERNAME", Variant(EditProducerParent->text()));
}

// Runs the ABC analysis over the rows already loaded, without a new query. It needs an open table
// and an explicit yes from the user, where GetConfirm returns 1; any other answer leaves the data
// untouched.
void TOutSummaryGoodsForm::BtnDoABCClick()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Не открыта таблица. Сделайте расчет данных, над которыми будут проводиться требуемые действия"));
        return;
    }
    if (GetConfirm(QStringLiteral("Начать расчет ABC-групп по текущему списку?\r\rРезультаты смотреть в колонках ABC-рассчитанный,\r"
                                  "Общий рассчитанный коэфф. и Нарастающий рассчитанный коэфф"))
        != 1)
        return;
    MemDataSet *ds = ResultDataSet();
    // The key of the current row is kept because the analysis works on this same dataset and may
    // leave it on another row.
    const Variant current = ds->FieldByName(RowKey())->Value();
    try {
        // The controls stay detached from the dataset while the analysis runs. Being local to the
        // try block, this guard and the wait window are released on success and on error alike,
        // before the row is located again below.
        ControlsDisabler off(ds);
        TMyWait wait(QStringLiteral("Идет анализ данных"), this, this, true, true);
        wait.ShowProgress();
        SalesABCAnalysis abc(ds, database());
        abc.Run(&wait);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Done after an error too, so the user returns to the same row either way. The repaint that
    // follows brings the values in the ABC columns to the screen.
    ds->Locate(RowKey(), current);
    Grid->viewport()->update();
}

// Hands the loaded rows, the selection and the chosen buyer to the shared transfer into a new
// sales plan. Null stands for "no table open", and a buyer id of 0 for "no buyer chosen".
void TOutSummaryGoodsForm::ActionGoodsOutPlanExecute()
{
    CopyStatementToNewPlan(TGoodsPlanKind::Out, IsShown() ? ResultDataSet() : nullptr, Selection, elementID(FOrg));
}

// Gives scripts a smaller set of the filters than printing gets. Types differ between entries: the
// buyer id is a number, but the consignee id is sent as text, so changing either one could break
// scripts that compare them.
QList<QPair<QString, Variant>> TOutSummaryGoodsForm::ScriptVars() const
{
    // Returns names or ids of the checked nodes depending on the flag, and an empty text for a
    // tree that was not created.
    auto tree = [](TTreeViewHelper *t, bool names) {
        return Variant(t ? (names ? t->GetCheckedNamesAsString() : t->GetCheckedIDsAsString()) : QString());
    };
    return {{QStringLiteral("VarOrder"), Variant(EditOrder->currentText())},
            {QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinData->Date())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxData->Date())},
            {QStringLiteral("VarUserIDList"), tree(FUsers, false)},
            {QStringLiteral("VarUserNameList"), tree(FUsers, true)},
            {QStringLiteral("VarORG"), Variant(elementID(FOrg))},
            {QStringLiteral("VarOrgName"), Variant(EditOrg->text())},
            {QStringLiteral("VarConsignee"), Variant(QString::number(elementID(FConsignee)))},
            {QStringLiteral("VarConsigneeName"), Variant(EditConsignee->text())},
            {QStringLiteral("VARSTORAGELIST"), tree(FStorages, false)},
            {QStringLiteral("VARPRODUCERID"), Variant(elementID(FProducer))},
            {QStringLiteral("VARPRODUCERNAME"), Variant(EditProducer->text())},
            {QStringLiteral("VARPARENTPRODUCERID"), Variant(elementID(FProducerParent))},
            {QStringLiteral("VARPARENTPRODUCERNAME"), Variant(EditProducerParent->text())}};
}

// Runs a step unless another one is already running. Example: the user picks a storage,
// EditStorageChange enters here and ticks the tree; the tree emits checkChanged,
// ListStoragesChecked enters here as well and returns at once. One flag serves all three pairs, so
// a step must not count on triggering the handlers of another pair.
void TOutSummaryGoodsForm::synced(const std::function<void()> &step)
{
    // A picker and its tree write into each other: the write back is not repeated.
    if (FSyncing)
        return;
    FSyncing = true;
    try {
        step();
    } catch (...) {
        // The flag has to be cleared before the error goes on. Otherwise it would stay set, and
        // the pickers and trees would stop following each other until the window is reopened.
        FSyncing = false;
        throw;
    }
    FSyncing = false;
}

// These three handlers go from picker to tree. For suppliers the tree helper pulls the value from
// the field, while for buyers and storages the picker's element pushes it into the tree.
void TOutSummaryGoodsForm::EditOrgChange() { synced([this] { FOrg->SynchronizeTo(ListOrgs); }); }
void TOutSummaryGoodsForm::EditSupplierChange() { synced([this] { FSuppliers->SynchronizeFrom(EditSupplier); }); }
void TOutSummaryGoodsForm::EditStorageChange() { synced([this] { FStorage->SynchronizeTo(ListStorages); }); }
// These three go the other way, from the ticks in a tree to its picker. They are connected to
// checkChanged at the end of the constructor, so the helpers they use exist by the time they run.
void TOutSummaryGoodsForm::ListOrgsChecked() { synced([this] { FOrgs->SynchronizeTo(EditOrg); }); }
void TOutSummaryGoodsForm::ListSuppliersChecked() { synced([this] { FSuppliers->SynchronizeTo(EditSupplier); }); }
void TOutSummaryGoodsForm::ListStoragesChecked() { synced([this] { FStorages->SynchronizeTo(EditStorage); }); }
