/*
 * Fetches document lists from the service as JSON and turns them into rows of an in-memory
 * dataset. The two journal calls share one paging loop, which builds a filter body, posts it,
 * parses the page and appends its rows; the SGTIN call issues plain GET requests and feeds the
 * same row filler. One field table serves the three kinds of list, so the fields a row filler
 * writes must carry the matching kind bit there. Organisation lookups are cached in an object that
 * lives for one call. The dataset must be rebuilt before rows go in, because that step creates the
 * fields and the index.
 */
#include "MDLPServerLists.h"

#include "Encodings.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "MDLPJournals.h"
#include "MDLPMarkCodes.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace {

// Largest page requested at once; a page shorter than requested ends the paging in listDocs.
constexpr int kListPage = 100;
// Ids sent in one filter: a pasted list of 45 goes out as groups of 20, 20 and 5.
constexpr int kIdGroup = 20;

// The values serve as bit positions in ListField::Kinds.
enum ListKind { lkIncome, lkOutcome, lkSGTIN };

struct ListField
{
    const char *Name;
    DataType Type;
    // Zero for the numeric fields; for strings it is also the length at which put cuts a value.
    int Size;
    unsigned Kinds; // bit per ListKind
};
// The masks come out as 1, 2 and 4, so I | S is 5 and selects the incoming and SGTIN lists.
constexpr unsigned I = 1u << lkIncome, O = 1u << lkOutcome, S = 1u << lkSGTIN;

// Every field of the three lists, in their order.
const ListField kListFields[] = {
    {"request_id", ftString, 50, I | O | S},
    {"document_id", ftString, 50, I | O | S},
    {"date", ftString, 50, I | O | S},
    {"processed_date", ftString, 50, I | O | S},
    {"sender", ftString, 50, I | O | S},
    {"sys_id", ftString, 50, O | S},
    {"sender_sys_id", ftString, 50, I | S},
    {"receiver", ftString, 50, I | O | S},
    {"receiver_sys_id", ftString, 50, I | O | S},
    {"doc_type", ftString, 10, I | O | S},
    {"doc_type_text", ftString, 200, I | O | S},
    {"doc_status", ftString, 200, I | O | S},
    {"processing_doc_status", ftString, 50, O | S},
    {"processing_doc_status_text", ftString, 50, O | S},
    {"file_uploadtype", ftString, 100, I | O | S},
    {"version", ftString, 10, I | O | S},
    {"sender_ID_ORGS", ftLargeint, 0, I | O | S},
    {"sender_ID_STORAGE_ORGS", ftLargeint, 0, I},
    {"sender_NAME_ORGS", ftString, 300, I | O | S},
    {"receiver_ID_ORGS", ftLargeint, 0, I | O | S},
    {"receiver_ID_STORAGE_ORGS", ftLargeint, 0, I},
    {"receiver_NAME_ORGS", ftString, 300, I | O | S},
    {"device_id", ftString, 50, O | S},
    {"skzkm_origin_msg_id", ftString, 50, O | S},
};

// The old structure is closed and its active index released before the field definitions are
// cleared, so a dataset filled earlier for another kind can be reused.
void rebuild(MemDataSet &ds, ListKind kind)
{
    ds.Close();
    ds.SetIndexName(QString());
    ds.GetFieldDefs().Clear();
    for (const ListField &f : kListFields)
        if (f.Kinds & (1u << kind))
            ds.GetFieldDefs().Add(QLatin1String(f.Name), f.Type, f.Size, false);
    ds.SetLogChanges(false);
    ds.CreateDataSet();
    // Added only if the definition is not there already, since the same dataset may pass through
    // here repeatedly. "date" is a string field, so the order is that of the text.
    if (!ds.FindIndexDef(QStringLiteral("DT_DESC")))
        ds.AddIndex(QStringLiteral("DT_DESC"), QStringLiteral("date"), ixDescending);
    ds.SetIndexName(QStringLiteral("DT_DESC"));
}

