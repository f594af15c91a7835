#include "CheckMarksOutWithdrawalWOKKTUnit.h"

namespace {

const OutgoingListSpec &woKKTSpec()
{
    static const std::vector<MarkSendButtonSpec> buttons = {
        {"BtnAcceptInvoice", "Отправка док.", "Послать данные в МДЛП по всему документу в МДЛП (512)", "ActionAcceptInvoice",
         "Послать данные по всей накладной в МДЛП (512)", "ActionAcceptInvoiceDT",
         "Послать данные по всей накладной в МДЛП с указанием даты операции (512)", "ActionAcceptInvoice"},
        {"BtnAccept", "Отправка", "Послать документ по выбранной позиции в МДЛП (512)", "ActionAccept",
         "Послать данные по выбранной позиции в МДЛП (512)", "ActionAcceptDT",
         "Послать данные по выбранной позиции в МДЛП с указанием даты операции (512)", "ActionAccept", true},
    };
    static const OutgoingListSpec spec = OutgoingKindSpec(OutgoingMarksKind::WithdrawalWOKKT, buttons, WithdrawalWOKKTMarkActions());
    return spec;
}

} // namespace

TCheckMarksOutWithdrawalWOKKTForm::TCheckMarksOutWithdrawalWOKKTForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах, отличных от кассового чека"), &woKKTSpec())
{
}
