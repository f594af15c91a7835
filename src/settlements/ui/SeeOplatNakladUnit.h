#pragma once
// "Список оплаченных документов": the documents one payment pays (kinds 100–199 an outgoing
// payment, 200–299 an incoming one), documents of another counterparty than CurrID_Org and
// participants served under a contract in red. One in the program.
#include "SeeOplatForm.h"

class TSeeOplatNakladForm : public TSeeOplatForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSeeOplatNakladForm(QWidget *parent = nullptr);
    ~TSeeOplatNakladForm() override;

    qint64 CurrID_PAY = 0;
    int CurrTYPE_DOC = 0;

    bool RowIsForeign() const override;

protected:
    QString BuildSQL(std::vector<Variant> &params) const override;
    QString WaitText() const override { return QStringLiteral("Просмотр оплачиваемых документов"); }
    QString ParamName() const override { return QStringLiteral("ID_PAY"); }
};

TSeeOplatNakladForm *SeeOplatNakladForm();
TSeeOplatNakladForm *ShowSeeOplatNakladForm();
