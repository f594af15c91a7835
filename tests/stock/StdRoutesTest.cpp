// Standard routes on the test database: the saves with their refusals and Null rules, the
// move of a point, deleting a route with its points and links (read back with isql-fb), the
// candidate list of filling a route sheet for a table of filter values, the choice of rows
// with its running total, and the fill step into a route sheet with its counts and stop.
#include "StdRoutesFixture.h"

#include "ExceptionWarning.h"
#include "FillWaybillFromStd.h"
#include "StdWaybills.h"
#include "WayBill.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>

namespace {

// A candidate row as "<point>:<type>:<document>:<chosen>", or "<point>:-" for a blank point.
QStringList describeCandidates(MemDataSet &list, const QHash<qint64, QString> &orgs, const QHash<QString, QString> &docs)
{
    QStringList out;
    for (list.First(); !list.Eof(); list.Next()) {
        const QString point = orgs.value(list.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(), QStringLiteral("?"));
        const Field *inv = list.FieldByName(QStringLiteral("ID_INVOICE"));
        if (inv->IsNull()) {
            out << point + QStringLiteral(":-") + (list.FieldByName(QStringLiteral("ISCHECKED"))->IsNull() ? QString() : QStringLiteral(":V"));
            continue;
        }
        const int type = list.FieldByName(QStringLiteral("INVOICE_TYPE"))->AsInteger();
        const QString key = QString::number(type) + QLatin1Char('/') + QString::number(inv->AsLargeInt());
        out << point + QLatin1Char(':') + docs.value(key, key) + QLatin1Char(':') + list.FieldByName(QStringLiteral("ISCHECKED"))->AsString();
    }
    out.sort();
    return out;
}

} // namespace

class stock_StdRoutes : public StdRoutesTest
{
protected:
    TStdWaybills routes() { return TStdWaybills(db()); }

    FillWaybillFilter filter() const
    {
        FillWaybillFilter f;
        f.IDStdWaybill = R1;
        f.MinDate = day(3, 1);
        f.MaxDate = day(3, 10);
        return f;
    }
    QStringList candidates(const FillWaybillFilter &f)
    {
        TFillWaybillCandidates c;
        c.Read(f, db());
        const QHash<qint64, QString> orgs{{A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}};
        const QHash<QString, QString> docs{{"1/" + QString::number(OA1), "OA1"}, {"1/" + QString::number(OA2), "OA2"},
                                           {"1/" + QString::number(OA3), "OA3"}, {"1/" + QString::number(OC), "OC"},
                                           {"1/" + QString::number(OLD), "OLD"}, {"0/" + QString::number(IC), "IC"},
                                           {"-1/" + QString::number(JD1), "JD1"}, {"-1/" + QString::number(JD2), "JD2"}};
        return describeCandidates(c.List, orgs, docs);
    }
};

