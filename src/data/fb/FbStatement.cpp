// The statement: prepare, parameters, blobs, execute and fetch. The named-parameter parser is in
// FbNamedParams.cpp, the input values and packed rows in FbStatementValues.cpp.
#include "FbStatement.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace fb {

// One hook shared by all statements. The local static is built on first use, so it can be set
// during the start-up of other files without depending on their order.
static PrepareHook &prepareHook()
{
    static PrepareHook h;
    return h;
}

void SetPrepareHook(PrepareHook hook) { prepareHook() = std::move(hook); }
const PrepareHook &GetPrepareHook() { return prepareHook(); }

// ---------------------------------------------------------------------------------------------
// Blobs

QByteArray ReadBlob(Database *db, Transaction *tr, const void *blobId)
{
    Status st;
    // The id is copied out because blobId may point into a row buffer with no alignment for
    // ISC_QUAD.
    ISC_QUAD id;
    std::memcpy(&id, blobId, sizeof id);
    IBlob *blob = db->handle()->openBlob(st.w(), tr->handle(), &id, 0, nullptr);
    st.check(db);
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        int rc = blob->getSegment(st.w(), sizeof buf, buf, &got);
        // RESULT_SEGMENT means the buffer was filled before the segment ended and the rest comes
        // with the next call, so both results append. 70000 bytes stored by WriteBlob arrive as
        // 32767, 32767 and 4466.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(buf, int(got));
            continue;
        }
        break;
    }
    // The loop ends on the end of data as well as on an error; only the status tells them apart.
    // The handle is released first because check throws.
    if (st.failed()) {
        blob->release();
        st.check(db);
    }
    // The data is complete by now, so a failed close only costs the release and is not raised.
    blob->close(st.w());
    if (st.failed())
        blob->release();
    return out;
}

