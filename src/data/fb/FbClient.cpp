/*
 * Wraps the Firebird client library: process-wide start-up and signal hooks, error statuses turned
 * into exceptions, attachments, event subscriptions and transactions. Engine calls fill a Status,
 * and Status::check turns a failure into EFbError and, when the connection is gone, tells the
 * Database it was given. A Database must be attached before a Transaction can start; each keeps a
 * list of its dependants, so closing goes from cursors to transactions to the attachment. Events
 * arrive on an engine thread and are passed to the registering thread through its event loop. Live
 * attachments are also listed under one process-wide lock, so that their running work can be
 * cancelled.
 */
#include "FbClient.h"
#include "FbErrorOptions.h"
#include "FbStatement.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace fb {

// ---------------------------------------------------------------------------------------------
// Client and status

Client &Client::instance()
{
    // Built on first use, so the lock folder is chosen in the constructor before any engine
    // interface is requested.
    static Client c;
    return c;
}

// Has the engine call notify when it shuts down because of a signal. Only the first non-null
// function is taken; later calls return without registering a second engine callback.
void OnShutdownBySignal(void (*notify)())
{
    // Static because the engine's callback is a plain function without captures and must still
    // find the pointer after this call has returned.
    static std::atomic<void (*)()> registered{nullptr};
    void (*none)() = nullptr;
    if (!notify || !registered.compare_exchange_strong(none, notify))
        return;
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(
        status,
        [](const int reason, const int, void *) {
            if (reason == fb_shutrsn_signal)
                if (void (*n)() = registered.load())
                    n();
            // Zero agrees to the shutdown; at the confirmation stage a non-zero answer would veto
            // it.
            return 0;
        },
        fb_shut_confirmation, nullptr);
}

namespace {
std::atomic<void (*)()> gRestoreSignals{nullptr};

// Runs the registered hook, if there is one. Attach, Create and Detach call it right after the
// engine call and before looking at the status, so it also runs when that call failed.
void restoreSignals()
{
    if (void (*r)() = gRestoreSignals.load())
        r();
}
} // namespace

// As with the shutdown hook, the first non-null function stays for the life of the process and
// later ones are ignored.
void OnEngineSignalsChanged(void (*restore)())
{
    void (*none)() = nullptr;
    if (restore)
        gRestoreSignals.compare_exchange_strong(none, restore);
}

namespace {
// Every attachment of the process while it is made, for a stop that cancels what they run. An
// attachment leaves the list before it is detached, under the same lock as a cancel.
std::mutex gLiveLock;
std::vector<IAttachment *> gLive;

void liveAdd(IAttachment *a)
{
    std::lock_guard<std::mutex> g(gLiveLock);
    gLive.push_back(a);
}
void liveRemove(IAttachment *a)
{
    std::lock_guard<std::mutex> g(gLiveLock);
    gLive.erase(std::remove(gLive.begin(), gLive.end(), a), gLive.end());
}
} // namespace

// Asks the engine to break off whatever each live attachment is running and returns how many
// requests were accepted. The lock is held for the whole loop: Detach must take it to remove its
// attachment from the list before detaching, so no pointer here can go stale midway.
int CancelRunningStatements()
{
    std::lock_guard<std::mutex> g(gLiveLock);
    int cancelled = 0;
    for (IAttachment *a : gLive) {
        // A fresh status for each attachment, so one that refuses doesn't affect the count for the
        // next.
        Status st;
        a->cancelOperation(st.w(), fb_cancel_raise);
        // An attachment running nothing answers that there is nothing to cancel.
        if (!st.failed())
            ++cancelled;
    }
    return cancelled;
}

Client::Client()
{
    // The embedded engine keeps its lock files in /tmp/firebird unless FIREBIRD_LOCK names
    // another folder. When that folder was made by another account and is not writable here,
    // a folder of this account is used instead (each embedded file is opened by one process).
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        // Must run before the master interface is requested below, so that the engine finds the
        // variable already set. With a temp path of /tmp and user id 1000 the folder becomes
        // /tmp/firebird-1000. A variable set from outside is left as it is.
        QFileInfo lock(QStringLiteral("/tmp/firebird"));
        if (lock.exists() && !lock.isWritable()) {
            QString dir = QDir::tempPath() + QStringLiteral("/firebird-") + QString::number(getuid());
            QDir().mkpath(dir);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
        }
    }
    FMaster = fb_get_master_interface();
    FProvider = FMaster->getDispatcher();
    FUtil = FMaster->getUtilInterface();
}

