/*
 * Shows a filtered list of bills with totals, opens a chosen bill and passes the list to reports.
 * load() starts a database thread that fills FQuery and FTotals, and loadEnded() finishes on its
 * end by restoring the position, writing the totals and switching to the data page. Filter()
 * gathers the edits into one structure used both by the load and by print(). FThread is set while
 * a load runs, and the destructor relies on it to wait for the thread.
 */
#include "SpShetaUnit.h"

#include "AppIniFile.h"
#include "CommercialOfferWidgets.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "NewShetUnit.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RepoManager.h"
#include "p2RefElementusersUnit.h"
#include "ComboeditClassHelper.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kBillsSection = QStringLiteral("TSpShetaForm");
// Each entry is a field name and its column caption joined by an equals sign.
const QStringList kBillsColumns = {
    QStringLiteral("DATE_DOC=Дата"),      QStringLiteral("NUMBER_DOC=№"),       QStringLiteral("NAME_ORG=Покупатель"),
    QStringLiteral("NAME_CONSIGNEE=Грузополучатель"), QStringLiteral("NAME_STORAGE=Склад"),
    QStringLiteral("SUMMARY=Сумма"),      QStringLiteral("SUMMARY_NDS=НДС"),    QStringLiteral("SHELF_LIFE=Срок оплаты"),
    QStringLiteral("DATE_PAY=Дата оплаты"), QStringLiteral("DATE_SHIPMENT=Дата отгрузки"),
    QStringLiteral("DATE_STORNO=Дата отмены"),
};

// Makes a date edit that starts at 0, the value this form uses for "no date"; print() turns it
// into null.
DateEdit *billsDate(QWidget *parent, const char *name)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}
} // namespace

