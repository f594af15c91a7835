// The reserve journal's analysis: a day of 20,000 journal lines compared with 20,000 stored
// receipt rows (each line's stored row looked up, then the day's rows of the storage), against
// the bare parse of the same file (read, decode, split, numbers) plus the same comparison
// statements on prepared statements in the same run. Processor time, the best of three.
// Target: within 1.3 x.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"

#include "Codepage.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "ReserveJournal.h"
#include "ReserveJournalAnalysis.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

// Default size; a first argument replaces it in main before the rows and the journal are made.
int kRows = 20000;

// The bare work: the file parsed field by field, each line's row fetched, the day's rows read;
// the journal's sums less the database's, as the analysis' difference.
Currency bare(const QString &path, qint64 storage, DateTime day, fb::Database *db)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = Codepage::fromAnsi(f.readAll());
    // The text ends with a line break, and SkipEmptyParts drops the empty piece after it, which
    // would otherwise count as a line with ID 0.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Both statements below run in this one scope's transaction.
    fb::WorkScope scope(db, false);
    fb::Statement one(nullptr, scope.transaction());
    one.SetSQL(QString::fromLatin1(ReserveStoredRowSQL));
    Currency sum;
    std::unordered_set<qint64> ids;
    // Starts at 1, so the file's first line is never counted as a journal entry.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList p = lines[i].split(QLatin1Char('\t'));
        // The positions 5, 7, 8 and 9 (row ID, amount, divisor, price) must match the field order
        // main writes. QStringList::value gives an empty text for a field a short line lacks,
        // which reads as 0.
        const qint64 id = p.value(5).toLongLong();
        const qint64 amount = p.value(7).toLongLong();
        const int dnmr = p.value(8).toInt();
        // The line's money is price times amount over the divisor: 21.00 x 2 / 1 adds 42. A
        // divisor of 0 counts as 1, so there is no division by zero.
        sum += Currency::fromDouble(p.value(9).toDouble()) * amount / std::max(1, dnmr);
        ids.insert(id);
        one.SetParam(QStringLiteral("ID"), Variant(id));
        one.Execute();
        // A line without a stored row subtracts nothing, so its whole sum stays in the difference.
        if (!one.Eof())
            sum -= one.Value(2).toCurrency() * one.Value(0).toInt64() / std::max(1, int(one.Value(1).toInt64()));
        one.Close();
    }
    fb::Statement rows(nullptr, scope.transaction());
    rows.SetSQL(QString::fromLatin1(ReserveDayRowsSQL));
    rows.SetParam(QStringLiteral("DATE_DOC"), Variant::fromDateTime(day));
    rows.SetParam(QStringLiteral("ID_STORAGE"), Variant(storage));
    rows.SetParam(QStringLiteral("CASH_ONLY"), Variant(0));
    rows.SetParam(QStringLiteral("ID_USER"), Variant(qint64(0)));
    // Only rows the journal did not name are subtracted here. insert().second is false for an ID
    // the first loop has already put in the set, so no stored row is taken off twice.
    for (rows.Execute(); !rows.Eof(); rows.Next())
        if (ids.insert(rows.Value(5).toInt64()).second)
            sum -= rows.Value(8).toCurrency() * rows.Value(6).toInt64() / std::max(1, int(rows.Value(7).toInt64()));
    rows.Close();
    return sum;
}

} // namespace

