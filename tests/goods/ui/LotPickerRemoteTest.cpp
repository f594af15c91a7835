// The lot picker of a workstation that works through another one: the serving workstation's
// "/GETCARDSQUERY" (its key checks) and the picker window of the client filled from the serving
// database's lots while its own database has none, with a screenshot for a person to look at.
#include "HttpServiceFixture.h"
#include "../LotsSeed.h"
#include "TestDirs.h"

#include "Balances.h"
#include "GetNNKolForm.h"
#include "LotPicker.h"

#include <QApplication>
#include <QDir>

// Reads the same two lots twice, first by posting raw requests to the serving workstation and then
// through a picker form on the client. The lots are seeded into the server's database and the
// client's own table is checked to be empty, so rows in the picker must have come over HTTP. Order
// matters: the services are registered before any request, balances are set after the lots are
// written, and the HTTP client is switched on with direct access off before the form is made.
class goods_HttpService : public core_HttpService
{
};

TEST_F(goods_HttpService, LotPickerOfAnotherWorkstation)
{
    RegisterLotPicker();
    client->RegisterServices();
    const DateTime today = dt::EncodeDate(2024, 3, 10);
    LotsSeed s(server.get());
    const qint64 st = s.Org(QStringLiteral("Аптека на Садовой"), true);
    const qint64 g = s.Goods(QStringLiteral("Парацетамол 500 мг №10"));
    const qint64 in = s.Invoice(st, today - 30);
    const LotsSeed::Lot first = s.NewLot(in, g, 12, 1, 45.5, QStringLiteral("P-2024"), QStringLiteral("4601234000011"), 30);
    const LotsSeed::Lot second = s.NewLot(in, g, 7, 2, 47.0, QStringLiteral("P-2025"), QStringLiteral("4601234000028"), 31);
    ASSERT_TRUE(TGoodsBalances(server.get()).SetGoodsBalances(0, false));
    ASSERT_EQ(Value(db(), "select count(*) from in_invoices_rows").toInt(), 0);

    // The keys are kept without the outer braces, so that each request can add its own keys before
    // closing the object.
    const QString filter = QStringLiteral("\"FilterCode\":\"%1\",\"FilterType\":\"0\",\"CurrStorage\":\"%2\",\"CanFreeChoise\":\"0\"")
                               .arg(g)
                               .arg(st);
    // 40000 is above 32767, the top of the allowed range, while the other keys are the same as in
    // the request that succeeds below. The error can therefore come only from this one.
    const CurlAnswer range = Post(QStringLiteral("/GETCARDSQUERY"),
                                  (QLatin1Char('{') + filter + QStringLiteral(",\"BalancesType\":\"40000\"}")).toUtf8());
    EXPECT_EQ(range.Body, QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Значение 40000 поля BalancesType вне допустимого "
                                         "диапазона (от -32768 до 32767)\"}"));
    // "ORDER" absent is the first sort order.
    const QJsonObject lots = Json(Post(QStringLiteral("/GETCARDSQUERY"), (QLatin1Char('{') + filter + QLatin1Char('}')).toUtf8()).Body);
    EXPECT_EQ(lots.value(QStringLiteral("RESULT")).toString(), QStringLiteral("SUCCESS"));
    EXPECT_EQ(lots.value(QStringLiteral("ROWCOUNT")).toString(), QStringLiteral("2"));

    app()->SetHTTPClientActive(true);
    app()->SetHTTPClientCanUseDirectAccess(false);
    TGetNNKolForm f;
    // The form's date is pinned to the day the lots were seeded around, so the result does not
    // change with the day of the run.
    f.Today = [today] { return today; };
    f.Picker().ThSTORAGE = st;
    // The storage is set before the goods. The checks that follow expect the rows to be there
    // already, with no separate call to open them.
    f.Picker().SetID_GOODS(g);
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.Picker().TaThis.RecordCount(), 2);
    EXPECT_TRUE(f.Picker().TaThis.Locate(QStringLiteral("ID"), Variant(first.Row)));
    EXPECT_TRUE(f.Picker().TaThis.Locate(QStringLiteral("ID"), Variant(second.Row)));
    f.show();
    f.resize(1500, 240);
    QApplication::processEvents();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/lot_picker_remote.png")));
}
