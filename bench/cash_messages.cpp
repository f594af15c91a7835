// Receipt notifications: the collection for a 50-row receipt over 5,000 notifications with
// 20,000 conditions of every type (goods codes, code prefixes, name parts, goods groups with
// their subgroups, storages, goods IDs; a tenth of the notifications out of their period),
// against the same bound statements run bare on one transaction in the same run. Target: the
// collection within 1.3 x the bare statements. Processor time, best of the runs.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BareStatements.h"
#include "CashMessages.h"
#include "CpuClock.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// BenchSize takes the full size first and the size for a short run second. The receipt stays at 50
// rows and 7 runs in both cases, so kGoods must be at least 50 for its goods to be distinct.
const int kGoods = BenchSize(5000, 100), kMessages = BenchSize(5000, 100), kLinks = BenchSize(20000, 200), kRows = 50, kRuns = 7;

// The collection's statements as plain text, run bare in the same order per row.
const char *const ByCode = "select id, id_cash_messages from cash_messages_links where type_link = ? and code_link = ?";
// The left join keeps a goods row even when the procedure returns nothing for its group. The
// result is then null, and column() drops it.
const char *const Groups = "select b.result from goods_groups_ref a left join GET_GOODS_GROUPS_WITH_CHILD(a.id_goods_groups) b "
                           "on 1=1 where a.id_goods = ?";
// The roles are reversed here: the parameter is the whole goods code and the stored value is the
// prefix. An empty prefix would match any code, which is why empty values are excluded. Only the
// stored side is uppercased in SQL, so the caller must pass the code already in upper case.
const char *const ByPrefix = "select id, id_cash_messages from cash_messages_links where type_link = 2 and code_link is not null "
                             "and code_link > '' and ? starting upper(code_link)";
// The goods name is the text searched and the stored value is the part looked for. CONTAINING
// ignores case, so unlike the prefix statement this one needs no uppercase parameter.
const char *const ByName = "execute block (CODE varchar(1000) = ?) returns (ID tid, ID_CASH_MESSAGES TID) as begin "
                           "for select id, id_cash_messages from cash_messages_links where type_link = 3 and code_link is not null "
                           "and code_link > '' and :CODE containing code_link into :ID, :ID_CASH_MESSAGES do suspend; end";
const char *const Storages = "select count(*) from cash_messages_links where id_cash_messages = ? and type_link = 5";
const char *const StorageOf = "select count(*) from cash_messages_links where id_cash_messages = ? and type_link = 5 and CODE_LINK = ?";
// A null bound leaves that side of the period open, and both bounds are inclusive. A notification
// whose date_end is yesterday returns no row, while one ending today still does.
const char *const Period = "select id, msg_text, show_order from cash_messages where id = ? "
                           "and (date_start is null or date_start <= ?) and (date_end is null or date_end >= ?)";

// The caller prepares all seven statements and sets storage and today before the first row(). From
// there row() finds candidate notifications through column(), and offer() filters them and counts
// the ones that pass.
struct Bare
{
    std::unique_ptr<fb::Statement> byCode, groups, byPrefix, byName, storages, storageOf, period;
    QString storage;
    Variant today;
    // Counts hits, not distinct notifications: one matched by both the code and the name of a
    // goods row adds 2.
    int found = 0;

