/*
 * Runs a modal choice of a client contract and one of its service rows. SelectContractOut hands
 * the preset ids to Chooser, starts the query with Open and enters exec; openTerminate attaches
 * the loaded list, and later moves to another contract go through CDSAfterScroll so that Chooser
 * can follow with the service rows. Chooser holds the lists, the filter and the chosen ids, while
 * the form carries values between it and the controls. FLoading keeps scroll events out while the
 * list is being replaced.
 */
#include "SelectContractOutUnit.h"

#include "ContractColorsPage.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "WinColors.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const TLedgerGridColumn kChoiceColumns[] = {
    {"name_org", "Организация", 150},
    {"date_doc", "Дата", 75},
    {"Number_doc", "Номер", 60},
    {"date_start", "Дата начала действия", 75},
    {"date_end", "Дата окончания действия", 75},
    {"days_end", "Срок действия", 55},
    {"comments", "Комментарии", 120},
    {"name_orgs_accounts", "Счет контрагента (наим)", 100},
    {"account_orgs_accounts", "Счет контрагента", 100},
    {"Summary", "Сумма", 80},
    {"time_start", "Время начала", 45},
    {"time_end", "Время окончания", 45},
    {"discount", "Скидка", 50},
    {"name_out_orgs_contract_types", "Тип договора", 110},
    {"name_manager", "Менеджер", 100},
    {"days_sleep", "Дней заморожено", 50},
    {"count_sleep", "Заморозок", 50},
    {"last_dt", "Расчетная дата окончания действия ", 90},
    {"MDLP_CONTRACT_TYPE_TEXT", "Тип контракта", 140},
    {"MDLP_SOURCE_TYPE_TEXT", "Тип источника финансирования", 140},
};
const TLedgerGridColumn kChoiceSpecColumns[] = {
    {"ID_SERVICE_JOBS", "ID услуги", 60},
    {"Name", "Наименование услуги", 220},
    {"price", "Цена", 80},
    {"QUANTITY", "Количество единиц", 80},
    {"quantity_journal", "Единиц отпущено", 80},
    {"balance", "Единиц осталось", 80},
};

// The class name is the ini section, so renaming the class would lose the stored splitter height.
QString ChoiceSection(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

} // namespace

