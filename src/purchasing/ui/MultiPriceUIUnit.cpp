/*
 * Builds and drives the window of the combined price list: a data page with the grid, plus pages
 * of settings, price lists and goods groups, on top of a TMultiPrice model that holds the data and
 * does the collecting. OpenMultiPrice and ApplyNameFilter both go through RunCollection, which
 * takes the grid off the data, passes the control values on, switches the controls off and starts
 * the model. The model reports back through CollectionDone, and Rebind then puts the order columns
 * in place and connects the grid again. Edits on several pages only raise FCheckedChanged, and
 * PageChanged turns that mark into a collection when certain pages are left.
 */
#include "MultiPriceUIUnit.h"

#include "ShortageList.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "CheckBranchesUnit.h"
#include "CheckTreeView.h"
#include "TreeViewHelperRef.h"
#include "GetVal1Form.h"
#include "KnownForms.h"
#include "MultiPriceOrderTotalUnit.h"
#include "PricesHeadersForm.h"
#include "RepoManager.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"
#include "zvdbGridSaver.h"
#include "Pictures.h"
#include "zvShowHintUnit.h"
#include "ComboeditClassHelper.h"
#include "Formatting.h"
#include "ValidateEdit.h"
#include "p2RefElementOrgGroupsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvIniComponents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QFormLayout>
#include <QSpinBox>
#include <QSplitter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QActionGroup>
#include <QToolBar>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <cmath>

namespace {

// Holds the one current window. QPointer turns null by itself when the window is destroyed, so
// callers get null and not a stale address.
QPointer<TMultiPriceUIForm> &current()
{
    static QPointer<TMultiPriceUIForm> form;
    return form;
}

// Also given to the model as DebugSQLName. Renaming it would lose the settings users already have
// stored under this section.
const QString kMultiPriceSection = QStringLiteral("TMultiPriceUIForm");

// The designed columns in their order; the order columns are put in front of them.
struct GridColumn
{
    // Read as Latin-1 by the constructor, so only plain field names belong here; the caption is
    // read as UTF-8 and may be Cyrillic.
    const char *field;
    const char *caption;
    int width;
    bool bold = false;
    // Stored the other way round from the grid: the constructor passes the negated value to
    // SetVisible.
    bool hidden = false;
};
// A row's place in this table is its starting position in the grid: NAME gets 0, FORM gets 1. When
// a column is added, raise kColumnsVersion too, so that layouts already stored are brought up to
// date.
const GridColumn kColumns[] = {
    // The columns before the prices are narrow enough for both prices to be in sight on a
    // screen 1280 wide.
    {"NAME", "Наименование", 220},
    {"FORM", "Форма выпуска", 90},
    {"NAME_ORIGINAL", "Ориг. наименование", 110},
    {"NAME_PRODUCER", "Производитель", 110},
    {"NAME_PRODUCER_ORIGINAL", "Ориг. производитель", 90},
    {"NAME_COUNTRY", "Страна", 70},
    {"NAME_COUNTRY_ORIGINAL", "Ориг. страна", 60},
    {"BADSERIES", "Письма с браком в этом коде", 50},
    {"PRICE", "Цена с НДС", 70, true},
    {"PRICE_DISCOUNT", "Цена со скидкой", 80, true},
    {"PERCENT_PLUS", "% от первой", 60},
    {"PERCENT_ONE_PLUS", "% от выбр. пост.", 60},
    {"PRICE_FIRST", "Цена произв.", 70},
    {"NAME_ORG", "Поставщик", 130},
    {"CODE_PRICES_HEADERS", "Код прайс-листа", 80},
    {"BALANCE_STR", "Остаток", 70},
    {"NAME_ORG_CITY", "Город", 90},
    {"ISLIVENEED", "ЖНВЛС (справ)", 40, false, true},
    {"SHELF_LIFE", "Срок годности", 80},
    {"SHELF_LIFE_DAYS", "Срок - дней", 60},
    {"ISRECEPTED", "R", 20, false, true},
    {"MAXPERCENT", "Max %", 50},
    {"PERCENT", "% наценки", 60},
    {"PERCENT_ENDS", "Остаточный % нац.", 70},
    {"GOODS_NDS", "Quelt НДС", 50},
    {"PRICE_NDS", "НДС в прайсе", 50},
    {"MAXPRICE", "Макс. цена", 70},
    {"ID", "ID", 60},
    {"SUMM", "Сумма", 80},
    {"SUMM_DISCOUNT", "Сумма со скидкой", 90},
    {"CODE", "Код партии", 80},
    {"CODE_ORIGINAL", "Оригинальный код товара", 100},
    {"CODE_GROUP", "Группа", 70},
    {"REGDT_UPDATE_ORG", "Прайс-лист сформирован", 110},
    {"REGDT_UPDATE_INTERNAL", "Прайс-лист принят", 110},
    {"PRICE_RTL", "Рекоменд. розн. цена", 80},
    {"DISCOUNT", "Надб/Ск. %", 60},
    {"MNN", "МНН|Наш справочник", 150},
    {"MNN_RP", "МНН|Реестр цен", 150},
    {"MNN_P", "МНН|Прайс-лист", 150},
    {"UNITS", "Ед.изм.ориг.", 60},
    {"PLACE_CAP", "Емкость места", 60},
    {"PRICE_REGISTRY", "Цена реестра", 80},
    {"PRICE_REGISTRY_REF", "Цена реестра справочная", 80},
    {"BARCODE", "Штрихкод", 110},
    {"ISLIVENEED_ORIGINAL", "ЖНВЛС ориг", 60},
    {"SERIA", "Серия", 80},
    {"MIN_AMOUNT", "Минимум", 60},
    {"PRICE_CURRENT", "Текущая прод.цена", 80},
    {"PRICE_LAST_PREQ", "Цена в последнем заказе (по коду)", 90},
    {"DATE_LAST_PREQ", "Дата последней заявки", 90},
    {"MIN_PRICE_GROUP", "Мин.цена в группе поставщиков", 90},
    {"MIN_PRICE_GROUP_OTHER", "Мин.цена в остальных группах поставщиков", 90},
    {"PERCENT_PRICE_GROUP", "Разница в % межу мин.ценами в группе и остальными", 90},
    {"PRICE_DIV_GROUP", "Разница в сумме между мин.ценами в группе поставщиков и остальными", 90},
    {"ISMARKING", "Маркируется", 60},
    {"GTIN", "GTIN", 110},
    {"COMMENTS", "Комментарии", 200},
};
// The version of the designed columns: layouts stored with fewer columns are brought up to it.
constexpr int kColumnsVersion = 1;

// Groups thousands and keeps two decimals, so 0 shows as 0.00 and 1234.5 as 1234.50 with a
// thousands separator.
QString multiPriceMoney(Currency c) { return FormatCurr(QStringLiteral(",0.00"), c); }

} // namespace

