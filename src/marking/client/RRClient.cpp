/*
 * Sends marks of outgoing invoices to the registrar as one JSON request, then polls for the
 * outcome and writes it to out_invoices_marks_io. SendMarksToRR checks and numbers the marks,
 * posts them through RRQueryData, records the request and hands its ID to CheckMarksRRStatus,
 * which repeats RRGet until there is an outcome to store. The running number of a mark ties these
 * steps together: it is the key in the request, the doc_adv of the inserted row and the key of
 * that mark in the answer. Transport results travel as TRRStatus, and the two marking routines
 * turn an unexpected status into an exception.
 */
#include "RRClient.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "HttpRequest.h"
#include "LogFileUnit.h"
#include "MDLPMarksIO.h"
#include "MoneyText.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvWaitUnit1.h"

#include <QUrl>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <memory>

namespace {

constexpr qint64 kRRLogSize = 1000000;
// In seconds, like the Timeout of RRQueryData; the polling pause below is in milliseconds.
constexpr int kMinTimeout = 10;
// The last attempt has no pause after it, so an unfinished request is given up after 29 pauses of
// 3000 ms, that is 87 s plus the time of the 30 calls.
constexpr int kPollAttempts = 30;
constexpr int kPollPauseMs = 3000;
// This is both the number of placeholders in the statement and the number of values bound to it,
// so the two cannot drift apart when it changes.
constexpr int kReadBatch = 100;

const QString kOff = QStringLiteral("Регистратор выбытия отключен на данном рабочем месте");
const QString kNoUser = QStringLiteral("Не указан пользователь в настройках регистраторва выбытия");
const QString kNoAddress = QStringLiteral("Не указан адрес в настройках регистратора выбытия");
const QString kPlainHttp =
    QStringLiteral("Регистратор выбытия работает только по защищенному протоколу (https), адрес не принят: ");
const QString kNoAnswer = QStringLiteral("Не могу дождаться ответа по указанному адресу: ");
const QString kOtherCertificate = QStringLiteral(
    "Регистратор выбытия предъявил другой сертификат, чем при первом подключении, соединение отклонено: ");
// The fingerprints of the registrars' certificates, by host and port, kept at their first use.
const QString kPinSection = QStringLiteral("RRCertificates");
const QString kCantSend = QStringLiteral("Невозможно послать данные в РВ, поскольку ");
const QString kQueued = QStringLiteral("Задание находится в очереди");
const QString kInProgress = QStringLiteral("Задание в процессе выполнения");
const QString kUnexpected = QStringLiteral("Неожиданный ответ от РВ: ");

// The request and one mark entry; the placeholders are replaced by JSON-escaped values.
const QString kRequestTemplate = QStringLiteral(
    "{\"rvRequestId\":\"{DOCID}\", \"request\":{ \"type\":\"registerMarksByRequisites\",\"documentOut\":{ "
    "\"type\":0,\"code\":\"0504204\",\"codeName\":\"ТребованиеНакладная\",\"date\":\"{DT}\",\"number\":\"{NUMBER_DOC}\"},"
    "\"marks\":{{MARK_ROW}}}}");
// {SOLDPART} stands right before the closing brace and brings its own leading comma, so an empty
// replacement still leaves valid JSON.
const QString kMarkTemplate = QStringLiteral("\"{NUM_REC}\":{ \"mark\":\"{MARK}\"{SOLDPART}}");

// As it stands this sets the outcome on all rows of a request; CheckMarksRRStatus appends a
// doc_adv condition to reach a single mark. The values are passed as a plain list and have to keep
// the order of the placeholders: result, text, time, request ID, then doc_adv.
const QString kSetResult = QStringLiteral("update out_invoices_marks_io set oper_result = :oper_result,oper_result_text = "
                                          ":oper_result_text,oper_result_dt =:oper_result_dt where request_id = :request_id");

// The text inside a JSON string's quotes: quote and backslash escaped, control characters as \uXXXX.
QString jsonEscaped(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            r += QLatin1Char('\\');
            r += c;
        } else if (c.unicode() < 0x20) {
            r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            // Letters outside ASCII need no escape, because RRQueryData sends the body as UTF-8.
            r += c;
        }
    }
    return r;
}

// Counts from its own first call, which returns about 0, so only the difference between two values
// means anything.
qint64 defaultTick()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

