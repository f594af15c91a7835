// Stock rules that hold for what a script writes with SQL through the database functions, not
// only for the program's savers: a sale dated before its lot's receipt is refused by the
// database with the savers' text, and the balance procedure selected for one row still brings
// every queued lot of the document up to date.
#include "DBScriptsFixture.h"

#include <gtest/gtest.h>

namespace {

class scripting_StockRules : public DBScriptsFixture
{
protected:
    void SetUp() override
    {
        DBScriptsFixture::SetUp();
        Storage = Exec(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека', 1) returning id")).toInt64();
        Receipt = Exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) "
                                      "values (1, '2024-05-10', :s, 1) returning id"),
                       {Variant(Storage)})
                      .toInt64();
    }
    qint64 Lot(const QString &goodsName, qint64 units)
    {
        const qint64 goods =
            Exec(QStringLiteral("insert into goods (code, name, nds) values (:n, :n, 10) returning id"), {Variant(goodsName)}).toInt64();
        return Exec(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                   "price_out) values (:i, :g, :q, 1, 10, 12) returning id"),
                    {Variant(Receipt), Variant(goods), Variant(units)})
            .toInt64();
    }
    qint64 Sale(const char *date)
    {
        return Exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                   "values (1, :d, :s, 1) returning id"),
                    {Variant(QString::fromLatin1(date)), Variant(Storage)})
            .toInt64();
    }
    // The script's insert of a row of one unit of the lot into the sale.
    QString InsertRow(qint64 sale, qint64 lot)
    {
        host->SetVariable(QStringLiteral("O"), QStringLiteral("Int64"), Variant(sale));
        host->SetVariable(QStringLiteral("L"), QStringLiteral("Int64"), Variant(lot));
        return Fail(QStringLiteral("begin\n  DBExecSQL('insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, "
                                   "id_goods, quantity, quantity_dnmr) values (:o, :l, (select id_goods from in_invoices_rows "
                                   "where id = :l), 1, 1)', [O, L]);\nend."));
    }
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }

    qint64 Storage = 0, Receipt = 0;
};

TEST_F(scripting_StockRules, ASaleWrittenByAScriptBeforeItsLotsReceiptIsRefusedWithTheSaversText)
{
    const qint64 lot = Lot(QStringLiteral("Аспирин"), 5);
    struct Case
    {
        const char *date;
        QString error;   // empty: stored
    };
    const Case cases[] = {
        {"2024-05-09", QStringLiteral("Дата документа 09.05.2024 раньше даты прихода партии 10.05.2024 (товар \"Аспирин\"). "
                                      "Измените дату документа или выберите другую партию.")},
        {"2024-05-10", QString()},
        {"2024-05-11", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        const qint64 sale = Sale(c.date);
        const QString failure = InsertRow(sale, lot);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        } else {
            EXPECT_TRUE(failure.contains(c.error)) << failure.toStdString();
        }
        EXPECT_EQ(Count(QStringLiteral("select count(*) from out_invoices_rows where id_out_invoices = :o"), {Variant(sale)}),
                  c.error.isEmpty() ? 1 : 0);
    }
    // Moving a stored row to the early sale is refused the same way.
    const qint64 early = Sale("2024-05-01");
    try {
        Exec(QStringLiteral("update out_invoices_rows set id_out_invoices = :o where id_in_invoices_rows = :l"), {Variant(early), Variant(lot)});
        ADD_FAILURE() << "the move was not refused";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Дата документа 01.05.2024 раньше даты прихода партии 10.05.2024 (товар \"Аспирин\"). "
                                                        "Измените дату документа или выберите другую партию.")))
            << e.message().toStdString();
    }
}

TEST_F(scripting_StockRules, TheBalanceProcedureSelectedForOneRowBringsEveryQueuedLotUpToDate)
{
    std::vector<qint64> lots;
    for (int i = 0; i < 4; ++i)
        lots.push_back(Lot(QStringLiteral("Товар %1").arg(i), 5));
    Exec(QStringLiteral("select count(*) from set_goods_balances(null, 0)"));
    const qint64 sale = Sale("2024-05-12");
    for (qint64 lot : lots)
        ASSERT_EQ(InsertRow(sale, lot), QString());
    ASSERT_EQ(Count(QStringLiteral("select count(distinct id_in_invoices_rows) from goods_balances_queue where id_doc = :d"),
                    {Variant(sale)}),
              4);
    // The script takes the first row only, then its transaction commits.
    host->SetVariable(QStringLiteral("D"), QStringLiteral("Int64"), Variant(sale));
    RunScriptText(*host, QStringLiteral("var R: Variant;\nbegin\n  R := DBExecSQL('select * from set_goods_balances(:d, 1)', [D]);\nend."));
    const Variant first = host->GetVariable(QStringLiteral("R"));
    EXPECT_EQ((first.isArray() ? first.at(0) : first).toInt64(), lots.front());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_balances_queue where id_doc = :d"), {Variant(sale)}), 0);
    for (qint64 lot : lots) {
        SCOPED_TRACE(lot);
        EXPECT_EQ(Count(QStringLiteral("select balance from in_invoices_rows_reg where id_in_invoices_rows = :l"), {Variant(lot)}), 4);
    }
}

} // namespace

namespace {

// The query functions read only: a script that brings the balances up to date through one of
// them is told in Russian which function to use, never the engine's English text; DBExecSQL
// does the work.
TEST_F(scripting_StockRules, AWritingProcedureThroughAQueryFunctionIsRefusedInRussian)
{
    Lot(QStringLiteral("Аспирин"), 5);
    const QString tail = QStringLiteral(" выполняет запрос в транзакции только для чтения, а запрос изменяет данные. Процедуру, которая "
                                        "пишет в базу (например, set_goods_balances), вызывайте через DBExecSQL или запросом в "
                                        "транзакции для записи.");
    for (const char *function : {"DBQueryValue", "DBQueryValues"}) {
        SCOPED_TRACE(function);
        const QString failure = Fail(QStringLiteral("var R: Variant;\nbegin\n  R := %1('select count(*) from set_goods_balances(null, 0)', []);\nend.")
                                         .arg(QLatin1String(function)));
        EXPECT_TRUE(failure.contains(QLatin1String(function) + tail)) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("read-only"), Qt::CaseInsensitive)) << failure.toStdString();
    }
    EXPECT_GT(Count(QStringLiteral("select count(*) from goods_balances_queue")), 0);
    EXPECT_EQ(Fail(QStringLiteral("var R: Variant;\nbegin\n  R := DBExecSQL('select count(*) from set_goods_balances(null, 0)', []);\nend.")),
              QString());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_balances_queue")), 0);
}

} // namespace