void WriteBlob(Database *db, Transaction *tr, const QByteArray &data, void *blobId)
{
    Status st;
    ISC_QUAD id;
    IBlob *blob = db->handle()->createBlob(st.w(), tr->handle(), &id, 0, nullptr);
    st.check(db);
    // Empty data writes no segment and still yields a valid, empty blob.
    int pos = 0;
    while (pos < data.size()) {
        int len = qMin(32767, int(data.size()) - pos);
        blob->putSegment(st.w(), unsigned(len), data.constData() + pos);
        if (st.failed()) {
            blob->release();
            st.check(db);
        }
        pos += len;
    }
    blob->close(st.w());
    if (st.failed()) {
        blob->release();
        st.check(db);
    }
    // The id is handed out only after close has succeeded, so the caller's buffer is untouched
    // when writing fails.
    std::memcpy(blobId, &id, sizeof id);
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(QObject *parent, Transaction *tr) : QObject(parent) { SetTransaction(tr); }

// The cursor and the statement handle are given up while the transaction is still linked; only
// then does the transaction forget this object.
Statement::~Statement()
{
    release();
    if (FTransaction)
        FTransaction->removeStatement(this);
}

// An open cursor belongs to the old transaction and must be closed before the switch. The prepared
// statement is kept: Prepare finds it again as long as the database is the same.
void Statement::SetTransaction(Transaction *tr)
{
    if (FTransaction == tr)
        return;
    closeCursor();
    if (FTransaction)
        FTransaction->removeStatement(this);
    FTransaction = tr;
    if (tr)
        tr->addStatement(this);
}

Database *Statement::GetDatabase() const
{
    if (FDatabase)
        return FDatabase;
    return FTransaction ? FTransaction->DefaultDatabase() : nullptr;
}

Database *Statement::requireDatabase() const
{
    Database *db = GetDatabase();
    if (!db)
        throw EDatabaseError(QStringLiteral("Запросу не назначена база данных"));
    db->CheckConnected();
    return db;
}

// Setting the same text again keeps the prepared statement and the parameter values. Another text
// drops both, so parameters must be set after SetSQL, not before.
void Statement::SetSQL(const QString &sql)
{
    if (sql == FSQL && FParsedValid)
        return;
    release();
    FSQL = sql;
    FParsedValid = false;
    FType = StatementType::Unknown;
    parse();
}

// Values are held once per distinct parameter, not per place in the text. With "A = :X or B = :X"
// FParams has one entry, and PositionParam leads both places to it. A parameter without a name
// gets no index entry and is reached by number only.
void Statement::parse()
{
    if (FParsedValid)
        return;
    FParsed = ParseNamedParams(FSQL);
    FParams.assign(FParsed.Distinct.size(), Variant());
    FNameIndex.clear();
    for (int i = 0; i < FParsed.Distinct.size(); ++i)
        if (!FParsed.Distinct[i].isEmpty() && !FNameIndex.contains(FParsed.Distinct[i]))
            FNameIndex.insert(FParsed.Distinct[i], i);
    FParsedValid = true;
}

// Drops what belongs to the prepared statement, the cursor first because it depends on the
// statement. The SQL text, its parsing and the parameter values stay, so Prepare can build
// everything anew after a detach without the caller setting values again.
void Statement::release()
{
    closeCursor();
    FHasRow = false;
    FEof = true;
    if (FStmt) {
        Status st;
        // free tells the server to drop the statement and gives up the handle on success. Without
        // a connection, or after a failed free, only the client's reference can be released.
        if (FPreparedOn && FPreparedOn->Connected()) {
            FStmt->free(st.w());
            if (st.failed())
                FStmt->release();
        } else {
            FStmt->release();
        }
        FStmt = nullptr;
    }
    if (FOutMeta) {
        FOutMeta->release();
        FOutMeta = nullptr;
    }
    if (FInMeta) {
        FInMeta->release();
        FInMeta = nullptr;
    }
    // Without this a later detach of the old database would still release a statement prepared
    // elsewhere, and repeated prepares would pile up connections.
    if (FPreparedOn)
        disconnect(FPreparedOn, &Database::detaching, this, nullptr);
    FPreparedOn = nullptr;
    FColumns.clear();
    FInColumns.clear();
    FInBuf.clear();
    FFlags = 0;
}

void Statement::readColumns(IMessageMetadata *meta, std::vector<Column> &out)
{
    Status st;
    out.clear();
    unsigned n = meta->getCount(st.w());
    st.check();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.Name = QString::fromUtf8(meta->getField(st.w(), i));
        c.Alias = QString::fromUtf8(meta->getAlias(st.w(), i));
        c.Relation = QString::fromUtf8(meta->getRelation(st.w(), i));
        // The lowest bit only marks a nullable column. Without clearing it the comparisons with
        // the sqltype constants would miss: 497 has to become 496.
        c.SqlType = int(meta->getType(st.w(), i) & ~1u);
        c.SubType = meta->getSubType(st.w(), i);
        c.Scale = meta->getScale(st.w(), i);
        c.Length = int(meta->getLength(st.w(), i));
        // The low byte is the character set's id; the bits above it carry the collation.
        c.CharSet = int(meta->getCharSet(st.w(), i) & 0xFF);
        c.Nullable = meta->isNullable(st.w(), i);
        c.Offset = meta->getOffset(st.w(), i);
        c.NullOffset = meta->getNullOffset(st.w(), i);
        st.check();
        // Length is in bytes. Set 4 reserves four bytes a character and set 3 three, so 40 bytes
        // in set 4 give a CharLength of 10. For other sets and types the two are equal.
        c.CharLength = c.Length;
        if (c.SqlType == sqltype::Text || c.SqlType == sqltype::Varying) {
            if (c.CharSet == 4)
                c.CharLength = c.Length / 4;
            else if (c.CharSet == 3)
                c.CharLength = c.Length / 3;
        }
        out.push_back(c);
    }
}

