// The HTTP JSON service on 127.0.0.1, called through the data module's client as another
// workstation would: "/GETININVOICELIST" over 20,000 incoming invoices against the bare list
// statement fetched on the same database in the same run, and "/GETCARDSQUERY" of 5,000 lots
// (answer decoded as the lot picker decodes it) against GetCardsQuery in process.
// The caller is a user of an ordinary group whose rules tick the paths' keys among a few hundred
// others, so the rights each call asks are paid for on the service's side.
// The two sides of each line are timed in turn, best of three. Target: within 1.3 x each.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CardsQuery.h"
#include "AppIniFile.h"
#include "DM.h"
#include "HttpLink.h"
#include "DateTime.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "HttpJsonService.h"
#include "LoginParams.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "ProcessMemory.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

const int kInvoices = BenchSize(20000, 200), kLots = BenchSize(5000, 100), kRuns = 3;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double bare, int rows)
{
    std::printf("%-26s %8.3f s  bare %8.3f s  ratio %5.2f x  rows %d%s\n", what, took, bare, took / bare, rows,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
}

// Two sides timed in turn over a few runs, each keeping its best (the machine is shared).
template <class F, class G> std::pair<double, double> bestInTurn(F ours, G bare)
{
    double a = 1e9, b = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        bare();
        b = std::min(b, seconds(t));
        t.restart();
        ours();
        a = std::min(a, seconds(t));
    }
    return {a, b};
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts.
    ShareOneMemoryArena();
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    const qint64 group = uib::UIBExecSQL(QStringLiteral("insert into db_users_groups (name, admins) values ('Кассиры', 0) returning id"), {}, db).toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block (g bigint = :g) as declare i integer = 0; begin "
                                   "while (i < 300) do begin insert into db_policies (name, id_db_users_groups, enabled) "
                                   "values ('BENCH:KEY' || :i, :g, 0); i = i + 1; end "
                                   "insert into db_policies (name, id_db_users_groups, enabled) values ('JOURNAL', :g, 1); "
                                   "insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:ININVOICESLIST', :g, 1); "
                                   "insert into db_policies (name, id_db_users_groups, enabled) values ('REF:GOODS', :g, 1); end"),
                    {Variant(group)}, db);
    const qint64 user = AddProgramUser(db, QStringLiteral("bench"), QStringLiteral("pw"), group);
    UserProgram()->SetID(user);
    UserProgram()->SetUserNameLoc(QStringLiteral("bench"));
    UserProgram()->SetPasswordLoc(QStringLiteral("pw"));
    const qint64 storage = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"), {}, db).toInt64();
    QElapsedTimer t;
    t.start();
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare o bigint; declare inv bigint; "
                                   "declare g bigint; declare c bigint; declare r bigint; begin "
                                   "insert into orgs (name) values ('ООО Поставщик') returning id into :o; "
                                   "while (i < %1) do begin "
                                   "insert into in_invoices (date_doc, number_doc, number_doc_orgs, id_storage, id_orgs, summary_price) "
                                   "values (dateadd(-mod(:i, 700) day to current_date), :i, 'N-' || :i, %3, :o, 100.5) "
                                   "returning id into :inv; i = i + 1; end "
                                   "insert into goods (name, code, nds, dnmr) values ('Препарат', '1', 10, 1) returning id into :g; "
                                   "i = 0; while (i < %2) do begin "
                                   "insert into cards (id_goods, seria) values (:g, 'S' || :i) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                                   "price_out) values (:inv, :g, :c, 10, 1, 50, 65) returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr, balance_isnot0) "
                                   "values (:r, 10, 1, 1); i = i + 1; end "
                                   "delete from goods_balances_queue; end")
                        .arg(kInvoices)
                        .arg(kLots)
                        .arg(storage),
                    {}, db);
    std::printf("%d invoices and %d lots filled in %.1f s\n", kInvoices, kLots, seconds(t));
    const qint64 goods = uib::UIBQueryValueDB(QStringLiteral("select max(id) from goods"), {}, db).toInt64();

    RegisterCardsQueryPath();
    THttpJsonService service;
    service.Start(0);
    GetAppIniFile()->SetHTTPClientHost(QStringLiteral("127.0.0.1"));
    GetAppIniFile()->SetHTTPClientPort(QString::number(service.BoundPort()));

    // The list: the same statement the path runs, every row fetched on an attachment kept open.
    fb::Database bareDb;
    SetLoginParams(&bareDb);
    bareDb.Attach();
    const QString kListSQL = QStringLiteral(
                "select a.id, a.date_doc, a.number_doc, a.id_storage, a.id_orgs, a.id_doc_reasons, a.number_doc_orgs, "
                "(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reason, ag.name as name_org, "
                "(select name from orgs where id = a.id_storage) as name_storage, a.summary_price, "
                "(select count(*) from in_invoices_rows where id_in_invoices = a.id) as cnt_rows "
                "from in_invoices a left join orgs ag on a.id_orgs = ag.id where 1=1 "
                "order by a.date_doc desc,a.number_doc desc, a.id_storage desc,a.id desc");
    int rows = 0;
    QString answer;
    const auto [list, bareList] = bestInTurn(
        [&] { answer = dm.Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETININVOICELIST"), QStringLiteral("{}"), 120); },
        [&] {
            fb::WorkScope scope(&bareDb, false);
            fb::Statement q(nullptr, scope.transaction());
            q.SetSQL(kListSQL);
            rows = 0;
            for (q.Execute(); !q.Eof(); q.Next()) {
                std::vector<Variant> row = q.Row();
                ++rows;
            }
            q.closeCursor();
        });
    report("/GETININVOICELIST", list, bareList, rows);
    std::printf("  answer %lld bytes\n", qint64(answer.toUtf8().size()));
    // Both sides hold the same invoices: the answer's rows against the bare rows, in order, with
    // the texts the answer gives them.
    {
        const QJsonArray listed = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("DataSet")).toArray();
        fb::WorkScope scope(&bareDb, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(kListSQL);
        int i = 0, differ = 0;
        for (q.Execute(); !q.Eof(); q.Next(), ++i) {
            const QJsonObject o = listed.at(i).toObject();
            const Variant sum = q.Value(10);
            auto text = [](const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); };
            // The service writes dates with four-digit years whatever the workstation's format.
            const QString date = q.Value(1).isNullOrEmpty() ? QString() : dt::ToQDateTime(q.Value(1).toDateTime()).toString(QStringLiteral("dd.MM.yyyy"));
            const bool same = o.value(QStringLiteral("ID")).toString() == text(q.Value(0)) &&
                              o.value(QStringLiteral("DATE_DOC")).toString() == date &&
                              o.value(QStringLiteral("NUMBER_DOC_ORGS")).toString() == text(q.Value(6)) &&
                              o.value(QStringLiteral("NAME_ORG")).toString() == text(q.Value(8)) &&
                              o.value(QStringLiteral("SUMMARY_PRICE")).toString() == (sum.isNullOrEmpty() ? QString() : zvFloatToStr(sum.toDouble())) &&
                              o.value(QStringLiteral("ROWCOUNT")).toString() == text(q.Value(11));
            differ += same ? 0 : 1;
        }
        q.closeCursor();
        if (i != BreakBare(int(listed.size())) || differ != 0) {
            std::printf("  the answer differs from the bare rows: %d rows against %lld, %d rows differ\n", i, qint64(listed.size()), differ);
            return 1;
        }
    }

    TCardsQueryArgs a;
    a.FilterType = ctID_GOODS;
    a.FilterCode = QString::number(goods);
    a.CurrStorage = storage;
    int lots = 0, remoteLots = 0;
    const auto [remote, inProcess] = bestInTurn(
        [&] {
            MemDataSet ds;
            LoadCardsQueryAnswer(
                dm.Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETCARDSQUERY"), CardsQueryRequestJson(a), 120), &ds);
            remoteLots = ds.RecordCount();
        },
        [&] {
            MemDataSet ds;
            GetCardsQuery(&ds, a, TCardsQuerySettings(), TCardsQueryWait());
            lots = ds.RecordCount();
        });
    // Both sides hold the same lots: every field of every row as text.
    {
        MemDataSet here, there;
        GetCardsQuery(&here, a, TCardsQuerySettings(), TCardsQueryWait());
        LoadCardsQueryAnswer(
            dm.Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETCARDSQUERY"), CardsQueryRequestJson(a), 120), &there);
        int differ = here.FieldCount() == there.FieldCount() && here.RecordCount() == there.RecordCount() ? 0 : 1;
        for (here.First(), there.First(); differ == 0 && !here.Eof() && !there.Eof(); here.Next(), there.Next())
            for (int f = 0; f < here.FieldCount(); ++f)
                if (here.Fields(f)->FieldName() != there.Fields(f)->FieldName() || here.Fields(f)->AsString() != there.Fields(f)->AsString())
                    ++differ;
        if (remoteLots != BreakBare(lots) || differ != 0) {
            std::printf("  the service answered %d lots, in process %d; %d values differ\n", remoteLots, lots, differ);
            return 1;
        }
    }
    report("/GETCARDSQUERY", remote, inProcess, lots);

    // What the rights cost a call: "/TEST" of the ordinary group's user (its group and its few
    // hundred rules read at the login of each call) against an administrator without a group
    // (no rules read), a hundred calls each.
    AddProgramUser(db, QStringLiteral("benchadmin"), QStringLiteral("pw"), 0);
    const int calls = BenchSize(100, 5);
    auto tests = [&](const QString &who) {
        UserProgram()->SetUserNameLoc(who);
        for (int i = 0; i < calls; ++i)
            dm.Http().HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 20);
    };
    const auto [withRules, withoutRules] = bestInTurn([&] { tests(QStringLiteral("bench")); }, [&] { tests(QStringLiteral("benchadmin")); });
    report("/TEST (rights read)", withRules, withoutRules, calls);
    service.Stop();
    bareDb.Detach();
    return 0;
}
