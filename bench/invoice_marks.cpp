// The incoming invoice's "Из буфера" and the disposal registrar's sending, each against the bare
// work in the same run (processor time of the process, which includes the embedded database):
// - marks from the buffer for a 1,000-row invoice over 200,000 buffer rows, against the same two
//   buffer statements per row run and fetched bare. Target: within 1.3 x.
// - SendMarksToRR of 2,000 marks to a registrar stand-in on 127.0.0.1. The routine reads the
//   marks it is given (state, code, quantity) and the document's number, posts the request,
//   writes a history row per mark, then polls the request's status and stores the answer. The
//   stand-in answers the poll with a whole-request error, so storing it is one update of the
//   request's rows. The bare side does the same steps with plain statements: the same read of
//   the marks by their IDs and of the number, a POST of the same body, the history inserts, one
//   GET of the status and the one update. Target: within 1.3 x of that. Each side runs seven
//   times in turn on an empty history, the best run of each counts. Also quoted against a bare
//   POST plus the history inserts alone, and against that plus the status update (neither
//   reads the marks nor polls).
#include "AppIniFile.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "HttpRequest.h"
#include "HttpStandIn.h"
#include "TestTlsCertificates.h"
#include "InvoiceRegisterActions.h"
#include "MemDataSet.h"
#include "RRClient.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

const int kBufferRows = BenchSize(200000, 5000), kInvoiceRows = BenchSize(1000, 50), kRRMarks = BenchSize(2000, 100);

// 200 goods GTINs, 1,000 buffer rows each: unit marks of the last days.
void fillBuffer(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "  insert into marks_buffer (barcode, sgtin, regdt_created) values ("
                                   "    '0104600000' || lpad(mod(:i, 200), 4, '0') || '21' || lpad(:i, 13, '0'), "
                                   "    '0460000000' || lpad(mod(:i, 200), 4, '0') || lpad(:i, 13, '0'), "
                                   "    dateadd(-mod(:i, 20) day to current_timestamp)); "
                                   "  i = i + 1; end end")
                        .arg(kBufferRows),
                    {}, db);
}

void invoiceRows(MemDataSet &rows, MemDataSet &marks, MemDataSet &del)
{
    rows.Close();
    marks.Close();
    del.Close();
    rows.GetFieldDefs().Clear();
    marks.GetFieldDefs().Clear();
    del.GetFieldDefs().Clear();
    for (const char *n : {"ID", "IDPRIMARY"})
        rows.GetFieldDefs().Add(QLatin1String(n), ftLargeint);
    for (const char *n : {"QUANTITY", "QUANTITY_DNMR", "MARKS_COUNT", "IsMarking"})
        rows.GetFieldDefs().Add(QLatin1String(n), ftInteger);
    rows.GetFieldDefs().Add(QStringLiteral("BarCode"), ftString, 50);
    rows.GetFieldDefs().Add(QStringLiteral("GTIN"), ftString, 50);
    rows.CreateDataSet();
    for (int i = 0; i < kInvoiceRows; ++i) {
        rows.Append();
        rows.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(i + 1);
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsInteger(3);
        rows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(1);
        rows.FieldByName(QStringLiteral("MARKS_COUNT"))->SetAsInteger(0);
        rows.FieldByName(QStringLiteral("IsMarking"))->SetAsInteger(1);
        const QString gtin = QStringLiteral("0460000000%1").arg(i % 200, 4, 10, QLatin1Char('0'));
        rows.FieldByName(QStringLiteral("BarCode"))->SetAsString(gtin.mid(1));
        rows.FieldByName(QStringLiteral("GTIN"))->SetAsString(gtin);
        rows.Post();
    }
    for (const char *n : {"IDPRIMARY", "ID", "ID_INVOICES_ROWS", "ID_MARKS_BUFFER"})
        marks.GetFieldDefs().Add(QLatin1String(n), ftLargeint);
    for (const char *n : {"BARCODE", "BOXNUMBER", "SGTIN"})
        marks.GetFieldDefs().Add(QLatin1String(n), ftString, 200);
    marks.GetFieldDefs().Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    marks.CreateDataSet();
    del.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    del.CreateDataSet();
}

