/*
 * Lets the user create or edit one job in a modal dialog and saves it through the job editor.
 * Start, duration and end depend on each other: a new start or duration moves the end, and a new
 * end changes the duration. The choice of a service, template or client goes to the editor, which
 * works out the dependent values that are then shown again. One flag, FSetting, is raised while
 * code fills the controls, so that these reactions do not answer each other. For a new job, the
 * participant's details are edited in the participant dialog and held in the editor until saving.
 */
#include "EditServiceJobJournalUnit.h"

#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateEdit.h"
#include "EditServiceJobJournalClientUnit.h"
#include "Exceptions.h"
#include "RefCardForm.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"
#include "p2RefElementOrgsUnit.h"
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
#include <QSpinBox>

#include <cmath>

namespace {

// Empty text or text that is not a whole number gives no value rather than 0: " 12 " becomes 12,
// "12a" becomes unset.
std::optional<int> SjCountText(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Times are compared as whole minutes, 10:00 being 600, because two day fractions for the same
// minute may differ in their last bits. A value that rounds up to 1440 counts as 0.
int SjMinutes(DateTime t) { return int(std::lround(dt::TimeOf(t) * 1440.0)) % 1440; }

} // namespace

TEditServiceJobJournalForm::TEditServiceJobJournalForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Услуга:"));
    auto *f = new QFormLayout(this);
    auto combo = [&](TzvComboEdit *&e, const char *name) {
        e = new TzvComboEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    f->addRow(QStringLiteral("Наименование:"), combo(EditServiceJob, "EditServiceJob"));
    EditDate_Doc = new DateEdit(this);
    EditDate_Doc->setObjectName(QStringLiteral("EditDate_Doc"));
    f->addRow(QStringLiteral("дата"), EditDate_Doc);
    AddSjTimesRow(f, this, QStringLiteral("время"), StartTime, EndTime);
    EditDuration = new QSpinBox(this);
    EditDuration->setObjectName(QStringLiteral("EditDuration"));
    // Qt shows the special text in place of the minimum, so a duration of 0 looks blank. The upper
    // limit is one day, 24 * 60 = 1440 minutes.
    EditDuration->setRange(0, 1440);
    EditDuration->setSpecialValueText(QStringLiteral(" "));
    f->addRow(QStringLiteral("продолжительность в минутах"), EditDuration);
    f->addRow(QStringLiteral("Исполнитель:"), combo(EditPerformer, "EditPerformer"));
    EditClientsCount = new QLineEdit(this);
    EditClientsCount->setObjectName(QStringLiteral("EditClientsCount"));
    f->addRow(QStringLiteral("заявленное количество клиентов"), EditClientsCount);
    EditFixedClientsCount = new QLineEdit(this);
    EditFixedClientsCount->setObjectName(QStringLiteral("EditFixedClientsCount"));
    f->addRow(QStringLiteral("итоговое фиксированное количество клиентов"), EditFixedClientsCount);
    f->addRow(QStringLiteral("Внутр.предприятие /склад:"), combo(EditStorage, "EditStorage"));
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    EditComments->setMaximumHeight(70);
    f->addRow(QStringLiteral("Информация:"), EditComments);
    LabOrg = new QLabel(QStringLiteral("Добавить автоматически одного участника:"), this);
    LabOrg->setObjectName(QStringLiteral("LabOrg"));
    auto *org = new QHBoxLayout;
    org->addWidget(combo(EditOrg, "EditOrg"), 1);
    BtnOrgAdv = new QPushButton(QStringLiteral("Доп-но"), this);
    BtnOrgAdv->setObjectName(QStringLiteral("BtnOrgAdv"));
    org->addWidget(BtnOrgAdv);
    f->addRow(LabOrg, org);
    auto *buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    f->addRow(buttons);
    // The date can be edited while the dialog is open, so it is checked at this point too. A
    // refusal keeps the dialog open with its input.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (DM()->RefLookups().Reasons.CheckMinDateDocsEdit(EditDate_Doc->Date(), true))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnOrgAdv, &QPushButton::clicked, this, [this] { BtnOrgAdvClick(); });
    connect(StartTime, &TSjTimeEdit::TimeChanged, this, [this] { startChanged(); });
    connect(EndTime, &TSjTimeEdit::TimeChanged, this, [this] { endChanged(); });
    connect(EditDuration, &QSpinBox::valueChanged, this, [this] { durationChanged(); });
    try {
        // The first callback answers a change of the service, the second a change of its template,
        // which is held as the detail ID of the same combo.
        FService = BindComboEditToElement(
            EditServiceJob, RefElementClass<tp2RefElementServiceJobs>(), QString(), [this](QObject *) { serviceChosen(); },
            [this](QObject *) { templateChosen(); });
        BindComboEditToElement(EditPerformer, RefElementClass<tp2RefElementPerformers>());
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>(), QString(), [this](QObject *) {
            if (FSetting)
                return;
            Editor.ClientChosen(BoundID(EditOrg));
            // When the job holds no template after the client is chosen, the one still shown in
            // the service combo is cleared. FSetting keeps templateChosen from taking that as a
            // choice of the user.
            if (Editor.Job.TmplID == 0 && FService && FService->IDIntDetail() != 0) {
                FSetting = true;
                FService->SetIDIntDetail(0);
                FSetting = false;
            }
        });
    } catch (const Exception &e) {
        // A failed binding skips the ones after it and can leave FService null, which is why the
        // other methods test it.
        CreateHintE(e.message());
    }
    // The current time is rounded to the minute, 14:05:40 giving 14:06. The signals are connected
    // by now, so startChanged reacts to this and fills the end as well.
    StartTime->Set(true, dt::TimeOf(dt::Now()));
}