// Keeps the application responsive during a wait by alternating event processing with sleeps of at
// most 20 ms. The loop tests its condition at the end, so events are handled at least once even
// for a pause of 0. Handlers can run in here, so callers must expect state to change across a
// pause.
void defaultPause(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (t.elapsed() < ms)
            QThread::msleep(std::min<qint64>(20, ms - t.elapsed()));
    } while (t.elapsed() < ms);
}

// Fills every member of the structure. A member added to TRRClientSeams has to be set here as
// well, or ResetRRClientSeams would leave a replaced value in place.
void setDefaults(TRRClientSeams &s)
{
    s.TickMs = defaultTick;
    s.Pause = defaultPause;
    s.SliceMs = 1000;
    s.Now = [] { return dt::Now(); };
    s.NewRequestId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

// Runs body; an exception other than the silent abort gets the routine's name appended.
template <class F> void named(const char *routine, F body)
{
    try {
        body();
    } catch (const EAbort &) {
        // Rethrown without a suffix, so the silent abort passes through nested routines unchanged.
        throw;
    } catch (Exception &e) {
        // The suffix is added at each level: a polling error inside SendMarksToRR ends with
        // "(процедура CheckMarksRRStatus) (процедура SendMarksToRR)". The bare throw passes on the
        // same exception object with its own type.
        e.setMessage(e.message() + QStringLiteral(" (процедура ") + QLatin1String(routine) + QLatin1Char(')'));
        throw;
    }
}

fb::Database *db() { return DMDB(); }

// Gives each outcome a transaction of its own, so a later failure in the polling loop does not
// take back what was stored before.
void writeResult(const QString &sql, const fb::VarArr &params)
{
    fb::WorkScope scope(db(), true);
    fb::QueryValue(scope.transaction(), sql, params);
    scope.Commit();
}

} // namespace

// The one instance is built on the first call and handed out by reference, so a replacement made
// by a test is seen by all later calls.
TRRClientSeams &RRClientSeams()
{
    static TRRClientSeams s = [] {
        TRRClientSeams d;
        setDefaults(d);
        return d;
    }();
    return s;
}

// Assigns into the same object, so references taken earlier stay valid and see the defaults too.
void ResetRRClientSeams() { setDefaults(RRClientSeams()); }

QString RRAddress(const QString &URL)
{
    // Looks for the scheme anywhere in the text and regardless of case; the same test serves the
    // argument and the finished address.
    const auto hasScheme = [](const QString &s) {
        const QString l = s.toLower();
        return l.contains(QStringLiteral("http://")) || l.contains(QStringLiteral("https://"));
    };
    if (hasScheme(URL))
        return URL;
    QString a = GetAppIniFile()->MDLPRRAddress();
    if (a.isEmpty())
        return QString();
    // The slash is added only when missing, so the setting works with or without one at its end.
    if (!a.endsWith(QLatin1Char('/')))
        a += QLatin1Char('/');
    a += QStringLiteral("v1/") + URL;
    // Tested after joining, so a scheme written in the setting is kept, even plain http, which
    // RRQueryData then refuses.
    if (!hasScheme(a))
        a.prepend(QStringLiteral("https://"));
    return a;
}

