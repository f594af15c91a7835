/*
 * Shows our storages in an upper grid and, on two tabs below it, the places registered at the
 * marking service and the addresses it offers for registration, all held in the datasets of
 * Branches. ActionOpenExecute loads the three datasets and has to run first, since the other
 * actions refuse to work on closed ones. Storages and places follow each other through
 * AfterScroll, with FMoving as the shared guard. Joining and setting a head organisation write to
 * the orgs table, while adding an address registers it through Branches and then reloads the
 * lists.
 */
#include "MDLPOurStoragesUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarksListForm.h"
#include "ToolbarHelperUnit.h"
#include "UiPort.h"
#include "p2RefElementOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Each pair is a field name and its caption. The order matters: branchGrid takes the column
// position and the width from the index.
const char *const StorageColumns[][2] = {{"ID", "ID"}, {"MDLP_STORAGE_ID", "Склад в МДЛП"}, {"NAME", "Наименование"},
                                         {"ADDRESS", "Адрес в справочнике контраг."}, {"INN", "ИНН"}, {"KPP", "КПП"},
                                         {"MDLP_SYS_ID", "Рег.номер в МДЛП"}, {"NAME_PARENT", "Головное предприятие"}};
// The field id_org has no column here, yet the row colour and so the dataset depend on it.
const char *const MDLPPlaceColumns[][2] = {{"ID", "ID"}, {"address_description", "Адрес - описание"}, {"status", "Статус"},
                                           {"org_name", "Наименование организации"}, {"federal_subject_code", "Код субъекта"},
                                           {"federal_subject_name", "Наименование субъекта"}, {"address_houseguid", "ID здания"}};
// ID and HOUSEGUID are different keys: registration sends HOUSEGUID, while a reload finds the row
// again by ID.
const char *const AvailableAddressColumns[][2] = {{"RESOLVED_ADDRESS", "Адрес"}, {"INN", "ИНН предприятия"}, {"LICENSE_TYPE", "Тип лицензии"},
                                                  {"ID", "GUID Адреса"}, {"HOUSEGUID", "GUID дома"},
                                                  {"ourstatus", "Наличие в наших зарегистрированных адресах"}};
const QString kWarning = QStringLiteral("Внимание! Это не связывание адреса с нашим, это создание в МДЛП нового адреса!");

// N is deduced from the table, so a column is added by adding a pair. Indexes 1 and 2 get width
// 240 and the rest 120: in StorageColumns these are MDLP_STORAGE_ID and NAME. Field names go
// through Latin-1 and captions through UTF-8, so field names have to stay ASCII.
template <size_t N>
TzvDBGrid *branchGrid(QWidget *parent, const char *name, DataSource *ds, const char *const (&columns)[N][2])
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetReadOnly(true);
    g->SetDataSource(ds);
    for (int k = 0; k < int(N); ++k)
        AddGridColumn(g, QLatin1String(columns[k][0]), QString::fromUtf8(columns[k][1]), k == 1 || k == 2 ? 240 : 120, k);
    return g;
}
} // namespace

