/*
 * Runs the report window with its report page, five reference lists and settings. Marks, deletions
 * and links are written to the database and the list is then read again, so the grid shows what is
 * stored. OpenReport refills Report, joins it to the grid through DS and calls ApplyFilter, which
 * also renews the row count and the totals. A new report is built on a thread: NewReport disables
 * the pages, ThreadMOLSTerminate enables them and reopens the report. A data set is detached from
 * its DataSource before it is closed. The constructor loads the settings and the destructor saves
 * them.
 */
#include "MOLS_RoszdravnadzorUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "CheckREGLiveneedParamsUnit.h"
#include "FindCodeInBrakUnit.h"
#include "GetLiveneedFilterUnit.h"
#include "LiveNeedCheckOrgsUnit.h"
#include "MOLSExport.h"
#include "MOLSLists.h"
#include "MOLSRegistration.h"
#include "OrgLookups.h"
#include "p2RefElementGoodsUnit.h"
#include "MyDBIniFile.h"
#include "RepoManager.h"
#include "QtColors.h"
#include "UiPort.h"
#include "WinColors.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QFormLayout>
#include "Formatting.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The section name for both settings stores; changing it would orphan the values users have
// already saved.
const char *const MolsSection = "TMOLS_RoszdravnadzorForm";
// A QPointer turns null by itself when the form is destroyed, so after the window is closed the
// next ShowInstance builds a new one instead of touching a dead object.
QPointer<TMOLS_RoszdravnadzorForm> MolsTheForm;

// Pairs of field name and column title. The constructor uses the index as the column position and
// gives index 2, NAME, the wide 260 pixels, so a row inserted above NAME would widen another
// column.
const char *const MolsReportColumns[][2] = {
    {"ID_GOODS", "Товар|Код"},
    {"CODE_GOODS", "Товар|Симв.код"},
    {"NAME", "Товар|Наименование"},
    {"ID_PRODUCERS", "Производитель|Код"},
    {"NAME_PRODUCER", "Производитель|Наименование"},
    {"NAME_COUNTRY", "Производитель|Страна"},
    {"ID_STAT_EXT_BOOK", "Стат.справочник|ID"},
    {"NAME_STAT_EXT_BOOK", "Стат.справочник|Наименование"},
    {"NAME_PRODUCER_STAT_EXT_BOOK", "Стат.справочник|Производитель"},
    {"NAME_COUNTRY_STAT_EXT_BOOK", "Стат.справочник|Страна-производитель"},
    {"PRICE_FIRST", "Цена производителя"},
    {"PRICE_REGISTRY", "Цена реестра|Справочная"},
    {"PRICE_RP", "Цена реестра|В накл. поставщика"},
    {"PRICE", "Цена закупки"},
    {"PERCENT_FIRST", "% наценки от произв."},
    {"MAX_PERCENT", "макс.% наценки"},
    {"FIRST_BALANCE_STRING", "Остаток"},
    {"PRICE_OUT", "Цена продажи"},
    {"BARCODE", "Штрихкод"},
    {"SERIES", "Серия"},
    {"REG_NUMBER", "Рег.номер"},
    {"DATE_REGISTRY", "Дата рег. (выдачи сертифик.)"},
    {"NAME_STORAGE", "Склад/ торг.точка"},
    {"NAME_ORG", "Поставщик"},
    {"NAME_ORG_STAT", "Контрагент на сайте"},
    {"NAME_STORAGE_STAT", "Склад на сайте"},
    {"PRICE_FIRST_W_NDS", "Цена произв-ля с НДС в т.ч."},
    {"PRICE_RP_W_NDS", "Цена реестра с НДС в т.ч."},
    {"PRICE_WO_NDS", "Цена закуп. за товар"},
    {"PRICE_OUT_WO_NDS", "Цена прод. за товар"},
    {"DATE_DOC", "Дата прихода"},
    {"NAME_DOC_REASON", "Основание прихода"},
    {"ISSELECTED", "Отмечено"},
    {"MAX_PRICE_OUT", "Макс.цена"},
    {"MAX_PRICE_OUT_REGISTRY", "Макс.цена от реестра"},
};

// The tabs of the reference lists: caption, statement, columns.
struct MolsBookTab
{
    const char *Name;
    // Null means that the constructor composes the caption from a fixed text and MOLSHostName.
    const char *Caption;
    // OpenBook runs this text as it stands, without parameters.
    const char *SQL;
    std::vector<std::pair<const char *, const char *>> Columns;
};
// The index here is also the tab index and the index into BookGrids and Books, and the handlers
// test for the numbers 0 to 4 directly. Reordering the entries means changing OpenBook's callers,
// LoadBook and the delete table as well. The statements also return ID even where no column shows
// it, because deletion on tabs 0, 2 and 3 takes the row by that field.
const MolsBookTab MolsBookTabs[5] = {
    {"TabStorages", "Склады",
     "select s.*, o.name as NAME_ORGS from stat_storages s left join orgs o on o.id = s.id_orgs order by s.name",
     {{"ISCHECKED", "Включить в расчет"}, {"ID", "ID"}, {"NAME", "Наименование"}, {"ADDRESS", "Адрес"}, {"INN", "ИНН"},
      {"ID_ORGS", "Код склада в нашей базе"}, {"NAME_ORGS", "Наименование склада в нашей базе"}, {"ID_STAT", "Код в справочнике"}}},
    {"TabGoods", nullptr, "select * from stat_ext_book order by name_norm, name_producer",
     {{"NAME", "Наименование товара"}, {"NAME_PRODUCER", "Наименование производителя"}, {"NAME_COUNTRY", "Страна-производитель"},
      {"ID", "Код"}, {"REG_NUMBER", "Регистр.номер"}, {"DOSAGE", "Дозировка"}, {"PLACE_CAP", "Упаковка"},
      {"NAME_UPAK", "Упаковщик"}, {"FORM", "Форма выпуска"}, {"BARCODE", "Штрих-код"}, {"PRICE", "Зарег.цена"},
      {"NAME_CURRENCY", "Наименование валюты"}, {"PACK", "Полная упаковка"}}},
    {"TabGlossary", "Установленные связи товаров",
     "select sg.ID, g.NAME, p.NAME as NAME_PRODUCER, c.NAME as NAME_COUNTRY, eb.NAME as NAME_STAT_EXT_BOOK, "
     "eb.NAME_PRODUCER as NAME_PRODUCER_STAT_EXT_BOOK, eb.NAME_COUNTRY as NAME_COUNTRY_STAT_EXT_BOOK, sg.ID_GOODS, "
     "sg.ID_PRODUCERS, sg.ID_STAT_EXT_BOOK from stat_glossary sg join goods g on g.id = sg.id_goods "
     "join producers p on p.id = sg.id_producers left join countries c on c.id = p.id_countries "
     "left join stat_ext_book eb on eb.id = sg.id_stat_ext_book order by g.name, p.name, c.name",
     {{"NAME", "Наименование товара"}, {"NAME_PRODUCER", "Наименование производителя"}, {"NAME_COUNTRY", "Страна-наименование"},
      {"NAME_STAT_EXT_BOOK", "Наименование товара в стат.базе"}, {"NAME_PRODUCER_STAT_EXT_BOOK", "Производитель в стат.базе"},
      {"NAME_COUNTRY_STAT_EXT_BOOK", "Страна в стат. базе"}, {"ID_GOODS", "Код товара"}, {"ID_PRODUCERS", "Код производителя"},
      {"ID_STAT_EXT_BOOK", "Код в стат.базе"}}},
    {"TabOrgs", "Справочник поставщиков (на сайте)", "select * from stat_orgs order by id",
     {{"ID", "ID"}, {"ID_STAT", "Код в справочнике"}, {"NAME", "Наименование"}, {"ADDRESS", "Адрес"}, {"INN", "ИНН"}}},
    {"TabExclude", "Список исключений",
     "select e.ID, e.ID_GOODS, g.CODE as CODE_GOODS, g.NAME as NAME_GOODS from stat_exclude e "
     "join goods g on g.id = e.id_goods order by upper(g.name)",
     {{"ID_GOODS", "Код"}, {"CODE_GOODS", "Код симв."}, {"NAME_GOODS", "Наименование"}}},
};