// Fills one invoice, writes a journal that differs from it by a known sum, then runs the analysis
// and the bare work in turn, so that a busy machine weighs on both.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Fewer than 100 rows are never used; a text that is not a number reads as 0 and so gives 100
    // as well.
    if (argc > 1)
        kRows = std::max(100, atoi(argv[1]));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    const qint64 goods =
        uib::UIBExecSQL(QStringLiteral("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id"), {}, db).toInt64();
    const qint64 doc = uib::UIBExecSQL(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                      "values (1, current_date, :s, 0) returning id"),
                                       {st}, db)
                           .toInt64();
    // One server-side block fills all rows without a call per row. Quantities run 1 to 3 and
    // prices 10 to 59: i = 7 gives quantity 2 at price 17.
    uib::UIBExecSQL(QStringLiteral("execute block (doc bigint = :doc, g bigint = :g) as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr, price) "
                                   "values (:doc, :g, 1 + mod(:i, 3), 1, 10 + mod(:i, 50)); i = i + 1; end end")
                        .arg(kRows),
                    {doc, goods}, db);
    // The whole part of the date-time is the day, to match date_doc, which was filled from
    // current_date.
    const DateTime today = std::floor(dt::Now());

    // The day's journal: one line per stored row, every tenth at another price.
    QDir(ReserveJournalFolder()).removeRecursively();
    {
        // Ordered by ID so that index i follows the order of insertion.
        const Variant all = uib::UIBQueryValues2DDB(QStringLiteral("select id, quantity, price from out_invoices_rows "
                                                                   "where id_out_invoices = :d order by id"),
                                                    {doc}, db);
        for (int i = 0; i < all.count(2); ++i) {
            TReserveJournalLine l;
            l.IdStorage = st;
            l.IdInvoice = doc;
            l.Id = all.at(0, i).toInt64();
            l.Code = goods;
            l.Amount = all.at(1, i).toInt64();
            // For i = 10 the stored row is 2 at 20, the journal says 21, and the line adds 2 to
            // the difference.
            l.Price = all.at(2, i).toCurrency() + (i % 10 == 0 ? Currency::fromInt(1) : Currency());
            l.Name = QStringLiteral("Товар");
            // The first line goes through the journal's own writer, so the file begins the way
            // that writer begins it.
            if (i == 0) {
                WriteReserveJournal(l);
                continue;
            }
            // the rest appended in one go (the writer syncs each line to the disk)
            static QFile out;
            // The file is static, so it is opened once, at i = 1, and stays open for the later
            // lines.
            if (!out.isOpen()) {
                out.setFileName(ReserveJournalFileName());
                out.open(QIODevice::Append);
            }
            const QStringList f{QStringLiteral("10:00:00"), QString::number(l.IdStorage), QString::number(l.IdInvoice), QStringLiteral("0"),
                                QStringLiteral("0"), QString::number(l.Id), QString::number(l.Code), QString::number(l.Amount), QStringLiteral("1"),
                                QString::number(l.Price.toDouble(), 'f', 2), l.Name, QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("0"),
                                QStringLiteral("1"), QString(), QStringLiteral("0")};
            out.write(Codepage::toAnsi(f.join(QLatin1Char('\t'))) + "\r\n");
            // Closing flushes the buffered lines; the timed rounds read the file by name and could
            // otherwise miss its end.
            if (i + 1 == all.count(2))
                out.close();
        }
    }
    // The journal file's base name is the day handed to the analysis.
    const QString day = QFileInfo(ReserveJournalFileName()).completeBaseName();
    std::printf("%d stored rows and journal lines\n", kRows);

    // Start values far above a real run, so the first round replaces them.
    double ours = 1e9, plain = 1e9;
    Currency diff, bareDiff;
    for (int round = 0; round < 3; ++round) {
        CpuTimer t;
        TReserveJournalAnalysis a;
        TReserveAnalysisOptions o;
        o.Compare = true;
        o.Storage = st;
        a.Load(day, o, db);
        ours = std::min(ours, t.seconds());
        diff = a.Difference;
        t.restart();
        bareDiff = bare(ReserveJournalFileName(), st, today, db);
        plain = std::min(plain, t.seconds());
    }
    std::printf("analysis: %.3f s CPU, difference %s\n", ours, qPrintable(diff.toPlainString()));
    std::printf("bare parse and statements: %.3f s CPU, difference %s\n", plain, qPrintable(bareDiff.toPlainString()));
    // Compared on the raw values, not on rounded text. With 20,000 rows, the 2,000 dearer lines
    // have quantities 1, 2, 3 in turn, so the bare side comes to 3999.
    SameSides("difference", diff.raw(), bareDiff.raw());
    std::printf("ratio %.2f (target <= 1.30)\n", ours / plain);
    QDir(ReserveJournalFolder()).removeRecursively();
    // When WithinTarget returns false the exit code is 1; otherwise SidesExit decides it.
    return WithinTarget(ours / plain <= 1.3) ? SidesExit() : 1;
}
