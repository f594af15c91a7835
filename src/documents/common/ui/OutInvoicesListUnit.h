#pragma once
// The outgoing journal "Реестр расходных накладных" (InvoicesListForm holds what it shares with
// the incoming one): the header surcharge, legal/private and goods-group filters, the totals
// with the surcharge against the lots' sale prices, and the italic name of a private buyer.
// The double click follows the workstation setting "DblClickFunc" of "out_invoices_list",
// read at each click (0 open, 1 toggle the selection).
#include "InvoicesListForm.h"

class TOutInvoicesListForm : public TInvoicesListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutInvoicesListForm(QWidget *parent = nullptr);

    // "Доп.Фильтры"
    QComboBox *EditFilterNacen = nullptr, *EditFilterNacenReal = nullptr, *EditUR = nullptr;
    QLineEdit *EditFilterNacenPerc = nullptr;
    // the second party's pair under its own names
    TzvComboEdit *EditConsignee = nullptr;
    CheckTreeView *ListConsignees = nullptr;
    // "Доп.выборка по группам"
    CheckTreeView *ListAdvGoodsGroups = nullptr;
    QLineEdit *EditMinGoodsGroupFilterSummary = nullptr, *EditMaxGoodsGroupFilterSummary = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroupsHelper() const { return FGoodsGroups; }
    // totals
    QLabel *LabSummarySurcharge = nullptr;

protected:
    int DblClickFunc() const override;
    void ShowTotals() override;
    void AddOwnFilters(JournalFilter &F) override;
    void AddRepoVariables() override;

private:
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
};