TEST_F(stock_StdRoutes, SavesRefuseMissingInputAndStoreCommentsByTheirRules)
{
    TStdWaybills r = routes();
    struct Refusal { const char *what; std::function<void()> save; const char *message; };
    const Refusal refusals[] = {
        {"route without name", [&] { r.SaveRoute({0, QStringLiteral("   "), QStringLiteral("x")}); }, "Необходимо указать наименование"},
        {"point without organisation", [&] { r.SavePoint({0, R1, 0, QStringLiteral("x"), 5}); }, "Необходимо указать контрагента"},
        {"sub-route without route", [&] { r.SaveSibling({0, R1, 0, QStringLiteral("x")}); }, "Необходимо указать маршрут"},
    };
    const Variant before = value(QStringLiteral("select (select count(*) from std_waybills) + (select count(*) from std_waybill_rows) + "
                                                "(select count(*) from std_waybillsib) from rdb$database"));
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        try {
            c.save();
            ADD_FAILURE() << "saved";
        } catch (const ExceptionWarning &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(value(QStringLiteral("select (select count(*) from std_waybills) + (select count(*) from std_waybill_rows) + "
                                   "(select count(*) from std_waybillsib) from rdb$database")).toInt64(),
              before.toInt64());

    const qint64 route = r.SaveRoute({0, QStringLiteral("  Север  "), QStringLiteral("  ")});
    const qint64 pointId = r.SavePoint({0, route, A, QString(), 0});
    const qint64 sib = r.SaveSibling({0, route, R2, QStringLiteral(" ")});
    EXPECT_EQ(value(QStringLiteral("select name from std_waybills where id = :id"), {Variant(route)}).toString(), QStringLiteral("Север"));
    EXPECT_TRUE(value(QStringLiteral("select comments from std_waybills where id = :id"), {Variant(route)}).isNull());
    EXPECT_TRUE(value(QStringLiteral("select comments from std_waybill_rows where id = :id"), {Variant(pointId)}).isNull());
    const Variant sibComment = value(QStringLiteral("select comments from std_waybillsib where id = :id"), {Variant(sib)});
    EXPECT_FALSE(sibComment.isNull());
    EXPECT_EQ(sibComment.toString(), QString());
    // The service columns and the log twin.
    EXPECT_FALSE(value(QStringLiteral("select id_global from std_waybill_rows where id = :id"), {Variant(pointId)}).isNull());
    EXPECT_EQ(r.SaveRoute({route, QStringLiteral("Север-2"), QStringLiteral("утро")}), route);
    EXPECT_EQ(value(QStringLiteral("select name from std_waybills_logs where old_id = :id"), {Variant(route)}).toString(), QStringLiteral("Север"));

    StdWaybillPoint p;
    ASSERT_TRUE(r.ReadPoint(PB, p));
    EXPECT_EQ(p.IDOrgs, B);
    EXPECT_EQ(p.RowOrder, 2);
    EXPECT_FALSE(r.ReadPoint(-5, p));
}

TEST_F(stock_StdRoutes, MovingAPointTakesItsNeighboursOrderAndEndsDoNothing)
{
    TStdWaybills r = routes();
    const qint64 route = r.SaveRoute({0, QStringLiteral("Два"), {}});
    const qint64 third = r.SavePoint({0, route, A, {}, 3});
    const qint64 fourth = r.SavePoint({0, route, B, {}, 4});
    MemDataSet rows;
    r.ReadRows(rows, route);
    rows.First();
    EXPECT_EQ(r.MovePoint(rows, true), 0) << "first point up";
    rows.Last();
    EXPECT_EQ(r.MovePoint(rows, false), 0) << "last point down";
    r.ReadRows(rows, route);
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(fourth)));
    EXPECT_EQ(r.MovePoint(rows, true), fourth);
    r.ReadRows(rows, route);
    rows.First();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(), fourth);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ROW_ORDER"))->AsInteger(), 2);
    rows.Next();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(), third);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ROW_ORDER"))->AsInteger(), 3);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("Аптека Альфа"));
}

TEST_F(stock_StdRoutes, DeletingARouteTakesItsPointsAndLinksAndClearsSheets)
{
    const qint64 sheet = newId(QStringLiteral("insert into waybills (number_doc, date_doc, id_std_waybills) values (10, '2024-03-09', :r) returning id"),
                               {Variant(R2)});
    exec(QStringLiteral("insert into waybill_rows (id_waybills, id_out_invoices) values (:w, :o)"), {Variant(sheet), Variant(OA1)});
    routes().DeleteRoute(R2);
    dm.reset();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set list on;\n"
        "select (select count(*) from std_waybill_rows where id_std_waybills = %1) as r2_points,\n"
        "       (select count(*) from std_waybillsib where id_sibling = %1 or id_std_waybills = %1) as r2_links,\n"
        "       (select count(*) from std_waybill_rows where id_std_waybills = %2) as r1_points,\n"
        "       (select coalesce(id_std_waybills, -1) from waybills where id = %3) as sheet_route,\n"
        "       (select count(*) from waybill_rows where id_waybills = %3) as sheet_rows\n"
        "from rdb$database;\n").arg(R2).arg(R1).arg(sheet));
    const QString s = out.simplified();
    for (const char *expected : {"R2_POINTS 0", "R2_LINKS 0", "R1_POINTS 3", "SHEET_ROUTE -1", "SHEET_ROWS 1"})
        EXPECT_TRUE(s.contains(QLatin1String(expected))) << expected << "\n" << out.toStdString();
}

