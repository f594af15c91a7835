/*
 * Hands out document numbers from counter rows in db_generators, and reads, sets and clears such
 * counters by name. A draw turns the document kind, date, storage and reason into a counter name
 * and a matching filter over the saved documents, locks the counter row and writes back the value
 * plus one. When the counter has no value yet, or the settings switch counters off, the next
 * number comes from the largest one already used. The row lock keeps two workstations from drawing
 * the same number, so it must be held until the transaction that took the number ends. Work that
 * meets a held row goes through one retry loop with a shared time budget.
 */
#include "DocNumbering.h"
#include "FBUserProgram.h"

#include "FbOneCall.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace {

// Checked only after an attempt has failed, so the first attempt is made in any case and a call
// can last longer than these 20 seconds by the length of its last attempt.
constexpr qint64 kLockBudgetMs = 20000;
// Firebird error codes. The first three mean that another transaction holds or has changed the
// row, and every retry loop here repeats on them; the last two report a duplicate key, which only
// the draw of a number treats as worth repeating.
constexpr qint64 gdsDeadlock = 335544336;
constexpr qint64 gdsLockConflict = 335544345;
constexpr qint64 gdsUpdateConflict = 335544451;
constexpr qint64 gdsNoDup = 335544349;
constexpr qint64 gdsUniqueKeyViolation = 335544665;

// Put before any failure of a draw. A counter that stays locked therefore gives this text, then
// kLockPrefix, then the sentence from CounterHeldText.
const QString kNumberPrefix = QStringLiteral("Не могу организовать запрос нового номера документа\r\nСообщение: ");
const QString kLockPrefix =
    QStringLiteral("Не могу заблокировать данные для проверки следующего номера. Попробуйте повторить позже.\rСообщение: ");
const QString kDeleteLockPrefix =
    QStringLiteral("Не могу заблокировать данные для удаления генератора. Попробуйте повторить позже.\rСообщение: ");

// The size at which the lock log starts a new file.
constexpr qint64 kLockLogLimit = 10000000;

// The document kind a counter numbers, as the user knows it (empty for a named counter).
QString kindName(int kind)
{
    switch (kind) {
    case dtInInvoice:
        return QStringLiteral("приходная накладная");
    case dtOutInvoice:
        return QStringLiteral("расходная накладная");
    case dtInPayment:
        return QStringLiteral("приходный кассовый ордер");
    case dtOutPayment:
        return QStringLiteral("расходный кассовый ордер");
    case dtContractIn:
        return QStringLiteral("договор с поставщиком");
    case dtContractOut:
        return QStringLiteral("договор с покупателем");
    case dtOutInvoiceFactura:
        return QStringLiteral("счет-фактура");
    case dtWayBill:
        return QStringLiteral("путевой лист");
    case dtPreq:
        return QStringLiteral("заявка поставщику");
    default:
        return QString();
    }
}

// Tells a duplicate key from other failures by the engine code alone; an exception that is not an
// EFbError never counts.
bool isUniqueViolation(const Exception &e)
{
    const auto *fe = dynamic_cast<const EFbError *>(&e);
    return fe && (fe->gdsCode() == gdsNoDup || fe->gdsCode() == gdsUniqueKeyViolation);
}

// The numbering rules of a document kind.
struct KindRules
{
    QString Table;          // the saved documents
    // When set, the storage id goes into both the counter name and the filter over saved
    // documents, so each storage has its own sequence. PerReason does the same with the document
    // reason.
    bool PerStorage = false;
    bool PerReason = false;
    int Period = rnYear;    // RefrNomerTypes; other values: no restart
    bool Factura = false;   // numbers in OUT_INVOICES.NUMBER_FACT
    bool Payment = false;
};