// Returns null when no window is open, so callers have to check, as ShowMultiPrice does.
TMultiPriceUIForm *MultiPriceUIForm() { return current().data(); }

// The order of the parts matters. The model and its stored settings come first because the
// controls take their starting values from them. The pages follow, then the trees, then
// ReadSettings, which needs the controls to exist. Change signals that matter are connected late,
// so that filling the window does not count as a user's edit.
TMultiPriceUIForm::TMultiPriceUIForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiPriceUIForm"));
    // Closing the window destroys it, and the destructor is where the settings are written.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводный прайс-лист"));
    current() = this;
    FModel = std::make_unique<TMultiPrice>(::DM()->GetDB(), ::DM()->CurrentUserID());
    const auto ini = GetAppIniFile();
    FModel->Settings.DefaultSort = ini->ReadInteger(kMultiPriceSection, QStringLiteral("DefaultSort"), 1);
    FModel->Settings.MaxPercent = ini->ReadInteger(kMultiPriceSection, QStringLiteral("MaxPercent"), 0);
    FModel->SetBranchesList(ini->ReadString(kMultiPriceSection, QStringLiteral("brancheslist"), QStringLiteral("0")));
    StyleChoicePreq = ini->ReadInteger(kMultiPriceSection, QStringLiteral("stylechoicepreq"), 1);
    FModel->DebugSQLName = kMultiPriceSection;
    FModel->WaitParent = this;
    // The callback holds a bare pointer to this window, which is why the destructor clears it
    // before anything else.
    FModel->OnCollected = [this](bool ok) { CollectionDone(ok); };
    // The lower limit keeps order columns visible: a stored 0 becomes 10, and a missing value
    // gives 50. RemoveOrderColumns later replaces it with the width the user has set.
    FPreqWidth = std::max(10, ini->ReadInteger(kMultiPriceSection, QStringLiteral("PREQWIDTH"), 50));
    FModel->FilterOnServer = ini->ReadBool(kMultiPriceSection, QStringLiteral("downfirst1"), false);
    // PreqReady comes from the data module's ini object, and like the two other order switches
    // below it is kept in section RTL, not in the window's own section.
    FModel->PreqReady = DM()->Ini()->ReadBool(QStringLiteral("RTL"), QStringLiteral("PreqReady"), true);
    FModel->AddToEditablePreq = ini->ReadBool(QStringLiteral("RTL"), QStringLiteral("AddToEditablePreq"), true);
    FModel->CurrentStorage = ini->CurrentStorage();
    FModel->RequestToSendAfterPreq = ini->ReadBool(QStringLiteral("RTL"), QStringLiteral("RequestToSendAfterPreq"), false);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    // CreateNew does not pass through RunCollection, so the order columns and the total have to be
    // refreshed here by hand.
    ActionCreateNew = bar->addAction(QStringLiteral("Новая"), this, [this] {
        FModel->CreateNew();
        Rebind();
    });
    ActionCreateNew->setObjectName(QStringLiteral("ActionCreateNew"));
    ActionOpen = bar->addAction(QStringLiteral("Продолжить"), this, [this] { OpenMultiPrice(true, false); });
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionShowSummary = bar->addAction(QStringLiteral("Суммы"), this, [this] { ShowSummary(); });
    ActionShowSummary->setObjectName(QStringLiteral("ActionShowSummary"));
    ActionShowSummary->setShortcut(QKeySequence(Qt::Key_F5));
    ActionMakePreqs = bar->addAction(QStringLiteral("Оформить"), this, [this] { MakePreqs(); });
    ActionMakePreqs->setObjectName(QStringLiteral("ActionMakePreqs"));
    ActionMakePreqs->setToolTip(QStringLiteral("Оформить заявки"));
    // Both rights are required. MakePreqs tests isEnabled again, so the same rights apply when it
    // is called from code.
    ActionMakePreqs->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REPORTS:PREQLIST"))
                                && UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Генерация заявок")));
    // RepoManager is created just below. The lambda reads the member only when the action is
    // triggered, so this order works.
    ActionPrint = bar->addAction(QStringLiteral("Печать"), this, [this] { RepoManager->Execute(0); });
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    ActionPrint->setToolTip(QStringLiteral("Печать предварительного списка"));
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("ПредварительныйСводник");
    RepoManager->SetDataSet(&CDSPrint);
    // The print set is filled when the report manager asks for data, so a printout shows the model
    // as it is at that moment.
    RepoManager->OnNeedData = [this](QObject *) { FModel->FillPrintSet(CDSPrint); };
    ActionBranches = bar->addAction(QStringLiteral("Филиалы"), this, [this] { EditBranches(); });
    ActionBranches->setObjectName(QStringLiteral("ActionBranches"));
    ActionBranches->setToolTip(QStringLiteral("Список наших филиалов"));
    ActionFilterPreq = bar->addAction(QStringLiteral("Заказанные"), this, [this](bool on) {
        // This filter works on rows already collected: it starts no collection and leaves the
        // controls on.
        FModel->FFilterPreq = on;
        FModel->ApplyClientFilter();
    });
    ActionFilterPreq->setObjectName(QStringLiteral("ActionFilterPreq"));
    ActionFilterPreq->setCheckable(true);
    ActionFilterPreq->setToolTip(QStringLiteral("Показать только заказанные строки"));
    ActionDiscount = bar->addAction(QStringLiteral("Скидки"), this, [this] { ShowPricesHeaders(); });
    ActionDiscount->setObjectName(QStringLiteral("ActionDiscount"));
    ActionDiscount->setToolTip(QStringLiteral("Определение персональной скидки по поставщикам"));
    ActionDiscount->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Скидки")));
    ActionShowPreqs = bar->addAction(QStringLiteral("Заявки"));
    ActionShowPreqs->setObjectName(QStringLiteral("ActionShowPreqs"));
    // The action is shown only if a form is registered under this name, and the handler still
    // checks that the form could be created.
    ActionShowPreqs->setVisible(!FindKnownForm(QStringLiteral("Tp2RefPReqsForm")).isEmpty());
    ActionShowPreqs->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REPORTS:PREQLIST")));
    connect(ActionShowPreqs, &QAction::triggered, this, [] {
        if (QWidget *list = CreateKnownForm(QStringLiteral("Tp2RefPReqsForm"))) {
            AdjustFormStyleToInterface(list);
            list->show();
        }
    });
    // Starts hidden and disabled; MakePreqs triggers it only when it is enabled and the model has
    // SendAfterPreqs set.
    ActionDispatchMail = bar->addAction(QStringLiteral("Отправить"));
    ActionDispatchMail->setObjectName(QStringLiteral("ActionDispatchMail"));
    ActionDispatchMail->setVisible(false);
    ActionDispatchMail->setEnabled(false);
    EditSubText = new QLineEdit(bar);
    EditSubText->setObjectName(QStringLiteral("EditSubText"));
    EditSubText->setMaxLength(200);
    EditSubText->setPlaceholderText(QStringLiteral("Поиск по наименованию"));
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    // Each keystroke restarts the one-second wait, so a word is searched once. Letters typed at 0,
    // 400 and 800 ms give a single search at 1800 ms.
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(1000);
    connect(SearchTimer, &QTimer::timeout, this, [this] { ApplyNameFilter(); });
    // textEdited is emitted for the user's typing and not for setText, so text set from code
    // starts no search.
    connect(EditSubText, &QLineEdit::textEdited, SearchTimer, qOverload<>(&QTimer::start));
    connect(EditSubText, &QLineEdit::returnPressed, this, [this] {
        // Without the stop, the pending timer would run the same search a second time.
        SearchTimer->stop();
        ApplyNameFilter();
        GridMain3->setFocus();
    });
    bar->addWidget(EditSubText);
    auto *modes = new QActionGroup(this);
    btnFilter1 = bar->addAction(QStringLiteral("На сервере"));
    btnFilter1->setObjectName(QStringLiteral("btnFilter1"));
    btnFilter1->setToolTip(QStringLiteral("Фильтр по наименованию при сборе списка"));
    btnFilter2 = bar->addAction(QStringLiteral("В списке"));
    btnFilter2->setObjectName(QStringLiteral("btnFilter2"));
    btnFilter2->setToolTip(QStringLiteral("Фильтр по наименованию или форме в собранном списке"));
    for (QAction *a : {btnFilter1, btnFilter2}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    (FModel->FilterOnServer ? btnFilter1 : btnFilter2)->setChecked(true);
    // One connection covers both buttons: the action group is exclusive, so choosing btnFilter2
    // switches btnFilter1 off. It is made after the starting state is set, so that state is not
    // reported as a change.
    connect(btnFilter1, &QAction::toggled, this, [this](bool on) { FModel->FilterOnServer = on; });
    ActionFilterMNN = bar->addAction(QStringLiteral("МНН"));
    ActionFilterMNN->setObjectName(QStringLiteral("ActionFilterMNN"));
    ActionFilterMNN->setCheckable(true);
    ActionFilterMNN->setShortcut(QKeySequence(Qt::Key_F6));
    ActionFilterMNN->setText(QStringLiteral("Фильтр по МНН"));
    ActionFilterMNN->setToolTip(QStringLiteral("Фильтровать только позиции с этим МНН (по нашему справочнику  товаров, либо по реестру цен)"));
    // Uses triggered and not toggled, so when RunCollection releases the button from code the
    // filter is not run again. If the model refuses the filter, the button goes back to released.
    connect(ActionFilterMNN, &QAction::triggered, this, [this](bool on) {
        if (!FModel->SetFilterMNN(on)) {
            const QSignalBlocker block(ActionFilterMNN);
            ActionFilterMNN->setChecked(false);
        }
    });
    // The tool bar sits in a row of its own so that BuildTypeAhead can be given that row further
    // down.
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(bar, 1);
    layout->addLayout(barRow);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    GridMain3 = new TzvDBGrid(TabData);
    GridMain3->setObjectName(QStringLiteral("GridMain3"));
    GridMain3->SetReadOnly(true);
    FDS = new DataSource(this);
    GridMain3->SetDataSource(FDS);
    // The key is passed by reference: GridKey sets it to 0 for keys it has dealt with.
    GridMain3->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) { GridKey(Key); };
    dataLayout->addWidget(GridMain3, 1);
    // The designed columns with the saved layout; the order columns are put in front of them
    // at each collection and never stored in the layout.
    {
        int pos = 0;
        for (const GridColumn &c : kColumns) {
            TzvColumn *col = AddGridColumn(GridMain3, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
            if (c.bold) {
                QFont f = GridMain3->font();
                f.setBold(true);
                col->SetFont(f);
            }
            col->SetVisible(!c.hidden);
        }
        // The saver is set up after the columns exist and is given its version before Loaded, so a
        // stored layout meets the full set of designed columns.
        GridMain3->Saver()->SetEnabled(true);
        GridMain3->Saver()->SetDesignVersion(kColumnsVersion);
        GridMain3->Loaded();
    }
    LabSumma = new QLabel(QStringLiteral("Итого:"), TabData);
    LabSumma->setObjectName(QStringLiteral("LabSumma"));
    LabMNN = new QLabel(TabData);
    LabMNN->setObjectName(QStringLiteral("LabMNN"));
    LabMNN->setToolTip(QStringLiteral("МНН в нашем справочнике / МНН в реестре цен"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabSumma);
    bottom->addStretch(1);
    bottom->addWidget(LabMNN);
    dataLayout->addLayout(bottom);
    BuildDefectPanel(bar, dataLayout);
    BuildDisplayParts(bar, dataLayout);
    // The picture column to the right of the lists.
    dataLayout->removeWidget(SplitterGrid);
    // SplitterGrid must already exist and stand in dataLayout here. It moves into this splitter,
    // which then takes the top place in the layout, above the row with the total.
    SplitterRight = new QSplitter(Qt::Horizontal, TabData);
    SplitterRight->setObjectName(QStringLiteral("SplitterRight1"));
    SplitterRight->addWidget(SplitterGrid);
    BuildPicturesPanel(SplitterRight);
    // Only the left part grows with the window; the picture column keeps its width.
    SplitterRight->setStretchFactor(0, 1);
    dataLayout->insertWidget(0, SplitterRight, 1);
    {
        // The default of 0 leaves the picture column collapsed, and a negative stored value is
        // treated as 0.
        const int right = std::max(0, ini->ReadInteger(kMultiPriceSection, QStringLiteral("SplitterRight1"), 0));
        SplitterRight->setSizes({1000, right});
    }
    BuildTypeAhead(barRow);
    TabSettings = new QWidget(PageControl);
    TabSettings->setObjectName(QStringLiteral("TabSettings"));
    // Disabling the page disables every control on it, but the stored settings are still loaded
    // and used.
    TabSettings->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Настройки")));
    auto *settings = new QFormLayout(TabSettings);
    EditDefaultSort = new QComboBox(TabSettings);
    EditDefaultSort->setObjectName(QStringLiteral("EditDefaultSort"));
    // The position in this list is the value kept in Settings.DefaultSort, so reordering the items
    // would change the meaning of stored settings.
    EditDefaultSort->addItems({QStringLiteral("Наименование, производитель, цена"), QStringLiteral("Наименование, цена"),
                               QStringLiteral("Наименование, цена со скидкой"),
                               QStringLiteral("Товарная группа, наименование, цена со ск.")});
    // Four items give the range 0 to 3, so a stored 7 selects the last one. Extend the limit
    // together with the list.
    EditDefaultSort->setCurrentIndex(std::clamp(FModel->Settings.DefaultSort, 0, 3));
    settings->addRow(QStringLiteral("Сортировка по умолчанию:"), EditDefaultSort);
    EditMaxPercent = new QSpinBox(TabSettings);
    EditMaxPercent->setObjectName(QStringLiteral("EditMaxPercent"));
    EditMaxPercent->setRange(0, 100000);
    EditMaxPercent->setValue(int(FModel->Settings.MaxPercent));
    settings->addRow(QStringLiteral("отфильтровать строки с отклонением от лучшей цены не выше указанного процента"), EditMaxPercent);
    CheckStyleChoicePREQ = new QComboBox(TabSettings);
    CheckStyleChoicePREQ->setObjectName(QStringLiteral("CheckStyleChoicePREQ"));
    CheckStyleChoicePREQ->addItems({QStringLiteral("Выбор по клавише Enter"),
                                    QStringLiteral("Выбор по цифре, если находимся в колонке \"заказ\"")});
    CheckStyleChoicePREQ->setCurrentIndex(std::clamp(StyleChoicePreq, 0, 1));
    settings->addRow(QStringLiteral("Ввод заказа:"), CheckStyleChoicePREQ);
    BuildSettingsControls(TabSettings);
    // The sort collects at once; the percent bound and the entry style when a collecting page is left.
    connect(EditDefaultSort, &QComboBox::currentIndexChanged, this, [this](int i) {
        FModel->Settings.DefaultSort = i;
        // Does nothing while no list is open, so a sort chosen beforehand is just remembered.
        ReOpenMultiPrice();
    });
    // Only raises the mark. Leaving the settings page does not collect by itself: PageChanged acts
    // on the pages of price lists, goods groups and group prices.
    connect(EditMaxPercent, &QSpinBox::valueChanged, this, [this](int v) {
        FModel->Settings.MaxPercent = v;
        FCheckedChanged = true;
    });
    connect(CheckStyleChoicePREQ, &QComboBox::currentIndexChanged, this, [this](int i) {
        StyleChoicePreq = i;
        FCheckedChanged = true;
    });
    TabOrgs = new QWidget(PageControl);
    TabOrgs->setObjectName(QStringLiteral("TabOrgs"));
    auto *orgsLayout = new QVBoxLayout(TabOrgs);
    TreeOrg = new CheckTreeView(TabOrgs);
    TreeOrg->setObjectName(QStringLiteral("TreeOrg"));
    orgsLayout->addWidget(TreeOrg, 1);
    ActionRefreshOrgs = new QAction(QStringLiteral("Обновить список"), TreeOrg);
    ActionRefreshOrgs->setObjectName(QStringLiteral("ActionRefreshOrgs"));
    ActionRefreshOrgs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The shortcut works only while the focus is in the tree, so Ctrl+R stays free for the rest of
    // the window.
    ActionRefreshOrgs->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionRefreshOrgs, &QAction::triggered, this, [this] {
        // An exception must not escape into the Qt event loop, so a failed refresh ends as a hint.
        try {
            TreeOrgHelper->GenerateList();
            CreateHintI(QStringLiteral("Список обновлен"));
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    TreeOrg->addAction(ActionRefreshOrgs);
    TabCodeGroups = new QWidget(PageControl);
    TabCodeGroups->setObjectName(QStringLiteral("TabCodeGroups"));
    auto *groupsLayout = new QVBoxLayout(TabCodeGroups);
    TreeCodeGroup = new CheckTreeView(TabCodeGroups);
    TreeCodeGroup->setObjectName(QStringLiteral("TreeCodeGroup"));
    groupsLayout->addWidget(TreeCodeGroup, 1);
    BuildOneSubscrPage();
    BuildOrgGroupsPage();
    BuildColoursPage();
    // A failure here is shown as a hint and the window still opens. The helpers can then be null,
    // which is why the code that uses them later tests for it.
    try {
        TreeOrgHelper = new TTreeViewHelperPricesHeaders(TreeOrg);
        // The count, date and phone columns are picked out by caption below, so those names have
        // to repeat these strings exactly.
        TreeOrg->SetColumns({QStringLiteral("Организация"), QStringLiteral("Строк"), QStringLiteral("Сформирован поставщиком"),
                             QStringLiteral("Принят"), QStringLiteral("Телефон"), QStringLiteral("Цвет")});
        TreeOrgHelper->SetCountHeaderName(QStringLiteral("Строк"));
        TreeOrgHelper->SetDT1HeaderName(QStringLiteral("Сформирован поставщиком"));
        TreeOrgHelper->SetDTHeaderName(QStringLiteral("Принят"));
        TreeOrgHelper->SetTXTHeaderName(QStringLiteral("Телефон"));
        TreeOrgHelper->UpdateHeaderIndexes();
        TreeOrgHelper->RestoreGrid();
        TreeOrgHelper->GenerateList();
        // Ticks are restored only after GenerateList, because there have to be nodes to put them
        // on.
        TreeOrgHelper->RestoreCheckedList();
        TreeOrgHelper->InitSorting();
        TreeCodeGroupHelper = new TTreeViewHelperGoodsGroups(TreeCodeGroup);
        TreeCodeGroupHelper->RestoreGrid();
        TreeCodeGroupHelper->GenerateList();
        TreeCodeGroupHelper->RestoreCheckedList();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии сводного прайс-листа"));
    }
    try {
        // Kept in a separate try so that a failure while loading the trees does not stop the
        // settings from being read.
        ReadSettings();
        DefineIsMarkingRule();
        DefineOrgGroupRules();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии сводного прайс-листа"));
    }
    // A mark changed by the user asks for a collection when the page is left.
    for (TTreeViewHelper *h : {static_cast<TTreeViewHelper *>(TreeOrgHelper), static_cast<TTreeViewHelper *>(TreeCodeGroupHelper)})
        if (h)
            connect(h->Model(), &TCheckTreeModel::checkChanged, this, [this] { FCheckedChanged = true; });
    // PageChanged compares page widgets and not tab numbers, so it does not depend on the order of
    // these calls.
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabOrgs, QStringLiteral("Прайс-листы"));
    PageControl->addTab(TabCodeGroups, QStringLiteral("Товарные группы"));
    PageControl->addTab(TabSettings, QStringLiteral("Настройки"));
    PageControl->addTab(TabOneSubscr, QStringLiteral("Сравнение с эталоном"));
    PageControl->addTab(TabOrgGroups, QStringLiteral("Мин.цены по группам"));
    PageControl->addTab(TabColors, QStringLiteral("Цвета"));
    // Connected after the pages are added, because the first addTab already changes the current
    // page and would call PageChanged in a half-built window.
    connect(PageControl, &QTabWidget::currentChanged, this, &TMultiPriceUIForm::PageChanged);
    layout->addWidget(PageControl, 1);
    resize(1100, 600);
    // Filling connected controls above may have raised the mark; a new window starts with nothing
    // pending.
    FCheckedChanged = false;
}

// First cuts every link from the model back to the window, then saves the settings while the
// controls still exist. The model is a member and goes after this body, but before the child
// objects of the window are deleted.
TMultiPriceUIForm::~TMultiPriceUIForm()
{
    FModel->OnCollected = nullptr;
    FModel->MainDS.AfterScroll = nullptr;
    // FDS is a child object and outlives the model, so it must let go of the model's dataset now
    // or it would be left pointing at freed memory.
    FDS->SetDataSet(nullptr);
    if (FDefectDS)
        FDefectDS->SetDataSet(nullptr);
    // An exception leaving a destructor would end the program, so a failed save is only reported.
    try {
        WriteDefectSettings();
        WriteSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Закрытие формы ") + windowTitle());
    }
    // Cleared only if it still points here, so that a newer window registered meanwhile is not
    // forgotten.
    if (current() == this)
        current() = nullptr;
}

namespace {

// Returns its argument, so a control can be created, named and assigned in one expression. The
// name is read as Latin-1.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool on = false)
{
    auto *box = named(new QCheckBox(caption, parent), name);
    box->setChecked(on);
    return box;
}

// Qt selects the first item when an empty list is filled, so index 0 is the starting choice unless
// the caller sets another.
QComboBox *comboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = named(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

} // namespace

// Adds rows to the form that the constructor has already begun, so the page must have its
// QFormLayout set before the call; with another layout the cast gives null.
void TMultiPriceUIForm::BuildSettingsControls(QWidget *page)
{
    auto *form = qobject_cast<QFormLayout *>(page->layout());
    CheckStyle = comboBox(page, "CheckStyle", {QStringLiteral("Наименование вместе с формой"), QStringLiteral("Наименование отдельно от формы")});
    // The enumerator is used directly as a list index, so the order of the two items has to match
    // the constants in TMultiPriceSettings.
    CheckStyle->setCurrentIndex(TMultiPriceSettings::StyleNameApartFromForm);
    form->addRow(QStringLiteral("стиль отображения наименований"), CheckStyle);
    EditDoLastPreqPrice = checkBox(page, "EditDoLastPreqPrice", QStringLiteral("Показывать цену и дату последней заявки по товару"));
    CheckGetREGDTInColumns =
        checkBox(page, "CheckGetREGDTInColumns", QStringLiteral("Показывать время формирования и приема прайс-листа в колонках"));
    CheckHideNames = checkBox(page, "CheckHideNames",
                              QStringLiteral("Скрыть наименования при повторах \n(наименование товара, формы, производителя, страны)"), true);
    CheckHideDiscountPriceIfEqual =
        checkBox(page, "CheckHideDiscountPriceIfEqual", QStringLiteral("Скрыть цену со скидкой, если она равна основной"), true);
    for (QCheckBox *b : {EditDoLastPreqPrice, CheckGetREGDTInColumns, CheckHideNames, CheckHideDiscountPriceIfEqual})
        form->addRow(b);
}

// Only builds the controls and connects no signals. Leaving this page does not start a collection
// in PageChanged.
void TMultiPriceUIForm::BuildOneSubscrPage()
{
    TabOneSubscr = named(new QWidget(PageControl), "TabOneSubscr");
    auto *page = new QVBoxLayout(TabOneSubscr);
    auto *group = named(new QGroupBox(QStringLiteral("Сравнение с определенным прайс-листом"), TabOneSubscr), "GroupOneSubscr");
    auto *form = new QFormLayout(group);
    EditOneSubscr = named(new TzvComboEdit(group), "EditOneSubscr");
    form->addRow(QStringLiteral("Рассчитать % отклонения от цен поставщика:"), EditOneSubscr);
    EditPercentBase = comboBox(group, "EditPercentBase",
                               {QStringLiteral("Основная цена, от которой ведется расчет"), QStringLiteral("Минимальная из цен в паре")});
    form->addRow(QStringLiteral(" Выбор базовой цены при расчете % отклонения: "), EditPercentBase);
    EditOneSubscrMaxPercent = named(new QSpinBox(group), "EditOneSubscrMaxPercent");
    // Negative limits are allowed here, unlike EditMaxPercent, which starts at 0.
    EditOneSubscrMaxPercent->setRange(-100000, 100000);
    form->addRow(QStringLiteral("Отфильтровать строки с отклонением от цены поставщика не выше, %:"), EditOneSubscrMaxPercent);
    CheckSubstrOneSubscrBadPercent =
        checkBox(group, "CheckSubstrOneSubscrBadPercent", QStringLiteral("Исключить предложения, не имеющие аналогов у данного поставщика"));
    CheckSubstrOneSubscrSelf = checkBox(group, "CheckSubstrOneSubscrSelf", QStringLiteral("Исключить предложения  данного поставщика"));
    form->addRow(CheckSubstrOneSubscrBadPercent);
    form->addRow(CheckSubstrOneSubscrSelf);
    page->addWidget(group);
    page->addStretch(1);
}

// Builds the page for comparing minimum prices between supplier groups. Leaving it after
// FCheckedChanged has been raised collects the list again.
void TMultiPriceUIForm::BuildOrgGroupsPage()
{
    TabOrgGroups = named(new QWidget(PageControl), "TabOrgGroups");
    auto *page = new QVBoxLayout(TabOrgGroups);
    auto *form = new QFormLayout;
    EditOrgGroup = named(new TzvComboEdit(TabOrgGroups), "EditOrgGroup");
    form->addRow(QStringLiteral("Основная группа для расчета минимальной цены:"), EditOrgGroup);
    EditGroupPercentBase = comboBox(TabOrgGroups, "EditGroupPercentBase",
                                    {QStringLiteral("Минимальная цена по основной группе"), QStringLiteral("Минимальная из всех остальных цен")});
    form->addRow(QStringLiteral(" Выбор основной цены при расчете % отклонения: "), EditGroupPercentBase);
    page->addLayout(form);
    auto *filter = named(new QGroupBox(QStringLiteral("Фильтр по разнице минимальных цен"), TabOrgGroups), "GroupFilterGroup");
    auto *filterForm = new QFormLayout(filter);
    CheckFilterGroupMinPrices = checkBox(filter, "CheckFilterGroupMinPrices", QStringLiteral("Фильтровать строки по разнице минимальных цен"));
    CheckFilterGroupNoPrices =
        checkBox(filter, "CheckFilterGroupNoPrices", QStringLiteral("Не исключать строки без предложений в одной из групп"));
    CheckFilterGroupNoID_Goods =
        checkBox(filter, "CheckFilterGroupNoID_Goods", QStringLiteral("Не исключать строки без привязки к нашему справочнику"));
    EditFilterGroupByABS = checkBox(filter, "EditFilterGroupByABS", QStringLiteral("Сравнивать по модулю"));
    for (QCheckBox *b : {CheckFilterGroupMinPrices, CheckFilterGroupNoPrices, CheckFilterGroupNoID_Goods, EditFilterGroupByABS})
        filterForm->addRow(b);
    // The bounds start empty (no bound).
    EditFilterGroupMinPercent = named(new QLineEdit(filter), "EditFilterGroupMinPercent");
    EditFilterGroupMaxPercent = named(new QLineEdit(filter), "EditFilterGroupMaxPercent");
    // Percent bounds accept whole numbers, negative ones included. Each validator is owned by its
    // edit and is deleted with it.
    for (QLineEdit *e : {EditFilterGroupMinPercent, EditFilterGroupMaxPercent})
        e->setValidator(new QIntValidator(e));
    EditFilterGroupMinSummary = named(new ValidateEdit(filter), "EditFilterGroupMinSummary");
    EditFilterGroupMaxSummary = named(new ValidateEdit(filter), "EditFilterGroupMaxSummary");
    EditFilterGroupMinSummary->clear();
    EditFilterGroupMaxSummary->clear();
    // Lays out one pair of bounds as a from-to row. The labels belong to the group box, and the
    // row passes to the form when it is added.
    auto pair = [filter](QLineEdit *from, QLineEdit *to) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("от"), filter));
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("до"), filter));
        row->addWidget(to);
        return row;
    };
    filterForm->addRow(QStringLiteral("Разница в %:"), pair(EditFilterGroupMinPercent, EditFilterGroupMaxPercent));
    filterForm->addRow(QStringLiteral("Разница в сумме:"), pair(EditFilterGroupMinSummary, EditFilterGroupMaxSummary));
    page->addWidget(filter);
    page->addStretch(1);
}