void RRQueryData(const QString &Method, const QString &URL, const QString &PostData, TMyWait *Wait, int Timeout,
                 TRRStatus &Status)
{
    // Cleared first, so nothing from an earlier call with the same variable can be taken for this
    // answer.
    Status = TRRStatus();
    std::unique_ptr<TLogFile> log;
    // The log exists only while the DEBUG flag file does; otherwise the pointer stays null, and
    // each use below tests it.
    if (FlagFileExists(QStringLiteral("DEBUG"))) {
        log = std::make_unique<TLogFile>(QStringLiteral("RRQueryData"), false, kRRLogSize);
        log->AddStr(QStringLiteral("method: ") + Method + QStringLiteral(", url: ") + URL + QStringLiteral(", postdata: ") + PostData);
    }
    // Called on the early returns as well as at the end, so a refused call also gets its status
    // line. A stop by exception bypasses it.
    const auto done = [&] {
        if (log)
            log->AddStr(QStringLiteral("status: ") + QString::number(Status.Status) + QStringLiteral(": ") + Status.TExt);
    };
    if (Timeout <= kMinTimeout)
        Timeout = kMinTimeout;
    TAppIniFile *ini = GetAppIniFile();
    // The settings are checked in a fixed order, switch, user, then address, and the first one
    // that fails decides the status; no request object exists yet.
    if (!ini->MDLPRRActive()) {
        Status = {-2, kOff};
        return done();
    }
    const QString user = ini->MDLPRRUser();
    if (user.isEmpty()) {
        Status = {-3, kNoUser};
        return done();
    }
    const QString address = RRAddress(URL);
    if (address.isEmpty()) {
        Status = {-4, kNoAddress};
        return done();
    }
    const QUrl url(address);
    // The device speaks https: over plain http neither its certificate nor the user's password
    // would be protected.
    if (url.scheme().toLower() != QLatin1String("https")) {
        Status = {-4, kPlainHttp + address};
        return done();
    }
    if (log)
        log->AddStr(QStringLiteral("address: ") + address);

    TRRClientSeams &seams = RRClientSeams();
    // The port is always part of the key: an https address without one is stored as host:443, so
    // two devices behind one host name keep separate entries.
    const QString pinKey = url.host() + QLatin1Char(':') + QString::number(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
    // Empty until the first answer from this host and port has been received.
    const QByteArray pin = ini->ReadString(kPinSection, pinKey, QString()).toLatin1();
    THttpRequest rq(Method, address);
    rq.SetAcceptDeviceCertificate(true);
    rq.SetDevicePin(pin);
    // The largest int takes the request's own limit out of play, leaving the loop below to decide
    // on the time-out.
    rq.SetTotalTimeout(0x7fffffff);
    rq.SetHeader(QStringLiteral("Content-type"), QStringLiteral("application/json; charset=UTF-8"));
    rq.SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    rq.SetHeader(QStringLiteral("Authorization"), QStringLiteral("Basic ") + EncodeString(user));
    // A GET from RRGet passes an empty string and therefore sets no body.
    if (!PostData.isEmpty())
        rq.SetBody(PostData.toUtf8());
    rq.Send();
    const qint64 sent = seams.TickMs();
    for (;;) {
        // Checked before each slice and not after it, so an answer that arrives during the last
        // slice still counts. With Timeout 10 and slices of 1000 ms, a slice may begin at exactly
        // 10000 ms, and the call then gives up at about 11 s.
        if (seams.TickMs() - sent > qint64(Timeout) * 1000) {
            rq.Abort();
            Status = {-5, kNoAnswer + address};
            break;
        }
        // Waiting in slices is what lets the loop look at the clock and the Stop button between
        // them.
        const auto w = rq.Wait(seams.SliceMs);
        if (w == THttpRequest::Answered) {
            // Any HTTP status counts as an answer here, 400 and 409 included; judging it is left
            // to the caller.
            Status = {rq.Status(), QString::fromUtf8(rq.Body())};
            // the device's certificate at its first use is the one it must show from now on
            if (pin.isEmpty() && !rq.DevicePin().isEmpty())
                ini->WriteString(kPinSection, pinKey, QString::fromLatin1(rq.DevicePin()));
            break;
        }
        // Has to come before the general failure test, which would report a changed certificate as
        // a missing answer. The stored entry is not replaced here, so a device with a new
        // certificate stays refused until its entry in the RRCertificates section is removed.
        if (w == THttpRequest::Failed && rq.DevicePinRefused()) {
            Status = {-5, kOtherCertificate + address};
            break;
        }
        if (w == THttpRequest::Failed) {
            // A connection that cannot be made is reported as no answer, as a time-out is.
            Status = {-5, kNoAnswer + address};
            break;
        }
        // Reached only when the slice ended without an answer or a failure. CheckStopAbort leaves
        // by exception, so Status then keeps the cleared value from the start.
        if (Wait && Wait->CanStop())
            Wait->CheckStopAbort();
    }
    done();
}

void RRGet(const QString &URL, TMyWait *Wait, int Timeout, TRRStatus &Status)
{
    RRQueryData(QStringLiteral("GET"), URL, QString(), Wait, Timeout, Status);
}

void SendMarksToRR(const QList<qint64> &IDs, TMyWait *Wait)
{
    // Everything runs inside named, so errors from the database, the checks and the transport all
    // carry the routine's name.
    named("SendMarksToRR", [&] {
        struct Mark
        {
            qint64 Id = 0, Row = 0;
            QString Barcode, SGTIN;
            qint64 Qty = 0, Dnmr = 1;
        };
        // The marks are read in batches of kReadBatch IDs by one statement prepared once (a short
        // batch repeats its last ID), all in one read transaction.
        QString readMarks = QStringLiteral("select id, id_out_invoices_rows, barcode, sgtin, io_status, quantity, quantity_dnmr "
                                           "from out_invoices_marks where id in (");
        // Builds ":id0, :id1, ... :id99"; since the text is the same for each batch, the prepared
        // statement can be reused.
        for (int i = 0; i < kReadBatch; ++i)
            readMarks += (i ? QStringLiteral(", :id") : QStringLiteral(":id")) + QString::number(i);
        readMarks += QLatin1Char(')');
        fb::WorkScope reading(db(), false);
        fb::StatementSet reads;
        // The marks as read, with their exchange state, for the checks and the request.
        QHash<qint64, Mark> found;
        QHash<qint64, int> ioStatus;
        for (qsizetype from = 0; from < IDs.size(); from += kReadBatch) {
            fb::VarArr batch;
            batch.reserve(kReadBatch);
            // With 150 IDs the second batch covers positions 100 to 199, and positions 150 to 199
            // all take the ID at 149. A repeated value in the IN list does not return its row
            // twice.
            for (qsizetype i = from; i < from + kReadBatch; ++i)
                batch.push_back(IDs.at(std::min(i, IDs.size() - 1)));
            for (const fb::VarArr &r : reads.Rows(reading.transaction(), readMarks, batch)) {
                if (r.empty() || r[0].isNullOrEmpty())
                    continue;
                Mark m;
                m.Id = r[0].toInt64();
                m.Row = r[1].isNullOrEmpty() ? 0 : r[1].toInt64();
                m.Barcode = r[2].isNullOrEmpty() ? QString() : r[2].toString();
                m.SGTIN = r[3].isNullOrEmpty() ? QString() : r[3].toString();
                m.Qty = r[5].isNullOrEmpty() ? 0 : r[5].toInt64();
                // A null or zero denominator becomes 1, so the fraction built later never has 0
                // below the line.
                m.Dnmr = r[6].isNullOrEmpty() || r[6].toInt64() == 0 ? 1 : r[6].toInt64();
                ioStatus.insert(m.Id, r[4].isNullOrEmpty() ? 0 : int(r[4].toInt64()));
                found.insert(m.Id, m);
            }
        }
        int notFound = 0, noBarcode = 0, noSgtin = 0, sent = 0, answered = 0;
        QString number;
        // Walks IDs and not the hash, so the counts refer to the caller's selection and an ID
        // given twice is counted twice.
        for (qint64 id : IDs) {
            const auto it = found.constFind(id);
            if (it == found.constEnd()) {
                ++notFound;
                continue;
            }
            const Mark &m = it.value();
            const int io = ioStatus.value(id);
            // Adding a bool raises the counter by 1 when the condition holds.
            noBarcode += m.Barcode.isEmpty();
            noSgtin += m.SGTIN.isEmpty();
            sent += io == 3 || io == 4;
            answered += io == 5 || io == 6;
            // Runs until the first mark with a row reference yields a number, then no more: the
            // request has room for one document number, and this one is used for all its marks.
            if (number.isEmpty() && m.Row)
                number = reads.Value(reading.transaction(),
                                     QStringLiteral("select a.number_doc from out_invoices a join out_invoices_rows b "
                                                    "on a.id = b.id_out_invoices where b.id =:id"),
                                     {m.Row})
                             .toString();
        }
        // Also the exit for an empty list and for one in which no ID was found, since no number
        // can be read then. The refusals come before the questions, so the user is not asked about
        // a request that cannot be sent.
        if (number.isEmpty())
            throw Exception(kCantSend + QStringLiteral("не найден номер отправляемого документа"));
        if (noSgtin)
            throw Exception(kCantSend + QStringLiteral("в части из выбранных позиций (всего: ") + QString::number(noSgtin)
                            + QStringLiteral(") не указан SGTIN товара"));
        if (noBarcode)
            throw Exception(kCantSend + QStringLiteral("в части из выбранных позиций (всего: ") + QString::number(noBarcode)
                            + QStringLiteral(") не указана марка товара"));
        if (notFound)
            throw Exception(QStringLiteral("Невозможно послать данные в РВ, не найдено записей в базе данных: ")
                            + QString::number(notFound) + QStringLiteral(" из ") + QString::number(IDs.size()));
        // Only the answer 1 goes on; anything else leaves through the silent abort before
        // something has been sent or written.
        if (sent && GetConfirm(QStringLiteral("В части из выбранных позиций (всего: ") + QString::number(sent)
                               + QStringLiteral(") марка уже посылалась в РВ\r\nПродолжить?")) != 1)
            Abort();
        if (answered && GetConfirm(QStringLiteral("Ответ из РВ в части из выбранных позиций (всего: ") + QString::number(answered)
                                   + QStringLiteral(") уже был получен\r\nПродолжить?")) != 1)
            Abort();

        if (Wait)
            Wait->SetText(QStringLiteral("Отправка марок в РВ"));
        TRRClientSeams &seams = RRClientSeams();
        QStringList entries;
        int k = 0;
        // The order of this loop fixes the mark numbers, starting at 1. The insert loop below has
        // to walk IDs in the same order, or outcomes would be stored for the wrong marks.
        for (qint64 id : IDs) {
            const auto it = found.constFind(id);
            if (it == found.constEnd())
                throw Exception(QStringLiteral("Не могу найти запись в rs_tovar_marks c ID:") + QString::number(id));
            const Mark &m = it.value();
            QString entry = kMarkTemplate;
            entry.replace(QStringLiteral("{NUM_REC}"), QString::number(++k));
            entry.replace(QStringLiteral("{MARK}"), jsonEscaped(EncodeString(m.Barcode)));
            // A quantity of 3 with denominator 10 adds "soldPart":"3/10"; 10 of 10, or a quantity
            // of 0 or null, sends the mark without a part.
            const bool part = m.Qty != 0 && m.Qty != m.Dnmr;
            entry.replace(QStringLiteral("{SOLDPART}"),
                          part ? QStringLiteral(",\"soldPart\":\"") + QString::number(m.Qty) + QLatin1Char('/')
                                     + QString::number(m.Dnmr) + QLatin1Char('"')
                               : QString());
            entries << entry;
        }
        reads.clear();
        // Nothing was written, so a rollback is enough; ending the read transaction here keeps it
        // from staying open during the network call.
        reading.Rollback();
        const QString requestId = seams.NewRequestId();
        // Taken once, so the date in the request and both times in the recorded rows agree.
        const DateTime sentAt = seams.Now();
        QString request = kRequestTemplate;
        request.replace(QStringLiteral("{DOCID}"), jsonEscaped(requestId));
        request.replace(QStringLiteral("{DT}"), jsonEscaped(DateTimeToUTCString(sentAt, false)));
        request.replace(QStringLiteral("{NUMBER_DOC}"), jsonEscaped(number));
        // Put in last, so the replacements above do not search through the text of the marks.
        request.replace(QStringLiteral("{MARK_ROW}"), entries.join(QStringLiteral(",\r\n")));

        TRRStatus st;
        RRQueryData(QStringLiteral("POST"), QStringLiteral("requests"), request, Wait, 10, st);
        // The negative codes of RRQueryData end up here too, for example as "-3: Неизвестная
        // ошибка (...)". The exception leaves before the insert, so a request that was not
        // accepted has no rows in out_invoices_marks_io.
        if (st.Status != 201) {
            QString head;
            if (st.Status == 400)
                head = QStringLiteral("400: Ошибка формата запроса (");
            else if (st.Status == 409)
                head = QStringLiteral("409: Задание с заданным rtRequestId уже существует (");
            else
                head = QString::number(st.Status) + QStringLiteral(": Неизвестная ошибка (");
            throw Exception(head + st.TExt + QStringLiteral(")\r\nТекст запроса: ") + request);
        }
        {
            // One transaction for all marks: either each mark of the request gets its row or none
            // does. It is committed before polling, because CheckMarksRRStatus updates these rows
            // in transactions of its own.
            fb::WorkScope scope(db(), true);
            fb::StatementSet statements;
            // Numbering restarts so that doc_adv repeats the keys used in the request.
            k = 0;
            for (qint64 id : IDs)
                statements.Value(scope.transaction(),
                                 QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, request_id, "
                                                "document_dt, oper_dt, doc_type, doc_adv) values (:id, 1, :request_id, :dt, "
                                                ":dt1, :doc_type, :doc_adv)"),
                                 {id, requestId, Variant::fromDateTime(sentAt), Variant::fromDateTime(sentAt),
                                  QStringLiteral("РВ"), QString::number(++k)});
            statements.clear();
            scope.Commit();
        }
        if (Wait) {
            // A stop from here on ends only the waiting: the request is already with the device
            // and its rows are stored, so its status can still be collected later by request ID.
            Wait->CheckStopAbort();
            Wait->SetText(QStringLiteral("Проверка статусов отправки в РВ"));
        }
        seams.Pause(3);
        if (Wait)
            Wait->CheckStopAbort();
        CheckMarksRRStatus({requestId}, Wait);
    });
}