// Kinds that set no Period keep the yearly default, and kinds without a case keep an empty Table,
// so they have no documents to search. The counter name and the search both take their rules from
// here, which keeps the two in step.
KindRules rulesOf(TDocumentType kind, TMyDBIniFile &ini)
{
    KindRules r;
    switch (kind) {
    case dtInInvoice:
    case dtOutInvoice:
        r.Table = kind == dtInInvoice ? QStringLiteral("in_invoices") : QStringLiteral("out_invoices");
        // The settings are stored the other way round: a switch that is on means one sequence
        // across storages or reasons, so it is negated here.
        r.PerStorage = !ini.SkvozNakladNomerSklad();
        r.PerReason = !ini.SkvozNakladNomerOsnov();
        r.Period = ini.RefrNakladNomer();
        break;
    case dtInPayment:
    case dtOutPayment:
        r.Table = kind == dtInPayment ? QStringLiteral("in_payments") : QStringLiteral("out_payments");
        r.PerStorage = !ini.SkvozPrihOrdNomer();
        r.Period = ini.RefrPrihOrdNomer();
        r.Payment = true;
        break;
    case dtContractIn:
    case dtContractOut:
        r.Table = kind == dtContractIn ? QStringLiteral("in_orgs_contracts") : QStringLiteral("out_orgs_contracts");
        break;
    case dtOutInvoiceFactura:
        r.Table = QStringLiteral("out_invoices");
        r.PerStorage = !ini.SkvozfacturaNomer();
        r.Period = ini.RefrfacturaNomer();
        r.Factura = true;
        break;
    case dtWayBill:
        r.Table = QStringLiteral("waybills");
        break;
    case dtPreq:
        // Requests to suppliers, numbered through the year (DrawDocNumber; GetNewDocNumber
        // refuses the kind).
        r.Table = QStringLiteral("out_preq");
        break;
    default:
        break;
    }
    return r;
}

} // namespace

// Without a settings object from the caller it creates and owns one; otherwise FIni only points to
// the caller's, which must outlive this object. The clock, the timer and the pause are held as
// replaceable functions, and the rest of the code reaches them only through these members.
TDocNumbering::TDocNumbering(fb::Database *db, TMyDBIniFile *ini) : FDB(db), FIni(ini)
{
    if (!FIni) {
        FOwnIni = std::make_unique<TMyDBIniFile>(db, TMyDBIniFile::Pack::Uib);
        FIni = FOwnIni.get();
    }
    // The whole part of a DateTime is the day, so rounding down drops the time of day.
    Today = [] { return std::floor(dt::Now()); };
    // Shared because the function object holding it must be copyable; copies go on reading the
    // same running timer.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    ElapsedMs = [timer] { return timer->elapsed(); };
    Sleep = [](int ms) { QThread::msleep(ms); };
}

TDocNumbering::~TDocNumbering() = default;

// The message text is tried first, so a conflict is recognised even when the exception is not an
// EFbError or carries some other code.
bool TDocNumbering::IsLockConflict(const Exception &e)
{
    if (e.message().toUpper().contains(QStringLiteral("CONCURRENT TRANSACTION")))
        return true;
    const auto *fe = dynamic_cast<const EFbError *>(&e);
    return fe && (fe->gdsCode() == gdsLockConflict || fe->gdsCode() == gdsUpdateConflict || fe->gdsCode() == gdsDeadlock);
}

