#include "p2RefElementDocReasonsUnit.h"

#include "MDLPCodeTexts.h"

namespace {

TCardField reasonField(const char *column, const char *control, TCardKind kind, int listCount = 0, bool length = false)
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
        reasonField("NAME", "EditName", TCardKind::TextTyped, 0, true),
        reasonField("INVOICE_TYPE", "EditInvoiceType", TCardKind::ListValue, 4),
        reasonField("IS_IN", "EditIsIn", TCardKind::Flag),
        reasonField("IS_OUT", "EditIsOut", TCardKind::Flag),
        reasonField("IS_PAY", "EditIsPay", TCardKind::Flag),
        reasonField("IS_AUTO_MONEY", "EditIsAutoMoney", TCardKind::Flag),
        reasonField("IS_MONEY_CLIENT", "EditIsMoneyClient", TCardKind::Flag),
        reasonField("IS_MONEY_SUPPLIER", "EditIsMoneySupplier", TCardKind::Flag),
        reasonField("IS_INVOICE_CL_N_AG", "EditIsInvoiceClientNeedAgent", TCardKind::Flag),
        reasonField("IS_CASH_REASON", "EditIsCashReason", TCardKind::Flag),
        reasonField("IN_INVOICES_COLOR", "EditInInvoicesColor", TCardKind::Color),
        reasonField("IN_INVOICES_COLOR_FONT", "EditInInvoicesColorFont", TCardKind::Color),
        reasonField("ISDISABLED", "EditIsEnabled", TCardKind::FlagInverted),
        reasonField("MDLP_RR", "EditMDLPRR", TCardKind::Flag),
        codes("MDLP_WITHDRAWAL_TYPE", "EditMDLPWithdrawalType", MDLPWithdrawalTypeNames),
        codes("MDLP_WITHDRAWAL_REASON", "EditMDLPWithdrawalReason", MDLPWithdrawalReasonNames),
        codes("MDLP_DESTRUCTION_TYPE", "EditMDLPDestructionType", MDLPDestructionTypeNames),
        codes("MDLP_DESTRUCTION_REASON", "EditMDLPDestructionReason", MDLPDestructionReasonNames),
        reasonField("MDLP_OUT_DISABLED", "CheckMDLPOutDisabled", TCardKind::Flag),
        reasonField("MDLP_OUT_MIX_DISABLED", "CheckMDLPOutMixDisabled", TCardKind::Flag),
        reasonField("MDLP_WITHDRAWAL_WO_KKT", "EditMDLP_WITHDRAWAL_WO_KKT", TCardKind::Flag),
        reasonField("CODE", "EditCODE", TCardKind::Text, 0, true),
        reasonField("ID", "EditID", TCardKind::Text),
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

void tp2RefElementDocReasons::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    // Black (0) is what an empty colour reads as: the background of an empty one is white.
    if (IsNull(QStringLiteral("IN_INVOICES_COLOR")))
        card.Values[QStringLiteral("EditInInvoicesColor")] = Variant(0x00FFFFFF);
    f->ShowCard(card);
}
