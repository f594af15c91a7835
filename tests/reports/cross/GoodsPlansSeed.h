/*
 * Inserts plan headers and their goods rows into a database file that already holds the reports
 * seed, taking the organisation and goods ids from that seed. A header has to go in first, because
 * the id it returns is what ties the rows to it. The inserts share one transaction on an
 * attachment of their own, so the plans reach the file together at the commit, ahead of the
 * detach.
 */
#pragma once
// The plans the plan-against-fact tests read, over the reports seed: two BUY1 sales plans, from
// 01.03.2024 (G10 6 at 120, G20 4) and from 01.04.2024 (G0 2), and a SUP2 purchase plan from
// 01.03.2024 (G10 3).
#include "FbOneCall.h"
#include "ReportsSeed.h"
#include "TestDatabase.h"
#include "WorkScope.h"

inline void AddGoodsPlans(const QString &path, const ReportsSeed &seed)
{
    auto db = testdb::Attach(path);
    fb::WorkScope scope(db.get(), true);
    fb::Transaction *tr = scope.transaction();
    // Table names cannot be bound as SQL parameters, so they and the date go in as text, while the
    // organisation id is bound.
    auto header = [&](const char *table, const char *org, const char *start) {
        return fb::QueryValue(tr,
                              QStringLiteral("insert into %1 (date_start, months_count, id_orgs) values ('%2', 2, :o) returning id")
                                  .arg(QString::fromLatin1(table), QString::fromLatin1(start)),
                              {Variant(seed[QString::fromLatin1(org)])})
            .toInt64();
    };
    auto row = [&](const char *table, const char *column, qint64 h, const char *goods, qint64 q, const Variant &price) {
        fb::QueryValue(tr,
                       QStringLiteral("insert into %1 (%2, id_goods, quantity_all, price) values (:h, :g, :q, :p)")
                           .arg(QString::fromLatin1(table), QString::fromLatin1(column)),
                       {Variant(h), Variant(seed[QString::fromLatin1(goods)]), Variant(q), price});
    };
    const qint64 march = header("goods_out_plan_headers", "BUY1", "2024-03-01");
    row("goods_out_plan_rows", "id_goods_out_plan_headers", march, "G10", 6, Variant(Currency::fromDouble(120)));
    // A null price leaves PRICE_PLAN blank in the report, while G10 shows its 120.
    row("goods_out_plan_rows", "id_goods_out_plan_headers", march, "G20", 4, Variant::null());
    const qint64 april = header("goods_out_plan_headers", "BUY1", "2024-04-01");
    row("goods_out_plan_rows", "id_goods_out_plan_headers", april, "G0", 2, Variant::null());
    const qint64 in = header("goods_in_plan_headers", "SUP2", "2024-03-01");
    row("goods_in_plan_rows", "id_goods_in_plan_headers", in, "G10", 3, Variant::null());
    scope.Commit();
    db->Detach();
}
