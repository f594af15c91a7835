/*
 * Shows the goods of a donor storage against the receiving storages and lets the user type how
 * much goes to each. Refresh gathers the settings into a TTransferInput, builds the query and
 * hands Table to a background TDBThread; EndLoad takes the table back, sets formats, order and
 * filter and computes the totals. While FThread is set, Table belongs to the thread, and the tool
 * bar and pages are disabled. A typed digit goes through GridKeyPress to TypeQuantity, which
 * adjusts FTotals, while ShowSummary recomputes them from the table. Scripts work on the same
 * Table.
 */
#include "InternalTransferStoragesUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "DataSetLoading.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GetValStringForm.h"
#include "GridColumnHelpers.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "MyWaitOpening.h"
#include "QtColors.h"
#include "ScriptDataSets.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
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
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTransferSection = QStringLiteral("TInternalTransferStoragesForm");
// The default list uses data field names, some of which no grid column carries; kRepeatAliases
// covers those when the list is shown as titles.
const QString kHideRepeats = QStringLiteral("NN;NAME;PRICE;UNITS;BALANCE;QUANTITY_OUT;BALANCE_DAYS;SPEED;DAYS_WITHOUT_OUT;ABC");

// field, title, width
const struct
{
    // The order of the rows is the order of the grid columns, and it also settles repeated titles,
    // since the title lookup takes the first match. Titles are Cyrillic and need fromUtf8, while
    // the field names are plain ASCII.
    const char *field, *title;
    int width;
} kTransferColumns[] = {
    {"CODE", "Код", 60},
    {"NAME", "Наименование", 220},
    {"UNITS", "Ед.", 40},
    {"PRICE", "Цена", 60},
    {"BALANCE_STRING", "Остаток (донор)", 70},
    {"QUANTITY_OUT", "Продано (донор)", 70},
    {"SPEED", "Скорость (донор)", 70},
    {"ABC", "ABC", 35},
    {"BALANCE_DAYS", "Дней (донор)", 60},
    {"DAYS_WITHOUT_OUT", "Дней без продаж", 60},
    {"NAME_STORAGE1", "Склад-получатель", 150},
    {"QUANTITY_STRING", "Кол-во", 60},
    {"BALANCE_STRING1", "Остаток", 60},
    {"QUANTITY_OUT1", "Продано", 60},
    {"SPEED1", "Скорость", 60},
    {"ABC1", "ABC", 35},
    {"BALANCE_DAYS1", "Дней", 50},
    {"DAYS_WITHOUT_OUT1", "Дней без продаж", 60},
};

// The hide-repeat list as the user reads it: each field by the title of the column that shows
// it. The goods number NN is shown by the code column and the quantity BALANCE by its text
// column; a name no column has stays as it is.
const struct
{
    // Used in one direction only, from fields to titles.
    const char *field, *shownBy;
} kRepeatAliases[] = {{"NN", "CODE"}, {"BALANCE", "BALANCE_STRING"}};

// Splits on semicolons and commas and drops blank parts: "NN; NAME,,PRICE" gives NN, NAME and
// PRICE.
QStringList repeatTokens(const QString &list)
{
    QStringList r;
    for (const QString &t : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            r << t.trimmed();
    return r;
}

// Takes each name through the aliases and then through the columns: NN becomes CODE and is shown
// as "Код", BALANCE becomes BALANCE_STRING and is shown as "Остаток (донор)". The loop variable is
// a copy, so that the alias can replace it.
QString repeatFieldsToTitles(const QString &fields)
{
    QStringList titles;
    for (QString t : repeatTokens(fields)) {
        for (const auto &a : kRepeatAliases)
            if (t.compare(QLatin1String(a.field), Qt::CaseInsensitive) == 0)
                t = QLatin1String(a.shownBy);
        QString title = t;
        for (const auto &c : kTransferColumns)
            if (t.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
                title = QString::fromUtf8(c.title);
                break;
            }
        titles << title;
    }
    return titles.join(QLatin1Char(';'));
}

// Back from titles to the fields of the columns (the first column of a title); a text that is
// no title is taken as a field name.
QString repeatTitlesToFields(const QString &titles)
{
    QStringList fields;
    for (const QString &t : repeatTokens(titles)) {
        QString field = t;
        // The break makes the donor's column win where a title occurs twice: "ABC" gives ABC and
        // not ABC1. The way back does not undo the aliases either, so "Код" gives CODE and not NN.
        for (const auto &c : kTransferColumns)
            if (t.compare(QString::fromUtf8(c.title), Qt::CaseInsensitive) == 0) {
                field = QLatin1String(c.field);
                break;
            }
        fields << field;
    }
    return fields.join(QLatin1Char(';'));
}

// The grid with the line above each block.
class TTransferGrid : public TzvDBGrid
{
public:
    using TzvDBGrid::TzvDBGrid;
    // Asked with a row number as displayed, not with a record number; while it is unset the grid
    // paints as its base class does.
    std::function<bool(int row)> LineAbove;
    QColor LineColor;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The base class paints first, otherwise its cells would cover the lines.
        TzvDBGrid::paintEvent(e);
        if (!LineAbove || !LineColor.isValid() || !isEnabled() || !model())
            return;
        // The grid is a scroll area, so its paint event belongs to the viewport and the painter
        // has to open on that.
        QPainter p(viewport());
        p.setPen(QPen(LineColor, 1));
        // rowAt returns -1 where there is no row. A negative last means that the rows end above
        // the bottom edge, so the loop then runs to the last model row: with 12 rows in a tall
        // window it covers rows 1 to 11. The topmost visible row is skipped, as its upper edge is
        // the header's border.
        const int first = rowAt(0), last = rowAt(viewport()->height() - 1);
        for (int r = std::max(first, 0) + 1; r <= (last < 0 ? model()->rowCount() - 1 : last); ++r) {
            if (!LineAbove(r))
                continue;
            const int y = rowViewportPosition(r);
            p.drawLine(0, y, viewport()->width(), y);
        }
    }
};

