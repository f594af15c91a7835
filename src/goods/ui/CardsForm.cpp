/*
 * Builds and runs the browser window for stock cards: a toolbar, a result grid, pages of filter
 * controls and trees, and popup menus. The constructor creates the widgets first, then binds the
 * reference fields and trees to them, restores the saved settings, fills the value lists and sets
 * up the colour rules, so each stage relies on the one before. Rows live in one owned in-memory
 * data set that the grid sees through a data source, and the cell painter reads the same set. One
 * shared flag keeps fields and trees from echoing changes to each other. A worker thread may still
 * be running at close, so the destructor waits for it before it saves the settings and frees the
 * data.
 */
#include "CardsForm.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Balances.h"
#include "BadSeriesScan.h"
#include "CennikBufferForm.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DBCardsThread.h"
#include "DM.h"
#include "MarkService.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "GetQuantityForm.h"
#include "GoodsHooks.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDInInvoicesRowsUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceSeriaUnit.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "NNVariantsUnit.h"
#include "PrintSetupKartForm.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "ScannerReceiver.h"
#include "SeeKartForm.h"
#include "SelectionRowsHelper.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "ToolbarHelperUnit.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvMessageUnit.h"
#include "zvConfirmUnit.h"
#include "zvRefElementUnit.h"
#include "DateTime.h"
#include "Formatting.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "FieldTreeSync.h"
#include "FieldTreePage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the application settings that readSettings and writeSettings share. It is a literal,
// so changing it in one place moves both, but values already saved under the old name are then no
// longer found.
const QString CardsSection = QStringLiteral("TCardsForm");
const QString CardsNotOpened = QStringLiteral("Таблица не открыта");

// Grid columns: field and title ("|" for a two-level title).
const char *const CardsGridColumns[][2] = {
    {"NAME_GOODS", "Наименование товара"}, {"ID_CARDS", "№ Карточки"}, {"ID_GOODS", "Код товара"},
    {"CODE_GOODS", "Код товара симв."}, {"NAME_STORAGE", "Склад -наименование"}, {"UNITS_GOODS", "Ед. Изм."},
    {"DATE_DOC_II", "Дата"}, {"TIME_DOC_II", "Время"}, {"NUMBER_DOC_II", "№ док."},
    {"NUMBER_DOC_ORGS_II", "Номер в накладной поставщика"}, {"CODE_DOC_REASONS", "Код осн."},
    {"CODE_DOC_REASONS_FIRST", "Код осн. первичн."}, {"QUANTITY_STRING", "Приход"}, {"BALANCE_STRING", "Остаток"},
    {"PRICE", "Цена учетная"}, {"PRICE_CARDS", "Цена закупочная"}, {"PRICE_OUT", "Цена продажи"},
    {"BALANCE_SUMMARY_IN", "Остаток на сумму|В учетных ценах"}, {"BALANCE_SUMMARY_SUP", "Остаток на сумму|В ценах закупки"},
    {"BALANCE_SUMMARY_OUT", "Остаток на сумму|В ценах продажи"}, {"PRICE_FIRST_CARDS", "Цена произв-ля"},
    {"PRICE_REGISTRY_CARDS", "Цена реестра в накл. поставщика"}, {"PRICE_RP", "Цена реестра справочная"},
    {"SHELF_LIFE_CARDS", "Срок хран."}, {"CERTIFICATE_CARDS", "Сертификат"}, {"SERIA_CARDS", "Серия"},
    {"MAXPRICE_OUT", "Макс. цена"}, {"ANALIZE_CARDS", "№ Анализа"}, {"NAME_ORGS", "Организация - наименование"},
    {"NAME_ORGS_FIRST", "Поставщик -наименование"}, {"ISFLOATBARCODE_GOODS", "ВЕСОВОЙ"},
    {"NAME_STORAGE_FIRST", "Склад первичный - наименование"}, {"PERCENT_FIRST", "% нац.произв."}, {"PERCENT", "% нац."},
    {"PERCENT_IN", "% нац. поставщика"}, {"PERCENT_REGISTRY", "% нац. по реестру"}, {"MAXPERCENT", "Макс.% нац."},
    {"MAXPERCENT_OPT", "Макс.% для оптовиков"}, {"MAXPRICE_OUT_REG", "Макс.Цена от реестра"},
    {"DATE_DOC_CARDS", "Дата прихода -поставщик"}, {"NAME_DOC_REASONS", "Основание "},
    {"NAME_DOC_REASONS_FIRST", "Основание первич."}, {"NDS", "НДС %"}, {"NDS_CARDS", "НДС % Закуп."},
    {"NDS_OUT", "НДС % Прод"}, {"NAME_PRODUCERS", "Производитель"}, {"NAME_COUNTRIES", "Страна-производитель"},
    {"SHELF_LIFE_CERTIFICATE_CARDS", "Срок действия сертификата"}, {"NAME_CERTIFIERS", "Наим. серт. организ."},
    {"NAME_CERTIFIERS_ANALIZE", "Анализ. орган"}, {"DATE_ANALIZE_CARDS", "Дата анализа"},
    {"DATE_CERTIFICATE_CARDS", "Дата сертификата"}, {"CUSTOMS_DECLARATION_CARDS", "№ тамож.декл."},
    {"BARCODE_CARDS", "Штрих-код"}, {"GTIN_CARDS", "GTIN"}, {"NAME_SOURCE_OF_FINANCE", "Источник финансирования"},
    {"REG_NUMBER_CARDS", "Идент. номер"}, {"BOX_GA_ALL", "Ящик"}, {"BOX_GA", "Ящик - склад"}, {"QUANTITY_DNMR", "Фасовка"},
    {"ARTICLE_GOODS", "Артикул"}, {"INFO_ORG_II", "Доп. инфо (организация)"}, {"INFO_STORAGE_II", "Доп.инфо (Склад)"},
    {"INFO_REASON_II", "Доп.инфо (основание)"}, {"BOX_TYPE_NAME", "Тип выкладки"}, {"ASSORT_GROUPS_LIST", "Асс. планы"},
    {"ABC", "ABC"}, {"ABC_STORAGE", "ABC склад"}, {"ID_STORAGE_II", "Склад №"},
    {"NAME_CONSIGNOR_FIRST", "Грузоотправитель первичный"}, {"NAME_SOURCE_OF_FINANCE_FIRST", "Источник финансирования первич."},
    {"NAME_AGENT_FIRST", "Агент первичный"}, {"GOODS_GROUPS_CODE", "Группы|Кодовые"},
    {"ISRECEPTED_GOODS", "Рецептурный товар"}, {"ISNARCOTIC_GOODS", "Наркотические и психотропные"},
    {"ISLIVENEED_GOODS", "ЖНВЛС"}, {"SERIA_BS", "Серия в браке"},
    {"DT_CARDS_CHECKED", "Отметка об обработке карточки (забраковка)"}, {"NAME_BSL", "Забраковано в письме"},
    {"PARAM_BS", "Основание забраковки"}, {"DATE_DOC_BSL", "Дата забраковки"}, {"NAME_BS", "Наим. в забракованных"},
    {"NAME_PRODUCERS_BS", "Производитель в забракованных"}, {"DESCR_BSL", "Информация в письме брака"},
    {"TYPENAME_BS", "Тип найденной записи в браке"}, {"ADV_PRICES_IN", "Цепочка цен поставщиков"},
    {"INFO_PREQ_II", "Заявка|приход"}, {"INFO_PREQ_II_SUP", "Заявка|первичный приход"},
    {"BLOCKISENABLED", "Блокировка (карантин)"}, {"ISMARKING_CARDS", "Маркируется"},
    {"INDIVIDUAL_ORDER_CARDS", "Индивидуальный заказ"}, {"NAME_STORAGE_GROUP", "Склад|Группа"},
    {"NAME_STORAGE_GROUP1", "Склад|Группа 1"}, {"MARKS_COUNT", "Марки|Кол-во"}, {"MARKS_LIST", "Марки|Список"},
};

// Semicolon-separated columns coloured by the rules that concern the card as a whole, such as a
// missing certificate. Rules about one particular value name their own columns in defineColours
// instead.
const QString CardsKeyColumns = QStringLiteral("ID_GOODS;CODE_GOODS;NAME_GOODS;ID_CARDS");

