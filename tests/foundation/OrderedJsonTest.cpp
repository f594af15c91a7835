// The ordered JSON tree: pairs keep their order and duplicates, numbers keep their text, the
// parser refuses what is no JSON (checked against QJsonDocument) and deep nesting, and the
// writer's text reads back as the same tree.
#include "OrderedJson.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ojson;

TEST(foundation, OrderedJsonKeepsOrderDuplicatesAndNumberText)
{
    const QByteArray text = R"({"z":1,"a":"x","z":1.50,"m":[true,false,null,{"k":-0.5e3}]})";
    QString err;
    auto n = Parse(text, &err);
    ASSERT_TRUE(n) << err.toStdString();
    ASSERT_EQ(n->kind, Kind::Object);
    ASSERT_EQ(n->items.size(), 4u);
    QStringList names;
    for (const auto &p : n->items)
        names << p->name()->text;
    EXPECT_EQ(names, QStringList({"z", "a", "z", "m"}));
    EXPECT_EQ(n->items[2]->value()->text, QStringLiteral("1.50"));
    EXPECT_EQ(FindPair(*n, "z")->value()->text, QStringLiteral("1"));
    // the writer gives back the text exactly, duplicates and number texts included
    EXPECT_EQ(ToJson(*n), QString::fromUtf8(text));

    auto removed = RemovePair(*n, "z");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value()->text, QStringLiteral("1"));
    EXPECT_EQ(n->items.size(), 3u);
    EXPECT_FALSE(RemovePair(*n, "missing"));
    EXPECT_EQ(n->items.size(), 3u);
}

TEST(foundation, OrderedJsonStringsEscapesAndUnicode)
{
    struct Case
    {
        QByteArray json;
        QString value;
    } cases[] = {
        {R"("a\"b\\c\/d")", QStringLiteral("a\"b\\c/d")},
        {R"("\b\f\n\r\t")", QStringLiteral("\b\f\n\r\t")},
        {R"("\u0416\u00e9")", QStringLiteral("Жé")},
        {R"("\ud83d\ude00")", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"", QStringLiteral("Привет")},
        {R"("")", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        auto n = Parse(c.json);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->kind, Kind::String);
        EXPECT_EQ(n->text, c.value);
        // what we write QJsonDocument reads as the same text
        const QString written = ToJson(*n);
        const QJsonDocument d = QJsonDocument::fromJson(("[" + written + "]").toUtf8());
        ASSERT_TRUE(d.isArray());
        EXPECT_EQ(d.array().at(0).toString(), c.value);
    }
    // a control character of its own is escaped as \u00XX
    EXPECT_EQ(ToJson(*MakeString(QString(QChar(1)))), QStringLiteral("\"\\u0001\""));
}

TEST(foundation, OrderedJsonRefusesWhatIsNoJson)
{
    const QByteArray bad[] = {"", " ", "{", "[1,]", "{\"a\"1}", "{\"a\":1,}", "01", "1.", "-", ".5", "1e", "tru", "nul",
                              "\"abc", "\"a\nb\"", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00x\"", "[1] 2",
                              "{'a':1}", "abc", "[1}", "+1"};
    for (const QByteArray &b : bad) {
        SCOPED_TRACE(b.toStdString());
        QString err;
        EXPECT_FALSE(Parse(b, &err));
        EXPECT_FALSE(err.isEmpty());
    }
    const QByteArray good[] = {"0", "-0", "1e5", "-1.25E-3", "true", " null ", "[]", "{}", "[[[]]]", "\"\\/\""};
    for (const QByteArray &g : good) {
        SCOPED_TRACE(g.toStdString());
        auto n = Parse(g);
        ASSERT_TRUE(n);
        // the same value as QJsonDocument reads
        QJsonParseError qerr;
        const QJsonDocument d = QJsonDocument::fromJson("[" + g + "]", &qerr);
        ASSERT_EQ(qerr.error, QJsonParseError::NoError);
        EXPECT_EQ(QJsonDocument::fromJson(("[" + ToJson(*n) + "]").toUtf8()), d);
    }

    // nesting: 1,000 levels are read, one more is refused without touching the stack's limits
    const int max = MaxDepth;
    EXPECT_TRUE(Parse(QByteArray(max, '[') + QByteArray(max, ']')));
    QString err;
    EXPECT_FALSE(Parse(QByteArray(max + 1, '[') + QByteArray(max + 1, ']'), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("вложенность")));
    QByteArray objects;
    for (int i = 0; i <= max; ++i)
        objects += "{\"a\":";
    EXPECT_FALSE(Parse(objects + "1" + QByteArray(max + 1, '}')));
}

TEST(foundation, OrderedJsonParseObjectIntoCountsBytes)
{
    Node o(Kind::Object);
    // Cyrillic takes two bytes a letter: the position after the object counts bytes
    const QByteArray data = QStringLiteral("xxxx {\"имя\":\"Иван\"} tail").toUtf8();
    const int end = ParseObjectInto(o, data, 4, data.size());
    EXPECT_EQ(end, data.indexOf('}') + 1);
    ASSERT_EQ(o.items.size(), 1u);
    EXPECT_EQ(o.items[0]->name()->text, QStringLiteral("имя"));
    EXPECT_EQ(o.items[0]->value()->text, QStringLiteral("Иван"));

    // a failure leaves the object as it was; bad positions give -1
    EXPECT_EQ(ParseObjectInto(o, data, 0, data.size()), 0);
    EXPECT_EQ(ParseObjectInto(o, "{\"b\":1,", 0, 7), 0);
    EXPECT_EQ(ParseObjectInto(o, data, -1, data.size()), -1);
    EXPECT_EQ(ParseObjectInto(o, data, data.size(), data.size()), -1);
    EXPECT_EQ(ParseObjectInto(o, QByteArray(), 0, 0), -1);
    EXPECT_EQ(o.items.size(), 1u);
    // count cuts the text: the object must end inside it
    EXPECT_EQ(ParseObjectInto(o, "{\"b\":12}", 0, 6), 0);
    EXPECT_EQ(ParseObjectInto(o, "{\"b\":12}", 0, 8), 8);
    EXPECT_EQ(ToJson(o), QStringLiteral("{\"имя\":\"Иван\",\"b\":12}"));
}

TEST(foundation, OrderedJsonMadeValuesAndCopies)
{
    EXPECT_EQ(MakeNumber(1.5)->text, QStringLiteral("1.5"));
    EXPECT_EQ(MakeNumber(0.1)->text, QStringLiteral("0.1"));
    EXPECT_EQ(MakeNumber(qint64(-42))->text, QStringLiteral("-42"));
    EXPECT_EQ(MakeNumber(1e300)->text, QStringLiteral("1e+300"));
    EXPECT_TRUE(Parse(MakeNumber(1e300)->text.toUtf8()));

    Node obj(Kind::Object);
    obj.items.push_back(MakePair(MakeString("a"), nullptr));
    obj.items.push_back(MakePair(nullptr, MakeBool(true)));
    EXPECT_EQ(ToJson(obj), QStringLiteral("{\"a\":null,\"\":true}"));
    EXPECT_EQ(ValueText(obj), ToJson(obj));
    EXPECT_EQ(ValueText(*MakeString("x\"y")), QStringLiteral("x\"y"));
    auto copy = Clone(obj);
    obj.items.clear();
    EXPECT_EQ(ToJson(*copy), QStringLiteral("{\"a\":null,\"\":true}"));
}
