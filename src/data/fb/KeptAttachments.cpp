// Attachments of worker calls kept between calls.
#include "KeptAttachments.h"
#include "FbClient.h"
#include "FbDataSet.h"
#include "FbStatement.h"
#include "Exceptions.h"

#include <map>
#include <mutex>
#include <vector>

namespace fb {

namespace {

// Idle attachments kept per kind of call, and prepared texts kept per attachment.
constexpr int kIdlePerKind = 2;
// A ninth text on one attachment pushes out the one used longest ago; see Find.
constexpr size_t kTextsPerAttachment = 8;

} // namespace

// One attachment with its transaction and prepared texts. It belongs either to the pool or to one
// lease, because its unique_ptr is moved between them; its members therefore carry no lock of
// their own.
class KeptAttachment
{
public:
    // Set and Query are created on first demand, and one entry holds both when the same text is
    // asked for in both ways.
    struct Prepared
    {
        QString SQL;
        std::unique_ptr<FbDataSet> Set;
        std::unique_ptr<Statement> Query;
        quint64 LastUse = 0;
    };

    std::unique_ptr<Database> Db;
    std::unique_ptr<Transaction> Tr;
    std::vector<Prepared> Items;
    quint64 Uses = 0;
    quint64 Generation = 0;

    ~KeptAttachment()
    {
        // Statements free their handles before the transaction and the attachment go.
        Items.clear();
        if (Tr && Tr->Active()) {
            // A failure is swallowed: an exception leaving a destructor would end the process, and
            // the detach below must still be tried.
            try {
                Tr->Abandon();
            } catch (...) {
            }
        }
        Tr.reset();
        if (Db && Db->Connected()) {
            try {
                Db->Detach();
            } catch (...) {
            }
        }
    }

    // Returns the entry of the text, making room when eight are held. With uses 1 to 8, asking for
    // the first again makes it 9; a new text then drops the entry at 2 and takes 10. Dropping
    // frees that entry's objects, so pointers handed out for it earlier in the same lease end
    // there.
    Prepared &Find(const QString &SQL)
    {
        for (Prepared &p : Items)
            if (p.SQL == SQL) {
                p.LastUse = ++Uses;
                return p;
            }
        if (Items.size() >= kTextsPerAttachment) {
            auto oldest = Items.begin();
            for (auto it = Items.begin(); it != Items.end(); ++it)
                if (it->LastUse < oldest->LastUse)
                    oldest = it;
            Items.erase(oldest);
        }
        Items.push_back(Prepared{SQL, nullptr, nullptr, ++Uses});
        return Items.back();
    }

    // Password, character set and dialect count as well as database, user and role: a difference
    // in one of them leaves the attachment idle.
    bool SameLogin(const Database &probe) const
    {
        return Db->DatabaseName == probe.DatabaseName && Db->UserName == probe.UserName && Db->RoleName == probe.RoleName
               && Db->Password == probe.Password && Db->CharSet == probe.CharSet && Db->Dialect == probe.Dialect;
    }
};

namespace {

// The mutex guards the number and the map. Attaching and detaching happen outside it, so a slow
// connection does not hold up other threads.
struct Pool
{
    std::mutex Mutex;
    // Raised by ClearKeptAttachments: an attachment lent under an older number is not kept.
    quint64 Generation = 1;
    std::multimap<QString, std::unique_ptr<KeptAttachment>> Idle;
};

// Never destroyed: at the end of the process the engine closes what is left.
Pool &ThePool()
{
    static Pool *p = new Pool;
    return *p;
}

} // namespace

KeptAttachmentLease::KeptAttachmentLease(const QString &Kind, const std::function<void(Database *)> &Login,
                                         const std::function<void(Database *)> &Context)
    : FKind(Kind)
{
    Database probe;
    Login(&probe);
    Pool &pool = ThePool();
    quint64 generation = 0;
    {
        std::lock_guard<std::mutex> g(pool.Mutex);
        // Read before attaching: if ClearKeptAttachments runs while a new attachment is being
        // opened, the item still carries the older number and is detached on return.
        generation = pool.Generation;
        auto range = pool.Idle.equal_range(Kind);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->Generation == generation && it->second->SameLogin(probe)) {
                // Moved out under the lock, so no other thread can borrow the same attachment.
                FItem = std::move(it->second);
                pool.Idle.erase(it);
                break;
            }
    }
    // An attachment shut down from outside while it waited is not lent.
    if (FItem) {
        try {
            FItem->Db->AttachmentID();
            return;
        } catch (const EFbError &) {
            FItem.reset();
        }
    }
    auto item = std::make_unique<KeptAttachment>();
    item->Generation = generation;
    item->Db = std::make_unique<Database>();
    Login(item->Db.get());
    item->Db->Attach();
    if (Context)
        Context(item->Db.get());
    item->Tr = std::make_unique<Transaction>(nullptr, item->Db.get());
    FItem = std::move(item);
    FFresh = true;
}

