#pragma once
// The statement of the goods report: one EXECUTE BLOCK that returns, in display order, the
// opening balance, the receipts, the issues and the closing balance of a period in supplier and
// sale prices with margins, VAT parts and per-rate splits, optionally per storage and detailed
// by reason, day, counterparty or document.
//
// The finance text reaches the block only as P_NAME_FINANCE; chosen IDs and tree IDs are
// written from 64-bit integers and the captions' dates are formatted here. Each grouped row
// empties NAME_ORGS, NAME_STORAGE, CODE_DOC_REASONS and NAME_DOC_REASONS before its look-ups,
// so a row whose look-up finds nothing shows no name of an earlier row.
#include "DateTime.h"

#include <QString>
#include <vector>

class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

struct TGoodsReportParams
{
    DateTime MinDate = 0, MaxDate = 0;     // 0: the edit is empty (the zero date is passed)
    qint64 FinanceID = 0;                  // chosen source of finance, or 0
    QString FinanceText;                   // the source-of-finance edit's text
    bool DetailStorages = false;           // "Детализация по складам"
    bool Transfers = false;                // "Выделить перебросы общей суммой"
    bool Returns = false;                  // "Выделить возвраты общей суммой"
    bool Cash = false;                     // "Выделить чеки ТЗ общей суммой"
    bool CashByDays = false;               // "... с детализацией по датам"
    TTreeViewHelper *Storages = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    // The eight document-reason trees: by reason, by reason and day, by counterparty, by document;
    // receipts then issues.
    TTreeViewHelper *ReasonsIn = nullptr, *ReasonDaysIn = nullptr, *OrgsIn = nullptr, *DocsIn = nullptr;
    TTreeViewHelper *ReasonsOut = nullptr, *ReasonDaysOut = nullptr, *OrgsOut = nullptr, *DocsOut = nullptr;
    std::vector<int> NDSArr;               // the VAT enumeration, in its order
};

// Writes the statement and its parameters into the thread (its SQL is replaced).
void BuildGoodsReportBlock(TDBThread &Thread, const TGoodsReportParams &P);