// The two buffer statements per row, run and fetched bare.
int bareBuffer(fb::Database *db, MemDataSet &rows)
{
    fb::WorkScope scope(db, false);
    fb::Statement bySgtin(nullptr, scope.transaction()), byBarcode(nullptr, scope.transaction());
    bySgtin.SetSQL(QStringLiteral("select *\r\nfrom marks_buffer a\r\nwhere sgtin is not null and sgtin>''\r\n"
                                  "and (sgtin like :BC or sgtin like :BC1)\r\nand id_in_invoices_marks is null\r\n"
                                  "and regdt_deleted is null\r\nand regdt_created>=:dt\r\norder by a.id"));
    byBarcode.SetSQL(QStringLiteral("select *\r\nfrom marks_buffer a\r\nwhere sgtin is null\r\nand (barcode = :BC)\r\n"
                                    "and id_in_invoices_marks is null\r\nand regdt_deleted is null\r\n"
                                    "and regdt_created>=:dt\r\norder by a.id"));
    const Variant since = Variant::fromDateTime(std::floor(dt::Now()) - 30);
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString bc = rows.FieldByName(QStringLiteral("BarCode"))->AsString();
        bySgtin.SetParam(QStringLiteral("BC"), QLatin1Char('%') + bc + QLatin1Char('%'));
        bySgtin.SetParam(QStringLiteral("BC1"), QLatin1Char('%') + rows.FieldByName(QStringLiteral("GTIN"))->AsString() + QLatin1Char('%'));
        bySgtin.SetParam(QStringLiteral("dt"), since);
        // The action stops at the row's three marks; so does the bare fetch.
        int k = 0;
        for (bySgtin.Execute(); !bySgtin.Eof() && k < 3; bySgtin.Next(), ++k)
            n += bySgtin.Row().size() > 0;
        bySgtin.closeCursor();
        byBarcode.SetParam(QStringLiteral("BC"), bc);
        byBarcode.SetParam(QStringLiteral("dt"), since);
        for (byBarcode.Execute(); !byBarcode.Eof(); byBarcode.Next())
            ++n;
        byBarcode.closeCursor();
    }
    return n;
}

void report(const char *what, double work, double bare, double target)
{
    std::printf("%s: %.3f s against bare %.3f s = %.2f x (target %.1f x) %s\n", what, work, bare, work / bare, target,
                work / bare <= target ? "OK" : "OVER");
}

