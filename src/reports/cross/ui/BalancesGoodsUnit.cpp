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
#include "TaxSummaryForm.h"
#include "TreeViewHelperRef.h"
#include "WinColors.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefElementDocReasonsUnit.h"
#include "FieldTreeSync.h"
#include "FieldTreePage.h"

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
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("TBalancesGoodsForm");
const QString FinishHeader = QStringLiteral("Ошибка при завершении запроса по картотеке");
const QString CreateHeader = QStringLiteral("Картотека");
const QString CloseHeader = QStringLiteral("Ошибка при закрытии картотеки");
const QString PrintRight = QStringLiteral("REPORTS:BALANCES_GOODS:PRINT");

QWidget *balancesPage(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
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
    BufferText = named(new QLabel(PanelTop), "BufferText");
    totals->addWidget(BufferText, 0, 0, 3, 1);
    LabSummaryOut = label("LabSummaryOut", QStringLiteral("В ценах продажи:"), 0, 1);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("В ценах закупки:"), 1, 1);
    LabPercents = label("LabPercents", QStringLiteral("Наценка:"), 2, 1);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("В ценах вторичных приходов:"), 0, 3);
    LabCNTCodes = label("LabCNTCodes", QStringLiteral("Ассортимент:"), 1, 3);
    LabSummaryOut->setToolTip(QStringLiteral("Остаток на сумму (в продажных ценах)"));
    LabSummaryIn->setToolTip(QStringLiteral("Остаток на сумму (в закупочных ценах)"));
    LabPercents->setToolTip(QStringLiteral("Недополученный доход (Суммы и %)"));
    LabSummaryInLast->setToolTip(QStringLiteral("Остаток на сумму (в закупочных ценах)"));
    LabCNTCodes->setToolTip(QStringLiteral("Ассортимент - количество уникальных товарных кодов"));
    for (QLabel *l : {LabSummaryOut, LabSummaryIn, LabPercents, LabSummaryInLast, LabCNTCodes}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    totals->setColumnStretch(6, 1);

    // ---- "Общие"
    QWidget *common = balancesPage(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    auto line = [&](QGridLayout *grid, QWidget *page, const QList<QWidget *> &ws, const QString &caption) {
        int col = 0;
        for (QWidget *w : ws)
            grid->addWidget(w, row, col++);
        if (!caption.isEmpty())
            grid->addWidget(new QLabel(caption, page), row, 4);
        ++row;
    };
    EditStorage = named(new TzvComboEdit(common), "EditStorage");
    EditStorage->setToolTip(QStringLiteral("Фильтр по складу"));
    LabStorage = new QLabel(QStringLiteral("склад"), common);
    g->addWidget(EditStorage, row, 0);
    g->addWidget(LabStorage, row++, 4);
    EditFiltOstat = newList(common, "EditFiltOstat",
                            {QStringLiteral("Без фильтра"), QStringLiteral("Ненулевые"), QStringLiteral("Нулевые"),
                             QStringLiteral("Отрицательные")},
                            1);
    line(g, common, {EditFiltOstat}, QStringLiteral("остатки"));
    EditOrder = newList(common, "EditOrder",
                        {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Склад, Наименование"),
                         QStringLiteral("ОКДП"), QStringLiteral("Артикул"), QStringLiteral("Код вида продукции")},
                        1);
    line(g, common, {EditOrder}, QStringLiteral("сортировка"));
    EditMaxDate = newDate(common, "EditMaxDate");
    EditMaxDate->setToolTip(QStringLiteral("Пусто: текущие остатки (из регистра остатков, намного быстрее); дата: остатки из архива на эту дату"));
    line(g, common, {EditMaxDate}, QStringLiteral("расчет на дату"));
    g->addWidget(new QLabel(QStringLiteral("Фильтр приходных накладных (первичные):"), common), row++, 0, 1, 5);
    MinDataPrihType = newList(common, "MinDataPrihType",
                              {QStringLiteral("По внутренним номерам и датам"), QStringLiteral("По номерам и датам поставщика")});
    line(g, common, {MinDataPrihType}, QString());
    EditMinDataPrih = newDate(common, "EditMinDataPrih");
    EditMaxDataPrih = newDate(common, "EditMaxDataPrih");
    line(g, common, {EditMinDataPrih, EditMaxDataPrih}, QStringLiteral("период приходов"));
    EditNomerNakl = named(new QLineEdit(common), "EditNomerNakl");
    line(g, common, {EditNomerNakl}, QStringLiteral("Внутр. № накладной"));
    EditIDInvoice = named(new QLineEdit(common), "EditIDInvoice");
    EditIDInvoice->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,18}")), EditIDInvoice));
    line(g, common, {EditIDInvoice}, QStringLiteral("ID накладной"));
    CheckNotPerebros = named(new QCheckBox(QStringLiteral("Кроме пришедших по перебросу карточек"), common), "CheckNotPerebros");
    g->addWidget(CheckNotPerebros, row++, 0, 1, 5);
    EditFinance = named(new TzvComboEdit(common), "EditFinance");
    line(g, common, {EditFinance}, QStringLiteral("источник финансирования"));
    EditInfoPreq = newList(common, "EditInfoPreq", {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line(g, common, {EditInfoPreq}, QStringLiteral("- информация о заявке в прих. накладной:"));

    // ---- "Детализация"
    QWidget *detail = balancesPage(PageControl, QStringLiteral("Детализация"));
    EditEachNakl = named(new QCheckBox(QStringLiteral("Полная максимальная детализация"), detail), "EditEachNakl");
    QFont bold = EditEachNakl->font();
    bold.setBold(true);
    EditEachNakl->setFont(bold);
    EditDetailStorage = named(new QCheckBox(QStringLiteral("Разделять по складам"), detail), "EditDetailStorage");
    EditDetailNDS = named(new QCheckBox(QStringLiteral("Разделять по ставкам НДС"), detail), "EditDetailNDS");
    EditDetailPriceOut = named(new QCheckBox(QStringLiteral("Разделять по ценам продажи"), detail), "EditDetailPriceOut");
    EditDetailPriceIn = named(new QCheckBox(QStringLiteral("Разделять по ценам закупки"), detail), "EditDetailPriceIn");
    for (QWidget *w : {static_cast<QWidget *>(EditEachNakl), static_cast<QWidget *>(EditDetailStorage), static_cast<QWidget *>(EditDetailNDS),
                       static_cast<QWidget *>(EditDetailPriceOut), static_cast<QWidget *>(EditDetailPriceIn)})
        detail->layout()->addWidget(w);
    static_cast<QVBoxLayout *>(detail->layout())->addStretch(1);
    connect(EditEachNakl, &QCheckBox::toggled, this, [this] { EditEachNaklClick(); });

    // ---- trees, each under the edit it follows
    auto treePage = [&](const QString &caption, const char *name, TzvComboEdit **edit, const char *editName, const QString &hint) {
        return AddFieldAndTree(balancesPage(PageControl, caption), name, edit, editName, hint);
    };
    ListStorages = treePage(QStringLiteral("Склады"), "ListStorages", nullptr, nullptr, QString());
    ListParentOrgs = treePage(QStringLiteral("Головные предприятия"), "ListParentOrgs", nullptr, nullptr, QString());
    ListStoragesFirst = treePage(QStringLiteral("Склады прихода (первичные)"), "ListStoragesFirst", &EditStorageFirst, "EditStorageFirst",
                                 QStringLiteral("Склад"));
    ListGoodsGroups = treePage(QStringLiteral("Товарные группы"), "ListGoodsGroups", nullptr, nullptr, QString());
    ListOrgsFirst = treePage(QStringLiteral("Поставщики товара (первичные)"), "ListOrgsFirst", &EditOrgFirst, "EditOrgFirst",
                             QStringLiteral("Поставщики товара в первичных накладных"));
    ListOrgsLast = treePage(QStringLiteral("Поставщики (вторичные)"), "ListOrgsLast", &EditOrgLast, "EditOrgLast",
                            QStringLiteral("Контрагент в приходной накладной (последней)"));
    ListDocReasonsFirst = treePage(QStringLiteral("Основания приходов (первичные)"), "ListDocReasonsFirst", &EditDocReasonFirst,
                                   "EditDocReasonFirst", QStringLiteral("Основание первичных приходов"));
    ListDocReasonsLast = treePage(QStringLiteral("Основания приходов (вторичные)"), "ListDocReasonsLast", &EditDocReasonLast,
                                  "EditDocReasonLast", QStringLiteral("Основание вторичных приходов"));
    ListAssortGroups = treePage(QStringLiteral("Асс.планы"), "ListAssortGroups", nullptr, nullptr, QString());
    NNVariants = EmbedNNVariantsForm(balancesPage(PageControl, QStringLiteral("Фильтры по кодам")));

    // ---- "Фильтры атрибутов карточек"
    QWidget *attrs = balancesPage(PageControl, QStringLiteral("Фильтры атрибутов карточек"));
    auto *a = new QGridLayout;
    static_cast<QVBoxLayout *>(attrs->layout())->addLayout(a);
    static_cast<QVBoxLayout *>(attrs->layout())->addStretch(1);
    row = 0;
    auto like = [&](const char *name) {
        auto *c = named(new QCheckBox(QStringLiteral("Похожее"), attrs), name);
        c->setToolTip(QStringLiteral("Выкл: точное совпадение, Вкл: поиск похожих"));
        return c;
    };
    EditCodeGoods = named(new QLineEdit(attrs), "EditCodeGoods");
    CheckCodeGoodsLike = like("CheckCodeGoodsLike");
    line(a, attrs, {EditCodeGoods, CheckCodeGoodsLike}, QStringLiteral("-символьный код товара"));
    EditBarCode = named(new QLineEdit(attrs), "EditBarCode");
    CheckBarcodeLike = like("CheckBarcodeLike");
    line(a, attrs, {EditBarCode, CheckBarcodeLike}, QStringLiteral("-штрих-код"));
    EditNNBox = newList(attrs, "EditNNBox", {QStringLiteral("Без выбора"), QStringLiteral("Без ящиков")});
    EditNNBox->setEditable(true);
    CheckNNBoxLike = like("CheckNNBoxLike");
    line(a, attrs, {EditNNBox, CheckNNBoxLike}, QStringLiteral("-ящик"));
    EditNNBox_Type = newList(attrs, "EditNNBox_Type", {BoxTypeName(0), BoxTypeName(1), BoxTypeName(2)}, -1);
    line(a, attrs, {EditNNBox_Type}, QStringLiteral("-тип выкладки"));
    auto three = [&](const char *name, const QString &a1, const QString &a2, const QString &caption) {
        QComboBox *c = newList(attrs, name, {QStringLiteral("Все"), a1, a2});
        line(a, attrs, {c}, caption);
        return c;
    };
    EditFiltSertif = three("EditFiltSertif", QStringLiteral("С сертификатом"), QStringLiteral("Без сертификата"), QStringLiteral("-наличие сертификата"));
    CheckIsRecepted = three("CheckIsRecepted", QStringLiteral("Рецептурные"), QStringLiteral("Не требуется"), QStringLiteral("-рецептурный товар"));
    EditFiltAnalize = three("EditFiltAnalize", QStringLiteral("С анализом"), QStringLiteral("Без анализа"), QStringLiteral("-наличие анализа"));
    EditFiltRegn = three("EditFiltRegn", QStringLiteral("С идент. номерами"), QStringLiteral("Без идент. номеров"),
                         QStringLiteral("-наличие идентиф. номера"));
    EditFloatBarcode = three("EditFloatBarcode", QStringLiteral("Только весовые"), QStringLiteral("Все, кроме весовых"),
                             QStringLiteral("-весовые товары"));
    EditIsLiveNeed = three("EditIsLiveNeed", QStringLiteral("Только ЖНВЛС"), QStringLiteral("Все, кроме ЖНВЛС"), QStringLiteral("-жизненно важные"));
    EditFilterDivNum = three("EditFilterDivNum", QStringLiteral("Товар фасуется"), QStringLiteral("НЕ фасуется"), QStringLiteral("-наличие фасовки"));
    EditFilterMaxProcent = named(new QComboBox(attrs), "EditFilterMaxProcent");
    line(a, attrs, {EditFilterMaxProcent}, QStringLiteral("-макс. %нац."));
    EditFiltNDS = named(new QLineEdit(attrs), "EditFiltNDS");
    line(a, attrs, {EditFiltNDS}, QStringLiteral("-НДС"));
    EditFiltNDSOut = named(new QLineEdit(attrs), "EditFiltNDSOut");
    line(a, attrs, {EditFiltNDSOut}, QStringLiteral("-НДС прод"));
    CheckIsMarking = three("CheckIsMarking", QStringLiteral("Маркируются"), QStringLiteral("Не помечены"),
                           QStringLiteral("-пометка о маркировке (от поставщика)"));
    CheckIndividualOrder = three("CheckIndividualOrder", QStringLiteral("Индивидуальные заказы"), QStringLiteral("Нет пометки"),
                                 QStringLiteral("-индивидуальные заказы"));
    CheckIsRequired = three("CheckIsRequired", QStringLiteral("Обязательные"), QStringLiteral("Не обязательные"),
                            QStringLiteral("-обязательный ассортимент"));
    EditProducer = named(new TzvComboEdit(attrs), "EditProducer");
    EditProducer->setToolTip(QStringLiteral("Производитель"));
    line(a, attrs, {EditProducer}, QStringLiteral("-производитель"));
    EditProducerParent = named(new TzvComboEdit(attrs), "EditProducerParent");
    EditProducerParent->setToolTip(QStringLiteral("Производитель - головное предприятие (концерн)"));
    line(a, attrs, {EditProducerParent}, QStringLiteral("-производитель\n-головное предприятие\n(концерн)"));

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
    ActionFilterSelected = PMGrid->addAction(QStringLiteral("Фильтровать выделенные"));
    ActionFilterSelected->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionFilterSelected->setObjectName(QStringLiteral("ActionFilterSelected"));
    ActionFilterSelected->setCheckable(true);
    connect(ActionFilterSelected, &QAction::toggled, this, [this](bool on) {
        SetFilter(on);
        if (!FSelecting && IsShown())
            ResultDataSet()->First();
    });
    NdvigNN = PMGrid->addAction(QStringLiteral("Движение товара"), ActionDvigNN, &QAction::trigger);
    NdvigNN->setObjectName(QStringLiteral("NdvigNN"));
    auto *naklad = PMGrid->addAction(QStringLiteral("Приходная накладная"));
    naklad->setObjectName(QStringLiteral("NNaklad"));
    naklad->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    // The selection items of the grid's menu under this window's captions.
    const std::pair<const char *, const char *> captions[] = {{"NSelect", "Выделить позицию"},
                                                              {"NSelAll", "Выделить все"},
                                                              {"NUnselAll", "Снять пометки с выделенных"},
                                                              {"NInvertSel", "Инвертировать выделенные"}};
    for (const auto &[name, caption] : captions)
        if (QAction *act = PMGrid->findChild<QAction *>(QString::fromLatin1(name)))
            act->setText(QString::fromUtf8(caption));
    // Selecting over the whole list lifts the selected-rows filter for the time of it.
    const std::pair<const char *, TSelectionType> all[] = {{"NSelAll", TSelectionType::stAll}, {"NUnselAll", TSelectionType::stNone}, {"NInvertSel", TSelectionType::stInvert}};
    for (const auto &[name, type] : all)
        if (QAction *act = PMGrid->findChild<QAction *>(QString::fromLatin1(name))) {
            disconnect(act, &QAction::triggered, this, nullptr);
            const TSelectionType t = type;
            connect(act, &QAction::triggered, this, [this, t] { SelectAll(t); });
        }
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть/обновить"));
    ActionSumm->setToolTip(QStringLiteral("Панель с дополнительными суммами"));
    ActionDvigNN->setToolTip(QStringLiteral("Движение (выписка из карточки складского учета)"));
    ToolBar->insertAction(ActionSumm, ActionDvigNN);
    // The user's scripts of the database-wide section, one menu item each.
    ToolButtonScripts = new QToolButton(ToolBar);
    ToolButtonScripts->setObjectName(QStringLiteral("ToolButtonScripts"));
    ToolButtonScripts->setText(QStringLiteral("Скрипты"));
    ToolButtonScripts->setToolTip(QStringLiteral("Пользовательские скрипты"));
    ToolButtonScripts->setMenu(PMExport);
    ToolButtonScripts->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(ToolButtonScripts);

    try {
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        const auto reasonsClass = RefElementClass<tp2RefElementDocReasons>();
        // An edit's change copies its element to the tree below it; checking in the tree writes back.
        auto follow = [this](TTreeViewHelper **tree, TzvComboEdit *edit) { return FollowFieldInTree(FSyncing, tree, edit); };
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"), follow(&FStorages, EditStorage));
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FStorageFirst = BindComboEditToElement(EditStorageFirst, orgsClass, QStringLiteral("FilterIsStorage"),
                                               follow(&FStoragesFirst, EditStorageFirst));
        FOrgFirst = BindComboEditToElement(EditOrgFirst, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"), follow(&FOrgsFirst, EditOrgFirst));
        FOrgLast = BindComboEditToElement(EditOrgLast, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"), follow(&FOrgsLast, EditOrgLast));
        FDocReasonFirst = BindComboEditToElement(EditDocReasonFirst, reasonsClass, QString(), follow(&FDocReasonsFirst, EditDocReasonFirst));
        FDocReasonLast = BindComboEditToElement(EditDocReasonLast, reasonsClass, QString(), follow(&FDocReasonsLast, EditDocReasonLast));
        FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>());
        FProducerParent = BindComboEditToElement(EditProducerParent, RefElementClass<tp2RefElementProducers>());
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FStoragesFirst = new TTreeViewHelperStorages(ListStoragesFirst);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        FOrgsFirst = new TTreeViewHelperSuppliers(ListOrgsFirst);
        FOrgsLast = new TTreeViewHelperSuppliers(ListOrgsLast);
        FDocReasonsFirst = new TTreeViewHelperDocReasons(ListDocReasonsFirst, true, true);
        FDocReasonsLast = new TTreeViewHelperDocReasons(ListDocReasonsLast, true, true);
        FAssortGroups = new TTreeViewHelperAssortGroups(ListAssortGroups);
        for (TTreeViewHelper *t : {FParentOrgs, FStoragesFirst, FOrgsFirst, FDocReasonsFirst, FAssortGroups})
            t->UseNull = true;
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FStoragesFirst, static_cast<TTreeViewHelper *>(FGoodsGroups), FOrgsFirst,
                                   FOrgsLast, FDocReasonsFirst, FDocReasonsLast, FAssortGroups})
            t->GenerateList();
        // Each edit above a tree and its tree follow each other.
        WriteTreesToFields(FSyncing, this, {
            {FStorages, EditStorage}, {FStoragesFirst, EditStorageFirst}, {FOrgsFirst, EditOrgFirst},
            {FOrgsLast, EditOrgLast}, {FDocReasonsFirst, EditDocReasonFirst}, {FDocReasonsLast, EditDocReasonLast}});
        // A workstation bound to its own storage reports on that storage only.
        TAppIniFile &ini = *GetAppIniFile();
        if (ini.UseOnlyCurrentStorage()) {
            SetStorage(ini.CurrentStorage());
            for (QWidget *w : {static_cast<QWidget *>(EditStorage), static_cast<QWidget *>(LabStorage),
                               static_cast<QWidget *>(ListStorages), static_cast<QWidget *>(ListParentOrgs)})
                w->setEnabled(false);
        }
        // The distinct boxes of the goods after the two fixed items; a failure here leaves the list short.
        try {
            if (fb::Database *db = database()) {
                TWaitCursor wc;
                MemDataSet boxes;
                fib::FIBReadQueryDB(&boxes, QStringLiteral("select distinct box from goods_attributes where box is not null order by 1"),
                                    {}, db);
                for (boxes.First(); !boxes.Eof(); boxes.Next())
                    EditNNBox->addItem(boxes.Fields(0)->AsString());
            }
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
        AddGoodsGroupColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message(), CreateHeader);
    }
    InitFrame();
    // The selection's colours (not bold) and then the balance's, all from the workstation's settings.
    TAppIniFile &colors = *GetAppIniFile();
    Grid->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), TColor(colors.ColorSelected()), TColor(colors.ColorSelectedBG()),
                                false);
    Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), QString(), TColor(colors.ColorMinusOstat()),
                                TColor(colors.ColorMinusOstatBG()), false);
    Grid->SetShowColumnProperty(QStringLiteral("BALANCE_NULL"), QString(), TColor(colors.ColorNullOstat()),
                                TColor(colors.ColorNullOstatBG()), false);
    NdvigNN->setEnabled(ActionDvigNN->isEnabled());
    SpButtonPrint->setEnabled(policy(PrintRight) && policy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ")));
}