// A missing field and a null both read as not set, and only the value 1 counts as set, so a query
// without the flag column merely leaves the highlighting off.
bool MolsFlagSet(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() && f->AsInteger() == 1;
}
// A missing field, a null and 0 are treated alike, which lets one test serve for links (no code)
// and for the mark (not selected).
bool MolsFieldEmpty(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QString::fromLatin1(name));
    return !f || f->IsNull() || f->AsLargeInt() == 0;
}

} // namespace

// Returns null while no window exists, and also while the first one is still inside its
// constructor, since the pointer is assigned only afterwards.
TMOLS_RoszdravnadzorForm *TMOLS_RoszdravnadzorForm::Instance() { return MolsTheForm.data(); }

TMOLS_RoszdravnadzorForm *TMOLS_RoszdravnadzorForm::ShowInstance()
{
    // Only building the form needs the wait cursor, because its constructor reads the report. If
    // the constructor raises, the cursor is restored, the pointer stays null and the next call
    // tries again.
    if (!MolsTheForm) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            MolsTheForm = new TMOLS_RoszdravnadzorForm(nullptr);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    MolsTheForm->show();
    MolsTheForm->raise();
    return MolsTheForm.data();
}

TMOLS_RoszdravnadzorForm::TMOLS_RoszdravnadzorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MOLS_RoszdravnadzorForm"));
    // Closing the window destroys it, and that is the moment when the destructor writes the
    // settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(MOLSActionCaption());
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);
    auto page = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(PageControl);
        w->setObjectName(QLatin1String(name));
        PageControl->addTab(w, caption);
        return w;
    };
    TabData = page("TabData", QStringLiteral("Данные"));
    TabBooks = page("TabBooks", QStringLiteral("Справочники"));
    TabSettings = page("TabSettings", QStringLiteral("Настройки"));

    // ---- the data page
    auto *dl = new QVBoxLayout(TabData);
    auto *bar = new QToolBar(TabData);
    bar->setObjectName(QStringLiteral("ToolBar"));
    dl->addWidget(bar);
    // The action is added to the form as well as to the toolbar. The toolbar is hidden while
    // another page is in front, and a shortcut tied only to a hidden widget would not fire.
    auto act = [this, bar](const QString &text, const QString &hint, const char *name) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    ActionOpen = act(QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить данные"), "SpButtonRefresh");
    ActionNew = act(QStringLiteral("Новый"), QStringLiteral("Сгенерировать новый файл статистики"), "BtnNew");
    ActionRegBarcodes = act(QStringLiteral("По штрихкодам"), QStringLiteral("Регистрация по штрихкодам"), "ToolRegBarcodes");
    ActionCheck = act(QStringLiteral("Регистрация кодов"), QStringLiteral("Регистрация кодов\n(начиная с текущей позиции)"),
                      "SpButtonCheck");
    ActionCheckOrgs = act(QStringLiteral("Регистрация поставщиков "), QStringLiteral("Регистрация поставщиков "), "ToolButton6");
    ActionGoodsList = act(QStringLiteral("Товары"), QStringLiteral("Вызвать список товаров (F6)"), "ActionGoodsList");
    ActionGoodsList->setShortcut(QKeySequence(Qt::Key_F6));
    ActionGoodsList->setEnabled(false);
    ActionProducer = act(QStringLiteral("Производитель"), QStringLiteral("Указать производителя (F7)"), "ActionProducer");
    ActionProducer->setShortcut(QKeySequence(Qt::Key_F7));
    ActionProducer->setEnabled(false);
    ActionHide = act(QStringLiteral("Фильтр"), QStringLiteral("Фильтрация"), "ActionHide");
    // The checked state of this button is the switch of the filter: ApplyFilter and ShowSumma read
    // it from here, and no separate flag is kept.
    ActionHide->setCheckable(true);
    ActionExport = act(QStringLiteral("Экспорт"), QStringLiteral("Генерация отчетного файла (CSV-формат)"), "BtnExportData");
    ActionPrint = act(QStringLiteral("Печать"), QStringLiteral("Печать отчета"), "ActionPrint");
    // Has no toolbar button; it belongs to the form and to the grid's popup menu, so that one
    // Delete key serves both the report and the reference lists. The handler decides by the page
    // in front.
    ActionDelete = new QAction(QStringLiteral("Удалить запись"), this);
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(ActionDelete);

    FilterMenu = new QMenu(this);
    FilterMenu->setObjectName(QStringLiteral("FilterMenu"));
    // Makes two opposite menu items and returns them in order. FilterItems later reads them as
    // First, Second or Off.
    auto pair = [this](const char *n1, const QString &t1, const char *n2, const QString &t2, bool firstChecked) {
        auto *g = new QActionGroup(this);
        // ExclusiveOptional lets at most one of the two be checked but also lets the checked one
        // be clicked off. A plain exclusive group would leave no way back to Off.
        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        QAction *a = FilterMenu->addAction(t1), *b = FilterMenu->addAction(t2);
        a->setObjectName(QLatin1String(n1));
        b->setObjectName(QLatin1String(n2));
        for (QAction *x : {a, b}) {
            x->setCheckable(true);
            g->addAction(x);
            // Connected to triggered, not toggled: triggered comes from the user, so the
            // setChecked below does not start ApplyFilter while the labels and the grid are still
            // to be created.
            connect(x, &QAction::triggered, this, [this] {
                // Picking an item switches the filter on by itself. If the click has cleared the
                // last condition, ApplyFilter finds no filter text and releases the button again.
                ActionHide->setChecked(true);
                ApplyFilter();
            });
        }
        a->setChecked(firstChecked);
        FilterMenu->addSeparator();
        return std::make_pair(a, b);
    };
    // The first two pairs start with an item checked, yet nothing is hidden at opening because
    // ActionHide is still up. The first press of the button therefore filters for unregistered and
    // marked rows together.
    std::tie(NFilterNotReg, NFilterReg) = pair("NFilterNotReg", QStringLiteral("Фильтровать  незарегистрированные"), "NFilterReg",
                                               QStringLiteral("Зарегистрированные"), true);
    std::tie(NFilterSel, NFilterNotSel) = pair("NFilterSel", QStringLiteral("Фильтровать отмеченные"), "NFilterNotSel",
                                               QStringLiteral("Фильтровать не отмеченные"), true);
    std::tie(NFilterMax, NFilterNotMax) = pair("NFilterMax", QStringLiteral("Фильтровать с превышением макс.цен"), "NFilterNotMax",
                                               QStringLiteral("Фильтровать без превышения макс.цен"), false);
    std::tie(NFilterFirst, NFilterNotFirst) =
        pair("NFilterFirst", QStringLiteral("Фильтровать с ценой производителя больше цен реестра"), "NFilterNotFirst",
             QStringLiteral("Фильтровать без превышения ценой производителя цен реестра"), false);
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(ActionHide))) {
        b->setMenu(FilterMenu);
        // The body of the button toggles the filter and only the arrow beside it opens the menu.
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }

    auto *top = new QHBoxLayout();
    dl->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("-расчет на дату"), TabData));
    EditDate = new DateEdit(TabData);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditDate->setSpecialValueText(QStringLiteral(" "));
    top->addWidget(EditDate);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Строк:"), TabData));
    LabCount = new QLabel(TabData);
    LabCount->setObjectName(QStringLiteral("LabCount"));
    top->addWidget(LabCount);

    StatGrid = new TzvDBGrid(TabData);
    StatGrid->setObjectName(QStringLiteral("StatGrid"));
    StatGrid->SetReadOnly(true);
    dl->addWidget(StatGrid, 1);
    // The grid sees Report only through this object, so detaching it here is enough to close and
    // refill the data set without the grid reading it in between.
    DS = new DataSource(this);
    StatGrid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : MolsReportColumns) {
        AddGridColumn(StatGrid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos == 2 ? 260 : 90, pos);
        ++pos;
    }
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    NSelAll = popup->addAction(QStringLiteral("Отметить все"));
    NSelAll->setObjectName(QStringLiteral("NSelAll"));
    NSelNone = popup->addAction(QStringLiteral("Убрать все отметки"));
    NSelNone->setObjectName(QStringLiteral("NSelNone"));
    NSelInvert = popup->addAction(QStringLiteral("Обратить отметки"));
    NSelInvert->setObjectName(QStringLiteral("NSelInvert"));
    N2 = popup->addAction(QStringLiteral("Пометить по условию.."));
    N2->setObjectName(QStringLiteral("N2"));
    popup->addAction(ActionDelete);
    StatGrid->SetPopupMenu(popup);

    auto *bottom = new QHBoxLayout();
    dl->addLayout(bottom);
    ThSearchBuffer = new QLabel(TabData);
    ThSearchBuffer->setObjectName(QStringLiteral("ThSearchBuffer"));
    bottom->addWidget(ThSearchBuffer, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Остаток на сумму (закуп)"), TabData));
    LabSumma = new QLabel(QStringLiteral("0"), TabData);
    LabSumma->setObjectName(QStringLiteral("LabSumma"));
    bottom->addWidget(LabSumma);
    bottom->addWidget(new QLabel(QStringLiteral("Остаток на сумму (прод)"), TabData));
    LabSummaOut = new QLabel(QStringLiteral("0"), TabData);
    LabSummaOut->setObjectName(QStringLiteral("LabSummaOut"));
    bottom->addWidget(LabSummaOut);

    // ---- the reference lists
    auto *bl = new QVBoxLayout(TabBooks);
    auto *bbar = new QToolBar(TabBooks);
    bbar->setObjectName(QStringLiteral("BooksToolBar"));
    bl->addWidget(bbar);
    // Unlike the report actions, these stay on their own toolbar; they have no shortcuts that
    // would have to work from another page.
    auto bact = [this, bbar](const QString &text, const QString &hint, const char *name) {
        QAction *a = bbar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    ActionBookRefresh = bact(QStringLiteral("Открыть / Обновить"), QStringLiteral("Открыть / Обновить"), "ActionBookRefresh");
    ActionBookLoad = bact(QStringLiteral("Обновить данные в буфере"), QStringLiteral("Обновить данные в буфере"), "ActionBookLoad");
    ActionBookLink = bact(QStringLiteral("Связать данную организацию с нашей"), QStringLiteral("Связать данную организацию с нашей"),
                          "ActionBookLink");
    ActionBookAdd = bact(QStringLiteral("Добавить вручную"), QStringLiteral("Добавить элемент справочника вручную"), "ActionBookAdd");
    BooksControl = new QTabWidget(TabBooks);
    BooksControl->setObjectName(QStringLiteral("BooksControl"));
    bl->addWidget(BooksControl);
    // Each list has its own grid, data source and data set, so a list already opened keeps its
    // rows until its tab is entered again. The source is a child of the grid and is reached later
    // through g->DataSource().
    for (int i = 0; i < 5; ++i) {
        auto *g = new TzvDBGrid(BooksControl);
        g->setObjectName(QStringLiteral("BookGrid%1").arg(i));
        g->SetReadOnly(true);
        int p = 0;
        for (const auto &c : MolsBookTabs[i].Columns)
            AddGridColumn(g, QLatin1String(c.first), QString::fromUtf8(c.second), 120, p++);
        auto *src = new DataSource(g);
        g->SetDataSource(src);
        BookGrids[i] = g;
        const QString caption = MolsBookTabs[i].Caption ? QString::fromUtf8(MolsBookTabs[i].Caption)
                                                    : QStringLiteral("Справочник товаров ") + QString::fromLatin1(MOLSHostName);
        BooksControl->addTab(g, caption);
    }
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged(0) and would run a query during construction. Tab 0 therefore stays empty
    // until it is refreshed, changed or entered again. Every later switch reads the list anew.
    connect(BooksControl, &QTabWidget::currentChanged, this, [this](int i) {
        OpenBook(i);
        // Load, link, add per tab; the exclusions leave load and link as they were.
        if (i != 4) {
            // On tab 2, the links, both are off; on tab 1 only loading is on. Going from tab 0 to
            // tab 4 leaves both on, which does no harm since their handlers test the tab
            // themselves.
            ActionBookLoad->setEnabled(i != 2);
            ActionBookLink->setEnabled(i == 0);
        }
        ActionBookAdd->setEnabled(i == 0 || i == 4);
    });
    connect(ActionBookRefresh, &QAction::triggered, this, [this] { OpenBook(BooksControl->currentIndex()); });
    // The empty name makes LoadBook ask for the file.
    connect(ActionBookLoad, &QAction::triggered, this, [this] { LoadBook(BooksControl->currentIndex(), QString()); });
    connect(ActionBookLink, &QAction::triggered, this, [this] {
        MemDataSet &t = Books[0];
        // The index is tested first, then that the list is open and has a row; the fields below
        // can be read only from a current row.
        if (BooksControl->currentIndex() != 0 || !t.Active() || t.IsEmpty())
            return;
        const qint64 org = DM()->RefLookups().Orgs.SelectOrg(atStorage, t.FieldByName(QStringLiteral("ID_ORGS"))->AsString(),
                                           t.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(), QString(), QString());
        // 0 means that no organisation was chosen: the stored link is left as it is, and the list
        // is merely read again.
        if (org != 0)
            LinkStatStorage(DM(), t.FieldByName(QStringLiteral("ID"))->AsLargeInt(), org);
        OpenBook(0);
    });
    connect(ActionBookAdd, &QAction::triggered, this, [this] {
        if (BooksControl->currentIndex() == 4) {
            // An exclusion: the goods picker, then the list reopened in any case.
            Tp2RefElementGoods e;
            // Both a cancelled picker and a choice without a code add nothing.
            if (e.SelectDialog() && e.IDInt() != 0)
                AddExclude(DM(), e.IDInt());
            OpenBook(4);
            return;
        }
        if (BooksControl->currentIndex() != 0)
            return;
        const qint64 org = DM()->RefLookups().Orgs.SelectOrg(atStorage, QString(), 0, QString(), QString());
        if (org == 0)
            return;
        AddStatStorage(DM(), org);
        OpenBook(0);
        // The new row's own ID is not known here, so it is found by the organisation just chosen.
        // This has to follow OpenBook, because the row is not in the data set before that.
        Books[0].Locate(QStringLiteral("ID_ORGS"), Variant(org));
    });
    BookGrids[0]->OnDblClick = [this] {
        if (!Books[0].Active() || Books[0].IsEmpty())
            return;
        // The ID is copied out before OpenBook closes the data set; afterwards it brings the
        // cursor back to the row that was clicked.
        const qint64 id = Books[0].FieldByName(QStringLiteral("ID"))->AsLargeInt();
        ToggleStatStorage(DM(), id);
        OpenBook(0);
        Books[0].Locate(QStringLiteral("ID"), Variant(id));
    };

    // ---- the settings page
    auto *sl = new QFormLayout(TabSettings);
    CheckOnlyLiveNeed = new QCheckBox(QStringLiteral("В отчет включить только жизненно-важные препараты"), TabSettings);
    CheckOnlyLiveNeed->setObjectName(QStringLiteral("CheckOnlyLiveNeed"));
    sl->addRow(CheckOnlyLiveNeed);
    CheckOnlyWithProducers =
        new QCheckBox(QStringLiteral("Регистрация кодов: анализировать ТОЛЬКО товары с производителями"), TabSettings);
    CheckOnlyWithProducers->setObjectName(QStringLiteral("CheckOnlyWithProducers"));
    CheckOnlyWithProducers->setToolTip(QStringLiteral("Если в товаре не указан производитель, то это плохо,\n"
                                                      "но ошибку эту обойти можно, убрав данный флажок."));
    sl->addRow(CheckOnlyWithProducers);
    ComboNDS = new QComboBox(TabSettings);
    ComboNDS->setObjectName(QStringLiteral("ComboNDS"));
    ComboNDS->addItems({QStringLiteral("НДС в т.ч. (для всех цен)"), QStringLiteral("НДС выделить из цены (для всех)"),
                        QStringLiteral("НДС продажи - в т.ч., остальные - выделить"),
                        QStringLiteral("Стандарт - (НДС произв - выделен, остальные - в т.ч.)")});
    sl->addRow(QStringLiteral("Расчет НДС:"), ComboNDS);
    // The colour boxes: a change applies the colour rules at once.
    auto colourBox = [this, sl](const QString &caption, const char *name, quint32 *colour) {
        auto *b = new QPushButton(TabSettings);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(80);
        sl->addRow(caption, b);
        connect(b, &QPushButton::clicked, this, [this, b, colour] {
            const QColor c = QColorDialog::getColor(ColorToQColor(TColor(*colour)), this);
            // A cancelled colour dialog returns an invalid colour; the old one then stays in
            // force.
            if (!c.isValid())
                return;
            *colour = quint32(QColorToColor(c));
            b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
            SetGridColorRules();
        });
    };
    colourBox(QStringLiteral("Цвет шрифта для несопоставленных \nс внешним справочником  товаров"), "ColorFont", &FColorFont);
    colourBox(QStringLiteral("Цвет фона"), "ColorBackground", &FColorBack);
    colourBox(QStringLiteral("Цвет для отключенных строк\n (снято выделение):"), "ColorNotSel", &FColorNotSel);
    colourBox(QStringLiteral("Цвет фона"), "ColorNotSelBk", &FColorNotSelBk);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Отчет_по_остаткам_ЖНВЛС_RZND");
    // The date is fetched from the editor when the report asks for its data, so a printout carries
    // the date shown at that moment, not the one at opening.
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("VARDATE"), Variant::fromDateTime(EditDate->Date()));
    };

    connect(ActionOpen, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::OpenReport);
    connect(ActionNew, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::NewReport);
    connect(ActionHide, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::ApplyFilter);
    connect(ActionExport, &QAction::triggered, this, [this] { Export(QString()); });
    connect(ActionPrint, &QAction::triggered, this, [this] {
        RepoManager->SetDataSet(&Report);
        RepoManager->Execute(0);
    });
    connect(NSelAll, &QAction::triggered, this, [this] { MarkAll(TMOLSMark::All); });
    connect(NSelNone, &QAction::triggered, this, [this] { MarkAll(TMOLSMark::None); });
    connect(NSelInvert, &QAction::triggered, this, [this] { MarkAll(TMOLSMark::Invert); });
    // One handler for both pages. In each branch the checks for an open, non-empty list come
    // before the question, so the user is not asked to confirm when there is no row to delete.
    connect(ActionDelete, &QAction::triggered, this, [this] {
        if (PageControl->currentWidget() == TabBooks) {
            // The supplier, point and link lists; the goods list and the exclusions have no delete.
            static const QHash<int, QString> tables{{0, QStringLiteral("stat_storages")}, {2, QStringLiteral("stat_glossary")},
                                                    {3, QStringLiteral("stat_orgs")}};
            const int tab = BooksControl->currentIndex();
            // The order matters: tables.contains(tab) rejects the lists without deletion, and the
            // confirmation is last. Only the answer 1 deletes.
            if (!tables.contains(tab) || !Books[tab].Active() || Books[tab].IsEmpty() ||
                GetConfirm(QStringLiteral("Удалить запись?")) != 1)
                return;
            // A table name cannot be a bound parameter, so it is put into the text from the fixed
            // map above; the ID goes in as a parameter.
            DM()->ExecSQL(QStringLiteral("delete from %1 where id = :id").arg(tables.value(tab)),
                          {Books[tab].FieldByName(QStringLiteral("ID"))->AsVariant()});
            OpenBook(tab);
            return;
        }
        // With the settings page in front the key does nothing, even though the report still has a
        // current row.
        if (!Report.Active() || Report.IsEmpty() || PageControl->currentWidget() != TabData)
            return;
        if (GetConfirm(QStringLiteral("Удалить запись?")) != 1)
            return;
        DM()->ExecSQL(QStringLiteral("delete from stat_curr where id = :id"), {Report.FieldByName(QStringLiteral("ID"))->AsVariant()});
        OpenReport();
    });
    StatGrid->OnDblClick = [this] { ToggleMark(); };
    // Lets eventFilter take the typed characters before the grid handles them.
    StatGrid->installEventFilter(this);
    connect(ActionRegBarcodes, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::RegisterBarcodes);
    connect(ActionCheck, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::RegisterCodes);
    connect(ActionCheckOrgs, &QAction::triggered, this, [] { OpenLiveNeedCheckOrgs(); });
    connect(N2, &QAction::triggered, this, &TMOLS_RoszdravnadzorForm::MarkByCondition);
    // An Exception in these steps is shown as a hint and the window still opens, so the user can
    // reach the settings or try to open the report again.
    try {
        ReadSettings();
        SetGridColorRules();
        OpenReport();
    } catch (const Exception &e) {
        CreateHintE(e.message(), windowTitle());
    }
    resize(1100, 600);
}