// Looks first at the page being left, which may call for a collection, and then at the page being
// entered, which may need its own preparation.
void TMultiPriceUIForm::PageChanged(int index)
{
    QWidget *left = PageControl->widget(FLastPage);
    // Updated before any collection starts, because CollectionDone switches to the data page and
    // so calls this method again.
    FLastPage = index;
    // Compares the ticks with those in the model's settings, so a difference counts even if no
    // change signal raised the mark.
    if (left == TabOrgs && CheckedHeaders() != FModel->Settings.CheckedHeaders)
        FCheckedChanged = true;
    // Without an open list nothing is collected, and the mark stays raised.
    if ((left == TabOrgs || left == TabCodeGroups || left == TabOrgGroups) && FCheckedChanged && FModel->MainDS.Active()) {
        // Paints the newly chosen page at once, so the user does not look at a half-drawn window
        // when the collection begins.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
        // Must be cleared before the call. Going from TabOrgs to TabCodeGroups collects, and the
        // switch to the data page at the end then leaves TabCodeGroups; a mark still raised would
        // start a second collection.
        FCheckedChanged = false;
        OpenMultiPrice(true, false);
    }
    // The mark is lowered on entry, so leaving the goods groups page collects only after a change
    // made while it was open.
    if (PageControl->widget(index) == TabCodeGroups)
        FCheckedChanged = false;
    if (PageControl->widget(index) == TabData)
        DefineOrgGroupRules();
}

