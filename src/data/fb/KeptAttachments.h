#pragma once
// Attachments of worker calls kept between calls. A call that runs in a worker thread opens an
// attachment of its own; opening one, and preparing a large statement on it, costs far more than
// the work of a short call (a scanned code). A kept attachment is lent to one call at a time with
// its transaction object and the statements it prepared, and taken back when the call ends well;
// a call that fails detaches it instead (it may have been shut down from outside), and one shut
// down while it waited is replaced by a new one when it is next lent. Kept
// attachments belong to one login: the login's database, user and role are compared when one is
// lent. ClearKeptAttachments detaches the idle ones and keeps none of those lent at that moment;
// the data module calls it when its database detaches.
#include <QString>

#include <functional>
#include <memory>

namespace fb {

class Database;
class Transaction;
class FbDataSet;
class Statement;

class KeptAttachment;

class KeptAttachmentLease
{
public:
    // Kind names the calls that share the kept attachments ("GETCARDSQUERY"); Login sets the
    // login parameters of a database object (it may detach it); Context runs on a new
    // attachment once it is attached.
    KeptAttachmentLease(const QString &Kind, const std::function<void(Database *)> &Login,
                        const std::function<void(Database *)> &Context);
    ~KeptAttachmentLease();
    KeptAttachmentLease(const KeptAttachmentLease &) = delete;
    KeptAttachmentLease &operator=(const KeptAttachmentLease &) = delete;

    Database *DB() const;
    // The transaction of the call (not started; parameters as the caller sets them).
    Transaction *TR() const;
    // The data set of the text on this attachment, prepared once and kept (the least recently
    // used text goes past a limit). Closed; its parameters are the caller's to set.
    FbDataSet *DataSet(const QString &SQL);
    // The same for a statement read by hand.
    Statement *Query(const QString &SQL);
    // Whether the attachment was opened by this lease (not taken from the kept ones).
    bool Fresh() const { return FFresh; }
    // The call failed: the attachment is detached when the lease ends.
    void Fail() { FFailed = true; }

private:
    QString FKind;
    std::unique_ptr<KeptAttachment> FItem;
    bool FFresh = false;
    bool FFailed = false;
};

// Detaches the idle kept attachments; those lent now are detached when they come back.
void ClearKeptAttachments();
// The number of idle kept attachments (all kinds).
int KeptAttachmentCount();

} // namespace fb