TMDLPOurStoragesForm::TMDLPOurStoragesForm(QWidget *parent) : QWidget(parent)
{
    // MarkingWindowFrame sets ToolBar, as MarkingMainOrgRow below sets EditMainOrg, so both calls
    // come before the first use of those members.
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("Наши адреса (торговые точки)"), 1200, 650, ToolBar);
    ActionOpen = MarkingToolAction(ToolBar, "ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть или обновить информацию"));
    ActionSetParent = MarkingToolAction(ToolBar, "ActionSetParent", QStringLiteral("Головное"),
                                        QStringLiteral("Пометить нашу организацию как головную для выделенного склада"));
    ActionJoin = MarkingToolAction(ToolBar, "ActionJoin", QStringLiteral("Связать"), QStringLiteral("Связать нашего контрагента и адрес в МДЛП"));
    auto *top = new QWidget(this);
    QHBoxLayout *tl = MarkingMainOrgRow(top, EditMainOrg);
    EditStoragesFilter = new QComboBox(top);
    EditStoragesFilter->setObjectName(QStringLiteral("EditStoragesFilter"));
    // The item index is what ActionOpenExecute passes to LoadStorages, so the order of these items
    // carries meaning.
    for (const char *item : MdlpStoragesFilterItems)
        EditStoragesFilter->addItem(QString::fromUtf8(item));
    tl->addWidget(EditStoragesFilter);
    tl->addStretch(1);
    layout->addWidget(top);

    FDS = new DataSource(this);
    FDSPlaces = new DataSource(this);
    FDSAvailable = new DataSource(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    // closeEvent finds the splitter by this name, so the two strings have to match.
    splitter->setObjectName(QStringLiteral("splitterbottom"));
    Grid = branchGrid(splitter, "Grid", FDS, StorageColumns);
    splitter->addWidget(Grid);
    auto *bottom = new QWidget(splitter);
    auto *bl = new QVBoxLayout(bottom);
    TabSetMDLP = new QTabBar(bottom);
    TabSetMDLP->setObjectName(QStringLiteral("TabSetMDLP"));
    TabSetMDLP->addTab(QStringLiteral("Наши адреса, места осуществления деятельности"));
    TabSetMDLP->addTab(QStringLiteral("Наши адреса, доступные в МДЛП для регистрации"));
    bl->addWidget(TabSetMDLP);
    Pages = new QStackedWidget(bottom);
    auto *page0 = new QWidget(Pages);
    auto *p0 = new QVBoxLayout(page0);
    CheckOnlyActiveMDLPAddresses = new QCheckBox(QStringLiteral("Только действующие адреса"), page0);
    CheckOnlyActiveMDLPAddresses->setObjectName(QStringLiteral("CheckOnlyActiveMDLPAddresses"));
    // This is the default for a first run; ReadComponent further down may replace it with the
    // stored state.
    CheckOnlyActiveMDLPAddresses->setChecked(true);
    p0->addWidget(CheckOnlyActiveMDLPAddresses);
    GridMDLP = branchGrid(page0, "GridMDLP", FDSPlaces, MDLPPlaceColumns);
    p0->addWidget(GridMDLP);
    auto *page1 = new QWidget(Pages);
    auto *p1 = new QVBoxLayout(page1);
    auto *bar1 = new QToolBar(page1);
    bar1->setObjectName(QStringLiteral("ToolBar2"));
    bar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionAddStorage = MarkingToolAction(bar1, "ActionAddStorage", QStringLiteral("Нов.адрес"),
                                         QStringLiteral("Создать новое место деятельности (склад/торговую точку) на основе выбранного адреса"));
    p1->addWidget(bar1);
    GridMDLPAvailable = branchGrid(page1, "GridMDLPAvailable", FDSAvailable, AvailableAddressColumns);
    p1->addWidget(GridMDLPAvailable);
    // Pages go in the same order as the tabs, because the tab index is used directly as the page
    // index. ActionJoinExecute also counts on the registered places being tab 0.
    Pages->addWidget(page0);
    Pages->addWidget(page1);
    bl->addWidget(Pages);
    splitter->addWidget(bottom);
    layout->addWidget(splitter, 1);
    connect(TabSetMDLP, &QTabBar::currentChanged, Pages, &QStackedWidget::setCurrentIndex);
    // A place bound to none of our storages, and an address not yet among our places, in navy.
    GridMDLP->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (Branches.Places.Active() && !Branches.Places.IsEmpty() && Branches.Places.FieldByName(QStringLiteral("id_org"))->IsNull())
            font.Color = clNavy;
    };
    GridMDLPAvailable->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (Branches.Available.Active() && !Branches.Available.IsEmpty() && MarksCell(Branches.Available, QStringLiteral("ourstatus")).isEmpty())
            font.Color = clNavy;
    };

    connect(ActionOpen, &QAction::triggered, this, &TMDLPOurStoragesForm::ActionOpenExecute);
    connect(ActionJoin, &QAction::triggered, this, &TMDLPOurStoragesForm::ActionJoinExecute);
    connect(ActionSetParent, &QAction::triggered, this, &TMDLPOurStoragesForm::ActionSetParentExecute);
    connect(ActionAddStorage, &QAction::triggered, this, &TMDLPOurStoragesForm::ActionAddStorageExecute);
    // The two lists follow each other, never chasing themselves.
    Branches.Storages.AfterScroll = [this](DataSet &ds) {
        if (FMoving || !Branches.Places.Active())
            return;
        const QString place = MarksCell(ds, QStringLiteral("MDLP_STORAGE_ID"));
        if (place.isEmpty())
            return;
        FMoving = true;
        Branches.Places.Locate(QStringLiteral("ID"), Variant(place), 0);
        FMoving = false;
    };
    Branches.Places.AfterScroll = [this](DataSet &ds) {
        if (FMoving || !Branches.Storages.Active())
            return;
        FMoving = true;
        Branches.Storages.Locate(QStringLiteral("MDLP_STORAGE_ID"), Variant(MarksCell(ds, QStringLiteral("ID"))), 0);
        FMoving = false;
    };
    // Changing the organisation or the filter reloads only a list that is already open, so a fresh
    // form sends no request until the user opens it.
    auto reload = [this] {
        if (Branches.Storages.Active())
            ActionOpenExecute();
    };
    try {
        new TToolbarHelper(ToolBar, true);
        new TToolbarHelper(bar1, true);
        // The helper is not stored in a member; orgID gets it back from the combo box through
        // GetHelper.
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        TAppIniFile &ini = *GetAppIniFile();
        ReadComponent(ini, EditStoragesFilter);
        ReadComponent(ini, CheckOnlyActiveMDLPAddresses);
        MarkingRestoreSplitter(this, splitter, 250);
        // Joining has a right of its own, while setting the head organisation and adding an
        // address share one. The rights are read once, when the form is built.
        ActionJoin->setEnabled(RefCheckPolicy(QStringLiteral("MDLP:ORGS:JOIN")));
        ActionSetParent->setEnabled(RefCheckPolicy(QStringLiteral("REF:ORGS:EDIT")));
        ActionAddStorage->setEnabled(RefCheckPolicy(QStringLiteral("REF:ORGS:EDIT")));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы ") + QString::fromLatin1(metaObject()->className()));
    }
    // These are connected after the stored settings are read, so restoring the filter does not
    // pass through reload.
    connect(EditMainOrg, &QComboBox::currentIndexChanged, this, reload);
    connect(EditStoragesFilter, &QComboBox::currentIndexChanged, this, reload);
    // The clicked signal comes from the user's action only, not from setChecked, so changing the
    // box in code starts no request.
    connect(CheckOnlyActiveMDLPAddresses, &QCheckBox::clicked, this, [this] {
        if (Branches.Places.Active())
            ActionOpenExecute();
    });
}