// With no user program interface there is nobody to ask and the answer is yes, so the actions
// tested through this stay enabled. Otherwise the interface decides by the key.
bool cardsPolicy(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

// Returns the pointer it was given, with its own type, so a widget or action can be created, named
// and assigned to its member in one expression.
template <class T>
T *cardsNamed(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Qt selects the first item added to an empty combo box, so index 0 is current from the start. The
// order of items matters: the settings and the setters below work with the index and not with the
// text.
QComboBox *cardsList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = cardsNamed(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

// Puts the page in a scroll area, since some pages hold more rows than fit. The result is the
// inner page, not the scroll area that the tab control holds. Its layout has to stay a
// QVBoxLayout, because buildPages casts it to that type without a check. A null name leaves the
// page unnamed.
QWidget *cardsPage(QTabWidget *tabs, const QString &caption, const char *name)
{
    auto *scroll = new QScrollArea(tabs);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    if (name)
        page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    scroll->setWidget(page);
    tabs->addTab(scroll, caption);
    return page;
}

// Three-way filter with a fixed order: 0 is no filter, 1 is the first text and 2 the second.
// SetIsLiveNeed depends on it when it chooses index 1 for true.
QStringList cardsThree(const char *a, const char *b) { return {QStringLiteral("Все"), QString::fromUtf8(a), QString::fromUtf8(b)}; }

// In the settings 0 means that no colour is set, so it becomes clNone. As a result a colour whose
// value is exactly 0 can't be configured; for example MAX_PERCENT passes 0 as its background and
// so defines a font colour alone.
TColor cardsColour(quint32 c) { return c == 0 ? clNone : TColor(c); }

} // namespace

// ---- creation -------------------------------------------------------------------------------

TCardsForm::TCardsForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window deletes the object, so the destructor is also the place where settings
    // are saved on a normal close. Callers must not keep a plain pointer beyond the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Картотека"));
    // The data set gets no Qt parent, so the destructor deletes it by hand. The data source and
    // the summary object are children of the form and go with it.
    FResult = new MemDataSet;
    DS = new DataSource(this);
    thSummary = new TSummary(this);
    ThSearchBuffer.clear();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of the four build calls matters. buildMenus reuses actions and the MenuBadSeries
    // menu made by buildToolbar and attaches the popup to the grid made by buildGrid. buildGrid
    // goes before buildPages so that the data tab gets index 0.
    buildToolbar();
    layout->addWidget(ToolBar);
    PageControl = cardsNamed(new QTabWidget(this), "PageControl");
    PageControl->setDocumentMode(true);
    layout->addWidget(PageControl, 1);
    buildGrid();
    buildPages();
    buildMenus();
    auto *scanner = new ScannerReceiver(this);
    scanner->setObjectName(QStringLiteral("zvBarCodeScanerReceiver"));
    connect(scanner, &ScannerReceiver::scanned, this, [this](QString &code) { BarcodeScanned(code); });
    // An exception in this block is shown as a hint and the form stays alive with its widgets, but
    // the steps after the one that threw are skipped. That is why checkTrees allows for trees that
    // were not created.
    try {
        new TToolbarHelper(ToolBar, true);
        ActionDvig->setEnabled(cardsPolicy(QStringLiteral("REPORTS:DVIGNN")));
        // Opens the form on the first filter page, because index 0 is the data tab, which has no
        // rows until a query has run.
        PageControl->setCurrentIndex(1);
        bindReferences();
        TAppIniFile *ini = GetAppIniFile();
        // A workplace tied to its own storage gets that storage in the field, and the field and
        // both trees that could choose another are disabled. This has to follow bindReferences,
        // which creates FStorage.
        if (ini && ini->UseOnlyCurrentStorage()) {
            FStorage->SetIDInt(ini->CurrentStorage());
            for (QWidget *w : {static_cast<QWidget *>(EditStorage), static_cast<QWidget *>(ListStorages),
                               static_cast<QWidget *>(ListParentOrgs)})
                w->setEnabled(false);
        }
        // These five lists are not among the settings that readSettings restores, so they start at
        // "no filter" each time the form is created.
        for (QComboBox *c : {EditFiltAnalize, EditFiltSertif, EditFiltRegn, CheckIsMarking, CheckIndividualOrder})
            c->setCurrentIndex(0);
        readSettings();
        // Printing needs two rights at once, the one for this form and the general one. If either
        // is denied, the toolbar button and the menu attached to it are disabled through this one
        // action.
        ActionPrint->setEnabled(cardsPolicy(QStringLiteral("REPORTS:CARDS:PRINT")) && cardsPolicy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ")));
        // Besides the right, the invoice form itself must be registered under this class name;
        // otherwise the action would have nothing to open.
        ActionInInvoice->setEnabled(cardsPolicy(QStringLiteral("OPER:IN_INVOICES")) &&
                                    !FindKnownForm(QStringLiteral("TInInvoiceForm")).isEmpty());
        ActionBlock->setEnabled(cardsPolicy(QStringLiteral("REPORTS:ININVOICESROWSBLOCK:EDIT")));
        fillLists();
        // Uses the empty TabCodes page that buildPages left for this content, so it can't run
        // before the pages exist.
        EmbedNNVariantsForm(TabCodes);
        defineColours();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Картотека"));
    }
}

TCardsForm::~TCardsForm()
{
    // The thread is told to stop and then waited for, since it must not work on with a form that
    // is going away. This can hold up the close until the thread reaches its end. The return data
    // and the callback are cleared afterwards, while the form's members are still intact.
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    // Failures while saving are therefore caught here and shown as a hint.
    try {
        if (!NoSave)
            writeSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии картотеки"));
    }
    // FSeeKart is a guarded pointer: if the panel is already gone it yields null, and deleting
    // null does nothing.
    delete FSeeKart.data();
    // The data source is a child of the form and outlives this body, so it has to let go of the
    // data set before the set is deleted.
    DS->SetDataSet(nullptr);
    delete FResult;
}

void TCardsForm::buildToolbar()
{
    ToolBar = cardsNamed(new QToolBar(this), "ToolBar");
    // Creates an action, stores it through the reference to the member and adds it to the form, so
    // that its shortcut works without the toolbar. An empty hint falls back to the caption. The
    // slot is null where the handler needs arguments or another signal and is connected
    // separately.
    auto act = [this](QAction *&a, const char *name, const QString &text, const QString &hint, void (TCardsForm::*slot)()) {
        a = cardsNamed(new QAction(text, this), name);
        a->setToolTip(hint.isEmpty() ? text : hint);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    act(ActionOpen, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить"), nullptr);
    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0, 0); });
    act(ActionPrint, "ActionPrint", QStringLiteral("Печать"), QString(), nullptr);
    act(ActionPrintList, "ActionPrintList", QStringLiteral("Печать списка"), QString(), &TCardsForm::PrintList);
    act(ActionCennik, "ActionCennik", QStringLiteral("Печать карточки, ценника, штрихкода"), QString(),
        &TCardsForm::ActionCennikExecute);
    ActionCennik->setShortcut(QKeySequence(Qt::Key_F10));
    MenuPrint = cardsNamed(new QMenu(this), "MenuPrint");
    MenuPrint->addAction(ActionPrintList);
    MenuPrint->addAction(ActionCennik);
    // The print action has both a menu and a handler of its own: triggering it directly prints the
    // list, while the menu offers the list and the card or price label separately.
    ActionPrint->setMenu(MenuPrint);
    connect(ActionPrint, &QAction::triggered, this, &TCardsForm::PrintList);
    act(ActionSeeKart, "ActionSeeKart", QStringLiteral("Карт.доп."), QStringLiteral("Панель карточки"), nullptr);
    ActionSeeKart->setCheckable(true);
    // Connected to toggled and not to triggered, because the popup menu item switches this action
    // from code with toggle(), which emits toggled only. With triggered the panel would not follow
    // the menu.
    connect(ActionSeeKart, &QAction::toggled, this, &TCardsForm::ShowSeeKart);
    act(ActionDvig, "ActionDvig", QStringLiteral("Движение"), QStringLiteral("Движение (выписка из карточки складского учета)"),
        &TCardsForm::ActionDvigExecute);
    act(ActionInInvoice, "ActionInInvoice", QStringLiteral("Приходная накладная"), QString(), &TCardsForm::ActionInInvoiceExecute);
    ActionInInvoice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    act(ActionSumm, "ActionSumm", QStringLiteral("Суммы"), QStringLiteral("Панель с дополнительными суммами"), nullptr);
    connect(ActionSumm, &QAction::triggered, this, [this] { ::ShowSummary(thSummary, true); });
    MenuBadSeries = cardsNamed(new QMenu(QStringLiteral("Забраковка"), this), "MenuBadSeries");
    // The order of this list is the order of the buttons. The actions are shared with the menus,
    // so enabling or disabling one affects each place that shows it.
    for (QAction *a : {ActionOpen, ActionPrint, ActionSeeKart, ActionDvig, ActionInInvoice, ActionSumm})
        ToolBar->addAction(a);
    QAction *bad = ToolBar->addAction(QStringLiteral("Забраковка"));
    bad->setObjectName(QStringLiteral("ActionBadSeriesMenu"));
    bad->setToolTip(QStringLiteral("Работа с забракованными сериями"));
    bad->setMenu(MenuBadSeries);
    ActionDvig->setText(QStringLiteral("Движение"));
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(ActionInInvoice)))
        b->setText(QStringLiteral("Накладная"));
    LabelCount = cardsNamed(new QLabel(ToolBar), "LabelCount");
    // An empty widget with an expanding width takes up the free space and pushes the count label
    // to the right edge of the toolbar.
    auto *spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    ToolBar->addWidget(LabelCount);
}

