#pragma once
// The data module's marks (MarkStatus.h): the marking codes of lots and their state, the search
// of a code in a storage, the marking switches of document reasons and our head organisations,
// over the module's main connection. One per data module (the module's Marks()), on the
// main thread.
#include <QString>

#include <functional>
#include <vector>

class TCustomDM;
class THttpLink;
struct TMarkStatus;
struct TRefLookups;
enum TMarkType : int;

class TMarkService
{
public:
    // Connections: the module's connections and their prepared reads, and the current login for
    // an attachment of its own. Http: the client of another instance's service. RefLookups: the
    // reference lookups of the module, made on first use.
    TMarkService(TCustomDM &Connections, THttpLink &Http, std::function<TRefLookups &()> RefLookups)
        : FConnections(Connections), FHttp(Http), FRefLookups(std::move(RefLookups))
    {
    }

    // Marking codes of an incoming-invoice row; whether a stock lot is subject to marking.
    int HasMarks(qint64 ID_ROW);
    // Whether the incoming row (the lot) is under a quarantine block.
    bool BlockIsEnabled(qint64 ID_ROW);
    bool IsMarking(qint64 ID_ROW);
    // The state of a marking code in an incoming row (MarkStatus.h); ThreadSafe reads on an
    // attachment of its own.
    TMarkStatus MarkStatus(qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType, bool ThreadSafe);
    // The first suitable incoming mark of a storage.
    TMarkStatus MarkFind(qint64 ID_Storage, const QString &MARK_BARCODE, bool OnlyReady, TMarkType MarkType);
    // The code was already taken out by an outgoing invoice of the storage.
    bool MarkFindInOutInvoices(qint64 ID_Storage, const QString &Mark_Barcode);
    // The marking switches of a document reason, by code or by ID (Null counts as off).
    bool MDLPDocReasonOutIsDisabled(const QString &CODE_DOC_REASON);
    bool MDLPDocReasonOutIsDisabled(qint64 ID_DOC_REASON);
    bool MDLPDocReasonOutMixIsDisabled(const QString &CODE_DOC_REASON);
    bool MDLPDocReasonOutMixIsDisabled(qint64 ID_DOC_REASON);
    // Our head organisations registered at the marking service that have organisations under
    // them, by ID.
    std::vector<qint64> MDLPGetMainOrgs();
    // The name of a box type of marked goods (BoxTypeName.h).
    static QString BoxTypeName(int BoxType);

private:
    TCustomDM &FConnections;
    THttpLink &FHttp;
    std::function<TRefLookups &()> FRefLookups;
};