TMDLPOurStoragesForm::~TMDLPOurStoragesForm()
{
    // Branches is destroyed before the child widgets and data sources, which QWidget deletes later
    // in its own destructor. Handlers and data sources are therefore detached while the datasets
    // still exist.
    Branches.Storages.AfterScroll = nullptr;
    Branches.Places.AfterScroll = nullptr;
    for (DataSource *d : {FDS, FDSPlaces, FDSAvailable})
        d->SetDataSet(nullptr);
}

void TMDLPOurStoragesForm::closeEvent(QCloseEvent *event)
{
    // A failure to store the settings is only shown as a hint; the window still closes.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        WriteComponent(ini, EditStoragesFilter);
        WriteComponent(ini, CheckOnlyActiveMDLPAddresses);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    if (auto *s = findChild<QSplitter *>(QStringLiteral("splitterbottom")))
        MarkingStoreSplitter(this, s);
    QWidget::closeEvent(event);
}

// Returns the ID of the organisation chosen in the combo box, or 0 when it has no helper.
// ActionSetParentExecute treats 0 as no organisation.
qint64 TMDLPOurStoragesForm::orgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

void TMDLPOurStoragesForm::ActionOpenExecute()
{
    // No Stop: the requests end by themselves. The window is disabled while it shows and is
    // its parent only once visible.
    TMyWait wait(QStringLiteral("Идет сбор данных по торговым точкам"), this, isVisible() ? this : nullptr, false, true);
    wait.SHOW();
    // The keys of the current rows are taken before loading replaces the data. An empty key stands
    // for a closed or empty list.
    const QString storage = Branches.Storages.Active() && !Branches.Storages.IsEmpty() ? MarksCell(Branches.Storages, QStringLiteral("ID")) : QString();
    const QString place = Branches.Places.Active() && !Branches.Places.IsEmpty() ? MarksCell(Branches.Places, QStringLiteral("ID")) : QString();
    const QString address = Branches.Available.Active() && !Branches.Available.IsEmpty() ? MarksCell(Branches.Available, QStringLiteral("ID")) : QString();
    // The grids are detached during the load, so they do not follow the datasets while these are
    // refilled and repositioned.
    for (DataSource *d : {FDS, FDSPlaces, FDSAvailable})
        d->SetDataSet(nullptr);
    // Loading and repositioning move the cursors. With the flag set, the two lists do not pull
    // each other away from the rows restored below.
    FMoving = true;
    Branches.OrgID = orgID();
    // Returns to the remembered row, or to the first one if there was none or it has gone. For
    // example, if place P was current and the reload for active addresses only no longer brings
    // it, Locate fails and the cursor goes to the top. A dataset that did not open is left alone.
    auto back = [](MemDataSet &ds, const char *field, const QString &value) {
        if (ds.Active() && (value.isEmpty() || !ds.Locate(QLatin1String(field), Variant(value), 0)))
            ds.First();
    };
    Branches.LoadStorages(EditStoragesFilter->currentIndex());
    back(Branches.Storages, "ID", storage);
    // Each request to the service has its own handler, so a failure with the places is shown and
    // the available addresses are still asked for.
    try {
        Branches.LoadPlaces(CheckOnlyActiveMDLPAddresses->isChecked());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при запросе данных в МДЛП"));
    }
    back(Branches.Places, "ID", place);
    try {
        Branches.LoadAvailable();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при запросе данных в МДЛП"));
    }
    back(Branches.Available, "ID", address);
    FMoving = false;
    // Attached only now, when the cursors are in their final positions.
    FDS->SetDataSet(&Branches.Storages);
    FDSPlaces->SetDataSet(&Branches.Places);
    FDSAvailable->SetDataSet(&Branches.Available);
}