void TCardsForm::buildGrid()
{
    TabData = cardsNamed(new QWidget(PageControl), "TabData");
    auto *l = new QVBoxLayout(TabData);
    l->setContentsMargins(0, 0, 0, 0);
    Grid = cardsNamed(new TzvDBGrid(TabData), "Grid");
    Grid->SetReadOnly(true);
    Grid->SEtColmoving(true);
    Grid->SEtRowSizing(true);
    // Columns are created from the table before the data source is attached, so their order and
    // titles come from the table. A new column needs its field name in the first element and its
    // title in the second.
    for (const auto &c : CardsGridColumns) {
        TzvColumn *col = Grid->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
    }
    Grid->SetDataSource(DS);
    // Events of the grid pass through the form's eventFilter first, so keys and mouse actions on
    // the grid can be handled there.
    Grid->installEventFilter(this);
    l->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    LabelSearch = cardsNamed(new QLabel(TabData), "LabelSearch");
    totals->addWidget(LabelSearch);
    totals->addStretch(1);
    // Adds a caption and an empty value label side by side. The label is returned through the
    // reference to the member, which lets later code write the total straight into it.
    auto pair = [&](const QString &caption, QLabel *&value, const char *name) {
        totals->addWidget(new QLabel(caption, TabData));
        value = cardsNamed(new QLabel(TabData), name);
        totals->addWidget(value);
    };
    pair(QStringLiteral("В ценах продажи:"), LabelSummOut, "LabelSummOut");
    pair(QStringLiteral("В ценах закупки:"), LabelSummSup, "LabelSummSup");
    pair(QStringLiteral("В ценах вторичных приходов:"), LabelSummIn, "LabelSummIn");
    pair(QStringLiteral("Наценка:"), LabelNacen, "LabelNacen");
    l->addLayout(totals);
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    // Holds the marked rows for the grid. Marks go by the value of the ID field, as cellParams
    // shows when it asks whether the current row is selected, and not by row position.
    Selection = new TSelectionRowsHelper(Grid, 50);
}

