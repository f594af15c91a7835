/*
 * Picks lots from the card file by filter, lets the user enter quantities and prices in a grid,
 * and turns the picked lots into invoices. A refresh collects the filter pages into a query and
 * hands Table to a background thread; EndLoad takes Table back, attaches it to the grid and totals
 * it. Until then the toolbar and pages are disabled, because the thread writes to the same Table.
 * Cell entries, the balance timer and the invoice generation later work on that Table too. Filter
 * settings are restored in the constructor and saved in the destructor.
 */
#include "GetNakladFromKartUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GetParamsToGenInvoicesFromPreqUnit.h"
#include "GetValForm.h"
#include "GetValStringForm.h"
#include "GridColumnHelpers.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "MyDBIniFile.h"
#include "MyWaitOpening.h"
#include "NakladFromKartGeneration.h"
#include "NakladFromKartQuery.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceUnit.h"
#include "RepoManagerService.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Settings section shared by the saved filters and by the rounding choices that GridKeyPress
// remembers per percent column.
const QString kSection = QStringLiteral("TGetNakladFromKartForm");

const struct
{
    const char *field, *title;
    int width;
} kKartColumns[] = {
    {"TH_QUANTITY_STRING", "Выбрать", 60}, {"NAME_STORAGE", "Склад", 110},      {"CODE_GOODS", "Код", 55},
    {"NAME", "Наименование", 220},         {"BALANCE_STRING", "Остаток", 60},  {"QUANTITY_STRING", "Приход", 55},
    {"PRICE", "Цена пост.", 65},           {"PRICE_OUT", "Цена", 65},           {"PERCENT", "Наценка", 55},
    {"PERCENT_FIRST", "Нац.произв.", 60},  {"PRICE_FIRST", "Цена произв.", 65}, {"PRICE_RP", "Цена реестра", 65},
    {"MAXPERCENT", "Макс.нац.", 55},       {"MAX_PRICE_OUT", "Макс.цена", 65},  {"SERIA", "Серия", 80},
    {"SHELF_LIFE", "Срок", 70},            {"NAME_PRODUCER", "Производитель", 120}, {"NUMBER_DOC", "Номер", 50},
    {"DATE_DOC", "Дата", 70},              {"ID_CARDS", "Карточка", 60},
};

QAction *kartAction(QWidget *owner, const QString &text, const char *name)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    owner->addAction(a);
    return a;
}

