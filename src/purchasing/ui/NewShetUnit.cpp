/*
 * Shows one stored bill to look at: its header fields from out_reserve and its rows in a grid.
 * SetActiveID keeps the id and runs OpenDoc, which first empties the window through CloseDoc and
 * then lets readBill fill the header controls and the in-memory rows FTaThis. The grid sees those
 * rows only through FSource, which is detached while they are cleared or filled and attached again
 * afterwards. Whether FTaThis is active is the one record of a bill being open; showState copies
 * it to the state list and the cancel button. The sort order is held as an index that menu,
 * settings and row loading share.
 */
#include "NewShetUnit.h"

#include "AppIniFile.h"
#include "BillsList.h"
#include "CommercialOfferWidgets.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "RefCardForm.h"
#include "UibHelpers.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Holds SORTEDINDEX, read in the constructor and written back in the destructor.
const QString kBillSection = QStringLiteral("TNewShetForm");
// "Сортировка..": captions and the fields of each order (fields the rows lack are left out).
const std::pair<const char *, const char *> kBillOrders[] = {
    {"Без сортировки", ""}, {"По коду", "NN"}, {"По карточке", "ID_IN_INVOICE_ROWS"},
    {"По наименованию", "NAME"}, {"По НДС", "NDS;NALOG5"}, {"По 5%", "NALOG5;NDS"},
};
// Each entry is a field name, "=", and the column title. QUANTITY_STRING and BALANCE_STRING are
// not among the fields read from the database: readBill adds them, so a rename has to be made in
// both places.
const QStringList kBillRowColumns = {
    QStringLiteral("NN=Код"),          QStringLiteral("NAME=Наименование"), QStringLiteral("ED=Ед.Изм."),
    QStringLiteral("QUANTITY_STRING=Кол-во"), QStringLiteral("PRICE=Цена"), QStringLiteral("BALANCE_STRING=Имеем"),
    QStringLiteral("NDS=НДС"),         QStringLiteral("SUMMA=На сумму"),
};

// Builds a date box that can look empty. Qt shows the special text at the minimum value and takes
// an empty string as "no special text", hence the single space. 0 stands for "no date" here, as in
// clearHeader and readBill.
DateEdit *billDate(QWidget *parent, const char *name, const QString &hint)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    d->setToolTip(hint);
    return d;
}
// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit *billLine(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    e->setReadOnly(true);
    return e;
}
} // namespace

// The order of the steps matters: buildBands puts its bands on ControlBar, buildRowMenu hangs its
// menu on Grid, and the saved layout can be restored only once the bands exist. The window deletes
// itself when closed, so a pointer kept to it is invalid after that.
TNewShetForm::TNewShetForm(QWidget *parent) : QWidget(parent), FTaThis(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("NewShetForm"));
    setWindowTitle(QStringLiteral("Счет к оплате"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    ControlBar = new QWidget(this);
    ControlBar->setObjectName(QStringLiteral("ControlBar1"));
    root->addWidget(ControlBar);
    buildBands();

    FSource = new DataSource(this, FTaThis.get());
    Grid = OfferGrid(this, "Grid", FSource, kBillRowColumns);
    root->addWidget(Grid, 1);
    buildRowMenu();
    Grid->OnDblClick = [this] { OfferToggleMark(*FTaThis); };
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &, TColor &bg, bool) {
        // Read again for each cell painted, so a changed colour setting acts at the next painting.
        // clNone leaves marked rows with their usual background.
        const TColor selected = TColor(GetAppIniFile()->ColorSelected());
        if (selected != clNone && OfferRowMarked(*FTaThis))
            bg = selected;
    };

    try {
        RestoreControlBar(ControlBar, true);
    } catch (const Exception &) {
        // a layout that cannot be read leaves the bands as built
    }
    // The stored number is limited to the indexes of kBillOrders, 0 to 5, because it is used below
    // to pick a menu action: a stored 9 becomes 5, a stored -1 becomes 0.
    FSortedIndex = qBound(0, GetAppIniFile()->ReadInteger(kBillSection, QStringLiteral("SORTEDINDEX"), 0),
                          int(std::size(kBillOrders)) - 1);
    // setChecked does not emit triggered, so this only sets the tick; the rows are sorted when
    // readBill loads them.
    MenuSort->actions().at(FSortedIndex)->setChecked(true);
    showState();
}