void TCardsForm::buildPages()
{
    int row = 0;
    QGridLayout *g = nullptr;
    QWidget *page = nullptr;
    // Starts a page and points page, g and row at it. The helpers below capture these three by
    // reference, so they work on the page started last, and start has to be called before any of
    // them.
    auto start = [&](const QString &caption, const char *name) {
        page = cardsPage(PageControl, caption, name);
        g = new QGridLayout;
        static_cast<QVBoxLayout *>(page->layout())->addLayout(g);
        static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
        row = 0;
    };
    // Lays out one row: the caption in column 0, the widgets from column 1 on. For the arrival
    // period the two dates land in columns 1 and 2 and the type list in column 3. The row counter
    // then moves on, so calls follow the order on screen.
    auto line = [&](const QString &caption, const QList<QWidget *> &ws) {
        g->addWidget(new QLabel(caption, page), row, 0);
        int col = 1;
        for (QWidget *w : ws)
            g->addWidget(w, row, col++);
        ++row;
    };
    // Makes a date field that starts empty, with 0 as "no date". The special text is a space
    // because Qt treats an empty string as switching this feature off, and the field would then
    // show its minimum date.
    auto date = [&](const char *name) {
        auto *d = cardsNamed(new DateEdit(page), name);
        d->setSpecialValueText(QStringLiteral(" "));
        d->SetDate(0);
        return d;
    };
    // The tick that accompanies a text filter and switches it from exact match to similar values.
    // Each text field has its own, so the modes are independent.
    auto like = [&](const char *name) {
        auto *c = cardsNamed(new QCheckBox(QStringLiteral("Похожее"), page), name);
        c->setToolTip(QStringLiteral("Выкл: точное совпадение, Вкл: поиск похожих"));
        return c;
    };

    // ---- "Общие"
    start(QStringLiteral("Общие"), "TabCommon");
    TabCommon = page;
    // The index of the chosen order is what gets saved, so a change to the list of orders alters
    // the meaning of values already stored. readSettings takes care of indexes that no longer
    // exist.
    EditOrder = cardsList(page, "EditOrder", CardsOrderItems());
    line(QStringLiteral("- сортировка"), {EditOrder});
    EditMaxDate = date("EditMaxDate");
    EditMaxDate->setToolTip(QStringLiteral("Если ничего не указано, то будет взят актуальный остаток\r\nв картотеке из реестра "
                                           "текущих остатков, что значительно ускорит \r\nскорость расчета. Если указана дата, "
                                           "то остатки берутся из архива остатков."));
    line(QStringLiteral("- расчет на дату"), {EditMaxDate});
    EditStorage = cardsNamed(new TzvComboEdit(page), "EditStorage");
    line(QStringLiteral("- склад"), {EditStorage});
    // Index 0 is no filter, 1 non-zero, 2 zero and 3 negative. readSettings limits the saved value
    // to 0..3 and starts with 1, and SetFilterBalance takes the same index, so a new item means
    // changing that limit too.
    EditFiltOstat = cardsList(page, "EditFiltOstat",
                            {QStringLiteral("Без фильтра"), QStringLiteral("Ненулевые"), QStringLiteral("Нулевые"),
                             QStringLiteral("Отрицательные")});
    line(QStringLiteral("- остатки"), {EditFiltOstat});
    EditMinDataPrih = date("EditMinDataPrih");
    EditMaxDataPrih = date("EditMaxDataPrih");
    MinDataPrihType = cardsList(page, "MinDataPrihType",
                              {QStringLiteral("По внутренним номерам и датам"), QStringLiteral("По номерам и датам поставщика")});
    line(QStringLiteral("- период приходов"), {EditMinDataPrih, EditMaxDataPrih, MinDataPrihType});
    EditNomerNakl = cardsNamed(new QLineEdit(page), "EditNomerNakl");
    line(QStringLiteral("- внутр. № накладной"), {EditNomerNakl});
    EditFinance = cardsNamed(new TzvComboEdit(page), "EditFinance");
    line(QStringLiteral("- источник финансирования"), {EditFinance});
    CheckNotPerebros = cardsNamed(new QCheckBox(QStringLiteral("Кроме пришедших по перебросу карточек"), page), "CheckNotPerebros");
    line(QString(), {CheckNotPerebros});
    EditIDInvoice = cardsNamed(new QLineEdit(page), "EditIDInvoice");
    // Eighteen digits at most, because the text is read back as a 64-bit integer. The largest such
    // value has 19 digits, so 999999999999999999 still fits while a longer entry might overflow.
    // The validator covers typing; text set from code is not checked by it.
    EditIDInvoice->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,18}")), EditIDInvoice));
    line(QStringLiteral("- ID накладной"), {EditIDInvoice});
    EditInfoPreq = cardsList(page, "EditInfoPreq", {QStringLiteral("Все"), QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line(QStringLiteral("- информация о заявке в прих. накладной:"), {EditInfoPreq});
    CheckCalcMarks = cardsNamed(new QCheckBox(QStringLiteral("Рассчитать информацию по маркам к каждой позиции  (медленнее)"), page),
                           "CheckCalcMarks");
    line(QString(), {CheckCalcMarks});

    // ---- "Фильтры атрибутов карточек"
    start(QStringLiteral("Фильтры атрибутов карточек"), "TabAttributes");
    EditFloatBarcode = cardsList(page, "EditFloatBarcode", cardsThree("Только весовые", "Все, кроме весовых"));
    line(QStringLiteral("- весовые товары"), {EditFloatBarcode});
    EditIsLiveNeed = cardsList(page, "EditIsLiveNeed", cardsThree("Только ЖНВЛС", "Все, кроме ЖНВЛС"));
    line(QStringLiteral("- жизненно важные"), {EditIsLiveNeed});
    EditFilterDivNum = cardsList(page, "EditFilterDivNum", cardsThree("Товар фасуется", "НЕ фасуется"));
    line(QStringLiteral("- наличие фасовки"), {EditFilterDivNum});
    EditFilterREestr = cardsList(page, "EditFilterREestr", cardsThree("С ценой реестра", "Не найдено в реестре"));
    line(QStringLiteral("- наличие цен реестра"), {EditFilterREestr});
    EditCodeGoods = cardsNamed(new QLineEdit(page), "EditCodeGoods");
    CheckCodeGoodsLike = like("CheckCodeGoodsLike");
    line(QStringLiteral("- товарный код \r\n(символьный)"), {EditCodeGoods, CheckCodeGoodsLike});
    // Created empty here. This list, the box list and the list of maximum percents take their
    // items from fillLists, since most of them depend on the database.
    EditNNBox_Type = cardsNamed(new QComboBox(page), "EditNNBox_Type");
    line(QStringLiteral("- тип выкладки"), {EditNNBox_Type});
    EditNNBox = cardsNamed(new QComboBox(page), "EditNNBox");
    CheckNNBoxLike = like("CheckNNBoxLike");
    line(QStringLiteral("- ящик"), {EditNNBox, CheckNNBoxLike});
    CheckIsRecepted = cardsList(page, "CheckIsRecepted", cardsThree("Рецептурные", "Нет"));
    line(QStringLiteral("- рецептурный товар"), {CheckIsRecepted});
    EditFiltSertif = cardsList(page, "EditFiltSertif", cardsThree("С сертификатом", "Без сертификата"));
    line(QStringLiteral("- наличие сертификата"), {EditFiltSertif});
    EditFilterMaxProcent = cardsNamed(new QComboBox(page), "EditFilterMaxProcent");
    line(QStringLiteral("- макс. %нац."), {EditFilterMaxProcent});
    EditBarCode = cardsNamed(new QLineEdit(page), "EditBarCode");
    CheckBarcodeLike = like("CheckBarcodeLike");
    line(QStringLiteral("- штрих-код"), {EditBarCode, CheckBarcodeLike});
    EditCard = cardsNamed(new QLineEdit(page), "EditCard");
    EditCard->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), EditCard));
    CheckCardLike = like("CheckCardLike");
    line(QStringLiteral("- карточка"), {EditCard, CheckCardLike});
    EditSeria = cardsNamed(new QLineEdit(page), "EditSeria");
    CheckSeriaLike = like("CheckSeriaLike");
    line(QStringLiteral("- серия"), {EditSeria, CheckSeriaLike});
    EditFiltNDS = cardsNamed(new QLineEdit(page), "EditFiltNDS");
    line(QStringLiteral("- НДС"), {EditFiltNDS});
    EditFiltAnalize = cardsList(page, "EditFiltAnalize", cardsThree("С анализом", "Без анализа"));
    line(QStringLiteral("- наличие анализа"), {EditFiltAnalize});
    EditFiltRegn = cardsList(page, "EditFiltRegn", cardsThree("С идент. номерами", "Без идент. номеров"));
    line(QStringLiteral("- наличие идентиф. номера"), {EditFiltRegn});
    EditSrokFrom = date("EditSrokFrom");
    EditSrokTo = date("EditSrokTo");
    CheckNullSrok = cardsNamed(new QCheckBox(QStringLiteral("Пустые"), page), "CheckNullSrok");
    CheckNullSrok->setToolTip(QStringLiteral("Вывести позиции с не указанным сроком годности"));
    line(QStringLiteral("-cроки годности"), {EditSrokFrom, EditSrokTo, CheckNullSrok});
    EditSrokSertifFrom = date("EditSrokSertifFrom");
    EditSrokSertifTo = date("EditSrokSertifTo");
    CheckNullSrokSertif = cardsNamed(new QCheckBox(QStringLiteral("Пустые"), page), "CheckNullSrokSertif");
    CheckNullSrokSertif->setToolTip(QStringLiteral("Вывести позиции с не указанным сроком сертификата"));
    line(QStringLiteral("-cроки действия сертификата"), {EditSrokSertifFrom, EditSrokSertifTo, CheckNullSrokSertif});
    // Asking for cards with no date makes a range pointless, so ticking the box disables both
    // dates of its pair. The dates keep their values and can be used again when the tick is
    // removed. The init captures copy the pointers, because structured bindings can't be captured
    // by name before C++20.
    for (auto [box, a, b] : {std::tuple{CheckNullSrok, EditSrokFrom, EditSrokTo},
                             std::tuple{CheckNullSrokSertif, EditSrokSertifFrom, EditSrokSertifTo}})
        connect(box, &QCheckBox::toggled, this, [a = a, b = b](bool on) {
            a->setEnabled(!on);
            b->setEnabled(!on);
        });
    EditFiltNDSOut = cardsNamed(new QLineEdit(page), "EditFiltNDSOut");
    line(QStringLiteral("- НДС прод"), {EditFiltNDSOut});
    CheckIsMarking = cardsList(page, "CheckIsMarking", cardsThree("Маркируются", "Не помечены"));
    line(QStringLiteral("- пометка о маркировке (от поставщика)"), {CheckIsMarking});
    CheckIndividualOrder = cardsList(page, "CheckIndividualOrder", cardsThree("Индивидуальные заказы", "Нет пометки"));
    line(QStringLiteral("- индивидуальные заказы"), {CheckIndividualOrder});
    CheckIsRequired = cardsList(page, "CheckIsRequired", cardsThree("Обязательные", "Не обязательные"));
    line(QStringLiteral("- обязательный ассортимент"), {CheckIsRequired});
    EditProducer = cardsNamed(new TzvComboEdit(page), "EditProducer");
    line(QStringLiteral("- производитель"), {EditProducer});
    EditProducerParent = cardsNamed(new TzvComboEdit(page), "EditProducerParent");
    line(QStringLiteral("- производитель \r\n- головное предпр.\r\n(концерн)"), {EditProducerParent});
    EditGoods = cardsNamed(new TzvComboEdit(page), "EditGoods");
    line(QStringLiteral("-товар"), {EditGoods});
    CheckNeedRecept = cardsList(page, "CheckNeedRecept", cardsThree("Требуется", "Не требуется"));
    line(QStringLiteral("- требуется рецепт в расходных документах"), {CheckNeedRecept});

    // ---- trees
    auto treePage = [&](const QString &caption, const char *name, TzvComboEdit **edit, const char *editName,
                        const QString &hint) {
        // A page with a tree and, if edit is given, a reference field for the same choice. Both
        // edit and editName are null for trees without a field on the page; for storages the field
        // is on the first page instead.
        return AddFieldAndTree(cardsPage(PageControl, caption, nullptr), name, edit, editName, hint);
    };
    ListStorages = treePage(QStringLiteral("Склады"), "ListStorages", nullptr, nullptr, QString());
    ListParentOrgs = treePage(QStringLiteral("Головные предприятия"), "ListParentOrgs", nullptr, nullptr, QString());
    ListStoragesFirst = treePage(QStringLiteral("Склады прихода (первичные)"), "ListStoragesFirst", &EditStorageFirst,
                                 "EditStorageFirst", QStringLiteral("Склад"));
    ListGoodsGroups = treePage(QStringLiteral("Товарные группы"), "ListGoodsGroups", nullptr, nullptr, QString());
    {
        // Created between the trees only to fix its position among the tabs. It stays empty until
        // the constructor embeds the code filters in it.
        TabCodes = cardsPage(PageControl, QStringLiteral("Фильтры по кодам"), "TabCodes");
    }
    ListOrgsFirst = treePage(QStringLiteral("Поставщики товара (первичные)"), "ListOrgsFirst", &EditOrgFirst, "EditOrgFirst",
                             QStringLiteral("Поставщики товара в первичных накладных"));
    ListOrgsLast = treePage(QStringLiteral("Поставщики (вторичные)"), "ListOrgsLast", &EditOrgLast, "EditOrgLast",
                            QStringLiteral("Контрагент в приходной накладной (последней)"));
    ListDocReasonsSup = treePage(QStringLiteral("Основания приходов (первичные)"), "ListDocReasonsSup", &EditDocReasonFirst,
                                 "EditDocReasonFirst", QStringLiteral("Основание первичных приходов"));
    ListDocReasonsLast = treePage(QStringLiteral("Основания приходов (вторичные)"), "ListDocReasonsLast", &EditDocReasonLast,
                                  "EditDocReasonLast", QStringLiteral("Основание вторичных приходов"));
    ListAssortGroups = treePage(QStringLiteral("Асс.планы"), "ListAssortGroups", nullptr, nullptr, QString());

    // ---- "Фильтр забракованных"
    start(QStringLiteral("Фильтр забракованных"), "TabBadSeries");
    // The controls on this page concern the register of rejected series. The date type, the
    // processed mark and the excluded texts are kept between sessions; this tick and the two dates
    // are not.
    FilterBadSeries = cardsNamed(new QCheckBox(QStringLiteral("Запрос только по сериям с зафиксированным ранее браком"), page),
                            "FilterBadSeries");
    line(QString(), {FilterBadSeries});
    EditMinDatabadseria = date("EditMinDatabadseria");
    EditMaxDataBadSEria = date("EditMaxDataBadSEria");
    EditDateType = cardsList(page, "EditDateType", {QStringLiteral("Дата забраковки"), QStringLiteral("Дата регистрации в базе")});
    line(QStringLiteral("- фильтрация справочника забракованных серий датами"),
         {EditMinDatabadseria, EditMaxDataBadSEria, EditDateType});
    CheckIsChecked = cardsList(page, "CheckIsChecked",
                             {QStringLiteral("Не фильтровать"), QStringLiteral("Все помеченные"), QStringLiteral("Все пустые")});
    line(QStringLiteral("- фильтр карточек, отмеченных как обработанные"), {CheckIsChecked});
    EditFilterBadSeriesParam = cardsNamed(new QLineEdit(page), "EditFilterBadSeriesParam");
    line(QStringLiteral("Исключить строки с основанием забраковки, содержащим текст (можно через ',' или ';' перечислить "
                        "несколько вариантов):\r\n"),
         {EditFilterBadSeriesParam});
}