// FQuery is created in the initializer list because the data source, the grid and the report
// manager built below all receive it.
TSpShetaForm::TSpShetaForm(QWidget *parent) : QWidget(parent), FQuery(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("SpShetaForm"));
    setWindowTitle(QStringLiteral("Список счетов к оплате"));
    // The form deletes itself on close, so it has to be created with new and pointers to it must
    // not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The current date goes through a replaceable function; the load asks it when the thread is
    // set up, so a window left open overnight does not keep the old day.
    Today = [] { return dt::Date(); };
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    root->addWidget(bar);
    SpButtonRefresh = OfferAction(this, "SpButtonRefresh", QStringLiteral("Открыть / Обновить"));
    SpButtonDvig = OfferAction(this, "SpButtonDvig", QStringLiteral("Открыть счет"), QStringLiteral("Просмотр и изменение"));
    SpButtonDvig->setShortcut(Qt::Key_F2);
    SpButtonInsert = OfferAction(this, "SpButtonInsert", QStringLiteral("Новый  счет"), QStringLiteral("Новый счет"));
    SpButtonDelete = OfferAction(this, "SpButtonDelete", QStringLiteral("Удалить счет"));
    SpbuttonOplat = OfferAction(this, "SpbuttonOplat", QStringLiteral("Оплата по счету"), QStringLiteral("Оплата счета"));
    SpButtonOtgrus = OfferAction(this, "SpButtonOtgrus", QStringLiteral("Отгрузка по счету"));
    SpButtonSetNaklad = OfferAction(this, "SpButtonSetNaklad", QStringLiteral("Оформить накладную по данному счету"));
    SpeedButton2 = OfferAction(this, "SpeedButton2", QStringLiteral("Печать"));
    for (QAction *a : {SpButtonRefresh, SpButtonDvig, SpButtonInsert, SpButtonDelete, SpbuttonOplat, SpButtonOtgrus,
                       SpButtonSetNaklad, SpeedButton2})
        OfferToolButton(bar, a);
    // No bill is ever written: the commands that would write one stay disabled.
    for (QAction *a : {SpButtonInsert, SpButtonDelete, SpbuttonOplat, SpButtonOtgrus, SpButtonSetNaklad})
        a->setEnabled(false);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    root->addWidget(Pager, 1);
    auto *data = new QWidget(Pager);
    data->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(data);
    FSource = new DataSource(this, FQuery.get());
    Grid = OfferGrid(data, "Grid", FSource, kBillsColumns);
    dl->addWidget(Grid, 1);
    auto *sums = new QHBoxLayout;
    // Creates a total's label and places it in the row at once; the order of the calls below is
    // therefore the order on screen. loadEnded() later replaces the texts with the amounts.
    auto label = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, data);
        l->setObjectName(QString::fromLatin1(name));
        sums->addWidget(l);
        return l;
    };
    LabSumma = label("LabSumma", QStringLiteral("Всего:"));
    LabNDS = label("LabNDS", QStringLiteral("НДС:"));
    LabOplatSumma = label("LabOplatSumma", QStringLiteral("Не оплачено:"));
    LabOtgrusSumma = label("LabOtgrusSumma", QStringLiteral("Не отгружено:"));
    LabProsroch = label("LabProsroch", QStringLiteral("Просрочено:"));
    dl->addLayout(sums);
    Pager->addTab(data, QStringLiteral("Данные"));

    auto *common = new QWidget(Pager);
    common->setObjectName(QStringLiteral("TabCommon"));
    auto *cf = new QFormLayout(common);
    EditOrg = OfferOrgEdit(common, "EditOrg", QStringLiteral("FilterIsOutOrgs"));
    cf->addRow(QStringLiteral("-контрагент"), EditOrg);
    EditOrder = OfferCombo(common, "EditOrder", BillsOrderItems());
    cf->addRow(QStringLiteral("-сортировка"), EditOrder);
    EditMinDate = billsDate(common, "EditMinDate");
    EditMaxDate = billsDate(common, "EditMaxDate");
    auto *period = new QHBoxLayout;
    period->addWidget(EditMinDate);
    period->addWidget(EditMaxDate);
    cf->addRow(QStringLiteral("-период дат документов"), period);
    EditStorage = OfferOrgEdit(common, "EditStorage", QStringLiteral("FilterIsStorage"));
    EditStorage->setToolTip(QStringLiteral("Склад-поставщик"));
    cf->addRow(QStringLiteral("-склад"), EditStorage);
    EditConsignee = OfferOrgEdit(common, "EditConsignee", QStringLiteral("FilterIsConsign"));
    cf->addRow(QStringLiteral("-грузополучатель"), EditConsignee);
    Pager->addTab(common, QStringLiteral("Общие"));

    auto *more = new QWidget(Pager);
    more->setObjectName(QStringLiteral("TabMore"));
    auto *mf = new QFormLayout(more);
    EditUser = new TzvComboEdit(more);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>(), QString(), {});
    mf->addRow(QStringLiteral("-пользователь"), EditUser);
    EditMinSrok = billsDate(more, "EditMinSrok");
    EditMaxSrok = billsDate(more, "EditMaxSrok");
    auto *srok = new QHBoxLayout;
    srok->addWidget(EditMinSrok);
    srok->addWidget(EditMaxSrok);
    mf->addRow(QStringLiteral("-период оплат"), srok);
    OplatEdit = OfferCombo(more, "OplatEdit", BillsStateItems());
    OplatDateEdit = billsDate(more, "OplatDateEdit");
    OplatDateEdit->setToolTip(QStringLiteral("Оплата на.."));
    auto *pay = new QHBoxLayout;
    pay->addWidget(OplatEdit);
    pay->addWidget(new QLabel(QStringLiteral("-на дату"), more));
    pay->addWidget(OplatDateEdit);
    mf->addRow(QStringLiteral("-оплата"), pay);
    OtgrusEdit = OfferCombo(more, "OtgrusEdit", BillsStateItems());
    OtgrusDateEdit = billsDate(more, "OtgrusDateEdit");
    OtgrusDateEdit->setToolTip(QStringLiteral("Отгрузка на .."));
    auto *ship = new QHBoxLayout;
    ship->addWidget(OtgrusEdit);
    ship->addWidget(new QLabel(QStringLiteral("-на дату"), more));
    ship->addWidget(OtgrusDateEdit);
    mf->addRow(QStringLiteral("-отгрузка"), ship);
    Pager->addTab(more, QStringLiteral("Доп-но"));
    // The window opens on the filter page, since no data is loaded yet; a successful load switches
    // to page 0.
    Pager->setCurrentIndex(1);

    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("Список счетов на оплату");
    // The report manager works on the same data set as the grid, so reports see the rows of the
    // last load.
    RepoManager->SetDataSet(FQuery.get());

    auto *ini = GetAppIniFile();
    // Must follow the creation of the combo boxes, which need their items first. Saved values are
    // forced into 0..2: a stored 7 becomes 2 and a stored -1 becomes 0.
    EditOrder->setCurrentIndex(qBound(0, ini->ReadInteger(kBillsSection, QStringLiteral("SORT"), 0), 2));
    OtgrusEdit->setCurrentIndex(qBound(0, ini->ReadInteger(kBillsSection, QStringLiteral("otgrus"), 0), 2));
    OplatEdit->setCurrentIndex(qBound(0, ini->ReadInteger(kBillsSection, QStringLiteral("oplat"), 0), 2));

    connect(SpButtonRefresh, &QAction::triggered, this, [this] { load(); });
    connect(SpButtonDvig, &QAction::triggered, this, [this] { openBill(); });
    // A double click on a row opens the bill, the same as F2.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { openBill(); });
    connect(SpbuttonOplat, &QAction::triggered, this, [this] { Pay(); });
    connect(SpeedButton2, &QAction::triggered, this, [this] { print(); });
}

