#pragma once
// Takings of one day on storage S: goods G (box "B1") and G2 (box "B2"); receipt A at 10:00 by
// user U1 (G at 90.00 from a lot listed at 100.00, section 1), receipt B at 14:00 by U2 with three
// rows (G2 at 100.00 from a lot listed at 120.00 in section 2, G twice at 100.00 in section 1), and
// at 12:00 the return of G2 from receipt B, stored by the return model with the register
// autonomous.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "CashReturn.h"
#include "RosnSummaryQuery.h"
#include "WorkScope.h"

class retail_summary : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        const auto id = [this](const QString &sql, const fb::VarArr &p = {}) { return Exec(sql, p).toInt64(); };
        Cash = id(QStringLiteral("insert into doc_reasons (name, is_cash_reason, invoice_type) values ('продажа', 1, 1) returning id"));
        Cash2 = id(QStringLiteral("insert into doc_reasons (name, is_cash_reason, invoice_type) values ('безнал', 1, 1) returning id"));
        Ret = id(QStringLiteral("insert into doc_reasons (name, is_cash_reason, invoice_type) values ('возврат', 1, 2) returning id"));
        dm()->Ini()->SetDefaultOsnovReturn(QStringLiteral("Default"), Ret);
        U1 = id(QStringLiteral("insert into db_users (name) values ('Иванова') returning id"));
        U2 = id(QStringLiteral("insert into db_users (name) values ('Петрова') returning id"));
        G2 = s->Goods(QStringLiteral("G2"));
        L120 = s->NewLot(Inv, G2, 5, 1, 120, QStringLiteral("S2"), QString(), 70).Row;
        Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'B1')"), {G, St});
        Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'B2')"), {G2, St});
        const qint64 a = Receipt(U1, QStringLiteral("10:00"), Cash);
        SaleRow(a, L, G, 90, 1);
        const qint64 b = Receipt(U2, QStringLiteral("14:00"), Cash2);
        ReturnedSale = SaleRow(b, L120, G2, 100, 2);
        SaleRow(b, L, G, 100, 1);
        SaleRow(b, L, G, 100, 1);
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        TCashReturn r;
        r.CurrStorage = St;
        r.CheckNotKassa = true;
        r.Now = [] { return Today() + 0.5; };
        r.ActionNew();
        r.SetRowFromOutJournalGoods(MakeRational(1, 1), ReturnedSale);
        ASSERT_TRUE(r.Save());
    }
    qint64 Receipt(qint64 user, const QString &time, qint64 reason)
    {
        return Exec(QStringLiteral("insert into out_invoices (date_doc, time_doc, id_storage, id_doc_reasons, id_db_users_create, "
                                   "cash_serial_num, cash_session) values (:d, :t, :s, :r, :u, '0001234', '17') returning id"),
                    {Variant::fromDateTime(Today()), time, St, reason, user})
            .toInt64();
    }
    qint64 SaleRow(qint64 doc, qint64 lot, qint64 goods, double price, int section)
    {
        return Exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                   "quantity_dnmr, price, nds, cash_section) values (:i, :l, :g, 1, 1, :p, 10, :c) returning id"),
                    {doc, lot, goods, price, section})
            .toInt64();
    }
    TRosnSummaryFilter Day() const
    {
        TRosnSummaryFilter f;
        f.MinDate = f.MaxDate = Today();
        return f;
    }
    void Run(const TRosnSummaryFilter &f, MemDataSet &out)
    {
        fb::WorkScope w(dm()->GetFibDB(), false);
        OpenRosnSummary(w.transaction(), BuildRosnSummaryStatement(f, dm()->Ini()), &out);
    }

    qint64 Cash = 0, Cash2 = 0, Ret = 0, U1 = 0, U2 = 0, G2 = 0, L120 = 0, ReturnedSale = 0;
};