void TCardsForm::buildMenus()
{
    PopupGrid = cardsNamed(new QMenu(this), "PopupGrid");
    // Creates an action for a menu and adds it to the form as well. With the shortcut context used
    // here, the keys work while the focus is in this form or its children, so two open card
    // windows don't compete for the same key. Without the addAction on the form, the shortcut
    // would depend on the menu alone.
    auto item = [this](QMenu *m, QAction *&a, const char *name, const QString &text, QKeySequence key,
                       void (TCardsForm::*slot)()) {
        a = cardsNamed(new QAction(text, this), name);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        m->addAction(a);
        addAction(a);
    };
    item(PopupGrid, ActionViborNakl, "ActionViborNakl", QStringLiteral("Выбрать"), {}, &TCardsForm::ActionChooseExecute);
    // The "choose" item starts hidden and disabled, and the separator NViborNaklDec that belongs
    // to it is hidden below. Code that offers choosing a card has to turn on all of these
    // together.
    ActionViborNakl->setVisible(false);
    ActionViborNakl->setEnabled(false);
    item(PopupGrid, ActionChecked, "ActionChecked", QStringLiteral("Отметка об обработке"), QKeySequence(Qt::Key_F5),
         &TCardsForm::ActionCheckedExecute);
    ActionChecked->setToolTip(QStringLiteral("Используется в фильтрации забракованных серий, чтобы отличить новые от тех, "
                                             "что уже были исследованы"));
    item(PopupGrid, ActionBlock, "ActionBlock", QStringLiteral("Заблокировать/снять блок (Карантин)"), {},
         &TCardsForm::ActionBlockExecute);
    item(PopupGrid, ActionSelect, "ActionSelect", QStringLiteral("Выделить позицию"), QKeySequence(Qt::ALT | Qt::Key_S),
         &TCardsForm::SelectRow);
    item(PopupGrid, ActionSelectAll, "ActionSelectAll", QStringLiteral("Выделить все"), QKeySequence(Qt::CTRL | Qt::Key_A), nullptr);
    // The argument is the mode: 0 marks all rows, 1 clears the marks and 2 inverts them. The
    // lambdas exist only to supply it, as triggered has no such value to pass.
    connect(ActionSelectAll, &QAction::triggered, this, [this] { SelectAllRows(0); });
    item(PopupGrid, ActionUnselectAll, "ActionUnselectAll", QStringLiteral("Снять пометки с выделенных"), {}, nullptr);
    connect(ActionUnselectAll, &QAction::triggered, this, [this] { SelectAllRows(1); });
    item(PopupGrid, ActionInvertSelection, "ActionInvertSelection", QStringLiteral("Инвертировать выделенные"), {}, nullptr);
    connect(ActionInvertSelection, &QAction::triggered, this, [this] { SelectAllRows(2); });
    item(PopupGrid, ActionFilterSelected, "ActionFilterSelected", QStringLiteral("Фильтровать выделенные"),
         QKeySequence(Qt::CTRL | Qt::Key_S), &TCardsForm::ToggleFilterSelected);
    ActionFilterSelected->setCheckable(true);
    NViborNaklDec = PopupGrid->addSeparator();
    NViborNaklDec->setObjectName(QStringLiteral("NViborNaklDec"));
    NViborNaklDec->setVisible(false);
    // These are the toolbar's own action objects, not copies, so the rights set in the constructor
    // apply here too.
    PopupGrid->addAction(ActionDvig);
    PopupGrid->addAction(ActionInInvoice);
    PopupGrid->addAction(ActionCennik);
    item(PopupGrid, ActionSeeKartMenu, "ActionSeeKartMenu", QStringLiteral("Дополнительная панель"), {}, nullptr);
    // A separate plain item that flips the checkable toolbar action. Its toggled signal then shows
    // or hides the panel, so the button state and the panel stay together.
    connect(ActionSeeKartMenu, &QAction::triggered, this, [this] { ActionSeeKart->toggle(); });
    Grid->SetPopupMenu(PopupGrid);

    item(MenuBadSeries, ActionBadSeriesGoods, "ActionBadSeriesGoods", QStringLiteral("Забракованные серии по данному коду "),
         QKeySequence(Qt::ALT | Qt::Key_F3), nullptr);
    connect(ActionBadSeriesGoods, &QAction::triggered, this, [this] {
        // The check comes before any field is read, because the goods ID is taken from the current
        // row of the result. This search leaves the series empty and goes by goods alone, while
        // the next action passes the series of the card along with the same goods ID.
        if (resultReady(CardsNotOpened))
            SearchInBadSeries(true, true, QString(), 0, FResult->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    });
    item(MenuBadSeries, ActionBadSeriesSeria, "ActionBadSeriesSeria", QStringLiteral("Поиск в браке по выбранной серии"),
         QKeySequence(Qt::ALT | Qt::Key_F4), nullptr);
    connect(ActionBadSeriesSeria, &QAction::triggered, this, [this] {
        if (resultReady(CardsNotOpened))
            SearchInBadSeries(true, true, FResult->FieldByName(QStringLiteral("SERIA_CARDS"))->AsString(), 0,
                              FResult->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    });
    item(MenuBadSeries, ActionScan, "ActionScan", QStringLiteral("Просканировать список на забракованные серии"), {},
         &TCardsForm::ActionScanBadSeries);
    item(MenuBadSeries, ActionFilterAllBad, "ActionFilterAllBad", QStringLiteral("Фильтровать все с браком"), {}, nullptr);
    ActionFilterAllBad->setCheckable(true);
    // Connected to triggered, which fires on a user's choice but not on setChecked. The handler
    // further down can therefore clear this tick without ticking or unticking the items of the
    // port in return.
    connect(ActionFilterAllBad, &QAction::triggered, this, [this](bool on) {
        // The functions of the port are optional, so each is tested before the call. With none
        // set, the item still reapplies the record filter.
        if (BadSeriesPort().SetItemChecked)
            BadSeriesPort().SetItemChecked(MenuBadSeries, 0, on);
        ApplyRecordFilter();
    });
    // Items supplied by the port go in relative to the last action present at this moment. Four
    // have been added so far, so the position passed is 3, that of the "filter all" item. The call
    // has to stay before the report item is added, or the position would refer to that one.
    if (BadSeriesPort().AddMenuItems)
        BadSeriesPort().AddMenuItems(MenuBadSeries, MenuBadSeries->actions().size() - 1, [this](QAction *a) {
            // Once a single item is unticked, "all" no longer holds, so its tick is removed.
            // Ticking items one by one does not set it again. The filter is reapplied in both
            // cases.
            if (!a->isChecked())
                ActionFilterAllBad->setChecked(false);
            ApplyRecordFilter();
        });
    item(MenuBadSeries, ActionBadSeriesReport, "ActionBadSeriesReport",
         QStringLiteral("Разместить в отчете по выявленным забракованным сериям (ручной набор)"), {},
         &TCardsForm::ActionBadSeriesReportExecute);
    // The report needs two port functions, one to ask for the parameters and one to add the row.
    // The item is shown only if both are set.
    ActionBadSeriesReport->setVisible(bool(BadSeriesPort().AskReportParams) && bool(BadSeriesPort().AddToReport));
}

void TCardsForm::bindReferences()
{
    const auto orgs = RefElementClass<tp2RefElementOrgs>();
    // Passes the address of the tree member and not its value, because the trees are created
    // further down and the members have no tree yet. FSyncing is shared by both directions, so a
    // change made by the program in one control is not sent back by the other.
    auto follow = [this](TTreeViewHelper **tree, TzvComboEdit *edit) { return FollowFieldInTree(FSyncing, tree, edit); };
    FStorage = BindComboEditToElement(EditStorage, orgs, QStringLiteral("FilterIsStorage"), follow(&FStorages, EditStorage));
    FFinance = BindComboEditToElement(EditFinance, orgs, QStringLiteral("FilterIsSourceFinance"));
    // These three fields have no tree of their own, so they are bound without a follower, like the
    // source of finance above.
    FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>());
    FProducerParent = BindComboEditToElement(EditProducerParent, RefElementClass<tp2RefElementProducers>());
    FGoods = BindComboEditToElement(EditGoods, RefElementClass<Tp2RefElementGoods>());
    FStorageFirst = BindComboEditToElement(EditStorageFirst, orgs, QStringLiteral("FilterIsStorage"),
                                           follow(&FStoragesFirst, EditStorageFirst));
    FOrgFirst = BindComboEditToElement(EditOrgFirst, orgs, QStringLiteral("FilterIsInOrgsOrStorage"), follow(&FOrgsFirst, EditOrgFirst));
    FOrgLast = BindComboEditToElement(EditOrgLast, orgs, QStringLiteral("FilterIsInOrgsOrStorage"), follow(&FOrgsLast, EditOrgLast));
    FDocReasonFirst = BindComboEditToElement(EditDocReasonFirst, RefElementClass<tp2RefElementDocReasons>(), QString(),
                                             follow(&FDocReasonsSup, EditDocReasonFirst));
    FDocReasonLast = BindComboEditToElement(EditDocReasonLast, RefElementClass<tp2RefElementDocReasons>(), QString(),
                                            follow(&FDocReasonsLast, EditDocReasonLast));
    // The helpers wrap the tree widgets that buildPages made, so the pages must exist by now.
    FStorages = new TTreeViewHelperStorages(ListStorages);
    FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
    FStoragesFirst = new TTreeViewHelperStorages(ListStoragesFirst);
    FOrgsFirst = new TTreeViewHelperSuppliers(ListOrgsFirst);
    FOrgsLast = new TTreeViewHelperSuppliers(ListOrgsLast);
    FDocReasonsSup = new TTreeViewHelperDocReasons(ListDocReasonsSup, true, false);
    FDocReasonsLast = new TTreeViewHelperDocReasons(ListDocReasonsLast, true, false);
    FAssortGroups = new TTreeViewHelperAssortGroups(ListAssortGroups);
    FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
    // UseNull is set for five of the trees before their lists are generated in the next loop;
    // changing the order would leave the lists generated without it.
    for (TTreeViewHelper *t : {FParentOrgs, FStoragesFirst, FOrgsFirst, FDocReasonsSup, FAssortGroups})
        t->UseNull = true;
    // Nodes have to be generated before saved ticks can be restored onto them. SaveGrid in
    // writeSettings is the counterpart.
    for (TTreeViewHelper *t : checkTrees()) {
        t->GenerateList();
        t->RestoreGrid();
    }
    // Links the other direction, from tree to field, for the six trees that have a field. It comes
    // last, when the trees are filled and their saved state is back.
    WriteTreesToFields(FSyncing, this,
                       {{FStorages, EditStorage},
                        {FStoragesFirst, EditStorageFirst},
                        {FOrgsFirst, EditOrgFirst},
                        {FOrgsLast, EditOrgLast},
                        {FDocReasonsSup, EditDocReasonFirst},
                        {FDocReasonsLast, EditDocReasonLast}});
}

void TCardsForm::fillLists()
{
    // Two fixed entries come first: index 0 is no choice and index 1 cards without a box. Box
    // names from the database therefore start at index 2, and code that reads the list must treat
    // the first two by position and not by text.
    EditNNBox->addItems({QStringLiteral("Без выбора"), QStringLiteral("Без ящиков")});
    EditFilterMaxProcent->addItem(QString());
    EditNNBox_Type->addItem(QString());
    TDM *dm = DM();
    // Without a data module the lists keep just their fixed entries, and the form can still be
    // used with the other filters.
    if (!dm)
        return;
    try {
        // Qt keeps override cursors on a stack, so each set needs its own restore. That is why it
        // is restored on the normal path and again in the handler; otherwise the wait cursor would
        // remain after an error.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const Variant boxes =
            dm->QueryValues2D(QStringLiteral(" select distinct box from goods_attributes where box is not null order by box"));
        // The result is indexed by column first and row second, and count(2) is the number of
        // rows. A result that is not an array adds nothing. An error in this query is shown as a
        // hint and the remaining lists are still filled.
        if (boxes.isArray())
            for (int i = 0; i < boxes.count(2); ++i)
                EditNNBox->addItem(boxes.at(0, i).toString());
        QApplication::restoreOverrideCursor();
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        CreateHintE(e.message(), QStringLiteral("Картотека"));
    }
    EditNNBox->setCurrentIndex(0);
    const Variant percents =
        dm->QueryValues2D(QStringLiteral("select distinct maxpercent from goods where maxpercent is not null order by 1"));
    if (percents.isArray())
        for (int i = 0; i < percents.count(2); ++i)
            EditFilterMaxProcent->addItem(percents.at(0, i).toString());
    // The blank item added above holds index 0, so the index of a box type equals its number: type
    // 1 is at index 1 and type 2 at index 2.
    for (int t = 1; t <= 2; ++t)
        EditNNBox_Type->addItem(TMarkService::BoxTypeName(t));
}

void TCardsForm::readSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    if (!ini)
        return;
    const int order = ini->ReadInteger(CardsSection, QStringLiteral("EditOrder"), 1);
    // An index outside the list falls back to 0. With ten orders, a saved 12 gives 0 and not 9,
    // since the last order would be an arbitrary choice. When nothing is saved the default is 1.
    EditOrder->setCurrentIndex(order < 0 || order >= EditOrder->count() ? 0 : order);
    // Here an invalid value is moved to the nearest end: a saved 9 becomes 3 and a saved -5
    // becomes 0. Without the limit, Qt would leave the list with no current item for such an
    // index.
    EditFiltOstat->setCurrentIndex(qBound(0, ini->ReadInteger(CardsSection, QStringLiteral("EditFiltOstat"), 1), 3));
    MinDataPrihType->setCurrentIndex(qBound(0, ini->ReadInteger(CardsSection, QStringLiteral("mindataprihtype"), 0), 1));
    // This list must match the one in writeSettings. A control named in only one of them would be
    // saved without being restored, or the other way round.
    for (QObject *c : {static_cast<QObject *>(CheckCalcMarks), static_cast<QObject *>(EditDateType),
                       static_cast<QObject *>(CheckIsChecked), static_cast<QObject *>(EditFilterBadSeriesParam)})
        ReadComponent(*ini, c);
}