// Repeats the collection for a changed setting, but only if a list is already open, so that
// changing an option never opens one.
void TMultiPriceUIForm::ReOpenMultiPrice()
{
    if (FModel->MainDS.Active())
        OpenMultiPrice(true, false);
}

bool TMultiPriceUIForm::WaitCollected() { return FModel->WaitCollected(); }

// Reuses the open discount window if there is one, otherwise creates it by its registered name; if
// that fails, nothing happens.
void TMultiPriceUIForm::ShowPricesHeaders()
{
    TPricesHeadersForm *list = PricesHeadersForm();
    if (!list) {
        list = qobject_cast<TPricesHeadersForm *>(CreateKnownForm(QStringLiteral("TPricesHeadersForm")));
        if (!list)
            return;
    }
    // The same window can be shown many times. UniqueConnection keeps one link, so closing it
    // causes one collection and not one per click; it requires a member function, not a lambda.
    connect(list, &TPricesHeadersForm::freed, this, &TMultiPriceUIForm::PricesHeadersFreed, Qt::UniqueConnection);
    list->show();
    list->raise();
}

// Unlike ReOpenMultiPrice, this collects after a change even if no list is open yet.
void TMultiPriceUIForm::PricesHeadersFreed(bool changed)
{
    if (changed)
        OpenMultiPrice(true, false);
}