TMOLS_RoszdravnadzorForm::~TMOLS_RoszdravnadzorForm()
{
    // Report and Books are members and go before the child widgets, which the QWidget base frees
    // last. Without detaching, grids and sources would for a while point to destroyed data sets.
    DS->SetDataSet(nullptr);
    for (TzvDBGrid *g : BookGrids)
        if (g && g->DataSource())
            g->DataSource()->SetDataSet(nullptr);
    // The widgets still exist in the destructor's body, so their values can be read here. An
    // exception leaving a destructor would end the program, hence the hint instead.
    try {
        WriteSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), windowTitle());
    }
}

// The four colours come from the application's ini file, the report options from the settings kept
// with the database. The defaults clNone and clDefault mean "leave the grid's own colour", as the
// colour rules below read them.
void TMOLS_RoszdravnadzorForm::ReadSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(MolsSection);
    FColorFont = quint32(ini->ReadInteger(s, QStringLiteral("colorfont"), clGray));
    FColorBack = quint32(ini->ReadInteger(s, QStringLiteral("colorbackground"), clNone));
    FColorNotSel = quint32(ini->ReadInteger(s, QStringLiteral("colornotsel"), clDefault));
    FColorNotSelBk = quint32(ini->ReadInteger(s, QStringLiteral("colornotselbk"), clSilver));
    // Without a data module or its settings store the option controls keep the state they were
    // created with.
    if (TDM *dm = DM(); dm && dm->Ini()) {
        TMyDBIniFile *db = dm->Ini();
        // The default 0 stands for "no date", which NewReport later asks about.
        EditDate->SetDate(db->ReadFloat(s, QStringLiteral("EditDate"), 0));
        CheckOnlyLiveNeed->setChecked(db->ReadBool(s, QStringLiteral("OnlyLiveNeed"), true));
        CheckOnlyWithProducers->setChecked(db->ReadBool(s, QStringLiteral("OnlyWithProducers"), true));
        // Keeps the index within the four items: a stored 7 becomes 3 and a stored -1 becomes 0.
        // Adding an item to ComboNDS means raising both the bound here and, if wanted, the
        // default.
        ComboNDS->setCurrentIndex(qBound(0, db->ReadInteger(s, QStringLiteral("NDS"), 3), 3));
    }
}