void TMDLPOurStoragesForm::ActionJoinExecute()
{
    MemDataSet &st = Branches.Storages, &pl = Branches.Places;
    QString problem;
    // Closed lists are tested before empty ones, so the user learns whether to open the list or
    // that it has no rows. The tab is checked last, because the place comes from the lower grid
    // and has to be the one in view.
    if (!st.Active())
        problem = QStringLiteral("Не открыт список складов");
    else if (!pl.Active())
        problem = QStringLiteral("Не открыт список мест деятельности в МДЛП");
    else if (st.IsEmpty())
        problem = QStringLiteral("Список складов пуст");
    else if (pl.IsEmpty())
        problem = QStringLiteral("Список мест деятельности в МДЛП пуст");
    else if (TabSetMDLP->currentIndex() != 0)
        problem = QStringLiteral("Необходимо, чтобы была активна закладка \"") + TabSetMDLP->tabText(0) +
                  QStringLiteral("\" (в нижней части этого окна).\r\nСвязь производится между таблицей в этой закладке и верхней таблицей.");
    if (!problem.isEmpty()) {
        CreateHintW(problem);
        return;
    }
    const qint64 id = st.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QString placeID = MarksCell(pl, QStringLiteral("ID"));
    // The question about removing the link is asked only if the selected storage already points at
    // the selected place. With storage S bound to P, selecting P offers to clear the link, while
    // selecting another place Q goes straight to the question below, and agreeing replaces P with
    // Q.
    if (MarksCell(st, QStringLiteral("MDLP_STORAGE_ID")) == placeID &&
        GetConfirm(QStringLiteral("Точки сопоставлены друг с другом!\r\nУбрать привязку?")) == mrOk) {
        TWaitCursor wc;
        DMExecSQL(QStringLiteral("update orgs set mdlp_storage_id = null where id = :id"), {Variant(id)});
        return;
    }
    if (GetConfirm(QStringLiteral("Согласовать:\r\n") + MarksCell(st, QStringLiteral("NAME")) + QStringLiteral("\r\n") +
                   MarksCell(pl, QStringLiteral("address_description"))) != mrOk)
        return;
    // Created after the question, so the wait cursor covers the update and not the dialog.
    TWaitCursor wc;
    DMExecSQL(QStringLiteral("update orgs set mdlp_storage_id = :mdlp_storage_id where id = :id"), {Variant(placeID), Variant(id)});
}

