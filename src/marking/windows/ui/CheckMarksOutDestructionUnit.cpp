/*
 * Sets up the list for goods handed over for destruction by giving the outgoing marks window its
 * own buttons, actions and document kind. All behaviour stays in the base class.
 */
#include "CheckMarksOutDestructionUnit.h"

namespace {

// Built on the first call and kept for the whole run. The base constructor receives its address
// before any member of the window exists, so it could not be a member.
const OutgoingListSpec &destructionSpec()
{
    static const std::vector<MarkSendButtonSpec> buttons = {
        {"BtnAcceptInvoice", "Передача", "Передать на уничтожение марки  по всему документу в МДЛП (541)", "ActionAcceptInvoice",
         "Послать переброс по всему документу в МДЛП (541)", "ActionAcceptInvoiceDT",
         "Послать переброс по всему документу в МДЛП с указанием даты операции (541)", "ActionAcceptInvoice"},
        {"BtnAccept", "Передача 1", "Передать на уничтожение по выбранной позиции в МДЛП (541)", "ActionAccept",
         "Послать переброс по выбранной позиции в МДЛП (541)", "ActionAcceptDT",
         "Послать переброс по выбранной позиции в МДЛП с указанием даты операции (541)", "ActionAccept", true},
    };
    static const OutgoingListSpec spec = OutgoingKindSpec(OutgoingMarksKind::Destruction, buttons, DestructionMarkActions());
    return spec;
}

} // namespace

TCheckMarksOutDestructionForm::TCheckMarksOutDestructionForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах для уничтожения"), &destructionSpec())
{
}
