/*
 * Builds and runs a window that lists contacts, filters them and sends edits to Journal.
 * FiltersToModel copies the controls into Journal.Filter, Journal builds the SQL, a thread fills
 * Journal.TaThis, and openTerminate connects that table to the grid again through DS. The editing
 * handlers share one path: check rights, take the current id, run a dialog, call Journal, then
 * call Open with the id. FThread marks a load in progress and blocks a second one. FClientFilterOn
 * marks that the period edits have been replaced by the one-client filter. Settings are read in
 * the constructor and written in the destructor.
 */
#include "ContactsUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "CustomIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditContactUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "QueryDialogs.h"
#include "RefCardForm.h"
#include "RepoManagerService.h"
#include "RightsGate.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"
#include "p2RefElementCuratorsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The section name is fixed, unlike the one from ContactsSection, so the colours do not depend on
// the class name. The two rule names below link readColors, which defines the rules on the grid,
// with OnGetCellParams, which picks one of them for a row.
const QString kColorsSection = QStringLiteral("contact_colors");
const QString kActiveRule = QStringLiteral("Active");
const QString kNotActiveRule = QStringLiteral("NotActive");
const QString kTableEmpty = QStringLiteral("Таблица пуста");
const QString kTableClosed = QStringLiteral("Необходимо сначала открыть таблицу");

const TLedgerGridColumn kContactColumns[] = {
    {"date_doc", "Дата", 82},
    {"Time_Doc", "Время", 45},
    {"name_org", "Клиент", 160},
    {"name_contact_type", "Тип контакта", 100},
    {"INFO", "Информация", 230},
    {"NAME_MANAGER", "Менеджер|В контакте", 110},
    {"name_manager_org", "Менеджер|У клиента", 110},
    {"name_curator", "Куратор", 100},
    {"regdt_result", "Выполнено|дата/время", 120},
    {"info_result", "Выполнено|результат", 150},
    {"TEXT_PARENT", "Создано из контакта", 160},
    {"date_doc_contract", "Договор|Дата", 75},
    {"date_start_contract", "Договор|Начало действия", 75},
    {"date_end_contract_txt", "Договор|Окончание действия", 75},
    {"time_contract", "Договор|Время", 80},
    {"summary_contract", "Договор|Сумма", 80},
    {"comments_contract", "Договор|Комментарии", 120},
    {"days_start_contract1", "Договор|Прошло дней со старта", 70},
    {"days_end_contract1", "Договор|Осталось дней до окончания", 70},
    {"IsCommon_Contract_Type", "Договор|Общий тип", 50},
    {"telephone", "Телефон", 90},
    {"telephone_home", "Телефон домашний", 90},
    {"telephone_mobile", "Телефон мобильный", 90},
};

// The class name is the ini section, so renaming the class would make the stored filters and
// period unreachable. metaObject() is virtual: inside the constructor and destructor it yields
// TContactsForm even for a derived class, while a later call would yield the derived name.
QString ContactsSection(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

} // namespace

