/*
 * Shows organisations in a main grid with their accounts in a second grid beneath, and sends add,
 * change and delete to whichever grid has the focus. The filter fields are gathered into one
 * TOrgsListFilter, which conditions the select and is also packed into and restored from a string.
 * The current organisation's ID ties the parts together: the accounts' select takes it as a
 * parameter, and scripts, the questionnaire and the automation dialogs receive it. The constructor
 * builds the widgets; stored settings are read at the first open and written back by the
 * destructor if that open took place.
 */
#include "p2RefOrgsUnit.h"
#include "p2GlossaryUtils.h"

#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DataSource.h"
#include "ServiceRegistry.h"
#include "RefListColumns.h"
#include "zvDB.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "AppIniFile.h"
#include "Exceptions.h"
#include "p2RefElementOrgGroupsUnit.h"
#include "zvShowHintUnit.h"
#include "MyDBIniFile.h"
#include "OrgsListScripts.h"
#include "FastScriptEditorUnit.h"
#include "editexportoutpreqorgparamsform.h"
#include "zvControls.h"
#if __has_include("ExchangeHooks.h")
#include "ExchangeHooks.h"
// Defined only when the exchange header is found at build time. Without it the two invoice entries
// of the automation menu stay hidden and unconnected.
#define VEX_ORGS_EXCHANGE_HOOKS 1
#endif

#include <QToolBar>
#include <QToolButton>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char *const Caption = "Организации";
const QString SplitterKey = QStringLiteral("splitter");
const QString ScriptsSection = QStringLiteral("org_scripts");
const QString DefaultScriptKey = QStringLiteral("defaultPMScriptsIndex");
// Applied both when the height is read and when it is written, so a stored 5 comes back as 20 and
// the accounts pane cannot be restored too thin to see.
constexpr int MinAccountsHeight = 20;
constexpr int DefaultAccountsHeight = 120;

const TRefListColumns Columns = {
    {"name", "Наименование"},
    {"smallname", "Наименование укороченное"},
    {"name_org_type", "Тип контрагента"},
    {"name_orgs_groups", "Группа"},
    {"name_orgs_groups1", "Альт. группа"},
    {"telephone", "Телефон"},
    {"fax", "Факс"},
    {"name_contact", "Контактное лицо"},
    {"email", "e-mail"},
    {"name_country", "Страна"},
    {"name_city", "В городе"},
    {"comments", "Комментарий"},
    {"ID", "Код"},
    {"isMerge_Producers", "Список. производителей объединен с товарами"},
    {"name_org_parent", "Головное предприятие"},
    {"address", "Адрес"},
    {"address_real", "Адрес фактический"},
    {"date_disabled", "Отключен (дата)"},
    {"PAY_PERIOD_S", "Период оплаты в днях|Лето"},
    {"PAY_PERIOD_W", "Период оплаты в днях|Зима"},
    {"Name_english", "Наименование англ."},
    {"NAME_MANAGER", "Менеджер /торговый агент"},
    {"OKONH", "ОКОНХ"},
    {"OGRN", "ОГРН /ОГРНИП"},
    {"OKPO", "ОКПО"},
    {"INN", "ИНН"},
    {"KPP", "КПП"},
    {"CODE", "Симв.код"},
    {"CODE1", "Симв.код альт."},
    {"IS_STORAGE", "ТИП|Склад (внутр.предприятие)"},
    {"IS_IN_ORGS", "ТИП|Поставщик"},
    {"IS_OUT_ORGS", "ТИП|Покупатель"},
    {"IS_AGENT", "ТИП|Менеджер /торг.агент"},
    {"IS_SOURCE_FINANCE", "ТИП|Источник финансирования"},
    {"IS_CASH_CLIENT", "ТИП|Клиент розницы"},
    {"IS_DIVISION", "ТИП|Отдел"},
    {"IS_CONSIGN", "ТИП|Грузополучатель /-отправитель"},
    {"POST_DIRECTOR", "Директор|Должность"},
    {"NAME_DIRECTOR", "Директор|ФИО"},
    {"IS_NOTSHIPPING_IN_DOCS", "Новые прих. накл. не отгружены"},
    {"MAIN_NDS_TYPE", "Тип НДС в организации"},
    {"MDLP_SENT_TYPE_NAME", "МДЛП|тип акцепта"},
    {"MDLP_AUTO_ANSWER_TO_415", "МДЛП|Автоответ на прямой акцепт"},
    {"MDLP_416_SSCC_ADV", "МДЛП|416 - расширенный SSCC"},
    {"MDLP_NOTREGISTERED", "МДЛП|Не зарегистрирован"},
    {"MDLP_SYS_ID", "МДЛП|системный ID"},
    {"MDLP_STORAGE_ID", "МДЛП|ID места деятельности"},
    {"FIRST_NACEN_TYPE", "Вариант расчета налогов в наценке от цены произв."},
    {"FIRST_PERC_FORMULA_GNVLS", "Вариант расчета наценки от произв. для ЖНВЛС"},
    {"EGAIS_CLIENTREGID", "ЕГАИС|REGID"},
    {"EGAIS_TYPE", "ЕГАИС|Тип"},
    {"EGAIS_FULLNAME", "ЕГАИС|Полное наименование"},
    {"EGAIS_SHORTNAME", "ЕГАИС|Короткое наименование"},
    {"EGAIS_ADDRESS_COUNTRY", "ЕГАИС|Код страны"},
    {"EGAIS_ADDRESS_REGIONCODE", "ЕГАИС|Код региона"},
    {"EGAIS_ADDRESS_DESCRIPTION", "ЕГАИС|Адрес"},
    {"DISCOUNT_MANUAL", "Дисконтники - % вручную"},
    {"EDO_NAME", "Система ЭДО"},
    {"FIAS_ADDRESS", "Адрес ФИАС"},
};