// FTaThis is a member and is destroyed before the base class deletes the child widgets, so the
// source lets go of it first. An exception that left a destructor would end the program, which is
// why the layout is saved inside a try.
TNewShetForm::~TNewShetForm()
{
    FSource->SetDataSet(nullptr);
    try {
        SaveControlBar(ControlBar);
    } catch (const Exception &) {
        // the layout is not worth an error while the window goes
    }
    GetAppIniFile()->WriteInteger(kBillSection, QStringLiteral("SORTEDINDEX"), FSortedIndex);
}

// Creates the actions and header controls and lays them out in bands. The controls made here are
// the ones clearHeader, readBill and showState work on, so it must run before any of those.
void TNewShetForm::buildBands()
{
    QToolBar *buttons = OfferBand(ControlBar, "ToolBarButtons", QStringLiteral("Кнопки"), 1);
    ButtonNew = OfferAction(this, "ButtonNew", QStringLiteral("Новый счет   (Alt+F3)"));
    SpButtonSave = OfferAction(this, "SpButtonSave", QStringLiteral("Сохранить изменения в счете(F3)"));
    SpButtonCancel = OfferAction(this, "SpButtonCancel", QStringLiteral("Отменить изменения!"));
    SpButtonOpen = OfferAction(this, "SpButtonOpen", QStringLiteral("Открыть"));
    SpButtonClose = OfferAction(this, "SpButtonClose", QStringLiteral("Закрыть"));
    SpButtonSpTovar = OfferAction(this, "SpButtonSpTovar", QStringLiteral("Вызвать список товара (F6)"));
    NPrintNaklad = OfferAction(this, "NPrintNaklad", QStringLiteral("Печатать  (F5)"));
    SpButtonSetNaklad = OfferAction(this, "SpButtonSetNaklad", QStringLiteral("Оформить накладную по данному счету"));
    for (QAction *a : {ButtonNew, SpButtonSave, SpButtonCancel, SpButtonOpen, SpButtonClose, SpButtonSpTovar, NPrintNaklad,
                       SpButtonSetNaklad})
        OfferToolButton(buttons, a);
    // A bill is only shown: nothing here writes one.
    for (QAction *a : {ButtonNew, SpButtonSave, SpButtonSpTovar, NPrintNaklad, SpButtonSetNaklad})
        a->setEnabled(false);
    connect(SpButtonOpen, &QAction::triggered, this, [this] { OpenDoc(); });
    connect(SpButtonClose, &QAction::triggered, this, [this] { CloseDoc(); });
    // Cancelling means reading the bill again: OpenDoc empties the window and loads the same
    // FActiveID from the database.
    connect(SpButtonCancel, &QAction::triggered, this, [this] {
        if (GetConfirm(QStringLiteral("Вы хотите отменить ввод данных (или изменения) в счете?")) == 1)
            OpenDoc();
    });

    auto band = [this](const char *name, const QString &caption, std::initializer_list<QWidget *> controls) {
        OfferBandControls(OfferBand(ControlBar, name, caption, 3), caption, controls);
    };
    EditOrg = OfferOrgEdit(this, "EditOrg", QStringLiteral("FilterIsOutOrgs"));
    DopStrKomu = billLine(this, "DopStrKomu", QStringLiteral("+/- : Включить=выключить дополнительную строку!"));
    band("ToolBarKomu", QStringLiteral("Кому:"), {EditOrg, DopStrKomu});
    SROKEdit = billDate(this, "SROKEdit", QStringLiteral("Срок оплаты счета"));
    band("ToolBarSrok", QStringLiteral("Срок:"), {SROKEdit});
    NomEdit = billLine(this, "NomEdit", QStringLiteral("Номер счета (или код)"));
    EditID_DOC = billLine(this, "EditID_DOC", QStringLiteral("Номер счета (или код)"));
    band("ToolBarNom", QStringLiteral("№: "), {NomEdit, new QLabel(QStringLiteral(" Код:"), this), EditID_DOC});
    DateEdit_ = billDate(this, "DateEdit", QStringLiteral("Дата счета"));
    band("ToolBarDate", QStringLiteral("Дата:"), {DateEdit_});
    // The positions carry meaning: showState selects 0 for no bill and 1 for an open one,
    // stateChosen treats 0 as "close", and item 2 is disabled just below. Reordering the captions
    // breaks all three.
    StatusNaklad = OfferCombo(this, "StatusNaklad", {QStringLiteral("Закрыта"), QStringLiteral("Просмотр"), QStringLiteral("Изменение")});
    // Nothing of a bill can be changed here.
    if (auto *m = qobject_cast<QStandardItemModel *>(StatusNaklad->model()))
        m->item(2)->setEnabled(false);
    band("ToolBarStatus", QString(), {StatusNaklad});
    OplatEdit = billDate(this, "OplatEdit", QStringLiteral("Дата оплаты счета"));
    band("ToolBarOplat", QStringLiteral("Оплата:"), {OplatEdit});
    OtgrusEdit = billDate(this, "OtgrusEdit", QStringLiteral("Дата отгрузки по счету"));
    band("ToolBarOtgrus", QStringLiteral("Отгрузка:"), {OtgrusEdit});
    EditShetAccounts = billLine(this, "EditShetAccounts", QStringLiteral("Выбрать счет контрагента"));
    band("ToolBarAccounts", QStringLiteral("Счет в банке:"), {EditShetAccounts});
    EditContracts = billLine(this, "EditContracts", QStringLiteral("Выбрать договор с контрагентов"));
    band("ToolBarContracts", QStringLiteral("Договор:"), {EditContracts});
    EditStorage = OfferOrgEdit(this, "EditStorage", QStringLiteral("FilterIsStorage"));
    band("ToolBarStorage", QStringLiteral("Склад:"), {EditStorage});
    EditConsignee = OfferOrgEdit(this, "EditConsignee", QStringLiteral("FilterIsConsign"));
    band("ToolBarConsignee", QStringLiteral("Грузополучатель:"), {EditConsignee});
    for (QWidget *w : std::initializer_list<QWidget *>{EditOrg, EditStorage, EditConsignee, SROKEdit, DateEdit_, OplatEdit, OtgrusEdit})
        w->setEnabled(false);
    // activated is emitted only for a choice made by the user, and also when the current entry is
    // picked again; setCurrentIndex does not emit it.
    connect(StatusNaklad, &QComboBox::activated, this, [this](int i) { stateChosen(i); });
}