// Detaches from a running load, waits for it and only then saves the three combo boxes.
TSpShetaForm::~TSpShetaForm()
{
    if (FThread) {
        // The callback is removed before waiting so that loadEnded() is not called on a form being
        // destroyed. The wait itself is needed because the thread was given the address of
        // FTotals, a member of this form.
        FThread->OnTerminate = nullptr;
        FThread->wait();
    }
    auto *ini = GetAppIniFile();
    ini->WriteInteger(kBillsSection, QStringLiteral("SORT"), EditOrder->currentIndex());
    ini->WriteInteger(kBillsSection, QStringLiteral("otgrus"), OtgrusEdit->currentIndex());
    ini->WriteInteger(kBillsSection, QStringLiteral("oplat"), OplatEdit->currentIndex());
}

// Takes a snapshot of all filter edits. Combo boxes are passed as item positions and dates as they
// stand, with 0 for a date that was not set.
TBillsFilter TSpShetaForm::Filter() const
{
    TBillsFilter f;
    // A bound directory element wins over the text: with ID 12 bound, only the ID is set and the
    // name stays empty. With no bound ID, the trimmed text is passed as the name instead.
    auto org = [](TzvComboEdit *e, qint64 &id, QString &name) {
        id = BoundID(e);
        if (id == 0)
            name = e->text().trimmed();
    };
    org(EditOrg, f.IDOrgs, f.NameOrg);
    org(EditStorage, f.IDStorage, f.NameStorage);
    org(EditConsignee, f.IDConsignee, f.NameConsignee);
    org(EditUser, f.IDUser, f.NameUser);
    f.Order = EditOrder->currentIndex();
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.MinShelfLife = EditMinSrok->Date();
    f.MaxShelfLife = EditMaxSrok->Date();
    f.Shipment = OtgrusEdit->currentIndex();
    f.ShipmentDate = OtgrusDateEdit->Date();
    f.Pay = OplatEdit->currentIndex();
    f.PayDate = OplatDateEdit->Date();
    return f;
}

// Starts a load unless one is already running. The date correction, the remembered row and the
// reset of the totals all have to come before the thread starts.
void TSpShetaForm::load()
{
    if (Loading())
        return;
    // The first date never reaches before what the user may see.
    if (DM())
        EditMinDate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
    // Remembers the current bill so that loadEnded() can return to it. A closed or empty set gives
    // 0, which means there is nothing to return to.
    FLastID = FQuery->Active() && FQuery->RecordCount() > 0 ? FQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // The totals are cleared before their address goes to the thread, so amounts of an earlier
    // load do not mix with the new ones.
    FTotals = TBillsTotals();
    // The first callback configures the thread with the filter, the place for the totals and
    // today's date; the second runs when the load ends. The returned pointer is kept for the
    // destructor.
    FThread = OfferStartListLoad(
        this, FQuery.get(), FSource, QStringLiteral("Сбор данных по реестру счетов на оплату"),
        QStringLiteral("Ошибка при генерации запроса по счетам на оплату"),
        [this](TDBThread &t) { SetupBillsThread(t, Filter(), &FTotals, Today()); }, [this](TDBThread *t) { loadEnded(t); });
}

