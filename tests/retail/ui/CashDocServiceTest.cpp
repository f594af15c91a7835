// A receipt of a remote cash desk saved through the serving workstation's "/SAVECASHDOC": the
// saved documents belong to the user who logged in on the call, the answer's pairs, and the
// refusals that write nothing (read back with isql-fb once every attachment is gone).
#include "HttpServiceFixture.h"
#include "LotsSeed.h"

#include "CashUnit.h"
#include "DataSetLoading.h"
#include "MemDataSet.h"

#include <QRegularExpression>

class retail_HttpService : public core_HttpService
{
};

namespace {

// The receipt's rows as the cash desk sends them.
QString ReceiptRows(const QList<std::pair<qint64, qint64>> &goodsAndLot)
{
    MemDataSet rows;
    const std::pair<const char *, DataType> columns[] = {{"ID_GOODS", ftLargeint}, {"QUANTITY", ftLargeint},
                                                          {"QUANTITY_DNMR", ftInteger}, {"PRICE", ftCurrency},
                                                          {"id", ftLargeint}, {"ID_CARDS", ftLargeint}, {"NAME", ftString}};
    for (const auto &[name, type] : columns)
        rows.GetFieldDefs().Add(QString::fromLatin1(name), type, type == ftString ? 100 : 0);
    rows.CreateDataSet();
    for (const auto &[goods, lot] : goodsAndLot) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(1);
        rows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(1);
        rows.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(45.5));
        rows.FieldByName(QStringLiteral("id"))->SetAsLargeInt(lot);
        rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Парацетамол"));
        rows.Post();
    }
    return DataSetToBase64(&rows);
}

} // namespace

TEST_F(retail_HttpService, RemoteReceipt)
{
    RegisterCashUnit();
    LotsSeed s(server.get());
    const qint64 st = s.Org(QStringLiteral("Аптека"), true);
    const qint64 g1 = s.Goods(QStringLiteral("Парацетамол"));
    const qint64 g2 = s.Goods(QStringLiteral("Аспирин"));
    const qint64 in = s.Invoice(st, dt::EncodeDate(2024, 3, 1));
    const LotsSeed::Lot l1 = s.NewLot(in, g1, 10, 1, 45.5);
    const LotsSeed::Lot l2 = s.NewLot(in, g2, 10, 1, 45.5);

    const QString header = QStringLiteral("\"STORAGE\":\"%1\",\"SUMMARY\":\"91\",\"PAYTYPE\":\"0\"").arg(st);
    const CurlAnswer saved = Post(QStringLiteral("/SAVECASHDOC"),
                                  QStringLiteral("{\"DataSet\":\"%1\",%2}").arg(ReceiptRows({{g1, l1.Row}, {g2, l2.Row}}), header).toUtf8());
    ASSERT_EQ(saved.Status, 200);
    const QJsonObject o = Json(saved.Body);
    const qint64 receipt = o.value(QStringLiteral("ID_INVOICE")).toString().toLongLong();
    ASSERT_GT(receipt, 0) << saved.Body.toStdString();
    EXPECT_EQ(saved.Body, QStringLiteral("{\"RESULT\":\"SUCCESS\",\"ID_INVOICE\":\"%1\"}").arg(receipt));

    struct Case
    {
        const char *what;
        QString body;
        QString error;
    };
    const Case refused[] = {
        {"no rows", QStringLiteral("{\"DataSet\":\"%1\",%2}").arg(ReceiptRows({}), header), QStringLiteral("Таблица с данными по чеку пуста")},
        {"no packet", QStringLiteral("{%1}").arg(header), QStringLiteral("Не найден тэг \"DataSet\"")},
        {"another user", QStringLiteral("{\"DataSet\":\"%1\",%2,\"ID_DB_USER\":\"%3\"}").arg(ReceiptRows({{g1, l1.Row}}), header).arg(admin),
         QStringLiteral("Пользователь запроса не совпадает с пользователем входа")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const CurlAnswer a = Post(QStringLiteral("/SAVECASHDOC"), c.body.toUtf8());
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(Json(a.Body).value(QStringLiteral("RESULT_TEXT")).toString(), c.error);
    }

    // Read back after every attachment is gone: one receipt, two rows, the logged-in user's.
    service.reset();
    client.reset();
    server.reset();
    CloseAll();
    const QString out = testdb::Isql(serverPath, QStringLiteral("set list on;\n"
                                                                "select count(*) as receipts, max(id_db_users) as who from out_invoices;\n"
                                                                "select count(*) as receipt_rows from out_invoices_rows;\n"));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("RECEIPTS\\s+1\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("WHO\\s+%1\\b").arg(cashier)))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("RECEIPT_ROWS\\s+2\\b")))) << out.toStdString();
}