TEST_F(stock_StdRoutes, CandidatesFollowTheFilter)
{
    struct Case
    {
        const char *what;
        std::function<void(FillWaybillFilter &)> change;
        QStringList expected;
    };
    const Case cases[] = {
        {"default: C once although in both routes, A's sent invoice hidden, jobs of the sub-route's point",
         [](FillWaybillFilter &) {}, {"A:OA1:V", "A:OA2:V", "B:OA2:V", "C:OC:V", "D:JD1:V", "D:JD2:V"}},
        {"both kinds: C as consignee and as storage gives two chosen rows",
         [](FillWaybillFilter &f) { f.InvoicesTypes = 2; },
         {"A:OA1:V", "A:OA2:V", "B:OA2:V", "C:IC:V", "C:OC:V", "D:JD1:V", "D:JD2:V"}},
        {"incoming only", [](FillWaybillFilter &f) { f.InvoicesTypes = 0; }, {"A:-", "B:-", "C:IC:V", "D:JD1:V", "D:JD2:V"}},
        {"blank points shown unchosen", [](FillWaybillFilter &f) { f.MaxDate = day(3, 5); }, {"A:OA1:V", "B:-", "C:-", "D:-"}},
        {"blank points hidden", [](FillWaybillFilter &f) { f.MaxDate = day(3, 5); f.ShowBlankPoints = false; }, {"A:OA1:V"}},
        {"every document", [](FillWaybillFilter &f) { f.Presence = wpAll; },
         {"A:OA1:V", "A:OA2:V", "A:OA3:V", "B:OA2:V", "C:OC:V", "D:JD1:V", "D:JD2:V"}},
        {"only those in route sheets", [](FillWaybillFilter &f) { f.Presence = wpInWayBills; }, {"A:OA3:V", "B:-", "C:-", "D:-"}},
        {"date bounds", [](FillWaybillFilter &f) { f.Presence = wpAll; f.MinDate = day(3, 7); f.MaxDate = day(3, 7); },
         {"A:OA3:V", "B:-", "C:-", "D:-"}},
        {"no bounds", [](FillWaybillFilter &f) { f.MinDate = 0; f.MaxDate = 0; f.ShowBlankPoints = false; },
         {"A:OA1:V", "A:OA2:V", "A:OLD:V", "B:OA2:V", "C:OC:V", "D:JD1:V", "D:JD2:V"}},
        {"Boolean field on", [this](FillWaybillFilter &f) { f.OutFilters = {{Urgent, true, 1}}; f.ShowBlankPoints = false; },
         {"A:OA1:V", "D:JD1:V", "D:JD2:V"}},
        {"Boolean field off", [this](FillWaybillFilter &f) { f.OutFilters = {{Urgent, true, 2}}; f.ShowBlankPoints = false; },
         {"A:OA2:V", "B:OA2:V", "D:JD1:V", "D:JD2:V"}},
        {"Boolean on and text filled: all conditions",
         [this](FillWaybillFilter &f) { f.OutFilters = {{Urgent, true, 1}, {Note, false, 1}}; f.ShowBlankPoints = false; },
         {"D:JD1:V", "D:JD2:V"}},
        {"Boolean on or text filled: any condition",
         [this](FillWaybillFilter &f) { f.OutFilters = {{Urgent, true, 1}, {Note, false, 1}}; f.UseOr = true; f.ShowBlankPoints = false; },
         {"A:OA1:V", "A:OA2:V", "B:OA2:V", "D:JD1:V", "D:JD2:V"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FillWaybillFilter f = filter();
        c.change(f);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(candidates(f), expected);
    }
}

TEST_F(stock_StdRoutes, ARouteThatNamesItselfListsItsPointsOnce)
{
    exec(QStringLiteral("insert into std_waybillsib (id_std_waybills, id_sibling) values (:r, :r)"), {Variant(R2)});
    FillWaybillFilter f = filter();
    f.IDStdWaybill = R2;
    f.ShowBlankPoints = true;
    EXPECT_EQ(candidates(f), (QStringList{"C:OC:V", "D:JD1:V", "D:JD2:V"}));
}

TEST_F(stock_StdRoutes, StatementKeepsItsLinesAndBindsEveryValue)
{
    FillWaybillFilter f = filter();
    f.InvoicesTypes = 2;
    f.OutFilters = {{Urgent, true, 1}};
    const QString sql = FillWaybillSQL(f);
    EXPECT_EQ(sql.count(QStringLiteral("id_std_waybills =  :id_std_waybills")), 2) << "the route's ID is bound";
    EXPECT_FALSE(sql.contains(QRegularExpression(QStringLiteral("id_std_waybills\\s*=\\s*\\d")))) << sql.toStdString();
    const QStringList lines = sql.split(QStringLiteral("\r\n"));
    const auto docs = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QLatin1String("select w.id,n.id as id_invoice")); });
    ASSERT_NE(docs, lines.end());
    EXPECT_TRUE(docs->contains(QStringLiteral("\runion\r")));
    EXPECT_TRUE(docs->contains(QStringLiteral("\r join out_invoices_adv_values nai%1 on").arg(Urgent)));
    EXPECT_TRUE(docs->contains(QStringLiteral("upper(nai%1.fvalue) in ('1','TRUE')").arg(Urgent)));
    EXPECT_EQ(lines.back(), QStringLiteral("order by a.row_order,a.id"));
    EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("left"));
}