// Does nothing when already prepared on the same database, so methods that need the columns can
// call it freely. Otherwise it starts the transaction if needed, since the server prepares within
// one, then reads both column lists and sizes the message buffers.
void Statement::Prepare()
{
    Database *db = requireDatabase();
    if (FStmt && FPreparedOn == db)
        return;
    release();
    parse();
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Запросу не назначена транзакция"));
    FTransaction->EnsureActive();
    Status st;
    QByteArray text = FParsed.Text.toUtf8();
    IStatement *stmt = db->handle()->prepare(st.w(), FTransaction->handle(), unsigned(text.size()), text.constData(),
                                             unsigned(db->Dialect), IStatement::PREPARE_PREFETCH_METADATA);
    st.check(db);
    FStmt = stmt;
    FPreparedOn = db;
    ++FPrepareCount;
    // Runs only after the server has accepted the text, and gets the SQL with its named
    // parameters, not the text that was sent.
    if (const PrepareHook &hook = GetPrepareHook())
        hook(FSQL);
    // The handles must be given up before the connection goes. The next Execute then prepares
    // again by itself.
    connect(db, &Database::detaching, this, [this] { release(); });
    FType = StatementType(FStmt->getType(st.w()));
    FFlags = FStmt->getFlags(st.w());
    FOutMeta = FStmt->getOutputMetadata(st.w());
    st.check(db);
    FInMeta = FStmt->getInputMetadata(st.w());
    st.check(db);
    readColumns(FOutMeta, FColumns);
    readColumns(FInMeta, FInColumns);
    // The server's count must match the places found by the parser, because PositionParam is
    // indexed by input column later. The count is saved before release clears FInColumns, and
    // release makes sure that the next call does not take this statement for a prepared one.
    if (FInColumns.size() != size_t(FParsed.Names.size())) {
        int have = int(FInColumns.size());
        release();
        throw EDatabaseError(QStringLiteral("Число параметров запроса (%1) не совпадает с разобранным (%2)")
                                 .arg(have)
                                 .arg(FParsed.Names.size()));
    }
    Status st2;
    // One buffer serves all rows of a result: a fetch overwrites the row before it.
    FOutBuf = QByteArray(int(FOutMeta->getMessageLength(st2.w())), char(0));
    FInBuf = QByteArray(int(FInMeta->getMessageLength(st2.w())), char(0));
    st2.check(db);
}

// The type comes from the server, so asking for it may prepare the statement and start the
// transaction.
StatementType Statement::Type()
{
    Prepare();
    return FType;
}

int Statement::ParamCount()
{
    parse();
    return int(FParsed.Distinct.size());
}

QString Statement::ParamName(int i)
{
    parse();
    return FParsed.Distinct.at(i);
}

// The exact name wins, then its upper-case form: "id" finds a parameter ID, but "ID" does not find
// one spelled id. Returns -1 when neither is known.
int Statement::ParamIndex(const QString &name)
{
    parse();
    auto it = FNameIndex.constFind(name);
    if (it != FNameIndex.constEnd())
        return it.value();
    it = FNameIndex.constFind(name.toUpper());
    return it != FNameIndex.constEnd() ? it.value() : -1;
}

// Only stores the value; nothing is sent or checked against the column until Execute. It stays set
// for further executions until it is replaced, cleared or the SQL changes.
void Statement::SetParam(int i, const Variant &v)
{
    parse();
    if (i < 0 || size_t(i) >= FParams.size())
        throw EDatabaseError(QStringLiteral("Неверный номер параметра: %1").arg(i));
    FParams[size_t(i)] = v;
}

void Statement::SetParam(const QString &name, const Variant &v)
{
    int i = ParamIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Параметр %1 не найден").arg(name));
    FParams[size_t(i)] = v;
}

Variant Statement::Param(int i) const { return FParams.at(size_t(i)); }

void Statement::ClearParams()
{
    for (auto &p : FParams)
        p = Variant();
}