// Writes the engine's text to the log and returns the sentence for the user. The kind appears in
// brackets only if kindName knows it, so a named counter is shown by its name alone.
QString TDocNumbering::CounterHeldText(const QString &counter, int kind, const QString &engineText)
{
    // A log that can't be written must not replace the lock message the user is waiting for, so
    // any failure here is dropped. Runs of white space become one blank, which keeps an engine
    // message of several lines on a single log line.
    try {
        TLogFile(QStringLiteral("NumberLocks"), false, kLockLogLimit)
            .AddStr(QStringLiteral("Счетчик %1: ").arg(counter)
                    + QString(engineText).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")));
    } catch (...) {
    }
    const QString kindText = kindName(kind);
    return QStringLiteral("Счетчик номеров \"") + counter + QLatin1Char('"')
           + (kindText.isEmpty() ? QString() : QStringLiteral(" (") + kindText + QLatin1Char(')'))
           + QStringLiteral(" занят другим рабочим местом.");
}

// Repeats work until it succeeds, fails with something retryable rejects, or the budget counted
// from started is used up. The caller passes the start time, so several calls can share one
// budget. Because work may run many times, it has to set its results afresh on each pass.
void TDocNumbering::retryLocked(const std::function<void()> &work, const QString &lockMessage, int waitMs,
                                const std::function<bool(const Exception &)> &retryable, qint64 started,
                                const QString &counter, int kind)
{
    for (;;) {
        try {
            work();
            return;
        } catch (const Exception &e) {
            // Other errors pass through unchanged, without lockMessage, so a wrong statement or a
            // lost connection is not reported as a held counter.
            if (!retryable(e))
                throw;
            // The user reads which counter is held; the engine's own text goes to the log.
            if (ElapsedMs() - started >= kLockBudgetMs)
                throw Exception(lockMessage + CounterHeldText(counter, kind, e.message()));
        }
        if (waitMs > 0)
            Sleep(waitMs);
    }
}

// Draws a number and commits at once, also on a transaction passed in, so whatever the caller has
// done on that transaction is committed with it. Use DrawDocNumber when the number must stand or
// fall with the document being saved.
QString TDocNumbering::GetNewDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE,
                                       DateTime DateDoc, qint64 id_doc_reason, const QString &FName, bool ShowWaitPrompt)
{
    // These refusals come before the try block, so they reach the user without kNumberPrefix and
    // before any wait window or transaction exists.
    switch (DocumentType) {
    case dtNoNSM:
        throw Exception(QStringLiteral("Функция GetNewDocNumber не реализована для типа документов dtNoNSM. Обратитесь в техподдержку"));
    case dtShet:
        throw Exception(QStringLiteral("Функция GetNewDocNumber не реализована для счетов. Обратитесь в техподдержку"));
    case dtPreq:
        throw Exception(QStringLiteral("Функция GetNewDocNumber не реализована для заявок. Обратитесь в техподдержку"));
    default:
        break;
    }

    std::unique_ptr<TMyWait> wait;
    if (ShowWaitPrompt)
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет поиск следующего номера для документа"));

    // Declared outside the try block so that the transaction outlives the WorkScope working on it.
    std::unique_ptr<fb::Transaction> own;
    fb::Transaction *tr = TR;
    if (!tr) {
        own.reset(uib::NewUIBTransaction(nullptr, FDB, true, false));
        tr = own.get();
    }
    QString result;
    try {
        // On a failure a transaction the caller had started stays as it is (its work is not
        // committed half done); one started here is rolled back.
        fb::WorkScope work(tr);
        result = newNumber(tr, DocumentType, ID_STORAGE, DateDoc, id_doc_reason, FName);
        work.Commit();
        // Committing hands the number out and releases the counter row, on the caller's
        // saving transaction too.
        tr->Commit();
    } catch (const Exception &e) {
        throw Exception(kNumberPrefix + e.message());
    }
    return result;
}

// Draws on the caller's transaction and does not commit. The counter row stays locked until the
// caller ends the transaction, and a rollback takes the raised counter back too. TR must not be
// null, as newNumber uses it directly, and the kinds refused by GetNewDocNumber are not stopped
// here.
QString TDocNumbering::DrawDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                                     qint64 id_doc_reason)
{
    try {
        return newNumber(TR, DocumentType, ID_STORAGE, DateDoc, id_doc_reason, QString());
    } catch (const Exception &e) {
        throw Exception(kNumberPrefix + e.message());
    }
}

// The counter a number is drawn from, and the period and the storage and reason filters of
// the saved documents it falls back on.
struct TDocNumbering::CounterKey
{
    QString Name;
    QString Period, Where;
    DateTime Date = 0;
    int Year = 0, Month = 0;
};