// The action is both owned by the widget and added to it. A missing hint is replaced by the
// caption.
QAction *newAction(QWidget *owner, const QString &text, const char *name, const QString &hint = QString())
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.isEmpty() ? text : hint);
    owner->addAction(a);
    return a;
}

// Returns the pointer with its own type, so a widget can be created, named and assigned to its
// member in one expression. The stored controls and the style of the rest of the form rely on the
// object names set this way.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QString money(Currency c) { return FormatCurr(QStringLiteral(",0.00"), c); }

} // namespace

TInternalTransferStoragesForm::TInternalTransferStoragesForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InternalTransferStoragesForm"));
    // Closing the window deletes the form, and with that runs the destructor that stops a load and
    // saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Распределение товара между складами"));
    auto *layout = new QVBoxLayout(this);

    // ---- tool bar
    ToolBarButtons = named(new QToolBar(this), "ToolBarButtons");
    layout->addWidget(ToolBarButtons);
    SpButtonRefresh = newAction(this, QStringLiteral("Открыть/обновить"), "SpButtonRefresh");
    ToolButton1 = newAction(this, QStringLiteral("Очистить"), "ToolButton1", QStringLiteral("Очистить всё набранное количество"));
    ActionFilter = newAction(this, QStringLiteral("Фильтрация"), "ActionFilter");
    ActionFilter->setCheckable(true);
    PMFilter = named(new QMenu(this), "PMFilter");
    NFilterQnt = newAction(this, QStringLiteral("Отфильтровать строки с заказами"), "NFilterQnt");
    NFilterBlock = newAction(this, QStringLiteral("Отфильтровать блоки, где есть заказы"), "NFilterBlock");
    NFilter1 = newAction(this, QStringLiteral("Фильтрация по настройкам в закладке \"Фильтр 1\""), "NFilter1");
    // The three modes are plain checkable actions without an action group; the handler connected
    // further down keeps just one of them checked.
    for (QAction *a : {NFilterQnt, NFilterBlock, NFilter1}) {
        a->setCheckable(true);
        PMFilter->addAction(a);
    }
    NFilterQnt->setChecked(true);
    ActionFilter->setMenu(PMFilter);
    SpButtonScripts = newAction(this, QStringLiteral("Скрипты"), "SpButtonScripts");
    PMScripts = named(new QMenu(this), "PMScripts");
    SpButtonScripts->setMenu(PMScripts);
    BtnDetailSummary = newAction(this, QStringLiteral("Суммы"), "BtnDetailSummary", QStringLiteral("Суммы по складам-получателям"));
    BtnDetailSummary->setCheckable(true);
    BitBtnShowSumma = newAction(this, QStringLiteral("Пересчитать"), "BitBtnShowSumma", QStringLiteral("Пересчитать суммы"));
    NDvigFrom = newAction(this, QStringLiteral("Движение -донор"), "NDvigFrom");
    NDvigTo = newAction(this, QStringLiteral("Движение -приёмник"), "NDvigTo");
    NDvigCodeFrom = newAction(this, QStringLiteral("Движение по коду на складе-доноре"), "NDvigCodeFrom");
    NDvigCodeTo = newAction(this, QStringLiteral("Движение по коду на складе-приёмнике"), "NDvigCodeTo");
    SpButtonDoNaklad = newAction(this, QStringLiteral("Накладные"), "SpButtonDoNaklad");
    SpButtonDoNaklad->setEnabled(false);
    for (QAction *a : {SpButtonRefresh, ToolButton1, ActionFilter, SpButtonScripts, BtnDetailSummary, BitBtnShowSumma, NDvigFrom,
                       NDvigTo, SpButtonDoNaklad})
        ToolBarButtons->addAction(a);

    // ---- pages
    PageControl = named(new QTabWidget(this), "PageControl");
    layout->addWidget(PageControl, 1);
    auto page = [this](const QString &caption, const char *name) {
        auto *w = named(new QWidget(PageControl), name);
        PageControl->addTab(w, caption);
        return w;
    };
    auto spin = [](QWidget *p, const char *name, int max, int value) {
        auto *s = named(new QSpinBox(p), name);
        // The range goes before the value because setValue clamps to the current range, which is 0
        // to 99 in a new spin box.
        s->setRange(0, max);
        s->setValue(value);
        return s;
    };
    QWidget *common = page(QStringLiteral("Общие"), "TabSheetCommon");
    auto *f = new QFormLayout(common);
    EditDays = spin(common, "EditDays", 10000, 0);
    EditDaysOut = spin(common, "EditDaysOut", 10000, 30);
    EditSpeedRebuildPeriod = spin(common, "EditSpeedRebuildPeriod", 100, 0);
    EditSpeedFormula = named(new QComboBox(common), "EditSpeedFormula");
    EditSpeedFormula->addItems({QStringLiteral("Взять из скорости продаж"), QStringLiteral("Деление проданного за период на кол-во дней")});
    // The index itself goes into the query input as SpeedFormula, so the order of the two items
    // has a meaning. Index 0 is also the one that enables the rebuild period.
    EditSpeedFormula->setCurrentIndex(1);
    EditOrder = named(new QComboBox(common), "EditOrder");
    // The item index is what ApplyTransferOrder receives, so the list must keep the order of
    // TransferOrderItems with the storage item after them.
    for (const char *o : TransferOrderItems)
        EditOrder->addItem(QString::fromUtf8(o));
    EditOrder->addItem(QStringLiteral("Склад"));
    EditOrder->setCurrentIndex(1);
    CheckHideRepeats = named(new QCheckBox(QStringLiteral("Скрывать повторы в блоке"), common), "CheckHideRepeats");
    CheckHideRepeats->setChecked(true);
    // The hidden edit holds the field names that are stored and used for painting; the visible one
    // shows the same list as column titles.
    EditHideRepeatFields = named(new QLineEdit(kHideRepeats, common), "EditHideRepeatFields");
    EditHideRepeatFields->hide();
    EditHideRepeatTitles = named(new QLineEdit(repeatFieldsToTitles(kHideRepeats), common), "EditHideRepeatTitles");
    // textEdited comes from the user's typing and not from setText. Filling the titles from the
    // settings therefore does not convert them back, which would turn NN into CODE in the stored
    // list.
    connect(EditHideRepeatTitles, &QLineEdit::textEdited, this, [this](const QString &titles) {
        EditHideRepeatFields->setText(repeatTitlesToFields(titles));
        Grid->viewport()->update();
    });
    EditLineColor = named(new ColorBox(common), "EditLineColor");
    EditLineColor->AddSettingsItems();
    EditLineColor->SetDefaultColor(clBtnShadow);
    EditLineColor->SetSelected(clDefault);
    f->addRow(QStringLiteral("Период продаж (донор), дней:"), EditDays);
    f->addRow(QStringLiteral("Период продаж (получатели), дней:"), EditDaysOut);
    f->addRow(QStringLiteral("Скорость продаж:"), EditSpeedFormula);
    auto *rebuildLabel = named(new QLabel(QStringLiteral("-интервал пересчета скорости продаж (в днях)"), common), "LabSpeedRebuildPeriod");
    f->addRow(rebuildLabel, EditSpeedRebuildPeriod);
    f->addRow(QStringLiteral("Сортировка:"), EditOrder);
    f->addRow(CheckHideRepeats);
    f->addRow(QStringLiteral("Поля:"), EditHideRepeatTitles);
    f->addRow(QStringLiteral("Цвет линии:"), EditLineColor);

    QWidget *storages = page(QStringLiteral("Склады"), "TabSheetStorages");
    auto *sl = new QVBoxLayout(storages);
    sl->addWidget(new QLabel(QStringLiteral("Склад-донор:"), storages));
    EditStorageFrom = named(new TzvComboEdit(storages), "EditStorageFrom");
    sl->addWidget(EditStorageFrom);
    sl->addWidget(new QLabel(QStringLiteral("Склады-получатели:"), storages));
    ListStoragesTo = named(new CheckTreeView(storages), "ListStoragesTo");
    sl->addWidget(ListStoragesTo, 1);

    QWidget *reasons = page(QStringLiteral("Основания"), "TabSheetReasons");
    ListDocReasons = named(new CheckTreeView(reasons), "ListDocReasons");
    (new QVBoxLayout(reasons))->addWidget(ListDocReasons);

    QWidget *filter1 = page(QStringLiteral("Фильтр 1"), "TabSheetFilter1");
    auto *ff = new QFormLayout(filter1);
    EditFilter1MinBalanceStorageFrom = spin(filter1, "EditFilter1MinBalanceStorageFrom", 1000000, 0);
    EditFilter1MaxBalanceStorageTo = spin(filter1, "EditFilter1MaxBalanceStorageTo", 1000000, 0);
    EditFilter1MinSpeedStorageTo = named(new QDoubleSpinBox(filter1), "EditFilter1MinSpeedStorageTo");
    EditFilter1MinSpeedStorageTo->setDecimals(3);
    EditFilter1MinSpeedStorageTo->setRange(0, 1000000);
    ff->addRow(QStringLiteral("Мин. запас донора (дней):"), EditFilter1MinBalanceStorageFrom);
    ff->addRow(QStringLiteral("Макс. запас получателя (дней):"), EditFilter1MaxBalanceStorageTo);
    ff->addRow(QStringLiteral("Мин. скорость продаж получателя:"), EditFilter1MinSpeedStorageTo);

    QWidget *gen = page(QStringLiteral("Генерация накладных"), "TabSheetGen");
    auto *gl = new QFormLayout(gen);
    EditOsn = named(new TzvComboEdit(gen), "EditOsn");
    gl->addRow(QStringLiteral("Основание:"), EditOsn);
    gen->setEnabled(false);

    QWidget *data = page(QStringLiteral("Данные"), "TabSheetData");
    auto *dl = new QVBoxLayout(data);
    // Kept under its own type as well, because LineAbove does not exist in the base class that
    // Grid points to.
    auto *grid = new TTransferGrid(data);
    Grid = named(grid, "Grid");
    dl->addWidget(Grid, 1);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : kTransferColumns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    auto *gridMenu = named(new QMenu(this), "PopupMenuGrid");
    gridMenu->addActions({NDvigCodeFrom, NDvigCodeTo});
    Grid->SetPopupMenu(gridMenu);
    PanelSummary = named(new QWidget(data), "PanelSummary");
    auto *pl = new QGridLayout(PanelSummary);
    LabSummaryCap = named(new QLabel(QStringLiteral("Итого (~):"), PanelSummary), "LabSummaryCap");
    LabSummary = named(new QLabel(PanelSummary), "LabSummary");
    LabSummaryCap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabSummary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabSummary->setMinimumWidth(100);
    pl->addWidget(LabSummaryCap, 0, 0);
    pl->addWidget(LabSummary, 0, 1);
    pl->setColumnStretch(2, 1);
    dl->addWidget(PanelSummary);

    // block separator and hidden repeats
    grid->LineAbove = [this](int row) {
        // The view can ask about a row while the table is closed or already shorter than the view,
        // so both cases answer no.
        if (!Table.Active() || row >= Table.DisplayRowCount())
            return false;
        // The quantity mode and "Фильтр 1" pick single rows, so the first row of a block may be
        // hidden. Rows are then separated one by one instead of by block.
        if (ActionFilter->isChecked() && !NFilterBlock->isChecked())
            return true;
        // Field reads are pointed at the asked row without moving the current record. The reset to
        // -1 has to follow the read, or later reads would still take their values from this row.
        Table.SetDisplayRecord(row);
        const bool first = Table.FieldByName(QStringLiteral("TAG_ORDER"))->AsInteger() == 1;
        Table.SetDisplayRecord(-1);
        return first;
    };
    Grid->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &bg, bool highlight) {
        // Highlighted cells are left alone, so a selected row shows its repeated values too.
        if (highlight || !field || !CheckHideRepeats->isChecked() || !Table.Active())
            return;
        // TAG_ORDER numbers the rows within a block from 1. In a block of three, rows 2 and 3 get
        // the listed fields in the background colour: the text becomes invisible, but the values
        // stay in the table.
        if (Table.FieldByName(QStringLiteral("TAG_ORDER"))->AsInteger() > 1 &&
            TransferHiddenRepeat(field->FieldName(), EditHideRepeatFields->text()))
            font.Color = bg;
    };
    Grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        // Qt's key codes for the digits equal their character codes, so Key_7, which is 0x37,
        // converts straight to "7". Setting the key to 0 marks it as used.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            GridKeyPress(QString(QChar(key)));
            key = 0;
        }
    };

    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    connect(TimerRefresh, &QTimer::timeout, this, [this] {
        // During a load the thread is filling Table, so the timer must not touch it.
        if (Table.Active() && !Table.IsEmpty() && !Loading())
            RefreshCurrentRecord(&Table);
    });

    // ---- behaviour
    connect(SpButtonRefresh, &QAction::triggered, this, &TInternalTransferStoragesForm::Refresh);
    connect(ToolButton1, &QAction::triggered, this, &TInternalTransferStoragesForm::Clear);
    // toggled also fires when code changes the check state; the mode handler below and Clear
    // depend on that.
    connect(ActionFilter, &QAction::toggled, this, [this] { ApplyFilter(); });
    for (QAction *a : {NFilterQnt, NFilterBlock, NFilter1})
        connect(a, &QAction::triggered, this, [this, a] {
            // Setting all three states restores the check mark when the user clicks the mode that
            // is already active, which Qt has just switched off.
            for (QAction *o : {NFilterQnt, NFilterBlock, NFilter1})
                o->setChecked(o == a);
            SetDefaultMenuItem(a);
            // The filter is applied once either way. If it is already on, setChecked(true) would
            // emit nothing, so ApplyFilter is called directly; if it is off, switching it on
            // applies it through toggled.
            if (ActionFilter->isChecked())
                ApplyFilter();
            else
                ActionFilter->setChecked(true);
        });
    connect(BtnDetailSummary, &QAction::toggled, this, [this] {
        ShowLabels();
        ShowSummary();
    });
    connect(BitBtnShowSumma, &QAction::triggered, this, &TInternalTransferStoragesForm::ShowSummary);
    // activated is emitted for the user's choice only, so restoring the saved order from the
    // settings does not sort anything.
    connect(EditOrder, qOverload<int>(&QComboBox::activated), this, [this](int item) {
        if (!Table.Active())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ApplyTransferOrder(Table, item);
        ApplyFilter();
        QApplication::restoreOverrideCursor();
    });
    connect(EditSpeedFormula, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, rebuildLabel](int item) {
        EditSpeedRebuildPeriod->setEnabled(item == 0);
        rebuildLabel->setEnabled(item == 0);
    });
    connect(NDvigFrom, &QAction::triggered, this, [this] { Dvig(true); });
    connect(NDvigCodeFrom, &QAction::triggered, this, [this] { Dvig(true); });
    connect(NDvigTo, &QAction::triggered, this, [this] { Dvig(false); });
    connect(NDvigCodeTo, &QAction::triggered, this, [this] { Dvig(false); });

    // ---- creation
    try {
        // The donor element has to be bound before ReadSettings runs, because SetDonorID does
        // nothing without it.
        FDonor = BindComboEditToElement(EditStorageFrom, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOsn, RefElementClass<tp2RefElementDocReasons>());
        StoragesTo = new TTreeViewHelperStorages(ListStoragesTo);
        DocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        ReadSettings();
        // Repeated here because currentIndexChanged stays silent when the stored index equals the
        // present one, for example 1 and 1.
        EditSpeedRebuildPeriod->setEnabled(EditSpeedFormula->currentIndex() == 0);
        rebuildLabel->setEnabled(EditSpeedFormula->currentIndex() == 0);
        // The list is generated first, as the saved state and ticks need nodes to be put on. The
        // casts give both helpers the common type that the braced list requires.
        for (TTreeViewHelper *t : {static_cast<TTreeViewHelper *>(StoragesTo), static_cast<TTreeViewHelper *>(DocReasons)}) {
            t->GenerateList();
            t->RestoreGrid();
            t->RestoreCheckedList();
        }
        // The user can no longer change the ticks then, but Refresh still takes the receivers from
        // this tree.
        if (GetAppIniFile()->UseOnlyCurrentStorage())
            ListStoragesTo->setEnabled(false);
        // Without a data module the form still opens, with no scripts and no automatic refresh.
        if (TDM *dm = DM()) {
            AddIniMenuItems(*dm->Ini(), QStringLiteral("its_scripts"), PMScripts, [this](QAction *a) { RunScript(a); }, this);
            SpButtonScripts->setEnabled(!PMScripts->actions().isEmpty());
            SetDefaultMenuItemIndex(PMScripts, GetAppIniFile()->ReadInteger(kTransferSection, QStringLiteral("defaultPMScriptsIndex"), 0), false);
            // A bad interval has its own handler, so that it costs only the automatic refresh and
            // is not reported as a failure to open the form.
            try {
                const int interval = dm->Ini()->AutoRefreshGoodsInterval();
                TimerRefresh->setInterval(int(interval));
                // Zero means no automatic refresh. It must not reach start, since a QTimer with a
                // zero interval fires on each pass of the event loop.
                if (interval != 0)
                    TimerRefresh->start();
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Ошибка инициализации интервала"));
            }
        } else {
            SpButtonScripts->setEnabled(false);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка открытия формы"));
    }
    PageControl->setCurrentIndex(0);
    resize(1100, 600);
}

