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
    static const OutgoingListSpec spec = [] {
        OutgoingListSpec s;
        s.Buttons = &buttons;
        s.Runs = &InternalMarkActions();
        s.HiddenColumns = {"NAME_CONSIGNEE", "SENT_TYPE_NAME", "RECEIVER_MDLP_NOTREG"};
        s.OrgFilter = QStringLiteral("FilterIsInOrgs");
        s.Hyphen = QStringLiteral("- ");
        s.BadOrgsText = QStringLiteral("- неверные типы (или атрибуты) контрагентов");
        s.PrintGroup = QStringLiteral("МаркиРасходыПеребросы");
        s.PrintFilters = {"VarFilterIsMarking", "FilterMarksGroups"};
        s.Query = OutgoingKindPieces(OutgoingMarksKind::Internal);
        return s;
    }();
    return spec;
}

} // namespace

TCheckMarksOutInternalForm::TCheckMarksOutInternalForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах (перебросы)"), &internalSpec())
{
}
