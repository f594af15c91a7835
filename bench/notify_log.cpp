// The notification log on 100,000 notifications (a third of them open, a quarter errors):
// opening "Незакрытые сообщения" through the log's list (fetched whole) against the same
// statement run bare in the same run (target: within 1.3 x), and "Пометить все как
// прочитанные" over 2,000 listed rows through the log's element against a bare
// "update notify_logs set regdt_read = ? where id = ?" of the same rows (target: within 2 x).
// Both sides of the marking commit every row, as the log does (rows marked before a failure
// stay marked).
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "RefListDataSet.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RefElementNotifiesUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

const int kNotifies = BenchSize(100000, 2000), kMarked = BenchSize(2000, 100);

void fill(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into notify_logs (notify_log_type, msg, sender, subject, regdt_read, regdt_close) values "
                                   "(mod(:i, 4), 'Сообщение номер ' || :i || ' о результате фонового задания', 'Обмен', 'Тема ' || :i, "
                                   "iif(mod(:i, 3) = 0, null, current_timestamp), iif(mod(:i, 3) = 0, null, current_timestamp)); "
                                   "i = i + 1; end end")
                        .arg(kNotifies),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double base, double target)
{
    std::printf("%-52s %8.3f s  against %8.3f s  ratio %5.2f x%s\n", what, took, base, took / base,
                took / base <= target ? "  within target" : "  ABOVE TARGET");
}

int bareRead(fb::Database *db, const QString &sql)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    q.Execute();
    int n = 0;
    while (q.HasRow() && !q.Eof()) {
        std::vector<Variant> row = q.Row();
        ++n;
        if (!q.Next())
            break;
    }
    q.Close(fb::EndAction::StayIn);
    return n;
}

QList<qint64> ids(fb::Database *db, int offset)
{
    QList<qint64> out;
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(QStringLiteral("select id from notify_logs order by id rows %1 to %2").arg(offset + 1).arg(offset + kMarked));
    q.Execute();
    while (q.HasRow() && !q.Eof()) {
        out << q.Row().at(0).toInt64();
        if (!q.Next())
            break;
    }
    q.Close(fb::EndAction::StayIn);
    return out;
}

void bareMark(fb::Database *db, const QList<qint64> &rows, DateTime now)
{
    for (qint64 id : rows) {
        fb::WorkScope scope(db, true);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(QStringLiteral("update notify_logs set regdt_read = ? where id = ?"));
        q.SetParam(0, Variant::fromDateTime(now));
        q.SetParam(1, Variant(id));
        q.Execute();
        q.Close(fb::EndAction::StayIn);
        scope.Commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("log of %d notifications filled in %.1f s\n", kNotifies, seconds(t));

    tp2RefElementNotifies element;
    TRefListDataSet list(nullptr, db);
    list.ListQuery().SetSelectText(NotifyListSelect(element));
    ApplyNotifyFilters(list, 1, 0); // "Незакрытые сообщения", every kind
    const QString sql = list.ListQuery().ExpandedSQL();
    const int open = bareRead(db, sql);
    list.Open();
    list.FetchAll();
    list.Close();
    list.CommitRead();

    t.restart();
    bareRead(db, sql);
    const double bareOpen = seconds(t);
    t.restart();
    list.Open();
    list.FetchAll();
    const double listOpen = seconds(t);
    report("\"Незакрытые сообщения\" listed vs bare", listOpen, bareOpen, 1.3);
    std::printf("rows listed: %d (bare %d)\n", list.RecordCount(), open);
    SameSides("rows listed", list.RecordCount(), open);
    list.Close();
    list.CommitRead();

    // Marking: the element over a list of the first 2,000 rows, bare over the next 2,000.
    const QList<qint64> bareRows = ids(db, kMarked);
    t.restart();
    bareMark(db, bareRows, 46000.5);
    const double bareMarkTime = seconds(t);
    TRefListDataSet marked(nullptr, db);
    marked.ListQuery().SetSelectText(QStringLiteral("select * from notify_logs order by id rows %1")
                                         .arg(kMarked));
    marked.Open();
    t.restart();
    const int n = MarkAllNotifies(marked, element, QStringLiteral("REGDT_READ"), 46000.5);
    const double markTime = seconds(t);
    report("\"Пометить все как прочитанные\" vs bare updates", markTime, bareMarkTime, 2.0);
    std::printf("rows marked: %d (bare %d)\n", n, int(bareRows.size()));
    SameSides("rows marked", n, bareRows.size());
    // Both sides' rows stored as read at the time given.
    SameSides("rows stored as read",
              uib::UIBQueryValueDB(QStringLiteral("select count(*) from notify_logs where regdt_read = ?"), {Variant::fromDateTime(46000.5)}, db)
                  .toInt64(),
              n + bareRows.size());
    return SidesExit();
}
