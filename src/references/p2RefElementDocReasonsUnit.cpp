#include "p2RefElementDocReasonsUnit.h"

#include "MDLPCodeTexts.h"

namespace {

TCardField field(const char *column, const char *control, TCardKind kind, int listCount = 0, bool length = false)
{
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), kind, listCount, nullptr, length};
}
TCardField codes(const char *column, const char *control, const TMDLPCodeTable &table)
{
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), TCardKind::MDLPCode, 0, &table, false};
}

} // namespace

const QStringList &DocReasonInvoiceTypeNames()
{
    static const QStringList names{QStringLiteral("Стандартный документ"), QStringLiteral("Переброс"), QStringLiteral("Возврат"),
                                   QStringLiteral("Архив")};
    return names;
}

const TCardFields &DocReasonCardFields()
{
    static const TCardFields fields{
        field("NAME", "EditName", TCardKind::TextTyped, 0, true),
        field("INVOICE_TYPE", "EditInvoiceType", TCardKind::ListValue, 4),
        field("IS_IN", "EditIsIn", TCardKind::Flag),
        field("IS_OUT", "EditIsOut", TCardKind::Flag),
        field("IS_PAY", "EditIsPay", TCardKind::Flag),
        field("IS_AUTO_MONEY", "EditIsAutoMoney", TCardKind::Flag),
        field("IS_MONEY_CLIENT", "EditIsMoneyClient", TCardKind::Flag),
        field("IS_MONEY_SUPPLIER", "EditIsMoneySupplier", TCardKind::Flag),
        field("IS_INVOICE_CL_N_AG", "EditIsInvoiceClientNeedAgent", TCardKind::Flag),
        field("IS_CASH_REASON", "EditIsCashReason", TCardKind::Flag),
        field("IN_INVOICES_COLOR", "EditInInvoicesColor", TCardKind::Color),
        field("IN_INVOICES_COLOR_FONT", "EditInInvoicesColorFont", TCardKind::Color),
        field("ISDISABLED", "EditIsEnabled", TCardKind::FlagInverted),
        field("MDLP_RR", "EditMDLPRR", TCardKind::Flag),
        codes("MDLP_WITHDRAWAL_TYPE", "EditMDLPWithdrawalType", MDLPWithdrawalTypeNames),
        codes("MDLP_WITHDRAWAL_REASON", "EditMDLPWithdrawalReason", MDLPWithdrawalReasonNames),
        codes("MDLP_DESTRUCTION_TYPE", "EditMDLPDestructionType", MDLPDestructionTypeNames),
        codes("MDLP_DESTRUCTION_REASON", "EditMDLPDestructionReason", MDLPDestructionReasonNames),
        field("MDLP_OUT_DISABLED", "CheckMDLPOutDisabled", TCardKind::Flag),
        field("MDLP_OUT_MIX_DISABLED", "CheckMDLPOutMixDisabled", TCardKind::Flag),
        field("MDLP_WITHDRAWAL_WO_KKT", "EditMDLP_WITHDRAWAL_WO_KKT", TCardKind::Flag),
        field("CODE", "EditCODE", TCardKind::Text, 0, true),
        field("ID", "EditID", TCardKind::Text),
    };
    return fields;
}

tp2RefElementDocReasons::tp2RefElementDocReasons(QObject *AOwner) : TRefCardElement(AOwner) {}

QString tp2RefElementDocReasons::SQLText() const
{
    return QStringLiteral("select a.*,  case invoice_type when 0 then 'Стандартный документ' when 1 then 'Переброс' when 2 then "
                          "'Возврат' when 3 then 'Архив' end as invoice_type_name, (select name from db_users where id = "
                          "a.id_db_users) as name_user from ")
           + TableName() + QStringLiteral(" a ");
}

const TCardFields &tp2RefElementDocReasons::CardFields() const { return DocReasonCardFields(); }