const TRefListColumns AccountColumns = {
    {"account", "Счет"},
    {"name_bank", "Банк"},
    {"corr_account", "Корр. счет"},
    {"name_bank_city", "В городе"},
};

// The action belongs to the owner passed in, not to the menu: adding an existing QAction to a
// QMenu does not transfer ownership.
QAction *menuAction(QWidget *owner, QMenu *menu, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    menu->addAction(a);
    return a;
}

} // namespace

// Works on what the base constructor has already built: the main grid is moved into a splitter and
// three record actions are rewired. Stored sizes and scripts are not touched here but in
// formCreateOrgs.
tP2RefOrgsForm::tP2RefOrgsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    SetGlossaryButton(gtOrg);
    setWindowTitle(QString::fromUtf8(Caption));
    auto *root = qobject_cast<QVBoxLayout *>(layout());

    // The filter bar above the grid.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelFilters"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(2, 0, 2, 0);
    bl->addWidget(new QLabel(QStringLiteral("-головное предприятие"), bar));
    EditParentOrg = new TzvComboEdit(bar);
    EditParentOrg->setObjectName(QStringLiteral("EditParentOrg"));
    bl->addWidget(EditParentOrg, 2);
    bl->addWidget(new QLabel(QStringLiteral("-группа"), bar));
    EditOrgGroups = new TzvComboEdit(bar);
    EditOrgGroups->setObjectName(QStringLiteral("EditOrgGroups"));
    bl->addWidget(EditOrgGroups, 2);
    bl->addWidget(new QLabel(QStringLiteral("-ИНН"), bar));
    EditINN = new QLineEdit(bar);
    EditINN->setObjectName(QStringLiteral("EditINN"));
    bl->addWidget(EditINN, 1);
    root->insertWidget(1, bar);

    // The accounts under the grid.
    const int gridAt = root->indexOf(Grid);
    // The index was read after the filter bar went in and before the grid is taken out, so the
    // splitter lands exactly where the grid stood.
    root->removeWidget(Grid);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Splitter->addWidget(Grid);
    Grid_ACC = new TzvDBGrid(Splitter);
    Grid_ACC->setObjectName(QStringLiteral("Grid_ACC"));
    Grid_ACC->SetDataSource(dsDetail);
    Splitter->addWidget(Grid_ACC);
    // Gives the organisations the extra height when the window grows.
    Splitter->setStretchFactor(0, 1);
    root->insertWidget(gridAt, Splitter, 1);
    SetRefListColumns(Grid, Columns,
                      {QStringLiteral("isMerge_Producers"), QStringLiteral("IS_STORAGE"), QStringLiteral("IS_IN_ORGS"), QStringLiteral("IS_OUT_ORGS"),
                       QStringLiteral("IS_AGENT"), QStringLiteral("IS_SOURCE_FINANCE"), QStringLiteral("IS_CASH_CLIENT"), QStringLiteral("IS_DIVISION"),
                       QStringLiteral("IS_CONSIGN"), QStringLiteral("IS_NOTSHIPPING_IN_DOCS"), QStringLiteral("MDLP_AUTO_ANSWER_TO_415"),
                       QStringLiteral("MDLP_416_SSCC_ADV"), QStringLiteral("MDLP_NOTREGISTERED"), QStringLiteral("DISCOUNT_MANUAL")});
    SetRefListColumns(Grid_ACC, AccountColumns);
    // Bold marks the default account: the ID of the account row is compared with
    // ID_ACCOUNT_DEFAULT of the current organisation. If either is missing or null nothing is
    // marked, so an organisation without a default shows all its accounts in the plain font. The
    // organisations' table is consulted only while it is open.
    Grid_ACC->OnGetCellParams = [this](QObject *, Field *, CellFont &AFont, TColor &, bool) {
        const Field *id = TableDetail->FindField(QStringLiteral("ID"));
        const Field *def = Table->Active() ? Table->FindField(QStringLiteral("ID_ACCOUNT_DEFAULT")) : nullptr;
        if (id && def && !id->IsNull() && !def->IsNull() && id->AsLargeInt() == def->AsLargeInt())
            AFont.Font.setBold(true);
    };

    // The accounts' menu.
    PopupACC = new QMenu(Grid_ACC);
    PopupACC->setObjectName(QStringLiteral("PopupACC"));
    QAction *add = menuAction(this, PopupACC, "NACCAdd", QStringLiteral("Добавить"));
    QAction *change = menuAction(this, PopupACC, "NACCUpdate", QStringLiteral("Изменить"));
    PopupACC->setDefaultAction(change);
    ActionSetDefaultACC = menuAction(this, PopupACC, "ActionSetDefaultACC", QStringLiteral("Сделать счет используемым по-умолчанию"));
    QAction *del = menuAction(this, PopupACC, "NACCDelete", QStringLiteral("Удалить"));
    Grid_ACC->SetPopupMenu(PopupACC);
    // The focus is set first because AddExecute chooses its target by the focused grid. Without
    // it, a choice from this menu could act on the organisation instead of the account. The change
    // and delete entries below rely on the same step.
    connect(add, &QAction::triggered, this, [this] {
        Grid_ACC->setFocus();
        AddExecute();
    });
    connect(change, &QAction::triggered, this, [this] {
        Grid_ACC->setFocus();
        UpdateExecute();
    });
    connect(del, &QAction::triggered, this, [this] {
        Grid_ACC->setFocus();
        DeleteExecute();
    });
    connect(ActionSetDefaultACC, &QAction::triggered, this, &tP2RefOrgsForm::ActionSetDefaultACCExecute);
    Grid_ACC->OnDblClick = [this] { UpdateExecute(); };

    // The record actions follow the focus: the accounts grid, or the framework's own.
    disconnect(ActionAdd, &QAction::triggered, this, &Tp2RefForm::ActionAddExecute);
    disconnect(ActionUpdate, &QAction::triggered, this, &Tp2RefForm::ActionUpdateExecute);
    disconnect(ActionDelete, &QAction::triggered, this, &Tp2RefForm::ActionDeleteExecute);
    // These handlers call the base ones themselves when the accounts are not focused. Had the old
    // connections stayed in place, one trigger would run the base action twice.
    connect(ActionAdd, &QAction::triggered, this, &tP2RefOrgsForm::AddExecute);
    connect(ActionUpdate, &QAction::triggered, this, &tP2RefOrgsForm::UpdateExecute);
    connect(ActionDelete, &QAction::triggered, this, &tP2RefOrgsForm::DeleteExecute);

    // Filter fields restart the search.
    BindComboEditToElement(EditParentOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsParentOrg"),
                           [this](QObject *) { restartSearch(); });
    BindComboEditToElement(EditOrgGroups, RefElementClass<tp2RefElementOrgGroups>(), QString(), [this](QObject *) { restartSearch(); });
    // Typed text counts only while no element is picked, since Filter ignores the text once there
    // is an ID. QLineEdit emits textEdited for the user's typing and not for setText, so restoring
    // a filter from code does not start a search through these connections.
    for (TzvComboEdit *e : {EditParentOrg, EditOrgGroups})
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            if (GetElement(e, true)->IDInt() == 0)
                restartSearch();
        });
    connect(EditINN, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.trimmed().isEmpty())
            restartSearch();
    });

    buildToolButtons();

    // Rights.
    ActionUpdate->setEnabled(RefCheckPolicy(orgs_rights::Card) || RefCheckPolicy(orgs_rights::Edit));
    ActionAdd->setEnabled(RefCheckPolicy(orgs_rights::Edit));
    ActionDelete->setEnabled(RefCheckPolicy(orgs_rights::Delete));
}