template <class W>
W *kartNamed(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Accepts a null field, which matches no column, and ignores case, so callers can pass the
// selected field's name without preparing it.
bool isColumn(const Field *f, const char *name) { return f && f->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

} // namespace

TGetNakladFromKartForm::TGetNakladFromKartForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GetNakladFromKartForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Набор накладной с помощью картотеки"));
    auto *layout = new QVBoxLayout(this);
    ToolBarButtons = kartNamed(new QToolBar(this), "ToolBarButtons");
    layout->addWidget(ToolBarButtons);
    SpButtonRefresh = kartAction(this, QStringLiteral("Открыть/обновить"), "SpButtonRefresh");
    ToolButton1 = kartAction(this, QStringLiteral("Выбрать все в накладную"), "ToolButton1");
    ToolButton3 = kartAction(this, QStringLiteral("Печать"), "ToolButton3");
    SpButtonDoNaklad = kartAction(this, QStringLiteral("Оформить накладные"), "SpButtonDoNaklad");
    BitBtnShowSumma = kartAction(this, QStringLiteral("Пересчитать"), "BitBtnShowSumma");
    BtnAutoPeresOstat = kartAction(this, QStringLiteral("Автопересчет"), "BtnAutoPeresOstat");
    BtnAutoPeresOstat->setCheckable(true);
    // Checked before the toggled signal is connected further down, so this call neither runs
    // ShowSumma nor assigns AutoShowSumma.
    BtnAutoPeresOstat->setChecked(true);
    for (QAction *a : {SpButtonRefresh, ToolButton1, ToolButton3, SpButtonDoNaklad, BitBtnShowSumma, BtnAutoPeresOstat})
        ToolBarButtons->addAction(a);

    PageControl = kartNamed(new QTabWidget(this), "PageControl");
    layout->addWidget(PageControl, 1);
    auto page = [this](const QString &caption, const char *name) {
        auto *w = kartNamed(new QWidget(PageControl), name);
        PageControl->addTab(w, caption);
        return w;
    };
    QWidget *common = page(QStringLiteral("Общие"), "TabSheetCommon");
    auto *f = new QFormLayout(common);
    auto combo = [common](const char *name, const QStringList &items) {
        auto *c = kartNamed(new QComboBox(common), name);
        c->addItems(items);
        return c;
    };
    QStringList orders;
    for (const char *o : NakladOrderItems)
        orders << QString::fromUtf8(o);
    EditOrder = combo("EditOrder", orders);
    // Starts with the one entry that means no filter, at index 0. The rates are appended later
    // from the NDS enumeration, which has to happen before ReadSettings restores a saved index.
    EditFiltNDS = combo("EditFiltNDS", {QStringLiteral("Все")});
    EditIsLiveNeed = combo("EditIsLiveNeed", {QStringLiteral("Все"), QStringLiteral("Только ЖНВЛС"), QStringLiteral("Все, кроме ЖНВЛС")});
    EditFilterREestr =
        combo("EditFilterREestr", {QStringLiteral("Все"), QStringLiteral("Не найдено в реестре"), QStringLiteral("С ценой реестра")});
    EditOrg = kartNamed(new TzvComboEdit(common), "EditOrg");
    EditSupplier = kartNamed(new TzvComboEdit(common), "EditSupplier");
    EditGoods = kartNamed(new TzvComboEdit(common), "EditGoods");
    // Date 0 is the starting value of these fields and also the default ReadSettings uses when
    // nothing was saved. The special text is a single space, so that Qt has a non-empty text to
    // show in place of the minimum date.
    auto date = [common](const char *name) {
        auto *d = kartNamed(new DateEdit(common), name);
        d->setSpecialValueText(QStringLiteral(" "));
        d->SetDate(0);
        return d;
    };
    EditMinDate = date("EditMinDate");
    EditMaxDate = date("EditMaxDate");
    EditMinSrok = date("EditMinSrok");
    EditMaxSrok = date("EditMaxSrok");
    auto price = [common](const char *name) {
        auto *s = kartNamed(new QDoubleSpinBox(common), name);
        s->setDecimals(2);
        s->setRange(0, 100000000);
        return s;
    };
    EditMinPrice = price("EditMinPrice");
    EditMaxPrice = price("EditMaxPrice");
    EditNakladRowsCount = kartNamed(new QSpinBox(common), "EditNakladRowsCount");
    EditNakladRowsCount->setRange(0, 100000);
    CheckOnlyMoreThanMaxPrice =
        kartNamed(new QCheckBox(QStringLiteral("Только с ценой выше максимальной"), common), "CheckOnlyMoreThanMaxPrice");
    CheckOnlyMoreThanMaxPriceReg =
        kartNamed(new QCheckBox(QStringLiteral("и выше максимальной от реестра"), common), "CheckOnlyMoreThanMaxPriceReg");
    f->addRow(QStringLiteral("Сортировка:"), EditOrder);
    f->addRow(QStringLiteral("НДС:"), EditFiltNDS);
    f->addRow(QStringLiteral("ЖНВЛС:"), EditIsLiveNeed);
    f->addRow(QStringLiteral("Реестр:"), EditFilterREestr);
    f->addRow(QStringLiteral("Организация:"), EditOrg);
    f->addRow(QStringLiteral("Поставщик:"), EditSupplier);
    f->addRow(QStringLiteral("Товар:"), EditGoods);
    f->addRow(QStringLiteral("Дата с:"), EditMinDate);
    f->addRow(QStringLiteral("Дата по:"), EditMaxDate);
    f->addRow(QStringLiteral("Срок годности с:"), EditMinSrok);
    f->addRow(QStringLiteral("Срок годности по:"), EditMaxSrok);
    f->addRow(QStringLiteral("Цена от:"), EditMinPrice);
    f->addRow(QStringLiteral("Цена до:"), EditMaxPrice);
    f->addRow(QStringLiteral("Строк в накладной:"), EditNakladRowsCount);
    f->addRow(CheckOnlyMoreThanMaxPrice);
    f->addRow(CheckOnlyMoreThanMaxPriceReg);

    auto treePage = [&](const QString &caption, const char *pageName, const char *treeName) {
        QWidget *p = page(caption, pageName);
        auto *t = kartNamed(new CheckTreeView(p), treeName);
        (new QVBoxLayout(p))->addWidget(t);
        return t;
    };
    ListStorages = treePage(QStringLiteral("Склады"), "TabSheetStorages", "ListStorages");
    ListGoodsGroups = treePage(QStringLiteral("Группы товаров"), "TabSheetGoodsGroups", "ListGoodsGroups");
    ListDocReasons = treePage(QStringLiteral("Основания"), "TabSheetReasons", "ListDocReasons");

    QWidget *data = page(QStringLiteral("Данные"), "TabSheetData");
    auto *dl = new QVBoxLayout(data);
    Grid = kartNamed(new TzvDBGrid(data), "Grid");
    dl->addWidget(Grid, 1);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : kKartColumns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    auto *bottom = new QHBoxLayout;
    LabSumma = kartNamed(new QLabel(data), "LabSumma");
    BufferText = kartNamed(new QLabel(data), "BufferText");
    bottom->addWidget(BufferText);
    bottom->addStretch();
    bottom->addWidget(LabSumma);
    dl->addLayout(bottom);

    // step 8: the colouring of the lots: the rules with the workstation's colours, applied by
    // name in their order.
    {
        TAppIniFile *ini = GetAppIniFile();
        const QString prices = QStringLiteral("PRICE;PRICE_OUT;PRICE_FIRST;PRICE_REGISTRY;PRICE_RP;PERCENT;PERCENT_FIRST");
        Grid->SetShowColumnProperty(QStringLiteral("PRICES_NOT_EQUAL"), QStringLiteral("PRICE_OUT;PRICE_OUT_OLD;PERCENT;PERCENT_FIRST"),
                                    clNone, clNone, true);
        Grid->SetShowColumnProperty(QStringLiteral("ISLIVENEED"), QStringLiteral("ID_GOODS;NAME;CODE_GOODS;ISLIVENEED"),
                                    ini->ColorIsliveNeed(), ini->ColorIsliveNeedbg(), false);
        Grid->SetShowColumnProperty(QStringLiteral("MAXPERCENT"), QString(), ini->ColorMaxPercent(), clNone, true);
        Grid->SetShowColumnProperty(QStringLiteral("MAXPERCENTREGISTRY"), QString(), ini->ColorMaxPercentRegistry(), clNone, true);
        Grid->SetShowColumnProperty(QStringLiteral("NULLPRICEREG"), prices, ini->ColorNullPriceReg(), ini->ColorNullPriceRegBg(), false);
        Grid->SetShowColumnProperty(QStringLiteral("NULLPRICEREGALL"), prices, ini->ColorNullPriceRegAll(),
                                    ini->ColorNullPriceRegAllBg(), false);
    }
    // Colours one cell. The field is the column being drawn, but the values compared come from the
    // current record of Table. Highlighted cells are left alone so that the selection keeps its
    // own colours.
    Grid->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &bg, bool highlight) {
        if (highlight || !field || !Table.Active() || Table.IsEmpty())
            return;
        // A field that is absent or null counts as zero, here and in num below, so the rules can
        // be tested on a result set without that column.
        auto cur = [this](const char *n) {
            Field *x = Table.FindField(QLatin1String(n));
            return x && !x->IsNull() ? x->AsCurrency() : Currency();
        };
        auto num = [this](const char *n) {
            Field *x = Table.FindField(QLatin1String(n));
            return x && !x->IsNull() ? x->AsFloat() : 0.0;
        };
        // The rules can apply together: a cell may pass through several of them, and they work on
        // the same font and bg in the order of the tests below.
        auto apply = [&](const char *rule) { Grid->GetShowColumnProperty(QLatin1String(rule), field, font, bg); };
        if (cur("PRICE_OUT_OLD") != cur("PRICE_OUT"))
            apply("PRICES_NOT_EQUAL");
        const bool live = num("ISLIVENEED") != 0;
        if (live)
            apply("ISLIVENEED");
        // The comparison is strict. With PRICE 100, MAXPERCENT 20 and MAX_PRICE_OUT 120, a
        // PRICE_OUT of 125 triggers MAXPERCENT, while exactly 120 does not. The registry limit is
        // tested just when this condition fails, so the two rules are not applied to the same
        // cell.
        if ((cur("PRICE") > Currency() || cur("PRICE_REGISTRY") > Currency()) && num("MAXPERCENT") > 0
            && cur("MAX_PRICE_OUT") < cur("PRICE_OUT"))
            apply("MAXPERCENT");
        else if (num("MAXPERCENTOPT") > 0 && cur("MAX_PRICE_OUT_REG") < cur("PRICE_OUT"))
            apply("MAXPERCENTREGISTRY");
        // A null PRICE_RP reads as zero and counts as a missing price. When PRICE_REGISTRY is zero
        // as well, NULLPRICEREGALL is applied on top of NULLPRICEREG, not instead of it.
        if (live && cur("PRICE_RP") == Currency()) {
            apply("NULLPRICEREG");
            if (cur("PRICE_REGISTRY") == Currency())
                apply("NULLPRICEREGALL");
        }
    };
    // A digit starts an entry in the selected cell and becomes its first character. Zeroing the
    // key marks it as used, so the same press is not also taken as input for something else.
    Grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            GridKeyPress(QString(QChar(key)));
            key = 0;
        }
    };

    TimerRefreshBalances = kartNamed(new QTimer(this), "TimerRefreshBalances");
    TimerRefreshBalances->setInterval(3000);
    connect(TimerRefreshBalances, &QTimer::timeout, this, &TGetNakladFromKartForm::TimerRefreshBalancesTimer);
    connect(SpButtonRefresh, &QAction::triggered, this, &TGetNakladFromKartForm::SpButtonRefreshClick);
    // Totals are refreshed when NakladChooseAll returns true, whatever the state of the automatic
    // recalculation button.
    connect(ToolButton1, &QAction::triggered, this, [this] {
        if (NakladChooseAll(Table))
            ShowSumma();
    });
    connect(ToolButton3, &QAction::triggered, this, [this] {
        std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
        repo->SetGroupName(QStringLiteral("НАБОР_НАКЛ_ПО_КАРТОТЕКЕ"));
        repo->SetDataSet(&Table);
        repo->Execute(0);
    });
    connect(SpButtonDoNaklad, &QAction::triggered, this, &TGetNakladFromKartForm::SpButtonDoNakladClick);
    connect(BitBtnShowSumma, &QAction::triggered, this, &TGetNakladFromKartForm::ShowSumma);
    // Entries made while the button was off did not update the totals, so switching it on
    // recalculates at once.
    connect(BtnAutoPeresOstat, &QAction::toggled, this, [this](bool on) {
        AutoShowSumma = on;
        if (on)
            ShowSumma();
    });
    // QComboBox emits activated on a choice by the user and not on setCurrentIndex. ReadSettings
    // can therefore restore the order without sorting a table that is not open yet; EndLoad
    // applies it after a load.
    connect(EditOrder, qOverload<int>(&QComboBox::activated), this, [this] { CheckOrder(); });

    // The order matters: ReadSettings uses FOrg, FSupplier and FGoods, so the edits are bound
    // first, and a tree needs its nodes before its saved check marks can be restored. An Exception
    // skips the remaining steps of this block but still lets the window open, after an alert.
    try {
        FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        FSupplier = BindComboEditToElement(EditSupplier, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        FGoods = BindComboEditToElement(EditGoods, RefElementClass<Tp2RefElementGoods>());
        Storages = new TTreeViewHelperStorages(ListStorages);
        GoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        DocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        for (TTreeViewHelper *t : {static_cast<TTreeViewHelper *>(Storages), static_cast<TTreeViewHelper *>(GoodsGroups),
                                   static_cast<TTreeViewHelper *>(DocReasons)}) {
            t->GenerateList();
            t->RestoreCheckedList();
        }
        if (TDM *dm = DM()) {
            for (const QString &item : dm->GetEnumArr(QStringLiteral("NDS")))
                EditFiltNDS->addItem(item);
        }
        ReadSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка открытия формы"));
    }
    try {
        if (TDM *dm = DM()) {
            // An interval of 0 turns the periodic refresh off: the timer is configured but not
            // started. It also stays stopped when there is no data module or the setting cannot be
            // read.
            const int interval = dm->Ini()->AutoRefreshGoodsInterval();
            TimerRefreshBalances->setInterval(interval);
            if (interval != 0)
                TimerRefreshBalances->start();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка инициализации интервала"));
    }
    PageControl->setCurrentIndex(0);
    resize(1200, 650);
}

TGetNakladFromKartForm::~TGetNakladFromKartForm()
{
    // A load still going stops and ends before the table it fills goes away.
    if (FThread) {
        // OnTerminate is cleared first so that EndLoad is not called on a window being destroyed.
        // wait() then blocks until the thread has stopped using Table, and the thread's pointer to
        // Table is dropped.
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
        FThread->wait();
        if (FThread)
            FThread->SetReturnData(nullptr);
    }
    // A destructor is noexcept by default, so an Exception leaving it would end the program. A
    // failed save therefore costs the settings and nothing more.
    try {
        WriteSettings();
    } catch (const Exception &) {
    }
    // Table goes away before the base class deletes the child DataSource and grid, so they must
    // not refer to it any longer.
    DS->SetDataSet(nullptr);
}

// Restores what WriteSettings keeps. The document dates, the price limits and the registry filter
// are not among the saved values, so they start at their defaults in a new window.
void TGetNakladFromKartForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // Combo boxes are saved by position, not by text. Reordering or inserting items changes what
    // an already saved index selects.
    EditFiltNDS->setCurrentIndex(ini.ReadInteger(kSection, QStringLiteral("FiltNDS"), 0));
    EditOrder->setCurrentIndex(ini.ReadInteger(kSection, QStringLiteral("Order"), 0));
    // A saved ID is given to the element and the edit's text is refreshed from it. With ID 0 the
    // free text is restored instead, from the same key with Name appended: for FilterGoods that is
    // FilterGoodsName.
    auto restore = [&](TzvRefElement *e, TzvComboEdit *edit, const char *key) {
        const qint64 id = ini.ReadInt64(kSection, QLatin1String(key), 0);
        if (id != 0) {
            e->SetIDInt(id);
            RefreshComboEditText(edit);
        } else {
            edit->setText(ini.ReadString(kSection, QLatin1String(key) + QStringLiteral("Name"), QString()));
        }
    };
    restore(FGoods, EditGoods, "FilterGoods");
    restore(FOrg, EditOrg, "FilterOrg");
    restore(FSupplier, EditSupplier, "FilterSupplier");
    EditMinSrok->SetDate(ini.ReadDate(kSection, QStringLiteral("MinSrok"), 0));
    EditMaxSrok->SetDate(ini.ReadDate(kSection, QStringLiteral("MaxSrok"), 0));
    EditNakladRowsCount->setValue(ini.ReadInteger(kSection, QStringLiteral("NakladRowsCount"), 0));
    EditIsLiveNeed->setCurrentIndex(ini.ReadInteger(kSection, QStringLiteral("filterisliveneed1"), 0));
    CheckOnlyMoreThanMaxPrice->setChecked(ini.ReadBool(kSection, QStringLiteral("onlymorethanmaxprice"), false));
    CheckOnlyMoreThanMaxPriceReg->setChecked(ini.ReadBool(kSection, QStringLiteral("onlymorethanmaxpricereg"), false));
}

void TGetNakladFromKartForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(kSection, QStringLiteral("FiltNDS"), EditFiltNDS->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Order"), EditOrder->currentIndex());
    // Both ID and text are written, so text typed without choosing an element survives with ID 0.
    // The element pointer is still null if binding failed in the constructor, and 0 is stored
    // then.
    auto keep = [&](TzvRefElement *e, TzvComboEdit *edit, const char *key) {
        ini.WriteInt64(kSection, QLatin1String(key), e ? e->IDInt() : 0);
        ini.WriteString(kSection, QLatin1String(key) + QStringLiteral("Name"), edit->text());
    };
    keep(FGoods, EditGoods, "FilterGoods");
    keep(FOrg, EditOrg, "FilterOrg");
    keep(FSupplier, EditSupplier, "FilterSupplier");
    ini.WriteDate(kSection, QStringLiteral("MinSrok"), EditMinSrok->Date());
    ini.WriteDate(kSection, QStringLiteral("MaxSrok"), EditMaxSrok->Date());
    ini.WriteInteger(kSection, QStringLiteral("NakladRowsCount"), EditNakladRowsCount->value());
    ini.WriteInteger(kSection, QStringLiteral("filterisliveneed1"), EditIsLiveNeed->currentIndex());
    ini.WriteBool(kSection, QStringLiteral("onlymorethanmaxprice"), CheckOnlyMoreThanMaxPrice->isChecked());
    ini.WriteBool(kSection, QStringLiteral("onlymorethanmaxpricereg"), CheckOnlyMoreThanMaxPriceReg->isChecked());
    Storages->SaveCheckedList();
    GoodsGroups->SaveCheckedList();
    DocReasons->SaveCheckedList();
}

