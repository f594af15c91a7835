// Receipt notifications: the matching of receipt rows against the conditions, the automatic and
// on-demand prompts around "ЧЕК", and the book's texts, saves and deletes.
#include "RetailFixture.h"
#include "StockService.h"

#include "CashMessages.h"
#include "CashMessagesBook.h"
#include "TestDatabase.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Notifications N1..N6 and goods of every kind of condition.
struct MessagesSeed
{
    // GroupA has code 01 and GroupA1 code 0101, so the second lies under the first by its code.
    qint64 S2 = 0, GroupA = 0, GroupA1 = 0;
    // GInA belongs to group 01, GInA1 to 0101, and GPlain meets none of the conditions. The ids
    // stay 0 until SetUp fills them.
    qint64 GAB = 0, GX = 0, GAsp = 0, GInA = 0, GInA1 = 0, GPlain = 0;
    qint64 N1 = 0, N2 = 0, N3 = 0, N4 = 0, N5 = 0, N6 = 0;
};

} // namespace

// Seeds six notifications and the goods they aim at, then offers Collected to run the matching
// directly, without a receipt. The tests on closing a receipt derive from it and reuse the same
// seed.
class retail_messages : public retail
{
protected:
    void SetUp() override
    {
        retail::SetUp();
        m.S2 = s->Org(u"S2"_s, true);
        const qint64 cat = Id(u"insert into goods_groups_cat (name) values ('Категория') returning id"_s);
        m.GroupA = Id(u"insert into goods_groups (code, name, id_goods_groups_cat) values ('01', 'A', :c) returning id"_s, {cat});
        m.GroupA1 = Id(u"insert into goods_groups (code, name, id_goods_groups_cat) values ('0101', 'A1', :c) returning id"_s, {cat});
        m.GAB = NewGoods(u"Бинт"_s, u"АБ123"_s);
        m.GX = NewGoods(u"Вата"_s, u"XAB9"_s);
        m.GAsp = NewGoods(u"Аспирин Упса"_s, u"Z1"_s);
        m.GInA = NewGoods(u"Йод"_s, u"Z2"_s);
        m.GInA1 = NewGoods(u"Зеленка"_s, u"Z3"_s);
        m.GPlain = NewGoods(u"Пластырь"_s, u"Z4"_s);
        Exec(u"insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :a)"_s, {m.GInA, m.GroupA});
        Exec(u"insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :a)"_s, {m.GInA1, m.GroupA1});
        m.N1 = Message(u"N1"_s, {{cmlCodePrefix, u"аб"_s}});
        m.N2 = Message(u"N2"_s, {{cmlNamePart, u"аспир"_s}});
        m.N3 = Message(u"N3"_s, {{cmlGoodsID, QString::number(m.GX)}});
        // The condition names the subgroup 0101, yet the cases below expect it for goods of the
        // parent group 01 as well as for goods of 0101 itself.
        m.N4 = Message(u"N4"_s, {{cmlGoodsGroup, QString::number(m.GroupA1)}});
        // Both conditions have to hold: for the same goods N5 is absent in St and present in S2.
        m.N5 = Message(u"N5"_s, {{cmlGoodsCode, u"XAB9"_s}, {cmlStorage, QString::number(m.S2)}});
        // Ended yesterday.
        m.N6 = Message(u"N6"_s, {{cmlGoodsID, QString::number(m.GAB)}}, 0, Today() - 1);
    }
    // Saves the notification first because its conditions need the new id; an id of 0 asks for a
    // new record. Dates left at 0 are stored as Null, meaning no limit on that side.
    qint64 Message(const QString &text, const QList<QPair<int, QString>> &links, DateTime start = 0, DateTime end = 0)
    {
        TCashMessageRec r;
        r.MsgText = text;
        r.DateStart = start;
        r.DateEnd = end;
        const qint64 id = SaveCashMessage(0, r);
        for (const auto &[type, code] : links)
            SaveCashMessageLink(0, id, type, code);
        return id;
    }
    // Code and name are read back from the database, so the matching sees the stored values; the
    // column order of the query has to follow the fields of TCashMessagesRow.
    TCashMessagesRow RowOf(qint64 goods)
    {
        const fb::VarArr v = uib::UIBQueryValuesDB(u"select code, name from goods where id = :g"_s, {Variant(goods)}, db());
        return {goods, v.at(0).toString(), v.at(1).toString()};
    }
    // Returns ids in the order received and with repeats, so the expected lists check order and
    // duplicates too.
    QList<qint64> Collected(const QList<qint64> &goods, qint64 storage)
    {
        QList<TCashMessagesRow> rows;
        for (qint64 g : goods)
            rows << RowOf(g);
        QList<qint64> r;
        for (const TCashMessage &e : CollectCashMessages(rows, storage, Today()))
            r << e.id;
        return r;
    }
    MessagesSeed m;
};