// The mirror of ReadSettings: a key or a store changed in one must be changed in the other, or the
// value silently falls back to its default at the next opening.
void TMOLS_RoszdravnadzorForm::WriteSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(MolsSection);
    // The cast to int and the cast back to quint32 on reading keep all 32 bits: 0x80000005 is
    // written as -2147483643 and read back as 0x80000005.
    ini->WriteInteger(s, QStringLiteral("colorfont"), int(FColorFont));
    ini->WriteInteger(s, QStringLiteral("colorbackground"), int(FColorBack));
    ini->WriteInteger(s, QStringLiteral("colornotsel"), int(FColorNotSel));
    ini->WriteInteger(s, QStringLiteral("colornotselbk"), int(FColorNotSelBk));
    if (TDM *dm = DM(); dm && dm->Ini()) {
        TMyDBIniFile *db = dm->Ini();
        db->WriteBool(s, QStringLiteral("OnlyWithProducers"), CheckOnlyWithProducers->isChecked());
        db->WriteBool(s, QStringLiteral("OnlyLiveNeed"), CheckOnlyLiveNeed->isChecked());
        db->WriteInteger(s, QStringLiteral("NDS"), ComboNDS->currentIndex());
        db->WriteFloat(s, QStringLiteral("EditDate"), EditDate->Date());
    }
}

