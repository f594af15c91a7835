// The HTTP JSON service between two workstations: the request frame and the login of every call
// seen through curl, the data module's client (addresses, errors, waiting), the settings that
// start and stop the server (TLS included), the mark state asked of the serving workstation,
// and the invoice paths.
#include "HttpServiceFixture.h"
#include "MarkService.h"
#include "HttpLink.h"

#include "Formatting.h"
#include "HttpRequest.h"
#include "HttpStandIn.h"
#include "HttpStatusTexts.h"
#include "MarkStatus.h"
#include "MoneyText.h"
#include "TestTlsCertificates.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QJsonArray>
#include <QThread>
#include <QStandardPaths>
#include <QUrl>
#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

const QString kBadLogin = QStringLiteral("Неверное имя пользователя или пароль");

} // namespace

TEST_F(core_HttpService, FrameThroughCurl)
{
    struct Case
    {
        const char *what;
        QString path;
        QByteArray body; // null: no body at all
        QString user, password;
        int status;
        QString answer; // exact content
    };
    const QString test = QStringLiteral("{\"RESULT\":\"SUCCESS\",\"RESULT_TEXT\":\"Тест пройден\"}");
    const Case cases[] = {
        {"lower-case test", QStringLiteral("/test"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, 200, test},
        {"test reads no body", QStringLiteral("/TEST"), QByteArray("x"), QStringLiteral("кассир"), cashierPassword, 200, test},
        {"no login", QStringLiteral("/TEST"), QByteArray(), QString(), QString(), 401, kBadLogin},
        {"wrong password", QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), QStringLiteral("пароль"), 401, kBadLogin},
        {"unknown user", QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Никто"), cashierPassword, 401, kBadLogin},
        {"empty body", QStringLiteral("/GETMARKSTATUS"), QByteArray(""), QStringLiteral("Кассир"), cashierPassword, 400,
         QStringLiteral("Тело запроса пусто")},
        {"no JSON", QStringLiteral("/GETMARKSTATUS"), QByteArray("x"), QStringLiteral("Кассир"), cashierPassword, 200,
         QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Неверный текст JSON\"}")},
        {"root", QStringLiteral("/"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, 404, QString()},
        {"trailing slash", QStringLiteral("/TEST/"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, 404, QString()},
        {"unknown path", QStringLiteral("/NOPE"), QByteArray("{}"), QStringLiteral("Кассир"), cashierPassword, 404, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CurlAnswer a = Curl(c.path, c.body, c.user, c.password);
        EXPECT_EQ(a.Status, c.status);
        EXPECT_EQ(a.Body, c.answer);
    }

    // The request's own text echoed in an error keeps the answer JSON.
    const CurlAnswer echoed = Post(QStringLiteral("/GETININVOICE"), QByteArray(R"({"ID":"1\"} x\\"})"));
    EXPECT_EQ(echoed.Status, 200);
    const QJsonObject o = Json(echoed.Body);
    EXPECT_EQ(o.value(QStringLiteral("RESULT")).toString(), QStringLiteral("ERROR"));
    EXPECT_EQ(o.value(QStringLiteral("RESULT_TEXT")).toString(),
              QStringLiteral("Неверный (или пустой) ID накладной в запросе JSON: 1\"} x\\"));

    // A switched-off user, and a user of a switched-off group, are refused like a wrong password.
    uib::UIBExecSQLDB(QStringLiteral("update db_users_groups set isdisabled = 1 where id = :id"), {Variant(kassaGroup)}, server.get(), true);
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword).Status, 401);
    uib::UIBExecSQLDB(QStringLiteral("update db_users set isdisabled = 1 where id = :id"), {Variant(admin)}, server.get(), true);
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("admin"), QStringLiteral("a")).Status, 401);
}