TEST_F(retail_messages, ReceiptRowsMatchTheirConditionsInTypeOrder)
{
    struct Case
    {
        const char *What;
        QList<qint64> Goods;
        qint64 Storage;
        QList<qint64> Expected;
    } cases[] = {
        {"code prefix in either case, not further on; the expired goods-ID one left out", {m.GAB}, St, {m.N1}},
        {"a code that holds the prefix only inside", {m.GX}, St, {m.N3}},
        {"goods ID first, then the code, in the storage the condition names", {m.GX}, m.S2, {m.N3, m.N5}},
        {"name part ignores case", {m.GAsp}, St, {m.N2}},
        {"the goods' group with its subgroups", {m.GInA}, St, {m.N4}},
        {"the subgroup itself", {m.GInA1}, St, {m.N4}},
        {"nothing matches", {m.GPlain}, St, {}},
        {"one entry per row", {m.GAB, m.GPlain, m.GAB}, St, {m.N1, m.N1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Collected(c.Goods, c.Storage), c.Expected);
    }
    // The period holds up to its last day.
    Exec(u"update cash_messages set date_end = :d where id = :id"_s, {Variant::fromDateTime(Today()), m.N6});
    // N6 comes before N1 although it was created later: a match by goods id ranks ahead of one by
    // code prefix.
    EXPECT_EQ(Collected({m.GAB}, St), (QList<qint64>{m.N6, m.N1}));
}

TEST_F(retail_messages, DisplayOrderIsTheShowOrderWithEmptyFirst)
{
    auto entry = [](qint64 id, int order, bool empty) {
        TCashMessage e;
        e.id = id;
        e.show_order = order;
        e.show_order_null = empty;
        return e;
    };
    QList<qint64> ids;
    // The empty order goes first, then 1, then both entries with 5 in the order given (1 before
    // 4), so the sort has to be stable.
    for (const TCashMessage &e : CashMessagesInShowOrder({entry(1, 5, false), entry(2, 0, true), entry(3, 1, false), entry(4, 5, false)}))
        ids << e.id;
    EXPECT_EQ(ids, (QList<qint64>{2, 3, 1, 4}));
}

// Adds what closing a receipt needs: a default reason, an autonomous register and a lot of GAB.
// The prompt window is replaced by a callback that records how it was called and returns Answer.
class retail_messages_close : public retail_messages
{
protected:
    void SetUp() override
    {
        retail_messages::SetUp();
        Exec(u"update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
             "matching (id)"_s);
        dm()->Ini()->SetDefaultOsnov(u"Default"_s, QString(), 5);
        desk->Register().SetCheckNotKassa(true);
        SetCashMessagesPrompt([this](const QList<TCashMessage> &entries, bool needModalResult) {
            // Records "flag:count": "1:1" is the automatic prompt with one notification, "0:1" the
            // one asked for by the cashier.
            Prompts << QStringLiteral("%1:%2").arg(needModalResult).arg(entries.size());
            return Answer;
        });
        // A lot of the goods of N1 in the storage.
        s->NewLot(Inv, m.GAB, 5, 1, 20, u"B1"_s);
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        // An old log could already hold the text a test searches for.
        QFile::remove(TCashRegister::CashLogFileName());
    }
    // The prompt callback holds this fixture's address and must not outlive it. The setting is
    // reset before the base TearDown, while dm() can still be used.
    void TearDown() override
    {
        SetCashMessagesPrompt({});
        dm()->Ini()->SetCashMessagesAuto(false);
        retail_messages::TearDown();
    }
    qint64 Saved() { return Value(u"select count(*) from out_invoices"_s).toInt64(); }
    // A log that was not written reads as empty text; the file is in the ANSI code page and is
    // converted first.
    QString CashLog()
    {
        QFile f(TCashRegister::CashLogFileName());
        return f.open(QIODevice::ReadOnly) ? Codepage::fromAnsi(f.readAll()) : QString();
    }
    // Expects exactly one row afterwards, so a receipt that is already open has to be empty. A
    // failed ASSERT here ends this helper but not the test that called it.
    void OpenWith(qint64 goods)
    {
        if (!desk->Receipt().ReceiptOpen())
            desk->ActionNewExecute();
        ASSERT_TRUE(desk->Receipt().ReceiptOpen());
        desk->Rows().SetIDGOODS(goods, false);
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    }
    QStringList Prompts;
    // In the tests 2 stops an automatic close or goes back to the receipt, and 8 closes the
    // receipt from the on-demand prompt.
    int Answer = 1;
};

TEST_F(retail_messages_close, AutomaticPromptStopsTheFirstCloseOnly)
{
    dm()->Ini()->SetCashMessagesAuto(true);
    OpenWith(m.GAB);
    const qint64 before = Saved();
    Answer = 2;
    desk->ActionNewExecute();
    EXPECT_EQ(Prompts, QStringList{u"1:1"_s});
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(CashLog().contains(u"Остановлено по дополнительным сообщениям"_s)) << CashLog().toStdString();

    // The second close saves without asking: the prompt count stays at 1, because the receipt
    // remembers that it was already checked.
    desk->ActionNewExecute();
    EXPECT_EQ(Prompts.size(), 1);
    EXPECT_EQ(Saved(), before + 1);
    EXPECT_TRUE(desk->Receipt().Table().IsEmpty());
    // The mark is cleared with the saved receipt, so the next receipt is checked afresh.
    EXPECT_FALSE(desk->Head().FCAshMessagesAutoChecked);
}

TEST_F(retail_messages_close, OnDemandAlertOrClose)
{
    struct Case
    {
        const char *What;
        qint64 Goods;
        int Answer;
        QStringList Prompts, Hints;
        int SavedDelta;
    } cases[] = {
        {"nothing found: only the alert", m.GPlain, 8, {}, {u"Нет уведомлений по данному набору товаров"_s}, 0},
        {"continue", m.GAB, 2, {u"0:1"_s}, {}, 0},
        {"close the receipt", m.GAB, 8, {u"0:1"_s}, {}, 1},
    };
    s->NewLot(Inv, m.GPlain, 5, 1, 10, u"P1"_s);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The "continue" case leaves its row in the receipt, while OpenWith expects to end with
        // one row, so each case starts from a closed receipt.
        desk->CloseNaklad();
        OpenWith(c.Goods);
        Prompts.clear();
        // Cleared after the row is added, so that prompts and hints come from the action under
        // test.
        ui().Clear();
        Answer = c.Answer;
        const qint64 before = Saved();
        desk->Links().ActionCashMessagesExecute();
        EXPECT_EQ(Prompts, c.Prompts);
        EXPECT_EQ(Hints(), c.Hints);
        EXPECT_EQ(Saved(), before + c.SavedDelta);
    }
}