void TEditServiceJobJournalForm::ValuesToControls()
{
    const TServiceJobValues j = Editor.Job;
    // Raised over the whole block: otherwise setting the start would recompute the end from the
    // old duration, and setting the combos would run the choice handlers on half-filled controls.
    FSetting = true;
    SetBoundID(EditServiceJob, j.ServiceJobID);
    if (FService)
        FService->SetIDIntDetail(j.TmplID);
    SetBoundID(EditPerformer, j.PerformerID);
    SetBoundID(EditStorage, j.StorageID);
    SetBoundID(EditOrg, Editor.Client.OrgID);
    EditDate_Doc->SetDate(j.DateDoc);
    // A new job without a start of its own keeps the current time put in by the constructor. A
    // saved job shows its stored state, even when it has no start.
    if (Editor.ID != 0 || j.HasStart)
        StartTime->Set(j.HasStart, j.Start);
    EndTime->Set(j.HasEnd, j.End);
    // The duration is not a stored field here; it is derived from the two times and is 0, shown
    // blank, when either is missing.
    EditDuration->setValue(j.HasStart && j.HasEnd ? TServiceJobEditor::MinutesBetween(j.Start, j.End) : 0);
    EditComments->setPlainText(j.Info);
    EditClientsCount->setText(j.ClientsCount ? QString::number(*j.ClientsCount) : QString());
    EditFixedClientsCount->setText(j.FixedClientsCount ? QString::number(*j.FixedClientsCount) : QString());
    FSetting = false;
}

void TEditServiceJobJournalForm::ControlsToValues()
{
    TServiceJobValues &j = Editor.Job;
    j.ServiceJobID = BoundID(EditServiceJob);
    j.PerformerID = BoundID(EditPerformer);
    j.StorageID = BoundID(EditStorage);
    j.DateDoc = EditDate_Doc->Date();
    j.HasStart = StartTime->Has();
    j.Start = StartTime->Time();
    j.HasEnd = EndTime->Has();
    j.End = EndTime->Time();
    j.Info = EditComments->toPlainText();
    j.ClientsCount = SjCountText(EditClientsCount);
    j.FixedClientsCount = SjCountText(EditFixedClientsCount);
    // The combo is disabled for a saved job and for a client fixed by the caller; the client in
    // the editor is then left alone. The template is not read in this method either, as the editor
    // keeps it.
    if (EditOrg->isEnabled())
        Editor.Client.OrgID = BoundID(EditOrg);
}

void TEditServiceJobJournalForm::serviceChosen()
{
    if (FSetting)
        return;
    Editor.ServiceChosen(BoundID(EditServiceJob));
    // A service that yields no performer leaves the one already shown.
    if (Editor.Job.PerformerID != 0)
        SetBoundID(EditPerformer, Editor.Job.PerformerID);
}

// A template fills in a new job whose client can still be chosen; in other cases the choice
// changes nothing here.
void TEditServiceJobJournalForm::templateChosen()
{
    if (FSetting || Editor.ID != 0 || !EditOrg->isEnabled() || !FService)
        return;
    // The editor must first get what is in the controls, since the lines below write its values
    // back over them and would lose unsaved input.
    ControlsToValues();
    int duration = EditDuration->value();
    Editor.TemplateChosen(FService->IDIntDetail(), duration);
    FSetting = true;
    SetBoundID(EditPerformer, Editor.Job.PerformerID);
    StartTime->Set(Editor.Job.HasStart, Editor.Job.Start);
    EndTime->Set(Editor.Job.HasEnd, Editor.Job.End);
    EditDuration->setValue(duration);
    SetBoundID(EditOrg, Editor.Client.OrgID);
    FSetting = false;
}

