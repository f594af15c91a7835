#include "CheckMarksOutWithdrawalUnit.h"

namespace {

const OutgoingListSpec &withdrawalSpec()
{
    static const std::vector<MarkSendButtonSpec> buttons = {
        {"BtnAcceptInvoice", "Списание док.", "Послать списание по всему документу в МДЛП (552)", "ActionAcceptInvoice",
         "Послать списание по всему документу в МДЛП (552)", "ActionAcceptInvoiceDT",
         "Послать списание по всему документу в МДЛП с указанием даты операции (552)", "ActionAcceptInvoice"},
        {"BtnAccept", "Списание", "Послать списание по выбранной позиции в МДЛП (552)", "ActionAccept",
         "Послать списание по выбранной позиции в МДЛП (552)", "ActionAcceptDT",
         "Послать списание по выбранной позиции в МДЛП с указанием даты операции (552)", "ActionAccept", true},
    };
    static const OutgoingListSpec spec = OutgoingKindSpec(OutgoingMarksKind::Withdrawal, buttons, WithdrawalMarkActions());
    return spec;
}

} // namespace

TCheckMarksOutWithdrawalForm::TCheckMarksOutWithdrawalForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах (списания)"), &withdrawalSpec())
{
}
