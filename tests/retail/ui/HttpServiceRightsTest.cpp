// Every door of the serving workstation's HTTP JSON service asks the rights of the window that
// does the same work, for the group of the user who logged in on the call, through curl on the
// loopback against a real database: a new group (no rule written) is refused on each path with
// the windows' Russian text and 403, the keys of one path ticked open that path, a group that
// denies the keys stays refused, the administrator is answered everywhere. And a receipt of a
// remote cash desk is checked row by row as the cash window makes its rows: values no window
// could make refuse the whole receipt and store nothing.
#include "HttpServiceFixture.h"
#include "LotsSeed.h"

#include "CardsQuery.h"
#include "CashDocSave.h"
#include "CashStorage.h"
#include "CashUnit.h"
#include "DataSetLoading.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"

#include <QRegularExpression>

class retail_HttpServiceRights : public core_HttpService
{
protected:
    qint64 storage = 0, goods1 = 0, goods2 = 0, inInvoice = 0, outInvoice = 0;
    LotsSeed::Lot lot1, lot2;

    void Seed()
    {
        RegisterCashUnit();
        RegisterCardsQueryPath();
        LotsSeed s(server.get());
        storage = s.Org(QStringLiteral("Основной склад"), true);
        goods1 = s.Goods(QStringLiteral("Парацетамол 500мг №10"));
        goods2 = s.Goods(QStringLiteral("Бинт стерильный 7х14"));
        inInvoice = s.Invoice(storage, dt::EncodeDate(2026, 12, 1));
        lot1 = s.NewLot(inInvoice, goods1, 7, 1, 65, QStringLiteral("A1"), QString(), 50);
        lot2 = s.NewLot(inInvoice, goods2, 15, 1, 16, QStringLiteral("B7"), QString(), 12.5);
        outInvoice = s.Id(QStringLiteral("insert into out_invoices (date_doc, id_storage, number_doc) values (:d, :s, 1) returning id"),
                          {Variant::fromDateTime(dt::EncodeDate(2026, 12, 2)), storage});
        // The cash desk's preset sale reason.
        const qint64 sale = Id(server.get(), "insert into doc_reasons (code, name, invoice_type, is_out, is_cash_reason) "
                                             "values ('11', 'Продажа', 0, 1, 1) returning id");
        TMyDBIniFile ini(server.get());
        ini.SetDefaultOsnov(QStringLiteral("Default"), QString(), sale);
        // Every user sells from this storage, as the administrator wrote it in the users' cards.
        Exec(server.get(), "update db_users set id_storage = :s", {storage});
    }
};

namespace {

struct ReceiptRow
{
    qint64 goods, lot, quantity, dnmr;
    double price;
};

// The receipt's rows as a cash desk sends them; the denominator travels as a 64-bit column, as
// a desk of another build may send it.
QString Receipt(const QList<ReceiptRow> &rows)
{
    MemDataSet ds;
    const std::pair<const char *, DataType> columns[] = {{"id", ftLargeint},       {"ID_GOODS", ftLargeint}, {"ID_CARDS", ftLargeint},
                                                          {"QUANTITY", ftLargeint}, {"QUANTITY_DNMR", ftLargeint},
                                                          {"PRICE", ftCurrency},    {"NAME", ftString}};
    for (const auto &[name, type] : columns)
        ds.GetFieldDefs().Add(QString::fromLatin1(name), type, type == ftString ? 100 : 0);
    ds.CreateDataSet();
    for (const ReceiptRow &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("id"))->SetAsLargeInt(r.lot);
        ds.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(r.goods);
        ds.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(r.quantity);
        ds.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsLargeInt(r.dnmr);
        ds.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(r.price));
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("probe"));
        ds.Post();
    }
    return DataSetToBase64(&ds);
}

const QString kRefused = QStringLiteral("Запрещена операция для данной группы пользователей");

} // namespace

