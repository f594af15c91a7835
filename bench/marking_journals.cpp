// The first incremental load of an incoming journal of 10,000 entries with 2 KB documents from
// the local stand-in of the marking service, against the bare work in the same run: the same
// pages and documents fetched through the transport, parsed, and inserted through one prepared
// statement in one transaction. Target: at most 1.5 x the bare work (processor time, best of
// three, taken in turn). The journal size is the first argument (default 10,000).
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "CpuClock.h"
#include "DM.h"
#include "DocNumbering.h"
#include "FbStatement.h"
#include "HttpRequest.h"
#include "MDLPDocuments.h"
#include "MDLPJournalLoad.h"
#include "MDLPUtilsUnit.h"
#include "MarkingBench.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPage = 100;
int kEntries = 10000; // the first argument, when given, sets a smaller journal

QString docId(int tag, int n) { return QStringLiteral("%1-%2").arg(tag).arg(n, 8, 10, QLatin1Char('0')); }

QJsonObject entry(const QString &id, int n)
{
    return QJsonObject{{"document_id", id},
                       {"request_id", QStringLiteral("req-") + id},
                       {"date", QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60LL * n).toString("yyyy-MM-dd HH:mm:ss")},
                       {"sys_id", "SYS-OUR"},
                       {"sender", "00000000012345"},
                       {"receiver", "00000000054321"},
                       {"version", "1.38"},
                       {"doc_type", "601"},
                       {"doc_status", "PROCESSED_DOCUMENT"},
                       {"file_uploadtype", 2}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::atoi(argv[1]) > 0)
        kEntries = std::atoi(argv[1]);
    MarkingBench::PrepareProcess();
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    MarkingBench marking(db);
    MdlpStandIn &service = marking.Service;
    const QByteArray body = "<documents>" + QByteArray(2000, 'x') + "</documents>";
    for (int n = 0; n < kEntries; ++n) {
        service.AddJournalEntry("cid", false, entry(docId(1, n), n));
        service.PutDocument(docId(1, n), body);
    }
    marking.Token();

    const QString counter = QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(marking.Org);
    // Each side starts from an empty journal table; the bare side leaves its rows to the next
    // preparation, so the load also pays for cleaning up after it.
    auto empty = [&] {
        uib::UIBExecSQL(QStringLiteral("delete from mdlp_income_docs"), {}, db);
        dm.Numbering().ClearDBGenerator(counter, false);
        service.ClearRequests();
    };
    SameSides("first LoadIncomeJournal", BestOfThree(
        "first LoadIncomeJournal", 1.5,
        [&] {
            int total = 0, added = 0, updated = 0;
            LoadIncomeJournal(total, added, updated, marking.Org, nullptr);
            return added;
        },
        [&] {
            empty();
            int n = 0;
            // The transport's requests of one run keep their connections, as the load's do.
            THttpConnections connections;
            fb::WorkScope scope(db, true);
            fb::Statement ins(nullptr, scope.transaction());
            ins.SetSQL(QStringLiteral("insert into mdlp_income_docs (id_orgs,document_id,request_id,date_mdlp_orig,date_mdlp,sender,"
                                      "receiver,receiver_sys_id,doc_type,doc_status,file_uploadtype,doc_version,document_data) values "
                                      "(:o,:d,:r,:dto,:dt,:s,:rc,:rs,:t,:st,:u,:v,:x)"));
            ins.Prepare();
            for (int start = 0; start < kEntries; start += kPage) {
                QString answer;
                MDLPQueryString(QStringLiteral("POST"), QStringLiteral("documents/income"),
                                QStringLiteral("{\"filter\":{},\"start_from\":%1,\"count\":100}").arg(start), answer, false, false,
                                0, nullptr, QStringLiteral("INCOMEDOCS"), {}, marking.Org);
                const QJsonArray docs = QJsonDocument::fromJson(answer.toUtf8()).object().value("documents").toArray();
                for (const QJsonValue &v : docs) {
                    const QJsonObject o = v.toObject();
                    const QString id = o.value("document_id").toString();
                    const QString text = MDLPGetDocument(id, nullptr, 0, marking.Org);
                    ins.SetParam(QStringLiteral("o"), Variant(marking.Org));
                    ins.SetParam(QStringLiteral("d"), Variant(id));
                    ins.SetParam(QStringLiteral("r"), Variant(o.value("request_id").toString()));
                    ins.SetParam(QStringLiteral("dto"), Variant(o.value("date").toString()));
                    ins.SetParam(QStringLiteral("dt"), Variant::fromDateTime(ParseMDLPDateTime(o.value("date").toString())));
                    ins.SetParam(QStringLiteral("s"), Variant(o.value("sender").toString()));
                    ins.SetParam(QStringLiteral("rc"), Variant(o.value("receiver").toString()));
                    ins.SetParam(QStringLiteral("rs"), Variant(o.value("sys_id").toString()));
                    ins.SetParam(QStringLiteral("t"), Variant(o.value("doc_type").toString()));
                    ins.SetParam(QStringLiteral("st"), Variant(o.value("doc_status").toString()));
                    ins.SetParam(QStringLiteral("u"), Variant(QString::number(o.value("file_uploadtype").toInt())));
                    ins.SetParam(QStringLiteral("v"), Variant(o.value("version").toString()));
                    ins.SetParam(QStringLiteral("x"), Variant(text));
                    ins.Execute();
                    ++n;
                }
            }
            scope.Commit();
            return n;
        },
        empty));
    return SidesExit();
}