// An empty result stands for all price lists ticked, and also for a missing tree. PageChanged
// therefore sees no difference between a model without a selection and a tree with everything
// ticked.
std::vector<qint64> TMultiPriceUIForm::CheckedHeaders() const
{
    if (!TreeOrgHelper || TreeOrgHelper->CheckedAll())
        return {};
    const TInt64DynArray ids = TreeOrgHelper->GetIDsArr(nullptr, false, true);
    return std::vector<qint64>(ids.begin(), ids.end());
}

// Ticks a price list from code by its id. An unknown id or a missing tree is ignored without a
// message.
void TMultiPriceUIForm::SetHeaderChecked(qint64 id, bool on)
{
    if (TTreeNode *node = TreeOrgHelper ? TreeOrgHelper->FindNode(id, false) : nullptr)
        TreeOrgHelper->Model()->UserSetCheck(node, on);
}

// A goods group is looked up by category and id together. The result tells whether the node was
// found, not whether its tick changed.
bool TMultiPriceUIForm::SetCodeGroupChecked(qint64 idCat, qint64 id, bool on)
{
    TTreeNode *node = TreeCodeGroupHelper ? TreeCodeGroupHelper->FindNode(idCat, id, QString()) : nullptr;
    if (node)
        TreeCodeGroupHelper->Model()->UserSetCheck(node, on);
    return node != nullptr;
}