// Copies the state of the filter pages into a plain value, so that building the query does not
// depend on the widgets. Needs the trees and elements bound in the constructor.
TNakladFromKartFilter TGetNakladFromKartForm::filter() const
{
    TNakladFromKartFilter F;
    F.Storages = Storages->GetCheckedIDsArr();
    // Storages with nothing checked are passed on as they are. The reasons below differ: there, no
    // check mark at all means the same as everything checked.
    F.AllStorages = Storages->CheckedAll();
    F.StoragesTag = Storages->TreeName();
    F.Reasons = DocReasons->GetCheckedIDsArr();
    F.AllReasons = DocReasons->CheckedCount() == 0 || DocReasons->CheckedAll();
    F.ReasonsTag = DocReasons->TreeName();
    GoodsGroups->GenCheckedArrays(&F.GoodsGroups);
    // The ID and the visible text travel together, because an edit can hold text with no element
    // behind it; the ID is then 0 and the text is what was typed.
    F.IDOrg = FOrg->IDInt();
    F.NameOrg = EditOrg->text();
    F.IDSupplier = FSupplier->IDInt();
    F.NameSupplier = EditSupplier->text();
    F.IDGoods = FGoods->IDInt();
    F.NameGoods = EditGoods->text();
    F.MinDate = EditMinDate->Date();
    F.MaxDate = EditMaxDate->Date();
    F.MinSrok = EditMinSrok->Date();
    F.MaxSrok = EditMaxSrok->Date();
    // Both index and number are needed. The text of the first entry is not a number and converts
    // to 0, the same as a rate of 0 would, so only the index tells them apart. An entry reading 10
    // gives the value 10.
    F.NDSItem = EditFiltNDS->currentIndex();
    F.NDSValue = EditFiltNDS->currentText().toInt();
    F.IsLiveNeed = EditIsLiveNeed->currentIndex();
    F.MinPrice = Currency::fromDouble(EditMinPrice->value());
    F.MaxPrice = Currency::fromDouble(EditMaxPrice->value());
    F.FilterReestr = EditFilterREestr->currentIndex();
    return F;
}

