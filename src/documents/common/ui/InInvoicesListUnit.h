#pragma once
// The incoming journal "Реестр приходных накладных" (InvoicesListForm holds what it shares with
// the outgoing one): the finance-source filter, the double-click choice on its page "Действия"
// (kept as "TInInvoicesListForm.EditDBLClickFunc" in "common_components") and its totals.
#include "InvoicesListForm.h"

class TInInvoicesListForm : public TInvoicesListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInInvoicesListForm(QWidget *parent = nullptr);

    // "Действия"
    QComboBox *EditDBLClickFunc = nullptr;

protected:
    int DblClickFunc() const override;
    void ShowTotals() override;
    void WriteSettings() override;
};
