/*
 * Holds the fields and model exchange shared by both contract dialogs, and the dialog for a client
 * contract built on them. The base class creates the common controls and copies them to and from a
 * TContractEditorBase, while each derived form lays them out and owns the actual model. In the
 * client form a change of organisation, contract type or document date makes a round trip: fields
 * into the model, the model's setter, then the model back into the fields. FSyncing is raised
 * during the refill so that the signals it causes do not start another trip.
 */
#include "EditContractOutUnit.h"

#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "DateEdit.h"
#include "FormatSettings.h"
#include "OrgPickersUnit.h"
#include "PaymentFormsCommon.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Time of day as a fraction of a day, the form in which the model keeps it: 18:00 is 64,800,000 ms
// out of 86,400,000, which gives 0.75.
DateTime TimeOf(const QTime &t) { return (t.msecsSinceStartOfDay()) / dt::MSecsPerDay; }
// Rounding matters because most fractions are inexact in binary: 08:00 is one third of a day, and
// plain truncation could show it a millisecond early, as 07:59:59.999.
QTime QTimeOf(DateTime t) { return QTime::fromMSecsSinceStartOfDay(int(std::llround(dt::TimeOf(t) * dt::MSecsPerDay))); }

} // namespace

// Creates the shared controls as children of the dialog but puts them in no layout; the derived
// constructor has to place each one, or it would sit unplaced in the dialog's corner. Cancel is
// wired here because it needs no model, while BtnOk is left to the derived form, which knows the
// model to accept.
TContractFormBase::TContractFormBase(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактор договора"));
    auto combo = [&](const char *name) {
        auto *c = new TzvComboEdit(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto line = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto date = [&](const char *name) {
        auto *d = new DateEdit(this);
        d->setObjectName(QLatin1String(name));
        return d;
    };
    EditOrg = combo("EditOrg");
    EditStorage = combo("EditStorage");
    EditDateDoc = date("EditDateDoc");
    EditPayDeadline = date("EditPayDeadline");
    EditDateStart = date("EditDateStart");
    EditDateEnd = date("EditDateEnd");
    EditNumberDoc = line("EditNumberDoc");
    EditDiscount = line("EditDiscount");
    EditSummary = line("EditSummary");
    EditDaysEnd = line("EditDaysEnd");
    EditID_PUBLIC = line("EditID_PUBLIC");
    EditID_PUBLIC1 = line("EditID_PUBLIC1");
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    EditComments->setMaximumHeight(60);
    EditShetAccounts = new QLineEdit(this);
    EditShetAccounts->setObjectName(QStringLiteral("EditShetAccounts"));
    // The account fields only display text taken from the model. The choice itself is held there
    // as an ID, so typing here could not change it.
    EditShetAccounts->setReadOnly(true);
    EditShetAccountsStorage = new QLineEdit(this);
    EditShetAccountsStorage->setObjectName(QStringLiteral("EditShetAccountsStorage"));
    EditShetAccountsStorage->setReadOnly(true);
    EditMDLP_CONTRACT_TYPE = new QComboBox(this);
    EditMDLP_CONTRACT_TYPE->setObjectName(QStringLiteral("EditMDLP_CONTRACT_TYPE"));
    // The blank first row takes index 0, which stands for "not chosen", so the names start at 1.
    // The model stores this row number directly, so reordering the names would change what
    // existing values mean.
    EditMDLP_CONTRACT_TYPE->addItem(QString());
    EditMDLP_CONTRACT_TYPE->addItems(MDLPContractTypeNames());
    EditMDLP_SOURCE_TYPE = new QComboBox(this);
    EditMDLP_SOURCE_TYPE->setObjectName(QStringLiteral("EditMDLP_SOURCE_TYPE"));
    EditMDLP_SOURCE_TYPE->addItem(QString());
    EditMDLP_SOURCE_TYPE->addItems(MDLPSourceTypeNames());
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the shared fields from the model. For the sum and the number of days a zero is shown as a
// blank field, whereas a discount of zero stays visible, because there blank means that none was
// given.
void TContractFormBase::CommonToControls(const TContractEditorBase &m)
{
    SetComboID(EditOrg, m.IdOrgs);
    EditOrg->setEnabled(m.OrgEnabled);
    SetComboID(EditStorage, m.IdStorage);
    EditDateDoc->SetDate(m.DateDoc);
    EditNumberDoc->setText(m.NumberDoc);
    SetMoneyField(EditDiscount, m.Discount);
    EditSummary->setText(m.Summary.isZero() ? QString() : MoneyText(m.Summary));
    EditPayDeadline->SetDate(m.PayDeadline);
    EditComments->setPlainText(m.Comments);
    EditShetAccounts->setText(m.AccountText);
    EditShetAccountsStorage->setText(m.AccountStorageText);
    EditDateStart->SetDate(m.DateStart);
    EditDateEnd->SetDate(m.DateEnd);
    EditDaysEnd->setText(m.DaysEnd ? QString::number(m.DaysEnd) : QString());
    EditID_PUBLIC->setText(m.IdPublic);
    EditID_PUBLIC1->setText(m.IdPublic1);
    EditMDLP_CONTRACT_TYPE->setCurrentIndex(m.MdlpContractType);
    EditMDLP_SOURCE_TYPE->setCurrentIndex(m.MdlpSourceType);
    // The button follows the model's OkEnabled only at the moments when the form is refilled.
    BtnOk->setEnabled(m.OkEnabled);
}

// Reads the shared fields back, the reverse of CommonToControls. The two account texts are left
// out, since they are derived from IDs that the model already holds.
void TContractFormBase::CommonFromControls(TContractEditorBase &m) const
{
    m.IdOrgs = ComboID(EditOrg);
    m.IdStorage = ComboID(EditStorage);
    m.DateDoc = EditDateDoc->Date();
    m.NumberDoc = EditNumberDoc->text();
    m.Discount = MoneyField(EditDiscount);
    m.Summary = ParseMoney(EditSummary->text());
    m.PayDeadline = EditPayDeadline->Date();
    m.Comments = EditComments->toPlainText();
    m.DateStart = EditDateStart->Date();
    m.DateEnd = EditDateEnd->Date();
    // Text that is not a whole number gives 0, the same as a blank field: "30" is read as 30, but
    // "30 дней" as 0.
    m.DaysEnd = EditDaysEnd->text().trimmed().toInt();
    m.IdPublic = EditID_PUBLIC->text();
    m.IdPublic1 = EditID_PUBLIC1->text();
    // A combo box with no current row reports -1, which is stored as 0, the blank row.
    m.MdlpContractType = qMax(0, EditMDLP_CONTRACT_TYPE->currentIndex());
    m.MdlpSourceType = qMax(0, EditMDLP_SOURCE_TYPE->currentIndex());
}

// Adds a "…" button to both account fields. The caller passes its own full exchange as before and
// after, since only the derived form can copy all its fields. The model is captured by reference
// and must live as long as the buttons do, which holds when it is a member of the form; the two
// functions are copied into the handler.
void TContractFormBase::BindAccountButtons(TContractEditorBase &m, const std::function<void()> &before, const std::function<void()> &after)
{
    auto choose = [&m, before, after](bool storage) {
        // This must run first: it brings the organisation now selected into the model, where the
        // account choice looks for it, and saves the other entries from being overwritten by
        // after.
        before();
        if (storage)
            m.SetIDOrgAccountStorage(ChooseAccount(m.IDOrgAccountStorage(), m.IdStorage, QStringLiteral("Не указан наш склад/внутр.предприятие")));
        else
            m.SetIDOrgAccount(ChooseAccount(m.IDOrgAccount(), m.IdOrgs, QStringLiteral("Не указан контрагент")));
        after();
    };
    for (bool storage : {false, true}) {
        QLineEdit *e = storage ? EditShetAccountsStorage : EditShetAccounts;
        QAction *a = e->addAction(QIcon(), QLineEdit::TrailingPosition);
        a->setText(QStringLiteral("…"));
        connect(a, &QAction::triggered, this, [choose, storage] { choose(storage); });
    }
}

// Accounts are picked within one organisation, so without one the user gets the warning and the
// current account is returned unchanged; the caller can store the result either way.
qint64 TContractFormBase::ChooseAccount(qint64 current, qint64 org, const QString &noOrgWarning)
{
    if (org == 0) {
        CreateHintW(noOrgWarning);
        return current;
    }
    return GetOrgAccount(current, org);
}

// Keeps "nothing entered" apart from zero: a blank or all-space field gives no value, while "0"
// gives an amount of zero. SetMoneyField keeps the same distinction when showing it.
std::optional<Currency> TContractFormBase::MoneyField(QLineEdit *e)
{
    if (e->text().trimmed().isEmpty())
        return std::nullopt;
    return ParseMoney(e->text());
}

void TContractFormBase::SetMoneyField(QLineEdit *e, const std::optional<Currency> &v)
{
    e->setText(v ? MoneyText(*v) : QString());
}

TEditContractOutForm::TEditContractOutForm(QWidget *parent) : TContractFormBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    form->addRow(QStringLiteral("Покупатель/Организация:"), EditOrg);
    EditContractType = new TzvComboEdit(this);
    EditContractType->setObjectName(QStringLiteral("EditContractType"));
    form->addRow(QStringLiteral("тип договора"), EditContractType);
    form->addRow(QStringLiteral("Внутр.предприятие /склад:"), EditStorage);
    auto *number = new QHBoxLayout;
    BtnAddNum = new QPushButton(QStringLiteral("+№"), this);
    BtnAddNum->setObjectName(QStringLiteral("BtnAddNum"));
    BtnAddNum->setToolTip(QStringLiteral("Сгенерировать номер для договора"));
    number->addWidget(EditDateDoc);
    number->addWidget(EditNumberDoc);
    number->addWidget(BtnAddNum);
    form->addRow(QStringLiteral("дата договора / номер договора"), number);
    auto *sums = new QHBoxLayout;
    sums->addWidget(EditDiscount);
    sums->addWidget(EditSummary);
    form->addRow(QStringLiteral("сумма скидки / сумма договора"), sums);
    form->addRow(QStringLiteral("-срок оплаты договора"), EditPayDeadline);
    form->addRow(QStringLiteral("Комментарий:"), EditComments);
    EditManager = new TzvComboEdit(this);
    EditManager->setObjectName(QStringLiteral("EditManager"));
    form->addRow(QStringLiteral("Менеджер:"), EditManager);
    form->addRow(QStringLiteral("Счет контрагента по-умолчанию:"), EditShetAccounts);
    form->addRow(QStringLiteral("Наш счет по-умолчанию:"), EditShetAccountsStorage);
    auto *start = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("="), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Выставить начало действия равным дате договора"));
    start->addWidget(EditDateStart);
    start->addWidget(Button1);
    form->addRow(QStringLiteral("начало действия договора"), start);
    form->addRow(QStringLiteral("окончание действия договора"), EditDateEnd);
    form->addRow(QStringLiteral("срок действия в днях"), EditDaysEnd);
    EditVisitorsCount = new QLineEdit(this);
    EditVisitorsCount->setObjectName(QStringLiteral("EditVisitorsCount"));
    form->addRow(QStringLiteral("- ограничение на количество визитов на срок действия  договора"), EditVisitorsCount);
    auto *times = new QHBoxLayout;
    CheckStartTime = new QCheckBox(this);
    CheckStartTime->setObjectName(QStringLiteral("CheckStartTime"));
    EditStartTime = new QTimeEdit(this);
    EditStartTime->setObjectName(QStringLiteral("EditStartTime"));
    CheckEndTime = new QCheckBox(this);
    CheckEndTime->setObjectName(QStringLiteral("CheckEndTime"));
    EditEndTime = new QTimeEdit(this);
    EditEndTime->setObjectName(QStringLiteral("EditEndTime"));
    // The list type is spelled out because check boxes and time editors are different pointer
    // types, from which a common element type could not be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{CheckStartTime, EditStartTime, CheckEndTime, EditEndTime})
        times->addWidget(w);
    form->addRow(QStringLiteral("почасовая активность"), times);
    form->addRow(QStringLiteral("-идентификатор госконтракта"), EditID_PUBLIC);
    form->addRow(QStringLiteral("-реестр.номер\nконтракта в ЕИС СЗ"), EditID_PUBLIC1);
    form->addRow(QStringLiteral("-МДЛП: тип договора"), EditMDLP_CONTRACT_TYPE);
    form->addRow(QStringLiteral("-МДЛП: тип источника финансирования"), EditMDLP_SOURCE_TYPE);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // FormCreate: the four bound fields and their reactions.
    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"), [this](QObject *) {
        // Refilling the form can fire this reaction too; it must then do nothing, or it would read
        // half-filled fields back into the model.
        if (FSyncing)
            return;
        // Everything typed so far goes into the model before the setter, because the refill below
        // rewrites every field and not just those that depend on the organisation.
        ControlsToModel();
        Model.SetOrg(ComboID(EditOrg));
        ModelToControls();
    });
    BindComboEditToElement(EditContractType, RefElementClass<Tp2RefElementOutOrgsContractTypes>(), QString(), [this](QObject *) {
        if (FSyncing)
            return;
        ControlsToModel();
        Model.SetContractType(ComboID(EditContractType));
        ModelToControls();
    });
    BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    BindComboEditToElement(EditManager, RefElementClass<tp2RefElementManagers>());
    // The date takes the same round trip as the two pickers above, so whatever the model's setter
    // adjusts appears at once.
    connect(EditDateDoc, &QDateEdit::dateChanged, this, [this] {
        if (FSyncing)
            return;
        ControlsToModel();
        Model.SetDateDoc(EditDateDoc->Date());
        ModelToControls();
    });
    connect(EditStartTime, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        // Entering a time switches its limit on, so the user need not tick the box as well.
        // Midnight is excepted: returning to 00:00 leaves the box as it was, and a limit at 00:00
        // has to be ticked by hand.
        if (!FSyncing && t != QTime(0, 0))
            CheckStartTime->setChecked(true);
    });
    connect(EditEndTime, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        if (!FSyncing && t != QTime(0, 0))
            CheckEndTime->setChecked(true);
    });
    connect(BtnAddNum, &QPushButton::clicked, this, [this] {
        Model.AddNumber();
        // Only the number is copied back. A full refill here would overwrite unsaved entries,
        // since the fields were not read into the model first.
        EditNumberDoc->setText(Model.NumberDoc);
    });
    // This changes just the field; the model gets the new start date at the next ControlsToModel.
    connect(Button1, &QPushButton::clicked, this, [this] { EditDateStart->SetDate(EditDateDoc->Date()); });
    BindAccountButtons(Model, [this] { ControlsToModel(); }, [this] { ModelToControls(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        ControlsToModel();
        if (Model.Accept() != 0)
            accept();
    });
    ModelToControls();
}