TEST_F(retail_HttpServiceRights, EveryPathAsksTheKeysOfItsWindow)
{
    Seed();
    const qint64 newGroup = Id(server.get(), "insert into db_users_groups (name, admins) values ('Кассиры', 0) returning id");
    const QString pw = QStringLiteral("Kassa-Pw-1!");
    const qint64 kassir = AddProgramUser(server.get(), QStringLiteral("kassir"), pw, newGroup);
    Exec(server.get(), "update db_users set id_storage = :s where id = :u", {storage, kassir});
    const QString me = QString::number(kassir);

    struct PathCase
    {
        QString path;
        QByteArray body; // null: a GET without a body
        QStringList keys;
        QString refusal;
    };
    const QString cashBody = QStringLiteral("{\"STORAGE\":\"%1\",\"PAYTYPE\":\"1\",\"DataSet\":\"%2\"}")
                                 .arg(storage)
                                 .arg(Receipt({{goods1, lot1.Row, 1, 1, 65}}));
    TCardsQueryArgs cards;
    cards.FilterCode = QString::number(goods1);
    cards.CurrStorage = storage;
    const QStringList inList{QStringLiteral("JOURNAL"), QStringLiteral("REPORTS:ININVOICESLIST")};
    const QStringList outList{QStringLiteral("JOURNAL"), QStringLiteral("REPORTS:OUTINVOICESLIST")};
    const PathCase paths[] = {
        {QStringLiteral("/TEST"), QByteArray(), {QStringLiteral("REF:GOODS")}, kRefused},
        {QStringLiteral("/GETMARKSTATUS"),
         QStringLiteral("{\"ID_ROW\":\"%1\",\"MARKTYPE\":\"1\",\"MARK_BARCODE\":\"%2\"}")
             .arg(lot1.Row)
             .arg(QString::fromLatin1(QByteArray("04607654321098SERIAL0000001").toBase64()))
             .toUtf8(),
         {QStringLiteral("OPER:CASH_INVOICES")}, kRefused},
        {QStringLiteral("/GETININVOICELIST"), QByteArray("{}"), inList, kRefused},
        {QStringLiteral("/GETOUTINVOICELIST"), QByteArray("{}"), outList, kRefused},
        {QStringLiteral("/GETININVOICE"), QStringLiteral("{\"ID\":\"%1\"}").arg(inInvoice).toUtf8(), inList + QStringList{QStringLiteral("OPER:IN_INVOICES")},
         kRefused},
        {QStringLiteral("/GETOUTINVOICE"), QStringLiteral("{\"ID\":\"%1\"}").arg(outInvoice).toUtf8(),
         outList + QStringList{QStringLiteral("OPER:OUT_INVOICES")}, kRefused},
        {QStringLiteral("/SAVEININVOICE"), QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\"}").arg(me).arg(inInvoice).toUtf8(),
         {QStringLiteral("OPER:IN_INVOICES"), QStringLiteral("OPER:IN_INVOICES:EDIT")},
         QStringLiteral("У данного пользователя нет прав на сохранение приходной накладной")},
        {QStringLiteral("/SAVEOUTINVOICE"), QStringLiteral("{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\"}").arg(me).arg(outInvoice).toUtf8(),
         {QStringLiteral("OPER:OUT_INVOICES"), QStringLiteral("OPER:OUT_INVOICES:EDIT")},
         QStringLiteral("У данного пользователя нет прав на сохранение расходной накладной")},
        {QStringLiteral("/SAVECASHDOC"), cashBody.toUtf8(), {QStringLiteral("OPER:CASH_INVOICES")}, kRefused},
        {QStringLiteral("/GETCARDSQUERY"), CardsQueryRequestJson(cards).toUtf8(), {QStringLiteral("REF:GOODS")},
         QStringLiteral("Нет доступа для данного рабочего места к справочнику товаров")},
    };
    auto call = [&](const PathCase &c, const QString &user, const QString &password) { return Curl(c.path, c.body, user, password); };
    auto answered = [](const CurlAnswer &a) {
        const QJsonObject o = QJsonDocument::fromJson(a.Body.toUtf8()).object();
        return a.Status == 200 && o.value(QStringLiteral("RESULT")).toString() == QStringLiteral("SUCCESS");
    };

    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.path.toStdString());
        // A new group: nothing, as in the windows.
        Exec(server.get(), "delete from db_policies where id_db_users_groups = :g", {Variant(newGroup)});
        const CurlAnswer refused = call(c, QStringLiteral("kassir"), pw);
        EXPECT_EQ(refused.Status, 403);
        EXPECT_EQ(refused.Body, c.refusal);
        // The keys of the path ticked: the answer, at the next call.
        for (const QString &k : c.keys)
            Tick(k.toLatin1().constData(), true, newGroup);
        const CurlAnswer granted = call(c, QStringLiteral("kassir"), pw);
        EXPECT_TRUE(answered(granted)) << granted.Status << " " << granted.Body.left(300).toStdString();
        // Each of them unticked in turn, the others ticked: refused, so a path that forgets one
        // key of its window (a read path asking the invoice's key without the journal's) is seen
        // (the connection check and the mark state answer whoever may use another path or window).
        if (c.path == QStringLiteral("/TEST") || c.path == QStringLiteral("/GETMARKSTATUS"))
            continue;
        for (const QString &k : c.keys) {
            SCOPED_TRACE("without " + k.toStdString());
            Tick(k.toLatin1().constData(), false, newGroup);
            const CurlAnswer without = call(c, QStringLiteral("kassir"), pw);
            EXPECT_EQ(without.Status, 403) << without.Body.left(300).toStdString();
            Tick(k.toLatin1().constData(), true, newGroup);
        }
    }

    // A group whose rules deny the menus, the cash desk and the incoming invoices.
    const qint64 sklad = Id(server.get(), "insert into db_users_groups (name, admins) values ('Склад', 0) returning id");
    AddProgramUser(server.get(), QStringLiteral("sklad"), pw, sklad);
    for (const char *k : {"OPER", "JOURNAL", "OPER:CASH_INVOICES", "OPER:IN_INVOICES", "OPER:IN_INVOICES:EDIT"})
        Tick(k, false, sklad);
    for (const PathCase &c : paths) {
        if (c.path == QStringLiteral("/GETININVOICELIST") || c.path == QStringLiteral("/GETININVOICE")
            || c.path == QStringLiteral("/SAVEININVOICE") || c.path == QStringLiteral("/SAVECASHDOC")) {
            SCOPED_TRACE("sklad " + c.path.toStdString());
            const QString body = QString(c.body).replace(QStringLiteral("\"ID_DB_USER\":\"%1\"").arg(me), QStringLiteral("\"ID_DB_USER\":\"0\""));
            const CurlAnswer a = Curl(c.path, body.toUtf8(), QStringLiteral("sklad"), pw);
            EXPECT_EQ(a.Status, 403);
            EXPECT_EQ(a.Body, c.refusal);
        }
    }

    // The administrator: every answer. His saves name himself.
    for (const PathCase &c : paths) {
        SCOPED_TRACE("admin " + c.path.toStdString());
        PathCase mine = c;
        mine.body.replace(QStringLiteral("\"ID_DB_USER\":\"%1\"").arg(me).toUtf8(), QStringLiteral("\"ID_DB_USER\":\"%1\"").arg(admin).toUtf8());
        const CurlAnswer a = call(mine, QStringLiteral("admin"), QStringLiteral("a"));
        EXPECT_TRUE(answered(a)) << a.Status << " " << a.Body.left(300).toStdString();
    }
}

