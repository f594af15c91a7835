/*
 * Shows one customer request, chosen by ActiveID: header bands above a read-only grid of its rows.
 * The constructor builds and wires the controls but loads nothing. OpenDocument closes what is
 * open, then reads the header into the edits and the rows into TaThis; CloseDocument closes that
 * table. Whether a request is open is told by TaThis.Active(), which showState copies to the
 * status list. The grid, marks, filter, sorting, cell colours and printing all work on TaThis, and
 * FSyncing stops the payment term and its day count from answering each other's signals.
 */
#include "PreqIncomeUnit.h"

#include "AppIniFile.h"
#include "CommercialOfferWidgets.h"
#include "DM.h"
#include "RefCardForm.h"
#include "zvComboEdit.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The names come from subselects rather than joins, so a request without a customer or storage
// still returns its row, with a null name.
const char *const HeaderSelect =
    "select p.*, (select name from orgs where id = p.id_orgs) as name_org, "
    "(select name from orgs where id = p.id_storage) as name_storage from in_preq p where p.id = :id";
// The aliases are the field names the grid columns, the sort orders and CellColors look up, so
// rename them together. The left join keeps rows whose goods entry is gone, with null NN and NAME.
// KOL_INVOICES is null, not 0, for a row with no invoice rows. EM is a typed null that only gives
// its column a field, and SELECTED is a constant 0, so it starts at 0 in every loaded row and has
// no column in the database behind it.
const char *const RowsSelect =
    "select r.id, g.code as NN, g.name as NAME, g.units as ED, cast(null as integer) as EM, "
    "get_rational_dbl(r.quantity, r.quantity_dnmr, -6) as KOL, r.price as CENA, g.nds as NDS, "
    "r.id_in_invoices_rows as ID_PR, "
    "(select sum(get_rational_dbl(o.quantity, o.quantity_dnmr, -6)) from out_invoices_rows o where o.id_in_preq_rows = r.id) "
    "as KOL_INVOICES, r.speed as ADVSPEED, get_rational_dbl(r.quantity_comp, r.quantity_comp_dnmr, -6) as ADVQUANTITYCOMP, "
    "r.balance as ADVBALANCE, r.\"PERCENT\", r.first_percent, r.comments as \"COMMENT\", "
    "cast(0 as smallint) as SELECTED "
    "from in_preq_rows r left join goods g on g.id = r.id_goods where r.id_in_preq = :id order by r.id";

// Grid columns in display order; each field must be an alias or column of RowsSelect. Unquoted SQL
// names come back in upper case, hence FIRST_PERCENT for first_percent.
const struct
{
    const char *field, *title;
    int width;
} kPreqRowColumns[] = {
    {"NN", "Код", 60}, {"NAME", "Наименование", 200}, {"ED", "Ед.Изм.", 50}, {"EM", "Емкость места", 50},
    {"KOL", "Кол-во", 60}, {"CENA", "Цена", 70}, {"PERCENT", "% наценки", 60}, {"FIRST_PERCENT", "% наценки от произв-ля", 60},
    {"NDS", "НДС", 40}, {"KOL_INVOICES", "Отписано в накладных", 70}, {"ID_PR", "Карточка", 70},
    {"ADVBALANCE", "Заказчик-остатки", 70}, {"ADVQUANTITYCOMP", "Заказчик - рекомендации комп.", 70},
    {"ADVSPEED", "Заказчик - скорость прод.", 70}, {"COMMENT", "Комментарий", 150},
};

// "Сортировка..": the captions and their orders.
const std::pair<const char *, const char *> kPreqOrders[] = {
    {"Без сортировки", ""}, {"По коду", "NN"}, {"По наименованию", "NAME"},
};

} // namespace