// Owns the engine's status object. raw must stay declared before wrapper, because members are
// initialised in declaration order and wrapper is built from raw.
struct Status::Impl
{
    IStatus *raw;
    CheckStatusWrapper wrapper;
    Impl() : raw(Client::instance().master()->getStatus()), wrapper(raw) {}
    ~Impl() { raw->dispose(); }
};

Status::Status() : d(std::make_unique<Impl>()) {}
Status::~Status() = default;

CheckStatusWrapper *Status::w() const { return &d->wrapper; }

// Looks at the error bit only, so a status that carries just warnings counts as success.
bool Status::failed() const { return d->wrapper.getState() & IStatus::STATE_ERRORS; }

void Status::clear() { d->wrapper.init(); }

namespace {
std::atomic<unsigned> &errorOptions()
{
    // A function-local static is ready even when another file's static initialiser sets the
    // options first; it is atomic because statuses may be checked on several threads.
    static std::atomic<unsigned> options{0};
    return options;
}

constexpr intptr_t kIscExcept = 335544517;
constexpr intptr_t kIscRandom = 335544382;

// The text a user exception was raised with: the engine lists, after "exception N", the
// exception's name and then its message as free-text arguments; empty for any other error.
QString userExceptionMessage(const intptr_t *errors)
{
    // Only a vector that starts with the user-exception code qualifies; anything else gives an
    // empty string, and check then keeps the engine's formatted text.
    if (!errors || errors[0] != isc_arg_gds || errors[1] != kIscExcept)
        return {};
    QStringList texts;
    bool random = false;
    // The vector is a run of tagged arguments: a tag and one value, except a counted string, which
    // has a length and a pointer and so takes three slots. A wrong step would read a value as a
    // tag.
    for (const intptr_t *p = errors; *p != isc_arg_end;) {
        switch (*p) {
        case isc_arg_gds:
            random = p[1] == kIscRandom;
            p += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            // A string counts only directly after the free-text code, and the flag is dropped
            // after each string, so arguments belonging to other codes are not collected.
            if (random)
                texts << QString::fromUtf8(reinterpret_cast<const char *>(p[1]));
            random = false;
            p += 2;
            break;
        case isc_arg_cstring:
            if (random)
                texts << QString::fromUtf8(reinterpret_cast<const char *>(p[2]), int(p[1]));
            random = false;
            p += 3;
            break;
        default:
            p += 2;
            break;
        }
    }
    // The first text is the exception's name and the second its message: for {"E_STOCK", "Not
    // enough goods"} the result is "Not enough goods". With fewer than two texts there is no
    // message to take.
    return texts.size() >= 2 ? texts[1] : QString();
}
} // namespace

void SetErrorHandlerOptions(unsigned Options) { errorOptions() = Options; }
unsigned ErrorHandlerOptions() { return errorOptions(); }

// Does nothing without an error; otherwise throws EFbError with the text, SQL code and engine
// code, leaving the status cleared for reuse. With db given, a lost connection is also reported to
// it before the throw. Without db the error still gets the lost-connection prefix, but no database
// is marked.
void Status::check(Database *db) const
{
    if (!failed())
        return;
    // Points into the status itself, so everything needed from it must be read before the init
    // call further down.
    const intptr_t *errors = d->wrapper.getErrors();
    char buf[2048];
    buf[0] = 0;
    Client::instance().util()->formatStatus(buf, sizeof buf - 1, &d->wrapper);
    QString msg = QString::fromUtf8(buf).trimmed();
    qint64 gdsCode = 0;
    if (errors && errors[0] == isc_arg_gds)
        gdsCode = errors[1];
    int sqlCode = errors ? isc_sqlcode(errors) : 0;
    // With oeException set, a user exception shows only the message it was raised with instead of
    // the engine's full formatted text. The codes stay the same.
    if (errorOptions() & oeException) {
        const QString own = userExceptionMessage(errors);
        if (!own.isEmpty())
            msg = own;
    }
    EFbError e(msg, sqlCode, gdsCode);
    d->wrapper.init();
    if (IsConnectionLost(e)) {
        // The server's own text stays after ours: handlers look for "connection shutdown" in it.
        e = EFbError(QString::fromUtf8(LostConnectionText) + msg, sqlCode, gdsCode);
        if (db)
            db->connectionLost();
    }
    throw e;
}