// Installs the function that colours each cell. Later rules overwrite earlier ones: not marked,
// then not registered, then the price warnings.
void TMOLS_RoszdravnadzorForm::SetGridColorRules()
{
    TAppIniFile *ini = GetAppIniFile();
    // These three are read once and copied into the function, so a change in the ini file shows
    // only after this method runs again. The form's own four colours are read through this at each
    // painting.
    const TColor maxColor = TColor(ini->ColorMaxPercent()), maxRegColor = TColor(ini->ColorMaxPercentRegistry()),
                 firstColor = TColor(ini->ColorCenaProducerToCenaReestr());
    StatGrid->OnGetCellParams = [this, maxColor, maxRegColor, firstColor](QObject *, Field *f, CellFont &font, TColor &bg,
                                                                           bool highlight) {
        // A highlighted cell keeps its highlight colours, and with no current record there are no
        // flags to read.
        if (highlight || !Report.Active() || Report.IsEmpty())
            return;
        // clNone and clDefault change nothing, so a colour set by an earlier rule shows through.
        auto apply = [&font, &bg](quint32 fc, quint32 bc) {
            if (TColor(fc) != clNone && TColor(fc) != clDefault)
                font.Color = TColor(fc);
            if (TColor(bc) != clNone && TColor(bc) != clDefault)
                bg = TColor(bc);
        };
        if (MolsFieldEmpty(Report, "ISSELECTED"))
            apply(FColorNotSel, FColorNotSelBk); // ISNOTSELECTED
        // One missing link, to the goods list or to the supplier list, is enough. With the default
        // colours a row both unmarked and unregistered gets the grey font from this rule and keeps
        // the silver background of the previous one, since FColorBack is clNone.
        if (MolsFieldEmpty(Report, "ID_STAT_EXT_BOOK") || MolsFieldEmpty(Report, "ID_ORG_STAT"))
            apply(FColorFont, FColorBack); // ISNOTREGISTERED
        // The price rules apply to every column with PRICE in its field name, such as PRICE_OUT or
        // MAX_PRICE_OUT; other columns keep the row colours.
        if (!f || !f->FieldName().toUpper().contains(QLatin1String("PRICE")))
            return;
        const bool over = MolsFlagSet(Report, "MAX_PRICE_OUT_FLAG"), overReg = MolsFlagSet(Report, "MAX_PRICE_OUT_REGISTRY_FLAG"),
                   first = MolsFlagSet(Report, "PRICE_FIRST_TO_PRICE_REG_FLAG");
        if (over || overReg || first) {
            font.Font.setBold(true);
            // When several flags are set, the excess over the maximum price wins, then the excess
            // over the registry maximum, then the producer's price. Only the font changes; the
            // row's background stays.
            font.Color = over ? maxColor : overReg ? maxRegColor : firstColor;
        }
    };
    StatGrid->viewport()->update();
}