TEST_F(core_HttpService, ClientAddressesAndErrors)
{
    struct UrlCase
    {
        QString proc, host, port, url;
    };
    const UrlCase urls[] = {
        // A bare host is reached by https, a loopback one by http; a scheme given stays.
        {QStringLiteral("GETMARKSTATUS"), QStringLiteral("srv"), QStringLiteral("8085"), QStringLiteral("https://srv:8085/GETMARKSTATUS")},
        {QStringLiteral("TEST"), QStringLiteral("127.0.0.1"), QStringLiteral("8085"), QStringLiteral("http://127.0.0.1:8085/TEST")},
        {QStringLiteral("TEST"), QStringLiteral("localhost"), QString(), QStringLiteral("http://localhost/TEST")},
        {QStringLiteral("TEST"), QStringLiteral("http://srv"), QStringLiteral("8085"), QStringLiteral("http://srv:8085/TEST")},
        {QStringLiteral("https://other.example/x/TEST?a=1"), QStringLiteral("srv"), QStringLiteral("8085"),
         QStringLiteral("https://other.example/x/TEST?a=1")},
        {QStringLiteral("api/TEST"), QStringLiteral("srv"), QStringLiteral("8085"), QStringLiteral("https://srv:8085api/TEST")},
        {QStringLiteral("TEST"), QStringLiteral("https://srv"), QString(), QStringLiteral("https://srv/TEST")},
        {QStringLiteral("TEST"), QString(), QStringLiteral("8085"), QStringLiteral("https://:8085/TEST")},
    };
    for (const UrlCase &c : urls) {
        SCOPED_TRACE(c.proc.toStdString());
        EXPECT_EQ(THttpLink::HttpClientURL(c.proc, c.host, c.port), c.url);
    }

    std::atomic<int> mode{0};
    HttpStandIn peer([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        if (mode == 0) {
            a.Body = "{\"RESULT\":\"SUCCESS\"}";
        } else if (mode == 1) {
            a.Status = 404;
            a.Reason = "";
        } else {
            a.Body = QByteArray(100, 'x');
            a.StallAfter = 0;
        }
        return a;
    });
    app()->SetHTTPClientPort(QString::number(QUrl(peer.Url(QStringLiteral("/"))).port()));

    // Headers and the login of the current program user.
    EXPECT_EQ(client->Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETMARKSTATUS"), QStringLiteral("{}"), 5),
              QStringLiteral("{\"RESULT\":\"SUCCESS\"}"));
    ASSERT_EQ(peer.Requests().size(), 1u);
    const HttpStandInRequest sent = peer.Requests().front();
    EXPECT_EQ(sent.Target, QByteArray("/GETMARKSTATUS"));
    EXPECT_EQ(sent.Header("Content-type"), QByteArray("application/json; charset=UTF-8"));
    EXPECT_EQ(sent.Header("Cache-Control"), QByteArray("no-cache"));
    EXPECT_EQ(sent.Header("Accept-Language"), QByteArray("ru"));
    EXPECT_EQ(sent.Header("Authorization"), "Basic " + (QStringLiteral("Кассир:") + cashierPassword).toUtf8().toBase64());

    auto failure = [&](const std::function<void()> &call, QString &cls) {
        try {
            call();
        } catch (const Exception &e) {
            cls = QString::fromLatin1(e.className());
            return e.message();
        }
        cls.clear();
        return QStringLiteral("<no error>");
    };
    QString cls;
    mode = 1;
    EXPECT_EQ(failure([&] { client->Http().HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 5); }, cls),
              QStringLiteral("Ошибка в HttpClientQueryData: Ошибка: 404: ") + HttpStatusText(404));
    EXPECT_EQ(cls, QStringLiteral("EHTTPCommon"));
    mode = 2;
    EXPECT_EQ(failure([&] { client->Http().HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 1); }, cls),
              QStringLiteral("Ошибка в HttpClientQueryData: Нет подключения к серверу"));
    EXPECT_EQ(cls, QStringLiteral("EHTTPNoConnect"));

    // A worker asked to stop returns at once, without an answer and without an error.
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    bool raised = false;
    QThread *worker = QThread::create([&] {
        try {
            client->Http().HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), &out, 30);
        } catch (...) {
            raised = true;
        }
    });
    worker->start();
    QThread::msleep(300);
    worker->requestInterruption();
    EXPECT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_FALSE(raised);
    EXPECT_TRUE(out.data().isEmpty());

    // No host: the request fails before it reaches anybody.
    const size_t before = peer.Requests().size();
    app()->SetHTTPClientHost(QString());
    EXPECT_TRUE(failure([&] { client->Http().HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 2); }, cls)
                    .startsWith(QStringLiteral("Ошибка в HttpClientQueryData: ")));
    EXPECT_EQ(peer.Requests().size(), before);
}

TEST_F(core_HttpService, SettingsStartStopAndTls)
{
    service.reset();
    // A port that is no number asks for port 0: any free port.
    app()->SetHTTPServerPort(QStringLiteral("порт"));
    app()->SetHTTPServerActive(true);
    client->Http().CheckHTTPServer();
    ASSERT_NE(client->Http().HttpServer(), nullptr);
    EXPECT_TRUE(client->Http().HttpServer()->Active());
    EXPECT_EQ(client->Http().HttpServer()->DefaultPort(), 0);
    const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(client->Http().HttpServer()->BoundPort());
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, {}, plain).Status, 200);

    // A certificate and its key: the same service over TLS, verified against the test CA.
    const TestTlsCertificates &certs = GetTestTlsCertificates();
    app()->SetHTTPServerCertFile(certs.ServerCert);
    app()->SetHTTPServerKeyFile(certs.ServerKey);
    client->Http().CheckHTTPServer();
    ASSERT_TRUE(client->Http().HttpServer()->Active());
    EXPECT_TRUE(client->Http().HttpServer()->Tls());
    const QString tls = QStringLiteral("https://127.0.0.1:%1").arg(client->Http().HttpServer()->BoundPort());
    const CurlAnswer a = Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword,
                              {QStringLiteral("--cacert"), certs.CAFile}, tls);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(Json(a.Body).value(QStringLiteral("RESULT_TEXT")).toString(), QStringLiteral("Тест пройден"));
    // The data module's client trusts the CA of the settings.
    app()->SetHTTPClientCAFile(certs.CAFile);
    EXPECT_EQ(Json(client->Http().HttpClientQueryData(QStringLiteral("GET"), tls + QStringLiteral("/TEST"), QString(), 10))
                  .value(QStringLiteral("RESULT"))
                  .toString(),
              QStringLiteral("SUCCESS"));
    app()->SetHTTPClientCAFile(QString());

    // Active off stops the server at the next check.
    app()->SetHTTPServerActive(false);
    client->Http().CheckHTTPServer();
    EXPECT_FALSE(client->Http().HttpServer()->Active());
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword,
                   {QStringLiteral("--cacert"), certs.CAFile}, tls)
                  .Status,
              0);
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();
}

