#pragma once
// Saves an incoming invoice document: the checks, then the write in one unit of work, or the
// deletion of a saved document whose rows were all removed, then the steps after the commit.
//
// Write: the header (a new one inserted with doc_status 0, a saved one locked, its stored lots
// locked in ascending order as an issuing save locks them, and set to 2 first; a saved one moved
// to a later day than an issue from its lots is refused with the text of
// RECEIPT_AFTER_ISSUE_TEXT, "Дата прихода … позже даты расхода партии товара … (документ № …
// от …). …", before anything is written; a lot held elsewhere beyond LotLockWaitMs refuses with
// the lot's Russian text, and any other lock conflict of the engine with DocHeldText, the
// engine's text going to the lock log), the additional values, the deleted rows with the lots they own, every row with its
// lot, row link, lot prices, marks and first-time block, the deleted marks, the stored totals,
// and doc_status 1 as the last write. A new document without a number while DisableGensInDocs
// draws its number inside that transaction, so the counter stays locked until the commit and
// a failed save draws nothing. Any failure rolls the whole transaction back, so a failed save
// leaves the database as it was; the message is left in the document's MSGResult and Write
// returns false. Every statement is prepared once per save. Write uses only the document, the
// attachment it is given and what the constructor read, so two savers run in two threads on
// two attachments.
//
// Save runs the checks before the write, refusing with the first failing check's text in
// MSGResult; questions go through GetConfirm and are refused unasked under NoDialog. Unsaved
// rows without goods are dropped first. After the commit the balance registers are
// recomputed (the data module's timer retries when that fails), open goods lists are asked to
// refresh, the after-save script runs and the workstation remembers the reason and manager;
// failures there never undo the save: they are collected in MSGResult and Save stays true
// (AfterCommitWarning tells the two apart).
#include "DocSaveTools.h"
#include "FbOneCall.h"
#include "Currency.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class InInvoiceDocument;
namespace fb { class Database; class Transaction; class Statement; }

class InInvoiceSaver : public docsave::DocSaverBase
{
public:
    // Reads the settings and definitions the save needs (main thread).
    explicit InInvoiceSaver(InInvoiceDocument &doc);
    ~InInvoiceSaver();

    // Writes the document on db (the document's attachment when null). On success the
    // document's ActiveID, row IDs, lot IDs and mark IDs are the stored ones.
    bool Write(fb::Database *db = nullptr);
    // The checks, then Write or the deletion, then the steps after the commit.
    bool Save(fb::Database *db = nullptr);

    // The refusal of the first failing check (questions asked), empty when the document may be
    // written.
    QString Check(fb::Database *db);
    bool Delete(fb::Database *db);
    // The steps after the commit of a save that joined the caller's transaction (Outer).
    void AfterOuterCommit();

    // How long a lot of a stored document that another save holds is waited for before the save
    // fails (for tests).
    int LotLockWaitMs = 10000;

    // OnStage (the stages of the write) and AfterCommitWarning come from DocSaverBase.

private:
    InInvoiceDocument &FDoc;

    // The marks of each row, by row key, as record numbers of CDSMarks in its order (made once
    // per write instead of a walk over every mark for every row).
    std::map<qint64, std::vector<int>> FMarksByRow;
    // The lot price lists already read, by their text (one parse for a list many rows share).
    std::map<QString, std::vector<Currency>> FPriceLists;
    qint64 FPendingOldId = 0;   // a save under Outer: the ID before it, for AfterOuterCommit

    void writeRows(qint64 id);
    // newRow: the row was inserted by this write, so it has no stored marks yet.
    void writeMarks(qint64 idPrimary, qint64 rowId, bool newRow);
    // newLot: the lot was inserted by this write, so it has no stored prices yet.
    void writeLotPrices(qint64 lot, const QString &list, bool newLot);
    void afterCommit(qint64 oldId, bool wasNew);
};