// FCreated tells whether the settings were ever restored. A form that was never opened must not
// save, or its initial layout would overwrite the stored height. The splitter and the menu still
// exist here, as child widgets are deleted later, in the QWidget destructor.
tP2RefOrgsForm::~tP2RefOrgsForm()
{
    if (FCreated)
        formDestroyOrgs();
}

// Restores what formDestroyOrgs has saved. The flag is set before anything is read, so a failure
// is shown once as a hint and is not repeated at each open, and the list still opens.
void tP2RefOrgsForm::formCreateOrgs()
{
    FCreated = true;
    try {
        const int stored = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), SplitterKey, DefaultAccountsHeight);
        const int height = std::max(stored, MinAccountsHeight);
        // The organisations get the height left over, but no less than 400. In a splitter 700 high
        // with a stored 120 the sizes are 580 and 120. In one 300 high they are 400 and 120, and
        // QSplitter then scales them down to fit.
        Splitter->setSizes({std::max(400, Splitter->height() - height), height});
        Grid_ACC->Saver()->SetThVariant(QStringLiteral("org_account"));
        Grid_ACC->Saver()->SetEnabled(true);
        Grid_ACC->Loaded();
        fillScripts();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Called from the destructor, where an exception that escaped would end the program, so an
// Exception raised while saving is dropped.
void tP2RefOrgsForm::formDestroyOrgs()
{
    try {
        // A collapsed pane reports the size 0, which is stored as MinAccountsHeight. The size is
        // written only when both panes are present, because the accounts are read by position, at
        // index 1.
        const QList<int> sizes = Splitter->sizes();
        if (sizes.size() == 2)
            GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), SplitterKey, std::max(sizes[1], MinAccountsHeight));
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), DefaultScriptKey, GetDefaultMenuItemIndex(PMScripts, true));
    } catch (const Exception &) {
        // the window goes all the same
    }
}

