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
    static const OutgoingListSpec spec = [] {
        OutgoingListSpec s;
        s.Buttons = &buttons;
        s.Runs = &WithdrawalMarkActions();
        s.HiddenColumns = {"NAME_CONSIGNEE", "SENT_TYPE_NAME", "RECEIVER_MDLP_NOTREG", "RECEIVER_STORAGE_ID", "RECEIVER_ID"};
        s.OrgFilter = QStringLiteral("FilterIsInOrgs");
        s.Hyphen = QStringLiteral("-");
        s.BadOrgsText = QStringLiteral("-неверные типы (или атрибуты) контрагентов");
        s.PrintGroup = QStringLiteral("МаркиРасходыСписания");
        s.PrintFilters = {"VarFilterIOStatus", "VarFilterIsMarking"};
        s.Query = OutgoingKindPieces(OutgoingMarksKind::Withdrawal);
        s.ExtraColumns = {{"MDLP_WITHDRAWAL_TYPE", "МДЛП - тип списания|Код"}, {"MDLP_WITHDRAWAL_TYPENAME", "МДЛП - тип списания|Наименование"}};
        s.InitialIsMarking = 1;
        s.Titles = {{"IO_LAST_DOCUMENT_ID", "Последний документ|ID Документа"}, {"IO_LAST_DOCUMENT_DT", "Последний документ|Дата/вр. Документа"}};
        return s;
    }();
    return spec;
}

} // namespace

TCheckMarksOutWithdrawalForm::TCheckMarksOutWithdrawalForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах (списания)"), &withdrawalSpec())
{
}
