/*
 * Supplies the outgoing marks window with a spec for transfers: two sending commands, for the
 * whole document or the chosen position, over the shared list's behaviour.
 */
#include "CheckMarksOutInternalUnit.h"

namespace {

const OutgoingListSpec &internalSpec()
{
    static const std::vector<MarkSendButtonSpec> buttons = {
        {"BtnAcceptInvoice", "Переброс док.", "Послать переброс по всему документу в МДЛП (431)", "ActionAcceptInvoice",
         "Послать переброс по всему документу в МДЛП (431)", "ActionAcceptInvoiceDT",
         "Послать переброс по всему документу в МДЛП с указанием даты операции (431)", "ActionAcceptInvoice"},
        {"BtnAccept", "Переброс", "Послать переброс по выбранной позиции в МДЛП (431)", "ActionAccept",
         "Послать переброс по выбранной позиции в МДЛП (431)", "ActionAcceptDT",
         "Послать переброс по выбранной позиции в МДЛП с указанием даты операции (431)", "ActionAccept", true},
    };
    // The spec keeps the address of buttons, and the window keeps the address of the spec, so both
    // are static and are shared by every window of this class.
    static const OutgoingListSpec spec = OutgoingKindSpec(OutgoingMarksKind::Internal, buttons, InternalMarkActions());
    return spec;
}

} // namespace

TCheckMarksOutInternalForm::TCheckMarksOutInternalForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах (перебросы)"), &internalSpec())
{
}
