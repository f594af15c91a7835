#pragma once
// The rules of the dialog "Итого заказов:": the order totals per supplier, price list and
// branch (CDS) and per branch (CDSTotal), the sums of everything and of the ticked rows, the
// ticks and ready marks, comments per row and per branch, refusing a supplier's order and the
// branch filter. The multiprice's kept totals (SummCDS) are read in and written back.
#include "Currency.h"
#include "MemDataSet.h"
#include "MultiPrice.h"

#include <vector>

class TMultiPriceOrderTotal
{
public:
    explicit TMultiPriceOrderTotal(TMultiPrice *owner);

    // One row per supplier, branch and price list: ID, ID_BRANCH, ID_BRANCH_NEW,
    // ID_PRICES_HEADERS, NAME_ORG, NAME_BRANCH, CODE_PRICES_HEADERS, STATUS_ORG (empty when the
    // supplier is missing), POSITIONS, SUMM, CHECKED, CAN_USE, COMMENT; largest sum first.
    MemDataSet CDS;
    // One row per branch of the order: ID, ID_NEW, NAME ("Филиал не указан" when it has no
    // name), SUMM, SUMMCHECKED, COMMENT.
    MemDataSet CDSTotal;
    // "Итого:" and "Выбрано:".
    Currency Summa;
    Currency SummaChecked;
    // "Фильтровать выбранный филиал": CDS shows only the rows of CDSTotal's current branch.
    bool FilterBranches = false;

    // Builds both tables from the order buffer, the kept totals first; then ShowSummary.
    void CalcTotals();
    // The labels' sums, each branch's sums and its shared comment; then the branch filter.
    void ShowSummary();
    void ApplyBranchFilter();
    // Ticks or unticks the current row (a switched-off or missing supplier stays unticked).
    void SetChecked(bool on);
    void SetCanUse(bool on);
    void SetComment(const QString &text);
    // "Отказаться от заявки по этому поставщику (удалить)": the current row's supplier's
    // quantities of its branch leave the buffer; the totals are built again.
    void RefuseCurrent();
    // "Продублировать комментарий для всех остальных": the current row's comment into every
    // ticked shown row without one.
    void DuplicateComment();
    // The branch comment (the ellipsis of GridTop): the current branch's comment and that of
    // every shown row.
    void SetBranchComment(const QString &text);
    // Every row of CDS, the filter aside, as the multiprice keeps them.
    std::vector<TPreqTotal> Totals();

    static QString StatusText(const Variant &status);

private:
    TMultiPrice *FOwner;
    void CreateTables();
};