// Removes the columns whose field name starts with PREQ_FLD and remembers the width of the first
// one, so that the user's width survives when Rebind creates them again.
void TMultiPriceUIForm::RemoveOrderColumns()
{
    TzvDBGridColumns &cols = GridMain3->Columns();
    bool first = true;
    // The index advances only past columns that stay, because Delete moves the next one into the
    // same place. With order columns at 0 and 1, both are deleted at index 0 and the loop then
    // goes on with the former third column.
    for (int i = 0; i < cols.Count();) {
        if (!cols[i]->FieldName().startsWith(QStringLiteral("PREQ_FLD"))) {
            ++i;
            continue;
        }
        if (first)
            FPreqWidth = cols[i]->Width();
        first = false;
        cols.Delete(i);
    }
}

// Makes the grid match the model's branches and dataset. Call it after anything that detached the
// grid or changed the branch list; repeating it is harmless, since the old order columns are
// removed first.
void TMultiPriceUIForm::Rebind()
{
    // The grid is detached while columns are removed and added, so it does not draw a half-changed
    // set.
    FDS->SetDataSet(nullptr);
    RemoveOrderColumns();
    int pos = 0;
    for (qint64 b : FModel->BranchesList) {
        QString caption = QStringLiteral("Заказ");
        // Branch 0 keeps the bare caption. For any other branch the short name is looked up in the
        // database, with the full name used when the short one is null.
        if (b != 0)
            caption += QLatin1Char(' ')
                       + DM()->QueryValue(QStringLiteral("select coalesce(smallname,name) from orgs where id =:id"), {b}).toString();
        TzvColumn *c = AddGridColumn(GridMain3, TMultiPrice::GetPreqFieldName(b), caption, FPreqWidth, -1);
        // Order columns are moved to the front in branch order: two branches take places 0 and 1,
        // and the first designed column shifts to 2.
        GridMain3->Columns().Move(c->Index(), pos++);
        c->SetAlignment(taCenter);
        // Quantities are not typed into the cell; they go through the box in EditPreq and then
        // SetCurrentOrder.
        c->SetReadOnly(true);
        QFont bold = GridMain3->font();
        bold.setBold(true);
        c->SetFont(bold);
    }
    // Set again on each call, because a collection may have replaced the dataset's fields and the
    // handler belongs to a field.
    SetDiscountPriceText();
    if (FModel->MainDS.Active())
        FDS->SetDataSet(&FModel->MainDS);
    SetSumLblCaption();
}