const char LostConnectionText[] = "Потеряно соединение с базой данных: ";
const char LostConnectionCause[] = "fb.ConnectionLost";

// Decides by the primary engine code alone, not by the text or the SQL code. A code added here
// also makes check mark the Database as lost, after which Detach skips commits and rollbacks.
bool IsConnectionLost(const EFbError &e)
{
    switch (e.gdsCode()) {
    case gds::network_error:
    case gds::net_read_err:
    case gds::net_write_err:
    case gds::shutdown:
    case gds::att_shutdown:
    case gds::lost_db_connection:
    case gds::conn_lost:
        return true;
    default:
        return false;
    }
}

// Splits a day number into the engine's date and its time in units of 1/10000 second, 864000000 to
// a day. The fraction is taken as a magnitude, so for negative values it still counts forward
// within the day: -1.25 gives day -1 and 216000000 ticks, which is 06:00.
void ToIscTimestamp(DateTime d, int &iscDate, unsigned &iscTime)
{
    double days = std::trunc(d);
    double frac = std::fabs(d - days);
    long long ticks = std::llround(frac * 864000000.0);
    long long day = (long long)days;
    // Rounding can reach a full day, which is not a valid time: 2.99999999999999 rounds to
    // 864000000 ticks and is carried to day 3 with time 0.
    if (ticks >= 864000000LL) {
        ticks -= 864000000LL;
        day += d < 0 ? -1 : 1;
    }
    iscDate = int(day + IscDateOffset);
    iscTime = unsigned(ticks);
}

DateTime FromIscTimestamp(int iscDate, unsigned iscTime)
{
    double day = double(iscDate - IscDateOffset);
    double frac = double(iscTime) / 864000000.0;
    // Before day 0 the time is subtracted, mirroring ToIscTimestamp: day -1 with 216000000 ticks
    // gives -1.25, not -0.75.
    return day < 0 ? day - frac : day + frac;
}

static TraceHook &traceHook()
{
    static TraceHook h;
    return h;
}
void SetTraceHook(TraceHook hook) { traceHook() = std::move(hook); }
const TraceHook &GetTraceHook() { return traceHook(); }

// ---------------------------------------------------------------------------------------------
// Events

namespace {

// The event parameter block: version 1, then per name its length, the name and a 32-bit count.
QByteArray buildEventBlock(const QStringList &names)
{
    // For the names "A" and "BC" this gives 1 + 6 + 7 = 14 bytes. The length takes one byte, so a
    // name can have up to 255 bytes in UTF-8, and names are counted in bytes, not characters.
    QByteArray b;
    b.append(char(1));
    for (const QString &n : names) {
        QByteArray u = n.toUtf8();
        b.append(char(u.size()));
        b.append(u);
        b.append(4, char(0));
    }
    return b;
}

// Reads the counts back in the order of the names. In the block for "A" and "BC" the counts start
// at offsets 3 and 10. They are little-endian, so bytes 05 01 00 00 mean 261. A block cut short
// yields only the counts that are complete.
std::vector<quint32> eventCounts(const QByteArray &block)
{
    std::vector<quint32> out;
    int p = 1;
    while (p < block.size()) {
        int len = quint8(block[p]);
        p += 1 + len;
        if (p + 4 > block.size())
            break;
        const auto *c = reinterpret_cast<const quint8 *>(block.constData() + p);
        out.push_back(quint32(c[0]) | quint32(c[1]) << 8 | quint32(c[2]) << 16 | quint32(c[3]) << 24);
        p += 4;
    }
    return out;
}

} // namespace

struct Database::Events
{
    // The part both threads touch, guarded by mutex. The subscription and the engine's callback
    // each hold a shared_ptr to it, so a late callback still finds valid memory after
    // UnregisterEvents has dropped the subscription.
    struct Shared
    {
        QMutex mutex;
        QObject *sink = nullptr; // lives in the registering thread
        bool cancelled = false;
        // The engine answers a new registration once with the counts it starts from; set when
        // that answer has been taken, so registering can wait for it (see RegisterEvents).
        bool answered = false;
        QWaitCondition answeredCond;
    };

