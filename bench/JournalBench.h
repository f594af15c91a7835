#pragma once
// The invoice journals' query job timed the way the window runs it (statement built, own
// attachment, result copied into memory, totals by rate and the document count) and the same
// SQL text executed and fetched by a plain statement that adds up the same per-rate sums; and
// the least SQL of the same figures, one grouped pass over the rows by invoice and rate joined
// to the headers, compared with the journal by its figures and judged by the ratio.
#include "SidesCheck.h"
#include "CpuClock.h"
#include "FbStatement.h"
#include "InInvoicesListQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <vector>

using JournalBuild = void (*)(const JournalFilter &, TDBThread &);

inline QStringList JournalBenchSums(const std::vector<int> &rates)
{
    QStringList names, buckets;
    for (int r : rates)
        buckets << QString::number(r);
    buckets << QStringLiteral("X");
    for (const QString &b : buckets)
        for (const char *f : {"SUMMARY_GOODS_NDS%1_OUT", "SUMMARY_NDS%1_OUT", "SUMMARY_GOODS_NDS%1_SUP", "SUMMARY_NDS%1_SUP",
                              "SUMMARY_GOODS_NDS%1", "SUMMARY_NDS%1", "SUMMARY_GOODS_WO_NDS%1", "SUMMARY_GOODS_WO_NDS%1_OUT",
                              "SUMMARY_GOODS_WO_NDS%1_SUP"})
            names << QString::fromLatin1(f).arg(b);
    return names;
}