// Needs Grid to exist already. The sort actions are added in the order of kBillOrders, because the
// constructor and SetSortedIndex find an action by its index in that table.
void TNewShetForm::buildRowMenu()
{
    NDelete = OfferAction(this, "NDelete", QStringLiteral("Удалить"));
    NSelectAll = OfferAction(this, "NSelectAll", QStringLiteral("Выделить все"));
    NSelect = OfferAction(this, "NSelect", QStringLiteral("Отметить позицию"));
    NSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    NUnselectAll = OfferAction(this, "NUnselectAll", QStringLiteral("Снять все отметки"));
    NSelectWeight = OfferAction(this, "NSelectWeight", QStringLiteral("Отметить все весовые товары"));
    NFilterSelected = OfferAction(this, "NFilterSelected", QStringLiteral("Фильтровать таблицу"));
    NFilterSelected->setShortcut(QKeySequence(QStringLiteral("Alt+S")));
    NFilterSelected->setCheckable(true);
    NGoHeader = OfferAction(this, "NGoHeader", QStringLiteral("Перейти на шапку"));
    NGoHeader->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    // Deleting rows changes the bill; clearing marks and marking weighed goods have no operation.
    for (QAction *a : {NDelete, NUnselectAll, NSelectWeight})
        a->setEnabled(false);
    MenuSort = new QMenu(QStringLiteral("Сортировка.."), this);
    MenuSort->setObjectName(QStringLiteral("NSort"));
    // A QActionGroup is exclusive by default, so ticking one order removes the tick from the
    // previous one.
    auto *group = new QActionGroup(MenuSort);
    int i = 0;
    for (const auto &[caption, fields] : kBillOrders) {
        // The captions are Cyrillic and need UTF-8 decoding; the field names in the same table are
        // plain ASCII and are read as Latin-1.
        QAction *a = MenuSort->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
        group->addAction(a);
        // The index is captured by value, so each action keeps its own: "По НДС" is entry 4 and
        // sorts by NDS;NALOG5, whatever i has become by then.
        connect(a, &QAction::triggered, this, [this, i] { SetSortedIndex(i); });
        ++i;
    }
    auto *menu = new QMenu(Grid);
    menu->setObjectName(QStringLiteral("PopupMenuRows"));
    menu->addActions({NDelete, NSelectAll, NSelect, NUnselectAll, NSelectWeight, NFilterSelected});
    menu->addMenu(MenuSort);
    menu->addAction(NGoHeader);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the grid's viewport, not of its frame, so it is
    // mapped from the viewport.
    connect(Grid, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint &at) {
        menu->popup(Grid->viewport()->mapToGlobal(at));
    });
    connect(NSelectAll, &QAction::triggered, this, [this] { Grid->SelectAll(); });
    connect(NSelect, &QAction::triggered, this, [this] { OfferToggleMark(*FTaThis); });
    // The tick has already changed when triggered arrives. With no bill open it is taken back and
    // the filter is switched off; setChecked does not emit triggered, so this handler is not
    // entered again.
    connect(NFilterSelected, &QAction::triggered, this, [this](bool on) {
        if (!IsOpened()) {
            NFilterSelected->setChecked(false);
            on = false;
        }
        OfferFilterMarked(*FTaThis, on);
    });
    connect(NGoHeader, &QAction::triggered, this, [this] { DateEdit_->setFocus(); });
}

