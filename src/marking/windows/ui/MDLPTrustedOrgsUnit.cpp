/*
 * Shows the partners that one of our organisations trusts in MDLP in an upper grid and the places
 * of the current partner in a lower one. Both grids read data sets held by Trusted, which does the
 * loading, adding and deleting; the form sets Trusted.OrgID from the organisation combo before
 * those calls. Moving to another partner reads its places through AfterScroll, except while
 * FLoading is set; an operation that sets the flag calls showPlaces itself when it succeeds.
 * Adding goes through the partners register window, and the chosen partner arrives in
 * MDLPSelectORG.
 */
#include "MDLPTrustedOrgsUnit.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MDLPOrgsUnit.h"
#include "MDLPBindingUnit.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MainVexlagerUnit.h"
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
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The order counts: the constructor picks widths by index, so index 3 (ORG_NAME) gets 300 and the
// other columns 150.
const char *const TrustedColumns[][2] = {{"SYS_ID", "ID организации в МДЛП"}, {"INN", "ИНН"}, {"KPP", "КПП"},
                                         {"ORG_NAME", "Наименование"}, {"ID_ORGS", "Наш справочник|ID"},
                                         {"NAME_ORGS", "Наш справочник|Наименование"}};
const char *const TrustedPlaceColumns[][2] = {{"ID", "ID"}, {"address", "Адрес"}, {"code", "Код"}, {"status", "Статус"},
                                              {"houseguid", "ID адреса"}, {"id_orgs", "Наш справочник|ID"},
                                              {"name_orgs", "Наш справочник|Наименование"}, {"system_subj_id", "ID организации"}};
} // namespace

TMDLPTrustedOrgsForm::TMDLPTrustedOrgsForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("Доверенные организации в МДЛП"), 1100, 600, ToolBar);
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск в МДЛП"));
    ActionAdd = MarkingToolAction(ToolBar, "ActionAdd", QStringLiteral("Добавить"), QStringLiteral("Добавить организацию в доверенные"));
    ActionDelete = MarkingToolAction(ToolBar, "ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить организацию из доверенных"));
    ActionJoin = MarkingToolAction(ToolBar, "ActionJoin", QStringLiteral("Связать"), QStringLiteral("Связать контрагента или адрес с нашим справочником"));
    ActionCancelJoin = MarkingToolAction(ToolBar, "ActionCancelJoin", QStringLiteral("Развязать"),
                                         QStringLiteral("Убрать связь контрагента с нашим справочником"));
    ActionOpen->setShortcut(QKeySequence(Qt::Key_F3));
    // Adding the action to the form as well keeps F3 working when the toolbar is hidden.
    addAction(ActionOpen);
    auto *top = new QWidget(this);
    QHBoxLayout *tl = MarkingMainOrgRow(top, EditMainOrg);
    tl->addStretch(1);
    layout->addWidget(top);
    auto *splitter = Splitter1 = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter1"));
    Grid = new TzvDBGrid(splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    GridStorages = new TzvDBGrid(splitter);
    GridStorages->setObjectName(QStringLiteral("GridStorages"));
    FDS = new DataSource(this);
    FDSStorages = new DataSource(this);
    for (auto [grid, ds] : {std::pair{Grid, FDS}, std::pair{GridStorages, FDSStorages}}) {
        grid->SetReadOnly(true);
        grid->SetDataSource(ds);
        splitter->addWidget(grid);
    }
    for (int k = 0; k < int(std::size(TrustedColumns)); ++k)
        AddGridColumn(Grid, QLatin1String(TrustedColumns[k][0]), QString::fromUtf8(TrustedColumns[k][1]), k == 3 ? 300 : 150, k);
    for (int k = 0; k < int(std::size(TrustedPlaceColumns)); ++k)
        AddGridColumn(GridStorages, QLatin1String(TrustedPlaceColumns[k][0]), QString::fromUtf8(TrustedPlaceColumns[k][1]),
                      k == 1 ? 320 : 110, k);
    layout->addWidget(splitter, 1);
    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionAdd, &QAction::triggered, this, &TMDLPTrustedOrgsForm::ActionAddExecute);
    connect(ActionDelete, &QAction::triggered, this, &TMDLPTrustedOrgsForm::ActionDeleteExecute);
    TMDLPBindingLists binding;
    binding.Orgs = &Trusted.Partners;
    binding.Places = &Trusted.Places;
    binding.OrgSysField = QStringLiteral("SYS_ID");
    binding.PlaceUnbound = QStringLiteral(" отсвязан от ");
    MDLPAttachBindingCommands(this, Grid, GridStorages, ActionJoin, ActionCancelJoin, binding);
    Trusted.Partners.AfterScroll = [this](DataSet &) {
        if (!FLoading)
            showPlaces();
    };
    // A failure here ends in a hint and the form is still built: the grids, actions and handlers
    // above are already in place. The steps after the failing one are skipped.
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        ActionJoin->setEnabled(RefCheckPolicy(QStringLiteral("MDLP:ORGS:JOIN")));
        MarkingRestoreSplitter(this, Splitter1, 200);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"Доверенные организации в МДЛП\""));
    }
}

