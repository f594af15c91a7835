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
    static const OutgoingListSpec spec = [] {
        OutgoingListSpec s;
        s.Buttons = &buttons;
        s.Runs = &WithdrawalWOKKTMarkActions();
        s.HiddenColumns = {"NAME_CONSIGNEE", "SENT_TYPE_NAME", "RECEIVER_MDLP_NOTREG", "RECEIVER_STORAGE_ID", "RECEIVER_ID"};
        s.OrgFilter = QStringLiteral("FilterIsInOrgs");
        s.Hyphen = QStringLiteral("-");
        s.BadOrgsText = QStringLiteral("-неверные типы (или атрибуты) контрагентов");
        s.PrintGroup = QStringLiteral("МаркиРасходыСписания");
        s.PrintFilters = {"VarFilterIOStatus", "VarFilterIsMarking"};
        s.Query = OutgoingKindPieces(OutgoingMarksKind::WithdrawalWOKKT);
        s.SSCCDisabled = true;
        s.Titles = {{"IO_LAST_DOCUMENT_ID", "Последний документ|ID Документа"}, {"IO_LAST_DOCUMENT_DT", "Последний документ|Дата/вр. Документа"}};
        return s;
    }();
    return spec;
}

} // namespace

TCheckMarksOutWithdrawalWOKKTForm::TCheckMarksOutWithdrawalWOKKTForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах, отличных от кассового чека"), &woKKTSpec())
{
}