// Depends on the row set alone, not on FActiveID, which stays set after the bill is closed.
bool TNewShetForm::IsOpened() const { return FTaThis->Active(); }

// Reads the bill even when the id is the same as before, so it also serves as a refresh. An id of
// 0 leaves the window empty.
void TNewShetForm::SetActiveID(qint64 ID)
{
    FActiveID = ID;
    OpenDoc();
}

// Out-of-range indexes are limited as in the constructor. The tick is set here too, so the menu
// stays right when the call does not come from it. The index is kept for bills opened later and
// for the next window.
void TNewShetForm::SetSortedIndex(int Index)
{
    FSortedIndex = qBound(0, Index, int(std::size(kBillOrders)) - 1);
    MenuSort->actions().at(FSortedIndex)->setChecked(true);
    OfferSortRows(*FTaThis, QString::fromLatin1(kBillOrders[FSortedIndex].second));
}

// The source is detached first so that the grid does not follow the filter change and the closing,
// and is attached again once the header is empty. The filter and its tick are reset together, so
// the next bill starts with all its rows shown. FActiveID is kept, which lets "Открыть" or the
// state list open the same bill again.
void TNewShetForm::CloseDoc()
{
    FSource->SetDataSet(nullptr);
    OfferFilterMarked(*FTaThis, false);
    FTaThis->Close();
    NFilterSelected->setChecked(false);
    clearHeader();
    FSource->SetDataSet(FTaThis.get());
    showState();
}

// Closing first means that a bill which cannot be found leaves an empty window instead of the
// previous bill's data.
void TNewShetForm::OpenDoc()
{
    CloseDoc();
    if (FActiveID != 0)
        readBill();
    showState();
}

// The state list follows the document: "Закрыта" without one, else "Просмотр" (green).
void TNewShetForm::showState()
{
    // While this is set, stateChosen returns at once, so the list can be changed here without
    // opening or closing a bill.
    FShowing = true;
    StatusNaklad->setCurrentIndex(IsOpened() ? 1 : 0);
    QPalette pal = StatusNaklad->palette();
    pal.setColor(QPalette::Text, IsOpened() ? QColor(Qt::darkGreen) : QColor(Qt::black));
    // Styles differ in which of the two roles they use for a combo box's text, so both get the
    // same colour.
    pal.setColor(QPalette::ButtonText, pal.color(QPalette::Text));
    StatusNaklad->setPalette(pal);
    SpButtonCancel->setEnabled(IsOpened());
    FShowing = false;
}

// A state chosen by the user: "Закрыта" closes the bill; another state with none open opens it.
void TNewShetForm::stateChosen(int Index)
{
    if (FShowing)
        return;
    if (Index == 0 && IsOpened())
        CloseDoc();
    else if (Index != 0 && !IsOpened())
        OpenDoc();
    // Puts the list back to the real state when the choice had no effect: "Просмотр" chosen with
    // FActiveID 0 opens nothing, and the list returns to "Закрыта".
    showState();
}

// The counterpart of the header part of readBill: a control that readBill starts to fill must be
// emptied here as well, or it would keep the value of the bill shown before.
void TNewShetForm::clearHeader()
{
    for (TzvComboEdit *e : {EditOrg, EditStorage, EditConsignee})
        SetBoundID(e, 0);
    for (QLineEdit *e : {NomEdit, EditID_DOC})
        e->clear();
    for (DateEdit *d : {DateEdit_, SROKEdit, OplatEdit, OtgrusEdit})
        d->SetDate(0);
}