// Starts a load in the background. On success the controls stay disabled when this method returns,
// and EndLoad enables them again.
void TGetNakladFromKartForm::SpButtonRefreshClick()
{
    if (FThread)
        return;
    // The filter is checked before anything is closed, so a refused start leaves the lots already
    // shown, and the quantities entered in them, untouched.
    const TNakladFromKartFilter F = filter();
    if (!NakladFromKartCanStart(F))
        return;
    ToolBarButtons->setEnabled(false);
    PageControl->setEnabled(false);
    // The grid is detached and notifications are stopped before Table is emptied. Filter, sort
    // order and field list are reset too, because they belong to the previous result and the new
    // one brings its own fields.
    DS->SetDataSet(nullptr);
    Table.DisableControls();
    Table.Close();
    Table.SetFiltered(false);
    Table.SetIndexFieldNames(QString());
    Table.ClearFields();
    // The unique_ptr owns the thread until it is started, so an error while building the query
    // frees it. Ownership is given up at release(), just before start().
    auto th = std::make_unique<TGetNakladFromKartThread>();
    try {
        TNakladFromKartQuery q = BuildNakladFromKartQuery(F, DM()->GetDB());
        th->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            th->SetParam(p.first, p.second);
        th->IDArr().Add(&q.IDArr);
        // The thread fills Table directly. From start() until EndLoad runs, code in this window
        // has to leave Table alone.
        th->SetReturnData(&Table);
        th->CheckOnlyMoreThanMaxPrice = CheckOnlyMoreThanMaxPrice->isChecked();
        th->CheckOnlyMoreThanMaxPriceReg = CheckOnlyMoreThanMaxPriceReg->isChecked();
        th->OrderData = EditOrder->currentIndex();
        th->Rates = CurrentNakladFromKartRates();
        th->SetWaitForm(new TMyWaitOpening(QStringLiteral("Сбор данных по картотеке"), this, this, true));
        th->FreeWaitForm = true;
        // The callback holds a guarded pointer, which turns null when the window is deleted, so a
        // late notification does not reach a destroyed form.
        QPointer<TGetNakladFromKartForm> self(this);
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->EndLoad(t);
        };
        // Set before start(), so that a quick finish finds FThread in place and EndLoad's reset to
        // null is not overwritten afterwards.
        FThread = th.get();
        th.release()->start();
    } catch (const Exception &e) {
        // EndLoad will not run for a load that did not start, so what was disabled above is
        // enabled here, including the counterpart of DisableControls.
        ToolBarButtons->setEnabled(true);
        PageControl->setEnabled(true);
        Table.EnableControls();
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по картотеке"));
    }
}