TEST_F(retail_HttpServiceRights, AReceiptIsCheckedRowByRowAsTheCashWindowMakesIt)
{
    Seed();
    auto post = [&](const QList<ReceiptRow> &rows) {
        const CurlAnswer a = Curl(QStringLiteral("/SAVECASHDOC"),
                                  QStringLiteral("{\"ID_DB_USER\":\"0\",\"STORAGE\":\"%1\",\"PAYTYPE\":\"1\",\"SUMMARY\":\"0\",\"DataSet\":\"%2\"}")
                                      .arg(storage)
                                      .arg(Receipt(rows))
                                      .toUtf8(),
                                  QStringLiteral("admin"), QStringLiteral("a"));
        EXPECT_EQ(a.Status, 200);
        const QJsonObject o = Json(a.Body);
        return o.value(QStringLiteral("RESULT")).toString() == QStringLiteral("SUCCESS") ? QStringLiteral("SUCCESS")
                                                                                        : o.value(QStringLiteral("RESULT_TEXT")).toString();
    };
    struct Case
    {
        const char *what;
        QList<ReceiptRow> rows;
        QString answer;
    };
    // The refusals of the save itself come after its prefix, those of the request's reading alone.
    const QString save = QStringLiteral("Сохранение чека розницы: ");
    const Case cases[] = {
        {"a denominator past 32 bits", {{goods1, lot1.Row, 1, 4294967295LL, 65}}, BadCashQuantityText()},
        {"a negative denominator", {{goods1, lot1.Row, 1, -1, 65}}, BadCashQuantityText()},
        {"a quantity of -1", {{goods1, lot1.Row, -1, 1, 65}}, save + QStringLiteral("Удалите из чека строки с нулевыми количествами!")},
        {"a negative price", {{goods1, lot1.Row, 1, 1, -65}}, save + QStringLiteral("Удалите из чека строки с отрицательными ценами!")},
        {"goods 2 from the lot of goods 1", {{goods2, lot1.Row, 1, 1, 65}},
         save + QStringLiteral("Товар строки чека (код %1) не совпадает с товаром его карточки (код %2)").arg(goods2).arg(goods1)},
        {"a lot that is none", {{goods1, 987654, 1, 1, 65}}, save + QStringLiteral("Карточка товара строки чека не найдена: 987654")},
        {"a row without a lot", {{goods1, 0, 1, 1, 65}}, QStringLiteral("Удалите из чека строки без карточки товара!")},
        {"a good row beside a bad one", {{goods2, lot2.Row, 1, 1, 16}, {goods1, lot1.Row, 1, 4294967295LL, 65}}, BadCashQuantityText()},
        {"an ordinary row", {{goods1, lot1.Row, 1, 1, 65}}, QStringLiteral("SUCCESS")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(post(c.rows), c.answer);
    }
    // The ordinary receipt alone was stored: one unit of goods 1 from its lot at 65.
    const fb::VarArr rows = uib::UIBQueryValuesDB(QStringLiteral("select count(*), min(r.id_goods), min(r.id_in_invoices_rows), min(r.quantity), "
                                                                 "min(coalesce(r.quantity_dnmr, 1)), min(r.price) from out_invoices_rows r"),
                                                  {}, server.get());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].toInt(), 1);
    EXPECT_EQ(rows[1].toInt64(), goods1);
    EXPECT_EQ(rows[2].toInt64(), lot1.Row);
    EXPECT_EQ(rows[3].toInt64(), 1);
    EXPECT_EQ(rows[4].toInt64(), 1);
    EXPECT_DOUBLE_EQ(rows[5].toDouble(), 65.0);
}