// Builds the counter name and the SQL filter side by side. Each rule that narrows one must narrow
// the other, or a fresh counter would start from documents belonging to another sequence. A
// changed name format leaves the existing rows unused, and the next draw starts again from the
// saved documents.
TDocNumbering::CounterKey TDocNumbering::counterKey(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                                                    qint64 id_doc_reason, const QString &FName) const
{
    CounterKey k;
    k.Name = QStringLiteral("GEN_DOCS_") + QString::number(int(DocumentType));
    // A number kept in another column gets a counter of its own, apart from the kind's main one.
    if (!FName.isEmpty())
        k.Name += QStringLiteral("_Field:") + FName;
    // A zero date means today, so the period is then chosen by the day of the call.
    k.Date = DateDoc == 0 ? Today() : DateDoc;
    const KindRules rules = rulesOf(DocumentType, *FIni);

    int day = 0;
    dt::DecodeDate(k.Date, k.Year, k.Month, day);
    switch (rules.Period) {
    case rnDay:
        k.Period = QStringLiteral(" date_doc=:thdate ");
        k.Name += QStringLiteral("_dt:") + DateToStr(k.Date);
        break;
    case rnMonth:
        k.Period = QStringLiteral(" extract(month from date_doc)=:mm  and  extract(Year from date_doc)= :yy ");
        k.Name += QStringLiteral("_m:") + QString::number(k.Month);
        break;
    case rnKvart: {
        // Finds the first month of the quarter. May: 5 % 3 is 2, so 5 - 2 + 1 = 4; June: 6 % 3 is
        // 0, so 6 - 2 = 4. Both give April and the name part "_m1:4_m2:6".
        const int first = k.Month % 3 != 0 ? k.Month - k.Month % 3 + 1 : k.Month - 2;
        k.Period = QStringLiteral(" extract(month from date_doc) between :mm and :mm1  and  extract(Year from date_doc)= :yy ");
        k.Name += QStringLiteral("_m1:") + QString::number(first) + QStringLiteral("_m2:") + QString::number(first + 2);
        // newNumber binds this month as :mm and the month plus 2 as :mm1, so it has to be the
        // first of the quarter and no longer the document's own.
        k.Month = first;
        break;
    }
    case rnYear:
        k.Period = QStringLiteral(" extract(Year from date_doc)= :yy ");
        k.Name += QStringLiteral("_y:") + QString::number(k.Year);
        break;
    default:
        // A condition that always holds, because the text follows "where" and the storage and
        // reason filters are appended with a leading "and".
        k.Period = QStringLiteral(" 1=1 ");
        break;
    }
    if (rules.PerStorage) {
        k.Where += QStringLiteral(" and id_storage=") + QString::number(ID_STORAGE);
        k.Name += QStringLiteral("_stor:") + QString::number(ID_STORAGE);
    }
    if (rules.PerReason) {
        k.Where += QStringLiteral(" and id_doc_reasons = ") + QString::number(id_doc_reason);
        k.Name += QStringLiteral("_reason:") + QString::number(id_doc_reason);
    }
    return k;
}

// Names the counter for the main number column only; counters drawn with a field name carry an
// extra part that is not produced here.
QString TDocNumbering::CounterName(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc, qint64 id_doc_reason) const
{
    return counterKey(DocumentType, ID_STORAGE, DateDoc, id_doc_reason, QString()).Name;
}

