// The organisations list on a large book: 20,000 organisations with two bank accounts each, 50
// groups and 500 cities. The list select of the organisations element is fetched whole through
// the list's dataset against the same text run bare through a statement of the data layer in
// the same run (target: within 1.5 x), and the full text against the same text without the
// roles function get_orgs_type_name, both bare (target: within 1.3 x). Processor time, best of
// three each, taken in turn. The roles text of every organisation is checked against its flags.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BestOfThree.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "RefListDataSet.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RefElementOrgsUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int kOrgs = BenchSize(20000, 500), kGroups = BenchSize(50, 10), kCities = BenchSize(500, 20);

void fill(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare o bigint; declare b bigint; begin "
                        "insert into countries (name) values ('Россия'); "
                        "while (i < %1) do begin insert into orgs_groups (name) values ('Группа ' || :i); i = i + 1; end "
                        "i = 0; while (i < %2) do begin insert into cities (name, id_countries) values ('Город ' || :i, "
                        "(select min(id) from countries)); i = i + 1; end "
                        "insert into banks (name, bik, corr_account, id_cities) values ('Банк', '044525225', "
                        "'30101810400000000225', (select min(id) from cities)) returning id into :b; "
                        "i = 0; while (i < %3) do begin "
                        "insert into orgs (name, inn, telephone, is_in_orgs, is_storage, is_out_orgs, id_orgs_groups, id_cities, "
                        "main_nds_type, address) values ('Организация ' || :i || ', ООО', lpad(:i, 10, '7'), '+7 495 ' || :i, "
                        "mod(:i, 2), iif(mod(:i, 10) = 0, 1, 0), mod(:i + 1, 2), "
                        "(select min(id) from orgs_groups) + mod(:i, %1), (select min(id) from cities) + mod(:i, %2), 1, "
                        "'г. Москва, ул. Тверская, д. ' || :i) returning id into :o; "
                        "insert into orgs_accounts (id_orgs, account, id_banks) values (:o, lpad(:i, 20, '4'), :b); "
                        "insert into orgs_accounts (id_orgs, account) values (:o, lpad(:i, 20, '5')); "
                        "i = i + 1; end end")
                        .arg(kGroups)
                        .arg(kCities)
                        .arg(kOrgs),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The select run bare: every row read into values.
int bare(fb::Database *db, const QString &sql)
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("book of %d organisations filled in %.1f s\n", kOrgs, seconds(t));

    tp2RefElementOrgs element;
    TRefListDataSet list(nullptr, db);
    list.ListQuery().SetSelectText(element.SQLText());
    const QString sql = list.ListQuery().ExpandedSQL();
    QString withoutRoles = sql;
    withoutRoles.replace(QStringLiteral("  ,get_orgs_type_name(a.id) as name_org_type"), QString());
    if (withoutRoles == sql) {
        std::printf("the list text has no get_orgs_type_name\n");
        return 1;
    }

    // The roles text the list shows must be the one the organisation's own flags give.
    const qint64 wrongRoles =
        uib::UIBQueryValueDB(QStringLiteral("select count(*) from orgs o where get_orgs_type_name(o.id) is distinct from "
                                            "orgs_roles_text(o.is_storage, o.is_in_orgs, o.is_out_orgs, o.is_agent, "
                                            "o.is_source_finance, o.is_cash_client, o.is_division, o.is_consign, o.is_performer, "
                                            "o.is_curator)"),
                             {}, db)
            .toInt64();
    if (wrongRoles != 0) {
        std::printf("%lld organisations list roles their flags do not give\n", static_cast<long long>(wrongRoles));
        return 1;
    }

    // Warm every path once, then time each in turn.
    const int total = bare(db, sql);
    bare(db, withoutRoles);
    list.Open();
    list.FetchAll();
    list.Close();
    list.CommitRead();

    // Processor time, best of three each, taken in turn; the row counts must agree.
    SameSides("list fetched whole vs the same text", BestOfThree("list fetched whole vs the same text", 1.5, [&] {
        list.Open();
        list.FetchAll();
        const int n = list.RecordCount();
        list.Close();
        list.CommitRead();
        return n;
    }, [&] { return bare(db, sql); }));
    SameSides("full text vs text without roles",
              BestOfThree("full text vs text without roles", 1.3, [&] { return bare(db, sql); }, [&] { return bare(db, withoutRoles); }));
    std::printf("rows listed: %d\n", total);
    return SidesExit();
}