TMOLSFilterItems TMOLS_RoszdravnadzorForm::FilterItems() const
{
    // Both items unchecked gives Off. The action group prevents both being checked, so testing the
    // first one first hides no choice.
    auto p = [](QAction *a, QAction *b) {
        return a->isChecked() ? TMOLSFilterItems::First : b->isChecked() ? TMOLSFilterItems::Second : TMOLSFilterItems::Off;
    };
    TMOLSFilterItems items;
    items.Registered = p(NFilterNotReg, NFilterReg);
    items.Selected = p(NFilterSel, NFilterNotSel);
    items.MaxPrice = p(NFilterMax, NFilterNotMax);
    items.ProducerPrice = p(NFilterFirst, NFilterNotFirst);
    return items;
}

// Brings the data set, the button, the count and the totals into line with the menu. It works on
// the rows already read, so it needs no new query for the report itself.
void TMOLS_RoszdravnadzorForm::ApplyFilter()
{
    const TMOLSFilterItems items = FilterItems();
    // The button alone is not enough: when the chosen items give no filter text, the filter counts
    // as off.
    const bool on = ActionHide->isChecked() && !MOLSFilterText(items).isEmpty();
    if (Report.Active()) {
        MOLSApplyFilter(Report, items, on);
        // Read after the filter has been set, so that the label follows it.
        LabCount->setText(QString::number(Report.RecordCount()));
    }
    // Must come before ShowSumma, which takes the filter's state from this button. setChecked does
    // not emit triggered, so ApplyFilter is not entered again.
    ActionHide->setChecked(on);
    ShowSumma();
}

void TMOLS_RoszdravnadzorForm::ShowSumma()
{
    // A call that arrives while the totals are being worked out returns at once; the outer call
    // fills the labels.
    if (FSummaGuard > 0)
        return;
    ++FSummaGuard;
    // Zeros go in first, so a failed calculation does not leave the sums of the previous filter on
    // screen.
    LabSumma->setText(QStringLiteral("0"));
    LabSummaOut->setText(QStringLiteral("0"));
    try {
        // The totals are asked from the database with the same filter items, not added up from the
        // rows of the grid.
        const TMOLSTotals t = MOLSTotals(DM(), ActionHide->isChecked(), FilterItems());
        LabSumma->setText(FormatFloat(QStringLiteral(",0.00"), t.Summary));
        LabSummaOut->setText(FormatFloat(QStringLiteral(",0.00"), t.SummaryOut));
    } catch (...) {
        --FSummaGuard;
        throw;
    }
    --FSummaGuard;
}

