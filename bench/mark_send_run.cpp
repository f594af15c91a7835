// A sending run of the outgoing marks list over a large loaded list: the per-row confirmation
// 701 ("Принять", every check, the document kind read from the database for every row, the
// log, the wait's progress and the ticket alert) over many selected keys of a 200,000-row list
// loaded through the list's own load path, with a sender that answers at once. It is timed
// against a bare loop that reads the same rows by key from the same table in the same run
// (a search by ID on a cursor of its own, then the columns the checks read). Target: within
// 3 x the bare loop. For the reader, the same reads through a key index built once and the
// per-row document-kind query alone are timed too.
//
// The user interface is a port that shows nothing and counts the alerts and wait refreshes the run
// makes (the recording port of the tests keeps a record of each, 60,000 records here, and its
// copying was most of the run's time); "record" as the third argument runs with the recording
// port instead.
//
// Usage: bench_mark_send_run [selected keys, default 2000] [nosearch: leave out the search loop,
// whose time grows with keys x rows] [record]
#include "SidesCheck.h"
#include "DBThread.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "RefLookups.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MarkSendRun.h"
#include "MarksListLoad.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

namespace {

const int kInvoices = BenchSize(1000, 20), kRowsPerInvoice = 20, kMarksPerRow = 10; // 200,000 marks

void fill(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare j integer; declare k integer; declare h bigint; "
                        "declare st bigint; declare b bigint; declare g bigint; declare why bigint; declare inv bigint; "
                        "declare c bigint; declare lot bigint; declare r bigint; begin "
                        "insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, '11111111-1111-4111-8111-111111111111') "
                        "returning id into :h; "
                        "insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1', 1, :h, 'S1-PLACE') "
                        "returning id into :st; "
                        "insert into orgs (name, mdlp_sys_id, mdlp_storage_id) values ('B', "
                        "'55555555-5555-4555-8555-555555555555', 'B-PLACE') returning id into :b; "
                        "insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id into :g; "
                        "insert into doc_reasons (code, name, invoice_type) values ('SALE', 'SALE', 0) returning id into :why; "
                        "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) values (1, '2024-01-01', :st, :b) "
                        "returning id into :inv; "
                        "insert into cards (id_goods, ismarking) values (:g, 1) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, quantity_dnmr) "
                        "values (:inv, :g, :c, 10, 1000000, 1) returning id into :lot; "
                        "while (i < %1) do begin "
                        "  insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                        "    values (:i, dateadd(mod(:i, 300) day to date '2024-01-01'), :st, :b, :why) returning id into :inv; "
                        "  j = 0; "
                        "  while (j < %2) do begin "
                        "    insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                        "      price, nds) values (:inv, :lot, :g, 10, 1, 110, 10) returning id into :r; "
                        "    k = 0; "
                        "    while (k < %3) do begin "
                        "      insert into out_invoices_marks (id_out_invoices_rows, sgtin, io_status) values (:r, "
                        "        '04601234567890' || lpad((:i * %2 + :j) * %3 + :k, 13, '0'), 5); "
                        "      k = k + 1; end "
                        "    j = j + 1; end "
                        "  i = i + 1; end end")
                        .arg(kInvoices)
                        .arg(kRowsPerInvoice)
                        .arg(kMarksPerRow),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Answers at once and counts.
struct InstantSenders : IMdlpSenders
{
    int Calls = 0;
    bool Offers(MdlpRoutine) const override { return true; }
    QString Send(const MdlpSendCall &, TMyWait *) override { return QString::number(++Calls); }
};

// Shows nothing; counts alerts and wait refreshes, answers questions as the recording port does.
struct CountingUiPort : TRecordingUiPort
{
    int Alerts = 0, Refreshes = 0;
    HintHandle PrepareHint(const HintSpec &) override { return ++Alerts; }
    void ShowHint(HintHandle) override {}
    int HintsCount() override { return 0; }
    struct View : IWaitView
    {
        CountingUiPort &Port;
        bool Visible = false;
        QObject *Owner = nullptr;
        explicit View(CountingUiPort &p) : Port(p) {}
        void RefreshData() override { ++Port.Refreshes; }
        void SetVisible(bool v, bool) override { Visible = v; }
        bool IsVisible() const override { return Visible; }
        void SetParent(QObject *parent) override { Owner = parent; }
        QObject *Parent() const override { return Owner; }
        void SetParentControlsDisabled(bool) override {}
        quintptr Handle() const override { return 0; }
    };
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &) override { return std::make_unique<View>(*this); }
};

// The columns the per-row confirmation's checks and its sending line read.
const char *const kColumns[] = {"ID_DOC_REASONS", "SENDER_STORAGE_ID", "RECEIVER_STORAGE_ID", "SGTIN", "BOXNUMBER", "IO_STATUS", "ID"};