// A stop right after a start (the settings changed twice in a row) ends the listener, however
// soon it comes: the listening thread may not have entered its loop yet.
TEST_F(core_HttpService, AStopRightAfterAStartEndsTheListener)
{
    std::atomic<int> rounds{0};
    std::thread restarts([&] {
        THttpJsonService s;
        for (int i = 0; i < 300; ++i, ++rounds) {
            s.Start(0);
            s.Stop();
        }
    });
    // A lost stop leaves its thread waiting for connections for ever; the test does not wait
    // with it.
    QElapsedTimer t;
    t.start();
    while (rounds < 300 && t.elapsed() < 60000)
        QThread::msleep(10);
    if (rounds < 300) {
        ADD_FAILURE() << "a stop after start " << rounds.load() << " was lost";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    restarts.join();
}

TEST_F(core_HttpService, MarkStatusOfTheServingWorkstation)
{
    const QString sgtin = QStringLiteral("04607654321098SERIAL0000001");
    // The same lot in both databases (equal IDs): half sold on the serving side, untouched here.
    auto lotIn = [&](fb::Database *d, bool halfSold) {
        const qint64 storage = Id(d, "insert into orgs (name, is_storage) values ('склад', 1) returning id");
        const qint64 goods = Id(d, "insert into goods (code, name) values ('1', 'g') returning id");
        const qint64 in = Id(d, "insert into in_invoices (date_doc, date_shipping, id_storage) values "
                                "('2024-03-01', '2024-03-02', :s) returning id", {storage});
        const qint64 lot = Id(d, "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) "
                                 "values (:i, :g, 5, 1) returning id", {in, goods});
        const qint64 mark = Id(d, "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, :s) returning id",
                               {lot, sgtin});
        if (halfSold) {
            const qint64 out = Id(d, "insert into out_invoices (date_doc, id_storage) values ('2024-03-05', :s) returning id",
                                  {storage});
            const qint64 row = Id(d, "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, "
                                     "quantity_dnmr) values (:o, :l, 1, 2) returning id", {out, lot});
            Exec(d, "insert into out_invoices_marks (id_out_invoices_rows, sgtin, quantity, quantity_dnmr) values (:r, :s, 1, 2)",
                 {row, sgtin});
        }
        return std::make_pair(lot, mark);
    };
    const auto [lot, mark] = lotIn(server.get(), true);
    const auto [localLot, localMark] = lotIn(db(), false);
    ASSERT_EQ(localLot, lot);

    const QString code = QString::fromLatin1(sgtin.toLatin1().toBase64());
    struct Case
    {
        const char *what;
        QString body;
        QString answer;
    };
    const QString id = QString::number(lot);
    const Case cases[] = {
        {"no row", QStringLiteral("{\"MARKTYPE\":\"1\",\"MARK_BARCODE\":\"%1\"}").arg(code),
         QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Не указан ID_ROW в запросе JSON\"}")},
        {"row 0", QStringLiteral("{\"ID_ROW\":\"0\",\"MARKTYPE\":\"1\",\"MARK_BARCODE\":\"%1\"}").arg(code),
         QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Не указан ID_ROW в запросе JSON\"}")},
        {"no kind", QStringLiteral("{\"ID_ROW\":\"%1\",\"MARKTYPE\":\"\",\"MARK_BARCODE\":\"%2\"}").arg(id, code),
         QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Не указан MARKTYPE в запросе JSON\"}")},
        {"half sold", QStringLiteral("{\"ID_ROW\":\"%1\",\"MARKTYPE\":\"1\",\"MARK_BARCODE\":\"%2\"}").arg(id, code),
         QStringLiteral("{\"RESULT\":\"SUCCESS\",\"STATUS\":\"1\",\"QUANTITY_OUT\":\"1/2\",\"ID_MARK\":\"%1\",\"IO_STATUS\":\"0\"}")
             .arg(mark)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CurlAnswer a = Post(QStringLiteral("/GETMARKSTATUS"), c.body.toUtf8());
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(a.Body, c.answer);
    }

    // The client workstation asks the serving one and gets its answer, not its own.
    app()->SetHTTPClientActive(true);
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "probe first" : "no probe");
        app()->SetHTTPClientCanUseDirectAccess(direct);
        const TMarkStatus s = client->Marks().MarkStatus(lot, sgtin, mtSGTIN, false);
        EXPECT_EQ(s.Status, mrsReadyPartial);
        EXPECT_EQ(s.ID_MARK, mark);
        EXPECT_EQ(RationalToDouble(s.QUANTITY_OUT), 0.5);
    }
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();

    // The serving workstation is gone: the alert, then the local answer only where allowed.
    service->Stop();
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct access" : "no direct access");
        port->Clear();
        app()->SetHTTPClientCanUseDirectAccess(direct);
        const TMarkStatus s = client->Marks().MarkStatus(lot, sgtin, mtSGTIN, false);
        const auto hints = port->Records(UiRecord::PrepareHint);
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints.front().Header, QStringLiteral("Запрос серверу"));
        EXPECT_TRUE(hints.front().Text.startsWith(QStringLiteral("Ошибка в HttpClientQueryData: "))) << hints.front().Text.toStdString();
        EXPECT_EQ(hints.front().Sec, 10);
        EXPECT_EQ(s.ID_ROW, lot);
        EXPECT_EQ(s.Status, direct ? mrsReady : mrsNotFound);
        EXPECT_EQ(s.ID_MARK, direct ? localMark : 0);
    }
}

