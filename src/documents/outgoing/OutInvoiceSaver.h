#pragma once
// Writes an outgoing invoice in one unit of work: the header (a new one inserted with
// doc_status 0, a stored one locked and set to 2 first), the additional values, the deleted
// rows, every row with its marks, the deleted marks, and doc_status 1 as the last write; the
// header totals are kept by the database when doc_status becomes 1. Any failure rolls the whole
// transaction back, so a failed save leaves the database as it was; the message is left in the
// document's MSGResult. IDs returned inside the transaction reach the document only after the
// commit, so a failed save leaves the document exactly as it was (new stays new).
//
// Save runs the checks first (the first refusal ends it, its text in MSGResult; under NoDialog
// a question refuses unasked, except the mixed-marked-rows question, which is always asked),
// then writes, or deletes a stored document emptied of rows. Before anything is written the
// write locks the lots it takes from (ascending ID; a receipt being moved to another day holds
// them too) and a lot received after the document's date refuses the save (a return to the
// supplier included); with CannotMinusOstat it recounts each lot from committed movements plus
// its own rows: a negative balance refuses with "Запрещены отрицательные остатки!" (all in the
// core's IssueLots, shared by every issuing document). A stored document moved to an earlier day
// takes the new date with its last write, after its dropped rows are gone.
// After the commit: the balance register for the old and new ID (a failure is a note, and the
// data module's catch-up timer is started), the goods lists' refresh, the after-save script.
#include "DocSaveTools.h"
#include "FbOneCall.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class OutInvoiceDocument;
namespace fb { class Database; class Transaction; class Statement; }

class OutInvoiceSaver : public docsave::DocSaverBase
{
public:
    // Reads the settings and definitions the save needs (main thread).
    explicit OutInvoiceSaver(OutInvoiceDocument &doc);
    ~OutInvoiceSaver();

    // The checks, then the write or the deletion, then the steps after the commit.
    bool SaveInvoice(fb::Database *db = nullptr);
    // The refusal of the first failing check (questions asked), empty when it may be written.
    QString Check(fb::Database *db);
    // Writes the document on db (the document's attachment when null).
    bool Write(fb::Database *db = nullptr);
    bool Delete(fb::Database *db = nullptr);
    // The steps after the commit of a save that joined the caller's transaction (Outer).
    void AfterOuterCommit();

    // For tests: how long a locked lot is waited for before the save fails.
    int LotLockWaitMs = 10000;

    // OnStage (the stages of the write) and AfterCommitWarning come from DocSaverBase.

private:
    OutInvoiceDocument &FDoc;
    // Stored IDs by row key (IDPRIMARY) and by mark record, applied after the commit.
    std::map<qint64, qint64> FRowIds;
    std::vector<std::pair<int, std::pair<qint64, qint64>>> FMarkIds;   // mark recno -> (ID, row ID)
    std::map<qint64, std::vector<int>> FMarksByRow;                    // row key -> mark recnos
    qint64 FPendingOldId = 0;   // a save under Outer: the ID before it, for AfterOuterCommit

    void writeRows(qint64 id);
    // newRow: the row was inserted by this write, so it has no stored marks yet.
    void writeMarks(qint64 idPrimary, qint64 rowId, bool newRow);
    std::vector<qint64> lotsOfRows();
    void applyIds(qint64 id);
    void afterCommit(qint64 oldId);
};
