/*
 * Adds one sale with a gift to an already seeded database, working inside the caller's transaction
 * and leaving the commit to the caller. The inserts follow their references: the header, its two
 * rows, the promotion, and last the record that ties all of these together, each using ids
 * returned before it. The new ids are not stored in the seed, so they can't be looked up there
 * later.
 */
#pragma once
// A receipt over the reports seed for the gifts report: 21.03.2024 at S1 by U2 (R_CASH), G10 sold
// at 140 from r3 earning 2 units of G0 given at 1.00 from r4 under a promotion with compensation
// 5 per unit.
#include "FbOneCall.h"
#include "ReportsSeed.h"

inline void AddGiftReceipt(fb::Transaction *tr, const ReportsSeed &seed)
{
    auto id = [&seed](const char *n) { return seed[QString::fromLatin1(n)]; };
    const qint64 doc = fb::QueryValue(tr,
                                      QStringLiteral("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, "
                                                     "id_doc_reasons, id_db_users, doc_status) values (21, '2024-03-21', "
                                                     "'2024-03-21', :s, :r, :u, 1) returning id"),
                                      {Variant(id("S1")), Variant(id("R_CASH")), Variant(id("U2"))})
                           .toInt64();
    // Both rows share the header and use a quantity_dnmr of 1, so the quantity is in whole units;
    // each names the lot it is issued from.
    auto row = [&](const char *goods, const char *lot, qint64 q, double price) {
        return fb::QueryValue(tr,
                              QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                             "quantity_dnmr, price, nds) values (:o, :r, :g, :q, 1, :p, 0) returning id"),
                              {Variant(doc), Variant(id(lot)), Variant(id(goods)), Variant(q), Variant(Currency::fromDouble(price))})
            .toInt64();
    };
    const qint64 base = row("G10", "r3", 1, 140);
    const qint64 gift = row("G0", "r4", 2, 1);
    const qint64 promo = fb::QueryValue(tr,
                                        QStringLiteral("insert into goods_gifts (id_goods, id_goods_gift, summary_compensation) "
                                                       "values (:g, :gift, 5) returning id"),
                                        {Variant(id("G10")), Variant(id("G0"))})
                             .toInt64();
    // The gift row comes first and the sold row is its parent; swapping them would make the G10
    // sale look like the gift.
    fb::QueryValue(tr,
                   QStringLiteral("insert into out_invoices_rows_gifts (id_out_invoices_rows, id_out_invoices_rows_parent, "
                                  "id_goods_gifts) values (:r, :p, :g)"),
                   {Variant(gift), Variant(base), Variant(promo)});
}
