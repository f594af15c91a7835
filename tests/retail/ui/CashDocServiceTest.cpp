// A receipt of a remote cash desk saved through the serving workstation's "/SAVECASHDOC": the
// saved documents belong to the user who logged in on the call and carry the cash desk's preset
// sale reason of their payment kind when the request names none, the answer's pairs, and the
// refusals that write nothing (read back with isql-fb once every attachment is gone).
#include "HttpServiceFixture.h"
#include "LotsSeed.h"

#include "CashDesk.h"
#include "CashUnit.h"
#include "DataSetLoading.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"

#include <QRegularExpression>

// Posts receipts to "/SAVECASHDOC" and checks both the answers and what ends up in the database.
// ReceiptRows packs the rows as a Base64 data set, which goes into the JSON body next to storage,
// sum and payment type. Two requests are accepted and a table of others is refused. Only then are
// the service and its connections closed and the tables read by isql, so the final counts cover
// the refused requests as well.
class retail_HttpService : public core_HttpService
{
};

namespace {

// The receipt's rows as the cash desk sends them.
QString ReceiptRows(const QList<std::pair<qint64, qint64>> &goodsAndLot)
{
    // The field "id" carries the lot the goods are sold from. ID_CARDS is declared but left null.
    MemDataSet rows;
    const std::pair<const char *, DataType> columns[] = {{"ID_GOODS", ftLargeint}, {"QUANTITY", ftLargeint},
                                                          {"QUANTITY_DNMR", ftInteger}, {"PRICE", ftCurrency},
                                                          {"id", ftLargeint}, {"ID_CARDS", ftLargeint}, {"NAME", ftString}};
    // Only the text column needs a size.
    for (const auto &[name, type] : columns)
        rows.GetFieldDefs().Add(QString::fromLatin1(name), type, type == ftString ? 100 : 0);
    rows.CreateDataSet();
    // An empty list still gives a valid packet with columns and no records, which the "no rows"
    // case relies on.
    for (const auto &[goods, lot] : goodsAndLot) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(1);
        rows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(1);
        // Each row is one package at 45.50, so two rows match the sum of 91 sent in the header and
        // one row matches 45.5.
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
    // The seed data goes into the server's database, the one the requests are saved to.
    LotsSeed s(server.get());
    const qint64 st = s.Org(QStringLiteral("Аптека"), true);
    const qint64 g1 = s.Goods(QStringLiteral("Парацетамол"));
    const qint64 g2 = s.Goods(QStringLiteral("Аспирин"));
    const qint64 in = s.Invoice(st, dt::EncodeDate(2024, 3, 1));
    const LotsSeed::Lot l1 = s.NewLot(in, g1, 10, 1, 45.5);
    const LotsSeed::Lot l2 = s.NewLot(in, g2, 10, 1, 45.5);
    // The cashier sells from this storage, as the administrator wrote it in his card.
    Exec(server.get(), "update db_users set id_storage = :s where id = :u", {st, cashier});

    // The cash desk's preset sale reasons: cash and bank card; none for certificates.
    auto reason = [this](const char *code, const char *name, int type) {
        // All reasons made here are outgoing cash reasons and differ only in invoice type. A
        // refusal of the return or transfer reason below therefore rests on that type.
        return uib::UIBExecSQLDB(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out, is_cash_reason) "
                                                "values (:c, :n, :t, 1, 1) returning id"),
                                 {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(name)), Variant(type)}, server.get(), true)
            .toInt64();
    };
    const qint64 cashSale = reason("11", "Продажа за наличные", 0), cardSale = reason("12", "Продажа по карте", 0);
    const qint64 giveBack = reason("13", "Возврат", 2), transfer = reason("14", "Переброс", 1);
    {
        // The settings object lives only in this block and is gone before the first request.
        // Certificates deliberately get no setting, since a refused case depends on that.
        TMyDBIniFile ini(server.get());
        ini.SetDefaultOsnov(QStringLiteral("Default"), QString(), cashSale);
        ini.SetDefaultOsnov(QStringLiteral("BN1"), QString(), cardSale);
    }

    // No DOCREASON: the preset reason of the payment kind, as the window takes it.
    const QString header = QStringLiteral("\"STORAGE\":\"%1\",\"SUMMARY\":\"91\",\"PAYTYPE\":\"0\"").arg(st);
    const CurlAnswer saved = Post(QStringLiteral("/SAVECASHDOC"),
                                  QStringLiteral("{\"DataSet\":\"%1\",%2}").arg(ReceiptRows({{g1, l1.Row}, {g2, l2.Row}}), header).toUtf8());
    ASSERT_EQ(saved.Status, 200);
    const QJsonObject o = Json(saved.Body);
    // The id is sent as a JSON string, so it is read as text and then converted.
    const qint64 receipt = o.value(QStringLiteral("ID_INVOICE")).toString().toLongLong();
    ASSERT_GT(receipt, 0) << saved.Body.toStdString();
    // The whole body is compared, which fixes the order of the pairs and rules out extra ones.
    EXPECT_EQ(saved.Body, QStringLiteral("{\"RESULT\":\"SUCCESS\",\"ID_INVOICE\":\"%1\"}").arg(receipt));
    const CurlAnswer byCard =
        Post(QStringLiteral("/SAVECASHDOC"), QStringLiteral("{\"DataSet\":\"%1\",\"STORAGE\":\"%2\",\"SUMMARY\":\"45.5\",\"PAYTYPE\":\"2\"}")
                                                 .arg(ReceiptRows({{g1, l1.Row}}))
                                                 .arg(st)
                                                 .toUtf8());
    ASSERT_EQ(byCard.Status, 200);
    // A greater id shows that a second document was made and the first was not returned again.
    ASSERT_GT(Json(byCard.Body).value(QStringLiteral("ID_INVOICE")).toString().toLongLong(), receipt) << byCard.Body.toStdString();

    struct Case
    {
        const char *what;
        QString body;
        QString error;
    };
    // Each body is meant to fail for the one cause named in its first field. The last one sends
    // the administrator's id although the cashier is the one logged in.
    const Case refused[] = {
        {"no rows", QStringLiteral("{\"DataSet\":\"%1\",%2}").arg(ReceiptRows({}), header), QStringLiteral("Таблица с данными по чеку пуста")},
        {"no packet", QStringLiteral("{%1}").arg(header), QStringLiteral("Не найден тэг \"DataSet\"")},
        {"a return's reason", QStringLiteral("{\"DataSet\":\"%1\",%2,\"DOCREASON\":\"%3\"}").arg(ReceiptRows({{g1, l1.Row}}), header).arg(giveBack),
         QStringLiteral("Неверно выбрано основание в накладной!")},
        {"a transfer's reason", QStringLiteral("{\"DataSet\":\"%1\",%2,\"DOCREASON\":\"%3\"}").arg(ReceiptRows({{g1, l1.Row}}), header).arg(transfer),
         QStringLiteral("Неверно выбрано основание в накладной!")},
        {"no such reason", QStringLiteral("{\"DataSet\":\"%1\",%2,\"DOCREASON\":\"987654\"}").arg(ReceiptRows({{g1, l1.Row}}), header),
         QStringLiteral("Неверно выбрано основание в накладной!")},
        {"no preset reason for certificates",
         QStringLiteral("{\"DataSet\":\"%1\",\"STORAGE\":\"%2\",\"PAYTYPE\":\"4\"}").arg(ReceiptRows({{g1, l1.Row}})).arg(st),
         NoCashReasonText()},
        {"another user", QStringLiteral("{\"DataSet\":\"%1\",%2,\"ID_DB_USER\":\"%3\"}").arg(ReceiptRows({{g1, l1.Row}}), header).arg(admin),
         QStringLiteral("Пользователь запроса не совпадает с пользователем входа")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const CurlAnswer a = Post(QStringLiteral("/SAVECASHDOC"), c.body.toUtf8());
        // A refusal is still HTTP status 200. The client learns of it from RESULT_TEXT, not from
        // the status.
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
                                                                "select count(*) as receipt_rows from out_invoices_rows;\n"
                                                                "select cast(list(id_doc_reasons, ',') as varchar(100)) as reasons from "
                                                                "(select id_doc_reasons from out_invoices order by id);\n"));
    // Two accepted requests give two receipts with 2 + 1 = 3 rows, so none of the refused ones
    // left anything behind. The word boundary keeps a number such as 20 from matching.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("RECEIPTS\\s+2\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("WHO\\s+%1\\b").arg(cashier)))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("RECEIPT_ROWS\\s+3\\b")))) << out.toStdString();
    // Listed in order of document id: the cash reason for payment type 0, then the card reason for
    // type 2. Neither request named a reason, so both came from the settings.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("REASONS\\s+%1,%2\\b").arg(cashSale).arg(cardSale)))) << out.toStdString();
}