TSelectContractOutForm::TSelectContractOutForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Выбор договора/спецификации"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    EditMindate = new DateEdit(this);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMaxDate = new DateEdit(this);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMindate = new QCheckBox(this);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMaxDate = new QCheckBox(this);
    CheckFixMaxDate->setObjectName(QStringLiteral("CheckFixMaxDate"));
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    SpeedButtonRefresh = new QPushButton(QStringLiteral("Обновить"), this);
    SpeedButtonRefresh->setObjectName(QStringLiteral("SpeedButtonRefresh"));
    top->addWidget(new QLabel(QStringLiteral("период"), this));
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        top->addWidget(w);
    top->addWidget(new QLabel(QStringLiteral("клиент"), this));
    top->addWidget(EditOrg, 1);
    top->addWidget(SpeedButtonRefresh);
    layout->addLayout(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *settings = new QWidget(PageControl);
    auto *sf = new QFormLayout(settings);
    auto combo = [&](QComboBox *&c, const char *name, const QString &caption, const QStringList &items) {
        c = new QComboBox(settings);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        sf->addRow(caption, c);
    };
    // Open passes the bare index of each combo box to the chooser, so the order of these name
    // lists must agree with the meaning the statements give to the numbers.
    combo(EditStatus, "EditStatus", QStringLiteral("фильтрация по статусу"), TContractsOutQuery::StatusNames());
    combo(EditOrder, "EditOrder", QStringLiteral("сортировка"), TContractsOutQuery::OrderNames());
    combo(EditOrderSpecSJ, "EditOrderSpecSJ", QStringLiteral("cортировка в спецификациях по услугам"), TOrgsSpecSJ::OrderNames());
    PageControl->addTab(settings, QStringLiteral("Настройки"));
    auto *split = new QSplitter(Qt::Vertical, PageControl);
    split->setObjectName(QStringLiteral("SplitterBottom"));
    Grid = new TzvDBGrid(split);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this, &Chooser.List);
    Grid->SetDataSource(DS);
    AddLedgerColumns(Grid, kChoiceColumns);
    PanelBottom = new QWidget(split);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bl = new QVBoxLayout(PanelBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    PageControlBottom = new QTabWidget(PanelBottom);
    PageControlBottom->setObjectName(QStringLiteral("PageControlBottom"));
    GridSpecSJ = new TzvDBGrid(PageControlBottom);
    GridSpecSJ->setObjectName(QStringLiteral("GridSpecSJ"));
    GridSpecSJ->SetReadOnly(true);
    DSSpecSJ = new DataSource(this, &Chooser.SpecSJ.List);
    GridSpecSJ->SetDataSource(DSSpecSJ);
    AddLedgerColumns(GridSpecSJ, kChoiceSpecColumns);
    PageControlBottom->addTab(GridSpecSJ, QStringLiteral("Спецификация по услугам"));
    bl->addWidget(PageControlBottom);
    // This order puts the contracts above the service rows, and the setSizes call further down
    // relies on it.
    split->addWidget(Grid);
    split->addWidget(PanelBottom);
    PageControl->addTab(split, QStringLiteral("Данные"));
    // The journal's colours, read from its section; "Принять" recolours this list only.
    ColorsPage = new TContractColorsPage(false, PageControl);
    ColorsPage->setObjectName(QStringLiteral("TabColors"));
    ColorsPage->OnAccept = [this] {
        ColorsPage->ApplyRules(Grid);
        Grid->viewport()->update();
    };
    PageControl->addTab(ColorsPage, QStringLiteral("Цвета"));
    layout->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(QStringLiteral("Принять"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("Без выбора"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    for (QPushButton *b : {ButtonOk, ButtonNo, ButtonCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    // The result differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell a
    // deliberate empty choice from a cancel.
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(ResultNo); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButtonRefresh, &QPushButton::clicked, this, [this] { Open(); });
    // A double click in either grid takes the same path as the button, so Chooser can refuse it in
    // the same way.
    Grid->OnDblClick = [this] { ButtonOkClick(); };
    GridSpecSJ->OnDblClick = [this] { ButtonOkClick(); };
    // Cursor moves during a load are ignored; openTerminate makes the one needed call itself once
    // the rows are in place.
    Chooser.List.AfterScroll = [this](DataSet &) {
        if (!FLoading)
            CDSAfterScroll();
    };
    // The colours are found by rule name: RowRule picks the name from the contract's LAST_DT and
    // the chooser's today, and the grid applies what is set under it. An empty list has no LAST_DT
    // to read, hence the early return.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!Chooser.List.Active() || Chooser.List.IsEmpty())
            return;
        Grid->GetShowColumnProperty(TContractsOutJournal::RowRule(Chooser.List.FieldByName(QStringLiteral("LAST_DT"))->Value(), Chooser.Today()), f,
                                    font, bg);
    };
    GridSpecSJ->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (Chooser.SpecRowGrey())
            GridSpecSJ->GetShowColumnProperty(QStringLiteral("NULL_BALANCE"), f, font, bg);
    };

    // Creation: the stored choices, the period, the colours of the contracts journal.
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = ChoiceSection(this);
    // A failed binding is shown as a hint, and the rest of the set-up still runs.
    try {
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The check boxes have to be read before the dates, because they decide below whether a stored
    // date is taken at all.
    for (QObject *c : std::initializer_list<QObject *>{EditStatus, EditOrder, EditOrderSpecSJ, CheckFixMindate, CheckFixMaxDate})
        ReadComponent(ini, c);
    const DateTime today = dt::DateOf(dt::Date());
    EditMindate->SetDate(today);
    if (CheckFixMindate->isChecked())
        ReadComponent(ini, EditMindate);
    // The upper date starts at 0, the value that Open treats as no date in the lower editor. A
    // stored upper date already past is raised to today: 10 March stored and the dialog opened on
    // 15 March gives 15 March.
    EditMaxDate->SetDate(0);
    if (CheckFixMaxDate->isChecked()) {
        ReadComponent(ini, EditMaxDate);
        if (EditMaxDate->Date() < today)
            EditMaxDate->SetDate(today);
    }
    // The height is 600 from the resize above, so a stored 200 asks for 400 and 200. A stored 550
    // would leave 50 for the contracts, which is raised to 100 so that the upper grid does not
    // vanish.
    const int bottom = ini.ReadInteger(section, QStringLiteral("splitterbottom1"), 200);
    split->setSizes({std::max(height() - bottom, 100), bottom});
    PageControlBottom->setCurrentIndex(0);
    // Load comes first, since ApplyRules hands the grid the rules the page holds at that moment.
    ColorsPage->Load();
    ColorsPage->ApplyRules(Grid);
    // The painter of the service grid asks for this rule by the same name when SpecRowGrey holds,
    // so the two strings must stay equal. Grey text is the default when the ini file has no entry.
    GridSpecSJ->SetShowColumnProperty(QStringLiteral("NULL_BALANCE"), QString(),
                                      TColor(ini.ReadInteger(QStringLiteral("colors"), QStringLiteral("ColorNullOstat"), 0x808080)),
                                      TColor(ini.ReadInteger(QStringLiteral("colors"), QStringLiteral("ColorNullOstatBG"), clNone)), false);
    PageControl->setCurrentIndex(0);
}

TSelectContractOutForm::~TSelectContractOutForm()
{
    // The query fills Chooser.List, so it is stopped before anything else is taken apart. The
    // scroll handler goes next, as it calls back into a form that is being destroyed.
    StopPaymentQuery(FThread.data());
    Chooser.List.AfterScroll = nullptr;
    // An exception must not leave a destructor, so a failure to save is dropped, at the cost of
    // the settings not yet written.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        // Both dates are written even when their boxes are clear; the constructor decides whether
        // to use them.
        for (QObject *c : std::initializer_list<QObject *>{EditStatus, EditOrder, EditOrderSpecSJ, CheckFixMindate, CheckFixMaxDate,
                                                            EditMindate, EditMaxDate})
            WriteComponent(ini, c);
        ini.WriteInteger(ChoiceSection(this), QStringLiteral("splitterbottom1"), PanelBottom->height());
        ini.WriteInteger(ChoiceSection(this), QStringLiteral("pagebottomindex"), PageControlBottom->currentIndex());
    } catch (const Exception &) {
    }
    // The sources are child objects, deleted by the QObject destructor after the member Chooser is
    // gone, so they are detached from its lists here.
    DS->SetDataSet(nullptr);
    DSSpecSJ->SetDataSet(nullptr);
}

// Sets the id in both places: Open takes the filter's organisation from the combo, so changing
// Chooser.ID_ORG alone would leave the filter on the old client.
void TSelectContractOutForm::SetID_ORG(qint64 Value)
{
    Chooser.ID_ORG = Value;
    SetComboID(EditOrg, Value);
}

void TSelectContractOutForm::Open()
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по списку договоров");
    // A call during a load is dropped, not remembered for later as in TSeeOplatForm.
    if (FThread)
        return;
    try {
        // The corrected date goes back into the editor, so the filter below and the user see the
        // same period. A date of 0 is left as it is.
        if (EditMindate->Date() != 0)
            EditMindate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMindate->Date()));
        TContractsOutChoiceFilter &f = Chooser.Filter;
        f.OrgID = ComboID(EditOrg);
        f.MinDate = EditMindate->Date();
        f.MaxDate = EditMaxDate->Date();
        f.Status = EditStatus->currentIndex();
        f.Order = EditOrder->currentIndex();
        Chooser.SpecSJ.EditOrder = EditOrderSpecSJ->currentIndex();
        const TContractsOutStatement st = Chooser.Statement();
        // Raised before the lists are closed, so that a scroll event from the closing is already
        // ignored. Every way out of the load, errors included, has to lower it again, or the
        // service rows would stop following the contracts.
        FLoading = true;
        Chooser.SpecSJ.List.Close();
        DS->SetDataSet(nullptr);
        Chooser.List.Close();
        Chooser.List.ClearFields();
        FThread = StartPaymentQuery(this, &Chooser.List, QStringLiteral("Просмотр списка договоров"), st.SQL, st.Names, st.Params, errorHeader,
                                    [this](TDBThread *t) { openTerminate(t); });
        // With no thread to wait for, the flag and the grid's source are put back at once.
        if (!FThread) {
            FLoading = false;
            DS->SetDataSet(&Chooser.List);
        }
    } catch (const Exception &e) {
        FLoading = false;
        DS->SetDataSet(&Chooser.List);
        CreateHintE(e.message(), errorHeader);
    }
}