// Starting a timer that is already running begins its interval again, so a quick run of keystrokes
// leads to one search after the last of them. Before the first open there is nothing to restart,
// as the open applies the fields itself.
void tP2RefOrgsForm::restartSearch()
{
    if (Table && Table->Active())
        SearchTimer->start();
}

// A picked ID wins over the text in the same field. With ID 15 the text part is left empty; with
// ID 0 the typed text is passed on instead. The ID and the text of a field are therefore never
// both set.
TOrgsListFilter tP2RefOrgsForm::Filter() const
{
    TOrgsListFilter f;
    f.ParentID = GetElement(EditParentOrg, true)->IDInt();
    f.ParentText = f.ParentID ? QString() : EditParentOrg->text();
    f.GroupID = GetElement(EditOrgGroups, true)->IDInt();
    f.GroupText = f.GroupID ? QString() : EditOrgGroups->text();
    f.INN = EditINN->text();
    return f;
}

void tP2RefOrgsForm::TableBeforeOpen()
{
    if (!FCreated)
        formCreateOrgs();
    Tp2RefForm::TableBeforeOpen();
}

// The bar's conditions are added to the same select after those of the base form, so both narrow
// the list.
void tP2RefOrgsForm::ApplyFilters()
{
    Tp2RefForm::ApplyFilters();
    ApplyOrgsListFilters(Table->ListQuery(), Filter());
}

