#include "MDLPOrgsUnit.h"

#include "AppIniFile.h"
#include "CompHelpersUi.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InterfaceMDLPSelectOrgDestinationUnit.h"
#include "MDLPBindingUnit.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPUtilsUnit.h"
#include "MarksListForm.h"
#include "ToolbarHelperUnit.h"
#include "UiPort.h"
#include "p2RefElementOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const char *const OrgColumns[][2] = {{"SYSTEM_SUBJ_ID", "ID организации в МДЛП"},
                                     {"INN", "ИНН (или ITIN)"},
                                     {"KPP", "КПП"},
                                     {"ORG_NAME", "Наименование"},
                                     {"OGRN", "ОГРН (или Рег.ном.)"},
                                     {"LAST_NAME", "Руководитель|Фамилия"},
                                     {"FIRST_NAME", "Руководитель|Имя"},
                                     {"MIDDLE_NAME", "Руководитель|Отчество"},
                                     {"ENTITY_TYPE", "Тип организации"},
                                     {"OP_DATE", "Дата подачи заявки"},
                                     {"OP_EXEC_DATE", "Дата рег. в системе"},
                                     {"COUNTRY_CODE", "Код страны"},
                                     {"FEDERAL_SUBJECT_CODE", "Код субъекта РФ"},
                                     {"ID_ORGS", "Наш справочник|ID"},
                                     {"NAME_ORGS", "Наш справочник|Наименование"}};
const char *const PlaceColumns[][2] = {{"ID", "ID"},
                                       {"address", "Адрес"},
                                       {"code", "Код"},
                                       {"status", "Статус"},
                                       {"houseguid", "ID адреса"},
                                       {"id_orgs", "Наш справочник|ID"},
                                       {"name_orgs", "Наш справочник|Наименование"},
                                       {"system_subj_id", "ID организации"}};
} // namespace

TMDLPOrgsForm::TMDLPOrgsForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("Организации в МДЛП"), 1200, 650, ToolBar);
    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        return MarkingToolAction(ToolBar, name, caption, hint);
    };
    ActionOpen = action("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(ActionOpen);
    ActionJoin = action("ActionJoin", QStringLiteral("Связать"), QStringLiteral("Связать контрагента или адрес с нашим справочником"));
    ActionCancelJoin = action("ActionCancelJoin", QStringLiteral("Развязать"), QStringLiteral("Убрать связь контрагента с нашим справочником"));
    ActionEnter = action("ActionEnter", QStringLiteral("Выбрать"), QStringLiteral("Выбрать организацию"));
    ActionEnterStorage = action("ActionEnterStorage", QStringLiteral("Выбрать адрес"), QStringLiteral("Выбрать адрес"));
    ActionEnterStorage->setEnabled(false);
    ActionEnterStorage->setVisible(false);

    auto *filters = new QWidget(this);
    auto *grid = new QGridLayout(filters);
    int col = 0;
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(filters);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(e, col % 4, (col / 4) * 2);
        grid->addWidget(new QLabel(label, filters), col % 4, (col / 4) * 2 + 1);
        ++col;
        return e;
    };
    EditSysID = edit("EditSysID", QStringLiteral("-id организации \r\nили адреса в МДЛП"));
    EditINN = edit("EditINN", QStringLiteral("-ИНН"));
    EditOrgName = edit("EditOrgName", QStringLiteral("-Название организации\r\n(часть названия)"));
    EditKPP = edit("EditKPP", QStringLiteral("-КПП"));
    EditOGRN = edit("EditOGRN", QStringLiteral("-ОГРН"));
    EditFederalSubjectCode = edit("EditFederalSubjectCode", QStringLiteral("-код субъекта РФ"));
    EditCountry = edit("EditCountry", QStringLiteral("-код страны"));
    EditRegEntityType = new QComboBox(filters);
    EditRegEntityType->setObjectName(QStringLiteral("EditRegEntityType"));
    for (const char *item : MdlpRegEntityTypeItems)
        EditRegEntityType->addItem(QString::fromUtf8(item));
    grid->addWidget(EditRegEntityType, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("-тип организации"), filters), 3, 3);
    EditMainOrg = new QComboBox(filters);
    EditMainOrg->setObjectName(QStringLiteral("EditMainOrg"));
    grid->addWidget(EditMainOrg, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("- наша организация"), filters), 0, 5);
    layout->addWidget(filters);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("splitter1"));
    Grid = new TzvDBGrid(Splitter1);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    GridStorages = new TzvDBGrid(Splitter1);
    GridStorages->setObjectName(QStringLiteral("GridStorages"));
    GridStorages->SetReadOnly(true);
    FDS = new DataSource(this);
    FDSStorages = new DataSource(this);
    Grid->SetDataSource(FDS);
    GridStorages->SetDataSource(FDSStorages);
    for (int k = 0; k < int(std::size(OrgColumns)); ++k)
        AddGridColumn(Grid, QLatin1String(OrgColumns[k][0]), QString::fromUtf8(OrgColumns[k][1]), k == 0 ? 250 : k == 3 ? 260 : 110, k);
    for (int k = 0; k < int(std::size(PlaceColumns)); ++k)
        AddGridColumn(GridStorages, QLatin1String(PlaceColumns[k][0]), QString::fromUtf8(PlaceColumns[k][1]), k == 1 ? 320 : 110, k);
    Splitter1->addWidget(Grid);
    Splitter1->addWidget(GridStorages);
    layout->addWidget(Splitter1, 1);

    connect(ActionOpen, &QAction::triggered, this, &TMDLPOrgsForm::ActionOpenExecute);
    MDLPAttachBindingCommands(this, Grid, GridStorages, ActionJoin, ActionCancelJoin, bindingLists());
    connect(ActionEnter, &QAction::triggered, this, &TMDLPOrgsForm::ActionEnterExecute);
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateEnter(); });
    Search.Orgs.AfterScroll = [this](DataSet &) { showPlaces(); };

    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        const bool join = RefCheckPolicy(QStringLiteral("MDLP:ORGS:JOIN"));
        ActionJoin->setEnabled(join);
        ActionCancelJoin->setEnabled(join);
        MarkingRestoreSplitter(this, Splitter1, 200);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"Организации в МДЛП\""));
    }
    UpdateEnter();
}