TEST_F(core_HttpService, InvoicePaths)
{
    fb::Database *s = server.get();
    const qint64 storage = Id(s, "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
    const qint64 romashka = Id(s, "insert into orgs (name) values ('ООО \"Ромашка\"') returning id");
    const qint64 other = Id(s, "insert into orgs (name) values ('Другая') returning id");
    auto invoice = [&](const char *date, const char *number, qint64 org) {
        return Id(s, "insert into in_invoices (date_doc, number_doc, number_doc_orgs, id_storage, id_orgs, doc_status) "
                     "values (:d, 1, :n, :s, :o, 0) returning id",
                  {QString::fromLatin1(date), QString::fromLatin1(number), storage, org});
    };
    const qint64 first = invoice("2024-03-01", "A-12-B", romashka);
    const qint64 newest = invoice("2024-03-03", "X-7", other);
    const qint64 middle = invoice("2024-03-02", "Z", romashka);
    const qint64 goods = Id(s, "insert into goods (code, name) values ('1', 'g') returning id");
    const qint64 row = Id(s, "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) "
                             "values (:i, :g, 5, 1) returning id", {first, goods});
    const QString gs = QString(QChar(29));
    const QString code = QStringLiteral("0104607654321098215ABC") + gs + QStringLiteral("93\"x\\");
    const qint64 mark5 = Id(s, "insert into in_invoices_marks (id_in_invoices_rows, barcode, sent_type) values (:r, :b, 1) returning id",
                            {row, code});

    auto call = [&](const QString &path, const QString &body) {
        return client->Http().HttpClientQueryData(QStringLiteral("POST"), path, body, 10);
    };
    auto listIds = [&](const QString &body) {
        QList<qint64> ids;
        const QJsonObject o = Json(call(QStringLiteral("GETININVOICELIST"), body));
        for (const QJsonValue &v : o.value(QStringLiteral("DataSet")).toArray())
            ids << v.toObject().value(QStringLiteral("ID")).toString().toLongLong();
        EXPECT_EQ(o.value(QStringLiteral("ROWCOUNT")).toString().toInt(), ids.size());
        return ids;
    };
    struct ListCase
    {
        const char *what;
        QString body;
        QList<qint64> ids;
    };
    const ListCase lists[] = {
        {"everything, newest first", QStringLiteral("{}"), {newest, middle, first}},
        {"part of the supplier's number", QStringLiteral("{\"NUMBER_DOC_ORGS\":\"12\"}"), {first}},
        {"organisation in another case", QStringLiteral("{\"NAME_ORG\":\"РОМАШ\"}"), {middle, first}},
        {"a date range", QStringLiteral("{\"MIN_DATE_DOC\":\"02.03.2024\",\"MAX_DATE_DOC\":\"03.03.2024\"}"), {newest, middle}},
        {"SQL in a value is a value", QStringLiteral("{\"NAME_ORG\":\"' or 1=1 --\"}"), {}},
    };
    for (const ListCase &c : lists) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listIds(c.body), c.ids);
    }
    const QString raw = call(QStringLiteral("GETININVOICELIST"), QStringLiteral("{}"));
    EXPECT_TRUE(raw.contains(QStringLiteral("\"DataSet\":[\r\n{")));
    EXPECT_TRUE(raw.contains(QStringLiteral("}\r\n,{")));
    EXPECT_TRUE(raw.endsWith(QStringLiteral("}]\r\n}")));
    EXPECT_TRUE(raw.contains(QStringLiteral("\"NAME_ORG\":\"ООО \\\"Ромашка\\\"\"")));
    EXPECT_TRUE(raw.contains(QStringLiteral("{\"ID\":\"%1\",\"DATE_DOC\":\"03.03.").arg(newest)));
    EXPECT_TRUE(raw.contains(QStringLiteral("\"NUMBER_DOC\":\"1\",\"NUMBER_DOC_ORGS\":\"X-7\",\"ID_STORAGE\":\"%1\",\"ID_ORG\":\"%2\","
                                            "\"ID_DOC_REASON\":\"\",\"NAME_DOC_REASON\":\"\",\"NAME_ORG\":\"Другая\"")
                                 .arg(storage)
                                 .arg(other)));

    // An invoice without rows: the header and an empty DATA array, a valid JSON text.
    const QString empty = call(QStringLiteral("GETININVOICE"), QStringLiteral("{\"ID\":\"%1\"}").arg(newest));
    const QJsonObject e = Json(empty);
    EXPECT_EQ(e.value(QStringLiteral("ID")).toString().toLongLong(), newest);
    EXPECT_EQ(e.value(QStringLiteral("NAME_ORG")).toString(), QStringLiteral("Другая"));
    EXPECT_TRUE(e.value(QStringLiteral("DATA")).isArray());
    EXPECT_TRUE(e.value(QStringLiteral("DATA")).toArray().isEmpty());
    EXPECT_TRUE(empty.endsWith(QStringLiteral("\r\n,\"DATA\":[\r\n]\r\n}")));
    if (!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        QProcess py;
        py.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool")});
        py.write(empty.toUtf8());
        py.closeWriteChannel();
        py.waitForFinished(20000);
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    }
    // A row with its marks: a code with a group separator and quotes still gives JSON.
    const QJsonObject full = Json(call(QStringLiteral("GETININVOICE"), QStringLiteral("{\"ID\":\"%1\"}").arg(first)));
    const QJsonArray rows = full.value(QStringLiteral("DATA")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("ID")).toString().toLongLong(), row);
    const QJsonArray marks = rows[0].toObject().value(QStringLiteral("MARKS")).toArray();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].toObject().value(QStringLiteral("BARCODE")).toString(), code);
    EXPECT_EQ(marks[0].toObject().value(QStringLiteral("SENT_TYPE")).toString(), QStringLiteral("1"));
    EXPECT_EQ(Json(call(QStringLiteral("GETININVOICE"), QStringLiteral("{\"ID\":\"99999\"}"))).value(QStringLiteral("RESULT_TEXT")).toString(),
              QStringLiteral("Накладная с ID=99999 не найдена"));

    // Saves: refused and failed ones change nothing, the transaction is one.
    auto save = [&](const QString &body) {
        QString answer;
        try {
            answer = call(QStringLiteral("SAVEININVOICE"), body);
        } catch (const Exception &e) {
            return e.message();
        }
        const QJsonObject o = Json(answer);
        return o.value(QStringLiteral("RESULT")).toString() == QStringLiteral("SUCCESS") ? QStringLiteral("SUCCESS")
                                                                                        : o.value(QStringLiteral("RESULT_TEXT")).toString();
    };
    const QString refusal = QStringLiteral("У данного пользователя нет прав на сохранение приходной накладной");
    const QString inv = QString::number(first);
    const QString me = QString::number(cashier);
    struct SaveCase
    {
        const char *what;
        QString body;
        QString answer;
    };
    const SaveCase refused[] = {
        {"no user", QStringLiteral("{\"ID\":\"%1\"}").arg(inv), QStringLiteral("Не указан ID_DB_USER в запросе JSON")},
        {"another user's name", QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\"}").arg(admin).arg(inv), refusal},
    };
    for (const SaveCase &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.body), c.answer);
    }
    // A group whose rule denies the editing: refused before the request is read.
    Tick("OPER:IN_INVOICES:EDIT", false, kassaGroup);
    EXPECT_EQ(save(QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\"}").arg(me, inv)),
              QStringLiteral("Ошибка в HttpClientQueryData: Ошибка: 403: ") + refusal);
    Tick("OPER:IN_INVOICES:EDIT", true, kassaGroup);
    EXPECT_EQ(save(QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"99999\"}").arg(me)), QStringLiteral("Накладная с ID=99999 не найдена"));
    EXPECT_EQ(save(QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"MARKS_DELETED\":[%3,\"x\"]}").arg(me, inv).arg(mark5)),
              QStringLiteral("Неожиданный ID удаляемой марки: x"));
    EXPECT_EQ(Value(s, "select count(*) from in_invoices_marks where id = :id", {mark5}).toInt(), 1);
    EXPECT_EQ(Value(s, "select doc_status from in_invoices where id = :id", {first}).toInt(), 0);

    // An administrators' group may, whatever the rule says.
    Exec(s, "insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:IN_INVOICES:EDIT', "
            "(select id_db_users_groups from db_users where id = :u), 0)", {admin});
    UserProgram()->SetUserNameLoc(QStringLiteral("admin"));
    UserProgram()->SetPasswordLoc(QStringLiteral("a"));
    EXPECT_EQ(save(QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"MARKS_DELETED\":[\"%3\"],"
                                  "\"DATA\":[{\"ID\":\"%4\",\"MARKS_NEW\":[{\"SSCC\":\"046000000000000001\"}]}]}")
                       .arg(admin)
                       .arg(inv)
                       .arg(mark5)
                       .arg(row)),
              QStringLiteral("SUCCESS"));
    EXPECT_EQ(Value(s, "select count(*) from in_invoices_marks where id = :id", {mark5}).toInt(), 0);
    const fb::VarArr stored = uib::UIBQueryValuesDB(
        QStringLiteral("select boxnumber, coalesce(barcode, 'NULL'), coalesce(sgtin, 'NULL') from in_invoices_marks where "
                       "id_in_invoices_rows = :r"),
        {row}, s);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].toString(), QStringLiteral("046000000000000001"));
    EXPECT_EQ(stored[1].toString(), QStringLiteral("NULL"));
    EXPECT_EQ(stored[2].toString(), QStringLiteral("NULL"));
    // The marks' save leaves the draft a draft.
    EXPECT_EQ(Value(s, "select doc_status from in_invoices where id = :id", {first}).toInt(), 0);
}