// Installs the display text of the discounted price. Null shows as empty, text asked for outside
// display stays unformatted, and a price equal to the basic one can be left blank. Does nothing
// when either field is absent.
void TMultiPriceUIForm::SetDiscountPriceText()
{
    Field *discount = FModel->MainDS.FindField(QStringLiteral("PRICE_DISCOUNT"));
    Field *price = FModel->MainDS.FindField(QStringLiteral("PRICE"));
    if (!discount || !price)
        return;
    // The handler keeps a pointer to the PRICE field, which is valid because both fields belong to
    // the same dataset.
    discount->OnGetText = [this, price](const Field &f, bool displayText) -> QString {
        if (f.IsNull())
            return QString();
        if (!displayText)
            return f.AsString();
        // The check box is read at each drawing, so switching it needs a repaint and no new
        // collection. Prices of 100.00 and 100.00 give a blank cell, while 100.00 and 99.99 differ
        // by more than 0.0001 and the discount is shown.
        if (CheckHideDiscountPriceIfEqual->isChecked() && !price->IsNull() && std::abs(f.AsFloat() - price->AsFloat()) <= 0.0001)
            return QString();
        return f.DisplayFormat.isEmpty() ? f.AsString() : FormatFloat(f.DisplayFormat, f.AsFloat());
    };
}

// The model may filter the rows it has or start a collection. RunCollection handles both, telling
// them apart by Collecting after the call.
void TMultiPriceUIForm::ApplyNameFilter()
{
    const QString text = EditSubText->text();
    RunCollection([this, text] { FModel->ApplyNameFilter(text); });
}

// A request made while a collection is running is dropped in RunCollection and does not wait its
// turn.
void TMultiPriceUIForm::OpenMultiPrice(bool CheckPrevious, bool Confirm)
{
    RunCollection([this, CheckPrevious, Confirm] { FModel->OpenMultiPrice(CheckPrevious, Confirm); });
}