// The common way back after a change: it reads the report again and restores the formats, the
// filter and the current row. Callers need not reset any of these themselves.
void TMOLS_RoszdravnadzorForm::OpenReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qint64 current = 0;
    // The ID is taken before Close, since the record is gone afterwards; 0 means that there was no
    // row to return to.
    if (Report.Active() && !Report.IsEmpty())
        current = Report.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    DS->SetDataSet(nullptr);
    Report.Close();
    try {
        DM()->ReadQuery(&Report, MOLSReportSQL());
        for (int i = 0; i < Report.FieldCount(); ++i) {
            Field *f = Report.Fields(i);
            const QString n = f->FieldName().toUpper();
            if (f->IsStringField())
                continue;
            // The parts of the format are for positive, negative and zero values, so a zero price
            // shows as a blank. PRICE and SUMMA are tested before PERCENT, so a name holding both
            // would get two decimals.
            if (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE")))
                f->DisplayFormat = QStringLiteral(",0.00;-,0.00; ");
            else if (n.contains(QLatin1String("PERCENT")))
                f->DisplayFormat = QStringLiteral(",0.#;-,0.#; ");
        }
        if (Field *f = Report.FindField(QStringLiteral("ISSELECTED")))
            f->DisplayFormat = QStringLiteral("V; ; ;");
        DS->SetDataSet(&Report);
        ApplyFilter();
        // The row is sought after ApplyFilter, because setting the filter may move the cursor.
        if (current != 0)
            Report.Locate(QStringLiteral("ID"), Variant(current));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Only the mode is passed on, not the filter or the current row. The new marks appear in the grid
// because the report is read again.
void TMOLS_RoszdravnadzorForm::MarkAll(TMOLSMark mode)
{
    if (!Report.Active() || Report.IsEmpty())
        return;
    MOLSMarkAll(DM(), mode);
    OpenReport();
}

void TMOLS_RoszdravnadzorForm::ToggleMark()
{
    if (!Report.Active() || Report.IsEmpty())
        return;
    // SelectedField may be null, and then the double click still toggles the mark; only the two
    // producer columns are left out.
    const Field *col = StatGrid->SelectedField();
    if (col && (col->FieldName().toUpper() == QLatin1String("NAME_PRODUCER") ||
                col->FieldName().toUpper() == QLatin1String("ID_PRODUCERS")))
        return; // the producer action, which has no behaviour
    MOLSToggleMark(DM(), Report.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    OpenReport();
}

void TMOLS_RoszdravnadzorForm::NewReport()
{
    // A non-null FThread means that a report is being built, and a second start is ignored.
    if (FThread)
        return;
    // The date 0 is the unset state. Agreeing puts today into the editor, so the date used is also
    // visible and saved on closing; any other answer ends the start.
    if (EditDate->Date() == 0) {
        if (GetConfirm(QStringLiteral("Дата расчета остатков не указана. Установить дату расчета остатка на сегодня?")) != 1)
            return;
        EditDate->SetDate(dt::Date());
    }
    // Checked before the thread is made, so a refusal leaves the pages enabled and the old report
    // open.
    if (!MOLSCheckStorageList(DM()))
        return;
    try {
        auto *t = new TDBThreadMOLS();
        t->SetWaitForm(new TMyWait(QStringLiteral("Формирование нового отчета"), nullptr, nullptr, true));
        t->FreeWaitForm = true;
        t->SetParam(QStringLiteral("max_date"), Variant::fromDateTime(EditDate->Date()));
        // The callback is set, FThread is stored and the pages are disabled before start, so even
        // a very short run ends in a form that is ready for ThreadMOLSTerminate.
        t->OnTerminate = [this](TDBThread *th) { ThreadMOLSTerminate(th); };
        FThread = t;
        TabData->setEnabled(false);
        TabBooks->setEnabled(false);
        TabSettings->setEnabled(false);
        t->start();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса: ") + windowTitle());
    }
}

void TMOLS_RoszdravnadzorForm::ThreadMOLSTerminate(TDBThread *t)
{
    try {
        // The old rows are dropped whatever the outcome. After a failed or stopped run the report
        // therefore stays closed until the user opens it.
        DS->SetDataSet(nullptr);
        Report.Close();
        // The pages are enabled before the result is looked at, so a failure does not leave the
        // window locked.
        TabData->setEnabled(true);
        TabBooks->setEnabled(true);
        TabSettings->setEnabled(true);
        // Three things make a success: no error message, no stop request and a run that reached
        // its end. The cast holds because NewReport attaches this callback only to a
        // TDBThreadMOLS.
        const bool ok = t->ExceptionMessage().isEmpty() && !t->Terminated() && static_cast<TDBThreadMOLS *>(t)->Completed();
        // Cleared before OpenReport: should reading the report raise, a new run can still be
        // started.
        FThread = nullptr;
        if (ok) {
            PageControl->setCurrentWidget(TabData);
            OpenReport();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении формирования отчета в mols: ") + windowTitle());
    }
}

// With a name given the dialog is skipped; an empty one makes the user choose. Errors end here as
// a hint and do not reach the caller.
void TMOLS_RoszdravnadzorForm::Export(const QString &FileName)
{
    try {
        if (!MOLSReportReady(&Report))
            return;
        QString file = FileName;
        if (file.isEmpty()) {
            // The file dialog through the user-interface port.
            const QString folder = GetAppIniFile()->ReadString(QLatin1String(MolsSection), QStringLiteral("reportdialog"), QString());
            QuerySpec spec;
            spec.Kind = TQueryKind::SaveFile;
            spec.Caption = QStringLiteral("Укажите файл для сохранения");
            spec.Filters = {QStringLiteral("Файлы отчетов (*.csv)")};
            spec.DefaultExt = QStringLiteral("csv");
            spec.Root = folder;
            spec.Text = QString::fromLatin1(MOLSExportFileName);
            // Both a cancelled dialog and an empty name end the export without a message.
            if (!UiPort().Query(spec) || spec.Text.isEmpty())
                return;
            file = spec.Text;
        }
        // The folder is remembered only after an export that succeeded, and also when the caller
        // supplied the name; the next dialog starts there.
        if (MOLSExport(DM(), &Report, ComboNDS->currentIndex(), EditDate->Date(), file))
            GetAppIniFile()->WriteString(QLatin1String(MolsSection), QStringLiteral("reportdialog"), QFileInfo(file).absolutePath());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении данных"));
    }
}

void TMOLS_RoszdravnadzorForm::OpenBook(int tab)
{
    // Covers the index -1 that a tab widget reports when it has no current tab.
    if (tab < 0 || tab >= 5)
        return;
    TzvDBGrid *g = BookGrids[tab];
    // Detached first, attached again last. If the query raises, the grid stays empty rather than
    // showing half-filled data, and the error goes to the caller.
    g->DataSource()->SetDataSet(nullptr);
    Books[tab].Close();
    DM()->ReadQuery(&Books[tab], QString::fromUtf8(MolsBookTabs[tab].SQL));
    if (Field *f = Books[tab].FindField(QStringLiteral("ISCHECKED")))
        f->DisplayFormat = QStringLiteral("V; ; ;");
    g->DataSource()->SetDataSet(&Books[tab]);
}

// Searches by the beginning of NAME as the user types: after "А" and "С" the cursor stands on a
// name starting with "АС", in either case. The label is both the display and the only store of the
// typed text.
void TMOLS_RoszdravnadzorForm::SearchKey(QChar c)
{
    QString buf = ThSearchBuffer->text();
    const bool accepted = c.isLetterOrNumber() || QStringLiteral(" \"+,-=`").contains(c);
    if (!accepted) {
        // Any other character, for example a full stop or a bracket, serves to start the search
        // afresh; the cursor stays where it is.
        ThSearchBuffer->clear();
        return;
    }
    // From 250 characters on, further ones are dropped and the same text is searched again.
    if (buf.size() < 250)
        buf += c;
    ThSearchBuffer->setText(buf);
    if (!Report.Active() || Report.IsEmpty())
        return;
    const QString up = buf.toUpper();
    // While the current row still fits the longer text the cursor does not move, so typing on does
    // not jump back to an earlier match.
    if (Report.FieldByName(QStringLiteral("NAME"))->AsString().toUpper().startsWith(up))
        return;
    for (Report.First(); !Report.Eof(); Report.Next())
        if (Report.FieldByName(QStringLiteral("NAME"))->AsString().toUpper().startsWith(up))
            return;
    // Without a match the cursor goes to the first row, and the typed text is kept until it is
    // cleared by another character.
    Report.First();
}

// Asks for the options, then lets MOLSRegisterCodes walk the report; the two functions passed to
// it supply the user's answer for a product and the progress with the stop button.
void TMOLS_RoszdravnadzorForm::RegisterCodes()
{
    if (!Report.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Report.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    TMOLSRegisterParams p;
    {
        TCheckREGLiveneedParamsForm params(this);
        if (params.Run() != QDialog::Accepted)
            return;
        p.FromFirst = params.BtnFirst->isChecked();
        p.NoDialog = params.CheckNODialog->isChecked();
    }
    p.OnlyWithProducers = CheckOnlyWithProducers->isChecked();
    // Taken before the filter is lifted, since both that and the walk can change the current row.
    const qint64 current = Report.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Rows hidden by the filter are to be registered too. The progress bounds are set after this,
    // so they count the unfiltered report.
    Report.SetFiltered(false);
    TMyWait wait(QStringLiteral("Идет регистрация кодов"), nullptr, nullptr, true);
    wait.SetProgressBounds(0, Report.RecordCount());
    // One dialog serves the whole run; the function below refills it for each request, so every
    // field it uses must be set there each time.
    TFindCodeInBrakForm dialog(this);
    try {
        dialog.SetStatTableName(QStringLiteral("stat_ext_book"));
        int n = 0;
        MOLSRegisterCodes(
            DM(), Report, p,
            [&dialog](const TMOLSFindCodeRequest &r) {
                dialog.SetTovName(r.TovName);
                dialog.SetProducerName(r.ProducerName);
                dialog.SetCountryname(r.Countryname);
                dialog.SetTovarCena(r.TovarCena);
                const int result = dialog.Run();
                // Only the results 1 and 5 are passed on; any other, such as 0, becomes 2. The
                // chosen code travels with the answer.
                return TMOLSFindCodeAnswer{result == 1 || result == 5 ? result : 2, dialog.FBrakCODE};
            },
            [&wait, &n] {
                wait.SetProgressBarPos(++n);
                return wait.CheckStop();
            });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка регистрации строк в отчете"));
    }
    // Runs after an error as well, since the filter was lifted above. A row just registered may
    // drop out of the filter for unregistered ones, and if the old row is not found the first one
    // becomes current.
    ApplyFilter();
    if (!Report.Locate(QStringLiteral("ID"), Variant(current)))
        Report.First();
}

void TMOLS_RoszdravnadzorForm::RegisterBarcodes()
{
    if (!Report.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    TMyWait wait(QStringLiteral("Идет поиск соответствий по штрихкодам"), nullptr, nullptr, false);
    // All rows take part in the matching, not just the filtered ones. OpenReport at the end puts
    // the filter back, also after an error.
    Report.SetFiltered(false);
    try {
        MOLSRegisterBarcodes(DM(), Report);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка регистрации строк в отчете"));
    }
    OpenReport();
}

void TMOLS_RoszdravnadzorForm::MarkByCondition()
{
    if (!Report.Active() || Report.IsEmpty())
        return;
    TGetLiveneedFilterForm f(this);
    // The dialog object lives to the end of the method, so its dates and reasons can still be read
    // after it has closed.
    if (f.Run() != QDialog::Accepted)
        return;
    TMyWait wait(QStringLiteral("Идет изменение данных"), nullptr, nullptr, false);
    MOLSMarkByCondition(DM(), f.EditDateFrom->Date(), f.EditDateTo->Date(), f.CheckedReasons());
    OpenReport();
}

void TMOLS_RoszdravnadzorForm::LoadBook(int tab, const QString &FileName)
{
    // Tabs 2 and 4 have no file to load from, and the load button can still be enabled on tab 4.
    if (tab != 0 && tab != 1 && tab != 3)
        return;
    QString file = FileName;
    if (file.isEmpty()) {
        QuerySpec spec;
        spec.Kind = TQueryKind::OpenFile;
        spec.Caption = QStringLiteral("Укажите файл справочника, скачанный с сайта");
        spec.Filters = {QStringLiteral("Файл со справочником с сайта (*.csv *.xls *.txt)")};
        if (!UiPort().Query(spec) || spec.Text.isEmpty())
            return;
        file = spec.Text;
    }
    const QString text = tab == 1 ? QStringLiteral("Идет обновление справочников наименований и производителей")
                         : tab == 3 ? QStringLiteral("Идет обновление справочника организаций в нашей базе данных")
                                    : QStringLiteral("Идет обновление справочника складов в нашей базе данных");
    TMyWait wait(text, nullptr, nullptr, true);
    TMOLSLoadCounts c;
    try {
        // The tab picks the loader: 1 for goods, 3 for suppliers and, after the check above, 0 for
        // storages. When it returns false, the list is not read again and no completion message
        // appears.
        const bool done = tab == 1   ? RefreshSprBuffer(DM(), file, &wait, c)
                          : tab == 3 ? RefreshOrgsBuffer(DM(), file, &wait, c)
                                     : RefreshStoragesBuffer(DM(), file, &wait, c);
        if (done) {
            OpenBook(tab);
            CreateHintI(QStringLiteral("Процедура импорта завершена"));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Starts the search only from the column NAME itself; NAME_PRODUCER, for example, leaves the keys
// to the grid.
bool TMOLS_RoszdravnadzorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StatGrid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const Field *col = StatGrid->SelectedField();
        // The test for empty text must precede front(), which needs at least one character. Arrows
        // and function keys have no text, and Enter gives a control character, so these go on to
        // the grid.
        if (col && col->FieldName().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 && !k->text().isEmpty() &&
            k->text().front().isPrint()) {
            SearchKey(k->text().front());
            // True marks the key as handled, so the grid does not act on the same character.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