QString text(const QJsonObject &o, const char *key) { return MDLPJsonText(o.value(QLatin1String(key))); }
// An empty value leaves the field as Append made it. Longer text is cut to the field size, so a
// 60-character sender keeps its first 50 characters; a field of size 0 takes the value whole.
void put(MemDataSet &ds, const char *name, const QString &value)
{
    if (value.isEmpty())
        return;
    Field *f = ds.FieldByName(QLatin1String(name));
    f->SetValue(Variant(f->Size() > 0 ? value.left(f->Size()) : value));
}

// Our organisation behind a service id, each id asked once per call.
class OrgLookups
{
public:
    OrgLookups() : FScope(MDLPCallingThreadDatabase(), false) {}
    struct Org
    {
        Variant ID, Name;
        bool Found() const { return !ID.isNull(); }
    };
    Org ByStorage(const QString &id) { return find(true, id); }
    Org BySys(const QString &id) { return find(false, id); }

private:
    // A miss is cached as a null Org too, so an unknown id repeated over hundreds of rows costs
    // one query.
    Org find(bool storage, const QString &id)
    {
        // The flag is part of the key because the same text can be looked up both as a storage id
        // and as a system id, with different results.
        auto known = FCache.find({storage, id});
        if (known != FCache.end())
            return known->second;
        auto &q = storage ? FStorage : FSys;
        // Each of the two statements is created on first use and then executed again with a new
        // parameter.
        if (!q) {
            q = std::make_unique<fb::Statement>(nullptr, FScope.transaction());
            q->SetSQL(storage ? QStringLiteral("select * from orgs where mdlp_storage_id = :mdlp_storage_id")
                              : QStringLiteral("select * from orgs where mdlp_sys_id = :mdlp_sys_id"));
        }
        q->SetParam(0, Variant(id));
        q->Execute();
        Org org{Variant::null(), Variant::null()};
        if (!q->Eof() && q->HasRow())
            org = {q->Value(QStringLiteral("ID")), q->Value(QStringLiteral("NAME"))};
        // Closes the cursor so the kept statement can be executed for the next id.
        q->closeCursor();
        FCache.emplace(std::pair{storage, id}, org);
        return org;
    }
    // Declared before the statements: members are destroyed in reverse order, so the statements go
    // before the scope whose transaction they use.
    fb::WorkScope FScope;
    std::unique_ptr<fb::Statement> FStorage, FSys;
    std::map<std::pair<bool, QString>, Org> FCache;
};

// The side, "sender" or "receiver", is the prefix of both field names. An organisation that was
// not found leaves the two fields untouched.
void putOrg(MemDataSet &ds, const char *side, const OrgLookups::Org &org)
{
    if (!org.Found())
        return;
    ds.FieldByName(QLatin1String(side) + QStringLiteral("_ID_ORGS"))->SetValue(org.ID);
    put(ds, (QByteArray(side) + "_NAME_ORGS").constData(), org.Name.toString());
}