TInternalTransferStoragesForm::~TInternalTransferStoragesForm()
{
    // A load still going stops and ends before the table it fills goes away.
    if (FThread) {
        // The callback is removed before the thread is stopped, so that EndLoad is not called on a
        // form that is being destroyed. Terminate asks the thread to stop and wait blocks until it
        // has.
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
        FThread->wait();
        // Tested again because the pointer may have become null during the wait. A thread object
        // that is still there must forget the address of Table.
        if (FThread)
            FThread->SetReturnData(nullptr);
    }
    // Nothing may be thrown out of a destructor, so a failed save is dropped without a message.
    try {
        WriteSettings();
    } catch (const Exception &) {
    }
    // Members such as Table are destroyed before the child objects of the form, so the data source
    // would be left pointing at a dead table.
    DS->SetDataSet(nullptr);
}

QList<QObject *> TInternalTransferStoragesForm::storedControls() const
{
    // One list serves both reading and writing, so a control added here is saved and restored
    // together. The titles edit is absent because ReadSettings rebuilds it from the fields edit.
    return {EditOrder, EditSpeedFormula, CheckHideRepeats, EditHideRepeatFields, EditLineColor};
}

void TInternalTransferStoragesForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // The values set by the constructor act as defaults: with nothing stored the periods stay at 0
    // and 30 days.
    EditDays->setValue(ini.ReadInteger(kTransferSection, QStringLiteral("days"), EditDays->value()));
    EditDaysOut->setValue(ini.ReadInteger(kTransferSection, QStringLiteral("daysout"), EditDaysOut->value()));
    EditSpeedRebuildPeriod->setValue(ini.ReadInteger(kTransferSection, QStringLiteral("speedrebuildperiod"), 0));
    SetDonorID(ini.ReadInt64(kTransferSection, QStringLiteral("storage"), 0));
    EditFilter1MinBalanceStorageFrom->setValue(ini.ReadInteger(kTransferSection, QStringLiteral("filter1minbalancestoragefrom"), 0));
    EditFilter1MaxBalanceStorageTo->setValue(ini.ReadInteger(kTransferSection, QStringLiteral("filter1maxbalancestorageto"), 0));
    EditFilter1MinSpeedStorageTo->setValue(ini.ReadFloat(kTransferSection, QStringLiteral("filter1minspeedstorageto"), 0));
    // 0, 1 and 2 stand for quantity, block and "Фильтр 1", the same numbers WriteSettings
    // produces. An index outside that range leaves all three unchecked, which currentFilter treats
    // as the quantity mode.
    const int filter = ini.ReadInteger(kTransferSection, QStringLiteral("defaultPMFilterIndex"), 0);
    const QList<QAction *> filters{NFilterQnt, NFilterBlock, NFilter1};
    for (int i = 0; i < filters.size(); ++i)
        filters[i]->setChecked(i == filter);
    ReadComponents(ini, storedControls());
    // Has to follow ReadComponents, which brings in the stored field list that the titles are made
    // from.
    EditHideRepeatTitles->setText(repeatFieldsToTitles(EditHideRepeatFields->text()));
}

void TInternalTransferStoragesForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(kTransferSection, QStringLiteral("days"), EditDays->value());
    ini.WriteInteger(kTransferSection, QStringLiteral("daysout"), EditDaysOut->value());
    ini.WriteInteger(kTransferSection, QStringLiteral("speedrebuildperiod"), EditSpeedRebuildPeriod->value());
    ini.WriteInt64(kTransferSection, QStringLiteral("storage"), DonorID());
    ini.WriteInteger(kTransferSection, QStringLiteral("filter1minbalancestoragefrom"), EditFilter1MinBalanceStorageFrom->value());
    ini.WriteInteger(kTransferSection, QStringLiteral("filter1maxbalancestorageto"), EditFilter1MaxBalanceStorageTo->value());
    ini.WriteFloat(kTransferSection, QStringLiteral("filter1minspeedstorageto"), EditFilter1MinSpeedStorageTo->value());
    ini.WriteInteger(kTransferSection, QStringLiteral("defaultPMScriptsIndex"), GetDefaultMenuItemIndex(PMScripts, false));
    // The quantity mode is the remaining case, so it is written as 0 when neither of the others is
    // checked.
    ini.WriteInteger(kTransferSection, QStringLiteral("defaultPMFilterIndex"), NFilterBlock->isChecked() ? 1 : NFilter1->isChecked() ? 2 : 0);
    Writecomponents(ini, storedControls());
    StoragesTo->SaveCheckedList();
    DocReasons->SaveCheckedList();
}