TEST_F(retail_messages, BookTextsAndSaves)
{
    // Line breaks become the literal text #13#10, which keeps a notification of several lines on
    // one line.
    EXPECT_EQ(CashMessageOneLine(u"Первая\r\nВторая\r\nТретья"_s), u"Первая#13#10Вторая#13#10Третья"_s);
    const qint64 gone = s->Org(u"Склад 9"_s, true);
    // Deleting the storage leaves an id that surely has no record; its text keeps the id and shows
    // "?" for the name.
    Exec(u"delete from orgs where id = :id"_s, {gone});
    struct Case
    {
        int Type;
        QString Code, Name, Text;
    } cases[] = {
        {1, u"АБ123"_s, u"Символьный код товара"_s, u"Бинт"_s},
        {1, u"нет такого"_s, u"Символьный код товара"_s, u"?"_s},
        {2, u"аб"_s, u"Код кодовой группы товаров"_s, u"аб%"_s},
        {3, u"аспир"_s, u"Часть наименования"_s, u"%аспир%"_s},
        {4, QString::number(m.GroupA1), u"Товарная группа"_s, u"Категория : A1"_s},
        {5, QString::number(m.S2), u"Склад /внутр.предприятие"_s, QString::number(m.S2) + u": S2"_s},
        {5, QString::number(gone), u"Склад /внутр.предприятие"_s, QString::number(gone) + u": ?"_s},
        {6, QString::number(m.GX), u"Код (ID) товара"_s, u"Вата"_s},
        {7, u"1"_s, u"7 -?"_s, u"?"_s},
    };
    // The table covers the fallbacks too: an unknown goods code gives "?", and an unknown type 7
    // gives "7 -?" instead of failing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Code.toStdString());
        EXPECT_EQ(CashMessageLinkTypeName(c.Type), c.Name);
        EXPECT_EQ(CashMessageLinkText(c.Type, c.Code), c.Text);
    }
    // Not given: Null; given: kept.
    TCashMessageRec r;
    r.MsgText = u"Текст"_s;
    const qint64 id = SaveCashMessage(0, r);
    const qint64 link = SaveCashMessageLink(0, id, 3, QString());
    EXPECT_EQ(Value(u"select count(*) from cash_messages where id = :id and show_order is null and date_start is null "
                    "and date_end is null"_s, {id}).toInt64(), 1);
    EXPECT_TRUE(Value(u"select code_link from cash_messages_links where id = :id"_s, {link}).isNull());
    // The flag separates a show order of 0 from one not given: with it set, 0 is stored and read
    // back as 0, not as Null.
    r.HasShowOrder = true;
    r.ShowOrder = 0;
    r.DateStart = Today();
    // A non-zero id updates that record and returns the same id.
    EXPECT_EQ(SaveCashMessage(id, r), id);
    const TCashMessageRec back = LoadCashMessage(id);
    EXPECT_TRUE(back.HasShowOrder);
    EXPECT_EQ(back.ShowOrder, 0);
    EXPECT_EQ(back.DateStart, Today());
    EXPECT_EQ(back.DateEnd, 0);

    // A notification goes with its conditions; the log keeps the old row.
    DeleteCashMessage(m.N5);
    const QString file = path();
    desk.reset();
    CloseDM();
    const QString out = testdb::Isql(
        file, u"set list on; select count(*) as links from cash_messages_links where id_cash_messages = %1;"
              "select count(*) as logged from cash_messages_logs where old_id = %1 and new_id is null;"_s.arg(m.N5));
    EXPECT_TRUE(out.contains(QRegularExpression(u"LINKS\\s+0\\b"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"LOGGED\\s+1\\b"_s))) << out.toStdString();
}