    // Runs a prepared statement and returns one column as numbers, leaving out null and empty
    // values and keeping duplicates. The whole result is read before returning, so the same
    // statement can be run again while the caller walks the list.
    QList<qint64> column(fb::Statement &q, const fb::VarArr &p, int col)
    {
        fb::SetParamValues(q, p);
        QList<qint64> r;
        for (q.Execute(); !q.Eof(); q.Next())
            if (const Variant v = q.Value(col); !v.isNullOrEmpty())
                r << v.toInt64();
        // The statement is executed again for the next value or row, so its cursor must not stay
        // open.
        q.closeCursor();
        return r;
    }
    void offer(const QList<qint64> &messages)
    {
        for (qint64 m : messages) {
            // Storage conditions only restrict. A notification with none passes for any storage;
            // one with two that both name another storage gives 2 and then 0 and is skipped. The
            // second count runs only when the first is above zero.
            if (bareRun(*storages, {m}).toInt64() > 0 && bareRun(*storageOf, {m, storage}).toInt64() == 0)
                continue;
            // Today is bound twice, once against the start date and once against the end date.
            fb::SetParamValues(*period, {m, today, today});
            period->Execute();
            // No row means the notification is outside its period. The text is read only to give
            // this side the cost of fetching it.
            if (!period->Eof()) {
                (void)period->Value(1).toString();
                ++found;
            }
            period->closeCursor();
        }
    }
    // Looks up types 6, 1, 4, 2 and 3 in that order. Type 5, the storage, never finds a
    // notification here; it only takes part as a restriction in offer().
    void row(const TCashMessagesRow &r)
    {
        // code_link holds text, so numeric IDs are turned into strings before the comparison.
        // Column 1 is id_cash_messages.
        offer(column(*byCode, {6, QString::number(r.IDGoods)}, 1));
        offer(column(*byCode, {1, r.Code}, 1));
        // One lookup per group returned, so the number of statements for a row grows with the
        // groups its goods belongs to.
        for (qint64 g : column(*groups, {r.IDGoods}, 0))
            offer(column(*byCode, {4, QString::number(g)}, 1));
        offer(column(*byPrefix, {r.Code.toUpper()}, 1));
        offer(column(*byName, {r.Name}, 1));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With buffering off, lines already printed are not lost if the process ends abruptly.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    // Two storages are needed: the receipt belongs to the first, and the second gives the storage
    // conditions something to name that must exclude a notification.
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    const qint64 other = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S2', 1) returning id"), {}, db).toInt64();
    // Drops the time of day. With it, a notification ending today would compare as already over,
    // because its end date stands for midnight.
    const DateTime today = std::floor(dt::Now());
    // 100 groups in 10 categories (codes "cc", subgroups "ccN"), each goods in one group.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare c bigint; declare g bigint; declare k integer; begin "
                        "while (i < 10) do begin insert into goods_groups_cat (name) values ('К' || :i) returning id into :c; "
                        "insert into goods_groups (code, name, id_goods_groups_cat) values (lpad(:i, 2, '0'), 'Г' || :i, :c); "
                        "g = 0; while (g < 9) do begin insert into goods_groups (code, name, id_goods_groups_cat) "
                        "values (lpad(:i, 2, '0') || :g, 'Г' || :i || '.' || :g, :c); g = g + 1; end i = i + 1; end "
                        "i = 0; while (i < %1) do begin "
                        "insert into goods (code, name) values ('КД' || :i, 'Товар номер ' || :i || iif(mod(:i, 7) = 0, ' аспирин', '')) "
                        "returning id into :g; "
                        "k = mod(:i, 100); insert into goods_groups_ref (id_goods, id_goods_groups) "
                        "select :g, id from goods_groups order by id offset :k rows fetch next 1 row only; "
                        "i = i + 1; end end")
                        .arg(kGoods),
                    {}, db);
    // Notifications and their conditions: types 1..6 in turn; a fifth of the storage conditions
    // name this storage; every tenth notification ended yesterday.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (st bigint = :st, st2 bigint = :st2, today date = :today) as "
                        "declare i integer = 0; declare m bigint; declare t integer; declare v varchar(250); "
                        "declare g0 bigint; declare gr0 bigint; declare k integer; begin "
                        "select min(id) from goods into :g0; select min(id) from goods_groups into :gr0; "
                        "while (i < %1) do begin "
                        "insert into cash_messages (msg_text, show_order, date_end) values ('Уведомление ' || :i, mod(:i, 5), "
                        "iif(mod(:i, 10) = 9, :today - 1, null)) returning id into :m; i = i + 1; end "
                        "i = 0; while (i < %2) do begin "
                        "t = mod(:i, 6) + 1; "
                        "v = decode(t, 1, 'КД' || mod(:i * 7, %3), 2, 'КД' || mod(:i, 50), 3, 'номер ' || mod(:i, 300), "
                        "4, cast(:gr0 + mod(:i, 100) as varchar(20)), 5, cast(iif(mod(:i, 5) = 0, :st, :st2) as varchar(20)), "
                        "cast(:g0 + mod(:i * 13, %3) as varchar(20))); "
                        "k = mod(:i, %1); insert into cash_messages_links (id_cash_messages, type_link, code_link) "
                        "select id, :t, :v from cash_messages order by id offset :k rows fetch next 1 row only; "
                        "i = i + 1; end end")
                        .arg(kMessages)
                        .arg(kLinks)
                        .arg(kGoods),
                    {st, other, Variant::fromDateTime(today)}, db);
    // The receipt: 50 goods spread over the base.
    QList<TCashMessagesRow> rows;
    // A step of 97 keeps the goods distinct. At 5,000 goods the offsets run 0, 97, 194 up to 4753
    // without wrapping; at 100 goods they wrap, but 97 shares no factor with 100, so 50 steps
    // still do not repeat.
    for (int i = 0; i < kRows; ++i) {
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select id, code, name from goods order by id offset :o rows fetch next 1 row only"), {(i * 97) % kGoods}, db);
        rows.append({v.at(0).toInt64(), v.at(1).toString(), v.at(2).toString()});
    }

    // The start value is far above any real time, so the first run replaces it.
    double bestModel = 1e9, bestBare = 1e9;
    int modelFound = 0, bareFound = 0;
    for (int run = 0; run < kRuns; ++run) {
        CpuTimer c;
        modelFound = int(CollectCashMessages(rows, st, today).size());
        bestModel = std::min(bestModel, c.seconds());

        // Opened after the collection has been timed, so the transaction's cost falls on neither
        // figure. The scope is declared before b, so the statements are destroyed before it.
        fb::WorkScope scope(db, false);
        Bare b;
        fb::Transaction *tr = scope.transaction();
        // Preparation happens before the timer restarts, so the bare figure covers binding,
        // execution and fetching only.
        b.byCode = bareStatement(tr, ByCode);
        b.groups = bareStatement(tr, Groups);
        b.byPrefix = bareStatement(tr, ByPrefix);
        b.byName = bareStatement(tr, ByName);
        b.storages = bareStatement(tr, Storages);
        b.storageOf = bareStatement(tr, StorageOf);
        b.period = bareStatement(tr, Period);
        // Kept as text because it is compared with code_link.
        b.storage = QString::number(st);
        b.today = Variant::fromDateTime(today);
        // Discards the time spent on the collection, the transaction and the seven preparations.
        c.restart();
        for (const TCashMessagesRow &r : rows)
            b.row(r);
        bestBare = std::min(bestBare, c.seconds());
        // b is new in each run, so this is the count of one pass and not a sum over the runs.
        bareFound = b.found;
    }
    const double ratio = bestModel / bestBare;
    std::printf("%d goods, %d notifications, %d conditions, receipt of %d rows\n", kGoods, kMessages, kLinks, kRows);
    std::printf("collection: %.1f ms (%d entries); bare statements: %.1f ms (%d entries); ratio %.2f (target <= 1.30) %s\n",
                bestModel * 1000, modelFound, bestBare * 1000, bareFound, ratio, ratio <= 1.3 ? "OK" : "OVER");
    // A fast result means nothing if the two sides found different entries, so the counts are
    // compared before the exit code is chosen.
    SameSides("entries found", modelFound, bareFound);
    // When WithinTarget returns false the exit code is 1; otherwise SidesExit() supplies it, so
    // the SameSides call has to come first.
    return WithinTarget(ratio <= 1.3) ? SidesExit() : 1;
}