// Zero stands for no donor, whether nothing is chosen or the element was never bound.
qint64 TInternalTransferStoragesForm::DonorID() const { return FDonor ? FDonor->IDInt() : 0; }

void TInternalTransferStoragesForm::SetDonorID(qint64 ID)
{
    if (!FDonor)
        return;
    FDonor->SetIDInt(ID);
    // The element holds the ID while the edit shows a name, so the text is refreshed after the ID
    // changes.
    RefreshComboEditText(EditStorageFrom);
}

TTransferFilter TInternalTransferStoragesForm::currentFilter() const
{
    // ActionFilter is the master switch: while it is off, the checked mode is remembered but has
    // no effect.
    if (!ActionFilter->isChecked())
        return TTransferFilter::None;
    return NFilterBlock->isChecked() ? TTransferFilter::Block : NFilter1->isChecked() ? TTransferFilter::Filter1 : TTransferFilter::Quantity;
}

void TInternalTransferStoragesForm::Refresh()
{
    // One load at a time, since a second thread would fill the same Table.
    if (FThread)
        return;
    TTransferInput in;
    in.Donor = DonorID();
    in.Receivers = StoragesTo->GetCheckedIDsArr();
    const int reasons = DocReasons->CheckedCount();
    // With no reason ticked and with all of them ticked, the list stays empty; only a real subset,
    // say 3 of 10, passes its IDs.
    if (reasons > 0 && !DocReasons->CheckedAll())
        in.Reasons = DocReasons->GetCheckedIDsArr();
    in.Days = EditDays->value();
    in.DaysOut = EditDaysOut->value();
    in.SpeedFormula = EditSpeedFormula->currentIndex();
    in.ReceiversTag = StoragesTo->TreeName();
    in.ReasonsTag = DocReasons->TreeName();
    const TTransferCheck check = CheckTransferInput(in);
    // Done before the warning is tested, so the tick is taken off even when the load is then
    // refused.
    if (check.DonorUnchecked)
        StoragesTo->SetChecked(in.Donor, csUncheckedNormal);
    // Nothing has been touched up to this point, so a refused load leaves the previous table open
    // and usable.
    if (!check.Warning.isEmpty()) {
        CreateHintW(check.Warning);
        return;
    }
    // the per-storage labels go; the table becomes the thread's result
    qDeleteAll(FStorageLabels);
    qDeleteAll(FStorageNames);
    // The labels are already deleted, and ShowLabels and ShowSummary would follow the dangling
    // pointers if the containers kept them.
    FStorageLabels.clear();
    FStorageNames.clear();
    // Stays disabled until EndLoad, or until the handler below if the thread never starts.
    ToolBarButtons->setEnabled(false);
    PageControl->setEnabled(false);
    // Detached before the table closes, so that no widget reads Table while another thread fills
    // it.
    DS->SetDataSet(nullptr);
    Table.Close();
    // The filter, index and fields of the previous result would not fit the new one, so Table is
    // handed over bare.
    Table.OnFilterRecord = nullptr;
    Table.SetFiltered(false);
    Table.SetIndexName(QString());
    Table.ClearFields();
    // The smart pointer frees the thread object if anything below throws before the start.
    auto th = std::make_unique<TDBThread>(true, enUIB);
    try {
        TTransferQuery q = BuildTransferQuery(in, check.N, dt::Now());
        th->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            th->SetParam(p.first, p.second);
        th->IDArr().Add(&q.IDArr);
        // The thread fills the form's own table, which is why the destructor has to wait for it.
        th->SetReturnData(&Table);
        // a name and a sum label per receiving storage, in the tree's order
        auto *grid = static_cast<QGridLayout *>(PanelSummary->layout());
        // Row 0 of the panel holds the grand total, so the receivers begin at row 1.
        int row = 1;
        for (qint64 id : in.Receivers) {
            // Runs directly in the user interface thread, one query per receiving storage.
            const QString name = uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {Variant(id)},
                                                      DM()->GetDB()).toString();
            auto *n = new QLabel(name, PanelSummary);
            n->setObjectName(QStringLiteral("LabStorageName%1").arg(id));
            n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto *s = new QLabel(PanelSummary);
            s->setObjectName(QStringLiteral("LabStorageSumma%1").arg(id));
            s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            s->setProperty("StorageName", name);
            grid->addWidget(n, row, 0);
            grid->addWidget(s, row, 1);
            ++row;
            FStorageNames << n;
            // Keyed by storage ID, so that TypeQuantity can find the label of the current row's
            // receiver without a search.
            FStorageLabels.insert(id, s);
        }
        ShowLabels();
        th->SetWaitForm(new TMyWaitOpening(QStringLiteral("Сбор данных"), this, this, true));
        th->FreeWaitForm = true;
        // The thread can finish after the form is gone; the guarded pointer is then null and the
        // callback does nothing.
        QPointer<TInternalTransferStoragesForm> self(this);
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->EndLoad(t);
        };
        // Set before the start, so that Loading and the test at the top of Refresh already see the
        // load. After release the thread is no longer freed at the end of this method.
        FThread = th.get();
        th.release()->start();
    } catch (const Exception &e) {
        // No thread has started, so EndLoad will not come and the controls must be enabled again
        // here.
        ToolBarButtons->setEnabled(true);
        PageControl->setEnabled(true);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по картотеке"));
    }
}