void TCardsForm::writeSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    if (!ini)
        return;
    // Saves the indexes under the same keys that readSettings uses, including the lower-case one.
    // Filters not listed here start afresh in the next session.
    ini->WriteInteger(CardsSection, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini->WriteInteger(CardsSection, QStringLiteral("EditFiltOstat"), EditFiltOstat->currentIndex());
    ini->WriteInteger(CardsSection, QStringLiteral("mindataprihtype"), MinDataPrihType->currentIndex());
    for (QObject *c : {static_cast<QObject *>(CheckCalcMarks), static_cast<QObject *>(EditDateType),
                       static_cast<QObject *>(CheckIsChecked), static_cast<QObject *>(EditFilterBadSeriesParam)})
        WriteComponent(*ini, c);
    // The ticks of all trees are saved with the settings, so they come back through RestoreGrid
    // when the form is next created.
    for (TTreeViewHelper *t : checkTrees())
        t->SaveGrid();
}

QList<TTreeViewHelper *> TCardsForm::checkTrees() const
{
    QList<TTreeViewHelper *> trees{FStorages,       FParentOrgs,     FStoragesFirst, FOrgsFirst, FOrgsLast,
                                   FDocReasonsSup, FDocReasonsLast, FAssortGroups,  FGoodsGroups};
    // Null entries are dropped so that callers can use each element without a test. The destructor
    // saves settings even when the constructor stopped before the trees were made, and then the
    // list is shorter or empty.
    trees.removeAll(nullptr);
    return trees;
}