void TGetNakladFromKartForm::EndLoad(TDBThread *t)
{
    // Cleared first, because SpButtonRefreshClick refuses to start while a load is registered.
    FThread = nullptr;
    ToolBarButtons->setEnabled(true);
    PageControl->setEnabled(true);
    try {
        // A failed or stopped load may have left part of the rows, so Table is closed and the grid
        // remains detached.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated()) {
            Table.Close();
        } else if (Table.Active()) {
            // Formats are chosen by field name. The sections stand for positive, negative and zero
            // values, so a flag of 1 shows its word and 0 shows a blank. A name containing PRICE
            // or SUMMA gets the money format if the field is numeric, which keeps text columns
            // with such names out.
            for (Field *f : Table.FieldList()) {
                const QString n = f->FieldName().toUpper();
                if (n == QLatin1String("ISNARCOTIC"))
                    f->DisplayFormat = QStringLiteral("НАРКОТИЧ; ; ;");
                else if (n == QLatin1String("ISLIVENEED"))
                    f->DisplayFormat = QStringLiteral("ЖНВЛС; ; ;");
                else if ((n.contains(QLatin1String("PRICE")) || n.contains(QLatin1String("SUMMA")))
                         && (f->DataType() == ftCurrency || f->DataType() == ftFloat || f->DataType() == ftBCD
                             || f->DataType() == ftFMTBcd))
                    f->DisplayFormat = QStringLiteral(",#0.00;; ;");
            }
            // Attached after the formats are set, while controls are still disabled, so totals and
            // sorting are done before the grid is told to update.
            DS->SetDataSet(&Table);
            ShowSumma();
            CheckOrder();
            // The grid was created as a child of the data page, so its parent is the tab to bring
            // forward.
            PageControl->setCurrentWidget(Grid->parentWidget());
            Grid->setFocus();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
    // Pairs with DisableControls in SpButtonRefreshClick and is reached after success, a failed
    // load and a caught Exception alike.
    Table.EnableControls();
}

// The label is cleared before the check, so old totals do not stay beside a closed table. The
// amounts are formatted by a callback, which gives them the workstation's currency format.
void TGetNakladFromKartForm::ShowSumma()
{
    LabSumma->clear();
    if (!Table.Active())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAppIniFile *ini = GetAppIniFile();
    LabSumma->setText(NakladTotalsText(Table, [ini](Currency c) { return ini->MyCurrToStr(c); }));
    QApplication::restoreOverrideCursor();
}

// The index is the position in NakladOrderItems, from which the combo box was filled, so the list
// and the sorting must agree on the order of items.
void TGetNakladFromKartForm::CheckOrder() { ApplyNakladOrder(Table, EditOrder->currentIndex()); }

// Edits the selected cell, starting from the digit already typed. Quantity, price and percent
// columns have their own editor and setter; a digit in another column changes nothing. Cancelling
// the price or percent editor returns before the record is touched.
void TGetNakladFromKartForm::GridKeyPress(const QString &Typed)
{
    Field *f = Grid->SelectedField();
    if (!f || !Table.Active() || Table.IsEmpty())
        return;
    const QRect cell = Grid->visualRect(Grid->currentIndex());
    TDM *dm = DM();
    bool done = false;
    if (isColumn(f, "TH_QUANTITY_STRING") || isColumn(f, "TH_QUANTITY") || isColumn(f, "TH_QUANTITY_DNMR")) {
        const bool cannotMinus = dm && dm->Ini()->CannotMinusOstat();
        // NakladQuantityEntry runs the entry and calls back for the text, so the dialog stays out
        // of it. The callback returns the edited text and tells whether Enter, Down or Up closed
        // the editor.
        done = NakladQuantityEntry(
            Table, f->FieldName(), Typed,
            [this, cell](QString &text) {
                TGetValStringForm editor(Grid);
                editor.SetCoord(Grid->viewport(), cell, true, true);
                editor.EditText->setText(text);
                // Without a selection the next key is added to the first digit instead of
                // replacing it: typing 1 and then 2 gives 12.
                editor.EditText->deselect();
                if (editor.exec() != QDialog::Accepted)
                    return TNakladEntryKey::Cancel;
                text = editor.EditText->text();
                return editor.lastkey == Qt::Key_Down ? TNakladEntryKey::Down
                       : editor.lastkey == Qt::Key_Up ? TNakladEntryKey::Up
                                                       : TNakladEntryKey::Ok;
            },
            cannotMinus);
    } else if (isColumn(f, "PRICE_OUT")) {
        TGetValStringForm editor(Grid);
        editor.SetCoord(Grid->viewport(), cell, true, true);
        editor.EditText->setText(Typed);
        editor.EditText->deselect();
        if (editor.exec() != QDialog::Accepted)
            return;
        SetNakladPriceOut(Table, Currency::fromDouble(editor.EditText->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble()),
                          CurrentNakladFromKartRates());
        done = true;
    } else if (isColumn(f, "PERCENT") || isColumn(f, "PERCENT_FIRST")) {
        TAppIniFile &ini = *GetAppIniFile();
        const QString column = f->FieldName().toUpper();
        TGetValForm editor(Grid);
        editor.SetCoord(Grid->viewport(), cell, true, true);
        editor.EditValue->setText(Typed);
        // The rounding choice is remembered separately for the two percent columns, since the
        // upper-case column name is part of the key, as in GetValEditRovnPERCENT. It is written
        // back once the editor has been accepted.
        editor.EditRovn->setCurrentIndex(ini.ReadInteger(kSection, QStringLiteral("GetValEditRovn") + column, 0));
        editor.EditRovnUp->setChecked(ini.ReadBool(kSection, QStringLiteral("GetValEditRovnUp") + column, false));
        if (editor.exec() != QDialog::Accepted)
            return;
        ini.WriteInteger(kSection, QStringLiteral("GetValEditRovn") + column, editor.EditRovn->currentIndex());
        ini.WriteBool(kSection, QStringLiteral("GetValEditRovnUp") + column, editor.EditRovnUp->isChecked());
        TNakladRounding r;
        r.Rounding = editor.EditRovn->currentIndex();
        r.Up = editor.EditRovnUp->isChecked();
        Field *dn = Table.FieldByName(QStringLiteral("TH_QUANTITY_DNMR"));
        // The divisor is 0 unless the setting is on and the record has a TH_QUANTITY_DNMR value.
        r.Divisor = dm && dm->Ini()->CheckDivnRound() && !dn->IsNull() ? dn->AsInteger() : 0;
        SetNakladPercent(Table, column, editor.EditValue->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), r,
                         CurrentNakladFromKartRates());
        // Closing the editor with Down or Up moves to the neighbouring record, so a column can be
        // filled row by row from the keyboard.
        if (editor.LastKey == VK_DOWN)
            Table.Next();
        else if (editor.LastKey == VK_UP)
            Table.Prior();
        done = true;
    }
    // With automatic recalculation off, the totals keep their old value until the user asks for
    // them.
    if (done && AutoShowSumma)
        ShowSumma();
}

