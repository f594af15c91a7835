// The ledger's volume paths against bare SQL on the same embedded database in the same run:
// 10,000 operations of three postings each saved through TAccOperDocument::SaveDoc against the
// same rows inserted by prepared bare statements in one transaction per operation (target at
// most 2 x); the turnover of one account over about 6,000 postings through TAccountTurnover
// against its bare sums (at most 1.3 x); the full journal load against its bare statement
// fetched row by row (at most 1.3 x).
#include "AccOperDocument.h"
#include "BenchSize.h"
#include "AccOperJournal.h"
#include "AccountTurnover.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The first number of each pair is the full size, the second the reduced one for a smoke run.
// Being constants of the namespace, they are settled before main starts.
const int kOpers = BenchSize(10000, 200), kRepeats = BenchSize(15, 3);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Returns the shortest of kRepeats runs, since other load on the machine can only lengthen a run.
// The work is executed that many times, so it has to be repeatable, and whatever it stores outside
// itself holds the result of the last run, not of the fastest.
double best(const std::function<void()> &work)
{
    double b = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        b = std::min(b, seconds(t));
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto id = [&](const QString &sql) { return uib::UIBExecSQL(sql, {}, db).toInt64(); };
    std::vector<qint64> k, c;
    // Five accounts debited by the model's side alone. The turnover check later relies on k[0]
    // having no debit from the bare side.
    for (int i = 0; i < 5; ++i)
        k.push_back(id(QStringLiteral("insert into accounts (code, name, account_type) values ('41.%1', 'Товары %1', 1) returning id").arg(i)));
    for (int i = 0; i < 3; ++i)
        c.push_back(id(QStringLiteral("insert into accounts (code, name, account_type) values ('60.%1', 'Поставщик %1', 2) returning id").arg(i)));
    // Posting j of operation i debits k[(i + j) % 5] and credits c[j]: each k gets 6,000 of the
    // 30,000 postings of one side.
    auto debet = [&](int i, int j) { return k[(i + j) % 5]; };
    // Both sides take their amounts from here, so their postings are equal to the last digit. For
    // i = 1, j = 2 the factor is 1 + 9 % 97 = 10, giving 100,000 + 50 = 100,050 raw units.
    auto sum = [](int i, int j) { return Currency::fromRaw(10000 * (1 + (i * 7 + j) % 97) + 25 * j); };
    // Dates run from 1 January to 25 December 2024 and then start over, so every operation falls
    // inside the year used for the turnover.
    auto date = [](int i) { return dt::EncodeDate(2024, 1, 1) + i % 360; };

    // Bare (prepared statements, one transaction per operation, on accounts of their own) and
    // the model (rows filled untimed without look-ups, SaveDoc timed with its reload) take turns
    // operation by operation, so that both see the same load of the disk.
    std::vector<qint64> kb;
    // A separate set of debit accounts for the bare side, chosen by the same (i + j) % 5. The
    // credit accounts c are shared by both sides.
    for (int i = 0; i < 5; ++i)
        kb.push_back(id(QStringLiteral("insert into accounts (code, name, account_type) values ('42.%1', 'Товары Б %1', 1) returning id").arg(i)));
    double bareSave = 0, modelSave = 0;
    {
        // Declared before the two statements because they hold a pointer to it; locals are
        // destroyed in reverse order, so the statements go first.
        fb::Transaction tr(nullptr, db);
        // With nowait a lock conflict is reported at once instead of blocking, so no waiting time
        // can hide in the measurement.
        tr.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
        // Both statements live through the whole loop, while the transaction is started and
        // committed once per operation. Each round therefore only binds and executes them.
        fb::Statement head(nullptr, &tr), row(nullptr, &tr);
        head.SetSQL(QStringLiteral("insert into oper (DATE_DOC,ID_DOC,ID_OPER_TYPES,SUMMARY,COMMENTS,ID_STORAGE) values "
                                   "(:DATE_DOC,:ID_DOC,:ID_OPER_TYPES,:SUMMARY,:COMMENTS,:ID_STORAGE) returning(ID)"));
        row.SetSQL(QStringLiteral("insert into oper_rows (ID_OPER,ID_ACCOUNTS_DEBET,ID_ACCOUNTS_KREDIT,SUMMARY,QUANTITY,QUANTITY_DNMR,PRICE,COMMENTS) "
                                  "values (:ID_OPER,:D,:K,:S,null,null,null,null)"));
        // One document object serves all operations; OpenDoc(0) at the head of each fill starts it
        // afresh.
        TAccOperDocument doc;
        for (int i = 0; i < kOpers; ++i) {
            QElapsedTimer t;
            // The bare time runs from the start of the transaction to the end of its commit, so
            // the cost of making the operation durable is included, as it is in SaveDoc.
            t.start();
            tr.StartTransaction();
            // The header stores the sum of its postings, so the sum is needed before the first
            // insert. For i = 0 the three are 10,000, 20,025 and 30,050 raw units, together
            // 60,075.
            Currency total;
            for (int j = 0; j < 3; ++j)
                total += sum(i, j);
            fb::SetParamValues(head, {Variant::fromDateTime(date(i)), Variant(QStringLiteral("Г-%1").arg(i)), Variant::null(), Variant(total),
                                      Variant::null(), Variant::null()});
            head.Execute();
            // The generated ID ties the three postings to their header and is read before the
            // statement is closed.
            const qint64 oper = head.Value(0).toInt64();
            head.Close();
            for (int j = 0; j < 3; ++j) {
                fb::SetParamValues(row, {oper, kb[(i + j) % 5], c[j], Variant(sum(i, j))});
                row.Execute();
            }
            tr.Commit();
            bareSave += seconds(t);

            doc.OpenDoc(0);
            doc.DateDoc = date(i);
            // The prefix differs from the one of the bare operations, which lets the delete after
            // the loop remove those and leave these.
            doc.IDDoc = QStringLiteral("Б-%1").arg(i);
            // Controls stay off while the three postings are appended and come back on before
            // SaveDoc. The timer is restarted only after that, so none of the filling counts.
            doc.TaThis.DisableControls();
            for (int j = 0; j < 3; ++j) {
                doc.TaThis.Append();
                doc.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->SetAsLargeInt(debet(i, j));
                doc.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetAsLargeInt(c[j]);
                doc.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sum(i, j));
                doc.TaThis.Post();
            }
            doc.TaThis.EnableControls();
            t.restart();
            doc.SaveDoc();
            modelSave += seconds(t);
        }
    }
    // Removes the operations of the bare side, so the journal measured below lists only those
    // saved through the document: one per pass of the loop, 10,000 at full size.
    uib::UIBExecSQL(QStringLiteral("delete from oper where id_doc starting 'Г-'"), {}, db);
    std::printf("save %d operations x 3 postings: SaveDoc %.2f s, bare %.2f s, ratio %.2f (target <= 2)\n", kOpers, modelSave, bareSave,
                modelSave / bareSave);

    // Turnover of k[0] over the year.
    const DateTime from = dt::EncodeDate(2024, 1, 1), to = dt::EncodeDate(2024, 12, 31);
    TAccountTurnover turnover(db);
    Currency modelDebet, bareDebet;
    // Reading the totals is part of the timed work, and the debit kept here is compared with the
    // bare one after both measurements.
    const double tModel = best([&] {
        turnover.Calc(k[0], QString(), from, to);
        modelDebet = turnover.Totals().Debet;
    });
    // Five sums in one statement: opening balance, debit and credit before the period, debit and
    // credit within it. Each name is used several times but bound once, in order of first
    // appearance: :a, :d1, :d2. Selecting from rdb$database, which has one row, yields exactly one
    // row of results.
    const double tBare = best([&] {
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
            const fb::VarArr v = fb::QueryValues(
                tr,
                QStringLiteral("select (select sum(b.summary) from accounts_balances_init b where b.id_accounts = :a),"
                               " (select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper where r.id_accounts_debet = :a and o.date_doc < :d1),"
                               " (select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper where r.id_accounts_kredit = :a and o.date_doc < :d1),"
                               " (select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper where r.id_accounts_debet = :a and o.date_doc >= :d1 and o.date_doc <= :d2),"
                               " (select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper where r.id_accounts_kredit = :a and o.date_doc >= :d1 and o.date_doc <= :d2)"
                               " from rdb$database"),
                {k[0], Variant::fromDateTime(from), Variant::fromDateTime(to)});
            // Index 3 is the fourth sum, the debit within the period, the counterpart of
            // Totals().Debet.
            bareDebet = v.at(3).toCurrency();
        });
    });
    // No date limit is needed, as all postings lie in 2024. Three of every five operations debit
    // k[0] once, so 10,000 operations give 6,000 and a smoke run of 200 gives 120.
    const qint64 postings = uib::UIBQueryValueDB(QStringLiteral("select count(*) from oper_rows where id_accounts_debet = :a"), {k[0]}, db).toInt64();
    std::printf("turnover of one account over %lld postings: TAccountTurnover %.4f s, bare %.4f s, ratio %.2f (target <= 1.3)%s\n",
                (long long)postings, tModel, tBare, tModel / tBare, modelDebet == bareDebet ? "" : " SUMS DIFFER");
    SidesAgree("debit turnover", modelDebet == bareDebet,
               QStringLiteral("model %1, bare %2").arg(modelDebet.toPlainString(), bareDebet.toPlainString()));

    // The full journal load.
    TAccOperJournal journal;
    // The same journal object is loaded again in every repeat; its rows from the last load are
    // counted below.
    const double jModel = best([&] { journal.Load(); });
    int bareRows = 0;
    const double jBare = best([&] {
        fb::VarArr params;
        // The statement comes from the journal itself, so the two sides differ in what is done
        // with the rows and not in the SQL.
        const QString sql = journal.BuildSQL(false, params);
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(sql);
        q.Execute();
        // Reset in every repeat, otherwise the count would add up over all repeats and never match
        // the journal's.
        bareRows = 0;
        // The first row is already there after Execute, so HasRow is tested before Next moves on.
        // Starting with Next would lose that row.
        for (bool has = q.HasRow(); has; has = q.Next()) {
            // The whole row is taken out as values, so the bare side also pays for converting
            // every column and not just for stepping the cursor.
            const std::vector<Variant> r = q.Row();
            bareRows += r.empty() ? 0 : 1;
        }
    });
    std::printf("journal of %d operations: TAccOperJournal %.3f s, bare %.3f s, ratio %.2f (target <= 1.3)\n", journal.TaThis.RecordCount(),
                jModel, jBare, jModel / jBare);
    SameSides("journal rows", journal.TaThis.RecordCount(), bareRows);
    return SidesExit();
}