void TEditServiceJobJournalForm::startChanged()
{
    // A start of 00:00 is treated as not set, so it does not drive the end.
    if (FSetting || SjMinutes(StartTime->Time()) == 0)
        return;
    const DateTime end = TServiceJobEditor::EndOf(StartTime->Time(), EditDuration->value());
    // The end is written just when its minute differs, and under FSetting, so endChanged does not
    // answer by changing the duration again.
    if (SjMinutes(end) != SjMinutes(EndTime->Time())) {
        FSetting = true;
        EndTime->Set(true, end);
        FSetting = false;
    }
}

// The start stays fixed and the end moves, the same calculation as for a new start.
void TEditServiceJobJournalForm::durationChanged() { startChanged(); }

// The reverse of startChanged: the start stays and the duration is recomputed. If the end already
// matches start and duration, nothing is written.
void TEditServiceJobJournalForm::endChanged()
{
    if (FSetting || SjMinutes(StartTime->Time()) == 0)
        return;
    const DateTime end = TServiceJobEditor::EndOf(StartTime->Time(), EditDuration->value());
    if (SjMinutes(end) != SjMinutes(EndTime->Time())) {
        FSetting = true;
        EditDuration->setValue(TServiceJobEditor::MinutesBetween(StartTime->Time(), EndTime->Time()));
        FSetting = false;
    }
}

void TEditServiceJobJournalForm::BtnOrgAdvClick()
{
    ControlsToValues();
    TEditServiceJobJournalClientForm dlg(this);
    dlg.Editor.Values = Editor.Client;
    // ControlsToValues skips a disabled client combo, so the client is taken from the combo itself
    // here.
    dlg.Editor.Values.OrgID = BoundID(EditOrg);
    dlg.SetID_SERVICE_JOBS(Editor.Job.ServiceJobID);
    dlg.ValuesToControls();
    if (dlg.exec() != QDialog::Accepted)
        return;
    dlg.ControlsToValues();
    const std::optional<Currency> sum = dlg.Editor.Values.Summary;
    Editor.Client = dlg.Editor.Values;
    // The values already come from the participant dialog, so the client combo is updated without
    // running its callback, which would call ClientChosen on them.
    FSetting = true;
    SetBoundID(EditOrg, Editor.Client.OrgID);
    FSetting = false;
    // Done without FSetting on purpose, so serviceChosen can pass the new service to the editor.
    if (dlg.ID_SERVICE_JOBS() != 0 && dlg.ID_SERVICE_JOBS() != BoundID(EditServiceJob))
        SetBoundID(EditServiceJob, dlg.ID_SERVICE_JOBS());
    // The sum accepted in the participant dialog has priority, so it is put back after the service
    // change above.
    Editor.Client.Summary = sum;
}

qint64 EditServiceJobJournal(qint64 ID, qint64 ServiceJobID, qint64 ClientID, qint64 ContractID, qint64 SpecSJID, qint64 PerformerID)
{
    TEditServiceJobJournalForm dlg;
    if (ID != 0) {
        dlg.Editor.Load(ID);
        dlg.ValuesToControls();
        dlg.BtnOk->setEnabled(DM()->RefLookups().Reasons.CheckMinDateDocsEdit(dlg.Editor.Job.DateDoc, true));
        // A saved job opened for a given client keeps its service locked, and its participant
        // controls are disabled in either case.
        dlg.EditServiceJob->setEnabled(ClientID == 0);
        for (QWidget *w : std::initializer_list<QWidget *>{dlg.EditOrg, dlg.LabOrg, dlg.BtnOrgAdv})
            w->setEnabled(false);
    } else {
        dlg.Editor.New(dt::Date(), ServiceJobID, ClientID, ContractID, SpecSJID, PerformerID);
        dlg.ValuesToControls();
        // Disabled after filling; a client passed by the caller cannot be replaced in the combo.
        dlg.EditOrg->setEnabled(ClientID == 0);
    }
    // A warning or a failed save shows the same dialog again with its input; cancel returns 0.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return 0;
        dlg.ControlsToValues();
        const QString warning = dlg.Editor.Check();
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