// The registrar's sending of 2,000 marks of one outgoing invoice, seven runs of each side in
// turn, each on an empty history; Side "model" or "bare" runs one side alone (for a profile).
void registrar(fb::Database *db, const QString &Side)
{
    const qint64 row = uib::UIBExecSQL(
        QStringLiteral("execute block returns (r bigint) as declare i bigint; declare s bigint; declare g bigint; begin "
                       "insert into orgs (name, is_storage) values ('S', 1) returning id into :s; "
                       "insert into goods (code, name) values ('G', 'G') returning id into :g; "
                       "insert into out_invoices (number_doc, date_doc, id_storage) values (1, current_date, :s) returning id into :i; "
                       "insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr) values (:i, :g, 1, 1) "
                       "returning id into :r; suspend; end"),
        {}, db).toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block (r bigint = :r) as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into out_invoices_marks (id_out_invoices_rows, barcode, sgtin, quantity, quantity_dnmr) "
                                   "values (:r, '010460000000000121' || lpad(:i, 13, '0'), '04600000000001' || lpad(:i, 13, '0'), 1, 1); "
                                   "i = i + 1; end end")
                        .arg(kRRMarks),
                    {row}, db);
    QList<qint64> markIds;
    for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from out_invoices_marks order by id"), {}, db))
        markIds << v.toInt64();
    QByteArray posted;
    HttpStandIn peer([&posted](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        if (r.Method == "POST") {
            posted = r.Body;
            a.Status = 201;
        } else {
            a.Body = R"({"results":{"status":"error","error":{"code":1,"description":"bench"}}})";
        }
        return a;
    }, GetTestTlsCertificates().OtherServerCert, GetTestTlsCertificates().OtherServerKey); // the registrar speaks https only
    TAppIniFile *ini = GetAppIniFile();
    ini->SetMDLPRRActive(true);
    ini->SetMDLPRRAddress(peer.Url(QStringLiteral("/")));
    RRClientSeams().Pause = [](int) {};
    RRClientSeams().SliceMs = 2;
    // The deleted versions are swept at once by a full read, so neither side pays for them.
    const auto emptyHistory = [db] {
        for (const char *table : {"out_invoices_marks_io", "out_invoices_marks_io_logs"}) {
            uib::UIBExecSQL(QStringLiteral("delete from %1").arg(QLatin1String(table)), {}, db);
            uib::UIBQueryValueDB(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)), {}, db);
        }
    };
    const auto model = [&] { SendMarksToRR(markIds, nullptr); };
    // The result check, outside the timing: the history rows holding the stored answer.
    const auto answered = [db] {
        return int(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices_marks_io where oper_result = 2"), {}, db)
                       .toInt64());
    };
    const auto bare = [&] {
        THttpRequest rq(QStringLiteral("POST"), peer.Url(QStringLiteral("/v1/requests")));
        rq.SetAcceptDeviceCertificate(true);
        rq.SetBody(posted);
        rq.Send();
        while (rq.Wait(2) == THttpRequest::Pending) {
        }
        fb::WorkScope scope(db, true);
        fb::StatementSet st;
        int k = 0;
        for (qint64 id : markIds)
            st.Value(scope.transaction(),
                     QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, request_id, document_dt, "
                                    "oper_dt, doc_type, doc_adv) values (:id, 1, 'bare', current_timestamp, current_timestamp, "
                                    "'РВ', :n)"),
                     {id, QString::number(++k)});
        st.clear();
        scope.Commit();
        return k;
    };
    // The same with the outcome the client stores after its poll: one update of the request's rows.
    const auto bareWithStatus = [&] {
        const int k = bare();
        uib::UIBExecSQL(QStringLiteral("update out_invoices_marks_io set oper_result = 2, oper_result_text = 'Ошибка: bench', "
                                       "oper_result_dt = current_timestamp where request_id = 'bare'"),
                        {}, db);
        return k;
    };
    // Every step of the routine, bare: the marks read by their IDs in batches of 100 through
    // one prepared statement, the document's number, the POST and inserts, the status GET and
    // the update storing its answer.
    const auto bareFull = [&] {
        int read = 0;
        {
            QString sql = QStringLiteral("select id, id_out_invoices_rows, barcode, sgtin, io_status, quantity, quantity_dnmr "
                                         "from out_invoices_marks where id in (");
            for (int i = 0; i < 100; ++i)
                sql += (i ? QStringLiteral(", :id") : QStringLiteral(":id")) + QString::number(i);
            sql += QLatin1Char(')');
            fb::WorkScope scope(db, false);
            fb::StatementSet st;
            qint64 firstRow = 0;
            for (qsizetype from = 0; from < markIds.size(); from += 100) {
                fb::VarArr batch;
                for (qsizetype i = from; i < from + 100; ++i)
                    batch.push_back(markIds.at(std::min(i, markIds.size() - 1)));
                for (const fb::VarArr &r : st.Rows(scope.transaction(), sql, batch)) {
                    read += r.size() == 7;
                    if (!firstRow)
                        firstRow = r[1].toInt64();
                }
            }
            read += !st.Value(scope.transaction(),
                              QStringLiteral("select a.number_doc from out_invoices a join out_invoices_rows b "
                                             "on a.id = b.id_out_invoices where b.id =:id"),
                              {firstRow})
                         .isNullOrEmpty();
            st.clear();
            scope.Rollback();
        }
        const int k = bare();
        THttpRequest rq(QStringLiteral("GET"), peer.Url(QStringLiteral("/v1/requests/bare")));
        rq.SetAcceptDeviceCertificate(true);
        rq.Send();
        while (rq.Wait(2) == THttpRequest::Pending) {
        }
        const QString status = QJsonDocument::fromJson(rq.Body()).object().value(QStringLiteral("results")).toObject()
                                   .value(QStringLiteral("status")).toString();
        uib::UIBExecSQL(QStringLiteral("update out_invoices_marks_io set oper_result = 2, oper_result_text = :t, "
                                       "oper_result_dt = current_timestamp where request_id = 'bare'"),
                        {QStringLiteral("Ошибка: ") + status}, db);
        return read == k + 1 ? k : -1;
    };
    // The model's request body is the bare side's.
    emptyHistory();
    model();
    double took = 1e9, bareTook = 1e9, statusTook = 1e9, fullTook = 1e9;
    int n = 0, bareN = 0, fullN = 0;
    for (int run = 0, runs = BenchRounds(Side.isEmpty() ? 7 : 10); run < runs; ++run) {
        CpuTimer t;
        if (Side != QLatin1String("model")) {
            emptyHistory();
            t.restart();
            fullN = bareFull();
            fullTook = std::min(fullTook, t.seconds());
            emptyHistory();
            t.restart();
            bareN = bare();
            bareTook = std::min(bareTook, t.seconds());
            emptyHistory();
            t.restart();
            bareWithStatus();
            statusTook = std::min(statusTook, t.seconds());
        }
        if (Side != QLatin1String("bare")) {
            emptyHistory();
            t.restart();
            model();
            took = std::min(took, t.seconds());
            n = answered();
        }
    }
    std::printf("registrar: %d history rows answered, %d written bare (%d with every step, -1 if a mark was not read)\n", n,
                bareN, fullN);
    if (Side.isEmpty()) {
        SameSides("registrar: history rows answered against the bare POST", n, bareN);
        SameSides("registrar: history rows answered against every step bare", n, fullN);
        report("SendMarksToRR 2000, against every step bare", took, fullTook, 1.3);
        std::printf("  (quoted) against a bare POST and the history inserts: %.2f x; with the status update: %.2f x\n",
                    took / bareTook, took / statusTook);
    }
    ini->SetMDLPRRActive(false);
}

} // namespace

// Arguments: "rr" runs the registrar only; "rr-model" / "rr-bare" one side of it alone.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode.startsWith(QLatin1String("rr"))) {
        registrar(db, mode.mid(3));
        return SidesExit();
    }
    fillBuffer(db);

    MemDataSet rows, marks, del;
    invoiceRows(rows, marks, del);
    CpuTimer t;
    const int bare = bareBuffer(db, rows);
    const double bareBuf = t.seconds();
    TInvoiceRegisterActions actions(&dm, TInvoiceProfile::Incoming, rows, marks, del);
    t.restart();
    const int placed = actions.MarksFromBuffer();
    const double work = t.seconds();
    std::printf("buffer: %d rows read bare, %d marks placed\n", bare, placed);
    SameSides("marks placed from the buffer", placed, bare);
    report("Из буфера", work, bareBuf, 1.3);
    registrar(db, QString());
    return SidesExit();
}