// Expects the window emptied by CloseDoc. The header is read first; without one it returns before
// touching the rows, so FTaThis stays closed and showState reports no bill.
void TNewShetForm::readBill()
{
    // The values are used by position below, h[0] to h[8], so the column list, those indexes and
    // the size check have to change together.
    const fb::VarArr h = uib::UIBQueryValuesDB(
        QStringLiteral("select id_orgs, id_storage, id_consignee, number_doc, code, date_doc, shelf_life, date_pay, "
                       "date_shipment from out_reserve where id = :id"),
        {Variant(FActiveID)}, DMDB());
    if (h.size() < 9 || h[0].isEmpty())
        return;
    // Null or empty values become 0, the same "nothing chosen" and "no date" values that
    // clearHeader sets.
    auto id = [](const Variant &v) { return v.isNull() || v.isEmpty() ? qint64(0) : v.toInt64(); };
    auto date = [](const Variant &v) { return v.isNull() || v.isEmpty() ? DateTime(0) : v.toDateTime(); };
    SetBoundID(EditOrg, id(h[0]));
    SetBoundID(EditStorage, id(h[1]));
    SetBoundID(EditConsignee, id(h[2]));
    NomEdit->setText(h[3].isNull() ? QString() : h[3].toString());
    EditID_DOC->setText(h[4].isNull() ? QString() : h[4].toString());
    DateEdit_->SetDate(date(h[5]));
    SROKEdit->SetDate(date(h[6]));
    OplatEdit->SetDate(date(h[7]));
    OtgrusEdit->SetDate(date(h[8]));
    // The rows go into a temporary set first, because FTaThis needs three fields more than the
    // query gives and its field list must be complete before CreateDataSet.
    MemDataSet rows;
    ReadBillRows(rows, DMDB(), FActiveID);
    // The quantities and balances as texts beside the fractions, and the marks.
    FSource->SetDataSet(nullptr);
    // An earlier load ended by making the set read-only; that is lifted before the set is rebuilt
    // and filled.
    FTaThis->SetReadOnly(false);
    FTaThis->GetFieldDefs().Clear();
    // The source fields are added first and in their own order, so field i of rows is field i of
    // FTaThis; the copying loop below relies on it. Additional fields must come after them.
    for (const FieldDef &d : rows.GetFieldDefs())
        FTaThis->GetFieldDefs().Add(d);
    FTaThis->GetFieldDefs().Add(QStringLiteral("QUANTITY_STRING"), ftString, 50);
    FTaThis->GetFieldDefs().Add(QStringLiteral("BALANCE_STRING"), ftString, 50);
    FTaThis->GetFieldDefs().Add(QStringLiteral("SELECTED"), ftInteger, 0);
    FTaThis->CreateDataSet();
    // Joins a numerator and a denominator field into one text. A null numerator counts as 0 and a
    // null denominator as 1, so QUANTITY 5 with an empty QUANTITY_DNMR is formatted from 5/1, and
    // 3 with 10 from 3/10.
    auto text = [&rows](const char *n, const char *d) {
        const Field *fn = rows.FieldByName(QLatin1String(n)), *fd = rows.FieldByName(QLatin1String(d));
        TRational r = MakeRational(fn->IsNull() ? 0 : fn->AsLargeInt(), fd->IsNull() ? 1 : fd->AsInteger());
        return RationalToString(r, true);
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        FTaThis->Append();
        for (int i = 0; i < rows.FieldCount(); ++i)
            FTaThis->Fields(i)->SetValue(rows.Fields(i)->Value());
        FTaThis->FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(text("QUANTITY", "QUANTITY_DNMR"));
        FTaThis->FieldByName(QStringLiteral("BALANCE_STRING"))->SetAsString(text("BALANCE", "BALANCE_DNMR"));
        // Each load starts with no row marked, so marks do not survive reopening the bill.
        FTaThis->FieldByName(QStringLiteral("SELECTED"))->SetAsInteger(0);
        FTaThis->Post();
    }
    FTaThis->SetReadOnly(true);
    // Applies the order chosen earlier, possibly for another bill or taken from the settings,
    // since the rows have just been appended in the order they were read.
    OfferSortRows(*FTaThis, QString::fromLatin1(kBillOrders[FSortedIndex].second));
    // Appending leaves the cursor on the last row added; the bill is to be shown from its top.
    FTaThis->First();
    // Attached only now, so the grid shows the finished, sorted rows and does not follow each
    // append.
    FSource->SetDataSet(FTaThis.get());
}