void TMDLPOurStoragesForm::ActionSetParentExecute()
{
    MemDataSet &st = Branches.Storages;
    if (!st.Active() || st.IsEmpty()) {
        CreateHintW(!st.Active() ? QStringLiteral("Таблица не открыта!") : QStringLiteral("Таблица пуста!"));
        return;
    }
    // This test precedes the comparison below, so 0 is never written as a parent.
    if (EditMainOrg->count() == 0 || orgID() == 0) {
        CreateHintW(QStringLiteral("Не определено еще ни одного предприятия у нас, участвующих в работе МДЛП"));
        return;
    }
    // Both sides are compared as text. QString::number never gives an empty string, so a storage
    // with an empty parent cell passes on to the question.
    if (MarksCell(st, QStringLiteral("ID_PARENT_ORG")) == QString::number(orgID())) {
        CreateHintW(QStringLiteral("Данное предприятие уже выбрано как головное для этого склада"));
        return;
    }
    if (GetConfirm(QStringLiteral("Связать склад ") + MarksCell(st, QStringLiteral("NAME")) + QStringLiteral("\r\nс выбранным предприятием ") +
                   EditMainOrg->currentText() + QLatin1Char('?')) != mrOk)
        return;
    TWaitCursor wc;
    DMExecSQL(QStringLiteral("update orgs set id_parent_org = :id_parent_org where id = :id"),
                  {Variant(orgID()), Variant(st.FieldByName(QStringLiteral("ID"))->AsLargeInt())});
}

void TMDLPOurStoragesForm::ActionAddStorageExecute()
{
    MemDataSet &av = Branches.Available;
    // Places have to be open as well, since the house is looked up among them before registration.
    if (!Branches.Places.Active()) {
        CreateHint(QStringLiteral("Таблица зарегистрированных в МДЛП мест деятельности не открыта"));
        return;
    }
    if (!av.Active() || av.IsEmpty()) {
        CreateHintW(!av.Active() ? QStringLiteral("Таблица адресов не открыта") : QStringLiteral("Таблица адресов пуста!"));
        return;
    }
    const QString house = MarksCell(av, QStringLiteral("HOUSEGUID")), resolved = MarksCell(av, QStringLiteral("RESOLVED_ADDRESS"));
    if (house.isEmpty()) {
        CreateHintE(QStringLiteral("Не указан Houseguid выбранного адреса!"));
        return;
    }
    // Shared by both questions; its leading quote closes the one opened before the address.
    const QString tail = QStringLiteral("\" в список зарегистрированных в МДЛП мест деятельности?\r\n\r\n") + kWarning;
    if (GetConfirm(QStringLiteral("Вы хотите добавить адрес;\"") + resolved + QStringLiteral("\r\n") + tail) != mrOk)
        return;
    bool known = false;
    {
        MemDataSet &pl = Branches.Places;
        // Locate moves the cursor of Places, so the row number is saved first and put back
        // afterwards, whether or not the house was found.
        const int current = pl.RecNo();
        known = pl.Locate(QStringLiteral("address_houseguid"), Variant(house), 0);
        if (current > 0)
            pl.SetRecNo(current);
    }
    // A house already registered is not refused, but it takes a second confirmation. A new one
    // goes on after the first.
    if (known && GetConfirm(QStringLiteral("Адрес ") + house + QStringLiteral(" уже присутствует в нашем списке зарегистрированных в МДЛП мест деятельности\r\n") +
                            QStringLiteral("Вы уверены, что хотите добавить адрес \"") + resolved + QStringLiteral("\r\n") + tail) != mrOk)
        return;
    try {
        // Taken from the combo box again, so registration uses the present choice and not the one
        // from the last load.
        Branches.OrgID = orgID();
        const QString id = Branches.Register(house);
        CreateHint(QStringLiteral("Создано место деятельности, ID=") + id, QStringLiteral("Успешно!"));
        // The reload brings the new place into the lower list and refreshes the statuses of the
        // available addresses.
        ActionOpenExecute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при создании места деятельности"));
    }
}
