// The two panels of the contracts journal beside and below the list: the freezes of the
// current contract and its service and goods lists.
#include "ContractsOutUnit.h"

#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "EditOrgsSpecSJUnit.h"
#include "EditOrgsSpecUnit.h"
#include "EditOutOrgsSleepUnit.h"
#include "Exceptions.h"
#include "LedgerUiCommon.h"
#include "OrgsSpecGoodsUnit.h"
#include "OrgsSpecSJUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QLabel>
#include <QMenu>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Like the two tables below, this one lists the field name, caption and width, and the names must
// match the columns of the list shown in the grid.
const TLedgerGridColumn kSleepColumns[] = {
    {"date_start", "Дата начала заморозки", 90},
    {"days", "Период", 50},
    {"name_db_user", "Пользователь", 100},
    {"DATE_END", "Дата разморозки", 90},
};
const TLedgerGridColumn kSpecSJColumns[] = {
    {"ID_SERVICE_JOBS", "ID услуги", 60},
    {"Name", "Наименование услуги", 220},
    {"price", "Цена", 80},
    {"QUANTITY", "Количество единиц", 80},
    {"quantity_journal", "Единиц отпущено", 80},
    {"balance", "Единиц осталось", 80},
};
// The grid shows the quantity as the ready text QUANTITY_STRING, while editSpec builds the text
// for the dialog from QUANTITY and QUANTITY_DNMR.
const TLedgerGridColumn kSpecGoodsColumns[] = {
    {"ID_GOODS", "ID товара", 60},
    {"Name", "Наименование товара", 220},
    {"price", "Цена", 80},
    {"ID_PRODUCERS", "Код произв.", 60},
    {"name_producer", "Производитель", 140},
    {"barcode", "Штрихкод", 110},
    {"QUANTITY_STRING", "Количество", 80},
};

// Creates a grid together with its data source, which is handed back through ds. The grid is
// read-only because rows are changed through dialogs and then loaded again. The list may still be
// closed when it is attached.
TzvDBGrid *PanelGrid(QWidget *parent, const char *name, DataSource *&ds, QObject *owner, MemDataSet *list)
{
    auto *grid = new TzvDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetReadOnly(true);
    ds = new DataSource(owner, list);
    grid->SetDataSource(ds);
    return grid;
}

} // namespace

// SplitterRight must exist before this call, since it becomes the parent of the panel. The panel
// is returned for the caller to keep.
QWidget *TContractsOutForm::buildSleepPanel()
{
    auto *panel = new QWidget(SplitterRight);
    panel->setObjectName(QStringLiteral("PanelSleep"));
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(2, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral(" Заморозки по контракту:"), panel));
    ToolBarSleep = new QToolBar(panel);
    ToolBarSleep->setObjectName(QStringLiteral("ToolBarSleep"));
    ActionAddSleep = AddLedgerAction(ToolBarSleep, QStringLiteral("Добавить"), QStringLiteral("Добавить заморозку"), "ActionAddSleep",
                                     QKeySequence(Qt::Key_Insert));
    ActionEditSleep = AddLedgerAction(ToolBarSleep, QStringLiteral("Изменить"), QStringLiteral("Изменить параметры заморозки"),
                                      "ActionEditSleep", QKeySequence(Qt::Key_F2));
    ActionDelSleep = AddLedgerAction(ToolBarSleep, QStringLiteral("Удалить"), QStringLiteral("Удалить заморозку"), "ActionDelSleep",
                                     QKeySequence(Qt::Key_Delete));
    // Insert, F2 and Delete are used by this panel and by the one below the list. In Qt,
    // window-wide shortcuts that share a key are ambiguous and trigger neither action, so each
    // action is limited to the widgets it is added to and their children.
    for (QAction *a : {ActionAddSleep, ActionEditSleep, ActionDelSleep})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionEditSleep->setVisible(false);
    ActionEditSleep->setEnabled(false);
    l->addWidget(ToolBarSleep);
    GridSleep = PanelGrid(panel, "GridSleep", DSSleep, this, &Freezes.List);
    AddLedgerColumns(GridSleep, kSleepColumns);
    l->addWidget(GridSleep, 1);
    auto *numbers = new QHBoxLayout;
    // Creates a caption with a number label that starts at 0; showSleepNumbers fills in the real
    // values when the current contract changes.
    auto number = [&](QLabel *&lab, const char *name, const QString &caption) {
        numbers->addWidget(new QLabel(caption, panel));
        lab = new QLabel(QStringLiteral("0"), panel);
        lab->setObjectName(QString::fromLatin1(name));
        numbers->addWidget(lab);
    };
    number(LabDaysCount, "LabDaysCount", QStringLiteral("дней заморозки"));
    number(LabDaysMax, "LabDaysMax", QStringLiteral("максимум"));
    number(LabDaysRest, "LabDaysRest", QStringLiteral("остаток"));
    numbers->addStretch(1);
    l->addLayout(numbers);
    connect(ActionAddSleep, &QAction::triggered, this, [this] { ActionAddSleepExecute(); });
    connect(ActionDelSleep, &QAction::triggered, this, [this] { ActionDelSleepExecute(); });
    return panel;
}