TContactsForm::TContactsForm(QWidget *owner) : QDialog(owner)
{
    // Closing the window deletes it, and that runs the destructor that stores the settings. The
    // form must therefore be created with new, as both creation lambdas below do.
    setAttribute(Qt::WA_DeleteOnClose);
    // Replaces the dialog window type, so the form behaves as an ordinary top-level window even
    // when it has an owner.
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Контакты"));
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto action = [&](const char *name, const QString &caption, const QString &hint, QKeySequence key = {}) {
        return AddLedgerAction(ToolBar, caption, hint, name, key);
    };
    ActionOpen = action("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить информацию"), QKeySequence(Qt::Key_F3));
    ActionPrint = action("ActionPrint", QStringLiteral("Печать"), QStringLiteral("Печать списка"));
    ActionAdd = action("ActionAdd", QStringLiteral("Добавить"), QStringLiteral("Добавить контакт"), QKeySequence(Qt::Key_Insert));
    ActionEdit = action("ActionEdit", QStringLiteral("Изменить"), QStringLiteral("Изменить контакт"), QKeySequence(Qt::Key_F2));
    ActionDelete = action("ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить контакт"), QKeySequence(Qt::Key_Delete));
    ActionCheck = action("ActionCheck", QStringLiteral("Выполнение"), QStringLiteral("Пометка о выполнении контакта (установить/снять)"),
                         QKeySequence(Qt::Key_F4));
    ActionCopy = action("ActionCopy", QStringLiteral("Копия"), QStringLiteral("Создать новый контакт из выбранного"),
                        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    ActionFilter = action("ActionFilter", QStringLiteral("Фильтр"), QStringLiteral("Открыть окно с фильтрацией только по данному клиенту"),
                          QKeySequence(Qt::Key_F5));
    // Qt flips the check state of a checkable action before it emits triggered.
    // ActionFilterExecute therefore sets the state itself on each path, including the one where
    // the filter cannot be switched on.
    ActionFilter->setCheckable(true);
    ActionFilter1 = action("ActionFilter1", QStringLiteral("Фильтр1"), QStringLiteral("Фильтр организации в отдельном окне"),
                           QKeySequence(Qt::Key_F6));

    ToolBar->addSeparator();
    LabRecordCount = new QLabel(ToolBar);
    LabRecordCount->setObjectName(QStringLiteral("LabRecordCount"));
    ToolBar->addWidget(LabRecordCount);

    // The filter panel.
    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("PanelFilters"));
    auto *g = new QGridLayout(filters);
    // The helpers take the member pointer by reference and fill it in, so a control exists only
    // after its helper call and must not be used in the layout before that.
    auto combo = [&](TzvComboEdit *&e, const char *name, const QString &hint) {
        e = new TzvComboEdit(filters);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(hint);
    };
    auto check = [&](QCheckBox *&c, const char *name, const QString &caption, const QString &hint) {
        c = new QCheckBox(caption, filters);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(hint);
    };
    auto date = [&](DateEdit *&d, const char *name, QWidget *parent) {
        d = new DateEdit(parent);
        d->setObjectName(QString::fromLatin1(name));
    };
    combo(EditManager, "EditManager", QStringLiteral("Менеджер"));
    check(CheckManager, "CheckManager", QStringLiteral("в контактах"), QStringLiteral("Фильтр по менеджеру в контактах"));
    check(CheckManagerOrg, "CheckManagerOrg", QStringLiteral("у клиента"), QStringLiteral("Фильтр по менеджеру, указанному для члена клуба"));
    CheckManager->setChecked(true);
    CheckManagerOrg->setChecked(true);
    combo(EditCurator, "EditCurator", QStringLiteral("Куратор"));
    date(EditMindate, "EditMindate", filters);
    date(EditMaxDate, "EditMaxDate", filters);
    check(CheckFixMindate, "CheckFixMindate", QString(), QStringLiteral("Зафиксировать начальную дату"));
    check(CheckFixMaxDate, "CheckFixMaxDate", QString(), QStringLiteral("Зафиксировать конечную дату"));
    EditStatus = new QComboBox(filters);
    EditStatus->setObjectName(QStringLiteral("EditStatus"));
    EditStatus->setToolTip(QStringLiteral("Фильтрация списка по статусу выполнения контактов"));
    EditStatus->addItems(TContactsJournal::StatusNames());
    // The status is not kept in the ini file, so a new window starts at index 1.
    // ActionFilterExecute goes back to the same index when the client filter is switched off; the
    // two values should change together.
    EditStatus->setCurrentIndex(1);
    combo(EditContactType, "EditContactType", QStringLiteral("Тип контакта"));
    combo(EditOrg, "EditOrg", QStringLiteral("Клиент"));
    g->addWidget(new QLabel(QStringLiteral("менеджер"), filters), 0, 0);
    g->addWidget(EditManager, 0, 1);
    g->addWidget(CheckManager, 0, 2);
    g->addWidget(CheckManagerOrg, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("куратор"), filters), 0, 4);
    g->addWidget(EditCurator, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("период"), filters), 1, 0);
    auto *period = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        period->addWidget(w);
    g->addLayout(period, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("статус"), filters), 1, 4);
    g->addWidget(EditStatus, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("тип контакта"), filters), 2, 0);
    g->addWidget(EditContactType, 2, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("клиент"), filters), 2, 4);
    g->addWidget(EditOrg, 2, 5);
    layout->addWidget(filters);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    // DS is assigned nowhere else here, yet Open uses it without a check, so this call has to
    // supply it along with the grid. The popup menu, the grid handlers and readColors below need
    // Grid and so must come after this line.
    Grid = AddJournalDataPage(PageControl, this, &Journal.TaThis, DS, kContactColumns);

    auto *settings = new QWidget(PageControl);
    settings->setObjectName(QStringLiteral("TabSettings"));
    auto *sf = new QFormLayout(settings);
    EditOrder = new QComboBox(settings);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->setToolTip(QStringLiteral("Методы сортировки"));
    EditOrder->addItems(TContactsJournal::OrderNames());
    sf->addRow(QStringLiteral("сортировка"), EditOrder);
    auto *cc = new QHBoxLayout;
    date(EditMinDateCC, "EditMinDateCC", settings);
    date(EditMaxDateCC, "EditMaxDateCC", settings);
    // Zero stands for an absent date, so the period of completion dates starts blank. It is not
    // stored between windows.
    EditMinDateCC->SetDate(0);
    EditMaxDateCC->SetDate(0);
    cc->addWidget(EditMinDateCC);
    cc->addWidget(EditMaxDateCC);
    cc->addStretch(1);
    sf->addRow(QStringLiteral("период по датам выполнения\n(работает при статусе \"Все\" или \"Выполненные\")"), cc);
    PageControl->addTab(settings, QStringLiteral("Настройки"));

    auto *colors = new QWidget(PageControl);
    colors->setObjectName(QStringLiteral("TabColors"));
    auto *cf = new QFormLayout(colors);
    auto edit = [&](QLineEdit *&e, const char *name, const QString &caption) {
        e = new QLineEdit(colors);
        e->setObjectName(QString::fromLatin1(name));
        cf->addRow(caption, e);
    };
    cf->addRow(new QLabel(QStringLiteral("Активные (не закрытые) контакты:"), colors));
    edit(EditActiveColor, "EditActiveColor", QStringLiteral("цвет шрифта"));
    edit(EditActiveColorBG, "EditActiveColorBG", QStringLiteral("цвет фона"));
    edit(EditActiveFields, "EditActiveFields", QStringLiteral("поля"));
    CheckActiveBold = new QCheckBox(QStringLiteral("жирный"), colors);
    CheckActiveBold->setObjectName(QStringLiteral("CheckActiveBold"));
    cf->addRow(CheckActiveBold);
    cf->addRow(new QLabel(QStringLiteral("Не активные (закрытые) контакты:"), colors));
    edit(EditNotActiveColor, "EditNotActiveColor", QStringLiteral("цвет шрифта"));
    edit(EditNotActiveColorBG, "EditNotActiveColorBG", QStringLiteral("цвет фона"));
    edit(EditNotActiveFields, "EditNotActiveFields", QStringLiteral("поля"));
    CheckNotActiveBold = new QCheckBox(QStringLiteral("жирный"), colors);
    CheckNotActiveBold->setObjectName(QStringLiteral("CheckNotActiveBold"));
    cf->addRow(CheckNotActiveBold);
    auto *apply = new QPushButton(QStringLiteral("Принять"), colors);
    apply->setObjectName(QStringLiteral("ButtonApplyColors"));
    cf->addRow(apply);
    PageControl->addTab(colors, QStringLiteral("Цвета"));

    auto *popup = new QMenu(this);
    // setDefaultFilterItem looks the menu up by this object name. If the name changed in one
    // place, the default item would silently stop being marked.
    popup->setObjectName(QStringLiteral("PopupMenu"));
    popup->addAction(ActionFilter);
    popup->addAction(ActionFilter1);
    Grid->SetPopupMenu(popup);

    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionAdd, &QAction::triggered, this, [this] { ActionAddExecute(); });
    connect(ActionEdit, &QAction::triggered, this, [this] { ActionEditExecute(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(ActionCheck, &QAction::triggered, this, [this] { ActionCheckExecute(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { ActionCopyExecute(); });
    connect(ActionFilter, &QAction::triggered, this, [this] { ActionFilterExecute(); });
    connect(ActionFilter1, &QAction::triggered, this, [this] { ActionFilter1Execute(); });
    connect(apply, &QPushButton::clicked, this, [this] { ApplyColors(); });
    // Sorts the loaded list again without running a query. The activated signal comes from a
    // choice by the user and not from setCurrentIndex, so restoring settings or calling SetIDORG
    // does not trigger it.
    auto reorder = [this] {
        Journal.Order = EditOrder->currentIndex();
        Journal.ApplyOrder();
    };
    connect(EditOrder, &QComboBox::activated, this, reorder);
    connect(EditStatus, &QComboBox::activated, this, reorder);
    // Handles both the main Enter key (Key_Return) and the keypad one (Key_Enter). Key arrives by
    // reference, and setting it to 0 reports the press as consumed.
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            EditCellInPlace();
            Key = 0;
        }
    };
    // IsDone needs a current row, so a closed or empty table leaves the font and background as
    // they came in. Otherwise a completed contact gets the "NotActive" rule and an open one the
    // "Active" rule.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!Journal.TaThis.Active() || Journal.TaThis.IsEmpty())
            return;
        Grid->GetShowColumnProperty(Journal.IsDone() ? kNotActiveRule : kActiveRule, f, font, bg);
    };

    CustomIniFile *ini = GetAppIniFile();
    const QString section = ContactsSection(this);
    // A failure while binding or restoring the lookups becomes a hint instead of leaving the
    // constructor, so the remaining settings are still applied. The ids are 64-bit and are stored
    // as text; a missing or non-numeric value converts to 0, meaning no selection. The client is
    // bound but not restored, so a new window starts without a client filter.
    try {
        BindComboEditToElement(EditManager, RefElementClass<tp2RefElementManagers>(), QStringLiteral("FilterIsAgent"));
        BindComboEditToElement(EditCurator, RefElementClass<tp2RefElementCurators>(), QStringLiteral("FilterIsCurator"));
        BindComboEditToElement(EditContactType, RefElementClass<tp2RefElementContactTypes>());
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>());
        SetBoundID(EditManager, ini->ReadString(section, QStringLiteral("manager"), QString()).toLongLong());
        SetBoundID(EditCurator, ini->ReadString(section, QStringLiteral("Curator"), QString()).toLongLong());
        SetBoundID(EditContactType, ini->ReadString(section, QStringLiteral("contact_type"), QString()).toLongLong());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    CheckManager->setChecked(ini->ReadBool(section, QStringLiteral("CheckManager"), true));
    CheckManagerOrg->setChecked(ini->ReadBool(section, QStringLiteral("CheckManagerOrg"), true));
    // Keeps a stored index within the range 0 to 1: a value of 7 becomes 1 and -3 becomes 0.
    EditOrder->setCurrentIndex(std::clamp(ini->ReadInteger(section, QStringLiteral("EditOrder"), 0), 0, 1));
    DefaultOrg = ini->ReadBool(section, QStringLiteral("DefaultOrg"), true);
    // Needs the popup menu and both filter actions to exist already, and readColors below needs
    // the grid, so this block stays after the controls are built.
    setDefaultFilterItem(DefaultOrg);
    restorePeriod();
    readColors();
    // Disabling the actions is not the whole check. Enter on the grid reaches EditCellInPlace
    // without passing through an action, and the handlers can be called directly, so each editing
    // method asks canEdit again.
    const bool editable = UserProgram()->CheckPolicy(QStringLiteral("OPER:CONTACTS:EDIT"));
    for (QAction *a : {ActionAdd, ActionEdit, ActionDelete, ActionCheck, ActionCopy})
        a->setEnabled(editable);
    PageControl->setCurrentIndex(0);
}

// The query is stopped first because its thread fills Journal.TaThis, which is destroyed right
// after this body. The controls can still be read here, since Qt deletes child widgets later, in
// the base class destructor.
TContactsForm::~TContactsForm()
{
    StopPaymentQuery(FThread.data());
    CustomIniFile *ini = GetAppIniFile();
    const QString section = ContactsSection(this);
    ini->WriteString(section, QStringLiteral("manager"), QString::number(BoundID(EditManager)));
    ini->WriteString(section, QStringLiteral("Curator"), QString::number(BoundID(EditCurator)));
    ini->WriteString(section, QStringLiteral("contact_type"), QString::number(BoundID(EditContactType)));
    ini->WriteBool(section, QStringLiteral("CheckManager"), CheckManager->isChecked());
    ini->WriteBool(section, QStringLiteral("CheckManagerOrg"), CheckManagerOrg->isChecked());
    ini->WriteInteger(section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini->WriteBool(section, QStringLiteral("DefaultOrg"), DefaultOrg);
    // While the client filter is on, the date edits were zeroed by SetIDORG, and
    // ActionFilterExecute stored the user's own period beforehand. Saving now would overwrite that
    // stored period.
    if (!FClientFilterOn)
        savePeriod();
}

// Must use the same section and the same four controls as restorePeriod. Besides the destructor,
// ActionFilterExecute calls it as temporary storage for the period while one client is shown.
void TContactsForm::savePeriod()
{
    SaveJournalPeriod(ContactsSection(this), CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
}

void TContactsForm::restorePeriod()
{
    RestoreJournalPeriod(ContactsSection(this), CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
}

// Loads the colour page from the ini file and then builds both grid rules from the text of the
// edits, so the page and the grid agree. Colours are shown as decimal numbers: the default
// 0x808080 appears as 8421504 and 0xFFFFFF as 16777215. Text that is not a decimal number converts
// to 0, which is black.
void TContactsForm::readColors()
{
    CustomIniFile *ini = GetAppIniFile();
    EditActiveColor->setText(QString::number(ini->ReadInteger(kColorsSection, QStringLiteral("activecolor"), 0)));
    EditActiveColorBG->setText(QString::number(ini->ReadInteger(kColorsSection, QStringLiteral("activecolorbg"), 0xFFFFFF)));
    CheckActiveBold->setChecked(ini->ReadBool(kColorsSection, QStringLiteral("activebold"), true));
    EditActiveFields->setText(ini->ReadString(kColorsSection, QStringLiteral("activefields"), QString()));
    EditNotActiveColor->setText(QString::number(ini->ReadInteger(kColorsSection, QStringLiteral("notactivecolor"), 0x808080)));
    EditNotActiveColorBG->setText(QString::number(ini->ReadInteger(kColorsSection, QStringLiteral("notactivecolorbg"), 0xFFFFFF)));
    CheckNotActiveBold->setChecked(ini->ReadBool(kColorsSection, QStringLiteral("notactivebold"), false));
    EditNotActiveFields->setText(ini->ReadString(kColorsSection, QStringLiteral("notactivefields"), QString()));
    Grid->SetShowColumnProperty(kActiveRule, EditActiveFields->text(), TColor(EditActiveColor->text().toInt()),
                                TColor(EditActiveColorBG->text().toInt()), CheckActiveBold->isChecked());
    Grid->SetShowColumnProperty(kNotActiveRule, EditNotActiveFields->text(), TColor(EditNotActiveColor->text().toInt()),
                                TColor(EditNotActiveColorBG->text().toInt()), CheckNotActiveBold->isChecked());
}

// Writes the edits and reads them back through readColors, which both normalises the page and
// redefines the rules. For example, "abc" is stored as 0 and then shown as "0". The viewport
// update at the end repaints the rows already on screen, so the new rules show without reloading
// data.
void TContactsForm::ApplyColors()
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteInteger(kColorsSection, QStringLiteral("activecolor"), EditActiveColor->text().toInt());
    ini->WriteInteger(kColorsSection, QStringLiteral("activecolorbg"), EditActiveColorBG->text().toInt());
    ini->WriteBool(kColorsSection, QStringLiteral("activebold"), CheckActiveBold->isChecked());
    ini->WriteString(kColorsSection, QStringLiteral("activefields"), EditActiveFields->text());
    ini->WriteInteger(kColorsSection, QStringLiteral("notactivecolor"), EditNotActiveColor->text().toInt());
    ini->WriteInteger(kColorsSection, QStringLiteral("notactivecolorbg"), EditNotActiveColorBG->text().toInt());
    ini->WriteBool(kColorsSection, QStringLiteral("notactivebold"), CheckNotActiveBold->isChecked());
    ini->WriteString(kColorsSection, QStringLiteral("notactivefields"), EditNotActiveFields->text());
    readColors();
    Grid->viewport()->update();
}

// Remembers which of the two filter actions was used last and marks it as the default item of the
// grid's menu. The destructor stores the choice, and the constructor applies it to the next
// window.
void TContactsForm::setDefaultFilterItem(bool Org)
{
    DefaultOrg = Org;
    if (QMenu *m = findChild<QMenu *>(QStringLiteral("PopupMenu")))
        m->setDefaultAction(Org ? ActionFilter : ActionFilter1);
}

// For each lookup either the id or the typed text is passed, not both. With a manager of id 17
// selected, ManagerID is 17 and ManagerText is empty; with "Ива" typed and nothing selected,
// ManagerID is 0 and ManagerText is "Ива". Text left in an edit without an id therefore still
// filters the list, which matters to code that clears a lookup.
void TContactsForm::FiltersToModel()
{
    TContactsFilter &f = Journal.Filter;
    f.MinDate = EditMindate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.ManagerID = BoundID(EditManager);
    f.ManagerText = f.ManagerID ? QString() : EditManager->text();
    f.CheckManager = CheckManager->isChecked();
    f.CheckManagerOrg = CheckManagerOrg->isChecked();
    f.OrgID = BoundID(EditOrg);
    f.OrgText = f.OrgID ? QString() : EditOrg->text();
    f.CuratorID = BoundID(EditCurator);
    f.CuratorText = f.CuratorID ? QString() : EditCurator->text();
    f.ContactTypeID = BoundID(EditContactType);
    f.ContactTypeText = f.ContactTypeID ? QString() : EditContactType->text();
    f.Status = EditStatus->currentIndex();
    f.MinDateCC = EditMinDateCC->Date();
    f.MaxDateCC = EditMaxDateCC->Date();
    Journal.Order = EditOrder->currentIndex();
}

// Chooses between refreshing one row at once and a full load on a thread. After an edit of contact
// 42 in an open list, Open(false, 42) calls RefreshOne(42) and returns. With the list closed the
// same call loads everything and passes 42 on to openTerminate.
void TContactsForm::Open(bool RefreshFULL, qint64 ID)
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по контактам");
    // A load is already filling the table, so this call is dropped without a message and is not
    // queued.
    if (FThread)
        return;
    try {
        FiltersToModel();
        if (!RefreshFULL && ID != 0 && Journal.TaThis.Active()) {
            Journal.RefreshOne(ID);
            showRecordCount();
            return;
        }
        fb::VarArr params;
        QStringList names;
        // BuildSQL fills params and names along with the text, and all three go to the query
        // together.
        const QString sql = Journal.BuildSQL(false, params, 0, &names);
        // The grid is detached before the table is closed and its fields are cleared. Otherwise it
        // could draw from a table that another thread is rebuilding. From here on, each way out
        // must attach the table again: openTerminate, the check for a thread that did not start,
        // or the catch block.
        DS->SetDataSet(nullptr);
        Journal.TaThis.Close();
        Journal.TaThis.ClearFields();
        FThread = StartPaymentQuery(this, &Journal.TaThis, QStringLiteral("Просмотр новых контактов"), sql, names, params, errorHeader,
                                    [this, ID](TDBThread *t) { openTerminate(t, ID); });
        // Without a thread, openTerminate is not going to attach the table, so it is done here.
        if (!FThread)
            DS->SetDataSet(&Journal.TaThis);
    } catch (const Exception &e) {
        // The exception may come from before or after the detach; attaching again covers both
        // cases.
        DS->SetDataSet(&Journal.TaThis);
        CreateHintE(e.message(), errorHeader);
    }
}

// Finishes a load started by Open. If PaymentQueryShown returns false the table is closed, but the
// remaining steps still run, so the grid is attached again and the counter is blanked.
void TContactsForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    // Cleared before anything that can throw. Otherwise IsRunning could stay true and Open would
    // go on ignoring calls.
    FThread = nullptr;
    try {
        if (!PaymentQueryShown(Sender, &Journal.TaThis))
            Journal.TaThis.Close();
        // Runs while the grid is still detached, so the grid first sees the table after this
        // processing is complete.
        Journal.AfterLoad(ID);
        DS->SetDataSet(&Journal.TaThis);
        PageControl->setCurrentIndex(0);
        showRecordCount();
    } catch (const Exception &e) {
        DS->SetDataSet(&Journal.TaThis);
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по контактам"));
    }
}

// A closed table gives an empty label, while an open table without rows gives "Записей: 0", so the
// two states can be told apart.
void TContactsForm::showRecordCount()
{
    LabRecordCount->setText(Journal.TaThis.Active() ? QStringLiteral("Записей: ") + QString::number(Journal.TaThis.RecordCount()) : QString());
}

// Changes controls and loads nothing; the caller has to call Open afterwards. The period in the
// edits is overwritten, so a caller that wants it back must save it first, as ActionFilterExecute
// does.
void TContactsForm::SetIDORG(qint64 Value)
{
    SetBoundID(EditOrg, Value);
    EditStatus->setCurrentIndex(0);
    EditMindate->SetDate(0);
    EditMaxDate->SetDate(0);
}

qint64 TContactsForm::GetIDORG() { return BoundID(EditOrg); }

// Guards the actions that need a current row and tells the user which condition failed.
// ActionEditExecute does not use it, because without a row it adds a contact instead.
bool TContactsForm::needRow()
{
    if (!Journal.TaThis.Active()) {
        CreateHintW(kTableClosed);
        return false;
    }
    if (Journal.TaThis.IsEmpty()) {
        CreateHintW(kTableEmpty);
        return false;
    }
    return true;
}

// Asks for the policy at each call instead of keeping the answer from the constructor.
bool TContactsForm::canEdit() { return UserProgram()->CheckPolicy(QStringLiteral("OPER:CONTACTS:EDIT")); }

void TContactsForm::ActionAddExecute()
{
    if (!canEdit())
        return;
    TEditContactForm dlg(this);
    // The new contact is prefilled from the filter panel with today's date. Only selected ids
    // carry over: a lookup that holds just typed text gives 0.
    TContactValues v;
    v.DateDoc = dt::DateOf(dt::Date());
    v.ManagerID = BoundID(EditManager);
    v.OrgID = BoundID(EditOrg);
    v.ContactTypeID = BoundID(EditContactType);
    dlg.SetValues(v);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        const qint64 id = Journal.Add(dlg.Values());
        // In an open list this refreshes the row with the new id, and in a closed one it starts a
        // full load. If Add throws, this line is skipped and the list stays as it was.
        Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TContactsForm::ActionEditExecute()
{
    if (!canEdit())
        return;
    if (!Journal.TaThis.Active() || Journal.TaThis.IsEmpty())
        return ActionAddExecute();
    // The id and the values are taken before the dialog opens. exec() keeps processing events, so
    // a load that finishes meanwhile could change the current row, and the edit must still go to
    // the contact the user chose.
    const qint64 id = Journal.CurrentID();
    const TContactValues v = Journal.CurrentValues();
    TEditContactForm dlg(this);
    dlg.SetValues(v);
    // When the date check fails, the dialog still opens for viewing, but its OK button is
    // disabled.
    dlg.ButtonOk->setEnabled(DM()->RefLookups().Reasons.CheckMinDateDocsEdit(v.DateDoc, false));
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        Journal.Edit(id, dlg.Values());
        Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TContactsForm::ActionCopyExecute()
{
    if (!canEdit() || !needRow())
        return;
    const qint64 old = Journal.CurrentID();
    TContactValues v = Journal.CurrentValues();
    // The copy takes the values of the old contact but is dated today.
    v.DateDoc = dt::DateOf(dt::Date());
    TEditContactForm dlg(this, true);
    dlg.SetValues(v);
    if (dlg.exec() != QDialog::Accepted)
        return;
    try {
        const qint64 id = Journal.Copy(old, dlg.Values(), dlg.CheckCloseOld->isChecked());
        // This is a full load, unlike after an add or an edit, because the operation involves two
        // contacts, the new one and the old one that may have been closed with it. A refresh by id
        // covers a single row.
        Open(true, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// The dialog has three outcomes: Accepted stores the result text and marks the contact as done,
// ResultRemoveMark takes the mark off, and anything else, such as closing the window, leaves
// without a write or a refresh. The edit starts with the present result, so accepting it unchanged
// keeps the text.
void TContactsForm::ActionCheckExecute()
{
    if (!canEdit() || !needRow())
        return;
    const qint64 id = Journal.CurrentID();
    TEditContactCheckForm dlg(this);
    dlg.EditInfo->setPlainText(Journal.TaThis.FieldByName(QStringLiteral("INFO_RESULT"))->AsString());
    const int r = dlg.exec();
    try {
        if (r == QDialog::Accepted)
            Journal.MarkDone(id, dlg.EditInfo->toPlainText());
        else if (r == TEditContactCheckForm::ResultRemoveMark)
            Journal.RemoveMark(id);
        else
            return;
        Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TContactsForm::ActionDeleteExecute()
{
    if (!canEdit() || !needRow())
        return;
    const qint64 id = Journal.CurrentID();
    // The date check comes before the question, so the user is not asked to confirm a deletion
    // that would then be refused. Only the answer 1 goes on to delete.
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(Journal.CurrentValues().DateDoc, true))
        return;
    if (GetConfirm(QStringLiteral("Удалить выделенную запись?")) != 1)
        return;
    try {
        Journal.Delete(id);
        Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Edits one cell without the full dialog. The field name is converted to upper case because the
// grid's column table writes "INFO" but "info_result". Other columns are ignored without a
// message.
void TContactsForm::EditCellInPlace()
{
    if (!Journal.TaThis.Active() || Journal.TaThis.IsEmpty() || !canEdit())
        return;
    const Field *f = Grid->SelectedField();
    if (!f)
        return;
    const QString name = f->FieldName().toUpper();
    if (name != QLatin1String("INFO") && name != QLatin1String("INFO_RESULT"))
        return;
    // The id is read before the prompt, for the same reason as in ActionEditExecute. QueryString
    // changes the text in place, and a false result ends the method before anything is written.
    const qint64 id = Journal.CurrentID();
    QString text = f->AsString();
    if (!QueryString(text, f->FieldName()))
        return;
    try {
        if (name == QLatin1String("INFO"))
            Journal.SetInfo(id, text);
        else
            Journal.SetInfoResult(id, text);
        Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Switches the list between the current row's client and the ordinary filter. The current
// contact's id is read first and passed to Open, so the same contact can be found again in the new
// selection. An id of 0 means there is no row: that prevents switching on, since there is no
// client to take, but not switching off.
void TContactsForm::ActionFilterExecute()
{
    setDefaultFilterItem(true);
    const qint64 id = Journal.CurrentID();
    if (!FClientFilterOn) {
        if (id == 0) {
            ActionFilter->setChecked(false);
            CreateHintW(kTableEmpty);
            return;
        }
        // Must come before SetIDORG, which sets both date edits to zero. The other branch brings
        // back what is stored here.
        savePeriod();
        FClientFilterOn = true;
        ActionFilter->setChecked(true);
        SetIDORG(Journal.TaThis.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt());
    } else {
        FClientFilterOn = false;
        ActionFilter->setChecked(false);
        SetBoundID(EditOrg, 0);
        // The text is cleared as well as the id, since FiltersToModel would otherwise use the
        // leftover client name as a text filter.
        EditOrg->setText(QString());
        // The status returns to its starting index, not to the one chosen before the filter was
        // switched on. Only the period is remembered.
        EditStatus->setCurrentIndex(1);
        restorePeriod();
    }
    // The filter itself has changed, so refreshing one row would not be enough.
    Open(true, id);
}

// Opens the client of the current row in a second window and leaves this window's filter alone.
void TContactsForm::ActionFilter1Execute()
{
    setDefaultFilterItem(false);
    if (!needRow())
        return;
    const qint64 org = Journal.TaThis.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt();
    auto *w = qobject_cast<TContactsForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TContactsForm(owner); }));
    if (!w)
        return;
    // Has to follow construction, because the constructor restores the stored period and sets the
    // starting status; SetIDORG then replaces both before the load begins.
    w->SetIDORG(org);
    w->Open(true, 0);
}

// Requires an open table but accepts an empty one, so a report without rows can be printed. The
// filter is copied from the controls first, so the report variables describe the panel at the
// moment of printing.
void TContactsForm::ActionPrintExecute()
{
    if (!Journal.TaThis.Active()) {
        CreateHintW(kTableClosed);
        return;
    }
    FiltersToModel();
    const TContactsFilter &f = Journal.Filter;
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("Контакты"));
    repo->SetDataSet(&Journal.TaThis);
    repo->SetVariable(QStringLiteral("VAR_ID_MANAGER"), Variant(f.ManagerID));
    // The name comes from the edit and not from f.ManagerText, which FiltersToModel leaves empty
    // when an id is selected. The curator and contact type names below follow the same rule.
    repo->SetVariable(QStringLiteral("VAR_NAME_MANAGER"), Variant(EditManager->text()));
    repo->SetVariable(QStringLiteral("VAR_CHECK_MANAGER"), Variant(f.CheckManager));
    repo->SetVariable(QStringLiteral("VAR_CHECK_MANAGER_ORG"), Variant(f.CheckManagerOrg));
    repo->SetVariable(QStringLiteral("VAR_ID_CURATOR"), Variant(f.CuratorID));
    repo->SetVariable(QStringLiteral("VAR_NAME_CURATOR"), Variant(EditCurator->text()));
    repo->SetVariable(QStringLiteral("VAR_ID_CONTACT_TYPE"), Variant(f.ContactTypeID));
    repo->SetVariable(QStringLiteral("VAR_NAME_CONTACT_TYPE"), Variant(EditContactType->text()));
    repo->SetVariable(QStringLiteral("VAR_ORDER"), Variant(EditOrder->currentIndex()));
    repo->SetVariable(QStringLiteral("VAR_ORDER_NAME"), Variant(EditOrder->currentText()));
    repo->SetVariable(QStringLiteral("VAR_STATUS"), Variant(EditStatus->currentIndex()));
    repo->SetVariable(QStringLiteral("VAR_STATUS_NAME"), Variant(EditStatus->currentText()));
    repo->SetVariable(QStringLiteral("VAR_MINDATE"), Variant::fromDateTime(f.MinDate));
    repo->SetVariable(QStringLiteral("VAR_FIXMINDATE"), Variant(CheckFixMindate->isChecked()));
    repo->SetVariable(QStringLiteral("VAR_MAXDATE"), Variant::fromDateTime(f.MaxDate));
    repo->SetVariable(QStringLiteral("VAR_FIXMAXDATE"), Variant(CheckFixMaxDate->isChecked()));
    repo->Execute(0);
}

// The form class is registered only if its name is not known yet, so a repeated call does not
// register it twice. The name in the check has to match the class name.
void RegisterContacts()
{
    if (FindKnownForm(QStringLiteral("TContactsForm")).isEmpty())
        RegisterKnownForm<TContactsForm>();
    RegisterActionHandler(QStringLiteral("ActionContacts"), [] {
        // Framed like the other document windows of the main window.
        auto *w = qobject_cast<TContactsForm *>(
            CreateFormWithWaitCursor([](QWidget *owner) { return new TContactsForm(owner); }, nullptr, false));
        if (!w)
            return;
        AdjustFormStyleToInterface(w);
        w->show();
        // A new window has no current contact, so 0 is passed and there is no row to return to
        // after the load.
        w->Open(true, 0);
    });
}