TPreqIncomeForm::TPreqIncomeForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window deletes the form, so it has to be created with new, and a pointer kept to
    // it dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Заказ"));
    resize(1000, 560);
    zvMessageError(QStringLiteral("В разработке!\r\nОбратитесь в техподдержку"));
    auto *layout = new QVBoxLayout(this);
    // The control bar: the button bar and the header bands, which its pop-up menu shows and hides.
    ControlBar = new QWidget(this);
    ControlBar->setObjectName(QStringLiteral("ControlBar1"));
    layout->addWidget(ControlBar);
    QToolBar *bar = OfferBand(ControlBar, "ToolBarButtons", QStringLiteral("Кнопки"), 1);
    auto action = [&](const char *name, const QString &hint, bool enabled) {
        QAction *a = bar->addAction(hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setEnabled(enabled);
        return a;
    };
    // Only opening, closing and printing have an operation behind them.
    SpButtonSave = action("SpButtonSave", QStringLiteral("Сохранить изменения в заявке (F3)"), false);
    SpButtonCancel = action("SpButtonCancel", QStringLiteral("Отменить изменения!"), false);
    ButtonNew = action("ButtonNew", QStringLiteral("Новая заявка   (Alt+F3)"), false);
    SpButtonOpen = action("SpButtonOpen", QStringLiteral("Открыть"), true);
    SpButtonClose = action("SpButtonClose", QStringLiteral("Закрыть"), true);
    SpButtonSpTovar = action("SpButtonSpTovar", QStringLiteral("Вызвать список товаров"), false);
    BtnKart = action("BtnKart", QStringLiteral("Распределение товаров по карточкам"), false);
    SpButtonSetNaklad = action("SpButtonSetNaklad", QStringLiteral("Оформить накладную по данной заявке"), false);
    spButtonSetCash = action("spButtonSetCash", QStringLiteral("Оформить розничный чек"), false);
    EditContracts = action("EditContracts", QStringLiteral("Выбрать договор с контрагентов"), false);
    NPrintNaklad = action("NPrintNaklad", QStringLiteral("Печатать  (F5)"), true);
    NPrintNaklad->setShortcut(Qt::Key_F5);

    // Header texts are for display only: OpenDocument fills these edits, and nothing writes them
    // back.
    auto line = [&](const char *name, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        e->setReadOnly(true);
        return e;
    };
    auto date = [&](const char *name, const QString &hint) {
        auto *d = new DateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setToolTip(hint);
        d->setSpecialValueText(QStringLiteral(" ")); // an empty date shows blank
        d->SetDate(0);
        return d;
    };
    auto band = [this](const char *name, const QString &caption, const QString &label, std::initializer_list<QWidget *> controls) {
        OfferBandControls(OfferBand(ControlBar, name, caption, 3), label, controls);
    };
    CheckWithKart = new QCheckBox(QStringLiteral("Выбирать из карточек"), this);
    CheckWithKart->setObjectName(QStringLiteral("CheckWithKart"));
    CheckWithKart->setToolTip(QStringLiteral("Если флаг установлен, то товар выбирается из карточек (остатков), иначе из списка товаров"));
    CheckWithKart->setEnabled(false); // it serves the goods list, which has no operation here
    EditStorageCards = OfferOrgEdit(this, "EditStorageCards", QStringLiteral("FilterIsStorage"));
    EditStorageCards->setToolTip(QStringLiteral("Выбор склада, с которого набирается товар"));
    // The workstation's own storage, fixed, when the settings say so.
    if (GetAppIniFile()->PreqUseDefaultStorage()) {
        SetBoundID(EditStorageCards, GetAppIniFile()->CurrentStorage());
        EditStorageCards->setEnabled(false);
    }
    band("ToolBarCards", QStringLiteral("Выбор из карточек"), QString(),
         {CheckWithKart, new QLabel(QStringLiteral("со склада:"), this), EditStorageCards});
    SROKEdit = date("SROKEdit", QStringLiteral("Срок оплаты счета"));
    SrokEditDays = new QSpinBox(this);
    SrokEditDays->setObjectName(QStringLiteral("SrokEditDays"));
    SrokEditDays->setToolTip(QStringLiteral("Срок в днях от текущего"));
    // The default range of a spin box, 0 to 99, would clip long terms and those that end before
    // the document date, so it is widened both ways.
    SrokEditDays->setRange(-100000, 100000);
    band("ToolBarSrok", QStringLiteral("Срок действия накладной"), QStringLiteral("Срок:"), {SROKEdit, SrokEditDays});
    NomEdit = line("NomEdit", QStringLiteral("Номер счета (или код)"));
    band("ToolBarNom", QStringLiteral("Номер накладной"), QStringLiteral("№:"), {NomEdit});
    DateDocEdit = date("DateEdit", QStringLiteral("Дата счета"));
    band("ToolBarDate", QStringLiteral("Дата накладной"), QStringLiteral("Дата:"), {DateDocEdit});
    StatusNaklad = new QComboBox(this);
    StatusNaklad->setObjectName(QStringLiteral("StatusNaklad"));
    StatusNaklad->addItems({QStringLiteral("Закрыта"), QStringLiteral("Просмотр"), QStringLiteral("Изменение")});
    // Nothing of a request can be changed here: "Изменение" is not offered.
    if (auto *states = qobject_cast<QStandardItemModel *>(StatusNaklad->model()))
        states->item(2)->setEnabled(false);
    band("ToolBarStatus", QStringLiteral("Статус накладной"), QString(), {StatusNaklad});
    // A chosen state: "Закрыта" closes the request, "Просмотр" with none open opens it.
    connect(StatusNaklad, &QComboBox::activated, this, [this](int i) {
        try {
            if (i == 0 && TaThis.Active())
                CloseDocument();
            else if (i != 0 && !TaThis.Active())
                OpenDocument();
        } catch (const Exception &e) {
            // OpenDocument throws when the request is not found, and an exception must not leave a
            // Qt slot, so it ends here as a hint.
            CreateHintE(e.message());
        }
        // Puts the list back to the real state if the choice had no effect: "Просмотр" chosen with
        // ActiveID 0 opens nothing, and the list returns to "Закрыта".
        showState();
    });
    DateCloseEdit = date("DateCloseEdit", QStringLiteral("Дата закрытия заявки (оформления накладных)"));
    band("ToolBarDateClose", QStringLiteral("Срок действия накладной"), QStringLiteral("Исполнено:"), {DateCloseEdit});
    KomuEdit = line("KomuEdit", QStringLiteral("Контрагент"));
    EditInfo = line("EditInfo", QStringLiteral("Дополнительная информация"));
    EditPHONE = line("EditPHONE", QStringLiteral("Телефон/емейл"));
    EditCODE = line("EditCODE", QStringLiteral("Код (номер) заказа"));
    band("ToolBarKomu", QStringLiteral("Кому"), QStringLiteral("Заказчик: "),
         {KomuEdit, EditInfo, new QLabel(QStringLiteral("@"), this), EditPHONE, new QLabel(QStringLiteral("#"), this), EditCODE});
    EditStorage = line("EditStorage", QStringLiteral("Склад/торговая точка"));
    EditNameStorageExt = line("EditNameStorageExt", QStringLiteral("Дополнительная информация по складу"));
    band("ToolBarStorage", QStringLiteral("Кому"), QStringLiteral("Склад: "), {EditStorage, EditNameStorageExt});
    OfferBandMenu(ControlBar, bar);

    GridNaklad = new TzvDBGrid(this);
    GridNaklad->setObjectName(QStringLiteral("GridNaklad"));
    GridNaklad->SetReadOnly(true);
    int pos = 0;
    for (const auto &c : kPreqRowColumns)
        AddGridColumn(GridNaklad, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    FSource = new DataSource(this, &TaThis);
    GridNaklad->SetDataSource(FSource);
    layout->addWidget(GridNaklad, 1);
    // Needs GridNaklad, which owns the pop-up menu, and creates NFilterSelected and MenuSort, so
    // it must run before the first CloseDocument or SetSortedIndex.
    buildRowMenu();

    auto *repo = new TRepoManager(this);
    repo->setObjectName(QStringLiteral("RepoManager"));
    repo->GroupName = QStringLiteral("Заказ");
    connect(NPrintNaklad, &QAction::triggered, this, [this, repo] {
        repo->SetDataSet(&TaThis);
        repo->Execute(0);
    });
    connect(SpButtonOpen, &QAction::triggered, this, [this] {
        try {
            OpenDocument();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    connect(SpButtonClose, &QAction::triggered, this, &TPreqIncomeForm::CloseDocument);
    // A later document date becomes today.
    connect(DateDocEdit, &QDateEdit::dateChanged, this, [this] {
        // SetDate raises dateChanged once more, but the date then equals today and the second pass
        // stops at this test.
        if (DateDocEdit->Date() > today())
            DateDocEdit->SetDate(today());
    });
    // The payment term and its days from the document date follow each other.
    connect(SROKEdit, &QDateEdit::dateChanged, this, [this] {
        // Set while the other handler or OpenDocument is writing the pair; without it each change
        // would start another.
        if (FSyncing)
            return;
        FSyncing = true;
        const DateTime term = SROKEdit->Date();
        // Whole days from the document date, with times cut off: a document of 1 March with a term
        // of 15 March gives 14. An empty term gives 0.
        SrokEditDays->setValue(term == 0 ? 0 : int(dt::DateOf(term) - dt::DateOf(DateDocEdit->Date())));
        FSyncing = false;
    });
    connect(SrokEditDays, &QSpinBox::valueChanged, this, [this](int days) {
        // Zero stands for "no term" in this box, so it must not turn an empty term into the
        // document date.
        if (FSyncing || days == 0)
            return;
        const DateTime term = SROKEdit->Date();
        // The term already lies this many days away, so it is left as it is. Otherwise it is
        // counted anew: document date 1 March and 10 days give 11 March.
        if (term != 0 && int(dt::DateOf(term) - dt::DateOf(DateDocEdit->Date())) == days)
            return;
        FSyncing = true;
        SROKEdit->SetDate(dt::DateOf(DateDocEdit->Date()) + days);
        FSyncing = false;
    });
    showState();
}

// TaThis is destroyed with the form's members, before QWidget deletes the child objects, so the
// source lets go of the table first.
TPreqIncomeForm::~TPreqIncomeForm() { FSource->SetDataSet(nullptr); }

// Today, when set, replaces the system date; either way the time is cut off, so comparisons are by
// whole days.
DateTime TPreqIncomeForm::today() const { return dt::DateOf(Today ? Today() : dt::Date()); }

// Derives the status list from TaThis alone: open gives "Просмотр" in dark green, closed gives
// "Закрыта" in black. Call it after anything that opens or closes the table.
void TPreqIncomeForm::showState()
{
    StatusNaklad->setCurrentIndex(TaThis.Active() ? 1 : 0);
    QPalette pal = StatusNaklad->palette();
    pal.setColor(QPalette::Text, TaThis.Active() ? QColor(Qt::darkGreen) : QColor(Qt::black));
    StatusNaklad->setPalette(pal);
}

// Loads the header first and the rows second, with the same ID parameter. Throws when the ID has
// no request; callers in slots catch that.
void TPreqIncomeForm::OpenDocument()
{
    // Done before the checks, so a zero ActiveID, a missing data module or an unknown ID leaves
    // the form closed, not showing the previous rows.
    CloseDocument();
    if (ActiveID == 0 || !DM())
        return;
    const fb::VarArr params{Variant(ActiveID)};
    MemDataSet head;
    DM()->ReadQuery(&head, QString::fromUtf8(HeaderSelect), params);
    // Checked before any edit is touched: a failed load leaves the header texts as they were.
    if (head.IsEmpty())
        throw Exception(QStringLiteral("Заявка с кодом ") + QString::number(ActiveID) + QStringLiteral(" не найдена"));
    auto text = [&](const char *n) { return head.FieldByName(QLatin1String(n))->AsString(); };
    // A null date becomes 0, the value this form uses for an empty date.
    auto date = [&](const char *n) {
        const Variant v = head.FieldByName(QLatin1String(n))->Value();
        return v.isNullOrEmpty() ? DateTime(0) : v.toDateTime();
    };
    // The dates and the day count are all set here from the record, so their handlers must stay
    // quiet until the last one is in place.
    FSyncing = true;
    NomEdit->setText(text("NUMBER_DOC"));
    DateDocEdit->SetDate(date("DATE_DOC"));
    SROKEdit->SetDate(date("PAY_DEADLINE"));
    SrokEditDays->setValue(date("PAY_DEADLINE") == 0 ? 0 : int(date("PAY_DEADLINE") - date("DATE_DOC")));
    DateCloseEdit->SetDate(date("DATE_CLOSE"));
    FSyncing = false;
    KomuEdit->setText(text("NAME_ORG"));
    EditInfo->setText(text("NAME"));
    EditPHONE->setText(text("PHONE"));
    EditCODE->setText(text("CODE"));
    EditStorage->setText(text("NAME_STORAGE"));
    EditNameStorageExt->setText(text("NAME_STORAGE_EXTERNAL"));
    DM()->ReadQuery(&TaThis, QString::fromUtf8(RowsSelect), params);
    TaThis.SetReadOnly(true);
    // SortedIndex outlives a close, so the next request opens in the order chosen last.
    OfferSortRows(TaThis, QString::fromLatin1(kPreqOrders[SortedIndex].second));
    showState();
}

// Also runs with nothing open, since OpenDocument starts with it. The header edits keep their
// texts; only the rows go.
void TPreqIncomeForm::CloseDocument()
{
    // The filter is lifted explicitly because setChecked below raises toggled, not triggered, and
    // the menu handler listens only to triggered.
    OfferFilterMarked(TaThis, false);
    TaThis.Close();
    NFilterSelected->setChecked(false);
    showState();
}

void TPreqIncomeForm::buildRowMenu()
{
    auto item = [this](const char *name, const QString &caption, const char *keys = nullptr) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (keys)
            a->setShortcut(QKeySequence(QLatin1String(keys)));
        // Adding the action to the form itself makes its shortcut work without the pop-up menu
        // being opened.
        addAction(a);
        return a;
    };
    NDelete = item("NDelete", QStringLiteral("Удалить"));
    NCopyRow = item("NCopyRow", QStringLiteral("Продублировать строку"));
    NSelectAll = item("NSelectAll", QStringLiteral("Выделить все"), "Ctrl+A");
    NSelectRevert = item("NSelectRevert", QStringLiteral("Обратить выделение"));
    NSelect = item("NSelect", QStringLiteral("Отметить позицию"), "Ctrl+S");
    NUnselectAll = item("NUnselectAll", QStringLiteral("Снять все отметки"));
    NFilterSelected = item("NFilterSelected", QStringLiteral("Фильтровать таблицу"), "Alt+S");
    NFilterSelected->setCheckable(true);
    NSelectWeight = item("NSelectWeight", QStringLiteral("Отметить все весовые товары"));
    NClearKart = item("NClearKart", QStringLiteral("Снять распределение со строки (выделенных строк)"));
    NGoHeader = item("NGoHeader", QStringLiteral("Перейти на шапку"), "Ctrl+D");
    // The request is shown read-only: deleting, copying and undistributing rows would change it.
    for (QAction *a : {NDelete, NCopyRow, NSelectWeight, NClearKart})
        a->setEnabled(false);
    NSelectWeight->setVisible(false);
    MenuSort = new QMenu(QStringLiteral("Сортировка.."), this);
    MenuSort->setObjectName(QStringLiteral("NSort"));
    auto *group = new QActionGroup(MenuSort);
    int i = 0;
    for (const auto &[caption, fields] : kPreqOrders) {
        QAction *a = MenuSort->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
        a->setChecked(i == 0);
        group->addAction(a);
        // The index is captured by value, since i moves on; it is the position in kPreqOrders that
        // SetSortedIndex expects.
        connect(a, &QAction::triggered, this, [this, i] { SetSortedIndex(i); });
        ++i;
    }
    auto *menu = new QMenu(GridNaklad);
    menu->setObjectName(QStringLiteral("PopupMenuRows"));
    menu->addActions({NDelete, NCopyRow, NSelectAll, NSelectRevert, NSelect, NUnselectAll, NFilterSelected, NSelectWeight, NClearKart});
    menu->addMenu(MenuSort);
    menu->addAction(NGoHeader);
    GridNaklad->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the click in viewport coordinates, so the viewport, not the grid, maps it
    // to the screen; the header would otherwise shift the menu.
    connect(GridNaklad, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &at) { menu->popup(GridNaklad->viewport()->mapToGlobal(at)); });
    const QString key = QStringLiteral("ID");
    connect(NSelectAll, &QAction::triggered, this, [this, key] { OfferMarkRows(TaThis, omAll, key); });
    connect(NUnselectAll, &QAction::triggered, this, [this, key] { OfferMarkRows(TaThis, omNone, key); });
    connect(NSelectRevert, &QAction::triggered, this, [this, key] { OfferMarkRows(TaThis, omInvert, key); });
    connect(NSelect, &QAction::triggered, this, [this] { OfferToggleMark(TaThis); });
    GridNaklad->OnDblClick = [this] { OfferToggleMark(TaThis); };
    connect(NFilterSelected, &QAction::triggered, this, [this](bool on) {
        // With no open table there is nothing to filter: the tick is taken back and the filter is
        // switched off.
        if (!TaThis.Active()) {
            NFilterSelected->setChecked(false);
            on = false;
        }
        OfferFilterMarked(TaThis, on);
    });
    connect(NGoHeader, &QAction::triggered, this, [this] { DateDocEdit->setFocus(); });
    GridNaklad->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) { CellColors(f, font, bg); };
}

// Called for each cell through OnGetCellParams and reads the current row of TaThis. The mark sets
// the background and the other rules set the font, so a marked row can show both.
void TPreqIncomeForm::CellColors(const Field *f, CellFont &font, TColor &bg) const
{
    if (!TaThis.Active() || TaThis.IsEmpty() || !f)
        return;
    const TColor selected = TColor(GetAppIniFile()->ColorSelected());
    // A colour of clNone in the settings turns this highlighting off; the same holds for the font
    // colour below.
    if (selected != clNone && OfferRowMarked(TaThis))
        bg = selected;
    const QString name = f->FieldName().toUpper();
    const Field *lot = TaThis.FindField(QStringLiteral("ID_PR"));
    // A null ID_PR means the row is tied to no invoice row. Only its code and name change colour;
    // in the same row KOL goes on to the next rule.
    if ((name == QLatin1String("NN") || name == QLatin1String("NAME")) && lot && lot->IsNull()) {
        const TColor notKart = TColor(GetAppIniFile()->ColorNotKart());
        if (notKart != clNone)
            font.Color = notKart;
        return;
    }
    const Field *notFound = TaThis.FindField(QStringLiteral("NOTFOUNDKOL"));
    if (notFound && !notFound->IsNull() && notFound->AsFloat() > 0)
        font.Color = clRed;
}

// Accepts any index and clamps it: with three orders, -1 becomes 0 and 7 becomes 2.
void TPreqIncomeForm::SetSortedIndex(int Index)
{
    SortedIndex = qBound(0, Index, int(std::size(kPreqOrders)) - 1);
    // The menu entries were added in the order of kPreqOrders, so one index serves both. The
    // action group unticks the previous entry, and setChecked does not raise triggered, so this
    // method is not called again.
    MenuSort->actions().at(SortedIndex)->setChecked(true);
    OfferSortRows(TaThis, QString::fromLatin1(kPreqOrders[SortedIndex].second));
}