void TInternalTransferStoragesForm::EndLoad(TDBThread *t)
{
    // Cleared first, so that Loading already answers no for the work below.
    FThread = nullptr;
    ToolBarButtons->setEnabled(true);
    PageControl->setEnabled(true);
    try {
        // A failed or cancelled load leaves the table closed and the data source detached, so the
        // grid stays empty and no partial result is shown.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated()) {
            Table.Close();
            return;
        }
        // The sections of a format are positive, negative and zero. The third one is a space, so
        // zeros appear as blank cells.
        for (const char *name : {"QUANTITY", "QUANTITY1", "BALANCE", "BALANCE1", "QUANTITY_OUT1", "BALANCE_DAYS1", "DAYS_WITHOUT_OUT1"})
            Table.FieldByName(QLatin1String(name))->DisplayFormat = QStringLiteral(";; ;");
        for (const char *name : {"SPEED", "SPEED1"})
            Table.FieldByName(QLatin1String(name))->DisplayFormat = QStringLiteral(",0.###;; ;");
        for (Field *f : Table.FieldList()) {
            // Matching by a part of the name covers money columns with a suffix too; with this
            // format 12.5 is shown with two decimals and 0 as a blank.
            const QString n = f->FieldName().toUpper();
            if (n.contains(QLatin1String("PRICE")) || n.contains(QLatin1String("SUMMA")))
                f->DisplayFormat = QStringLiteral(",#0.00;; ;");
        }
        for (const char *name : {"BALANCE_DAYS", "BALANCE_DAYS1"})
            Table.FieldByName(QLatin1String(name))->OnGetText = [](const Field &f, bool) { return TransferDaysText(f.Value()); };
        // Attached after the formats and text handlers are set, so the first painting already uses
        // them.
        DS->SetDataSet(&Table);
        ShowLabels();
        ApplyTransferOrder(Table, EditOrder->currentIndex());
        ApplyFilter();
        // Also fills FTotals, the starting point for the adjustments that TypeQuantity makes.
        ShowSummary();
        Table.First();
        // The page with the grid has to be current before setFocus, since a widget on a hidden
        // page cannot take the keyboard.
        PageControl->setCurrentWidget(Grid->parentWidget());
        Grid->setFocus();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
}

