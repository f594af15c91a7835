/*
 * Lets the user edit one participant of a job in a modal dialog, and supplies the
 * time-with-checkbox widget that the job dialog uses too. Values go from the editor into the
 * controls before the dialog is shown and return to the editor once it is accepted, where they are
 * checked and saved. The contract and its service row have no input control, so their setters
 * write straight to the editor and show a text in a label. A flag tells a client set by code from
 * one picked by the user.
 */
#include "EditServiceJobJournalClientUnit.h"

#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "RefCardForm.h"
#include "SelectContractOutUnit.h"
#include "p2RefElementClubMansUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <cmath>

TSjTimeEdit::TSjTimeEdit(QWidget *parent, const char *checkName, const char *editName) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Check = new QCheckBox(this);
    Check->setObjectName(QString::fromLatin1(checkName));
    Edit = new QTimeEdit(this);
    Edit->setObjectName(QString::fromLatin1(editName));
    Edit->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(Check);
    l->addWidget(Edit, 1);
    // A time other than 00:00 ticks the box, while going back to 00:00 leaves it as it is. The box
    // is ticked before TimeChanged goes out, so a listener that asks Has() sees the new state.
    connect(Edit, &QTimeEdit::timeChanged, this, [this](QTime t) {
        if (t != QTime(0, 0))
            Check->setChecked(true);
        emit TimeChanged();
    });
}

bool TSjTimeEdit::Has() const { return Check->isChecked(); }

// The fraction of a day in whole minutes, whatever the box says: 09:30 is 570 minutes, 570 / 1440
// = 0.3958. Has() tells whether the time counts.
DateTime TSjTimeEdit::Time() const
{
    const QTime t = Edit->time();
    return (t.hour() * 60 + t.minute()) / 1440.0;
}

void TSjTimeEdit::SetTime(DateTime time)
{
    // Rounding removes the error of the binary fraction, and the remainder keeps the hour within
    // 0..23: 23:59:40 rounds to 1440 minutes, which would give the invalid hour 24, and becomes
    // 00:00.
    const int m = int(std::lround(dt::TimeOf(time) * 1440.0)) % 1440;
    Edit->setTime(QTime(m / 60, m % 60));
}

void TSjTimeEdit::Set(bool has, DateTime time)
{
    // The time goes first because changing it may tick the box; setting the box last gives has the
    // final word. This also lets a real 00:00 be shown as ticked, which the time alone would not
    // do.
    SetTime(has ? time : 0);
    Check->setChecked(has);
}

// Start and End are references to the caller's pointers, so the form's own fields are filled here
// and can be used right after the call. Both widgets belong to Owner.
void AddSjTimesRow(QFormLayout *Form, QWidget *Owner, const QString &Caption, TSjTimeEdit *&Start, TSjTimeEdit *&End)
{
    auto *times = new QHBoxLayout;
    Start = new TSjTimeEdit(Owner, "CheckStartTime", "EditStartTime");
    End = new TSjTimeEdit(Owner, "CheckEndTime", "EditEndTime");
    times->addWidget(Start);
    times->addWidget(new QLabel(QStringLiteral("..."), Owner));
    times->addWidget(End);
    Form->addRow(Caption, times);
}