qint64 readRow(MemDataSet &t)
{
    qint64 sum = 0;
    for (const char *c : kColumns) {
        Field *f = t.FindField(QString::fromLatin1(c));
        sum += f->IsNull() ? 0 : f->AsString().trimmed().size();
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int selected = argc > 1 ? std::atoi(argv[1]) : 2000;
    const bool search = !(argc > 2 && qstrcmp(argv[2], "nosearch") == 0);
    const bool record = argc > 3 && qstrcmp(argv[3], "record") == 0;
    SetProcessFormatSettings(RussianFormatSettings());
    auto ui = std::make_shared<CountingUiPort>();
    if (record)
        SetUiPort(std::make_shared<TRecordingUiPort>());
    else
        SetUiPort(ui);
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d outgoing marks filled in %.1f s\n", kInvoices * kRowsPerInvoice * kMarksPerRow, seconds(t));

    // The list as the window loads it.
    t.restart();
    MemDataSet table;
    auto *th = new TDBThread(true, enUIB);
    PrepareMarksListThread(*th, BuildOutgoingMarksQuery(OutgoingMarksFilter{}), table, QString(),
                           QStringLiteral("TCheckMarksOutExternalForm"));
    QPointer<TDBThread> p(th);
    th->start();
    while (p)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    MarksListGoToCurrent(table, QString());
    const int rows = table.RecordCount();
    std::printf("list loaded: %d rows in %.1f s\n", rows, seconds(t));
    if (rows == 0 || selected <= 0)
        return 1;

    // The selection: keys spread over the whole list, in the list's order.
    QStringList keys;
    const int step = qMax(1, rows / selected);
    for (table.First(); !table.Eof() && keys.size() < selected; table.Next())
        if ((table.RecNo() - 1) % step == 0)
            keys << table.FieldByName(QStringLiteral("ID"))->AsString();
    table.First();

    // The bare loop: each key searched on a cursor of its own, its columns read.
    qint64 check = 0;
    t.restart();
    if (search) {
        MemDataSet c;
        c.CloneCursor(table);
        for (const QString &k : keys)
            if (c.Locate(QStringLiteral("ID"), Variant(k), 0))
                check += readRow(c);
    }
    const double bare = seconds(t);

    // The same reads through a key index built once from the cursor.
    t.restart();
    {
        MemDataSet c;
        c.CloneCursor(table);
        QHash<QString, int> index;
        index.reserve(rows);
        Field *id = c.FieldByName(QStringLiteral("ID"));
        for (c.First(); !c.Eof(); c.Next())
            index.insert(id->AsString(), c.RecNo());
        for (const QString &k : keys) {
            c.SetRecNo(index.value(k));
            check -= readRow(c);
        }
    }
    const double indexed = seconds(t);

    // The document-kind query the run makes for every row.
    const qint64 why = table.FieldByName(QStringLiteral("ID_DOC_REASONS"))->AsLargeInt();
    t.restart();
    int kinds = 0;
    for (int k = 0; k < keys.size(); ++k)
        kinds += DM()->RefLookups().Reasons.IsReturnOrTransfer(why) ? 1 : 0;
    const double kindQueries = seconds(t);

    // The run.
    InstantSenders senders;
    int lines = 0;
    MarkSendContext ctx;
    ctx.Table = &table;
    ctx.Keys = keys;
    ctx.Port = &senders;
    ctx.Log = [&](const QString &, bool, bool) { ++lines; };
    const MarkSendAction *action = FindMarkAction(OutgoingMarkActions(), QStringLiteral("ActionConfirmSelected"));
    t.restart();
    const MarkSendSummary sum = RunMarkSend(*action, ctx);
    const double run = seconds(t);

    std::printf("selected keys: %lld, sent %d, skipped %d, log lines %d, kinds %d, check %lld, alerts %d, wait refreshes %d%s\n",
                static_cast<long long>(keys.size()), sum.Sent, sum.Skipped, lines, kinds, static_cast<long long>(search ? check : 0),
                ui->Alerts, ui->Refreshes, record ? " (recorded)" : "");
    if (search)
        std::printf("%-44s %8.3f s\n", "bare: search by key + read (per key)", bare);
    std::printf("%-44s %8.3f s\n", "  reads through a key index", indexed);
    std::printf("%-44s %8.3f s\n", "  document-kind query alone", kindQueries);
    if (search)
        std::printf("%-44s %8.3f s  ratio %5.2f x%s\n", "run: per-row 701 confirmation", run, run / bare,
                    run / bare <= 3.0 ? "  within target" : "  ABOVE TARGET");
    else
        std::printf("%-44s %8.3f s  (%.2f x the indexed reads)\n", "run: per-row 701 confirmation", run, run / indexed);
    // Every selected key sent, and (unless recorded) each told once.
    SameSides("keys sent", sum.Sent, qint64(keys.size()));
    if (!record)
        SameSides("alerts", ui->Alerts, sum.Sent);
    return SidesExit();
}