// A remote receipt sells as the cash window sells: from the storage of the user's card (or the
// workstation's), only lots lying in that storage whose receipt is posted, with one of the cash
// desk's payment kinds and a reason of sales. Every refusal is Russian, names the row where a
// row is at fault, and stores nothing.
TEST_F(retail_HttpServiceRights, AReceiptSellsOnlyThePostedLotsOfItsStorage)
{
    Seed();
    LotsSeed s(server.get());
    const qint64 other = s.Org(QStringLiteral("Второй склад"), true);
    const LotsSeed::Lot otherLot = s.NewLot(s.Invoice(other, dt::EncodeDate(2026, 12, 1)), goods1, 5, 1, 65, QStringLiteral("C3"));
    const qint64 draft = s.Invoice(storage, dt::EncodeDate(2026, 12, 1));
    const LotsSeed::Lot draftLot = s.NewLot(draft, goods1, 5, 1, 65, QStringLiteral("D4"));
    Exec(server.get(), "update in_invoices set doc_status = 0 where id = :id", {draft});
    Exec(server.get(), "update in_invoices set doc_status = 1 where id = :id", {inInvoice});
    const qint64 incomingReason = Id(server.get(), "insert into doc_reasons (code, name, invoice_type, is_in, is_out) "
                                                   "values ('21', 'Приход', 0, 1, 0) returning id");

    auto post = [&](const QString &user, const QString &password, const QString &head, qint64 lot) {
        const CurlAnswer a = Curl(QStringLiteral("/SAVECASHDOC"),
                                  QStringLiteral("{\"ID_DB_USER\":\"0\",%1\"SUMMARY\":\"0\",\"DataSet\":\"%2\"}")
                                      .arg(head, Receipt({{goods1, lot, 1, 1, 65}}))
                                      .toUtf8(),
                                  user, password);
        EXPECT_EQ(a.Status, 200);
        const QJsonObject o = Json(a.Body);
        return o.value(QStringLiteral("RESULT")).toString() == QStringLiteral("SUCCESS") ? QStringLiteral("SUCCESS")
                                                                                        : o.value(QStringLiteral("RESULT_TEXT")).toString();
    };
    const QString at = QStringLiteral("\"STORAGE\":\"%1\",\"PAYTYPE\":\"1\",").arg(storage);
    const QString row = QStringLiteral("Строка 1 чека (Парацетамол 500мг №10, партия %1): ");
    struct Case
    {
        const char *what;
        QString head;
        qint64 lot;
        QString answer;
    };
    const Case cases[] = {
        {"another storage named", QStringLiteral("\"STORAGE\":\"%1\",\"PAYTYPE\":\"1\",").arg(other), lot1.Row,
         QStringLiteral("Чек склада «Второй склад» не сохранен: пользователь продает со склада «Основной склад»")},
        {"a storage that is none", QStringLiteral("\"STORAGE\":\"999\",\"PAYTYPE\":\"1\","), lot1.Row,
         QStringLiteral("Чек склада ID=999 не сохранен: пользователь продает со склада «Основной склад»")},
        {"a lot of another storage", at, otherLot.Row, row.arg(otherLot.Row) + QStringLiteral("партия не на складе чека «Основной склад»")},
        {"a lot of a draft receipt", at, draftLot.Row,
         row.arg(draftLot.Row) + QStringLiteral("приходная накладная партии не проведена (черновик)")},
        {"payment kind 99", QStringLiteral("\"STORAGE\":\"%1\",\"PAYTYPE\":\"99\",").arg(storage), lot1.Row,
         QStringLiteral("Неизвестный вид оплаты чека (PAYTYPE): 99")},
        {"an incoming invoice's reason", at + QStringLiteral("\"DOCREASON\":\"%1\",").arg(incomingReason), lot1.Row,
         QStringLiteral("Неверно выбрано основание в накладной!")},
        {"no storage named: the user's", QStringLiteral("\"PAYTYPE\":\"1\","), lot1.Row, QStringLiteral("SUCCESS")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(post(QStringLiteral("admin"), QStringLiteral("a"), c.head, c.lot), c.answer);
    }
    // A quantity of 2^62: its sum cannot be stored.
    const CurlAnswer huge = Curl(QStringLiteral("/SAVECASHDOC"),
                                 QStringLiteral("{\"ID_DB_USER\":\"0\",%1\"SUMMARY\":\"0\",\"DataSet\":\"%2\"}")
                                     .arg(at, Receipt({{goods1, lot1.Row, 4611686018427387904LL, 1, 65}}))
                                     .toUtf8(),
                                 QStringLiteral("admin"), QStringLiteral("a"));
    EXPECT_EQ(Json(huge.Body).value(QStringLiteral("RESULT_TEXT")).toString(),
              row.arg(lot1.Row) + QStringLiteral("количество 4611686018427387904 вне допустимого (сумма строки не умещается в документе)"));
    // A user without a storage in his card, on a workstation that names none, among several
    // storages: the window would not know where it sells.
    Exec(server.get(), "update db_users set id_storage = null where id = :u", {cashier});
    EXPECT_EQ(post(QStringLiteral("Кассир"), cashierPassword, at, lot1.Row), NoStorageText(false));

    const fb::VarArr stored = uib::UIBQueryValuesDB(QStringLiteral("select count(*), min(a.id_storage), min(r.id_in_invoices_rows) "
                                                                   "from out_invoices a join out_invoices_rows r on r.id_out_invoices = a.id"),
                                                    {}, server.get());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].toInt(), 1);
    EXPECT_EQ(stored[1].toInt64(), storage);
    EXPECT_EQ(stored[2].toInt64(), lot1.Row);
}
