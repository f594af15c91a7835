#pragma once
// The conditions the summary statements (sales and receipts) share, written into the query
// thread: typed texts as parameters, chosen IDs from 64-bit integers, filter trees through their
// checked-set conditions (a tree with every node checked adds nothing where TestAll is set).
#include <QString>

class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
struct TNNSQLFilter;

// A tree with checks: any node (TestAll false) or some but not every node.
bool SummaryTreeOn(TTreeViewHelper *Tree, bool TestAll);
// "and  " + the tree's condition over Field when SummaryTreeOn(Tree, true).
void AddSummaryTreeFilter(TDBThread &T, TTreeViewHelper *Tree, const QString &Field);
// The user who made the document: the chosen one, else a name containing the typed text.
void AddSummaryUserFilter(TDBThread &T, qint64 UserID, const QString &UserText);
// "and ir.nds = :NDS_IN", "and <OutField> = :NDS_OUT", "and cards.nds = :NDS_SUP" for the
// edits holding text.
void AddSummaryRateFilters(TDBThread &T, const QString &NDS, const QString &NDSOut, const QString &NDSSup, const QString &OutField);
// The storage: chosen, else typed name, else the storages tree; then the parent organisations.
void AddSummaryStorageFilters(TDBThread &T, qint64 StorageID, const QString &StorageText, TTreeViewHelper *Storages,
                              TTreeViewHelper *ParentOrgs);
// The goods groups (any check) and the goods set's condition.
void AddSummaryGoodsFilters(TDBThread &T, TTreeViewHelperGoodsGroups *Groups, const TNNSQLFilter &GoodsSet);
// The source of finance of the lot's first receipt, else of Document ("ii", "i").
void AddSummaryFinanceFilter(TDBThread &T, qint64 FinanceID, const QString &FinanceText, const QString &Document);
// Shipped (1) or not shipped (2) documents.
void AddSummaryStatusFilter(TDBThread &T, int Status);
// The lot's producer: chosen, else a name containing the typed text; then its parent company the
// same way (the goods statements).
void AddSummaryProducerFilters(TDBThread &T, qint64 ProducerID, const QString &ProducerText, qint64 ParentID,
                               const QString &ParentText);