// Expects a row already in insert state and does not post it; appendRows does both.
void fillRow(MemDataSet &ds, ListKind kind, const QJsonObject &o, OrgLookups &orgs)
{
    for (const char *key : {"request_id", "document_id", "date", "processed_date", "sender", "receiver", "version"})
        put(ds, key, text(o, key));
    const QString sender = text(o, "sender"), receiver = text(o, "receiver");
    put(ds, "doc_type", text(o, "doc_type"));
    // Here the text replaces the code in the field itself, while doc_type keeps its code and has a
    // separate text field.
    put(ds, "doc_status", MDLPDocStatusText(text(o, "doc_status")));
    put(ds, "file_uploadtype", MDLPUploadTypeCodeText(text(o, "file_uploadtype")));
    if (kind == lkIncome) {
        // In an incoming document the service's "sys_id" belongs to the receiver, hence the
        // different field name; in the other lists it stands in for a missing sender.
        const QString senderSys = text(o, "sender_sys_id"), receiverSys = text(o, "sys_id");
        put(ds, "sender_sys_id", senderSys);
        put(ds, "receiver_sys_id", receiverSys);
        put(ds, "doc_type_text", MDLPNoticeTypeText(text(o, "doc_type")));
        // The system id is consulted only when the storage id is empty, not when the storage id
        // matches no organisation.
        if (!sender.isEmpty())
            putOrg(ds, "sender", orgs.ByStorage(sender));
        else if (!senderSys.isEmpty())
            putOrg(ds, "sender", orgs.BySys(senderSys));
        if (!receiver.isEmpty())
            putOrg(ds, "receiver", orgs.ByStorage(receiver));
        else if (!receiverSys.isEmpty())
            putOrg(ds, "receiver", orgs.BySys(receiverSys));
        return;
    }
    const QString sys = text(o, "sys_id");
    put(ds, "sys_id", sys);
    put(ds, "doc_type_text", MDLPDocTypeText(text(o, "doc_type")));
    put(ds, "processing_doc_status", text(o, "processing_document_status"));
    put(ds, "processing_doc_status_text", MDLPProcessingStatusText(text(o, "processing_document_status")));
    put(ds, "device_id", text(o, "device_id"));
    put(ds, "skzkm_origin_msg_id", text(o, "skzkm_origin_msg_id"));
    // In these lists one id may be of either sort, so it is tried as a storage id first and as a
    // system id second.
    auto storageThenSys = [&](const QString &id) {
        const OrgLookups::Org org = orgs.ByStorage(id);
        return org.Found() ? org : orgs.BySys(id);
    };
    if (!sender.isEmpty())
        putOrg(ds, "sender", storageThenSys(sender));
    else if (!sys.isEmpty())
        putOrg(ds, "sender", orgs.BySys(sys));
    if (!receiver.isEmpty())
        putOrg(ds, "receiver", storageThenSys(receiver));
}

// Appends the answer's rows; the count of elements.
int appendRows(MemDataSet &ds, ListKind kind, const QJsonArray &items, const QString &answer, OrgLookups &orgs)
{
    for (int i = 0; i < items.size(); ++i) {
        // Checked before Append, so a malformed element never opens a row.
        if (!items[i].isObject())
            MDLPJournalElementError(items, i, answer, true);
        ds.Append();
        try {
            fillRow(ds, kind, items[i].toObject(), orgs);
            ds.Post();
        } catch (...) {
            // Post may have failed before or after leaving the insert state, so Cancel is called
            // only while a row is still open.
            if (ds.State() == dsInsert || ds.State() == dsEdit)
                ds.Cancel();
            throw;
        }
    }
    return int(items.size());
}

// In this format "nn" stands for minutes, as "mm" is the month.
QString dateText(DateTime d) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), d); }
// Only the value is escaped, so the key must be a plain literal.
QString member(const char *key, const QString &value)
{
    return QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\":\"") + JSONEscapeString(value) + QLatin1Char('"');
}

// Callers fill this by position, and the last three members are all int: reordering them would
// still compile but swap the filters.
struct ListFilter
{
    QString SenderID, ReceiverID;
    DateTime MinDate = 0, MaxDate = 0;
    int DocStatus = 0, DocType = 0, ProcessingStatus = 0;
};