// Builds a message whose column types follow the values instead of the prepared layout, leaving
// the conversion to the server. It works in two passes: first the types, since they decide the
// offsets, then the data. Needs a prepared statement and an active transaction, because blobs are
// written on the way. The caller owns the metadata returned and must release it; it is null when
// there are no parameters.
IMessageMetadata *Statement::buildInput(QByteArray &buf)
{
    if (FInColumns.empty())
        return nullptr;
    Database *db = GetDatabase();
    Status st;
    IMetadataBuilder *b = FInMeta->getBuilder(st.w());
    st.check(db);
    struct Prepared
    {
        QByteArray bytes; // text, binary or blob payload
        bool blob = false;
    };
    std::vector<Prepared> pre(FInColumns.size());
    for (size_t i = 0; i < FInColumns.size(); ++i) {
        const Column &c = FInColumns[i];
        const Variant &v = FParams[size_t(FParsed.PositionParam[i])];
        unsigned idx = unsigned(i);
        // The lowest bit set declares the column nullable. Scale, subtype and character set fall
        // back to 0, replacing what the builder took over from the server's layout.
        auto setType = [&](int type, int len, int scale = 0, int sub = 0, int cs = 0) {
            b->setType(st.w(), idx, unsigned(type | 1));
            b->setSubType(st.w(), idx, sub);
            b->setLength(st.w(), idx, unsigned(len));
            b->setScale(st.w(), idx, scale);
            b->setCharSet(st.w(), idx, unsigned(cs));
        };
        switch (v.type()) {
        case Variant::Empty:
        case Variant::Null:
            break; // the server's own type with the null flag
        // A column that is not BOOLEAN gets the value as a 4-byte integer, 0 or 1.
        case Variant::Bool:
            if (c.SqlType == sqltype::Boolean)
                setType(sqltype::Boolean, 1);
            else
                setType(sqltype::Long, 4);
            break;
        case Variant::Int32:
        case Variant::Int64:
            setType(sqltype::Int64, 8);
            break;
        case Variant::Double:
            setType(sqltype::Double, 8);
            break;
        // Currency travels as its raw integer with four decimals: 12.34 is sent as 123400 with
        // scale -4.
        case Variant::CurrencyT:
            setType(sqltype::Int64, 8, -4);
            break;
        case Variant::DateTimeT:
            if (c.SqlType == sqltype::Date)
                setType(sqltype::Date, 4);
            else if (c.SqlType == sqltype::Time)
                setType(sqltype::Time, 4);
            else
                setType(sqltype::Timestamp, 8);
            break;
        case Variant::String:
        case Variant::Bytes: {
            bool text = v.type() == Variant::String;
            pre[i].bytes = text ? v.toString().toUtf8() : v.toBytes();
            // A blob column gets only an 8-byte id in the message, so the length limit below does
            // not apply to it.
            if (c.SqlType == sqltype::Blob) {
                pre[i].blob = true;
                setType(sqltype::Blob, 8, 0, c.SubType, c.CharSet);
            } else {
                if (pre[i].bytes.size() > 32765) {
                    b->release();
                    throw EDatabaseError(QStringLiteral("Значение параметра %1 длиннее 32765 байт").arg(FParsed.Names[int(i)]));
                }
                // An empty string is declared with length 1 and carries its real length 0 in the
                // data. Text is sent in character set 4, the set of its UTF-8 bytes, and binary
                // data in set 1.
                setType(sqltype::Varying, qMax(1, int(pre[i].bytes.size())), 0, 0, text ? 4 : 1);
            }
            break;
        }
        case Variant::Array:
            b->release();
            throw EDatabaseError(QStringLiteral("Массив нельзя передать параметром запроса (%1)")
                                     .arg(FParsed.Names[int(i)]));
        }
        if (st.failed()) {
            b->release();
            st.check(db);
        }
    }
    // The offsets are fixed only now. The builder is done with and is released before check can
    // throw.
    IMessageMetadata *meta = b->getMetadata(st.w());
    b->release();
    st.check(db);
    buf = QByteArray(int(meta->getMessageLength(st.w())), char(0));
    char *p = buf.data();
    for (size_t i = 0; i < FInColumns.size(); ++i) {
        const Variant &v = FParams[size_t(FParsed.PositionParam[i])];
        unsigned idx = unsigned(i);
        unsigned off = meta->getOffset(st.w(), idx);
        unsigned noff = meta->getNullOffset(st.w(), idx);
        int type = int(meta->getType(st.w(), idx) & ~1u);
        int scale = meta->getScale(st.w(), idx);
        auto *nullInd = reinterpret_cast<short *>(p + noff);
        // The value's bytes stay zero; the indicator alone makes it NULL.
        if (v.isNullOrEmpty()) {
            *nullInd = -1;
            continue;
        }
        *nullInd = 0;
        char *dst = p + off;
        // The blob is written in the statement's own transaction, and its id lands straight in the
        // message.
        if (pre[i].blob) {
            WriteBlob(db, FTransaction, pre[i].bytes, dst);
            continue;
        }
        switch (type) {
        case sqltype::Boolean: {
            char bv = v.toBool() ? 1 : 0;
            std::memcpy(dst, &bv, 1);
            break;
        }
        // In this message a non-null Long comes only from a Bool value, hence toBool.
        case sqltype::Long: {
            qint32 x = v.toBool() ? 1 : 0;
            std::memcpy(dst, &x, 4);
            break;
        }
        case sqltype::Int64: {
            // Scale -4 is given to Currency alone in the first pass, so it tells the two sources
            // of an Int64 apart.
            qint64 x = scale == -4 ? v.toCurrency().raw() : v.toInt64();
            std::memcpy(dst, &x, 8);
            break;
        }
        case sqltype::Double: {
            double x = v.toDouble();
            std::memcpy(dst, &x, 8);
            break;
        }
        case sqltype::Date:
        case sqltype::Time:
        case sqltype::Timestamp: {
            int d;
            unsigned t;
            ToIscTimestamp(v.toDateTime(), d, t);
            if (type == sqltype::Date)
                std::memcpy(dst, &d, 4);
            else if (type == sqltype::Time)
                std::memcpy(dst, &t, 4);
            else {
                // The day number comes first, the time of day four bytes later.
                std::memcpy(dst, &d, 4);
                std::memcpy(dst + 4, &t, 4);
            }
            break;
        }
        // A two-byte length followed by the bytes, with no terminator. The limit checked in the
        // first pass keeps the length within quint16.
        case sqltype::Varying: {
            quint16 len = quint16(pre[i].bytes.size());
            std::memcpy(dst, &len, 2);
            std::memcpy(dst + 2, pre[i].bytes.constData(), len);
            break;
        }
        default:
            break;
        }
    }
    return meta;
}