TEditServiceJobJournalClientForm::TEditServiceJobJournalClientForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Участник:"));
    auto *f = new QFormLayout(this);
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    f->addRow(QStringLiteral("Наименование (ФИО):"), EditOrg);
    AddSjTimesRow(f, this, QStringLiteral("прибытие/убытие"), StartTime, EndTime);
    EditSummary = new QLineEdit(this);
    EditSummary->setObjectName(QStringLiteral("EditSummary"));
    f->addRow(QStringLiteral("стоимость"), EditSummary);
    EditPayDeadline = new DateEdit(this);
    EditPayDeadline->setObjectName(QStringLiteral("EditPayDeadline"));
    f->addRow(QStringLiteral("срок оплаты"), EditPayDeadline);
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    EditComments->setMaximumHeight(70);
    f->addRow(QStringLiteral("Комментарий:"), EditComments);
    auto *contract = new QHBoxLayout;
    auto *labels = new QVBoxLayout;
    LabDogovor = new QLabel(this);
    LabDogovor->setObjectName(QStringLiteral("LabDogovor"));
    LabSpec = new QLabel(this);
    LabSpec->setObjectName(QStringLiteral("LabSpec"));
    labels->addWidget(LabDogovor);
    labels->addWidget(LabSpec);
    contract->addLayout(labels, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("..."), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Выбрать договор и/или спецификацию"));
    contract->addWidget(SpeedButton1);
    f->addRow(QStringLiteral("По договору:"), contract);
    auto *buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    f->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    try {
        // A contract and service row belong to the client they were picked for, so a new choice by
        // the user resets both to 0. Code that sets the client raises FSetting first, otherwise
        // merely filling the dialog would run this reset.
        FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>(), QString(), [this](QObject *) {
            if (FSetting)
                return;
            Editor.ClientChosen(ID_ORG());
            SetID_CONTRACT(0);
            SetID_SPEC_SJ(0);
        });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

qint64 TEditServiceJobJournalClientForm::ID_ORG() const { return BoundID(EditOrg); }

// Sets the client from code. The editor is told directly because FSetting holds off the combo's
// callback. Both labels end up empty, so a contract or service row has to be set after this call.
void TEditServiceJobJournalClientForm::SetID_ORG(qint64 Value)
{
    Editor.ClientChosen(Value);
    FSetting = true;
    SetBoundID(EditOrg, Value);
    FSetting = false;
    LabDogovor->clear();
    LabSpec->clear();
}

void TEditServiceJobJournalClientForm::SetID_CONTRACT(qint64 Value)
{
    Editor.Values.ContractID = Value;
    LabDogovor->setText(TServiceJobClientEditor::ContractText(Value));
}

void TEditServiceJobJournalClientForm::SetID_SPEC_SJ(qint64 Value)
{
    Editor.Values.SpecSJID = Value;
    LabSpec->setText(TServiceJobClientEditor::SpecText(Value));
}

void TEditServiceJobJournalClientForm::ValuesToControls()
{
    // A copy is used and written back below, so changes made to Editor.Values while the controls
    // are being filled do not survive. The contract setters run last because they write to the
    // restored values.
    const TServiceJobClientValues v = Editor.Values;
    FSetting = true;
    SetBoundID(EditOrg, v.OrgID);
    FSetting = false;
    StartTime->Set(v.HasStart, v.Start);
    EndTime->Set(v.HasEnd, v.End);
    // An unset sum shows an empty field, unlike a zero sum, which shows a number. ControlsToValues
    // keeps the difference by turning empty text back into an unset Summary.
    EditSummary->setText(v.Summary ? FormatFloat(QStringLiteral("0.00"), v.Summary->toDouble()) : QString());
    EditPayDeadline->SetDate(v.PayDeadline);
    EditComments->setPlainText(v.Info);
    Editor.Values = v;
    SetID_CONTRACT(v.ContractID);
    SetID_SPEC_SJ(v.SpecSJID);
}

void TEditServiceJobJournalClientForm::ControlsToValues()
{
    // A reference, so fields without a control of their own, such as ContractID and SpecSJID, keep
    // what they hold.
    TServiceJobClientValues &v = Editor.Values;
    v.OrgID = ID_ORG();
    v.HasStart = StartTime->Has();
    v.Start = StartTime->Time();
    v.HasEnd = EndTime->Has();
    v.End = EndTime->Time();
    const QString sum = EditSummary->text().trimmed();
    if (sum.isEmpty())
        v.Summary.reset();
    else
        v.Summary = StrToCurr(sum);
    v.PayDeadline = EditPayDeadline->Date();
    v.Info = EditComments->toPlainText();
}

void TEditServiceJobJournalClientForm::SpeedButton1Click()
{
    // The picker works on local copies, so cancelling it leaves the form as it was. Afterwards
    // each copy is compared with the current ID and just the changed ones are applied.
    qint64 contract = ID_CONTRACT(), spec = ID_SPEC_SJ(), org = ID_ORG();
    Currency price;
    if (!SelectContractOut(contract, spec, org, ID_SERVICE_JOBS(), price))
        return;
    // The client comes before the contract and the row, since SetID_ORG empties the labels that
    // the next two setters fill.
    if (org != ID_ORG())
        SetID_ORG(org);
    if (contract != ID_CONTRACT())
        SetID_CONTRACT(contract);
    if (spec != ID_SPEC_SJ()) {
        SetID_SPEC_SJ(spec);
        // With no service known yet, it is taken from the row just picked; a service that is
        // already set is kept. A null or empty result leaves it at 0.
        if (ID_SERVICE_JOBS() == 0 && spec != 0) {
            const Variant s = DM()->QueryValue(QStringLiteral("select id_service_jobs from out_orgs_spec_sj where id =:id"), {Variant(spec)});
            SetID_SERVICE_JOBS(s.isNullOrEmpty() ? 0 : s.toInt64());
        }
    }
    // A zero price leaves the sum in the field untouched.
    if (price != Currency())
        EditSummary->setText(FormatFloat(QStringLiteral("0.00"), price.toDouble()));
}

qint64 EditServiceJobJournalClient(qint64 ID, qint64 JobID, qint64 ClientID, Currency Price, DateTime Date)
{
    TEditServiceJobJournalClientForm dlg;
    if (ID != 0)
        dlg.Editor.Load(ID);
    else
        dlg.Editor.New(JobID, ClientID, Price, Date);
    dlg.ValuesToControls();
    // A JobDate of 0 means there is no date to test, so the check is skipped and the button stays
    // enabled.
    dlg.BtnOk->setEnabled(dlg.Editor.JobDate == 0 || DM()->RefLookups().Reasons.CheckMinDateDocsEdit(dlg.Editor.JobDate, true));
    // The same dialog object is shown again after a warning or a failed save, so the user's input
    // is kept. The loop ends on cancel with 0 or on a successful Save with its result.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return 0;
        dlg.ControlsToValues();
        const QString warning = dlg.Editor.Check(dlg.EditOrg->text());
        if (!warning.isEmpty()) {
            CreateHintW(warning);
            continue;
        }
        try {
            return dlg.Editor.Save();
        } catch (const std::exception &e) {
            CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
        }
    }
}