// Returns the members without the enclosing braces; with no filter set the result is empty and the
// body carries "filter":{}.
QString filterMembers(ListKind kind, const QStringList &ids, const ListFilter &f)
{
    QStringList m;
    if (!ids.isEmpty()) {
        QStringList quoted;
        for (const QString &id : ids)
            quoted << QLatin1Char('"') + JSONEscapeString(id) + QLatin1Char('"');
        m << QStringLiteral("\"document_ids\":[") + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (f.MinDate != 0)
        m << member("start_date", dateText(f.MinDate));
    // One day is added to include the last day: 5 March at midnight is sent as 6 March 00:00:00.
    if (f.MaxDate != 0)
        m << member("end_date", dateText(f.MaxDate + 1.0));
    if (!f.SenderID.trimmed().isEmpty())
        m << member("sender_id", f.SenderID.trimmed());
    if (!f.ReceiverID.trimmed().isEmpty())
        m << member("receiver_id", f.ReceiverID.trimmed());
    // The index counts from 1 and the table from 0, so 1 reads row 0 and 8 reads row 7; the range
    // test keeps the read inside the table.
    if (f.DocStatus >= 1 && f.DocStatus <= 8)
        m << member("doc_status", QString::fromUtf8(MDLPDocStatusNames[f.DocStatus - 1].Code));
    if (kind == lkOutcome && f.ProcessingStatus >= 1 && f.ProcessingStatus <= 5)
        m << member("processing_document_status", QString::fromUtf8(MDLPProcessingStatusNames[f.ProcessingStatus - 1].Code));
    // The same DocType number means different things by kind: incoming lists index the notice
    // table, outgoing ones the document type table.
    if (kind == lkIncome && f.DocType >= 1 && f.DocType <= 22)
        m << member("doc_type", QString::fromUtf8(MDLPNoticeTypeNames[f.DocType - 1].Code));
    if (kind == lkOutcome && f.DocType >= 1 && f.DocType <= 75)
        m << member("doc_type", QString::fromUtf8(MDLPDocTypeNames[f.DocType - 1].Code));
    return m.join(QLatin1Char(','));
}

void listDocs(ListKind kind, const QString &DocumentIDs, const ListFilter &f, qint64 IDOrg, int MaxCount,
              MemDataSet *DataSet, int &Loaded, int &Total, TMyWait *Wait)
{
    rebuild(*DataSet, kind);
    ControlsDisabler quiet(DataSet);
    OrgLookups orgs;
    const QStringList ids = MDLPSplitDocumentIDs(DocumentIDs);
    const bool out = kind == lkOutcome;
    const QString path = out ? QStringLiteral("documents/outcome") : QStringLiteral("documents/income");
    const QString throttle = out ? QStringLiteral("OUTCOMEDOCS") : QStringLiteral("INCOMEDOCS");
    int group = 0;
    // The body runs at least once, so an empty id list still sends a request, just without
    // "document_ids".
    do {
        const QStringList part = ids.mid(group, kIdGroup);
        group += kIdGroup;
        // Loaded doubles as the paging offset, so it restarts for each group. MaxCount therefore
        // limits a group, not the whole call, while the rows of all groups gather in the dataset.
        Loaded = 0;
        Total = 0;
        const QString members = filterMembers(kind, part, f);
        for (;;) {
            // With MaxCount 250 the requests ask for 100, 100 and 50. It cannot reach zero,
            // because the loop ends once Loaded meets the limit.
            const int count = MaxCount > 0 && MaxCount - Loaded < kListPage ? MaxCount - Loaded : kListPage;
            const QString body = QStringLiteral("{\"filter\":{") + members + QStringLiteral("},\"start_from\":")
                                 + QString::number(Loaded) + QStringLiteral(",\"count\":") + QString::number(count)
                                 + QLatin1Char('}');
            QString answer;
            MDLPQueryString(QStringLiteral("POST"), path, body, answer, false, false, 0, Wait, throttle, QStringList(), IDOrg);
            const QJsonArray docs = MDLPJournalPage(answer, Total, true);
            const int n = appendRows(*DataSet, kind, docs, answer, orgs);
            Loaded += n;
            // The incoming list checks for a stop before showing the count, the outgoing list
            // after it; either way the page just read is already posted.
            if (Wait) {
                if (!out)
                    Wait->CheckStopAbort();
                Wait->SetAdvancedText(QStringLiteral("Прочитано: ") + QString::number(Loaded));
                if (out)
                    Wait->CheckStopAbort();
            }
            const int limit = MaxCount > 0 ? qMin(MaxCount, Total) : Total;
            // With a Total of 230 the third page brings 30 rows and ends the loop; with 200 the
            // limit ends it after two. The short-page test also stops an empty page from being
            // requested forever when Total promises more.
            if (n < count || Loaded >= limit)
                break;
        }
    } while (group < ids.size());
    // Appending leaves the cursor among the new rows; this moves it to the top of the descending
    // index.
    DataSet->First();
}

} // namespace