// A save of an invoice's marks works on that invoice alone: a row or a mark of another invoice
// is refused with nothing stored, and the invoice keeps its status. A draft outgoing invoice
// selling more than its lot holds is not held by a save of no marks at all; a held one stays
// held with its balances.
TEST_F(core_HttpService, InvoiceSavesKeepToTheirInvoiceAndItsStatus)
{
    fb::Database *s = server.get();
    const qint64 storage = Id(s, "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
    const qint64 supplier = Id(s, "insert into orgs (name, is_in_orgs) values ('ООО Поставщик', 1) returning id");
    const qint64 buyer = Id(s, "insert into orgs (name, is_out_orgs) values ('Аптека №5', 1) returning id");
    const qint64 goods = Id(s, "insert into goods (code, name) values ('T1', 'Парацетамол') returning id");
    auto incoming = [&](int status) {
        return Id(s, "insert into in_invoices (date_doc, number_doc, id_storage, id_orgs, doc_status) "
                     "values (current_date, 1, :s, :o, :st) returning id",
                  {storage, supplier, status});
    };
    auto inRow = [&](qint64 invoice, int quantity) {
        const qint64 card = Id(s, "insert into cards (id_goods, seria) values (:g, 'A1') returning id", {goods});
        return Id(s, "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out) "
                     "values (:i, :g, :c, :q, 1, 50, 65) returning id",
                  {invoice, goods, card, quantity});
    };
    const qint64 held = incoming(0);
    const qint64 lot = inRow(held, 7);
    Exec(s, "update in_invoices set doc_status = 1 where id = :id", {held});
    Exec(s, "select count(*) from set_goods_balances(:d, 1)", {held});
    const qint64 draft = incoming(0);
    const qint64 draftRow = inRow(draft, 3);
    const qint64 draftMark = Id(s, "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'OTHERINVOICE1') returning id",
                                {draftRow});
    const qint64 outDraft = Id(s, "insert into out_invoices (date_doc, number_doc, id_storage, id_orgs, doc_status) "
                                  "values (current_date, 77, :s, :o, 0) returning id",
                               {storage, buyer});
    Exec(s, "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
            "values (:o, :l, :g, 20, 1, 65)",
         {outDraft, lot, goods});
    const qint64 outOther = Id(s, "insert into out_invoices (date_doc, number_doc, id_storage, id_orgs, doc_status) "
                                  "values (current_date, 78, :s, :o, 0) returning id",
                               {storage, buyer});
    const qint64 otherOutRow = Id(s, "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                     "quantity_dnmr, price) values (:o, :l, :g, 1, 1, 65) returning id",
                                  {outOther, lot, goods});
    auto balance = [&] { return Value(s, "select balance from in_invoices_rows_reg where id_in_invoices_rows = :l", {lot}).toInt(); };
    ASSERT_EQ(balance(), 7);

    auto save = [&](const char *path, const QString &body) {
        const QJsonObject o = Json(client->Http().HttpClientQueryData(QStringLiteral("POST"), QString::fromLatin1(path), body, 10));
        return o.value(QStringLiteral("RESULT")).toString() == QStringLiteral("SUCCESS") ? QStringLiteral("SUCCESS")
                                                                                        : o.value(QStringLiteral("RESULT_TEXT")).toString();
    };
    const QString me = QString::number(cashier);
    struct Case
    {
        const char *what;
        const char *path;
        QString body;
        QString answer;
    };
    const Case cases[] = {
        {"a new mark on a row of another invoice", "SAVEININVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[{\"ID\":\"%3\",\"MARKS_NEW\":[{\"SGTIN\":\"PLANTED1\"}]}]}")
             .arg(me).arg(held).arg(draftRow),
         QStringLiteral("Строка с ID=%1 не относится к накладной с ID=%2: марки не сохранены").arg(draftRow).arg(held)},
        {"a deletion of another invoice's mark", "SAVEININVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"MARKS_DELETED\":[\"%3\"]}").arg(me).arg(held).arg(draftMark),
         QStringLiteral("Марка с ID=%1 не относится к накладной с ID=%2: удаление отменено").arg(draftMark).arg(held)},
        {"a new mark on a row of another outgoing invoice", "SAVEOUTINVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[{\"ID\":\"%3\",\"MARKS_NEW\":[{\"SGTIN\":\"PLANTED2\"}]}]}")
             .arg(me).arg(outDraft).arg(otherOutRow),
         QStringLiteral("Строка с ID=%1 не относится к накладной с ID=%2: марки не сохранены").arg(otherOutRow).arg(outDraft)},
        {"the draft incoming invoice, no marks", "SAVEININVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[]}").arg(me).arg(draft), QStringLiteral("SUCCESS")},
        {"the draft outgoing invoice of 20 from a lot of 7, no marks", "SAVEOUTINVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[]}").arg(me).arg(outDraft), QStringLiteral("SUCCESS")},
        {"a mark on the held invoice's own row", "SAVEININVOICE",
         QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[{\"ID\":\"%3\",\"MARKS_NEW\":[{\"SGTIN\":\"OWN1\"}]}]}")
             .arg(me).arg(held).arg(lot),
         QStringLiteral("SUCCESS")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.path, c.body), c.answer);
    }
    EXPECT_EQ(Value(s, "select count(*) from in_invoices_marks where id_in_invoices_rows = :r", {draftRow}).toInt(), 1);
    EXPECT_EQ(Value(s, "select sgtin from in_invoices_marks where id = :m", {draftMark}).toString(), QStringLiteral("OTHERINVOICE1"));
    EXPECT_EQ(Value(s, "select count(*) from out_invoices_marks").toInt(), 0);
    EXPECT_EQ(Value(s, "select list(sgtin) from in_invoices_marks where id_in_invoices_rows = :r", {lot}).toString(), QStringLiteral("OWN1"));
    EXPECT_EQ(Value(s, "select doc_status from in_invoices where id = :id", {draft}).toInt(), 0);
    EXPECT_EQ(Value(s, "select doc_status from in_invoices where id = :id", {held}).toInt(), 1);
    EXPECT_EQ(Value(s, "select doc_status from out_invoices where id = :id", {outDraft}).toInt(), 0);
    EXPECT_EQ(balance(), 7);
}