void TInternalTransferStoragesForm::ShowLabels()
{
    const bool on = BtnDetailSummary->isChecked();
    for (QLabel *l : FStorageNames)
        l->setVisible(on);
    for (QLabel *l : FStorageLabels)
        l->setVisible(on);
}

void TInternalTransferStoragesForm::ShowSummary()
{
    // A full recount that replaces the running totals; needed after changes that do not go through
    // TypeQuantity, such as clearing or a script.
    FTotals = TransferTotals(Table);
    LabSummary->setText(money(FTotals.Total));
    for (auto it = FStorageLabels.begin(); it != FStorageLabels.end(); ++it)
        it.value()->setText(money(FTotals.PerStorage.value(it.key())));
}

void TInternalTransferStoragesForm::ApplyFilter()
{
    // The filter actions can be switched before anything is loaded; the chosen mode takes effect
    // when EndLoad calls this method.
    if (!Table.Active())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTransferFilter1 f1;
    f1.MinBalanceDaysFrom = EditFilter1MinBalanceStorageFrom->value();
    f1.MaxBalanceDaysTo = EditFilter1MaxBalanceStorageTo->value();
    f1.MinSpeedTo = EditFilter1MinSpeedStorageTo->value();
    ApplyTransferFilter(Table, currentFilter(), f1);
    QApplication::restoreOverrideCursor();
    // Separators and hidden repeats depend on the filter mode, so the view is repainted even if
    // the same rows remain.
    Grid->viewport()->update();
}