// Never raises a server error, because it also runs in the destructor and while another error is
// being handled. FStatus is cleared before the close, so an older failure is not mistaken for one
// of the close, and again after it.
void Statement::closeCursor()
{
    if (FCursor) {
        FStatus.clear();
        FCursor->close(FStatus.w());
        if (FStatus.failed())
            FCursor->release();
        FStatus.clear();
        FCursor = nullptr;
    }
    FHasRow = false;
    FEof = true;
}

// Leaves the first row already current: callers read it before they call Next. A cursor left from
// an earlier run is closed first, so the same statement can be executed again with new values.
void Statement::Execute()
{
    Database *db = requireDatabase();
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Запросу не назначена транзакция"));
    // Prepare returns early for a prepared statement and would not start the transaction then, so
    // it is done here.
    FTransaction->EnsureActive();
    Prepare();
    closeCursor();
    if (const TraceHook &hook = GetTraceHook())
        hook(FSQL, FParams);
    if (db->OnTrace)
        db->OnTrace(FSQL, FParams);
    // Values go into the prepared layout; only a value the layer does not convert itself (a
    // text for a number, say) makes a message of its own that the server converts.
    QByteArray ownBuf;
    IMessageMetadata *ownMeta = nullptr;
    IMessageMetadata *inMeta = nullptr;
    char *inData = nullptr;
    if (!FInColumns.empty()) {
        if (bindInput()) {
            inMeta = FInMeta;
            inData = FInBuf.data();
        } else {
            ownMeta = buildInput(ownBuf);
            inMeta = ownMeta;
            inData = ownBuf.data();
        }
    }
    // Releases the message metadata on all ways out, including the exceptions thrown by check and
    // Next.
    struct MetaGuard
    {
        IMessageMetadata *m;
        ~MetaGuard()
        {
            if (m)
                m->release();
        }
    } guard{ownMeta};
    Status &st = FStatus;
    st.clear();
    const bool hasOut = !FColumns.empty();
    // A SELECT opens a cursor and fetches at once; an empty result leaves FHasRow false and FEof
    // true.
    if ((FFlags & IStatement::FLAG_HAS_CURSOR) && hasOut) {
        FCursor = FStmt->openCursor(st.w(), FTransaction->handle(), inMeta, inData, FOutMeta, 0);
        if (st.failed())
            FCursor = nullptr;
        st.check(db);
        Next();
        return;
    }
    // A statement with output but no cursor, such as EXECUTE PROCEDURE, delivers its single row
    // straight into FOutBuf. With no cursor open, the next call of Next ends the reading.
    FStmt->execute(st.w(), FTransaction->handle(), inMeta, inData, hasOut ? FOutMeta : nullptr,
                   hasOut ? FOutBuf.data() : nullptr);
    st.check(db);
    FHasRow = hasOut;
    FEof = !hasOut;
}