// SplitterBottom must already exist. Both lists of the panel share one toolbar, so its add, edit
// and delete actions work on whichever tab is current.
QWidget *TContractsOutForm::buildSpecPanel()
{
    auto *panel = new QWidget(SplitterBottom);
    panel->setObjectName(QStringLiteral("PanelBottom"));
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    ToolBarSpec = new QToolBar(panel);
    ToolBarSpec->setObjectName(QStringLiteral("ToolBarSpec"));
    ActionAddSpec = AddLedgerAction(ToolBarSpec, QStringLiteral("Добавить"), QStringLiteral("Добавить строку в спецификацию"), "ActionAddSpec",
                                    QKeySequence(Qt::Key_Insert));
    ActionEditSpec = AddLedgerAction(ToolBarSpec, QStringLiteral("Изменить"), QStringLiteral("Редактировать строку спецификации"),
                                     "ActionEditSpec", QKeySequence(Qt::Key_F2));
    ActionDelSpec = AddLedgerAction(ToolBarSpec, QStringLiteral("Удалить"), QStringLiteral("Удалить строку из спецификации"), "ActionDelSpec",
                                    QKeySequence(Qt::Key_Delete));
    for (QAction *a : {ActionAddSpec, ActionEditSpec, ActionDelSpec})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ToolButton3 = new QToolButton(ToolBarSpec);
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton3->setText(QStringLiteral("Спецификации"));
    ToolButton3->setToolTip(QStringLiteral("Спецификации к договору"));
    // In this mode only the arrow opens the menu. A click on the button itself emits clicked,
    // which is handled further down.
    ToolButton3->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(ToolButton3);
    menu->setObjectName(QStringLiteral("PopupSpec"));
    ActionSpecGoods = menu->addAction(QStringLiteral("Товарная спецификация к договору"));
    ActionSpecGoods->setObjectName(QStringLiteral("ActionSpecGoods"));
    ActionSpecSJ = menu->addAction(QStringLiteral("Спецификация по услугам (окном)"));
    ActionSpecSJ->setObjectName(QStringLiteral("ActionSpecSJ"));
    menu->addSeparator();
    NAutoSelectSpec = menu->addAction(QStringLiteral("Автоматический переход на спецификации выбранного клиента"));
    NAutoSelectSpec->setObjectName(QStringLiteral("NAutoSelectSpec"));
    NAutoSelectSpec->setCheckable(true);
    ToolButton3->setMenu(menu);
    ToolBarSpec->addWidget(ToolButton3);
    l->addWidget(ToolBarSpec);
    PageControlBottom = new QTabWidget(panel);
    PageControlBottom->setObjectName(QStringLiteral("PageControlBottom"));
    GridSpecSJ = PanelGrid(PageControlBottom, "GridSpecSJ", DSSpecSJ, this, &Journal.SpecSJ.List);
    AddLedgerColumns(GridSpecSJ, kSpecSJColumns);
    GridSpecGoods = PanelGrid(PageControlBottom, "GridSpecGoods", DSSpecGoods, this, &Journal.SpecGoods);
    AddLedgerColumns(GridSpecGoods, kSpecGoodsColumns);
    // The order of the tabs is part of the logic: index 0 means services and 1 means goods in
    // updateSpecActions, editSpec and ActionDelSpecExecute, and loadSpecs passes the index on to
    // the journal. Moving a tab means changing all of them.
    PageControlBottom->addTab(GridSpecSJ, QStringLiteral("Спецификация по услугам"));
    PageControlBottom->addTab(GridSpecGoods, QStringLiteral("Спецификация по товарам"));
    l->addWidget(PageControlBottom, 1);

    // Runs for each cell drawn. The list can be closed or empty when the grid paints, so both are
    // tested before the balance is read. For a row that NullBalance accepts, the "NULL_BALANCE"
    // rule adjusts the font and background passed in by reference.
    GridSpecSJ->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        const MemDataSet &list = Journal.SpecSJ.List;
        if (list.Active() && !list.IsEmpty() && TContractsOutJournal::NullBalance(list.FieldByName(QStringLiteral("BALANCE"))->Value()))
            GridSpecSJ->GetShowColumnProperty(QStringLiteral("NULL_BALANCE"), f, font, bg);
    };
    GridSpecSJ->OnDblClick = [this] { ActionEditSpecExecute(); };
    GridSpecGoods->OnDblClick = [this] { ActionEditSpecExecute(); };
    connect(ActionAddSpec, &QAction::triggered, this, [this] { ActionAddSpecExecute(); });
    connect(ActionEditSpec, &QAction::triggered, this, [this] { ActionEditSpecExecute(); });
    connect(ActionDelSpec, &QAction::triggered, this, [this] { ActionDelSpecExecute(); });
    connect(ActionSpecGoods, &QAction::triggered, this, [this] { ActionSpecGoodsExecute(); });
    connect(ActionSpecSJ, &QAction::triggered, this, [this] { ActionSpecSJExecute(); });
    // The button repeats the last window chosen from its menu. Until one has been chosen the menu
    // has no default action, and a click does nothing.
    connect(ToolButton3, &QToolButton::clicked, this, [menu] {
        if (QAction *a = menu->defaultAction())
            a->trigger();
    });
    // Connected after the tabs are added, because the first addTab emits currentChanged and
    // loadSpecs would then run in a form that is only half built. Later, a change of tab loads the
    // list that has just become visible, except while the journal itself is loading.
    connect(PageControlBottom, &QTabWidget::currentChanged, this, [this] {
        if (!FLoading)
            loadSpecs();
    });
    return panel;
}