// Asks for the generation parameters, validates and saves them, then lets
// TNakladFromKartGeneration create the invoices through callbacks that wrap the document windows.
// Cancelling the dialog leaves before anything is saved or created.
void TGetNakladFromKartForm::SpButtonDoNakladClick()
{
    if (!Table.Active())
        return;
    TGetParamsForGenInvoicesFromPreqForm dlg(this);
    QList<qint64> seen;
    {
        // A cloned cursor is walked and sorted instead of Table, so the grid keeps its current
        // record and order. The enclosing block ends the clone before generation starts.
        MemDataSet c;
        c.CloneCursor(Table);
        c.Open();
        c.SetIndexFieldNames(QStringLiteral("ID_STORAGE"));
        for (c.First(); !c.Eof(); c.Next()) {
            const qint64 id = c.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt();
            // Each storage is offered once and rows without one are skipped. Rows with storages 5,
            // 0, 3, 5 are visited as 0, 3, 5, 5 and add 3 and then 5.
            if (id == 0 || seen.contains(id))
                continue;
            seen << id;
            dlg.AddStorage(id, uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {Variant(id)},
                                                    DM()->GetDB()).toString());
        }
    }
    try {
        // The last used parameters prefill the dialog, except organisation and consignee, which
        // have to be chosen anew. A failure here gives a warning and the dialog still opens.
        const TNakladGenParams kept = LoadNakladGenParams();
        dlg.Reason()->SetIDInt(kept.Reason);
        dlg.PrimaryStorage()->SetIDInt(kept.PrimaryStorage);
        dlg.ReasonOut()->SetIDInt(kept.ReasonOut);
        dlg.ReasonIn()->SetIDInt(kept.ReasonIn);
        dlg.Supplier()->SetIDInt(kept.Supplier);
        dlg.EditPercent->setValue(kept.Percent);
        dlg.CheckCloseInvoices->setChecked(kept.CloseInvoices);
        dlg.CheckIncludeMarks->setChecked(kept.IncludeMarks);
        dlg.RadioBVar1->setChecked(kept.Variant1);
        dlg.RadioBVar2->setChecked(!kept.Variant1);
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Восстановление параметров"));
    }
    TNakladGenParams P;
    // The same dialog object is shown again after a refusal, so the answers already given are
    // kept. P is filled anew on each pass.
    for (;;) {
        const bool ok = ExecParams ? ExecParams(dlg) : dlg.exec() == QDialog::Accepted;
        if (!ok)
            return;
        P.Org = dlg.Org()->IDInt();
        P.Consignee = dlg.Consignee()->IDInt();
        P.Reason = dlg.Reason()->IDInt();
        P.PrimaryStorage = dlg.PrimaryStorage()->IDInt();
        P.ReasonOut = dlg.ReasonOut()->IDInt();
        P.ReasonIn = dlg.ReasonIn()->IDInt();
        P.Supplier = dlg.Supplier()->IDInt();
        P.Percent = dlg.EditPercent->value();
        P.CloseInvoices = dlg.CheckCloseInvoices->isChecked();
        P.IncludeMarks = dlg.CheckIncludeMarks->isChecked();
        P.Variant1 = dlg.RadioBVar1->isChecked();
        const QString refusal = CheckNakladGenParams(P);
        if (refusal.isEmpty())
            break;
        CreateHintW(refusal);
        if (ExecParams)
            return;   // an answered dialog is not asked again
    }
    // Names are looked up after the parameters have passed the check. Failing to save the
    // parameters is a warning and does not stop the generation.
    auto nameOf = [](qint64 id) {
        return uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {Variant(id)}, DM()->GetDB()).toString();
    };
    P.OrgName = nameOf(P.Org);
    P.ConsigneeName = nameOf(P.Consignee);
    try {
        SaveNakladGenParams(P);
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Сохранение параметров"));
    }
    TNakladFromKartGeneration g(DM(), Table, P);
    // The row limit comes from the window's own field, not from the parameter dialog.
    g.RowLimit = EditNakladRowsCount->value();
    QPointer<TGetNakladFromKartForm> self(this);
    // The generation works with documents, while saving, showing and closing are done by windows.
    // These maps lead from a document back to its window. The callbacks capture them by reference,
    // so they are valid only while this method runs.
    QHash<OutInvoiceDocument *, TOutInvoiceForm *> outForms;
    QHash<InInvoiceDocument *, TInInvoiceForm *> inForms;
    g.CreateOut = [&outForms] {
        auto *w = new TOutInvoiceForm(nullptr);
        outForms.insert(&w->Document(), w);
        return &w->Document();
    };
    g.CreateIn = [&inForms] {
        auto *w = new TInInvoiceForm(nullptr);
        inForms.insert(&w->Document(), w);
        return &w->Document();
    };
    g.SaveOut = [&outForms](OutInvoiceDocument &d) { return outForms.value(&d)->SaveInvoice(); };
    // Success is read from the document's state after the save action: no changes left and a
    // non-zero ID. The outgoing side returns SaveInvoice's own result instead.
    g.SaveIn = [&inForms](InInvoiceDocument &d) {
        inForms.value(&d)->RunSaveAction();
        return !d.DocIsChanged() && d.ActiveID() != 0;
    };
    g.ShowOut = [&outForms, self](OutInvoiceDocument &d) {
        TOutInvoiceForm *w = outForms.value(&d);
        // The new window gets a link back to this form, or null if the form has been deleted in
        // the meantime.
        w->ParentPreq = self.data();
        w->SetCaption();
        w->ShowSummary();
        w->show();
    };
    g.CloseOut = [&outForms](OutInvoiceDocument &d) { outForms.value(&d)->close(); };
    g.CloseIn = [&inForms](InInvoiceDocument &d) { inForms.value(&d)->close(); };
    g.ShowSumma = [self] {
        if (self)
            self->ShowSumma();
    };
    g.Run(NakladGenStorageOrder(P, dlg.CheckedStorages()));
    // intermediate windows that were kept are shown
    for (TOutInvoiceForm *w : outForms)
        if (!w->isVisible() && !P.CloseInvoices)
            w->show();
    // Incoming windows follow the same rule as outgoing ones: when invoices are to be closed,
    // hidden windows are not brought up here.
    for (TInInvoiceForm *w : inForms)
        if (!w->isVisible() && !P.CloseInvoices)
            w->show();
}

