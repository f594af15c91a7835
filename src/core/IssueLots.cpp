#include "IssueLots.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "LogFileUnit.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace stock {

namespace {

const QString kNegativeLots = QStringLiteral("Запрещены отрицательные остатки!");
// The size at which the lock log starts a new file.
constexpr qint64 kLockLogLimit = 10000000;
// The IDs bound in one run of the date check and of the lock.
constexpr size_t kLotsPerStatement = 64;

QString dayText(DateTime d)
{
    int y = 0, m = 0, day = 0;
    dt::DecodeDate(d, y, m, day);
    return QString::asprintf("%02d.%02d.%04d", day, m, y);
}

// "?,?,…" of the number of IDs one statement binds.
QString lotMarks()
{
    QString marks;
    for (size_t i = 0; i < kLotsPerStatement; ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return marks;
}

// The engine's text of a lock conflict, on one line of the lock log after the prefix.
void logLockConflict(const QString &prefix, const QString &engineText)
{
    try {
        TLogFile(QStringLiteral("LotLocks"), false, kLockLogLimit)
            .AddStr(prefix + QString(engineText).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")));
    } catch (...) {
    }
}

// The lot of a slice another transaction holds, to name it: the first that cannot be locked
// alone (the first of the slice when it was let go meanwhile).
qint64 heldLot(fb::Transaction *tr, fb::StatementSet &st, const std::vector<Variant> &slice)
{
    for (const Variant &lot : slice) {
        try {
            st.Rows(tr, QStringLiteral("select id from in_invoices_rows where id = :id with lock"), {lot});
        } catch (const Exception &) {
            return lot.toInt64();
        }
    }
    return slice.front().toInt64();
}

} // namespace

QString DocHeldText(const QString &engineText)
{
    logLockConflict(QStringLiteral("Документ: "), engineText);
    return QStringLiteral("Строки или партии документа сейчас изменяются на другом рабочем месте. Повторите сохранение через "
                          "несколько секунд.");
}

QString LotHeldText(fb::Transaction *tr, fb::StatementSet &st, qint64 lot, const QString &engineText)
{
    QString text;
    try {
        text = st.Value(tr, QStringLiteral("select lot_held_text(:id) from rdb$database"), {Variant(lot)}).toString();
    } catch (const Exception &) {
        // The names are a courtesy: the refusal stands without them.
    }
    logLockConflict(QStringLiteral("Партия %1: ").arg(lot), engineText);
    if (!text.isEmpty())
        return text;
    return QStringLiteral("Партия товара \"\" (партия %1) сейчас изменяется на другом рабочем месте. Повторите сохранение через "
                          "несколько секунд.")
        .arg(lot);
}

void LockLots(fb::Transaction *tr, fb::StatementSet &st, const std::vector<qint64> &lots, int waitMs)
{
    const std::set<qint64> distinct(lots.begin(), lots.end());
    std::vector<qint64> ids;
    for (qint64 l : distinct)
        if (l > 0)
            ids.push_back(l);
    // A slice of lots a statement (the last one padded by repeating its last ID): a statement
    // that meets a held lot takes none of its slice, so nothing is held while waiting.
    const QString sql = QStringLiteral("select id from in_invoices_rows where id in (") + lotMarks() + QStringLiteral(") with lock");
    for (size_t from = 0; from < ids.size(); from += kLotsPerStatement) {
        std::vector<Variant> params;
        params.reserve(kLotsPerStatement);
        for (size_t i = from; i < from + kLotsPerStatement; ++i)
            params.push_back(Variant(ids[std::min(i, ids.size() - 1)]));
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            try {
                st.Rows(tr, sql, params);
                break;
            } catch (const Exception &e) {
                // Held by another save of one of the lots: wait for its end.
                if (waited.elapsed() > waitMs)
                    throw Exception(LotHeldText(tr, st, heldLot(tr, st, params), e.message()));
                QThread::msleep(20);
            }
        }
    }
}

void CheckIssueDates(fb::Transaction *tr, fb::StatementSet &st, DateTime dateDoc, const std::vector<qint64> &lots)
{
    const std::set<qint64> distinct(lots.begin(), lots.end());
    std::vector<qint64> ids;
    for (qint64 l : distinct)
        if (l > 0)
            ids.push_back(l);
    // Lot -> (receipt date, goods name) of every lot received after the document's day.
    std::map<qint64, std::pair<DateTime, QString>> late;
    // One statement of a fixed number of bound IDs, prepared once and run for each slice (the
    // last slice padded by repeating its last ID): a list of a thousand literals cost more to
    // prepare and free than all the reads it made.
    const QString marks = lotMarks();
    const QString sql = QStringLiteral("select r.id, h.date_doc, g.name from in_invoices_rows r "
                                       "join in_invoices h on h.id = r.id_in_invoices "
                                       "left join goods g on g.id = r.id_goods "
                                       "where r.id in (")
                        + marks + QStringLiteral(") and h.date_doc > cast(? as date)");
    for (size_t from = 0; from < ids.size(); from += kLotsPerStatement) {
        std::vector<Variant> params;
        params.reserve(kLotsPerStatement + 1);
        for (size_t i = from; i < from + kLotsPerStatement; ++i)
            params.push_back(Variant(ids[std::min(i, ids.size() - 1)]));
        params.push_back(Variant::fromDateTime(std::floor(dateDoc)));
        for (const auto &r : st.Rows(tr, sql, params))
            late[r[0].toInt64()] = {r[1].toDateTime(), r[2].isNullOrEmpty() ? QString() : r[2].toString()};
    }
    if (late.empty())
        return;
    for (qint64 l : lots) {
        auto it = late.find(l);
        if (it == late.end())
            continue;
        throw Exception(QStringLiteral("Дата документа ") + dayText(dateDoc) + QStringLiteral(" раньше даты прихода партии ")
                        + dayText(it->second.first) + QStringLiteral(" (товар \"") + it->second.second
                        + QStringLiteral("\"). Измените дату документа или выберите другую партию."));
    }
}

void CheckIssueBalances(fb::Transaction *tr, fb::StatementSet &st, const std::vector<qint64> &lots, int waitMs)
{
    LockLots(tr, st, lots, waitMs);
    const std::set<qint64> ordered(lots.begin(), lots.end());
    for (qint64 l : ordered) {
        if (l <= 0)
            continue;
        const Variant b = st.Value(tr, QStringLiteral("select balance from get_balances(:id, cast('3000-01-01' as timestamp))"),
                                   {Variant(l)});
        if (!b.isNullOrEmpty() && b.toInt64() < 0)
            throw Exception(kNegativeLots);
    }
}

} // namespace stock