void TContractsOutForm::CDSAfterScroll()
{
    // While the journal is loading, the cursor moves for reasons other than the user's choice, and
    // reloading both panels each time would be wasted work.
    if (FLoading)
        return;
    const qint64 id = Journal.CurrentID();
    try {
        // Show must come before the numbers and the buttons, since they are read from the state of
        // Freezes. The last argument is false when the panel is 10 pixels wide or less, which
        // counts as collapsed; loadSpecs applies the same limit to the height of the bottom panel.
        Freezes.Show(id, Journal.Current("MAX_SLEEP_DAYS"), PanelSleep->width() > 10);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    showSleepNumbers();
    ActionAddSleep->setEnabled(Freezes.CanAdd());
    ActionEditSleep->setVisible(false);
    ActionEditSleep->setEnabled(false);
    ActionDelSleep->setEnabled(Freezes.CanDelete());
    loadSpecs();
    showRecordCount();
}

void TContractsOutForm::showSleepNumbers()
{
    // All three labels are taken from Freezes, so they are correct only after Show has run for the
    // current contract.
    LabDaysCount->setText(QString::number(Freezes.DaysFrozen));
    LabDaysMax->setText(QString::number(Freezes.Maximum));
    LabDaysRest->setText(QString::number(Freezes.Rest()));
}

void TContractsOutForm::loadSpecs(qint64 KeepRow)
{
    // KeepRow is the ID of the row that should be current after loading; editSpec passes the row
    // it has just saved.
    const qint64 id = Journal.CurrentID();
    // Both sort orders are copied from the boxes before every load, so a changed choice takes
    // effect the next time the lists are read.
    Journal.SpecSJ.EditOrder = EditOrderSpecSJ->currentIndex();
    Journal.OrderSpecGoods = EditOrderSpecGoods->currentIndex();
    try {
        // Rows are loaded only when the panel is open and there is a current contract. Otherwise
        // the lists are closed, so that rows of the previous contract do not stay on the screen.
        if (PanelBottom->height() > 10 && id != 0)
            Journal.LoadSpecs(id, PageControlBottom->currentIndex(), KeepRow);
        else
            Journal.CloseSpecs();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Called after an error too, because the actions depend on which list is really open.
    updateSpecActions();
    // With automatic following switched on, the separate windows move to the new contract only if
    // they are already open. Scrolling the journal never opens one.
    if (NAutoSelectSpec->isChecked() && id != 0) {
        if (TOrgsSpecGOODSForm::Instance())
            ShowOrgsSpecGoods(false, id);
        if (TOrgsSpecSJForm::Instance())
            ShowOrgsSpecSJ(id);
    }
}

void TContractsOutForm::updateSpecActions()
{
    // Adding needs a contract and an open list, which may be empty. Changing and deleting also
    // need a row in that list.
    const MemDataSet &visible = PageControlBottom->currentIndex() == 0 ? Journal.SpecSJ.List : Journal.SpecGoods;
    ActionAddSpec->setEnabled(Journal.HasRow() && visible.Active());
    ActionEditSpec->setEnabled(visible.Active() && !visible.IsEmpty());
    ActionDelSpec->setEnabled(visible.Active() && !visible.IsEmpty());
}

// ---------------------------------------------------------------- freezes

void TContractsOutForm::ActionAddSleepExecute()
{
    const qint64 contract = Journal.CurrentID();
    // A missing value counts as zero days already frozen. The number is used three times: in the
    // check before the dialog, in the limit shown in it and in the check of the input.
    const int daysSleep = int(Journal.Current("DAYS_SLEEP").isNullOrEmpty() ? 0 : Journal.Current("DAYS_SLEEP").toInt64());
    const Variant typeMax = Journal.Current("MAX_SLEEP_DAYS");
    // The settings are read before each addition, ahead of CheckAdd, DaysLimit and
    // DefaultDaysSleep, so those steps work with current values.
    Freezes.ReadSettings();
    if (!Freezes.CheckAdd(Journal.List.Active(), contract, daysSleep, typeMax))
        return;
    TEditOutOrgsSleepForm dlg(this);
    dlg.SetMaxDays(Freezes.DaysLimit(daysSleep, typeMax));
    // A negative default means that no number of days is suggested; zero is a valid default and is
    // put into the dialog.
    if (Freezes.DefaultDaysSleep >= 0)
        dlg.SetDays(Freezes.DefaultDaysSleep);
    // Input that fails the check brings back the same dialog object with the entered values. The
    // loop ends on accepted input, or leaves the method when the user cancels.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (Freezes.CheckInput(dlg.Date(), dlg.Days(), daysSleep))
            break;
    }
    const qint64 id = Freezes.Insert(contract, dlg.Date(), dlg.Days());
    // The contract is refreshed first and the new freeze is located afterwards, since reloading
    // can move the cursor of the freezes list.
    Open(false, contract);
    Freezes.List.Locate(QStringLiteral("ID"), Variant(id));
}

void TContractsOutForm::ActionDelSleepExecute()
{
    const qint64 id = Freezes.CurrentID();
    // The contract is read again only when Delete reports success.
    if (Freezes.Delete(id))
        Open(false, Journal.CurrentID());
}

// ---------------------------------------------------------------- goods and service lists

bool TContractsOutForm::checkSpecTarget()
{
    // Common check before a service or goods row is changed. A closed journal and an empty one get
    // different hints, and the list must be known to hold a row before its date is read.
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Необходимо открыть отчет и выбрать договор."));
        return false;
    }
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Не выбрано ни одного договора."));
        return false;
    }
    // Rows are held to the date of their contract, so a contract whose date is barred from editing
    // also keeps its lists unchanged. An empty date is checked as 0.
    const Variant date = Journal.Current("DATE_DOC");
    return DM()->RefLookups().Reasons.CheckMinDateDocsEdit(date.isNullOrEmpty() ? 0 : date.toDateTime(), true);
}