void TSelectContractOutForm::openTerminate(TDBThread *Sender)
{
    FThread = nullptr;
    try {
        // The preset contract is restored while FLoading is still set, so the cursor moves this
        // causes do not reach CDSAfterScroll. The single call below then works on the final row.
        if (PaymentQueryShown(Sender, &Chooser.List))
            Chooser.AfterLoad(Chooser.ID);
        FLoading = false;
        DS->SetDataSet(&Chooser.List);
        // Index 1 is the data page, as the tabs are added in the order settings, data, colours; a
        // new order there has to be followed here.
        PageControl->setCurrentIndex(1);
        CDSAfterScroll();
    } catch (const Exception &e) {
        // The same restoring as on success, so that an error does not leave the grid detached or
        // scrolling ignored.
        FLoading = false;
        DS->SetDataSet(&Chooser.List);
        CreateHintE(e.message());
    }
}

void TSelectContractOutForm::CDSAfterScroll()
{
    if (FLoading)
        return;
    try {
        // The argument says whether the service rows can be seen: the panel is more than 10 pixels
        // high and its first tab is current. With the panel dragged down to nothing, Chooser gets
        // false.
        Chooser.AfterScroll(PanelBottom->height() > 10 && PageControlBottom->currentIndex() == 0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Chooser.Accept has the last word; when it refuses, the dialog stays open for another choice.
void TSelectContractOutForm::ButtonOkClick()
{
    if (Chooser.Accept())
        accept();
}

// The ids go in as presets and change only when the result is true, while Price is reset on every
// call. With contract 42, row 7 and organisation 15 passed in, a cancel leaves all three as they
// were, and "Без выбора" gives 0, 0 and 15.
bool SelectContractOut(qint64 &ContractID, qint64 &SpecSJID, qint64 &OrgID, qint64 ServiceJobID, Currency &Price)
{
    TSelectContractOutForm form;
    form.Chooser.ID = ContractID;
    form.Chooser.ID_SERVICE_JOBS = ServiceJobID;
    form.Chooser.ID_SpecSJ = SpecSJID;
    form.SetID_ORG(OrgID);
    Price = Currency();
    // The load is started before exec, which returns only when the dialog closes. The presets
    // above must already be set, because Open builds its filter from them.
    form.Open();
    const int r = form.exec();
    if (r == QDialog::Accepted) {
        ContractID = form.Chooser.ID;
        SpecSJID = form.Chooser.ID_SpecSJ;
        OrgID = form.Chooser.ID_ORG;
        Price = form.Price();
        return true;
    }
    if (r == TSelectContractOutForm::ResultNo) {
        ContractID = 0;
        SpecSJID = 0;
        return true;
    }
    return false;
}
