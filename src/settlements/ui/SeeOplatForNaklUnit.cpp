/*
 * Supplies the base window with the columns, captions and statement for the payments bound to one
 * document, and keeps the single instance. The caller sets the document fields and then calls
 * Open, since showing the window does not load the list.
 */
#include "SeeOplatForNaklUnit.h"

namespace {
// Turns null by itself when the window, which is deleted on close, is gone, so the next show
// builds a new one.
QPointer<TSeeOplatForNaklForm> TheForm;
}

TSeeOplatForNaklForm::TSeeOplatForNaklForm(QWidget *parent) : TSeeOplatForm(parent)
{
    setWindowTitle(QStringLiteral("Список оплат к документу"));
    InitColumns({{QStringLiteral("DATE_DOC"), QStringLiteral("Дата")},
                 {QStringLiteral("CODE_DOC_REASON"), QStringLiteral("Осн.")},
                 {QStringLiteral("SUMMARY_ALL"), QStringLiteral("Всего прошло по оплате")},
                 {QStringLiteral("SUMMARY_PAY"), QStringLiteral("Оплачено")},
                 {QStringLiteral("NAME_ORG"), QStringLiteral("Организация")},
                 {QStringLiteral("NAME_STORAGE"), QStringLiteral("Внутр.предприятие /склад")}},
                QStringLiteral("SUMMARY_PAY"), QStringLiteral("Оплачено по документу:"), QStringLiteral("Всего по оплатам:"));
}

TSeeOplatForNaklForm::~TSeeOplatForNaklForm() = default;

QString TSeeOplatForNaklForm::BuildSQL(std::vector<Variant> &params) const
{
    return TPaymentLinks::PaymentsOfDocumentSQL(CurrTYPE_Doc, CurrID_Doc, params);
}

TSeeOplatForNaklForm *SeeOplatForNaklForm() { return TheForm.data(); }

TSeeOplatForNaklForm *ShowSeeOplatForNaklForm()
{
    if (!TheForm)
        TheForm = new TSeeOplatForNaklForm(nullptr);
    TheForm->show();
    return TheForm.data();
}