void tP2RefOrgsForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    // The flag columns are looked up through the database connection, so this step is skipped when
    // there is no service or no connection.
    if (std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>(); dm && dm->GetFibDB())
        ShowFlagsAsV(Table, OrgsTBoolColumns(dm->GetFibDB()));
    ShowTrimmed(Table, {QStringLiteral("MDLP_SENT_TYPE_NAME")});
    // The null check comes before the number is read, so an unset tax type shows an empty cell and
    // not the name of some type.
    if (Field *nds = Table->FindField(QStringLiteral("MAIN_NDS_TYPE")))
        nds->OnGetText = [](const Field &f, bool) { return f.IsNull() ? QString() : OrgMainNDSTypeName(Variant(f.AsInteger())); };
    // The accounts follow the current organisation from the first open on.
    if (!TableDetail->Active() && !TableDetail->ListQuery().SelectText().isEmpty()) {
        // The parameter must be set before the select runs; it is 0 when there is no current
        // organisation. This branch serves only accounts that are not yet open and have a select
        // text; TableAfterScroll updates the parameter on later moves.
        TableDetail->ListQuery().SetParam(QStringLiteral("id_master"), Variant(currentOrgID()));
        TableDetail->Open();
    }
}

void tP2RefOrgsForm::TableAfterScroll()
{
    // The accounts' select takes the organisation as the parameter id_master.
    if (TableDetail)
        TableDetail->ListQuery().SetParam(QStringLiteral("id_master"), Variant(currentOrgID()));
    // The base step comes last, so that whatever it does with the accounts already finds the new
    // organisation in the parameter.
    Tp2RefForm::TableAfterScroll();
}

// Packs the base form's own filter string together with the bar's fields. SetFilterString splits
// them again and hands the base its part.
QString tP2RefOrgsForm::GetFilterString() { return OrgsFilterString(Tp2RefForm::GetFilterString(), Filter()); }

void tP2RefOrgsForm::SetFilterString(const QString &Value)
{
    QString search;
    const TOrgsListFilter f = OrgsFilterFromString(Value, &search);
    // Mirrors Filter: an ID is restored as the element's choice, while ID 0 becomes an empty
    // choice with the saved text put in the field. The text is written after the ID is cleared, so
    // that it is what the field ends up showing.
    auto set = [](TzvComboEdit *edit, qint64 id, const QString &text) {
        TzvRefElement *e = GetElement(edit, true);
        e->SetID(id ? QString::number(id) : QString());
        if (!id)
            edit->setText(text);
    };
    set(EditParentOrg, f.ParentID, f.ParentText);
    set(EditOrgGroups, f.GroupID, f.GroupText);
    EditINN->setText(f.INN);
    Tp2RefForm::SetFilterString(search);
}

// ---- accounts