// Common frame for everything that may collect. The start function returns at once or leaves a
// collection running; in the first case the window is restored here, in the second CollectionDone
// does it.
void TMultiPriceUIForm::RunCollection(const std::function<void()> &start)
{
    if (FModel->Collecting())
        return;
    // The model may rebuild its dataset during the start, so the grid must not be reading it.
    FDS->SetDataSet(nullptr);
    // The findings of a rejected-series scan belong to the list they were made on.
    if (FBadSeriesScan)
        FBadSeriesScan->CDSBadSeries.Close();
    // Has to come before the start, which works from the settings held in the model.
    SettingsFromControls();
    // The window's controls stay off until the collection completes.
    EnableChildControls(this, emRememberDisable, true);
    // A failed start is shown as a hint and execution goes on, so that the controls below are
    // switched back on.
    try {
        start();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The new list comes without the МНН filter, so its button is released.
    if (FModel->Collecting()) {
        const QSignalBlocker block(ActionFilterMNN);
        ActionFilterMNN->setChecked(false);
        // The remembered order column belongs to the old list; EditPreq or GridKey will choose a
        // new one.
        OldPREQField.clear();
        return;
    }
    // Nothing to collect (a filter in the list) or the start failed.
    EnableChildControls(this, emRestore, true);
    Rebind();
}

// Called by the model when a collection ends. The controls and the grid are restored even after a
// failure, since RunCollection has switched them off; only a success moves the user to the data
// page.
void TMultiPriceUIForm::CollectionDone(bool ok)
{
    // Comes first because a disabled grid could not take the focus given below.
    EnableChildControls(this, emRestore, true);
    Rebind();
    if (!ok)
        return;
    // Puts the cursor in the order column of the first branch, so that a quantity can be entered
    // at once.
    for (int i = 0; i < GridMain3->Columns().Count(); ++i)
        if (!FModel->BranchesList.empty() && GridMain3->Columns()[i]->FieldName() == TMultiPrice::GetPreqFieldName(FModel->BranchesList.front())) {
            GridMain3->SetSelectedIndex(i);
            break;
        }
    PageControl->setCurrentWidget(TabData);
    GridMain3->setFocus();
}

void TMultiPriceUIForm::SetSumLblCaption()
{
    LabSumma->setText(QStringLiteral("Итого: ") + multiPriceMoney(FModel->OrderBufferTotal(-1)));
    // The total floats over the tool bar: its panel takes the width of the new text.
    RealignPanels();
}

// Writes a quantity for the current row and one branch, then refreshes the total. Without an open
// list or rows it does nothing; an error is shown and the cursor and total are still brought up to
// date.
void TMultiPriceUIForm::SetCurrentOrder(int qty, qint64 idBranch)
{
    if (!FModel->MainDS.Active() || FModel->MainDS.IsEmpty())
        return;
    const qint64 id = FModel->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    try {
        FModel->AddPReqToCDS(false, id, qty, idBranch);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Changing the order may move the dataset's cursor, so the row is found again by the ID taken
    // beforehand. EditPreq relies on this when it steps to the next row.
    FModel->MainDS.Locate(QStringLiteral("ID"), Variant(id));
    SetSumLblCaption();
}

// Returns true only if the user accepted the totals. If they cannot be calculated, no dialog
// appears and the totals kept in the model stay as they were.
bool TMultiPriceUIForm::RunTotalsDialog()
{
    TMultiPriceOrderTotalForm dialog(FModel.get(), this);
    try {
        dialog.CalcTotals();
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Whatever the answer, the ticks, ready marks and comments are kept.
    FModel->SummCDS = dialog.Model().Totals();
    SetSumLblCaption();
    return ok;
}

// Gives back the totals whether the dialog was accepted or cancelled.
std::vector<TPreqTotal> TMultiPriceUIForm::ShowSummary()
{
    RunTotalsDialog();
    return FModel->SummCDS;
}

// Turns the ordered quantities into orders once the totals are accepted, and returns the number
// given by the model. The result is 0 when the action is disabled, the dialog is cancelled or the
// work fails with an exception.
int TMultiPriceUIForm::MakePreqs()
{
    if (!ActionMakePreqs->isEnabled() || !RunTotalsDialog())
        return 0;
    int n = 0;
    // The window is off while the orders are made, so the quantities cannot be changed halfway.
    setEnabled(false);
    try {
        n = FModel->MakePreqs(FModel->SummCDS, dt::Now());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Placed after the catch, so a failure does not leave the window locked.
    setEnabled(true);
    Rebind();
    if (FModel->SendAfterPreqs && ActionDispatchMail->isEnabled())
        ActionDispatchMail->trigger();
    return n;
}

// Keyboard entry of orders: Enter opens the box with the present quantity, a digit opens it with
// that digit, and Delete sets the quantity to 0. Other keys are left for the grid.
void TMultiPriceUIForm::GridKey(int &Key)
{
    if (!FModel->MainDS.Active() || FModel->MainDS.IsEmpty())
        return;
    Field *f = GridMain3->SelectedField();
    const QString name = f ? f->FieldName() : QString();
    const bool orderColumn = name.startsWith(QStringLiteral("PREQ_FLD"));
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        // Enter in an ordinary column uses the order column remembered last, so the user need not
        // move to it.
        if (orderColumn)
            OldPREQField = name;
        if (!OldPREQField.isEmpty() && FModel->cdsMultiPricePreq.FindField(OldPREQField)) {
            const int q = FModel->OrderQuantity(FModel->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                                                TMultiPrice::GetID_BranchFromFieldName(OldPREQField));
            // A quantity of 12 is put in the box as 12 and marked for replacement; zero or less is
            // passed as an empty string.
            EditPreq(q > 0 ? QString::number(q) : QString(), true);
        } else {
            EditPreq(QString(), false);
        }
    } else if (Key >= Qt::Key_0 && Key <= Qt::Key_9 && StyleChoicePreq == 1 && orderColumn) {
        // Qt's codes for digit keys equal the character codes, so Key_7 turns directly into the
        // text 7.
        const QString digit = QString(QChar(Key));
        Key = 0;
        OldPREQField = name;
        // ReplaceTxt is false because the digit is the start of a new number and must not be
        // overwritten by the next one.
        EditPreq(digit, false);
    } else if (Key == Qt::Key_Delete) {
        Key = 0;
        // Outside the order columns there is no branch to read from the field name, so branch 0 is
        // passed.
        SetCurrentOrder(0, orderColumn ? TMultiPrice::GetID_BranchFromFieldName(name) : 0);
    }
}

// Asks for a quantity in a small box at the grid cell and stores it if accepted. Key is the
// starting text, and ReplaceTxt says whether typing should replace it.
void TMultiPriceUIForm::EditPreq(const QString &Key, bool ReplaceTxt)
{
    MemDataSet &ds = FModel->MainDS;
    if (!ds.Active() || ds.IsEmpty())
        return;
    // The remembered column can be empty after a collection or gone after a change of branches.
    // The first branch that has a field in the list is then taken, and if there is none no box is
    // opened.
    if (OldPREQField.isEmpty() || !ds.FindField(OldPREQField)) {
        OldPREQField.clear();
        for (qint64 b : FModel->BranchesList)
            if (ds.FindField(TMultiPrice::GetPreqFieldName(b))) {
                OldPREQField = TMultiPrice::GetPreqFieldName(b);
                break;
            }
        if (OldPREQField.isEmpty())
            return;
    }
    // The column is selected first because the box is placed at the coordinates of the selected
    // cell.
    for (int i = 0; i < GridMain3->Columns().Count(); ++i)
        if (GridMain3->Columns()[i]->FieldName() == OldPREQField)
            GridMain3->SetSelectedIndex(i);
    TGetVal1Form box(this);
    box.SetCoord(GridMain3->viewport(), GridMain3->SelectedCoord(), true, true);
    // An empty string converts to 0.
    box.SetValue(Key.toInt());
    box.seltext = ReplaceTxt;
    if (box.exec() != QDialog::Accepted)
        return;
    SetCurrentOrder(int(box.Value()), TMultiPrice::GetID_BranchFromFieldName(OldPREQField));
    // Closing the box with Down or Up also moves to the neighbouring row, so a column of orders
    // can be filled without the mouse. The move follows SetCurrentOrder, which returns the cursor
    // to the edited row.
    if (box.LastKey == VK_DOWN)
        ds.Next();
    else if (box.LastKey == VK_UP)
        ds.Prior();
    GridMain3->viewport()->update();
}

// The dialog edits a copy, so cancelling leaves the model's branches alone. After acceptance the
// list is collected again, because each branch has its own order column.
bool TMultiPriceUIForm::EditBranches()
{
    std::vector<qint64> list = FModel->BranchesList;
    if (!EditBranchesList(list, this))
        return false;
    FModel->BranchesList = list;
    OpenMultiPrice(true, false);
    return true;
}

// Brings an open window to the front as it is, without collecting again. Otherwise it creates one
// and opens the list; the result is null if the window could not be created.
TMultiPriceUIForm *ShowMultiPrice()
{
    if (TMultiPriceUIForm *f = MultiPriceUIForm()) {
        f->show();
        f->raise();
        return f;
    }
    QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TMultiPriceUIForm(owner); }, nullptr, false);
    auto *form = qobject_cast<TMultiPriceUIForm *>(w);
    if (!form)
        return nullptr;
    AdjustFormStyleToInterface(form);
    form->show();
    // Called after show, so the window is already visible when the opening asks or reports
    // something. This is the call that passes Confirm as true; repeated collections above pass
    // false.
    form->OpenMultiPrice(true, true);
    return form;
}