void TSpShetaForm::loadEnded(TDBThread *thread)
{
    // Cleared first, whatever the outcome, so that the destructor no longer touches a finished
    // thread.
    FThread = nullptr;
    try {
        // The thread reports failure through its message text. In that case the set is closed, and
        // the labels and the current page stay as they were.
        if (!thread->ExceptionMessage().isEmpty()) {
            FQuery->Close();
        } else if (FQuery->Active()) {
            for (const char *f : {"SUMMARY", "SUMMARY_NDS"})
                FQuery->FieldByName(QLatin1String(f))->DisplayFormat = QStringLiteral(",0.00##");
            // If the remembered bill is not in the new result, for example because the filter now
            // excludes it, the list starts at the first row.
            if (FLastID == 0 || !FQuery->Locate(QStringLiteral("ID"), Variant(FLastID)))
                FQuery->First();
            LabSumma->setText(QStringLiteral("Всего: ") + FTotals.Summary.toPlainString());
            LabNDS->setText(QStringLiteral("НДС: ") + FTotals.SummaryNDS.toPlainString());
            LabOplatSumma->setText(QStringLiteral("Не оплачено: ") + FTotals.SummaryPay.toPlainString());
            LabOtgrusSumma->setText(QStringLiteral("Не отгружено: ") + FTotals.SummaryShipment.toPlainString());
            LabProsroch->setText(QStringLiteral("Просрочено: ") + FTotals.SummaryProsroch.toPlainString());
            Pager->setCurrentIndex(0);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по реестру счетов на оплату"));
    }
    // Sent after a failed load as well, so listeners learn that loading ended, not that it
    // succeeded.
    emit loaded();
}

void TSpShetaForm::Pay()
{
    if (!FQuery->Active() || FQuery->RecordCount() == 0) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста!"));
        return;
    }
}

// Opens the bill of the current row in a window of its own.
void TSpShetaForm::openBill()
{
    if (!FQuery->Active() || FQuery->RecordCount() == 0) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста!"));
        return;
    }
    // The parent is this list's parent, not the list, so closing the list, which deletes it, does
    // not take the bill window with it.
    auto *bill = new TNewShetForm(parentWidget());
    bill->SetActiveID(FQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    bill->show();
}

// Passes the filter to the reports as named variables and then starts the manager. The values come
// from the edits at the moment of printing.
void TSpShetaForm::print()
{
    const TBillsFilter f = Filter();
    // Reports get null for a date that was not set instead of date 0.
    auto date = [](DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(d); };
    // The names are the contract with the report templates and must keep their exact spelling and
    // letter case. Names are read from the edits because Filter() leaves them empty when an ID is
    // bound, and combo boxes pass their visible text instead of the position.
    const std::pair<const char *, Variant> vars[] = {
        {"varID_ORGS", Variant(f.IDOrgs)},         {"varNAME_ORG", Variant(EditOrg->text())},
        {"varID_CONSIGNEE", Variant(f.IDConsignee)}, {"varNAME_CONSIGNEE", Variant(EditConsignee->text())},
        {"varID_STORAGHE", Variant(f.IDStorage)},  {"varNAME_STORAGE", Variant(EditStorage->text())},
        {"varMINDATE", date(f.MinDate)},           {"varMAXDATE", date(f.MaxDate)},
        {"varSORT", Variant(EditOrder->currentText())}, {"varID_DB_USERS", Variant(f.IDUser)},
        {"varNAME_USER", Variant(EditUser->text())}, {"VarMin_SHELF_LIFE", date(f.MinShelfLife)},
        {"VarMax_SHELF_LIFE", date(f.MaxShelfLife)}, {"varSTATUS_SHIPPING", Variant(OtgrusEdit->currentText())},
        {"varSTATUS_PAY", Variant(OplatEdit->currentText())}, {"varDATE_SHIPPING", date(f.ShipmentDate)},
        {"varDATE_PAY", date(f.PayDate)},
    };
    for (const auto &[name, value] : vars)
        RepoManager->SetVariable(QLatin1String(name), value);
    // All variables have to be set before this call so that the report starts with the current
    // filter.
    RepoManager->Execute(0);
}