qint64 tP2RefOrgsForm::currentOrgID() const
{
    // The value 0 stands for no current organisation: a closed or empty table, no ID column, or a
    // null ID. Callers that need a real organisation must test for it.
    if (!Table || !Table->Active() || Table->IsEmpty())
        return 0;
    const Field *f = Table->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

qint64 tP2RefOrgsForm::currentAccountID() const
{
    // Follows the same rule as currentOrgID, with 0 for no current account.
    if (!TableDetail || !TableDetail->Active() || TableDetail->IsEmpty())
        return 0;
    const Field *f = TableDetail->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The focus is examined at the moment of the command, so the same toolbar action can serve either
// grid from one click to the next.
bool tP2RefOrgsForm::accountsFocused() const { return Grid_ACC->hasFocus(); }

QString tP2RefOrgsForm::GetIDdetail()
{
    const qint64 id = currentAccountID();
    // The account under the cursor comes first. The ID kept in the element is the fallback while
    // the accounts are closed or empty, and without an element the answer is an empty string.
    return id ? QString::number(id) : (Element() ? Element()->IDDetail() : QString());
}

// An empty ID converts to 0, the same value currentAccountID uses for no account.
qint64 tP2RefOrgsForm::GetIDIntDetail() { return GetIDdetail().toLongLong(); }

void tP2RefOrgsForm::SetIDdetail(const QString &Value)
{
    // The element is given the ID even if the accounts are closed or hold no such row, since the
    // search below may find nothing.
    if (Element())
        Element()->SetIDDetail(Value);
    FindRecdetail(Value);
}

bool tP2RefOrgsForm::FindRecdetail(const QString &ID)
{
    if (!TableDetail || !TableDetail->Active() || ID.trimmed().isEmpty())
        return false;
    // Text that is not a number becomes 0 in toLongLong and is then looked up as ID 0.
    return TableDetail->LocateID(ID.trimmed().toLongLong());
}

void tP2RefOrgsForm::AddExecute()
{
    if (!accountsFocused()) {
        Tp2RefForm::ActionAddExecute();
        return;
    }
    const qint64 org = currentOrgID();
    if (!org || !Element())
        return;
    // The element needs to know the organisation before the account dialog runs, because the new
    // account belongs to it. The account values are cleared so that nothing from an earlier dialog
    // carries over. The list is refreshed only if the dialog returns true.
    Element()->SetIDInt(org);
    Element()->ClearValuesDetail();
    if (Element()->InsertDialogdetail())
        ActionRefreshExecute();
}

void tP2RefOrgsForm::UpdateExecute()
{
    if (!accountsFocused()) {
        Tp2RefForm::ActionUpdateExecute();
        return;
    }
    const qint64 account = currentAccountID();
    if (!account) {
        // With no current account, a change turns into an add, so the change command on an empty
        // accounts grid offers to create the first one.
        AddExecute();
        return;
    }
    Element()->SetIDInt(currentOrgID());
    Element()->SetIDIntDetail(account);
    if (Element()->UpdateDialogDetail())
        ActionRefreshExecute();
}

void tP2RefOrgsForm::DeleteExecute()
{
    if (!accountsFocused()) {
        Tp2RefForm::ActionDeleteExecute();
        return;
    }
    const qint64 account = currentAccountID();
    if (!account)
        return;
    // The organisation is set on the element first, as in UpdateExecute, so that its master ID
    // matches the account being deleted and not an earlier selection.
    Element()->SetIDInt(currentOrgID());
    Element()->DeleteDetail(QString::number(account));
    ActionRefreshExecute();
}

void tP2RefOrgsForm::ActionSetDefaultACCExecute()
{
    const qint64 org = currentOrgID();
    const qint64 account = currentAccountID();
    if (!org || !account)
        return;
    // Setting a default account is an operation of the organisations' element, not of the general
    // one, hence the cast. SetDefault_ACC takes no arguments and works from the element's state,
    // so both IDs have to be set before it is called.
    auto *e = qobject_cast<tp2RefElementOrgs *>(Element());
    e->SetIDInt(org);
    e->SetIDIntDetail(account);
    e->SetDefault_ACC();
}

// ---- scripts, questionnaire, automation

void tP2RefOrgsForm::buildToolButtons()
{
    auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(b);
        return b;
    };
    BtnAuto = button("BtnAuto", QStringLiteral("Автомат."), QStringLiteral("Настройка параметров автоматизации  для данного контрагента"));
    pmAuto = new QMenu(BtnAuto);
    pmAuto->setObjectName(QStringLiteral("pmAuto"));
    NImportInvoicesParams = menuAction(this, pmAuto, "NImportInvoicesParams", QStringLiteral("Настройка параметров импорта накладных от данного поставщика"));
    NExportInvoicesParams = menuAction(this, pmAuto, "NExportInvoicesParams", QStringLiteral("Параметры экспорта накладных данному контрагенту"));
    NExportOutPreqParams = menuAction(this, pmAuto, "NExportOutPreqParams", QStringLiteral("Параметры экспорта заявки данному поставщику"));
    BtnAuto->setMenu(pmAuto);
    // The button has no action of its own, so a click on any part of it opens the menu.
    BtnAuto->setPopupMode(QToolButton::InstantPopup);
    // The exchange settings are the exchange subsystem's: offered only while it provides them.
    NImportInvoicesParams->setVisible(false);
    NExportInvoicesParams->setVisible(false);
#ifdef VEX_ORGS_EXCHANGE_HOOKS
    NImportInvoicesParams->setVisible(EditImportInvoicesParamsAvailable());
    NExportInvoicesParams->setVisible(EditExportInvoicesParamsAvailable());
    // The organisation is read when the entry is chosen, not when the menu is built, so the
    // settings opened are those of the row current at that moment. With no current row nothing
    // opens.
    connect(NImportInvoicesParams, &QAction::triggered, this, [this] {
        if (const qint64 org = currentOrgID())
            EditImportInvoicesParams(org);
    });
    connect(NExportInvoicesParams, &QAction::triggered, this, [this] {
        if (const qint64 org = currentOrgID())
            EditExportInvoicesParams(org);
    });
#endif
    connect(NExportOutPreqParams, &QAction::triggered, this, &tP2RefOrgsForm::NExportOutPreqParamsClick);

    BtnScripts = button("BtnScripts", QStringLiteral("Скрипты"), QString());
    PMScripts = new QMenu(BtnScripts);
    PMScripts->setObjectName(QStringLiteral("PMScripts"));
    BtnScripts->setMenu(PMScripts);
    // Splits the button in two: the main part emits clicked and leads to BtnScriptsClick, while
    // the arrow opens the menu of scripts.
    BtnScripts->setPopupMode(QToolButton::MenuButtonPopup);
    // Stays off until fillScripts, which runs at the first open, finds at least one script.
    BtnScripts->setEnabled(false);
    connect(BtnScripts, &QToolButton::clicked, this, &tP2RefOrgsForm::BtnScriptsClick);

    BtnAnketa = button("BtnAnketa", QStringLiteral("Анкета"), QStringLiteral("Анкета контрагента"));
    NEditAnketa = new QAction(QStringLiteral("Редактировать"), BtnAnketa);
    NEditAnketa->setObjectName(QStringLiteral("NEditAnketa"));
    BtnAnketa->addAction(NEditAnketa);
    // The button's own actions become its right-click menu: a left click shows the questionnaire,
    // a right click offers to edit it.
    BtnAnketa->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(BtnAnketa, &QToolButton::clicked, this, &tP2RefOrgsForm::BtnAnketaClick);
    connect(NEditAnketa, &QAction::triggered, this, &tP2RefOrgsForm::NEditAnketaClick);
}

void tP2RefOrgsForm::fillScripts()
{
    PMScripts->clear();
    AddIniMenuItems(*OrgsDBIni(FOwnDBIni), ScriptsSection, PMScripts, [this](QAction *item) { ScriptItemClick(item); }, this);
    bool any = false;
    // Separators do not count as scripts, so a menu made up of separators alone leaves the button
    // disabled.
    for (QAction *a : PMScripts->actions())
        any = any || !a->isSeparator();
    BtnScripts->setEnabled(any);
    // The stored index is a position among the menu's actions, separators included, and -1 means
    // that nothing is stored. It is checked against the menu just built because the set of scripts
    // may have changed since: with three actions, a stored 3 is ignored and no default is set.
    const int index = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), DefaultScriptKey, -1);
    if (index >= 0 && index < PMScripts->actions().size() && !PMScripts->actions().at(index)->isSeparator())
        SetDefaultMenuItemIndex(PMScripts, index, false);
}

