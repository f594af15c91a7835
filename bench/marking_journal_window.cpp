// The incoming MDLP journal window's load of 100,000 stored entries (the query thread into the
// window's table, the decoding of types, statuses and upload kinds) against the same statement
// with the same parameters fetched bare in the same run. Target: at most 1.3 x (wall time, best
// of three after a warm run of each).
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DMQueries.h"
#include "DateEdit.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MDLPIncomeUnit.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sets how many rows the fill block inserts, numbered from 0 to kEntries - 1, so the ids in
// document_id and request_id are unique.
const int kEntries = BenchSize(100000, 1000);

double elapsed(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Runs the window's own SQL with its own parameters and copies each row into a vector, so the
// yardstick pays for reading the values but not for decoding them. The row count is returned so
// that both sides can be compared.
int bareFetch(fb::Database *db, const TMDLPJournalQuery &q)
{
    fb::WorkScope scope(db, false);
    fb::Statement s(nullptr, scope.transaction());
    s.SetSQL(q.SQL());
    for (const auto &p : q.Params)
        s.SetParam(p.first, p.second);
    s.Execute();
    std::vector<std::vector<Variant>> rows;
    // An empty result skips the loop. The row is stored before Next() is asked to move, so the
    // last one is kept.
    while (s.HasRow() && !s.Eof()) {
        rows.push_back(s.Row());
        if (!s.Next())
            break;
    }
    s.Close(fb::EndAction::StayIn);
    return int(rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is being constructed, so the variable has to
    // be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    // One block fills the table on the server, without a round trip per row. The remainders spread
    // the values: entry 7 gets type '607' (position 2 * 3 + 1 = 7), status 'FAILED', upload kind 3
    // and the date of 8 January 2024.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare o bigint; begin "
                        "insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, '11111111-1111-4111-8111-111111111111') "
                        "returning id into :o; "
                        "while (i < %1) do begin "
                        "insert into mdlp_income_docs (id_orgs, document_id, request_id, date_mdlp, date_mdlp_orig, sender, receiver, "
                        "sender_sys_id, receiver_sys_id, doc_type, doc_status, file_uploadtype, doc_version, document_data) values "
                        "(:o, 'doc-' || :i, 'req-' || :i, dateadd(mod(:i, 700) day to timestamp '2024-01-01 09:00:00'), "
                        "'2024-01-01 09:00:00', '00000000012345', '00000000054321', 'sender-' || mod(:i, 50), "
                        "'11111111-1111-4111-8111-111111111111', "
                        "substring('601602607612627' from mod(:i, 5) * 3 + 1 for 3), "
                        "iif(mod(:i, 7) = 0, 'FAILED', 'PROCESSED_DOCUMENT'), mod(:i, 4), '1.38', '<documents/>'); "
                        "i = i + 1; end end")
                        .arg(kEntries),
                    {}, db);
    std::printf("%d journal entries filled in %.1f s\n", kEntries, elapsed(t));

    TMDLPIncomeForm w;
    // The lower date is set before Filter() is read, so the bare query is built from the same
    // state of the window that ActionOpen finds.
    w.EditMinDate->SetDate(0);
    const TMDLPJournalQuery q = MDLPJournalQuery(w.Filter());
    // Triggering the action only starts the load. Events must be processed until Loading() turns
    // false, because the window's thread needs them to take over the result.
    auto load = [&] {
        w.ActionOpen->trigger();
        while (w.Loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return w.Table.RecordCount();
    };
    // These first runs are the untimed warm ones; their row counts are what the final check
    // compares.
    const int bareRows = bareFetch(db, q);
    const int rows = load();
    double bare = 1e9, window = 1e9;
    // The sides alternate, so a slow spell of the machine touches both. The printed figures are
    // the best so far, not those of the current run.
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bareFetch(db, q);
        bare = std::min(bare, elapsed(t));
        t.restart();
        load();
        window = std::min(window, elapsed(t));
        std::printf("  run %d: window %.3f s, bare %.3f s\n", run + 1, window, bare);
    }
    std::printf("rows: %d (bare %d)\n", rows, bareRows);
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "incoming journal window load", window, bare, window / bare,
                window / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    SameSides("rows", rows, bareRows);
    return SidesExit();
}