void TMDLPTrustedOrgsForm::closeEvent(QCloseEvent *event)
{
    MarkingStoreSplitter(this, Splitter1);
    QWidget::closeEvent(event);
}

// Trusted is a member, so it is destroyed before the data sources, which are children freed later
// by the QWidget base. They must let go of its data sets here, and AfterScroll is cleared first so
// that detaching cannot call showPlaces.
TMDLPTrustedOrgsForm::~TMDLPTrustedOrgsForm()
{
    Trusted.Partners.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
    FDSStorages->SetDataSet(nullptr);
}

qint64 TMDLPTrustedOrgsForm::orgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

// The SYS_ID handed to Load is GoTo when given, else that of the current row, else empty. It is
// read first, while the old rows are still there. With an empty GoTo and the cursor on SYS_ID
// "A1", Load gets "A1".
void TMDLPTrustedOrgsForm::ActionOpenExecute(const QString &GoTo)
{
    const QString back = !GoTo.isEmpty() ? GoTo
                         : Trusted.Partners.Active() && !Trusted.Partners.IsEmpty() ? MarksCell(Trusted.Partners, QStringLiteral("SYS_ID"))
                                                                                    : QString();
    FDS->SetDataSet(nullptr);
    Trusted.OrgID = orgID();
    TMyWait wait(QStringLiteral("Идет поиск организаций в МДЛП"), this, this, true);
    wait.SHOW();
    // Trusted keeps a pointer to this local window, so it is cleared after the catch, before wait
    // goes out of scope.
    Trusted.Wait = &wait;
    FLoading = true;
    try {
        Trusted.Load(back);
    } catch (const Exception &e) {
        // A stop by the user is told from a real error by wait.Stopped() and shown as a warning.
        // Both texts carry the progress: Received 40 and Total 120 give "40 из 120".
        const QString count = QStringLiteral("Выведено позиций: ") + QString::number(Trusted.Received) + QStringLiteral(" из ") + QString::number(Trusted.Total);
        if (wait.Stopped())
            CreateHintW(QStringLiteral("Операция остановлена пользователем\r\n") + count, QStringLiteral("Поиск в доверенных организациях"));
        else
            CreateHintE(e.message() + QStringLiteral("\r\n") + count, QStringLiteral("Ошибка поиска в доверенных организациях"));
    }
    Trusted.Wait = nullptr;
    FLoading = false;
    // Set after a failed load too, but IsOpened also requires Partners to be active.
    FLoaded = true;
    FDS->SetDataSet(&Trusted.Partners);
    showPlaces();
}