void tP2RefOrgsForm::ScriptItemClick(QAction *Item)
{
    if (!Item)
        return;
    // The chosen script becomes the default, so the next plain click on the button runs it again,
    // and formDestroyOrgs stores its index for the next session.
    PMScripts->setDefaultAction(Item);
    RunOrgScript(Item->statusTip(), Item->text(), currentOrgID());
}

// Until some script has become the default, a click opens the menu instead of running anything.
void tP2RefOrgsForm::BtnScriptsClick()
{
    if (QAction *d = PMScripts->defaultAction())
        ScriptItemClick(d);
    else
        ClickDropdownBtn(BtnScripts);
}

// Showing the questionnaire needs no editor, so the callback is left empty; NEditAnketaClick
// supplies one. The ID is passed on even when it is 0.
void tP2RefOrgsForm::BtnAnketaClick() { RunOrgsAnketa(TOrgsAnketaAction::Show, currentOrgID(), this, {}); }

void tP2RefOrgsForm::NEditAnketaClick()
{
    RunOrgsAnketa(TOrgsAnketaAction::Edit, currentOrgID(), this, [](const QString &name) {
        // The editor has no parent and is shown without blocking, so it can stay open after this
        // list is closed, and it deletes itself on closing. For that reason the callback captures
        // nothing of the form.
        auto *editor = new TFastScriptEditorForm(nullptr);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->OpenFile(name);
        editor->show();
    });
}

void tP2RefOrgsForm::NExportOutPreqParamsClick()
{
    const qint64 org = currentOrgID();
    if (!org)
        return;
    // A separate element carries the organisation to the dialog, so the form's own element keeps
    // its current ID. It is declared before the dialog and therefore outlives it, which keeps the
    // pointer valid for as long as the dialog exists.
    tp2RefElementOrgs element;
    element.SetIDInt(org);
    Teditexportoutpreqorgparamsform dialog(&element, this);
    dialog.exec();
}