namespace {

// The list's sums and dates are the texts the general routines give the stored values: sums of
// every size a NUMERIC(18,4) holds (zero, a ten-thousandth, negatives, values with trailing
// zeros, the largest ones), none, and dates that many invoices share.
TEST_F(core_HttpService, InvoiceListSumsAndDatesAreTheirGeneralTexts)
{
    fb::Database *s = server.get();
    const qint64 storage = Id(s, "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
    QStringList sums = {QStringLiteral("0"),         QStringLiteral("0.0001"),         QStringLiteral("-0.0001"),
                        QStringLiteral("100.5"),     QStringLiteral("100.50"),         QStringLiteral("10"),
                        QStringLiteral("-5.5"),      QStringLiteral("1234567.8901"),   QStringLiteral("0.1"),
                        QStringLiteral("0.3"),       QStringLiteral("99999999999.9999"), QStringLiteral("100000000000.0001"),
                        QStringLiteral("99999999999999.9999"), QStringLiteral("-99999999999999.9999"), QStringLiteral("123456789012345")};
    std::mt19937_64 random(83);
    for (int i = 0; i < 120; ++i) {
        const qint64 units = qint64(random() % 1000000000000ull) / qint64(std::pow(10, int(random() % 12)));
        sums << QString::number(i % 3 == 0 ? -units : units) + QLatin1Char('.') + QString::number(random() % 10000).rightJustified(4, QLatin1Char('0'));
    }
    int n = 0;
    for (const QString &sum : sums)
        Id(s, "insert into in_invoices (date_doc, number_doc, id_storage, summary_price, doc_status) "
              "values (dateadd(:n day to date '2024-03-01'), 1, :s, :sum, 0) returning id",
           {n++ % 5, storage, sum});
    Id(s, "insert into in_invoices (date_doc, number_doc, id_storage, doc_status) values (date '2024-03-01', 1, :s, 0) returning id",
       {storage});

    const QJsonObject o = Json(client->Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETININVOICELIST"), QStringLiteral("{}"), 30));
    const QJsonArray listed = o.value(QStringLiteral("DataSet")).toArray();
    ASSERT_EQ(listed.size(), sums.size() + 1);
    int empty = 0;
    for (const QJsonValue &v : listed) {
        const QJsonObject row = v.toObject();
        const qint64 id = row.value(QStringLiteral("ID")).toString().toLongLong();
        const Variant sum = uib::UIBQueryValueDB(QStringLiteral("select summary_price from in_invoices where id = :id"), {id}, s);
        const Variant date = uib::UIBQueryValueDB(QStringLiteral("select date_doc from in_invoices where id = :id"), {id}, s);
        SCOPED_TRACE(sum.isNullOrEmpty() ? std::string("null") : sum.toString().toStdString());
        EXPECT_EQ(row.value(QStringLiteral("SUMMARY_PRICE")).toString(), sum.isNullOrEmpty() ? QString() : zvFloatToStr(sum.toDouble()));
        EXPECT_EQ(row.value(QStringLiteral("DATE_DOC")).toString(), FormatDateTime(QStringLiteral("dd.mm.yyyy"), date.toDateTime()));
        empty += sum.isNullOrEmpty() ? 1 : 0;
    }
    EXPECT_EQ(empty, 1);
}

} // namespace

// The service listens on this computer only unless an address is set; over plain HTTP a password
// from another computer is refused before it is looked at, unless the setting allows it; over
// TLS it is checked as any call. "Another computer" is this machine's own network address, which
// reaches the service from outside the loopback addresses.
TEST_F(core_HttpService, ListensOnThisComputerUnlessSetAndTakesPlainPasswordsOnlyFromIt)
{
    service.reset();
    const QString section = QStringLiteral("httpserver");
    auto setAddress = [&](const QString &a) { app()->WriteString(section, QStringLiteral("Address"), a); };
    auto setAllowPlain = [&](bool on) { app()->WriteBool(section, QStringLiteral("AllowPlainPasswords"), on); };
    app()->SetHTTPServerPort(QStringLiteral("0"));
    app()->SetHTTPServerActive(true);
    client->Http().CheckHTTPServer();
    ASSERT_TRUE(client->Http().HttpServer()->Active());
    EXPECT_EQ(client->Http().HttpServer()->Address, QStringLiteral("127.0.0.1"));
    const auto url = [&](const QString &host) {
        return QStringLiteral("http://%1:%2").arg(host).arg(client->Http().HttpServer()->BoundPort());
    };
    auto status = [&](const QString &base, const QStringList &more = {}) {
        return Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, more, base).Status;
    };
    EXPECT_EQ(status(url(QStringLiteral("127.0.0.1"))), 200);
    EXPECT_EQ(status(url(QStringLiteral("127.0.0.2"))), 0) << "another address of this computer is not listened on";

    QString outside;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            outside = a.toString();
            break;
        }
    if (outside.isEmpty()) {
        setAddress(QString());
        GTEST_SKIP() << "this machine has no network address besides the loopback";
    }
    setAddress(QStringLiteral("0.0.0.0"));
    client->Http().CheckHTTPServer();
    const CurlAnswer refused = Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword, {}, url(outside));
    EXPECT_EQ(refused.Status, 403);
    EXPECT_TRUE(refused.Body.startsWith(QStringLiteral("Пароль по незащищенному HTTP с другого компьютера не принимается"))) << refused.Body.toStdString();
    EXPECT_EQ(status(url(QStringLiteral("127.0.0.1"))), 200) << "this computer itself is served";
    setAllowPlain(true);
    client->Http().CheckHTTPServer();
    EXPECT_EQ(status(url(outside)), 200) << "allowed by the setting";

    // Over TLS the password travels encrypted: served from the outside address too.
    setAllowPlain(false);
    const TestTlsCertificates &certs = GetTestTlsCertificates();
    app()->SetHTTPServerCertFile(certs.ServerCert);
    app()->SetHTTPServerKeyFile(certs.ServerKey);
    client->Http().CheckHTTPServer();
    ASSERT_TRUE(client->Http().HttpServer()->Tls());
    const QString port = QString::number(client->Http().HttpServer()->BoundPort());
    EXPECT_EQ(status(QStringLiteral("https://127.0.0.1:") + port,
                     {QStringLiteral("--cacert"), certs.CAFile, QStringLiteral("--connect-to"),
                      QStringLiteral("127.0.0.1:%1:%2:%1").arg(port, outside)}),
              200);
    setAddress(QString());
    app()->SetHTTPServerCertFile(QString());
    app()->SetHTTPServerKeyFile(QString());
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();
}

