#pragma once
// The statement of the summary turnover by suppliers: the by-storages block looped over the
// lot's supplier (cards.id_orgs) rather than the storage. Per supplier: the opening and closing
// balances of its lots, the receipts and issues of the period by kind with their totals and the
// additional issues, in purchase, accounting and sale prices with VAT, margins and per-rate
// splits; 224 columns with an empty rate list, 9 more per rate for each balance and receipt
// section and 12 for each issue section.
//
// The filters act as in the by-storages block, except that the storage filters restrict the
// storage of every receipt and issue as well as the balances, and the supplier groups ("Группы
// поставщиков") and the goods sets ("Фильтры по кодам") act on the supplier loop and on every
// receipt and issue select. Typed texts are parameters; IDs are written from 64-bit integers.
#include "TurnoverByStoragesBlock.h"

struct TTurnoverBySuppliersParams : TTurnoverByStoragesParams
{
    TTreeViewHelper *OrgGroups = nullptr;   // "Группы поставщиков"
};

// Writes the statement and its parameters into the thread (its SQL is replaced).
void BuildTurnoverBySuppliersBlock(TDBThread &Thread, const TTurnoverBySuppliersParams &P);