// ---- colours --------------------------------------------------------------------------------

void TCardsForm::defineColours()
{
    TAppIniFile *a = GetAppIniFile();
    if (!a)
        return;
    const struct
    {
        const char *name;
        // A reference member, yet usable with the temporary strings below: brace initialisation
        // extends their life to that of the array. Filling such a struct by assignment or through
        // a constructor would not do that.
        const QString &fields;
        // Font and background as stored in the settings, with 0 for "not set"; the loop below
        // converts them.
        quint32 font, bg;
    } rules[] = {
        {"SELECTED", QString(), a->ColorSelected(), a->ColorSelectedBG()},
        {"ANALIZE_CLEAN", CardsKeyColumns, a->ColorNotAnalize(), a->ColorNotAnalizeBG()},
        {"CERTIFICATE_CLEAN", CardsKeyColumns, a->ColorNotSertif(), a->ColorNotSertifBG()},
        {"CERTIFICATE_OR_ANALIZE_CLEAN", CardsKeyColumns, a->ColorNotSertifOrAnalize(), a->ColorNotSertifOrAnalizeBG()},
        {"REG_NUMBER_CLEAN", CardsKeyColumns, a->ColorNotrEgN(), a->ColorNotrEgNBG()},
        {"RECEPTED", CardsKeyColumns, a->ColorRecepted(), a->ColorReceptedBG()},
        {"ISLIVENEED", CardsKeyColumns, a->ColorIsliveNeed(), a->ColorIsliveNeedbg()},
        {"DATE_SHIPPING_CLEAN", QString(), a->ColorNotShipped(), a->ColorNotShippedBG()},
        {"MAX_PERCENT", QString(), a->ColorCenaProducerToCenaReestr(), 0},
        {"BALANCE_NEGATIVE", QString(), a->ColorMinusOstat(), a->ColorMinusOstatBG()},
        {"BALANCE_NULL", QString(), a->ColorNullOstat(), a->ColorNullOstatBG()},
        {"ININVOICESROWSBLOCK", QString(), a->ColorInInvoicesRowsBlock(), a->ColorInInvoicesRowsBlockBG()},
        {"DOCREASONISDISABLED", QString(), a->ColorDisabledPrOsnov(), a->ColorDisabledPrOsnovBg()},
        {"SHELF_LIFE", QStringLiteral("SHELF_LIFE_CARDS"), a->ColorShelfLife(), a->ColorShelfLifeBG()},
        {"SHELF_LIFE_DAYS", QStringLiteral("SHELF_LIFE_CARDS"), a->ColorShelfLifeDAys(), a->ColorShelfLifeDaysBG()},
        {"NULL_PRICE_REG", QStringLiteral("PRICE;PRICE_OUT;PRICE_FIRST_CARDS;PRICE_REGISTRY_CARDS;PRICE_RP;PERCENT;PERCENT_FIRST"),
         a->ColorNullPriceReg(), a->ColorNullPriceRegBg()},
        {"NULL_PRICE_REG_ALL", QStringLiteral("PRICE;PRICE_OUT;PRICE_FIRST_CARDS;PRICE_REGISTRY_CARDS;PRICE_RP;PERCENT;PERCENT_FIRST"),
         a->ColorNullPriceRegAll(), a->ColorNullPriceRegAllBg()},
    };
    // Registers each rule under its name. cellParams asks for rules by these same names, so a
    // rename has to be made in both places.
    for (const auto &r : rules)
        Grid->SetShowColumnProperty(QString::fromLatin1(r.name), r.fields, cardsColour(r.font), cardsColour(r.bg), false);
    // The grid calls this for the cells it paints, so cellParams has to stay quick and must not
    // change the data set.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool hl) { cellParams(f, font, bg, hl); };
}

void TCardsForm::cellParams(Field *field, CellFont &font, TColor &background, bool highlight)
{
    // Highlighted cells keep the grid's own colours, so the rules don't hide the cursor. The check
    // for an open result comes before any field is looked up.
    if (!field || highlight || !IsOpened())
        return;
    const DataSet &d = *FResult;
    // The three readers below accept a field that is not in the result: num gives 0, text an empty
    // string and isNull true. An absent column thus counts as an empty value and painting goes on
    // without an exception.
    auto f = [&d](const char *name) { return d.FindField(QString::fromLatin1(name)); };
    auto num = [&f](const char *name) {
        Field *x = f(name);
        return x && !x->IsNull() ? x->AsFloat() : 0.0;
    };
    auto text = [&f](const char *name) {
        Field *x = f(name);
        return x ? x->AsString() : QString();
    };
    // The rules work one after another on the same font and background, so where two of them
    // concern a cell, the later call has the last word. Moving a call changes which colour wins.
    auto apply = [&](const char *rule) { Grid->GetShowColumnProperty(QString::fromLatin1(rule), field, font, background); };
    auto isNull = [&](const char *name) {
        Field *x = f(name);
        return !x || x->IsNull() || x->AsString().isEmpty();
    };
    const QString name = field->FieldName().toUpper();
    // The two mark columns are filled only when the user asked for that calculation. They get the
    // colour of the fixed cells otherwise, to tell "not calculated" from "no marks".
    if (!CheckCalcMarks->isChecked() && (name == QLatin1String("MARKS_COUNT") || name == QLatin1String("MARKS_LIST")))
        background = Grid->FixedColor();
    if (Selection->IsSelected(text("ID")))
        apply("SELECTED");
    if (isNull("DATE_SHIPPING_II"))
        apply("DATE_SHIPPING_CLEAN");
    {
        // Takes the lower of the two registry prices, ignoring those that are zero or absent. With
        // 0 and 120 the limit is 120, with 100 and 120 it is 100. A producer price of 110 is then
        // marked in the second case but not in the first; with no registry price there is no mark.
        double minReg = 0;
        for (const char *p : {"PRICE_REGISTRY_CARDS", "PRICE_RP"})
            if (const double v = num(p); v > 0 && (minReg == 0 || v < minReg))
                minReg = v;
        if (minReg > 0 && num("PRICE_FIRST_CARDS") > minReg)
            apply("MAX_PERCENT");
    }
    // num turns a missing balance into 0, so the second test asks for a real value. An empty
    // balance gets neither colour, and only a stored zero is shown as zero.
    const double balance = num("BALANCE");
    if (balance < 0)
        apply("BALANCE_NEGATIVE");
    else if (!isNull("BALANCE") && balance == 0)
        apply("BALANCE_NULL");
    if (name == QLatin1String("ID_DOC_REASONS_FIRST") || name == QLatin1String("NAME_ORGS_FIRST") ||
        name == QLatin1String("NAME_ORGS")) {
        // The invoice may have colours of its own, which apply to these columns alone. Zero means
        // no colour, so the value set by the earlier rules remains.
        if (const quint32 c = quint32(num("IN_INVOICES_COLOR_FONT")); c != 0)
            font.Color = TColor(c);
        if (const quint32 c = quint32(num("IN_INVOICES_COLOR")); c != 0)
            background = TColor(c);
    } else if (name == QLatin1String("SHELF_LIFE_CARDS") && !isNull("SHELF_LIFE_CARDS")) {
        // Today is a replaceable function and may be unset; the system date is used then. The
        // limit in days comes from the settings, or is 30 without them.
        const DateTime today = Today ? Today() : dt::Date();
        const DateTime shelf = f("SHELF_LIFE_CARDS")->AsDateTime();
        const int days = GetAppIniFile() ? GetAppIniFile()->ColorShelfLifeDaysC() : 30;
        // Expired means strictly before today. With a limit of 30, a date equal to today or 30
        // days ahead gets the warning colour, and 31 days ahead gets none. A limit of 0 switches
        // the warning off but leaves the expired colour.
        if (shelf < today)
            apply("SHELF_LIFE");
        else if (days > 0 && shelf - today <= days)
            apply("SHELF_LIFE_DAYS");
    }
    // For vital goods with no registry price on the card, the reference price decides the rule: if
    // that is zero as well, NULL_PRICE_REG_ALL applies, otherwise NULL_PRICE_REG. Other goods are
    // not tested.
    const bool vital = num("ISLIVENEED_GOODS") == 1;
    if (vital && num("PRICE_REGISTRY_CARDS") == 0)
        apply(num("PRICE_RP") == 0 ? "NULL_PRICE_REG_ALL" : "NULL_PRICE_REG");
    if (!FDisabledReasons.isEmpty() && FDisabledReasons.contains(text("CODE_DOC_REASONS")))
        apply("DOCREASONISDISABLED");
    if (isNull("ANALIZE_CARDS"))
        apply("ANALIZE_CLEAN");
    if (isNull("CERTIFICATE_CARDS"))
        apply("CERTIFICATE_CLEAN");
    // A broader rule than the two above: it applies when either document is missing, and so also
    // when both are. Coming after them, it has the last word on the columns they share.
    if (isNull("CERTIFICATE_CARDS") || isNull("ANALIZE_CARDS"))
        apply("CERTIFICATE_OR_ANALIZE_CLEAN");
    if (isNull("REG_NUMBER_CARDS"))
        apply("REG_NUMBER_CLEAN");
    if (num("ISRECEPTED_GOODS") == 1)
        apply("RECEPTED");
    if (vital)
        apply("ISLIVENEED");
    if (isNull("DATE_SHIPPING_II"))
        apply("DATE_SHIPPING_CLEAN");
    const int type = int(num("TYPE_BS"));
    // Colours by the type of match with the rejected series. They go to the columns listed below
    // and replace what the earlier rules set there. The list is compared with an upper-case name,
    // so new entries have to be in upper case.
    if (type > 0 && BadSeriesPort().Colors) {
        static const QStringList cols = {QStringLiteral("SERIA_CARDS"), QStringLiteral("SERIA_BS"), QStringLiteral("ID_GOODS"),
                                         QStringLiteral("NAME_GOODS"), QStringLiteral("ID_PRODUCERS_CARDS"),
                                         QStringLiteral("NAME_PRODUCERS"), QStringLiteral("TYPENAME_BS")};
        if (cols.contains(name)) {
            const TBadSeriesTypeColors c = BadSeriesPort().Colors(type);
            // Font and background are set separately, as the port may define just one of them.
            // Bold is used for the card's series only, and only together with a font colour.
            if (c.HasFontColor) {
                font.Color = TColor(c.FontColor);
                if (name == QLatin1String("SERIA_CARDS"))
                    font.Font.setBold(true);
            }
            if (c.HasBackColor)
                background = TColor(c.BackColor);
        }
    }
    // Quarantine is tested last, so its rule is applied over the others, the rejected series
    // included.
    if (num("BLOCKISENABLED") == 1)
        apply("ININVOICESROWSBLOCK");
}