// The list and the read of one invoice give its sum in one form ("." whatever the workstation's
// separator), dates with four-digit years, the time of day alone; a date filter that does not
// read answers an error instead of the whole list.
TEST_F(core_HttpService, ListAndReadAgreeAndABadDateFilterIsAnError)
{
    fb::Database *s = server.get();
    const qint64 storage = Id(s, "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
    const qint64 id = Id(s, "insert into in_invoices (date_doc, time_doc, number_doc, id_storage, summary_price, doc_status) "
                            "values ('2024-03-05', '00:47:32', 1, :s, 55.5, 0) returning id",
                         {storage});
    const qint64 goods = Id(s, "insert into goods (code, name) values ('1', 'g') returning id");
    Id(s, "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price) values (:i, :g, 1, 1, 55.5) returning id",
       {id, goods});
    auto call = [&](const QString &path, const QString &body) {
        return Json(client->Http().HttpClientQueryData(QStringLiteral("POST"), path, body, 10));
    };
    const QJsonObject listed = call(QStringLiteral("GETININVOICELIST"), QStringLiteral("{}"))
                                   .value(QStringLiteral("DataSet"))
                                   .toArray()
                                   .first()
                                   .toObject();
    const QJsonObject read = call(QStringLiteral("GETININVOICE"), QStringLiteral("{\"ID\":\"%1\"}").arg(id));
    EXPECT_EQ(listed.value(QStringLiteral("SUMMARY_PRICE")).toString(), QStringLiteral("55.5"));
    const QJsonArray rows = read.value(QStringLiteral("DATA")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("PRICE")).toString(), QStringLiteral("55.5"));
    EXPECT_EQ(listed.value(QStringLiteral("DATE_DOC")).toString(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(read.value(QStringLiteral("DATE_DOC")).toString(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(read.value(QStringLiteral("TIME_DOC")).toString().toStdString(), "00:47:32");

    for (const char *bad : {"32.13.2024", "вчера", "2024"}) {
        SCOPED_TRACE(bad);
        const QJsonObject o = call(QStringLiteral("GETININVOICELIST"), QStringLiteral("{\"MIN_DATE_DOC\":\"%1\"}").arg(QString::fromUtf8(bad)));
        EXPECT_EQ(o.value(QStringLiteral("RESULT")).toString(), QStringLiteral("ERROR"));
        EXPECT_EQ(o.value(QStringLiteral("RESULT_TEXT")).toString(),
                  QStringLiteral("Неверная дата в MIN_DATE_DOC: \"%1\"").arg(QString::fromUtf8(bad)));
        EXPECT_FALSE(o.contains(QStringLiteral("DataSet")));
    }
}

// A body without its length, or longer than the limit, is not read: the answer is a text.
TEST_F(core_HttpService, ABodyWithoutLengthOrOverTheLimitAnswersAText)
{
    auto raw = [&](const QByteArray &request) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(service->BoundPort()));
        EXPECT_TRUE(s.waitForConnected(10000));
        s.write(request);
        s.waitForBytesWritten(10000);
        QByteArray answer;
        while (s.waitForReadyRead(30000))
            answer += s.readAll();
        return QString::fromUtf8(answer);
    };
    const QByteArray auth = "Authorization: Basic " + (QStringLiteral("Кассир:") + cashierPassword).toUtf8().toBase64() + "\r\n";
    const QString noLength = raw("POST /GETININVOICELIST HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "\r\n{}");
    EXPECT_TRUE(noLength.startsWith(QStringLiteral("HTTP/1.1 411"))) << noLength.toStdString();
    EXPECT_TRUE(noLength.endsWith(QStringLiteral("Запрос без длины тела (Content-Length) не принимается"))) << noLength.toStdString();
    const QString tooLong = raw("POST /GETININVOICELIST HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 100000000\r\n" + auth
                                + "\r\n{}");
    EXPECT_TRUE(tooLong.startsWith(QStringLiteral("HTTP/1.1 413"))) << tooLong.toStdString();
    EXPECT_TRUE(tooLong.endsWith(QStringLiteral("Тело запроса больше 64 МБ: запрос не принят"))) << tooLong.toStdString();
    // The limit is the one the text names whatever the body's type: curl's "-d" sends a JSON
    // body as a form, and one of 20 KB is taken as it is.
    const QByteArray form = "{\"NAME_ORG\":\"x\",\"COMMENT\":\"" + QByteArray(20000, 'x') + "\"}";
    const QString asForm = raw("POST /GETININVOICELIST HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                               + QByteArray::number(form.size()) + "\r\n" + auth + "\r\n" + form);
    EXPECT_TRUE(asForm.startsWith(QStringLiteral("HTTP/1.1 200"))) << asForm.left(300).toStdString();
    EXPECT_TRUE(asForm.contains(QStringLiteral("\"RESULT\":\"SUCCESS\",\"ROWCOUNT\":\"0\""))) << asForm.right(200).toStdString();
}

// The peer client sends the password only where nobody on the way reads it: over https, or over
// plain http to this computer. A peer named by plain http on another address of this computer
// (as another computer would be) sees the request without any Authorization, and the refusal it
// answers becomes a Russian text naming the setting.
TEST_F(core_HttpService, PlainHttpToAnotherComputerCarriesNoPassword)
{
    QString address;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            address = a.toString();
            break;
        }
    if (address.isEmpty())
        GTEST_SKIP() << "this computer has no address but the loopback";
    HttpStandIn peer([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Status = 401;
        a.Reason = "Unauthorized";
        a.Body = kBadLogin.toUtf8();
        return a;
    }, QString(), QString(), address);
    app()->SetHTTPClientHost(QStringLiteral("http://") + address);
    app()->SetHTTPClientPort(QString::number(peer.Port()));
    QString error;
    try {
        client->Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETCARDSQUERY"), QStringLiteral("{}"), 10);
    } catch (const Exception &e) {
        error = e.message();
    }
    EXPECT_EQ(error, QStringLiteral("Ошибка в HttpClientQueryData: Пароль пользователя не передается на другой компьютер по HTTP "
                                    "без шифрования: укажите в настройке HTTP-клиента \"хост для клиентских запросов\" "
                                    "([httpclient] host) адрес с https://"));
    const std::vector<HttpStandInRequest> seen = peer.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Target, QByteArray("/GETCARDSQUERY"));
    EXPECT_TRUE(seen[0].Header("Authorization").isEmpty()) << seen[0].Header("Authorization").toStdString();

    // The same peer through the loopback gets the password, as this computer's own service does.
    HttpStandIn here([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "{}";
        return a;
    });
    app()->SetHTTPClientHost(QStringLiteral("http://127.0.0.1"));
    app()->SetHTTPClientPort(QString::number(here.Port()));
    client->Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("TEST"), QStringLiteral("{}"), 10);
    ASSERT_EQ(here.Requests().size(), 1u);
    EXPECT_TRUE(here.Requests()[0].Header("Authorization").startsWith("Basic "));
}

// "This computer" is the host libcurl connects to, read by libcurl's own parser: only localhost
// and loopback address literals. An address whose text merely begins like one, or hides one
// behind a fragment, names another computer: mapped by libcurl onto a stand-in on the loopback
// (libcurl still believes it talks to that computer), the stand-in receives no Authorization.
TEST_F(core_HttpService, ThisComputerIsTheHostLibcurlConnectsTo)
{
    HttpStandIn peer([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "{}";
        return a;
    });
    const QByteArray port = QByteArray::number(peer.Port());
    THttpRequest::SetConnectTo({"192.0.2.2:28330:127.0.0.1:" + port, "127.0.0.1.example.org:28331:127.0.0.1:" + port});
    struct Case
    {
        const char *what;
        QString host, port;
        QByteArray hostHeader;
        bool password;
    };
    const Case cases[] = {
        {"a fragment with a loopback after @", QStringLiteral("http://192.0.2.2:28330#@127.0.0.1"), QString(), "192.0.2.2:28330", false},
        {"a name that begins with 127.", QStringLiteral("http://127.0.0.1.example.org"), QStringLiteral("28331"),
         "127.0.0.1.example.org:28331", false},
        {"localhost", QStringLiteral("http://localhost"), QString::fromLatin1(port), "localhost:" + port, true},
        {"a loopback literal", QStringLiteral("http://127.0.0.1"), QString::fromLatin1(port), "127.0.0.1:" + port, true},
    };
    size_t seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app()->SetHTTPClientHost(c.host);
        app()->SetHTTPClientPort(c.port);
        try {
            client->Http().HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("TEST"), QStringLiteral("{}"), 10);
        } catch (const Exception &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        const std::vector<HttpStandInRequest> requests = peer.Requests();
        ASSERT_EQ(requests.size(), seen + 1);
        const HttpStandInRequest &r = requests.back();
        ++seen;
        EXPECT_EQ(r.Header("Host"), c.hostHeader);
        EXPECT_EQ(r.Header("Authorization").startsWith("Basic "), c.password) << r.Header("Authorization").toStdString();
    }
    THttpRequest::SetConnectTo({});
}
