#pragma once
// The program's one layer over the Firebird client library (libfbclient, object API).
// A database name without host opens the file in-process through the embedded engine;
// "host[/port]:path" talks to a server. One attachment per thread: nothing here is shared
// between threads.
#include "Exceptions.h"
#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
class IStatus;
class CheckStatusWrapper;
class IAttachment;
class ITransaction;
} // namespace Firebird

namespace fb {

class Database;
class Transaction;
class Statement;

// The process-wide entry into the client library: master interface, provider, utilities.
class Client
{
public:
    static Client &instance();
    Firebird::IMaster *master() const { return FMaster; }
    Firebird::IProvider *provider() const { return FProvider; }
    Firebird::IUtil *util() const { return FUtil; }

private:
    Client();
    Firebird::IMaster *FMaster = nullptr;
    Firebird::IProvider *FProvider = nullptr;
    Firebird::IUtil *FUtil = nullptr;
};

// Calls notify when the client library itself caught a stop signal (it holds SIGINT and SIGTERM
// while it makes its first attachment) and is about to close the process's connections. notify
// runs on the library's own thread and must only note the stop. Registered once; later calls
// change nothing.
void OnShutdownBySignal(void (*notify)());

// Calls restore after every attachment and detachment this layer makes: loading and unloading the
// database engine puts signal handlers of its own in place (or takes them away), and restore puts
// the program's own back. restore runs on the thread that attached or detached. Registered once;
// later calls change nothing.
void OnEngineSignalsChanged(void (*restore)());

// Cancels the statement every attachment of the process is running (the engine's
// cancelOperation with fb_cancel_raise): it fails with the engine's "operation was cancelled"
// and its caller rolls its transaction back. An attachment running nothing is left alone.
// Returns how many were running a statement. Any thread, never a signal handler.
int CancelRunningStatements();

// A status vector for one call. check() throws EFbError with the server's message and codes.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::CheckStatusWrapper *w() const;
    // Throws when the last call failed. The database (may be null) learns of a lost connection.
    void check(Database *db = nullptr) const;
    bool failed() const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Firebird error codes the layer looks at.
namespace gds {
constexpr qint64 network_error = 335544721;
constexpr qint64 shutdown = 335544528;
constexpr qint64 att_shutdown = 335544856;
constexpr qint64 lost_db_connection = 335544741;
constexpr qint64 conn_lost = 335544648;
constexpr qint64 net_read_err = 335544726;
constexpr qint64 net_write_err = 335544727;
} // namespace gds
// Errors after which the attachment is gone: the server stopped, the network failed, the
// attachment was shut down. Their message starts with LostConnectionText.
bool IsConnectionLost(const EFbError &e);
extern const char LostConnectionText[];
// The cause (HintSpec::Cause) of the alerts that tell of the database away: whoever attaches
// again after the loss closes them (CloseHintsOf).
extern const char LostConnectionCause[];

// Days between Firebird's day 0 (17.11.1858) and the program's (30.12.1899).
constexpr int IscDateOffset = 15018;
void ToIscTimestamp(DateTime d, int &iscDate, unsigned &iscTime);
DateTime FromIscTimestamp(int iscDate, unsigned iscTime);

// Receives each executed statement's text and parameter values (the SQL monitor).
// Login parameters never pass through it.
using TraceHook = std::function<void(const QString &sql, const std::vector<Variant> &params)>;
void SetTraceHook(TraceHook hook);
const TraceHook &GetTraceHook();

// One attachment to a database.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    // "path" (embedded) or "host[/port]:path" (server).
    QString DatabaseName;
    QString UserName = QStringLiteral("SYSDBA");
    QString Password;
    QString RoleName;
    QString CharSet = QStringLiteral("UTF8");
    int Dialect = 3;
    // Sets the file's forced-writes flag at the next attach or create: 1 on, 0 off, -1 leaves it.
    int ForcedWrites = -1;
    // Called once when a call finds the connection lost (the attachment is then unusable).
    std::function<void(Database *)> OnConnectionLost;
    // Receives every statement executed on this database, like the process-wide trace hook.
    TraceHook OnTrace;

    void Attach();
    // Creates the database file (UTF8, dialect 3) and stays attached to it.
    void Create(int pageSize = 16384);
    void Detach();
    bool Connected() const { return FAttachment != nullptr; }
    void CheckConnected() const;

    // isc_info_attachment_id (item 22) and the on-disk structure's major version.
    qint64 AttachmentID();
    int OdsMajor();

    Firebird::IAttachment *handle() const { return FAttachment; }

    // Firebird events: callback(name, count) is delivered to the thread that registered,
    // once per committed batch of posts; the request is queued again after each delivery.
    using EventCallback = std::function<void(const QString &name, int count)>;
    void RegisterEvents(const QStringList &names, EventCallback callback);
    void UnregisterEvents();

    // Called by the layer when a call failed with a lost-connection code.
    void connectionLost();

    // Transactions on this database (maintained by Transaction).
    void addTransaction(Transaction *t);
    void removeTransaction(Transaction *t);

signals:
    // Before the attachment goes: statements free their handles.
    void detaching();

private:
    Firebird::IAttachment *FAttachment = nullptr;
    std::vector<QPointer<Transaction>> FTransactions;
    struct Events;
    std::unique_ptr<Events> FEvents;
    bool FLost = false;
    void endTransactions();
    QByteArray buildDpb(bool create, int pageSize) const;
};

// How a transaction ends when a statement is closed with it, at a time-out or at destruction.
enum class EndAction { StayIn, Commit, CommitRetaining, Rollback, RollbackRetaining };

// A transaction still active when it is destroyed (or when its attachment detaches) ends by
// its DefaultAction, which is Rollback: work nobody committed — an exception unwinding past
// it, a forgotten Commit() — is never stored. Only the access packs' façades set another end
// action where their rules give one; saves go through WorkScope (WorkScope.h).

class Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(QObject *parent = nullptr, Database *db = nullptr);
    ~Transaction() override;

    Database *DefaultDatabase() const { return FDatabase; }
    void SetDefaultDatabase(Database *db);

    // Keyword lines: "write"/"read", "wait"/"nowait", "concurrency" or "rec_version" +
    // "read_committed" (also "consistency", "no_rec_version", "read_consistency" as Firebird
    // names them).
    QStringList Params;
    QString Name() const { return objectName(); }
    void SetName(const QString &n) { setObjectName(n); }
    bool AutoStart = true;
    EndAction DefaultAction = EndAction::Rollback;
    // Milliseconds after the start when TimeoutAction ends the transaction; 0 = none.
    void SetTimeout(int ms, EndAction action = EndAction::Commit);
    int Timeout() const { return FTimeoutMs; }

    bool Active() const { return FHandle != nullptr; }
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    void End(EndAction a);
    // Lets the handle go without ending it (the attachment is gone).
    void Abandon();
    // Starts when not active and AutoStart is on; otherwise throws when not active.
    void EnsureActive();

    Firebird::ITransaction *handle() const { return FHandle; }
    QByteArray buildTpb() const;

    void addStatement(Statement *s);
    void removeStatement(Statement *s);

private:
    QPointer<Database> FDatabase;
    Firebird::ITransaction *FHandle = nullptr;
    std::vector<QPointer<Statement>> FStatements;
    QTimer *FTimer = nullptr;
    int FTimeoutMs = 0;
    EndAction FTimeoutAction = EndAction::Commit;
    void closeCursors();
    void released();
};

} // namespace fb