void TInternalTransferStoragesForm::Clear()
{
    if (!Table.Active() || Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    // Any answer other than 1 leaves the quantities as they are.
    if (GetConfirm(QStringLiteral("Очистить всё набранное в таблице количество?")) != 1)
        return;
    ClearTransferQuantities(Table);
    // Switching the filter off applies the change through toggled, but emits nothing if it was off
    // already; the explicit ApplyFilter covers that case.
    ActionFilter->setChecked(false);
    ApplyFilter();
    ShowSummary();
    CreateHintI(QStringLiteral("Удалено"));
}

void TInternalTransferStoragesForm::TypeQuantity(const QString &Text)
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    // Writes to the current record and brings FTotals up to date in place, so only the grand total
    // and one storage label need new text and the table is not summed again.
    const Currency diff = SetTransferQuantity(Table, Text, FTotals);
    Q_UNUSED(diff);
    LabSummary->setText(money(FTotals.Total));
    const qint64 storage = Table.FieldByName(QStringLiteral("ID_STORAGE1"))->AsLargeInt();
    // A storage without a label gives a null pointer and is skipped.
    if (QLabel *l = FStorageLabels.value(storage))
        l->setText(money(FTotals.PerStorage.value(storage)));
}

void TInternalTransferStoragesForm::GridKeyPress(const QString &Text)
{
    Field *f = Grid->SelectedField();
    // Typing opens the editor in the quantity column only; a digit pressed in another column
    // changes nothing.
    if (!f || !Table.Active() || Table.IsEmpty() || f->FieldName().compare(QLatin1String("QUANTITY_STRING"), Qt::CaseInsensitive) != 0)
        return;
    TGetValStringForm editor(Grid);
    editor.SetCoord(Grid->viewport(), Grid->visualRect(Grid->currentIndex()), true, true);
    editor.EditText->setText(Text);
    // Without this a selected first digit would be replaced by the next one: typing 1 and then 5
    // has to give 15, not 5.
    editor.EditText->deselect();
    if (editor.exec() != QDialog::Accepted)
        return;
    // The quantity is written before the cursor moves, because TypeQuantity works on the current
    // record. Leaving the editor with Down or Up then continues on the neighbouring row.
    TypeQuantity(editor.EditText->text());
    if (editor.lastkey == Qt::Key_Down)
        Table.Next();
    else if (editor.lastkey == Qt::Key_Up)
        Table.Prior();
}

void TInternalTransferStoragesForm::keyPressEvent(QKeyEvent *e)
{
    // incremental search on the name
    if (Grid->hasFocus() && Table.Active() && !e->text().isEmpty() && e->text().at(0).isLetter()) {
        // The prefix grows with each letter: after "к" and "о" the table is searched for a name
        // that begins with "ко", ignoring case.
        FSearch += e->text();
        Table.Locate(QStringLiteral("NAME"), Variant(FSearch), loCaseInsensitive | loPartialKey);
        return;
    }
    // Any other key that arrives here starts the search over. A space is no letter, so a prefix
    // cannot reach past the first word.
    FSearch.clear();
    QWidget::keyPressEvent(e);
}

void TInternalTransferStoragesForm::RunScript(QAction *Item)
{
    // Makes the last script used the default item, whose index WriteSettings stores.
    SetDefaultMenuItem(Item);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TMyFastScript script;
        // The menu item carries the script's file name in its tool tip and the name of the variant
        // in its text.
        script.LoadFromFile(Item->toolTip());
        script.SetVariable(QStringLiteral("VariantName"), QStringLiteral("string"), Variant(Item->text()));
        script.SetVariable(QStringLiteral("VariantFile"), QStringLiteral("string"), Variant(Item->toolTip()));
        // The script gets the form's live table and not a copy, which is why the filter and the
        // sums are renewed after it.
        script.SetVariable(QStringLiteral("DATASET"), QStringLiteral("TDataset"), ScriptDataSetValue(&script, &Table));
        if (!script.Compile()) {
            // Override cursors form a stack, so each path must restore exactly once. This one
            // leaves early and does it before the message; success and exceptions both reach the
            // call at the end.
            QApplication::restoreOverrideCursor();
            script.HintErrorStr();
            return;
        }
        script.Execute();
        ApplyFilter();
        ShowSummary();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    }
    QApplication::restoreOverrideCursor();
}

void TInternalTransferStoragesForm::Dvig(bool Donor)
{
    if (!Table.Active() || Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не активна или пуста"));
        return;
    }
    // The form is created by its class name and can be absent, in which case nothing opens.
    QWidget *w = CreateKnownForm(QStringLiteral("TDvigNNForm"));
    if (!w)
        return;
    // The new form is reached through interfaces instead of its own class, so each value is passed
    // only if the form supports it. The IDs go in before Open, which should already find them.
    if (auto *g = dynamic_cast<IInterfaceIDGoods *>(w))
        g->SetIDGoods(Table.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    // The goods come from the current row in both cases; the flag chooses between the form's donor
    // and the row's receiver.
    if (auto *s = dynamic_cast<IInterfaceIDStorage *>(w))
        s->SetIDStorage(Donor ? DonorID() : Table.FieldByName(QStringLiteral("ID_STORAGE1"))->AsLargeInt());
    if (GetAppIniFile()->AutoOpenDvig()) {
        if (auto *o = dynamic_cast<IInterfaceOpen *>(w))
            o->Open(0, 0);
    } else {
        CreateHintI(QStringLiteral("Уточните параметры и нажмите кнопку \"открыть/обновить\""));
    }
    w->show();
}