    // The object the engine calls from its own thread. It is reference counted and starts with one
    // reference, which belongs to the subscription and is given back in UnregisterEvents; the
    // object deletes itself when the last holder releases it.
    class Callback : public IEventCallbackImpl<Callback, CheckStatusWrapper>
    {
    public:
        explicit Callback(std::shared_ptr<Shared> s, std::function<void(QByteArray)> deliver)
            : FShared(std::move(s)), FDeliver(std::move(deliver)) {}
        void addRef() override { ++FRefs; }
        int release() override
        {
            if (--FRefs == 0) {
                delete this;
                return 0;
            }
            return 1;
        }
        void eventCallbackFunction(unsigned length, const unsigned char *events) override
        {
            // Copied at once, because the engine's buffer can't be relied on after this call
            // returns, while the delivery runs later.
            QByteArray data(reinterpret_cast<const char *>(events), int(length));
            QMutexLocker lock(&FShared->mutex);
            // Set before the early return below, so that even an empty answer wakes
            // RegisterEvents.
            if (!FShared->answered) {
                FShared->answered = true;
                FShared->answeredCond.wakeAll();
            }
            if (FShared->cancelled || !FShared->sink || length == 0)
                return;
            auto deliver = FDeliver;
            // Posted with the mutex held: UnregisterEvents needs the same mutex to clear sink
            // before deleting it, so sink can't vanish between the test above and this call. The
            // queued delivery runs in the thread sink lives in, which therefore needs a running
            // event loop.
            QMetaObject::invokeMethod(FShared->sink, [deliver, data] { deliver(data); }, Qt::QueuedConnection);
        }

    private:
        std::shared_ptr<Shared> FShared;
        std::function<void(QByteArray)> FDeliver;
        std::atomic<int> FRefs{1};
    };

    QStringList names;
    EventCallback callback;
    QByteArray block;
    bool initial = true;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    Callback *cb = nullptr;
    IEvents *handle = nullptr;
    QObject *sink = nullptr;
};

// Subscribes to the names and replaces any earlier subscription. Needs an open attachment.
// callback gets a name and the number of posts since the last delivery, in the thread that called
// this method.
void Database::RegisterEvents(const QStringList &names, EventCallback callback)
{
    CheckConnected();
    UnregisterEvents();
    auto ev = std::make_unique<Events>();
    ev->names = names;
    ev->callback = std::move(callback);
    ev->block = buildEventBlock(names);
    ev->sink = new QObject(this);
    ev->shared->sink = ev->sink;
    Events *raw = ev.get();
    QPointer<Database> self(this);
    ev->cb = new Events::Callback(ev->shared, [self, raw](QByteArray data) {
        // A queued delivery may run after the Database is gone, detached or subscribed anew. raw
        // may be used only while it is still the current subscription.
        if (!self || self->FEvents.get() != raw || !self->FAttachment)
            return;
        std::vector<quint32> before = eventCounts(raw->block);
        std::vector<quint32> after = eventCounts(data);
        raw->block = data;
        bool initial = raw->initial;
        raw->initial = false;
        // Queue again before delivering, so a post during the callback is not lost.
        Status st;
        if (raw->handle) {
            // A registration fires once, so the used handle is dropped and a new one queued with
            // the counts just received. Those counts are the baseline: the engine answers when a
            // count moves past them.
            raw->handle->release();
            raw->handle = nullptr;
        }
        raw->handle = self->FAttachment->queEvents(st.w(), raw->cb, unsigned(raw->block.size()),
                                                   reinterpret_cast<const unsigned char *>(raw->block.constData()));
        if (st.failed())
            raw->handle = nullptr;
        // The first answer only moves the baseline from zero to the engine's current counts;
        // reporting it would announce posts made before the subscription.
        if (initial)
            return;
        // Counts are running totals, so the difference is what gets reported: from {3, 7} to {3,
        // 9} only the second name is called, with 2.
        for (size_t i = 0; i < after.size() && i < before.size() && int(i) < raw->names.size(); ++i)
            if (after[i] != before[i] && raw->callback)
                raw->callback(raw->names[int(i)], int(after[i] - before[i]));
    });
    Status st;
    ev->handle = FAttachment->queEvents(st.w(), ev->cb, unsigned(ev->block.size()),
                                        reinterpret_cast<const unsigned char *>(ev->block.constData()));
    // Stored before the status is checked: if queueing failed and check throws, the callback and
    // sink still have an owner and are freed by the next UnregisterEvents.
    FEvents = std::move(ev);
    st.check(this);
    // The first answer only tells the counts to start from and is not delivered. Should the
    // engine take it after a post that follows this call, that post would count as a starting
    // count and be lost, so the registration ends only once the first answer has been taken.
    std::shared_ptr<Events::Shared> shared = FEvents->shared;
    QMutexLocker lock(&shared->mutex);
    // Waits five seconds at most and then returns without an error. The answer is noted on the
    // engine's thread, so blocking this one doesn't hold it up.
    if (!shared->answered)
        shared->answeredCond.wait(&shared->mutex, 5000);
}