TEST_F(stock_StdRoutes, ChoosingRowsKeepsTheChosenTotal)
{
    TFillWaybillCandidates c;
    try {
        c.ChangeSelectionAll(stNone);
        ADD_FAILURE();
    } catch (const ExceptionWarning &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Таблица не открыта"));
    }
    FillWaybillFilter f = filter();
    f.MaxDate = day(3, 6);
    c.Read(f, db());
    // A: OA1 100, OA2 200; B: OA2 200 and the blank-free rest: C: OC 50, D: JD1 0.
    EXPECT_EQ(c.Summary, Currency::fromDouble(550));
    EXPECT_EQ(c.SummaryChecked, Currency::fromDouble(550));
    auto chosenSum = [&] {
        Currency s;
        for (c.List.First(); !c.List.Eof(); c.List.Next())
            if (c.List.FieldByName(QStringLiteral("ISCHECKED"))->AsString() == QLatin1String("V"))
                s += c.List.FieldByName(QStringLiteral("SUMMA"))->AsCurrency();
        return s;
    };
    ASSERT_TRUE(c.List.Locate(QStringLiteral("ID_INVOICE"), Variant(OA1)));
    c.ToggleCurrent();
    EXPECT_EQ(c.SummaryChecked, Currency::fromDouble(450));
    EXPECT_EQ(c.List.FieldByName(QStringLiteral("ID_INVOICE"))->AsLargeInt(), OA1) << "the row stays current";
    c.ChangeSelectionAll(stInvert);
    EXPECT_EQ(c.SummaryChecked, Currency::fromDouble(100));
    EXPECT_EQ(c.SummaryChecked, chosenSum());
    c.ChangeSelectionAll(stAll);
    EXPECT_EQ(c.SummaryChecked, Currency::fromDouble(550));
    c.ChangeSelectionAll(stNone);
    EXPECT_EQ(c.SummaryChecked, Currency());
    EXPECT_EQ(c.CheckedCount(), 0);

    // A blank point cannot be chosen.
    f.MaxDate = day(3, 5);
    c.Read(f, db());
    ASSERT_TRUE(c.List.Locate(QStringLiteral("ID_ORGS"), Variant(B)));
    EXPECT_FALSE(c.ChangeSelectionForRow(stAll));
    EXPECT_TRUE(c.List.FieldByName(QStringLiteral("ISCHECKED"))->IsNull());
}

TEST_F(stock_StdRoutes, FillingAddsTheChosenDocumentsOnceAndStopsOnRequest)
{
    TFillWaybillCandidates c;
    c.Read(filter(), db());
    // Leave OA1 and B's copy of OA2 out: OA2, OC, JD1 and JD2 remain.
    for (c.List.First(); !c.List.Eof(); c.List.Next()) {
        const qint64 inv = c.List.FieldByName(QStringLiteral("ID_INVOICE"))->AsLargeInt();
        if (inv == OA1 || (inv == OA2 && c.List.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt() == B))
            c.ChangeSelectionForRow(stNone);
    }
    TWayBill sheet(dm.get());
    sheet.OpenDoc(0);
    port->Clear();
    FillWayBillResult r = FillWayBillFromCandidates(sheet, c.List, nullptr);
    EXPECT_EQ(r.Text(), QStringLiteral("Добавлено 4 документов"));
    EXPECT_EQ(sheet.Table.RecordCount(), 4);
    for (auto [type, id] : {std::pair{1, OA2}, std::pair{1, OC}, std::pair{-1, JD1}, std::pair{-1, JD2}})
        EXPECT_TRUE(sheet.RowExists(type, id)) << type << "/" << id;
    EXPECT_FALSE(sheet.RowExists(1, OA1));
    EXPECT_EQ(sheet.Totals().Summ, Currency::fromDouble(250));
    auto hints = port->Records(UiRecord::PrepareHint);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.back().Text, QStringLiteral("Добавлено 4 документов"));

    r = FillWayBillFromCandidates(sheet, c.List, nullptr);
    EXPECT_EQ(r.Text(), QStringLiteral("Добавлено 0 документов\r\nПропущено (уже присутствует в списке): 4"));
    EXPECT_EQ(sheet.Table.RecordCount(), 4);

    // A stop requested before the walk adds nothing and says so.
    TWayBill other(dm.get());
    other.OpenDoc(0);
    port->Clear();
    TMyWait wait(QStringLiteral("Заполнение путевого листа"), nullptr, nullptr, true);
    wait.SetStopped(true);
    r = FillWayBillFromCandidates(other, c.List, &wait);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Added, 0);
    EXPECT_EQ(other.Table.RecordCount(), 0);
    QStringList texts;
    for (const auto &h : port->Records(UiRecord::PrepareHint))
        texts << h.Text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Остановлено пользователем"))) << texts.join(QLatin1Char('|')).toStdString();

    // The wait window counts what was added and present.
    TWayBill third(dm.get());
    third.OpenDoc(0);
    third.AddRow(1, true, OA2);
    TMyWait counting(QStringLiteral("Заполнение путевого листа"), nullptr, nullptr, true);
    r = FillWayBillFromCandidates(third, c.List, &counting);
    EXPECT_EQ(r.Added, 3);
    EXPECT_EQ(r.Present, 1);
    EXPECT_EQ(counting.ProgressBarPos(), c.List.RecordCount());
    EXPECT_TRUE(counting.AdvancedText().startsWith(QStringLiteral("добавлено: ")));
}