TBalancesGoodsForm::~TBalancesGoodsForm()
{
    if (MemDataSet *ds = ResultDataSet())
        ds->OnFilterRecord = nullptr;
}

void TBalancesGoodsForm::ReadSettings()
try {
    TAppIniFile &ini = *GetAppIniFile();
    EditOrder->setCurrentIndex(qMax(0, ini.ReadInteger(Section, QStringLiteral("EditOrder"), 1)));
    EditFiltOstat->setCurrentIndex(qMax(0, ini.ReadInteger(Section, QStringLiteral("EditFiltOstat"), 1)));
    MinDataPrihType->setCurrentIndex(qMax(0, ini.ReadInteger(Section, QStringLiteral("mindataprihtype"), 0)));
    EditEachNakl->setChecked(ini.ReadBool(Section, QStringLiteral("EditEachNakl"), false));
    EditDetailStorage->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailStorage"), false));
    EditDetailNDS->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailNDS"), false));
    EditDetailPriceOut->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailPriceOut"), false));
    EditDetailPriceIn->setChecked(ini.ReadBool(Section, QStringLiteral("EditDetailPriceIn"), false));
    EditEachNaklClick();
} catch (const Exception &e) {
    CreateHintE(e.message(), CreateHeader);
}

void TBalancesGoodsForm::WriteSettings()
try {
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(Section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(Section, QStringLiteral("EditFiltOstat"), EditFiltOstat->currentIndex());
    ini.WriteInteger(Section, QStringLiteral("mindataprihtype"), MinDataPrihType->currentIndex());
    ini.WriteBool(Section, QStringLiteral("EditEachNakl"), EditEachNakl->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailStorage"), EditDetailStorage->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailNDS"), EditDetailNDS->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailPriceOut"), EditDetailPriceOut->isChecked());
    ini.WriteBool(Section, QStringLiteral("EditDetailPriceIn"), EditDetailPriceIn->isChecked());
} catch (const Exception &e) {
    CreateHintE(e.message(), CloseHeader);
}

void TBalancesGoodsForm::EditEachNaklClick()
{
    for (QCheckBox *c : {EditDetailStorage, EditDetailNDS, EditDetailPriceOut, EditDetailPriceIn})
        c->setEnabled(!EditEachNakl->isChecked());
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
    p.MaxDate = EditMaxDate->Date();
    p.FilterBalance = EditFiltOstat->currentIndex();
    p.Order = EditOrder->currentIndex();
    const bool all = EditEachNakl->isChecked();
    p.Detail.Storage = all || EditDetailStorage->isChecked();
    p.Detail.NDS = all || EditDetailNDS->isChecked();
    p.Detail.PriceOut = all || EditDetailPriceOut->isChecked();
    p.Detail.PriceSup = all || EditDetailPriceIn->isChecked();
    p.IDInInvoice = EditIDInvoice->text().trimmed().toLongLong();
    p.NumberType = MinDataPrihType->currentIndex();
    p.Nomer = EditNomerNakl->text();
    p.MinDatePrih = EditMinDataPrih->Date();
    p.MaxDatePrih = EditMaxDataPrih->Date();
    p.NotPerebros = CheckNotPerebros->isChecked();
    p.Storage = {elementID(FStorage), EditStorage->text()};
    p.StorageFirst = {elementID(FStorageFirst), EditStorageFirst->text()};
    p.OrgFirst = {elementID(FOrgFirst), EditOrgFirst->text()};
    p.OrgLast = {elementID(FOrgLast), EditOrgLast->text()};
    p.Finance = {elementID(FFinance), EditFinance->text()};
    p.DocReasonFirst = {elementID(FDocReasonFirst), EditDocReasonFirst->text()};
    p.DocReasonLast = {elementID(FDocReasonLast), EditDocReasonLast->text()};
    p.Producer = {elementID(FProducer), EditProducer->text()};
    p.ProducerParent = {elementID(FProducerParent), EditProducerParent->text()};
    p.InfoPreq = EditInfoPreq->currentIndex();
    p.NDS = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.CodeGoods = EditCodeGoods->text();
    p.CodeGoodsLike = CheckCodeGoodsLike->isChecked();
    p.Barcode = EditBarCode->text();
    p.BarcodeLike = CheckBarcodeLike->isChecked();
    // Only a chosen item of the box list filters; a typed box that is not an item does not.
    const int box = EditNNBox->currentIndex();
    const bool chosen = box >= 0 && EditNNBox->itemText(box) == EditNNBox->currentText();
    p.BoxIndex = chosen ? box : 0;
    p.Box = EditNNBox->currentText();
    p.BoxLike = CheckNNBoxLike->isChecked();
    p.BoxType = qMax(0, EditNNBox_Type->currentIndex());
    p.FiltSertif = EditFiltSertif->currentIndex();
    p.FilterIsRecepted = CheckIsRecepted->currentIndex();
    p.FiltAnalize = EditFiltAnalize->currentIndex();
    p.FiltRegn = EditFiltRegn->currentIndex();
    p.FilterFloatBarcode = EditFloatBarcode->currentIndex();
    p.FilterLiveNeed = EditIsLiveNeed->currentIndex();
    p.FilterDivNum = EditFilterDivNum->currentIndex();
    p.IsMarking = CheckIsMarking->currentIndex();
    p.IndividualOrder = CheckIndividualOrder->currentIndex();
    p.IsRequired = CheckIsRequired->currentIndex();
    // Trees count only when neither an element nor a text is in their edit.
    if (!p.Storage.Active())
        p.Storages = treeFilter(FStorages, true);
    p.ParentOrgs = treeFilter(FParentOrgs, false);
    if (!p.StorageFirst.Active())
        p.StoragesFirst = treeFilter(FStoragesFirst, false);
    if (!p.OrgFirst.Active())
        p.Suppliers = treeFilter(FOrgsFirst, false);
    if (!p.OrgLast.Active())
        p.OrgsLast = treeFilter(FOrgsLast, true);
    if (!p.DocReasonFirst.Active())
        p.DocReasonsFirst = treeFilter(FDocReasonsFirst, false);
    if (!p.DocReasonLast.Active())
        p.DocReasonsLast = treeFilter(FDocReasonsLast, true);
    if (FGoodsGroups && FGoodsGroups->CheckedCount() > 0) {
        TTreeViewHelperGoodsGroups *gg = FGoodsGroups;
        p.GoodsGroups = [gg](const QString &field, TIDArray &arr) {
            return gg->GenCheckedSQL(field, QStringLiteral("goods.code"), &arr);
        };
    }
    if (FAssortGroups && FAssortGroups->CheckedCount() > 0) {
        TTreeViewHelper *ag = FAssortGroups;
        p.AssortPlans = [ag] { return ag->GetCheckedIDsArr(); };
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
    for (QLabel *l : {LabSummaryOut, LabSummaryIn, LabSummaryInLast, LabPercents, LabCNTCodes})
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
        ShowSummary(false, true);
    } catch (const Exception &e) {
        CreateHintE(e.message(), FinishHeader);
    }
}

void TBalancesGoodsForm::ShowSummary(bool DoCalc, bool DoShowResult)
{
    if (DoCalc)
        BalancesGoodsRecount(IsShown() ? ResultDataSet() : nullptr, *thSummary);
    Totals = BalancesGoodsTotals(*thSummary);
    if (!DoShowResult)
        return;
    if (!IsShown()) {
        for (QLabel *l : {LabSummaryOut, LabSummaryIn, LabSummaryInLast, LabPercents, LabCNTCodes})
            l->clear();
        return;
    }
    const TBalancesGoodsLabels l = BalancesGoodsLabels(Totals);
    LabSummaryOut->setText(l.Out);
    LabSummaryIn->setText(l.Sup);
    LabSummaryInLast->setText(l.In);
    LabPercents->setText(l.Percents);
    // An open totals window follows.
    if (TTaxSummaryForm *w = SummaryForm(thSummary); w && w->isVisible())
        ::ShowSummary(thSummary, true);
}

void TBalancesGoodsForm::ActionSummExecute()
{
    // Without the VAT split all amounts sit under the "no rate" entry: say so, then show them anyway.
    if (!EditDetailNDS->isChecked())
        CreateHintW(QStringLiteral("Информация по НДС недоступна, так как не включена детализация по НДС на закладке "
                                   "\"Детализации\".\r\nВключите детализацию и повторите запрос."));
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

void TBalancesGoodsForm::SelectAll(TSelectionType SelType)
{
    if (!IsShown() || !Selection)
        return;
    const bool filtered = ActionFilterSelected->isChecked();
    FSelecting = true;
    if (filtered)
        ActionFilterSelected->setChecked(false);
    MemDataSet *ds = ResultDataSet();
    const auto mark = ds->GetBookmark();
    ds->DisableControls();
    {
        TMyWait wait(QStringLiteral("Идет обработка списка"), this, this);
        Selection->SetSelectionAll(SelType, QStringLiteral("IDPRIMARY"));
    }
    if (ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
    if (filtered)
        ActionFilterSelected->setChecked(true);
    FSelecting = false;
    ds->EnableControls();
}

void TBalancesGoodsForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    MemDataSet *ds = ResultDataSet();
    Field *b = ds->FindField(QStringLiteral("BALANCE_DBL"));
    if (!b)
        return;
    // The frame has drawn the selection already; the balance's colours come on top of it.
    const QString rule = BalancesGoodsCellRule(false, b->IsNull() ? 0.0 : b->AsFloat());
    if (!rule.isEmpty())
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

void TBalancesGoodsForm::SetIDInInvoice(qint64 Value) { EditIDInvoice->setText(Value ? QString::number(Value) : QString()); }
qint64 TBalancesGoodsForm::GetIDInInvoice() { return EditIDInvoice->text().trimmed().toLongLong(); }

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
void TBalancesGoodsForm::SetbarCode(const QString &Value) { EditBarCode->setText(Value); }
void TBalancesGoodsForm::SetIsLiveNeed(bool Value) { EditIsLiveNeed->setCurrentIndex(Value ? 1 : 0); }
void TBalancesGoodsForm::SetFilterBalance(int Value) { EditFiltOstat->setCurrentIndex(Value); }
void TBalancesGoodsForm::SetDate(DateTime Value) { EditMaxDate->SetDate(Value); }
void TBalancesGoodsForm::Setmindateother(DateTime Value) { EditMinDataPrih->SetDate(Value); }
void TBalancesGoodsForm::SetDateOther(DateTime Value) { EditMaxDataPrih->SetDate(Value); }
void TBalancesGoodsForm::SetNomer(qint64 Value) { EditNomerNakl->setText(QString::number(Value)); }

void TBalancesGoodsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    auto treeVars = [&](TTreeViewHelper *t, const char *ids, const char *names) {
        set(ids, Variant(t ? t->GetCheckedIDsAsString() : QString()));
        if (names)
            set(names, Variant(t ? t->GetCheckedNamesAsString() : QString()));
    };
    set("VARSTORAGE", Variant(elementID(FStorage)));
    set("VarStorageName", Variant(EditStorage->text()));
    set("VARStorageFirst", Variant(elementID(FStorageFirst)));
    set("VarStorageFirstName", Variant(EditStorageFirst->text()));
    treeVars(FStorages, "VARStorageList", "VARStorageNameList");
    treeVars(FStoragesFirst, "VARStorageFirstList", "VARStorageNameFirstList");
    treeVars(FParentOrgs, "VARParentOrgList", "VARParentORgNameList");
    set("VArFilterBalances", Variant(EditFiltOstat->currentText()));
    set("VARSort", Variant(EditOrder->currentText()));
    set("VAROrgFirst", Variant(elementID(FOrgFirst)));
    set("VAROrgFirstName", Variant(EditOrgFirst->text()));
    set("VarOrgsFirstNameList", Variant(FOrgsFirst ? FOrgsFirst->GetCheckedNamesAsString() : QString()));
    set("VAROrgLast", Variant(elementID(FOrgLast)));
    set("VAROrgLastName", Variant(EditOrgLast->text()));
    set("VarOrgsLastNameList", Variant(FOrgsLast ? FOrgsLast->GetCheckedNamesAsString() : QString()));
    set("VARFinance", Variant(elementID(FFinance)));
    set("VARFinanceName", Variant(EditFinance->text()));
    set("VARInfoPreq", Variant(EditInfoPreq->currentText()));
    set("VARDetail", Variant(EditEachNakl->isChecked()));
    set("VARDetailStorage", Variant(EditDetailStorage->isChecked()));
    set("VARDetailNDS", Variant(EditDetailNDS->isChecked()));
    set("VARDetailPriceIn", Variant(EditDetailPriceIn->isChecked()));
    set("VARDetailPriceOut", Variant(EditDetailPriceOut->isChecked()));
    set("VARPRODUCERID", Variant(elementID(FProducer)));
    set("VARPRODUCERNAME", Variant(EditProducer->text()));
    set("VARPARENTPRODUCERID", Variant(elementID(FProducerParent)));
    set("VARPEARENTPRODUCERNAME", Variant(EditProducerParent->text()));
    delete FPrintSummary.data();
    auto *copy = new TSummary(RepoManager);
    thSummary->AssignTo(*copy);
    copy->FreeOnClose = true;
    FPrintSummary = copy;
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(copy))));
}