// With no current partner LoadPlaces is still called, with an empty id. The grid is detached
// during the read and attached again even after an error, which is only shown as a hint.
void TMDLPTrustedOrgsForm::showPlaces()
{
    FDSStorages->SetDataSet(nullptr);
    try {
        TWaitCursor wc;
        Trusted.LoadPlaces(Trusted.Partners.Active() && !Trusted.Partners.IsEmpty() ? MarksCell(Trusted.Partners, QStringLiteral("SYS_ID"))
                                                                                  : QString());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка поиска адресов организации"));
    }
    FDSStorages->SetDataSet(&Trusted.Places);
}

// Takes the frontmost partners register already open, or opens one. It gets this form's
// organisation before it is shown, so both windows work for the same one. Nothing is added here.
void TMDLPTrustedOrgsForm::ActionAddExecute()
{
    QWidget *w = nullptr;
    for (QWidget *f : OpenFormsFrontToBack())
        if (qobject_cast<TMDLPOrgsForm *>(f)) {
            w = f;
            break;
        }
    if (!w)
        w = OpenKnownFormInMainWindow(QStringLiteral("TMDLPOrgsForm"));
    if (auto *orgs = qobject_cast<TMDLPOrgsForm *>(w)) {
        if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(orgs->EditMainOrg, false))
            h->SetID(orgID());
        orgs->show();
        orgs->UpdateEnter();
    }
}

// Adds a partner picked in the register. OrgID is set before AddQuestions, and any answer but mrOk
// ends the method before Add; an empty list of questions goes straight to adding.
void TMDLPTrustedOrgsForm::MDLPSelectORG(const QString &RegNumber, const QString &Name, qint64 IdOrg)
{
    Trusted.OrgID = orgID();
    for (const QString &q : Trusted.AddQuestions(RegNumber, Name, IdOrg))
        if (GetConfirm(q) != mrOk)
            return;
    try {
        FLoading = true;
        FDS->SetDataSet(nullptr);
        Trusted.Add(RegNumber);
        FLoading = false;
        FDS->SetDataSet(&Trusted.Partners);
        CreateHint(QStringLiteral("Организация добавлена доверенных в МДЛП: ") + Name + QStringLiteral("\r\n(") + RegNumber + QLatin1Char(')'));
        showPlaces();
    } catch (const Exception &e) {
        // The throw may have come before the flag and the grid were put back above, so both are
        // restored here; otherwise scrolling would no longer read places and the grid would stay
        // detached.
        FLoading = false;
        FDS->SetDataSet(&Trusted.Partners);
        CreateHintE(e.message(), QStringLiteral("Ошибка при создании доверенного контрагента"));
    }
}

void TMDLPTrustedOrgsForm::ActionDeleteExecute()
{
    if (!MarksCheckTable(Trusted.Partners))
        return;
    // Copied now because the success hint needs them after DeleteCurrent, when this row is no
    // longer the current one.
    const QString name = MarksCell(Trusted.Partners, QStringLiteral("ORG_NAME")), sys = MarksCell(Trusted.Partners, QStringLiteral("SYS_ID"));
    if (GetConfirm(QStringLiteral("Вы хотите удалить из доверенных контрагента: ") + name + QStringLiteral("\r\n(") + sys +
                   QStringLiteral(")\r\nПродолжить?")) != mrOk)
        return;
    try {
        Trusted.OrgID = orgID();
        // The grid stays attached here, unlike in adding, so the flag alone keeps a move off the
        // deleted row from reading places; showPlaces then reads them once.
        FLoading = true;
        Trusted.DeleteCurrent();
        FLoading = false;
        CreateHint(QStringLiteral("Организация удалена из реестра доверенных в МДЛП: ") + name + QStringLiteral("\r\n(") + sys + QLatin1Char(')'));
        showPlaces();
    } catch (const Exception &e) {
        FLoading = false;
        CreateHintE(e.message(), QStringLiteral("Ошибка при удалении организации из доверенных"));
    }
}