// Takes back a number that was drawn but not used, provided it is still the last one. With the
// counter at 57, returning 57 sets it to 56 and the next draw gives 57 again; if another draw has
// already made it 58, nothing changes and the result is false. The kind, storage, date and reason
// must be those of the draw, or another counter is looked up.
bool TDocNumbering::ReturnDocNumber(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc, qint64 id_doc_reason,
                                    const QString &Number)
{
    bool ok = false;
    // Text that is not a plain positive whole number, such as an empty string or one with a
    // prefix, can't have come from a counter and is refused before the database is touched.
    const qint64 number = Number.trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        return false;
    const QString name = CounterName(DocumentType, ID_STORAGE, DateDoc, id_doc_reason);
    try {
        // A transaction that never waits: a row held elsewhere is being raised past the
        // number anyway.
        fb::WorkScope work(FDB, true);
        const Variant v = uib::UIBQueryValue(QStringLiteral("select fvalue from db_generators where name=:name with lock"),
                                             {name}, work.transaction());
        // The comparison is made under the row lock, so no other draw can raise the counter
        // between this check and the update.
        if (v.isNullOrEmpty() || StrToInt64Def(v.toString().trimmed(), 0) != number)
            return false;
        uib::UIBExecSQLTr(QStringLiteral("update db_generators set fvalue = :fvalue where name = :name"),
                          {QString::number(number - 1), name}, work.transaction());
        work.Commit();
        return true;
    } catch (const Exception &) {
        // Any failure only means that the number was not returned; the caller gets false and no
        // exception.
        return false;
    }
}