// ---- interfaces -----------------------------------------------------------------------------

void TCardsForm::SetIDStorage(qint64 Value) { FStorage->SetIDInt(Value); }
// Returns the ID held by the reference field; storages ticked in the tree are a separate choice
// and are not reported here.
qint64 TCardsForm::GetIDStorage() { return FStorage->IDInt(); }

namespace {
// A field with its trees fixed to an ID (0: cleared and free again); the trees lose their ticks.
void lockField(TzvRefElement *field, QWidget *edit, const QList<std::pair<TTreeViewHelper *, QWidget *>> &trees, qint64 ID,
               bool &syncing)
{
    // The field gets its value first. The trees are then cleared with syncing raised, so that
    // removing their ticks is not written back to the field, which has to keep ID. LockStorage(7)
    // leaves 7 in the field and the trees blank and disabled; LockStorage(0) clears the field and
    // enables everything again.
    field->SetIDInt(ID);
    syncing = true;
    for (const auto &[tree, view] : trees) {
        // A tree may not exist if the constructor stopped early; its view is enabled or disabled
        // all the same.
        if (tree)
            tree->SetCheckedAll(mctUncheck);
        view->setEnabled(ID == 0);
    }
    syncing = false;
    edit->setEnabled(ID == 0);
}
} // namespace

void TCardsForm::LockStorage(qint64 ID)
{
    // The tree of parent organisations is locked too, because it would otherwise remain a second
    // way to narrow the storages.
    lockField(FStorage, EditStorage, {{FStorages, ListStorages}, {FParentOrgs, ListParentOrgs}}, ID, FSyncing);
}

void TCardsForm::LockOrgFirst(qint64 ID)
{
    lockField(FOrgFirst, EditOrgFirst, {{FOrgsFirst, ListOrgsFirst}}, ID, FSyncing);
    // Remembered separately so that OrgFirstLocked can tell a supplier fixed by the caller from
    // one picked by the user, which the field's ID alone does not show.
    FOrgFirstLocked = ID != 0;
}

bool TCardsForm::OrgFirstLocked() const { return FOrgFirstLocked; }

qint64 TCardsForm::GetIDOrgFirst() const { return FOrgFirst->IDInt(); }
// Zero is shown as an empty field and means no filter. GetIDInInvoice matches this, as toLongLong
// returns 0 for empty text.
void TCardsForm::SetIDInInvoice(qint64 Value) { EditIDInvoice->setText(Value == 0 ? QString() : QString::number(Value)); }
qint64 TCardsForm::GetIDInInvoice() { return EditIDInvoice->text().toLongLong(); }
void TCardsForm::SetIDGoods(qint64 Value) { FGoods->SetIDInt(Value); }
qint64 TCardsForm::GetIDGoods() { return FGoods->IDInt(); }
// Both conditions are needed: the set may be active while detached from the grid, or attached
// without being open. Code that reads fields of the current row depends on this answer.
bool TCardsForm::IsOpened() { return DS->DataSet() && FResult->Active(); }
// This is the date the balances are calculated for. The next two setters concern the period of
// arrivals instead, SetDateOther its end and Setmindateother its start.
void TCardsForm::SetDate(DateTime Value) { EditMaxDate->SetDate(Value); }
void TCardsForm::SetDateOther(DateTime Value) { EditMaxDataPrih->SetDate(Value); }
void TCardsForm::Setmindateother(DateTime Value) { EditMinDataPrih->SetDate(Value); }
void TCardsForm::SetNomer(const QString &Value) { EditNomerNakl->setText(Value); }
void TCardsForm::SetbarCode(const QString &Value) { EditBarCode->setText(Value); }
void TCardsForm::SetIsLiveNeed(bool Value) { EditIsLiveNeed->setCurrentIndex(Value ? 1 : 0); }
// Takes the position in the list of balance filters, 0 to 3, as laid out in buildPages.
void TCardsForm::SetFilterBalance(int Index) { EditFiltOstat->setCurrentIndex(Index); }

// ---- the query ------------------------------------------------------------------------------

void TCardsForm::closeEvent(QCloseEvent *event)
{
    // Only asks the thread to stop, so the window can close at once. The wait is in the
    // destructor, which runs afterwards because the form is deleted on close.
    if (FThread) {
        FThread->Terminate();
    }
    QWidget::closeEvent(event);
}

// ---- actions ---------------------------------------------------------------------------------

// ---- registration ---------------------------------------------------------------------------

void RegisterCardsBrowser()
{
    // Makes the class known to the form registry, so that it can be found by name in the way this
    // form looks up the invoice form.
    RegisterKnownForm<TCardsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:CARDS"), QStringLiteral("Картотека"),
                   QStringLiteral("Доступ к аналитической форме \"Картотека\""), true, true, 0);
    // The key must be the same text that the constructor checks for printing; a difference between
    // the two would leave the registered right without effect on the button.
    RegisterPolicy(QStringLiteral("REPORTS:CARDS:PRINT"), QStringLiteral("Картотека: печать"),
                   QStringLiteral("Доступ к печати из формы \"Картотека\""), true, true, 0);
    RegisterActionHandler(QStringLiteral("ActionEditNNVariants"), [] { ShowNNVariantsForm(); });
    // The form is obtained when the action runs, not at registration. It is shown and then raised,
    // since show alone does not bring an already visible window to the front.
    RegisterActionHandler(QStringLiteral("ActionCennikBuffer"), [] {
        TCennikBufferForm *f = GetCennikBufferForm();
        f->show();
        f->raise();
    });
}