// Ends the subscription in a fixed order: mark it cancelled, cancel at the engine, give up the
// callback reference, delete sink. Does nothing without a subscription.
void Database::UnregisterEvents()
{
    if (!FEvents)
        return;
    {
        // The lock covers only the flags and is let go before the cancel, since a callback running
        // meanwhile needs the same mutex.
        QMutexLocker lock(&FEvents->shared->mutex);
        FEvents->shared->cancelled = true;
        FEvents->shared->sink = nullptr;
    }
    if (FEvents->handle) {
        Status st;
        FEvents->handle->cancel(st.w());
        // A successful cancel already gives up the interface, so it is released by hand only after
        // a failure.
        if (st.failed())
            FEvents->handle->release();
        FEvents->handle = nullptr;
    }
    if (FEvents->cb)
        FEvents->cb->release();
    // Deleting sink also discards deliveries still queued for it.
    delete FEvents->sink;
    FEvents.reset();
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(QObject *parent) : QObject(parent) {}

Database::~Database()
{
    // Detach can throw when the final detach fails, and an exception must not leave a destructor.
    try {
        Detach();
    } catch (...) {
    }
}

// Builds the connection parameters for Attach and Create. Empty login fields are left out rather
// than sent empty, a negative ForcedWrites leaves the database's setting alone, and page size and
// default character set go in only on creation.
QByteArray Database::buildDpb(bool create, int pageSize) const
{
    Status st;
    IXpbBuilder *b = Client::instance().util()->getXpbBuilder(st.w(), IXpbBuilder::DPB, nullptr, 0);
    st.check();
    if (!UserName.isEmpty())
        b->insertString(st.w(), isc_dpb_user_name, UserName.toUtf8().constData());
    if (!Password.isEmpty())
        b->insertString(st.w(), isc_dpb_password, Password.toUtf8().constData());
    if (!RoleName.isEmpty())
        b->insertString(st.w(), isc_dpb_sql_role_name, RoleName.toUtf8().constData());
    b->insertString(st.w(), isc_dpb_lc_ctype, CharSet.toUtf8().constData());
    b->insertInt(st.w(), isc_dpb_sql_dialect, Dialect);
    if (ForcedWrites >= 0)
        b->insertInt(st.w(), isc_dpb_force_write, ForcedWrites);
    if (create) {
        b->insertInt(st.w(), isc_dpb_page_size, pageSize);
        b->insertString(st.w(), isc_dpb_set_db_charset, CharSet.toUtf8().constData());
    }
    QByteArray out(reinterpret_cast<const char *>(b->getBuffer(st.w())), int(b->getBufferLength(st.w())));
    b->dispose();
    st.check();
    return out;
}

// Opens the connection; when one is open already it returns quietly, unlike Create, which throws.
// State changes only after the status check, so a failed attempt leaves the object detached.
void Database::Attach()
{
    if (FAttachment)
        return;
    if (DatabaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указано имя базы данных"));
    Status st;
    QByteArray dpb = buildDpb(false, 0);
    IAttachment *a = Client::instance().provider()->attachDatabase(
        st.w(), DatabaseName.toUtf8().constData(), unsigned(dpb.size()), reinterpret_cast<const unsigned char *>(dpb.constData()));
    restoreSignals();
    try {
        // No database is passed, so a failed attempt doesn't trigger OnConnectionLost.
        st.check();
    } catch (const EFbError &e) {
        // A server that never answered lost nothing: the attachment was never made.
        const QString lost = QString::fromUtf8(LostConnectionText);
        if (e.message().startsWith(lost))
            throw EFbError(QStringLiteral("Не удалось подключиться к базе данных: ") + e.message().mid(lost.size()), e.sqlCode(), e.gdsCode());
        throw;
    }
    FAttachment = a;
    FLost = false;
    liveAdd(a);
}

void Database::Create(int pageSize)
{
    if (FAttachment)
        throw EDatabaseError(QStringLiteral("База данных уже подключена"));
    if (DatabaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указано имя базы данных"));
    Status st;
    QByteArray dpb = buildDpb(true, pageSize);
    IAttachment *a = Client::instance().provider()->createDatabase(
        st.w(), DatabaseName.toUtf8().constData(), unsigned(dpb.size()), reinterpret_cast<const unsigned char *>(dpb.constData()));
    restoreSignals();
    st.check();
    FAttachment = a;
    FLost = false;
    liveAdd(a);
}

// Ends whatever is still active by each transaction's own DefaultAction, going through a copy of
// the list. A failed end is followed by a rollback, and errors are swallowed so that one
// transaction can't stop the others; what remains active is left for Detach to abandon.
void Database::endTransactions()
{
    auto list = FTransactions;
    for (auto &t : list) {
        if (!t || !t->Active())
            continue;
        try {
            // The attachment is about to close, so actions that would keep the transaction open
            // are replaced by their final forms: StayIn and CommitRetaining commit,
            // RollbackRetaining rolls back.
            EndAction a = t->DefaultAction;
            if (a == EndAction::StayIn || a == EndAction::CommitRetaining)
                a = EndAction::Commit;
            if (a == EndAction::RollbackRetaining)
                a = EndAction::Rollback;
            t->End(a);
        } catch (...) {
            try {
                t->Rollback();
            } catch (...) {
            }
        }
    }
}

// Closes the connection; does nothing when there is none. Events and transactions go first because
// they still need the attachment. After a lost connection no transaction is ended at the server;
// the handles are only released.
void Database::Detach()
{
    if (!FAttachment)
        return;
    UnregisterEvents();
    if (!FLost)
        endTransactions();
    emit detaching();
    // Transactions still holding handles (a lost connection) only release them.
    for (auto &t : FTransactions)
        if (t && t->Active())
            t->Abandon();
    Status st;
    IAttachment *a = FAttachment;
    // Cleared before the engine is called, so the object counts as disconnected even if the detach
    // fails and throws. Taking the attachment off the live list first keeps
    // CancelRunningStatements away from it.
    FAttachment = nullptr;
    liveRemove(a);
    a->detach(st.w());
    restoreSignals();
    if (st.failed()) {
        // A successful detach gives up the interface itself; after a failure it has to be released
        // here. The error is passed on only if the connection wasn't already known to be lost.
        a->release();
        if (!FLost)
            st.check();
    }
}

void Database::CheckConnected() const
{
    if (!FAttachment)
        throw EDatabaseError(QStringLiteral("База данных не подключена"));
}

// Runs the handler once per attachment, however many calls fail afterwards; Attach and Create
// reset the flag. The attachment itself stays in place until Detach.
void Database::connectionLost()
{
    if (FLost)
        return;
    FLost = true;
    if (OnConnectionLost)
        OnConnectionLost(this);
}

static qint64 infoValue(IAttachment *a, Database *db, unsigned char item)
{
    Status st;
    unsigned char items[] = {item, isc_info_end};
    unsigned char buf[64] = {};
    a->getInfo(st.w(), sizeof items, items, sizeof buf, buf);
    st.check(db);
    // The reply is the item code, a two-byte length and then the value, both little-endian. A
    // different first byte means the engine didn't answer this item, so nothing after it may be
    // read as its value.
    if (buf[0] != item)
        throw EDatabaseError(QStringLiteral("Сервер не сообщил сведения о подключении"));
    int len = int(isc_portable_integer(buf + 1, 2));
    return isc_portable_integer(buf + 3, short(len));
}

qint64 Database::AttachmentID()
{
    CheckConnected();
    return infoValue(FAttachment, this, isc_info_attachment_id);
}

int Database::OdsMajor()
{
    CheckConnected();
    return int(infoValue(FAttachment, this, isc_info_ods_version));
}

// Keeps each transaction once, and clears entries whose object is gone before adding a new one.
void Database::addTransaction(Transaction *t)
{
    for (auto &p : FTransactions)
        if (p == t)
            return;
    FTransactions.erase(std::remove_if(FTransactions.begin(), FTransactions.end(), [](auto &p) { return !p; }),
                        FTransactions.end());
    FTransactions.push_back(t);
}

void Database::removeTransaction(Transaction *t)
{
    FTransactions.erase(std::remove_if(FTransactions.begin(), FTransactions.end(),
                                       [t](auto &p) { return !p || p == t; }),
                        FTransactions.end());
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(QObject *parent, Database *db) : QObject(parent)
{
    SetDefaultDatabase(db);
    Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
              QStringLiteral("read_committed")};
}

// An open transaction is ended by its DefaultAction, with StayIn turned into a rollback because
// nobody could end it later. If the end fails or was a retaining one, the handle is still there
// and is released directly.
Transaction::~Transaction()
{
    if (FHandle) {
        try {
            End(DefaultAction == EndAction::StayIn ? EndAction::Rollback : DefaultAction);
        } catch (...) {
        }
        if (FHandle) {
            closeCursors();
            FHandle->release();
            FHandle = nullptr;
        }
    }
    if (FDatabase)
        FDatabase->removeTransaction(this);
}

// Moves the transaction from one database's list to another's; null just takes it off. Refused
// while active, since the handle belongs to the old attachment.
void Transaction::SetDefaultDatabase(Database *db)
{
    if (FDatabase == db)
        return;
    if (Active())
        throw EDatabaseError(QStringLiteral("Нельзя сменить базу данных активной транзакции"));
    if (FDatabase)
        FDatabase->removeTransaction(this);
    FDatabase = db;
    if (db)
        db->addTransaction(this);
}

// Ends the transaction by action once ms milliseconds have passed since it started. Zero or less
// removes the limit. Setting it on an active transaction starts the count from now.
void Transaction::SetTimeout(int ms, EndAction action)
{
    FTimeoutMs = ms;
    FTimeoutAction = action;
    if (ms <= 0) {
        delete FTimer;
        FTimer = nullptr;
        return;
    }
    if (!FTimer) {
        FTimer = new QTimer(this);
        FTimer->setSingleShot(true);
        connect(FTimer, &QTimer::timeout, this, [this] {
            if (Active()) {
                // Errors are swallowed because an exception must not pass from a slot into Qt's
                // event loop.
                try {
                    End(FTimeoutAction);
                } catch (...) {
                }
            }
        });
    }
    FTimer->setInterval(ms);
    if (Active())
        FTimer->start();
}

// Turns the Params lines into the engine's parameter block, in their order. Case, outer spaces and
// the "isc_tpb_" prefix don't matter, and blank lines are skipped. An unknown word throws, so a
// typo can't quietly start a transaction with other settings.
QByteArray Transaction::buildTpb() const
{
    QByteArray b;
    b.append(char(isc_tpb_version3));
    for (const QString &line : Params) {
        QString k = line.trimmed().toLower();
        if (k.startsWith(QLatin1String("isc_tpb_")))
            k = k.mid(8);
        if (k.isEmpty())
            continue;
        // "lock_timeout=N": a wait transaction gives up a lock after N seconds.
        if (k.startsWith(QLatin1String("lock_timeout="))) {
            bool ok = false;
            const int seconds = k.mid(13).toInt(&ok);
            if (!ok || seconds <= 0 || seconds > 32767)
                throw EDatabaseError(QStringLiteral("Неизвестный параметр транзакции: ") + line);
            // Written as tag, length 2 and the seconds with the low byte first: 300 gives 2C 01.
            // The upper bound of 32767 keeps the value within a signed 16-bit number.
            b.append(char(isc_tpb_lock_timeout));
            b.append(char(2));
            b.append(char(seconds & 0xff));
            b.append(char((seconds >> 8) & 0xff));
            continue;
        }
        int tag = -1;
        if (k == QLatin1String("write")) tag = isc_tpb_write;
        else if (k == QLatin1String("read")) tag = isc_tpb_read;
        else if (k == QLatin1String("wait")) tag = isc_tpb_wait;
        else if (k == QLatin1String("nowait")) tag = isc_tpb_nowait;
        else if (k == QLatin1String("concurrency")) tag = isc_tpb_concurrency;
        else if (k == QLatin1String("consistency")) tag = isc_tpb_consistency;
        else if (k == QLatin1String("read_committed")) tag = isc_tpb_read_committed;
        else if (k == QLatin1String("rec_version")) tag = isc_tpb_rec_version;
        else if (k == QLatin1String("no_rec_version")) tag = isc_tpb_no_rec_version;
        else if (k == QLatin1String("no_auto_undo")) tag = isc_tpb_no_auto_undo;
        else
            throw EDatabaseError(QStringLiteral("Неизвестный параметр транзакции: ") + line);
        b.append(char(tag));
    }
    return b;
}

void Transaction::StartTransaction()
{
    if (FHandle)
        throw EDatabaseError(QStringLiteral("Транзакция уже активна"));
    if (!FDatabase)
        throw EDatabaseError(QStringLiteral("Транзакции не назначена база данных"));
    FDatabase->CheckConnected();
    QByteArray tpb = buildTpb();
    Status st;
    FHandle = FDatabase->handle()->startTransaction(st.w(), unsigned(tpb.size()),
                                                    reinterpret_cast<const unsigned char *>(tpb.constData()));
    if (st.failed())
        FHandle = nullptr;
    st.check(FDatabase);
    if (FTimer)
        FTimer->start();
}

// Starts the transaction on demand when AutoStart allows it; otherwise an inactive transaction is
// an error.
void Transaction::EnsureActive()
{
    if (FHandle)
        return;
    if (!AutoStart)
        throw EDatabaseError(QStringLiteral("Транзакция не активна"));
    StartTransaction();
}

void Transaction::closeCursors()
{
    // Goes through a copy, so a statement that leaves the list while its cursor closes doesn't
    // upset the loop.
    auto list = FStatements;
    for (auto &s : list)
        if (s)
            s->closeCursor();
}

// Only forgets the handle, because a successful commit or rollback has already given up the
// interface; Abandon, which makes neither, releases it before calling this.
void Transaction::released()
{
    FHandle = nullptr;
    if (FTimer)
        FTimer->stop();
}

// Ends or continues the transaction; does nothing when it isn't active. Commit and rollback close
// the open cursors first, the retaining forms leave them and the handle in place. On failure the
// handle is kept and the error thrown, so the caller can still roll back, as endTransactions does.
void Transaction::End(EndAction a)
{
    if (!FHandle)
        return;
    Status st;
    switch (a) {
    case EndAction::StayIn:
        return;
    case EndAction::Commit:
        closeCursors();
        FHandle->commit(st.w());
        if (!st.failed())
            released();
        break;
    case EndAction::Rollback:
        closeCursors();
        FHandle->rollback(st.w());
        if (!st.failed())
            released();
        break;
    case EndAction::CommitRetaining:
        FHandle->commitRetaining(st.w());
        break;
    case EndAction::RollbackRetaining:
        FHandle->rollbackRetaining(st.w());
        break;
    }
    st.check(FDatabase);
}

// Drops the handle without asking the server to commit or roll back, for connections where such a
// call can no longer succeed.
void Transaction::Abandon()
{
    if (!FHandle)
        return;
    closeCursors();
    FHandle->release();
    released();
}

void Transaction::Commit() { End(EndAction::Commit); }
void Transaction::CommitRetaining() { End(EndAction::CommitRetaining); }
void Transaction::Rollback() { End(EndAction::Rollback); }
void Transaction::RollbackRetaining() { End(EndAction::RollbackRetaining); }

// Registers a statement once, so that closeCursors reaches it; entries of destroyed statements are
// cleared on the way.
void Transaction::addStatement(Statement *s)
{
    for (auto &p : FStatements)
        if (p == s)
            return;
    FStatements.erase(std::remove_if(FStatements.begin(), FStatements.end(), [](auto &p) { return !p; }),
                      FStatements.end());
    FStatements.push_back(s);
}

void Transaction::removeStatement(Statement *s)
{
    FStatements.erase(std::remove_if(FStatements.begin(), FStatements.end(),
                                     [s](auto &p) { return !p || p == s; }),
                      FStatements.end());
}

} // namespace fb