// The current tab selects one of two parallel branches. Each prepares a row, shows a dialog until
// the row is saved or the user gives up, and leaves the saved ID for the common reload at the end.
// A row ID of 0 stands for a new row.
void TContractsOutForm::editSpec(bool IsNew)
{
    if (!checkSpecTarget())
        return;
    const qint64 contract = Journal.CurrentID();
    qint64 saved = 0;
    if (PageControlBottom->currentIndex() == 0) {
        TOrgsSpecSJ &spec = Journal.SpecSJ;
        // The service list gets the contract of the current journal row before CheckRow and Save
        // use it.
        spec.ID = contract;
        TOrgsSpecSJ::TRow row;
        if (!IsNew)
            row = spec.CurrentRow();
        TEditOrgsSpecSJForm dlg(this);
        // A new row keeps ID 0, and the dialog then opens with its own initial values. The dialog
        // never changes the ID, so an edited row reaches Save under its old one.
        if (row.ID != 0) {
            dlg.SetID_SERVICE_JOBS(row.IDServiceJobs);
            dlg.SetPrice(row.Price);
            dlg.SetQuantity(row.Quantity);
        }
        for (;;) {
            if (dlg.exec() != QDialog::Accepted)
                return;
            row.IDServiceJobs = dlg.GetID_SERVICE_JOBS();
            row.Price = dlg.Price();
            row.Quantity = dlg.Quantity();
            const TOrgsSpecSJ::TRowCheck check = spec.CheckRow(row);
            // A missing service can be corrected by the user, so the dialog is shown again. A
            // missing contract cannot be corrected there, so the method ends without saving or
            // reloading.
            if (check == TOrgsSpecSJ::TRowCheck::NeedService) {
                CreateHintW(TOrgsSpecSJ::CheckText(check));
                continue;
            }
            if (check == TOrgsSpecSJ::TRowCheck::NoContract) {
                CreateHint(TOrgsSpecSJ::CheckText(check));
                return;
            }
            // The dialog is created outside the loop, so after a failed save it comes back with
            // everything the user entered. The break after a successful save leads to the reload
            // below.
            try {
                saved = spec.Save(row);
                break;
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
        }
    } else {
        TOrgsSpecRow row;
        const MemDataSet &goods = Journal.SpecGoods;
        // The row is filled only when an existing one is being edited and the list has a current
        // row; in all other cases its ID stays 0 and the dialog is not filled.
        if (!IsNew && goods.Active() && !goods.IsEmpty()) {
            row.ID = goods.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            row.IDGoods = goods.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            row.IDProducer = goods.FieldByName(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
            row.Barcode = goods.FieldByName(QStringLiteral("BARCODE"))->AsString();
            row.Price = goods.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
            // The quantity is edited as a single text, put together from two stored fields.
            row.Quantity = TContractsOutJournal::GoodsQuantityText(goods.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                                                   goods.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
        }
        TEditOrgsSpecForm dlg(this);
        if (row.ID != 0)
            dlg.SetRow(row);
        for (;;) {
            if (dlg.exec() != QDialog::Accepted)
                return;
            // The row returned by the dialog is a separate value, so the ID of the edited row is
            // put back before the check and the save. The row read at the start stays unchanged
            // through repeated attempts.
            TOrgsSpecRow entered = dlg.Row();
            entered.ID = row.ID;
            const TOrgsSpecRowCheck check = CheckOrgsSpecRow(entered, contract);
            // The same split as for services: missing keys lead back to the dialog, while a
            // missing contract ends the edit.
            if (check == TOrgsSpecRowCheck::NoKeys) {
                CreateHintW(OrgsSpecRowCheckText(check));
                continue;
            }
            if (check == TOrgsSpecRowCheck::NoContract) {
                CreateHint(OrgsSpecRowCheckText(check));
                return;
            }
            try {
                saved = SaveOrgsSpecRow(DM()->GetDB(), false, contract, entered);
                break;
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
        }
    }
    // The contract is refreshed before the lists are loaded with the saved ID. In the opposite
    // order the refresh could move the cursor off the saved row.
    Open(false, contract);
    loadSpecs(saved);
}

void TContractsOutForm::ActionDelSpecExecute()
{
    // The contract is remembered before the deletion, so the refresh at the end goes to the same
    // one.
    const qint64 contract = Journal.CurrentID();
    bool deleted = false;
    if (PageControlBottom->currentIndex() == 0) {
        if (!Journal.SpecSJ.List.Active() || Journal.SpecSJ.List.IsEmpty())
            return;
        deleted = Journal.DeleteServiceRow(Journal.SpecSJ.CurrentID());
    } else {
        if (!Journal.SpecGoods.Active() || Journal.SpecGoods.IsEmpty())
            return;
        // A database error here is shown as a hint and leaves deleted false, so no refresh
        // follows.
        try {
            deleted = Journal.DeleteGoodsRow(Journal.SpecGoods.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
    // The contract is read again only if a row was really deleted.
    if (deleted)
        Open(false, contract);
}

void TContractsOutForm::ActionSpecGoodsExecute()
{
    // The choice becomes the default action before any check, so the button repeats it on the next
    // click even if no contract could be opened this time. ActionSpecSJExecute does the same with
    // its own action.
    ToolButton3->menu()->setDefaultAction(ActionSpecGoods);
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Не открыт справочник договоров"));
        return;
    }
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Сначала необходимо создать договор"));
        return;
    }
    ShowOrgsSpecGoods(false, Journal.CurrentID());
}

void TContractsOutForm::ActionSpecSJExecute()
{
    ToolButton3->menu()->setDefaultAction(ActionSpecSJ);
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Не открыт справочник договоров"));
        return;
    }
    // An empty journal has no contract to show, so the window is not opened with ID 0.
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Сначала необходимо создать договор"));
        return;
    }
    ShowOrgsSpecSJ(Journal.CurrentID());
}