QStringList MDLPSplitDocumentIDs(const QString &DocumentIDs)
{
    static const QRegularExpression separators(QStringLiteral("[,; \\r\\n]"));
    QStringList out;
    // Every separator character splits on its own, so a comma followed by a blank gives an empty
    // item, dropped below. The text "a1", 'b2' yields a1 and b2.
    for (QString item : DocumentIDs.split(separators)) {
        item = item.trimmed();
        if (!item.isEmpty() && (item.front() == QLatin1Char('"') || item.front() == QLatin1Char('{')
                                || item.front() == QLatin1Char('\'')))
            item.remove(0, 1);
        // Emptiness is tested again because an item that was a lone quote is empty by now, and
        // back() needs a character.
        if (!item.isEmpty() && (item.back() == QLatin1Char('"') || item.back() == QLatin1Char('}')
                                || item.back() == QLatin1Char('\'')))
            item.chop(1);
        // Removes white space that stood inside the quotes, such as a tab, which is not a
        // separator.
        item = item.trimmed();
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

void MDLPGetIncomeDocs(const QString &DocumentIDs, const QString &SenderID, const QString &ReceiverID, qint64 IDOrg,
                       DateTime MinDate, DateTime MaxDate, int DocStatus, int DocType, int MaxCount, MemDataSet *DataSet,
                       int &Loaded, int &Total, TMyWait *Wait)
{
    // The final 0 is ProcessingStatus, a filter that applies to outgoing lists only.
    listDocs(lkIncome, DocumentIDs, {SenderID, ReceiverID, MinDate, MaxDate, DocStatus, DocType, 0}, IDOrg, MaxCount,
             DataSet, Loaded, Total, Wait);
}

void MDLPGetOutcomeDocs(const QString &DocumentIDs, const QString &SenderID, const QString &ReceiverID, qint64 IDOrg,
                        DateTime MinDate, DateTime MaxDate, int DocStatus, int DocType, int MaxCount,
                        int ProcessingStatus, MemDataSet *DataSet, int &Loaded, int &Total, TMyWait *Wait)
{
    listDocs(lkOutcome, DocumentIDs, {SenderID, ReceiverID, MinDate, MaxDate, DocStatus, DocType, ProcessingStatus}, IDOrg,
             MaxCount, DataSet, Loaded, Total, Wait);
}

void MDLPGetSGTINDocs(const QString &SGTIN, bool AddArchive, MemDataSet *DataSet, qint64 IDOrg, int &Loaded, int &Total,
                      TMyWait *Wait)
{
    rebuild(*DataSet, lkSGTIN);
    ControlsDisabler quiet(DataSet);
    OrgLookups orgs;
    Loaded = 0;
    Total = 0;
    // The code goes into a query string, where characters such as "&" or "+" would otherwise carry
    // a meaning of their own.
    const QString code = URLString(SGTIN);
    QStringList paths{QStringLiteral("reestr/sgtin/documents?sgtin=") + code};
    if (AddArchive)
        paths << QStringLiteral("reestr/sgtin/archive/documents?sgtin=") + code;
    // There is no paging here: one request per path. Loaded adds up over both answers, whereas
    // Total is handed to each page reading and not summed.
    for (const QString &path : paths) {
        QString answer;
        MDLPQueryString(QStringLiteral("GET"), path, QString(), answer, false, false, 0, Wait, QStringLiteral("SGTINDOCS"),
                        QStringList(), IDOrg);
        // This answer keeps its rows under "entries", so the array name is passed explicitly.
        const QJsonArray entries = MDLPJournalPage(answer, Total, true, "entries");
        Loaded += appendRows(*DataSet, lkSGTIN, entries, answer, orgs);
        if (Wait) {
            Wait->SetAdvancedText(QStringLiteral("Прочитано: ") + QString::number(Loaded));
            Wait->CheckStopAbort();
        }
    }
    DataSet->First();
}
