// The organisation's EGAIS documents against the transport module's stand-in on 127.0.0.1:
// a retail cheque of 200 bottles built from the receipt's rows and sent, against a bare POST of
// the same bytes (target: within 1.5 x); a write-off act of 5,000 rows sent and kept with its
// rows, against the bare POST of the same act plus the same header and row inserts through
// statements prepared once (target: within 1.3 x).
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "EgaisCheque.h"
#include "EgaisOutRows.h"
#include "EgaisStandIn.h"
#include "EgaisTransport.h"
#include "EgaisWriteOff.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBottles = 200, kCheques = 20, kWriteOffRows = 5000;
const int kRounds = qEnvironmentVariableIntValue("EGAIS_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("EGAIS_BENCH_ROUNDS") : 7;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The process's page faults so far (each costs the kernel a page's clearing and mapping).
long pageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// A receipt of many bottles of one goods item, each with its own 2D code.
std::unique_ptr<MemDataSet> Receipt(qint64 goods)
{
    QList<egaisout::Bottle> bottles;
    for (int i = 0; i < kBottles; ++i) {
        egaisout::Bottle b{goods};
        b.Price = 250 + i;
        b.Marks = QStringLiteral("22N%1").arg(i, 65, 10, QLatin1Char('0'));
        bottles << b;
    }
    return egaisout::ReceiptRows(bottles);
}

std::unique_ptr<MemDataSet> WriteOff()
{
    QList<egaisout::WriteOffRow> rows;
    for (int i = 0; i < kWriteOffRows; ++i)
        rows << egaisout::WriteOffRow{double(1 + i % 7), QStringLiteral("FB-%1").arg(i, 12, 10, QLatin1Char('0')),
                                      QStringLiteral("%1").arg(i, 19, 10, QLatin1Char('0')), 100.5 + i};
    return egaisout::WriteOffRows(rows, true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    EgaisStandIn module;
    TEgaisTransport transport(module.BaseUrl());
    BenchDatabase base;
    TDM &dm = base.Module();
    dm.Ini()->SetFilterNNEgais(QStringLiteral("ALC*"));
    dm.Ini()->SetEgaisFSRAR_ID(QStringLiteral("030000000001"));
    qint64 goods = 0, shop = 0;
    fb::RunOnDatabase(dm.GetFibDB(), true, [&](fb::Transaction *tr) {
        goods = fb::QueryValue(tr, QStringLiteral("insert into goods (code, name) values ('ALC1', 'Водка') returning id"), {}).toInt64();
        shop = fb::QueryValue(tr, QStringLiteral("insert into orgs (name, is_storage, inn, kpp, address) values "
                                                 "('Магазин', 1, '7700000009', '770901001', 'Москва') returning id"),
                              {})
                   .toInt64();
        tr->Commit();
    });

    // The cheque.
    // Each side runs in rounds taken in turn, and each keeps its best round: the machine is shared,
    // and a round another process slowed down says nothing about the code.
    const auto receipt = Receipt(goods);
    QString sent, url, sign, cheque, result;
    QByteArray answer;
    const TEgaisShop shopValues{QStringLiteral("7700000009"), QStringLiteral("770901001"), QStringLiteral("Москва"),
                                QStringLiteral("Магазин")};
    // Wall time, and the processor time of the whole process (the stand-in's threads included).
    double cheques = 1e9, chequeText = 1e9, barePosts = 1e9, chequesCpu = 1e9, barePostsCpu = 1e9;
    QElapsedTimer t;
    CpuTimer cpu;
    const DateTime when = dt::Now();
    long chequeFaults = 0, bareFaults = 0;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        cpu.restart();
        long faults = pageFaults();
        for (int i = 0; i < kCheques; ++i)
            if (!SendEgaisCheque(&dm, transport, receipt.get(), false, QStringLiteral("0009999"), sent, url, sign, cheque, result,
                                 when, i, QStringLiteral("1"), 0, shop)) {
                std::printf("cheque failed: %s\n", result.toUtf8().constData());
                return 1;
            }
        chequesCpu = std::min(chequesCpu, cpu.seconds());
        cheques = std::min(cheques, seconds(t));
        chequeFaults += pageFaults() - faults;
        t.restart();
        for (int i = 0; i < kCheques; ++i)
            BuildEgaisCheque(&dm, receipt.get(), false, QStringLiteral("0009999"), shopValues, when, i, QStringLiteral("1"));
        chequeText = std::min(chequeText, seconds(t));
        const QByteArray bytes = cheque.toUtf8();
        t.restart();
        cpu.restart();
        faults = pageFaults();
        for (int i = 0; i < kCheques; ++i)
            transport.PostDocument(QStringLiteral("/xml"), QStringLiteral("@Cheque.xml"), bytes, answer);
        barePostsCpu = std::min(barePostsCpu, cpu.seconds());
        barePosts = std::min(barePosts, seconds(t));
        bareFaults += pageFaults() - faults;
    }
    // What was sent is the cheque the text alone gives, and the bare side posts those bytes.
    SameSides("the cheque sent and the bytes the bare side posts", sent, cheque);
    SameSides("the cheque and its text built alone", cheque,
              BuildEgaisCheque(&dm, receipt.get(), false, QStringLiteral("0009999"), shopValues, when, kCheques - 1, QStringLiteral("1")));
    std::printf("%d cheques of %d bottles (%lld bytes), best of %d rounds: %.4f s (of which building the text %.4f s); "
                "bare POSTs %.4f s; ratio %.2f (target <= 1.5)\n",
                kCheques, kBottles, (long long)cheque.toUtf8().size(), kRounds, cheques, chequeText, barePosts, cheques / barePosts);
    std::printf("  processor time: cheques %.4f s, bare POSTs %.4f s; ratio %.2f\n", chequesCpu, barePostsCpu, chequesCpu / barePostsCpu);
    std::printf("  page faults per cheque %.1f, per bare POST %.1f\n", double(chequeFaults) / (kRounds * kCheques),
                double(bareFaults) / (kRounds * kCheques));
    // "cheque": the cheques alone (for a profile).
    if (argc > 1 && QByteArray(argv[1]) == "cheque")
        return 0;

    const auto rows = WriteOff();
    const QByteArray act = BuildEgaisWriteOffAct(rows.get(), QStringLiteral("030000000001"), 1, QStringLiteral("Пересортица"),
                                                 QStringLiteral("Бой"), 0, QString())
                               .Text.toUtf8();
    double acts = 1e9, bare = 1e9, building = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        t.restart();
        SendEgaisWriteOffAct(&dm, transport, rows.get(), QStringLiteral("Пересортица"), QStringLiteral("Бой"), 0, QString(), 0);
        acts = std::min(acts, seconds(t));
        t.restart();
        BuildEgaisWriteOffAct(rows.get(), QStringLiteral("030000000001"), 1, QStringLiteral("Пересортица"), QStringLiteral("Бой"), 0,
                              QString());
        building = std::min(building, seconds(t));
        // The bare work: the same POST, archive, header and rows through statements prepared once.
        t.restart();
        transport.PostDocument(QStringLiteral("/opt/in/ActWriteOff_v3"), QStringLiteral("@QueryParameters.xml"), act, answer);
        QByteArray pack;
        ZipReplaceEntry(pack, QStringLiteral("ActWriteOff.xml"), act);
        ZipReplaceEntry(pack, QStringLiteral("ActWriteOffAnswer.xml"), answer);
        fb::WorkScope scope(dm.GetFibDB(), true);
        fb::StatementSet statements;
        const qint64 id = 1000000 + round;
        statements.Value(scope.transaction(),
                         QStringLiteral("insert into export_docs_egais (id, doc_type, number_doc, transportid, packdata) "
                                        "values (:id, 'B', :n, 't', :p)"),
                         {Variant(id), Variant(QString::number(id)), Variant(pack)});
        for (rows->First(); !rows->Eof(); rows->Next())
            statements.Value(scope.transaction(),
                             QStringLiteral("insert into export_docs_egais_rows (id_export_docs_egais, quantity, code, bregid) "
                                            "values (:id, :q, :c, :b)"),
                             {Variant(id), Variant(rows->FieldByName(QStringLiteral("QUANTITY"))->AsFloat()),
                              Variant(rows->FieldByName(QStringLiteral("CODE"))->AsString()),
                              Variant(rows->FieldByName(QStringLiteral("BREGID"))->AsString())});
        statements.clear();
        scope.Commit();
        bare = std::min(bare, seconds(t));
    }
    std::printf("a write-off act of %d rows (%lld bytes), best of %d rounds: %.3f s (of which building the text %.3f s); "
                "bare POST + inserts %.3f s; ratio %.2f (target <= 1.3)\n",
                kWriteOffRows, (long long)act.size(), kRounds, acts, building, bare, acts / bare);
    return SidesExit();
}