TMDLPOrgsForm::~TMDLPOrgsForm()
{
    Search.Orgs.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
    FDSStorages->SetDataSet(nullptr);
}

void TMDLPOrgsForm::closeEvent(QCloseEvent *event)
{
    MarkingStoreSplitter(this, Splitter1);
    QWidget::closeEvent(event);
}

MdlpPartnersFilter TMDLPOrgsForm::Filter() const
{
    MdlpPartnersFilter f;
    f.SysID = EditSysID->text();
    f.INN = EditINN->text();
    f.OrgName = EditOrgName->text();
    f.KPP = EditKPP->text();
    f.OGRN = EditOGRN->text();
    f.FederalSubjectCode = EditFederalSubjectCode->text();
    f.Country = EditCountry->text();
    f.RegEntityType = qMax(0, EditRegEntityType->currentIndex());
    return f;
}

void TMDLPOrgsForm::showPlaces()
{
    if (!Search.Places.Active())
        return;
    const QString sys = Search.Orgs.Active() && !Search.Orgs.IsEmpty() ? MarksCell(Search.Orgs, QStringLiteral("SYSTEM_SUBJ_ID")) : QString();
    Search.Places.SetFilter({FilterCondition{QStringLiteral("system_subj_id"), Variant(sys)}});
    Search.Places.SetFiltered(true);
    Search.Places.First();
}

void TMDLPOrgsForm::ActionOpenExecute()
{
    bool text = false;
    const QString members = MdlpPartnersFilterMembers(Filter(), &text);
    if (!text && GetConfirm(QString::fromUtf8(MdlpFullListQuestion)) != mrOk)
        return;
    const QString current = Search.Orgs.Active() && !Search.Orgs.IsEmpty() ? MarksCell(Search.Orgs, QStringLiteral("SYSTEM_SUBJ_ID")) : QString();
    FDS->SetDataSet(nullptr);
    FDSStorages->SetDataSet(nullptr);
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    Search.OrgID = h ? h->ID() : 0;
    TMyWait wait(QStringLiteral("Идет поиск организаций в МДЛП"), this, this, true);
    wait.SHOW();
    Search.Wait = &wait;
    try {
        Search.Run(members);
    } catch (const Exception &e) {
        if (wait.Stopped())
            CreateHintW(QStringLiteral("Операция остановлена пользователем\r\n") + Search.ShownText(),
                        QStringLiteral("Поиск в реестре организаций"));
        else
            CreateHintE(e.message() + QStringLiteral("\r\n") + Search.ShownText(), QStringLiteral("Ошибка поиска в реестре организаций"));
    }
    Search.Wait = nullptr;
    if (current.isEmpty() || !Search.Orgs.Locate(QStringLiteral("SYSTEM_SUBJ_ID"), Variant(current), 0))
        Search.Orgs.First();
    FDS->SetDataSet(&Search.Orgs);
    FDSStorages->SetDataSet(&Search.Places);
    showPlaces();
}

TMDLPBindingLists TMDLPOrgsForm::bindingLists()
{
    TMDLPBindingLists L;
    L.Orgs = &Search.Orgs;
    L.Places = &Search.Places;
    L.OrgSysField = QStringLiteral("SYSTEM_SUBJ_ID");
    return L;
}

void TMDLPOrgsForm::Join(bool Places) { MDLPJoin(bindingLists(), Places); }

void TMDLPOrgsForm::CancelJoin(bool Places) { MDLPCancelJoin(bindingLists(), Places); }

void TMDLPOrgsForm::UpdateEnter()
{
    const bool ready = FindMDLPSelectOrgDestination() != nullptr;
    ActionEnter->setEnabled(ready);
    ActionEnter->setVisible(ready);
}

void TMDLPOrgsForm::ActionEnterExecute()
{
    if (!MarksCheckTable(Search.Orgs))
        return;
    try {
        IInterfaceMDLPSelectOrgDestination *target = FindMDLPSelectOrgDestination();
        if (!target) {
            CreateHintW(QStringLiteral("Нет открытых объектов, готовых получить от нас строку"));
            return;
        }
        auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
        target->MDLPSelectORG(MarksCell(Search.Orgs, QStringLiteral("SYSTEM_SUBJ_ID")), MarksCell(Search.Orgs, QStringLiteral("ORG_NAME")), h ? h->ID() : 0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при передаче контрагента"));
    }
}