// Does the draw itself inside the caller's transaction: prepares the search for the largest used
// number, locks or creates the counter row, picks the number and stores it. It neither commits nor
// rolls back, so the lock outlasts the return.
QString TDocNumbering::newNumber(fb::Transaction *tr, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                                 qint64 id_doc_reason, const QString &FName)
{
    const QString ordinal = QString::number(int(DocumentType));
    const CounterKey key = counterKey(DocumentType, ID_STORAGE, DateDoc, id_doc_reason, FName);
    const QString &name = key.Name;
    const QString &period = key.Period;
    const QString &where = key.Where;
    const KindRules rules = rulesOf(DocumentType, *FIni);
    const DateTime date = key.Date;
    const int year = key.Year, month = key.Month;

    // The search for the largest number used.
    QString sqlA;
    // The largest number is sought both in the saved documents and in curr_docs for the same kind,
    // with the same period and filter on each side. For facturas the number comes from
    // number_fact, renamed so that the outer select reads one column name.
    if (FName.isEmpty()) {
        const QString inner = rules.Factura ? QStringLiteral("number_fact") : QStringLiteral("number_doc");
        sqlA = QStringLiteral(" select max(number_doc) as number_doc,max(date_doc) as date_doc from  (Select max(") + inner
               + QStringLiteral(") as number_doc,max(date_doc) as date_doc    from ") + rules.Table + QStringLiteral(" where ")
               + period + QLatin1Char(' ') + where + QLatin1Char(' ') + QStringLiteral("  union select max(number_doc),max(date_doc)")
               + QStringLiteral("    from curr_docs where type_doc = ") + ordinal + QStringLiteral(" and ") + period
               + QLatin1Char(' ') + where + QStringLiteral(" )");
    } else {
        // The column goes into the text: only a column of the table is accepted.
        fib::TableFieldREC field;
        // An identifier can't be passed as a parameter, so the name is checked against the table's
        // columns, with an exact match of case, before it becomes part of the statement.
        if (!uib::UIBGetTableField(FDB, rules.Table, FName, field) || field.FieldName.trimmed() != FName)
            throw Exception(QStringLiteral("Поле \"%1\" не найдено в таблице %2").arg(FName, rules.Table.toUpper()));
        QString quoted = FName;
        // Inside a quoted SQL identifier a double quote is written twice.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QString table = rules.Table;
        if (rules.Payment) {
            // Only the part before the underscore is raised, so "in_payments" becomes
            // "IN_payments". The name stays unquoted, and Firebird ignores case there.
            const int cut = table.indexOf(QLatin1Char('_'));
            table = table.left(cut).toUpper() + table.mid(cut);
        }
        sqlA = QStringLiteral(" Select max(a.\"") + quoted + QStringLiteral("\") as ")
               + (rules.Payment ? QStringLiteral("MaxNomer") : QStringLiteral("number_doc")) + QStringLiteral(",max(date_doc) as ")
               + (rules.Payment ? QStringLiteral("Maxdata") : QStringLiteral("date_doc")) + QStringLiteral(" from ") + table
               + QStringLiteral(" a where ") + period + QLatin1Char(' ') + where + QLatin1Char(' ');
    }

    fb::Statement qa(nullptr, tr);
    qa.SetSQL(sqlA);
    // Which date parameters exist depends on the period, so each value is offered and those the
    // statement lacks are skipped. A yearly count, for example, has only :yy.
    auto bind = [&](const QString &param, const Variant &v) {
        if (qa.ParamIndex(param) >= 0)
            qa.SetParam(param, v);
    };
    tr->EnsureActive();
    qa.Prepare();
    bind(QStringLiteral("THDATE"), Variant::fromDateTime(date));
    bind(QStringLiteral("MM"), month);
    bind(QStringLiteral("MM1"), month + 2);
    bind(QStringLiteral("YY"), year);

    // The counter row, locked until the transaction ends.
    const qint64 started = ElapsedMs();
    QString counter;
    fb::Statement qb(nullptr, tr);
    qb.SetSQL(QStringLiteral("select * from db_generators where name=:name with lock"));
    // Two workstations may both find no row and both insert it. The loser gets a duplicate key
    // error, which counts as retryable here, and its next pass selects the row again instead of
    // failing.
    retryLocked(
        [&] {
            qb.SetParam(QStringLiteral("NAME"), name);
            qb.Execute();
            if (qb.HasRow()) {
                // A row with a null value leaves counter empty and is treated like a new one: the
                // number is then taken from the documents.
                const Variant v = qb.FieldByName(QStringLiteral("FVALUE"));
                counter = v.isNull() ? QString() : v.toString();
                qb.closeCursor();
                return;
            }
            qb.closeCursor();
            fb::Statement ins(nullptr, tr);
            ins.SetSQL(QStringLiteral("insert into DB_GENERATORS (NAME,FVALUE) values (:NAME,0)"));
            ins.SetParam(QStringLiteral("NAME"), name);
            ins.Execute();
            // Selects the new row once more with the lock, using the name still bound from above.
            qb.Execute();
            qb.closeCursor();
            // The inserted 0 is deliberately not taken as the counter's value. An empty counter
            // sends the code below to the saved documents, so numbering goes on from them instead
            // of restarting at 1.
            counter.clear();
        },
        kLockPrefix, 100, [](const Exception &e) { return IsLockConflict(e) || isUniqueViolation(e); }, started, name,
        int(DocumentType));

    qint64 number = 0;
    // With counters disabled every draw searches the documents, yet the row is still locked and
    // updated, so draws for the same counter go on waiting for each other.
    if (FIni->DisableGensInDocs() || counter.isEmpty()) {
        qint64 m = 0;
        qa.Execute();
        bool first = true;
        while (!qa.Eof()) {
            qint64 v = 0;
            // No documents in the period give a null maximum and text that is not a number counts
            // as 0, so in both cases the draw yields 1.
            const Variant c = qa.Value(0);
            if (!c.isNull() && !TryStrToInt64(c.toString().trimmed(), v))
                v = 0;
            m = first ? v : std::max(m, v);
            first = false;
            qa.Next();
        }
        qa.closeCursor();
        number = m + 1;
    } else {
        // A stored "41" gives 42; a value that can't be read as a number counts as 0 and gives 1.
        number = StrToInt64Def(counter.trimmed(), 0) + 1;
    }
    const QString text = QString::number(number);
    fb::Statement qu(nullptr, tr);
    qu.SetSQL(QStringLiteral("update db_generators set FValue = :fvalue where name = :name"));
    qu.SetParam(QStringLiteral("FVALUE"), text);
    qu.SetParam(QStringLiteral("NAME"), name);
    qu.Execute();
    return text;
}

