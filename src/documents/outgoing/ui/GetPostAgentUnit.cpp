/*
 * Asks for the supplier, receiver, reason and consignee in a modal dialog whose combo edits are
 * bound to reference elements; ids go in and out through those elements, not through the widgets.
 * GetPostAgent fills them from its arguments, runs the dialog until CheckPostAgentReason has no
 * objection, and writes the arguments back after that, so a cancel leaves them as they were. The
 * tick for keeping the reason is stored when the form is destroyed, the reason itself on
 * acceptance.
 */
#include "GetPostAgentUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocFormTools.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

std::function<bool(TGetPostAgentForm &)> GetPostAgentRunner;

namespace postagent {

const char kSection[] = "TGetPostAgentForm";

} // namespace postagent

TGetPostAgentForm::TGetPostAgentForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetPostAgentForm"));
    setWindowTitle(QStringLiteral("Укажите контрагентов:"));
    auto *form = new QFormLayout(this);
    // Builds one row and hands the edit back through the reference. The label pointer is passed
    // for the consignee alone, which is why the fixed object name inside the branch fits.
    auto edit = [this, form](TzvComboEdit *&e, const char *name, const QString &caption, QLabel **label = nullptr) {
        e = new TzvComboEdit(this);
        e->setObjectName(QLatin1String(name));
        auto *l = new QLabel(caption, this);
        if (label) {
            *label = l;
            l->setObjectName(QStringLiteral("LabKomu2"));
        }
        form->addRow(l, e);
    };
    edit(EditKto, "EditKto", QStringLiteral("- от кого"));
    edit(EditKomu, "EditKomu", QStringLiteral("-кому"));
    edit(EditOsn, "EditOsn", QStringLiteral("-основание"));
    edit(EditKomu2, "EditKomu2", QStringLiteral("-грузопо-\nлучатель"), &LabKomu2);
    FKto = BindComboEditToElement(EditKto, RefElementClass<tp2RefElementOrgs>());
    FKomu = BindComboEditToElement(EditKomu, RefElementClass<tp2RefElementOrgs>());
    FOsn = BindComboEditToElement(EditOsn, RefElementClass<tp2RefElementDocReasons>());
    FKomu2 = BindComboEditToElement(EditKomu2, RefElementClass<tp2RefElementOrgs>());
    CheckFixDocReason = new QCheckBox(this);
    CheckFixDocReason->setObjectName(QStringLiteral("CheckFixDocReason"));
    CheckFixDocReason->setToolTip(QStringLiteral("Зафиксировать основание для следующих сеансов"));
    form->addRow(CheckFixDocReason);
    form->addRow(docform::AddAcceptButtons(this, QStringLiteral("Отмена")));
    TAppIniFile *ini = GetAppIniFile();
    CheckFixDocReason->setChecked(
        ini->ReadBool(QLatin1String(postagent::kSection), QStringLiteral("CheckFixDocReason"), false));
    // The stored reason is preselected only while the tick is on. Missing or unreadable text
    // converts to 0, and 0 leaves the field unset.
    if (CheckFixDocReason->isChecked()) {
        const qint64 reason =
            ini->ReadString(QLatin1String(postagent::kSection), QStringLiteral("docreason"), QStringLiteral("0")).toLongLong();
        if (reason)
            FOsn->SetIDInt(reason);
    }
}

TGetPostAgentForm::~TGetPostAgentForm()
{
    // Runs after a cancel too, so the tick is remembered either way. The check box still exists
    // here, because child widgets are deleted after this body.
    GetAppIniFile()->WriteBool(QLatin1String(postagent::kSection), QStringLiteral("CheckFixDocReason"),
                               CheckFixDocReason->isChecked());
}

QString CheckPostAgentReason(qint64 Osn, bool AllowNoReason, bool ForbidTransferReason)
{
    if (!AllowNoReason && Osn == 0)
        return QStringLiteral("Необходимо указать основание в накладной");
    if (ForbidTransferReason && Osn != 0 && DM()->RefLookups().Reasons.IsTransfer(Osn))
        return QStringLiteral("Нельзя выбирать внутренние перемещения");
    return QString();
}

bool GetPostAgent(qint64 &Kto, qint64 &Komu, qint64 &Osn, bool AllowNoReason, bool ForbidTransferReason,
                  bool DisableConsignee)
{
    TGetPostAgentForm f;
    f.FKto->SetIDInt(Kto);
    f.FKomu->SetIDInt(Komu);
    // A zero reason must not wipe the one the constructor may have restored; a nonzero one
    // replaces it.
    if (Osn)
        f.FOsn->SetIDInt(Osn);
    if (DisableConsignee) {
        f.EditKomu2->setEnabled(false);
        f.LabKomu2->setEnabled(false);
    }
    // The form is created outside the loop, so the user's other choices survive a refused reason.
    for (;;) {
        const bool ok = GetPostAgentRunner ? GetPostAgentRunner(f) : f.exec() == QDialog::Accepted;
        if (!ok)
            return false;
        const QString refusal = CheckPostAgentReason(f.FOsn->IDInt(), AllowNoReason, ForbidTransferReason);
        if (refusal.isEmpty())
            break;
        CreateHintW(refusal);
    }
    Kto = f.FKto->IDInt();
    Komu = f.FKomu->IDInt();
    Osn = f.FOsn->IDInt();
    // With AllowNoReason this can store "0", which the constructor reads as no reason to restore.
    if (f.CheckFixDocReason->isChecked())
        GetAppIniFile()->WriteString(QLatin1String(postagent::kSection), QStringLiteral("docreason"), QString::number(Osn));
    return true;
}