KeptAttachmentLease::~KeptAttachmentLease()
{
    if (!FItem)
        return;
    // A call ends its work with its transaction; what is left open is not carried to the next.
    for (KeptAttachment::Prepared &p : FItem->Items) {
        try {
            if (p.Set && p.Set->Active()) {
                // Set again in case the caller changed it: closing must not end the transaction,
                // which is abandoned once, after the loop.
                p.Set->OnClose = EndAction::StayIn;
                p.Set->Close();
            }
            if (p.Query && p.Query->Open())
                p.Query->Close(EndAction::StayIn);
        } catch (...) {
            FFailed = true;
        }
    }
    if (FItem->Tr && FItem->Tr->Active()) {
        try {
            FItem->Tr->Abandon();
        } catch (...) {
            FFailed = true;
        }
    }
    if (!FFailed && FItem->Db->Connected()) {
        Pool &pool = ThePool();
        std::lock_guard<std::mutex> g(pool.Mutex);
        // With two idle of this kind, a third coming back is detached, whatever login the two
        // have.
        if (FItem->Generation == pool.Generation && int(pool.Idle.count(FKind)) < kIdlePerKind) {
            pool.Idle.emplace(FKind, std::move(FItem));
            return;
        }
    }
    FItem.reset();
}

Database *KeptAttachmentLease::DB() const { return FItem->Db.get(); }

Transaction *KeptAttachmentLease::TR() const { return FItem->Tr.get(); }

FbDataSet *KeptAttachmentLease::DataSet(const QString &SQL)
{
    KeptAttachment::Prepared &p = FItem->Find(SQL);
    if (!p.Set) {
        p.Set = std::make_unique<FbDataSet>(nullptr, FItem->Tr.get());
        p.Set->SetSQL(SQL);
    }
    p.Set->OnClose = EndAction::StayIn;
    return p.Set.get();
}

Statement *KeptAttachmentLease::Query(const QString &SQL)
{
    KeptAttachment::Prepared &p = FItem->Find(SQL);
    if (!p.Query) {
        p.Query = std::make_unique<Statement>(nullptr, FItem->Tr.get());
        p.Query->SetSQL(SQL);
    }
    return p.Query.get();
}

void ClearKeptAttachments()
{
    std::multimap<QString, std::unique_ptr<KeptAttachment>> idle;
    Pool &pool = ThePool();
    {
        std::lock_guard<std::mutex> g(pool.Mutex);
        // An attachment lent at 1 no longer matches 2, so its lease detaches it instead of
        // returning it.
        ++pool.Generation;
        idle.swap(pool.Idle);
    }
    // Detached outside the lock.
    idle.clear();
}

// Attachments on loan are not counted, having been moved out of the map.
int KeptAttachmentCount()
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> g(pool.Mutex);
    return int(pool.Idle.size());
}

} // namespace fb