void CheckMarksRRStatus(const QStringList &RequestIDs, TMyWait *Wait)
{
    if (Wait)
        Wait->SetText(QStringLiteral("Сбор статусов отгрузки из РВ"));
    named("CheckMarksRRStatus", [&] {
        TRRClientSeams &seams = RRClientSeams();
        // Requests are handled one after another, and an exception on one ends the run, leaving
        // those after it unpolled.
        for (const QString &requestId : RequestIDs) {
            for (int attempt = 1;; ++attempt) {
                TRRStatus st;
                RRGet(QStringLiteral("requests/") + requestId, Wait, 10, st);
                // No retry on a failed call: a time-out (-5) raises at once, even when earlier
                // attempts got an answer.
                if (st.Status != 200)
                    throw Exception(st.Status == 400 ? QStringLiteral("400: Ошибка формата запроса (") + st.TExt + QLatin1Char(')')
                                                     : QString::number(st.Status) + QStringLiteral(": Неизвестная ошибка (")
                                                           + st.TExt + QLatin1Char(')'));
                const QString body = st.TExt;
                const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
                if (!doc.isObject())
                    throw Exception(kUnexpected + body);
                const QJsonObject root = doc.object();
                if (!root.contains(QStringLiteral("results")))
                    throw Exception(kUnexpected + QStringLiteral("не найден тэг results: ") + body);
                if (!root.value(QStringLiteral("results")).isObject())
                    throw Exception(kUnexpected + QStringLiteral("не найден объект в тэге results: ") + body);
                const QJsonObject results = root.value(QStringLiteral("results")).toObject();
                if (!results.contains(QStringLiteral("status")))
                    throw Exception(kUnexpected + QStringLiteral("не найден тэг results.status: ") + body);
                const QString status = results.value(QStringLiteral("status")).toString();
                if (status == QLatin1String("wait") || status == QLatin1String("inProgress")) {
                    // Three ways lead out of waiting: the attempts run out, the user stops during
                    // the pause, or the device reports another status. The first two store the
                    // state last seen instead of raising, and the loop goes on to the next
                    // request.
                    bool give = attempt >= kPollAttempts;
                    if (!give) {
                        seams.Pause(kPollPauseMs);
                        give = Wait && Wait->CanStop() && Wait->CheckStop();
                    }
                    if (!give)
                        continue;
                    const bool queued = status == QLatin1String("wait");
                    // Here the whole request is meant, so all its rows get 3 (queued) or 4 (in
                    // progress).
                    writeResult(kSetResult, {queued ? 3 : 4, queued ? kQueued : kInProgress,
                                             Variant::fromDateTime(seams.Now()), requestId});
                    break;
                }
                if (status == QLatin1String("error")) {
                    if (!results.contains(QStringLiteral("error")))
                        throw Exception(kUnexpected + QStringLiteral("не найден тэг results.error: ") + body);
                    if (!results.value(QStringLiteral("error")).isObject())
                        throw Exception(kUnexpected + QStringLiteral("не найден объект в тэге results.error: ") + body);
                    const QJsonObject error = results.value(QStringLiteral("error")).toObject();
                    if (!error.contains(QStringLiteral("code")))
                        throw Exception(kUnexpected + QStringLiteral("не найден тэг results.error.code: ") + body);
                    if (!error.contains(QStringLiteral("description")))
                        throw Exception(kUnexpected + QStringLiteral("не найден тэг results.error.description: ") + body);
                    // An error at this level concerns the request as a whole, so the description
                    // goes to all its rows with result 2.
                    writeResult(kSetResult, {2, QStringLiteral("Ошибка: ") + error.value(QStringLiteral("description")).toString(),
                                             Variant::fromDateTime(seams.Now()), requestId});
                    break;
                }
                // Any status other than wait, inProgress and error is taken as finished and must
                // bring a result.
                if (!results.contains(QStringLiteral("result")))
                    throw Exception(QStringLiteral("Не найден тэг results.result: ") + body);
                if (!results.value(QStringLiteral("result")).isObject())
                    throw Exception(QStringLiteral("Не найден объект в тэге results.result: ") + body);
                const QJsonObject result = results.value(QStringLiteral("result")).toObject();
                if (!result.contains(QStringLiteral("marks")))
                    throw Exception(QStringLiteral("Не найден тэг results.result.marks: ") + body);
                if (!result.value(QStringLiteral("marks")).isObject())
                    throw Exception(QStringLiteral("Не найден объект в тэге results.result.marks: ") + body);
                const QJsonObject marks = result.value(QStringLiteral("marks")).toObject();
                // Keys are tried as "1", "2" and so on up to the first one absent, matching the
                // gapless numbering of SendMarksToRR. An empty marks object stores nothing.
                for (int n = 1; marks.contains(QString::number(n)); ++n) {
                    const QString tag = QStringLiteral("results.result.marks.") + QString::number(n);
                    if (!marks.value(QString::number(n)).isObject())
                        throw Exception(QStringLiteral("Не найден объект в тэге ") + tag + QStringLiteral(": ") + body);
                    const QJsonObject entry = marks.value(QString::number(n)).toObject();
                    // Presence is tested explicitly because toInt on a missing value gives 0,
                    // which would count the mark as successful.
                    if (!entry.contains(QStringLiteral("deviceError")))
                        throw Exception(QStringLiteral("Не найден тэг ") + tag + QStringLiteral(".deviceError: ") + body);
                    if (!entry.contains(QStringLiteral("flcError")))
                        throw Exception(QStringLiteral("Не найден тэг ") + tag + QStringLiteral(".flcError: ") + body);
                    const int device = entry.value(QStringLiteral("deviceError")).toInt();
                    const int flc = entry.value(QStringLiteral("flcError")).toInt();
                    const QString entryText = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
                    const Variant now = Variant::fromDateTime(seams.Now());
                    // Either code alone makes the mark fail. For example, deviceError 5 with
                    // flcError 0 is stored as "МБ РВ блокирован; " followed by the entry's JSON;
                    // codes without a text leave the JSON alone.
                    if (device != 0 || flc != 0) {
                        QStringList texts;
                        for (const QString &t : {RRDeviceStatusText(device), CheckMarkGS1(flc)})
                            if (!t.isEmpty())
                                texts << t;
                        texts << entryText;
                        writeResult(kSetResult + QStringLiteral(" and doc_adv = :doc_adv"),
                                    {2, texts.join(QStringLiteral("; ")), now, requestId, QString::number(n)});
                        continue;
                    }
                    // The outcome and the status update of the mark share this transaction, so
                    // they are committed together or not at all.
                    fb::WorkScope scope(db(), true);
                    // The returned ID is that of the exchange row with this request ID and number;
                    // it is null when no row matches, and the status update is then skipped.
                    const Variant id = fb::QueryValue(scope.transaction(),
                                                      kSetResult + QStringLiteral(" and doc_adv = :doc_adv returning(id)"),
                                                      {1, QStringLiteral("Успешно: ") + entryText, now, requestId,
                                                       QString::number(n)});
                    if (!id.isNullOrEmpty())
                        UpdateMarkIOStatus(true, id.toInt64(), scope.transaction());
                    scope.Commit();
                }
                break;
            }
        }
    });
}

// Codes start at 1 and the table at 0, so code 1 reads texts[0]. Code 0 and unknown codes give an
// empty string, which the caller leaves out; extending the table means raising the upper bound as
// well.
QString RRDeviceStatusText(int Code)
{
    static const char *const texts[] = {"Устройство недоступно",        "Устройство не функционирует",
                                        "Отсутствует МБ РВ",            "Истек срок использования МБ РВ",
                                        "МБ РВ блокирован",             "МБ РВ не функционален",
                                        "РВ не зарегистрирован",        "Отсутствует связь с СЭ"};
    return Code >= 1 && Code <= 8 ? QString::fromUtf8(texts[Code - 1]) : QString();
}

// Works like RRDeviceStatusText, for the flcError codes 1 to 3.
QString CheckMarkGS1(int Code)
{
    static const char *const texts[] = {"Не допустимое значение идентификатора применения (GS AI) в КМ",
                                        "Не допустимые символы КМ",
                                        "Не допустимое количество символов в составе идентификатора применения (GS AI)"};
    return Code >= 1 && Code <= 3 ? QString::fromUtf8(texts[Code - 1]) : QString();
}