// Fills the form with FSyncing raised. m refers to the live Model, so a reaction running halfway
// would overwrite values that have not been shown yet.
void TEditContractOutForm::ModelToControls()
{
    FSyncing = true;
    const TContractOutEditor &m = Model;
    CommonToControls(m);
    SetComboID(EditContractType, m.IdContractType);
    SetComboID(EditManager, m.IdManager);
    EditVisitorsCount->setText(m.VisitorsCount ? QString::number(m.VisitorsCount) : QString());
    CheckStartTime->setChecked(m.TimeStartOn);
    // A stored time can be other than midnight while its box is off. Without the guard, setting it
    // here would tick the box that was just cleared.
    EditStartTime->setTime(QTimeOf(m.TimeStart));
    CheckEndTime->setChecked(m.TimeEndOn);
    EditEndTime->setTime(QTimeOf(m.TimeEnd));
    FSyncing = false;
}

// Reads the entire form, shared fields included. It runs before each model setter and before
// Accept, which therefore work on what is on screen.
void TEditContractOutForm::ControlsToModel()
{
    TContractOutEditor &m = Model;
    CommonFromControls(m);
    m.IdContractType = ComboID(EditContractType);
    m.IdManager = ComboID(EditManager);
    m.VisitorsCount = EditVisitorsCount->text().trimmed().toInt();
    m.TimeStartOn = CheckStartTime->isChecked();
    m.TimeStart = TimeOf(EditStartTime->time());
    m.TimeEndOn = CheckEndTime->isChecked();
    m.TimeEnd = TimeOf(EditEndTime->time());
}

qint64 EditContractOut(bool OrgEditable, qint64 OrgID, qint64 ContractID)
{
    TEditContractOutForm f;
    // The preset comes before loading, so an existing contract is loaded over the caller's
    // organisation; with ContractID 0 the preset alone describes the new contract.
    f.Model.Preset(OrgID, OrgEditable);
    if (ContractID != 0)
        f.Model.Load(ContractID);
    f.ModelToControls();
    // "Принять" closes the dialog only after a successful save; a failed check or save keeps it
    // open with what was entered.
    if (f.exec() != QDialog::Accepted)
        return 0;
    // Taken from the model and not from the argument, which is 0 for a new contract. A return of 0
    // above tells the caller that the dialog was cancelled.
    return f.Model.ContractID;
}
