#pragma once
// "Список оплат к документу": the payments bound to one document (kinds 300 client contract,
// 400 supplier contract, 500 outgoing invoice, 600 incoming invoice, 700 service participant),
// payments of another counterparty than CurrID_Org in red. One in the program.
#include "SeeOplatForm.h"

class TSeeOplatForNaklForm : public TSeeOplatForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSeeOplatForNaklForm(QWidget *parent = nullptr);
    ~TSeeOplatForNaklForm() override;

    qint64 CurrID_Doc = 0;
    int CurrTYPE_Doc = 0;

protected:
    QString BuildSQL(std::vector<Variant> &params) const override;
    QString WaitText() const override { return QStringLiteral("Просмотр оплат к документу"); }
    QString ParamName() const override { return QStringLiteral("ID_DOC"); }
};

// The program's window, or null; and the window made when there is none, shown.
TSeeOplatForNaklForm *SeeOplatForNaklForm();
TSeeOplatForNaklForm *ShowSeeOplatForNaklForm();
