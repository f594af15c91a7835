/*
 * Fills the shared links window with the documents that one payment pays and widens its rule for
 * red rows. The payment's kind and id go into the statement when Open runs, so the caller sets
 * them, together with CurrID_Org, before that call. ShowSeeOplatNakladForm only creates the window
 * or shows the existing one.
 */
#include "SeeOplatNakladUnit.h"

namespace {
QPointer<TSeeOplatNakladForm> TheNakladForm;
}

TSeeOplatNakladForm::TSeeOplatNakladForm(QWidget *parent) : TSeeOplatForm(parent)
{
    setWindowTitle(QStringLiteral("Список оплаченных документов"));
    InitColumns({{QStringLiteral("TYPE_DOC_NAME"), QStringLiteral("Тип документа")},
                 {QStringLiteral("DATE_DOC"), QStringLiteral("Дата")},
                 {QStringLiteral("NUMBER_DOC"), QStringLiteral("Номер")},
                 {QStringLiteral("SUMMARY_PAY"), QStringLiteral("Оплачено")},
                 {QStringLiteral("SUMMARY_ALL"), QStringLiteral("Сумма документа")},
                 {QStringLiteral("NAME_DOC_REASON"), QStringLiteral("Основание")},
                 {QStringLiteral("PAY_DEADLINE"), QStringLiteral("Срок оплаты")},
                 {QStringLiteral("NAME_STORAGE"), QStringLiteral("Внутр. предприятие /склад")},
                 {QStringLiteral("NAME_ORG"), QStringLiteral("Контрагент")}},
                QStringLiteral("SUMMARY_PAY"), QStringLiteral("Оплачено:"), QStringLiteral("Сумма документов:"));
}

TSeeOplatNakladForm::~TSeeOplatNakladForm() = default;

QString TSeeOplatNakladForm::BuildSQL(std::vector<Variant> &params) const
{
    return TPaymentLinks::DocumentsOfPaymentSQL(CurrTYPE_DOC, CurrID_PAY, params);
}

// Adds a second reason to the base rule: a filled ID_OUT_ORGS_CONTRACTS. It holds even when
// CurrID_Org is 0, which switches the counterparty test off, so a row with contract 42 is then
// still red.
bool TSeeOplatNakladForm::RowIsForeign() const
{
    if (TSeeOplatForm::RowIsForeign())
        return true;
    MemDataSet &q = const_cast<MemDataSet &>(Links.Query);
    if (!q.Active() || q.IsEmpty())
        return false;
    Field *c = q.FindField(QStringLiteral("ID_OUT_ORGS_CONTRACTS"));
    return c && !c->IsNull();
}

TSeeOplatNakladForm *SeeOplatNakladForm() { return TheNakladForm.data(); }

TSeeOplatNakladForm *ShowSeeOplatNakladForm()
{
    if (!TheNakladForm)
        TheNakladForm = new TSeeOplatNakladForm(nullptr);
    TheNakladForm->show();
    return TheNakladForm.data();
}