// Returns the value as text, and a null value as an empty string. Each attempt opens its own
// transaction, and WithLock makes it read with a row lock, so a row held elsewhere is waited for
// within the budget.
QString TDocNumbering::GetDBGenerator(const QString &pName, bool WithLock)
{
    const QString name = pName.trimmed();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Пустой параметр в функции GetDBGenerators"));
    QString result;
    retryLocked(
        [&] {
            std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, FDB, WithLock, false));
            const Variant v = uib::UIBQueryValue(QStringLiteral("select fvalue from db_generators where name=:name")
                                                     + (WithLock ? QStringLiteral(" with lock") : QString()),
                                                 {name}, tr.get());
            result = v.isNull() ? QString() : v.toString();
        },
        kLockPrefix, 0, [](const Exception &e) { return IsLockConflict(e); }, ElapsedMs(), name);
    return result;
}

void TDocNumbering::SetDBGenerator(const QString &pName, const QString &pValue)
{
    const QString name = pName.trimmed();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Пустой параметр в функции SetDBGenerators"));
    retryLocked(
        [&] {
            std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, FDB, true, false));
            fb::WorkScope work(tr.get());
            // Locks the row before comparing, so the value can't change between the check and the
            // write. An equal value is not written again, and since null reads as empty text,
            // setting an empty value on a null one writes nothing.
            const Variant v = uib::UIBQueryValue(QStringLiteral("select fvalue from db_generators where name=:name with lock"),
                                                 {name}, tr.get());
            const QString current = v.isNull() ? QString() : v.toString();
            if (current != pValue)
                uib::UIBExecSQLTr(QStringLiteral("update or insert into db_generators(name,fvalue) values(:name,:fvalue) matching(Name)"),
                                  {name, pValue}, tr.get());
            work.Commit();
        },
        kLockPrefix, 0, [](const Exception &e) { return IsLockConflict(e); }, ElapsedMs(), name);
}

// Deletes the counter called pName or, with ByPath, those that match it as a LIKE pattern, in
// which % stands for any text and _ for any one character. An empty name is refused before
// anything is read.
void TDocNumbering::ClearDBGenerator(const QString &pName, bool ByPath)
{
    const QString name = pName.trimmed();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Пустой параметр в функции SetDBGenerators"));
    // Taken once for the whole list, so all the deletions share one budget instead of having 20
    // seconds each.
    const qint64 started = ElapsedMs();
    const fb::VarArr ids = uib::UIBQueryValuesRowsDB(QStringLiteral("select id from db_generators where name ")
                                                         + (ByPath ? QStringLiteral(" like ") : QStringLiteral(" = ")) + QStringLiteral(":name"),
                                                     {name}, FDB);
    // The ids are read beforehand and each row is deleted in a transaction of its own, so a held
    // row makes only its own deletion repeat.
    for (const Variant &id : ids) {
        retryLocked(
            [&] {
                std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, FDB, true, false));
                uib::UIBExecSQLTr(QStringLiteral("delete from db_generators where id=:id"), {id}, tr.get());
            },
            kDeleteLockPrefix, 0, [](const Exception &e) { return IsLockConflict(e); }, started, name);
    }
}

void TDocNumbering::ClearGens() { ClearGens(UserProgram()->IsAdmin()); }

// Clears the counters of all document kinds, whose names start with GEN_DOCS_. A draw that finds
// its row gone creates it anew and continues from the largest number in the saved documents.
// Others than administrators get a hint and nothing is changed.
void TDocNumbering::ClearGens(bool UserIsAdmin)
{
    if (!UserIsAdmin) {
        CreateHintW(QStringLiteral("Функция доступна только администраторам."));
        return;
    }
    {
        // The inner block ends the wait cursor before the closing hint is shown.
        TWaitCursor cursor;
        ClearDBGenerator(QStringLiteral("GEN_DOCS_%"), true);
    }
    CreateHintI(QStringLiteral("Операция завершена"));
}