bool Statement::Next()
{
    if (!FCursor) {
        FHasRow = false;
        FEof = true;
        return false;
    }
    Status &st = FStatus;
    st.clear();
    int rc = FCursor->fetchNext(st.w(), FOutBuf.data());
    // The exception is made from the status before closeCursor clears it, then passed on once the
    // cursor is gone.
    if (st.failed()) {
        try {
            st.check(GetDatabase());
        } catch (...) {
            closeCursor();
            throw;
        }
    }
    if (rc == IStatus::RESULT_OK) {
        FHasRow = true;
        FEof = false;
        return true;
    }
    // The cursor is closed as soon as the rows run out. Further calls find no cursor and return
    // false again.
    closeCursor();
    return false;
}

// The cursor goes before the transaction that it reads in ends. The statement stays prepared for
// the next Execute.
void Statement::Close(EndAction a)
{
    closeCursor();
    if (a != EndAction::StayIn && FTransaction)
        FTransaction->End(a);
}

int Statement::FieldCount()
{
    if (!FStmt)
        Prepare();
    return int(FColumns.size());
}

const Column &Statement::Field(int i)
{
    if (!FStmt)
        Prepare();
    return FColumns.at(size_t(i));
}

// Compares aliases without regard to case. When a join returns two columns called ID, the first is
// found and the second can be reached only by number.
int Statement::FieldIndex(const QString &name)
{
    if (!FStmt)
        Prepare();
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Converts from the row buffer on each call, so a blob is read from the server again every time it
// is asked for.
Variant Statement::Value(int i)
{
    if (!FHasRow)
        throw EDatabaseError(QStringLiteral("Нет текущей записи"));
    return readValue(FColumns.at(size_t(i)));
}

Variant Statement::Value(const QString &name)
{
    int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Поле %1 не найдено").arg(name));
    return Value(i);
}

std::vector<Variant> Statement::Row()
{
    std::vector<Variant> out;
    out.reserve(FColumns.size());
    for (size_t i = 0; i < FColumns.size(); ++i)
        out.push_back(Value(int(i)));
    return out;
}

static double pow10(int n)
{
    double r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Up to four decimals stay exact as Currency: 1234 with scale -2 is multiplied by 100 to raw
// 123400, which is 12.34. More decimals do not fit there and become a double, so 1234567 with
// scale -6 gives 1.234567.
static Variant scaled(qint64 v, int scale, bool int64)
{
    if (scale == 0)
        return int64 ? Variant(v) : Variant(int(v));
    if (scale >= -4) {
        qint64 mul = 1;
        for (int i = 0; i < 4 + scale; ++i)
            mul *= 10;
        return Variant(Currency::fromRaw(v * mul));
    }
    return Variant(double(v) / pow10(-scale));
}

Variant Statement::readValue(const Column &c)
{
    const char *p = FOutBuf.constData();
    short ind;
    std::memcpy(&ind, p + c.NullOffset, 2);
    // Any non-zero indicator means NULL, and the value's bytes are then not looked at.
    if (ind)
        return Variant::null();
    const char *src = p + c.Offset;
    switch (c.SqlType) {
    case sqltype::Text: {
        QByteArray b(src, c.Length);
        if (c.CharSet == 1)
            return Variant(b);
        QString s = QString::fromUtf8(b);
        // CHAR comes padded with blanks to its full byte length. "abc" in a 10-character column of
        // set 4 arrives as 40 bytes and decodes to 40 characters, so it is cut back to 10. The
        // blanks within the 10 stay.
        if (s.size() > c.CharLength && c.CharLength > 0)
            s.truncate(c.CharLength);
        return Variant(s);
    }
    case sqltype::Varying: {
        quint16 len;
        std::memcpy(&len, src, 2);
        QByteArray b(src + 2, len);
        // Character set 1 marks binary data, which is handed out as bytes and not decoded.
        if (c.CharSet == 1)
            return Variant(b);
        return Variant(QString::fromUtf8(b));
    }
    case sqltype::Short: {
        qint16 x;
        std::memcpy(&x, src, 2);
        return scaled(x, c.Scale, false);
    }
    case sqltype::Long: {
        qint32 x;
        std::memcpy(&x, src, 4);
        return scaled(x, c.Scale, false);
    }
    case sqltype::Int64: {
        qint64 x;
        std::memcpy(&x, src, 8);
        return scaled(x, c.Scale, true);
    }
    case sqltype::Float: {
        float x;
        std::memcpy(&x, src, 4);
        return Variant(double(x));
    }
    case sqltype::Double:
    case sqltype::DFloat: {
        double x;
        std::memcpy(&x, src, 8);
        return Variant(x);
    }
    case sqltype::Timestamp: {
        int d;
        unsigned t;
        std::memcpy(&d, src, 4);
        std::memcpy(&t, src + 4, 4);
        return Variant::fromDateTime(FromIscTimestamp(d, t));
    }
    case sqltype::Date: {
        int d;
        std::memcpy(&d, src, 4);
        // A DATE has no time of day, so it becomes midnight.
        return Variant::fromDateTime(FromIscTimestamp(d, 0));
    }
    case sqltype::Time: {
        unsigned t;
        std::memcpy(&t, src, 4);
        // A TIME has no day; IscDateOffset is used for all of them, so two times compare by time
        // of day alone.
        return Variant::fromDateTime(FromIscTimestamp(IscDateOffset, t));
    }
    case sqltype::Boolean:
        return Variant(*src != 0);
    case sqltype::Blob: {
        // The row holds just the blob's id, and the content is fetched through the current
        // transaction. Read blobs before the transaction ends or is exchanged.
        QByteArray b = ReadBlob(GetDatabase(), FTransaction, src);
        if (c.SubType == 1)
            return Variant(QString::fromUtf8(b));
        return Variant(b);
    }
    default:
        // A column type with no case above is refused by name and type number, not returned as raw
        // bytes.
        throw EDatabaseError(QStringLiteral("Неподдерживаемый тип поля %1 (%2)").arg(c.Alias).arg(c.SqlType));
    }
}

} // namespace fb