// The journal's job; docs and the sale total of the thread's totals.
inline void JournalBenchRun(TInvoiceKind Kind, JournalBuild Build, const JournalFilter &f, MemDataSet &result, int &docs, Currency &out)
{
    auto *th = new TDBInvoicesListThread(Kind, true, enUIB);
    th->DisconnectAfterExecute = true;
    th->ndsarr = f.NDSArr;
    th->SetReturnData(&result);
    Build(f, *th);
    bool done = false;
    th->OnTerminate = [&](TDBThread *s) {
        auto *j = static_cast<TDBInvoicesListThread *>(s);
        if (!j->ExceptionMessage().isEmpty())
            std::printf("error: %s\n", qPrintable(j->ExceptionMessage()));
        docs = j->QNTDocs;
        out = j->thSummary()->GetSummaryOut(-1, -1);
        done = true;
    };
    th->start();
    // As the window does: the main thread sleeps until the job's end handler is posted to it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// What the journal and the bare statement must agree on: the rows' IDs in their order, and each
// per-rate sum column added up over all rows (in the order of the names given).
struct JournalBenchFigures
{
    int rows = 0;
    quint64 ids = 1469598103934665603ull;
    std::vector<double> sums;
    void addID(qint64 id)
    {
        ids = (ids ^ quint64(id)) * 1099511628211ull;
        ++rows;
    }
};

// The figures of a journal's result.
inline JournalBenchFigures JournalBenchResultFigures(MemDataSet &ds, const QStringList &sums)
{
    JournalBenchFigures f;
    f.sums.assign(size_t(sums.size()), 0.0);
    std::vector<Field *> at;
    for (const QString &n : sums)
        at.push_back(ds.FieldByName(n));
    Field *id = ds.FieldByName(QStringLiteral("ID"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        f.addID(id->AsLargeInt());
        for (size_t k = 0; k < at.size(); ++k)
            if (!at[k]->IsNull())
                f.sums[k] += at[k]->AsFloat();
    }
    return f;
}

// Compares the journal's figures with the bare statement's, printing every difference: the rows
// and their order must be equal, the sums equal to a hundredth of a unit per million.
inline bool JournalBenchAgree(const JournalBenchFigures &ours, const JournalBenchFigures &bare, const QStringList &sums)
{
    bool same = true;
    if (ours.rows != BreakBare(bare.rows) || ours.ids != bare.ids) {
        std::printf("DIFFERENT ROWS: journal %d rows (ID digest %016llx), bare %d (%016llx)\n", ours.rows,
                    static_cast<unsigned long long>(ours.ids), bare.rows, static_cast<unsigned long long>(bare.ids));
        same = false;
    }
    for (qsizetype k = 0; k < sums.size(); ++k) {
        const double a = ours.sums.at(size_t(k)), b = bare.sums.at(size_t(k));
        if (std::fabs(a - b) > 0.01 * (1 + std::fabs(b) / 1e6)) {
            std::printf("DIFFERENT SUM %s: journal %.4f, bare %.4f\n", qPrintable(sums.at(k)), a, b);
            same = false;
        }
    }
    return same;
}

// The same statement bare (or the SQL given, of the same parameters): every row fetched and the per-rate sums added up; rows counted and
// the sum of outColumn returned in out; with figures, the IDs and each sum column kept apart.
inline double JournalBenchBare(fb::Database *db, const TDBThread &probe, const QStringList &sums, const QString &outColumn, int &rows,
                               double &out, JournalBenchFigures *figures = nullptr, const QString &sql = QString())
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql.isEmpty() ? probe.SQLText : sql);
    for (const char *p : {"p_min_date", "p_max_date"})
        q.SetParam(QString::fromLatin1(p), probe.GetParam(QString::fromLatin1(p)));
    q.Execute();
    std::vector<size_t> at;
    for (const QString &n : sums)
        at.push_back(size_t(q.FieldIndex(n)));
    const size_t outAt = size_t(q.FieldIndex(outColumn));
    const size_t idAt = size_t(q.FieldIndex(QStringLiteral("ID")));
    rows = 0;
    out = 0;
    double all = 0;
    if (figures)
        *figures = JournalBenchFigures{0, JournalBenchFigures().ids, std::vector<double>(at.size(), 0.0)};
    while (!q.Eof()) {
        const std::vector<Variant> row = q.Row();
        for (size_t k = 0; k < at.size(); ++k) {
            const Variant &v = row.at(at[k]);
            if (v.isNullOrEmpty())
                continue;
            all += v.toDouble();
            if (figures)
                figures->sums[k] += v.toDouble();
        }
        if (figures)
            figures->addID(row.at(idAt).toInt64());
        if (!row.at(outAt).isNullOrEmpty())
            out += row.at(outAt).toDouble();
        ++rows;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return all;
}

// The least SQL of a journal, written by hand apart from the journal's own builder: one grouped
// pass over the rows by invoice and rate, each family's VAT expression once per row (a family
// the same as a plain sum is not computed twice), those sums split by rate once per invoice, and
// the headers and their names joined once per invoice (joined to the rows per invoice and rate
// instead, the headers cost more than the split). Its columns carry the journal's names.
enum class JournalLeastSum { Full, VAT, NoVAT };
struct JournalLeastFamily
{
    const char *name; // with %1 for the rate or X
    JournalLeastSum kind;
    const char *price, *rate;
};
struct JournalLeast
{
    QString id, rate;                              // the rows' invoice and the rate that splits the sums
    QStringList plain;                             // "<expression> as <name>", summed per invoice and rate, then per invoice
    std::vector<JournalLeastFamily> families;      // in the journal's order
    QStringList totals;                            // "<family name> as <name>": the family over every rate
    QString rows;                                  // "from … where …" of the rows, header alias h
    QString header;                                // the header's columns and names, alias i and a for the sums
    QString headerJoins;                           // "join <header> i on i.id = a.id left join …"
};

// A family's per-row sum in money: the full sum, the VAT in it, or the sum without it, of price
// over the row's quantity at the rate.
inline QString JournalLeastExpr(JournalLeastSum kind, const char *price, const char *rate)
{
    const QString q = QStringLiteral("cast(ir.quantity as double precision)/coalesce(ir.quantity_dnmr,1)");
    const QString p = QString::fromLatin1(price), r = QString::fromLatin1(rate);
    const QString sum = q + u'*' + p;
    const QString vat = sum + u'*' + r + QStringLiteral("/(") + r + QStringLiteral("+100)");
    const QString e = kind == JournalLeastSum::Full  ? sum
                      : kind == JournalLeastSum::VAT ? vat
                                                     : sum + QStringLiteral("-coalesce(") + vat + QStringLiteral(",0)");
    return QStringLiteral("cast(") + e + QStringLiteral(" as numeric(18,4))");
}

inline QString JournalLeastSQL(const JournalLeast &l, const std::vector<int> &rates)
{
    QString inner, outer;
    for (const QString &p : l.plain) {
        const qsizetype as = p.lastIndexOf(QLatin1String(" as "));
        const QString name = p.mid(as + 4);
        inner += QStringLiteral(",sum(") + p.left(as) + QStringLiteral(") as ") + name;
        outer += QStringLiteral(",sum(r.") + name + QStringLiteral(") as ") + name;
    }
    QStringList distinct;   // the families' expressions, each once
    std::vector<qsizetype> at;
    for (const JournalLeastFamily &f : l.families) {
        const QString e = JournalLeastExpr(f.kind, f.price, f.rate);
        qsizetype k = distinct.indexOf(e);
        if (k < 0) {
            k = distinct.size();
            distinct << e;
            inner += QStringLiteral(",sum(%1) as F%2").arg(e).arg(k);
        }
        at.push_back(k);
    }
    for (const QString &t : l.totals) {
        const QString family = t.section(QStringLiteral(" as "), 0, 0), name = t.section(QStringLiteral(" as "), 1);
        for (size_t n = 0; n < l.families.size(); ++n)
            if (family == QLatin1String(l.families[n].name))
                outer += QStringLiteral(",sum(r.F%1) as %2").arg(at[n]).arg(name);
    }
    QStringList list;
    for (int r : rates)
        list << QString::number(r);
    QStringList buckets = list;
    buckets << QStringLiteral("X");
    for (const QString &b : buckets)
        for (size_t n = 0; n < l.families.size(); ++n)
            outer += QStringLiteral(",sum(iif(r.rate %1,r.F%2,0)) as %3")
                         .arg(b == QLatin1String("X") ? QStringLiteral("not in (%1)").arg(list.join(u',')) : QStringLiteral("= ") + b)
                         .arg(at[n])
                         .arg(QString::fromLatin1(l.families[n].name).arg(b));
    return QStringLiteral("select a.*") + l.header + QStringLiteral(" from (select r.id") + outer + QStringLiteral(" from (select ") + l.id
           + QStringLiteral(" as id,") + l.rate + QStringLiteral(" as rate") + inner + u' ' + l.rows + QStringLiteral(" group by 1,2) r group by r.id) a ")
           + l.headerJoins + QStringLiteral(" order by i.date_doc,i.number_doc,i.id");
}

// Both sides timed in the same run: a first untimed round, then three, each running the bare
// statement and then the journal's job; every round checks that the journal holds the bare
// statement's rows in its order, the same per-rate sums and the same sale total (the columns
// "SUMMARY_GOODS_NDS<rate><saleSuffix>" of every rate and X, summed). Prints every round and the best of each side against the
// targets: processor time at most cpuTarget seconds and at most ratio times the bare side's.
// Each round then runs the least SQL, whose figures must be the journal's too; the journal's best
// time is judged against the least SQL's best (SidesWithin, at most 2 x; SidesExit() fails above).
// Returns whether every round agreed.
inline bool JournalBenchCompare(TInvoiceKind kind, JournalBuild build, const JournalFilter &f, fb::Database *db, const char *what,
                                const QString &saleSuffix, double cpuTarget, double ratio, const JournalLeast &least)
{
    const QStringList sums = JournalBenchSums(f.NDSArr);
    MemDataSet result;
    TDBInvoicesListThread probe(kind, true, enUIB);
    build(f, probe);
    std::printf("engine idle after %.1f s\n", waitForIdleThreads());
    // Both sides on one processor: the main thread stays on the one it is on, and the journal's
    // thread, started from it, inherits that. The processors of a virtual machine can differ by
    // a tenth or more in speed, which would otherwise weigh on whichever side ran on the slower.
    const int processor = sched_getcpu();
    if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            std::printf("both sides on processor %d\n", processor);
    }
    int docs = 0, rows = 0;
    Currency out;
    double bareOut = 0;
    bool agree = true;
    auto check = [&](const JournalBenchFigures &bare) {
        const JournalBenchFigures ours = JournalBenchResultFigures(result, sums);
        agree = JournalBenchAgree(ours, bare, sums) && agree;
        double sale = 0;
        for (qsizetype k = 0; k < sums.size(); ++k)
            if (sums.at(k).startsWith(QLatin1String("SUMMARY_GOODS_NDS")) && sums.at(k).endsWith(saleSuffix)
                && sums.at(k).count(QLatin1Char('_')) == 2 + saleSuffix.count(QLatin1Char('_')))
                sale += bare.sums.at(size_t(k));
        if (docs != bare.rows || std::fabs(out.toDouble() - sale) > 0.01) {
            std::printf("DIFFERENT TOTALS: journal %d documents, sale %s; bare %d rows, sale %.4f\n", docs,
                        qPrintable(out.toPlainString()), bare.rows, sale);
            agree = false;
        }
    };
    const QString rateColumn = sums.isEmpty() ? QStringLiteral("ID") : sums.first();
    JournalBenchFigures bareFigures, leastFigures;
    int leastRows = 0;
    JournalBenchBare(db, probe, sums, rateColumn, rows, bareOut, &bareFigures);
    JournalBenchRun(kind, build, f, result, docs, out);
    check(bareFigures);
    // the least SQL's figures against the journal's
    auto checkLeast = [&] {
        const JournalBenchFigures ours = JournalBenchResultFigures(result, sums);
        if (!JournalBenchAgree(ours, leastFigures, sums)) {
            std::printf("THE JOURNAL DIFFERS FROM THE LEAST SQL\n");
            agree = false;
        }
    };
    const QString leastSQL = JournalLeastSQL(least, f.NDSArr);
    double leastOut = 0;
    JournalBenchBare(db, probe, sums, rateColumn, leastRows, leastOut, &leastFigures, leastSQL);
    checkLeast();
    // Wall and processor time of each side; the journal's processor time leaves out the main
    // thread, which only waits for the job's end meanwhile.
    double took = 1e9, bareTook = 1e9, cpu = 1e9, bareCpu = 1e9, leastTook = 1e9, leastCpu = 1e9;
    auto threadNow = [] {
        timespec c{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c);
        return double(c.tv_sec) + c.tv_nsec / 1e9;
    };
    QElapsedTimer t;
    auto elapsed = [&t] { return t.nsecsElapsed() / 1e9; };
    for (int run = 0; run < 3; ++run) {
        double c0 = cpuNow();
        t.restart();
        JournalBenchBare(db, probe, sums, rateColumn, rows, bareOut, &bareFigures);
        const double bw = elapsed(), bc = cpuNow() - c0;
        c0 = cpuNow();
        const double m0 = threadNow();
        t.restart();
        JournalBenchRun(kind, build, f, result, docs, out);
        const double ow = elapsed(), waiting = threadNow() - m0, oc = cpuNow() - c0 - waiting;
        check(bareFigures);
        c0 = cpuNow();
        t.restart();
        JournalBenchBare(db, probe, sums, rateColumn, leastRows, leastOut, &leastFigures, leastSQL);
        const double lw = elapsed(), lc = cpuNow() - c0;
        checkLeast();
        std::printf("round %d: bare %.3f s (processor %.3f s), journal %.3f s (processor %.3f s, waiting %.3f s), ratio %.2f x "
                    "(processor %.2f x); least SQL %.3f s (processor %.3f s, %d rows)\n",
                    run + 1, bw, bc, ow, oc, waiting, ow / bw, oc / bc, lw, lc, leastRows);
        leastTook = std::min(leastTook, lw);
        leastCpu = std::min(leastCpu, lc);
        bareTook = std::min(bareTook, bw);
        took = std::min(took, ow);
        bareCpu = std::min(bareCpu, bc);
        cpu = std::min(cpu, oc);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("journal: rows %d (bare %d), documents %d, sale total %s%s\n", result.RecordCount(), rows, docs,
                qPrintable(out.toPlainString()), agree ? ", as the bare statement in every round" : "");
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x  (load %.2f)\n", what, took, bareTook, took / bareTook, load[0]);
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "  processor time", cpu, bareCpu, cpu / bareCpu,
                cpu <= cpuTarget && cpu / bareCpu <= ratio ? "  within target" : "  ABOVE TARGET");
    std::printf("%-34s %8.3f s  least %7.3f s  ratio %5.2f x  (processor %.3f s against %.3f s)\n", "  against the least SQL", took,
                leastTook, took / leastTook, cpu, leastCpu);
    SidesWithin(what, took, leastTook, 2.0);
    if (!agree)
        std::printf("THE JOURNAL DIFFERS FROM THE BARE STATEMENT\n");
    return agree;
}