// Updates the balances of the rows in view, not of the whole table, which keeps the periodic query
// small.
void TGetNakladFromKartForm::TimerRefreshBalancesTimer()
{
    // A tick is skipped when there is nothing to show or Table is in use elsewhere. During a load
    // the thread is filling Table, so it must not be read or changed here.
    if (!Grid->model() || !Table.Active() || Table.IsEmpty() || Table.ControlsDisabled() || Loading())
        return;
    QList<int> recNos;
    // rowAt gives -1 below the last row, and the last record is used then. Record numbers start at
    // 1, grid rows at 0: visible rows 10 to 39 become records 11 to 40, and three rows in a tall
    // view become 1 to 3.
    const int first = Grid->rowAt(0), last = Grid->rowAt(Grid->viewport()->height() - 1);
    const int end = last < 0 ? Table.RecordCount() - 1 : last;
    for (int r = std::max(first, 0); r <= end; ++r)
        recNos << r + 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Table.DisableControls();
    // An Exception is dropped without a message, since the timer would repeat it at each tick.
    // Controls and cursor are restored either way, and the next tick tries again.
    try {
        RefreshNakladBalances(Table, recNos, DM()->GetDB());
    } catch (const Exception &) {
    }
    Table.EnableControls();
    QApplication::restoreOverrideCursor();
}

// Search by typing in the selected column. A character the search accepts is used up here and the
// collected text is shown; otherwise the shown text is cleared and the key goes on to the default
// handling.
void TGetNakladFromKartForm::keyPressEvent(QKeyEvent *e)
{
    Field *f = Grid->SelectedField();
    if (Grid->hasFocus() && Table.Active() && !e->text().isEmpty() && f) {
        if (Search.Key(Table, f->FieldName(), e->text().at(0))) {
            BufferText->setText(Search.Buffer);
            return;
        }
        BufferText->clear();
    }
    QWidget::keyPressEvent(e);
}
