// Finding elements by name and path on a QDomDocument, and the safe loader: encodings by mark
// and declaration, deep nesting refused, external entities never read.
#include "Codepage.h"
#include "TestDirs.h"
#include "zvXMLUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QDomDocument xmlDoc(const QString &text)
{
    QDomDocument d;
    QString err;
    EXPECT_TRUE(XMLLoadText(d, text, &err)) << err.toStdString();
    return d;
}
} // namespace

TEST(foundation, XMLFindChildAndNextSibling)
{
    const QDomDocument d = xmlDoc(QStringLiteral(
        "<answer><other/><Result n='1'/><x/><RESULT n='2'/><ns:result n='3'/><result n='4'><a/></result></answer>"));
    const QDomElement root = d.documentElement();
    QDomElement e = XMLFindChild(root, QStringLiteral("result"));
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(e.attribute("n"), QStringLiteral("1"));
    // walks every child of that name (prefix or not, any case), then gives null
    QStringList seen;
    for (; !e.isNull(); e = XMLNextSibling(e))
        seen << e.attribute("n");
    EXPECT_EQ(seen, QStringList({"1", "2", "3", "4"}));
    // a prefixed wanted name matches the whole tag name
    EXPECT_EQ(XMLFindChild(root, QStringLiteral("NS:Result")).attribute("n"), QStringLiteral("3"));
    EXPECT_TRUE(XMLNextSibling(root).isNull());
    EXPECT_TRUE(XMLNextSibling(QDomElement()).isNull());
    EXPECT_TRUE(XMLFindChild(QDomElement(), QStringLiteral("a")).isNull());
    EXPECT_TRUE(XMLFindChild(root, QStringLiteral("missing")).isNull());
}

TEST(foundation, XMLFindPathFollowsNames)
{
    const QDomDocument d = xmlDoc(QStringLiteral(
        "<r><result><x/><operation_result><Code>7</Code></operation_result></result><a><b><c>deep</c></b></a></r>"));
    const QDomElement root = d.documentElement();
    struct Case
    {
        const char *path, *seps, *expect;
    } cases[] = {
        {"result;operation_result;code", ";", "7"},
        {"A|B,c", "|,", "deep"},
        {"a;b;c", "", "deep"},   // empty separators mean ";"
        {"", ";", nullptr},
        {"a;missing;c", ";", nullptr},
        {"a;b;c;d", ";", nullptr},
        {" a;b", ";", nullptr},  // names are not trimmed
        {"a;;b", ";", nullptr},  // an empty name finds nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QDomElement e = XMLFindPath(root, QString::fromLatin1(c.path), QString::fromLatin1(c.seps));
        if (c.expect)
            EXPECT_EQ(e.text(), QString::fromLatin1(c.expect));
        else
            EXPECT_TRUE(e.isNull());
    }
    EXPECT_TRUE(XMLFindPath(QDomElement(), QStringLiteral("a")).isNull());
}

TEST(foundation, XMLLoaderEncodingsDepthAndEntities)
{
    const QString cyr = QStringLiteral("Аптека №1");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        XMLEncoding enc;
    } cases[] = {
        {"1251 declared", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>" + Codepage::toAnsi(cyr) + "</a>", XMLEncoding::Auto},
        {"utf-8 mark", "\xEF\xBB\xBF<a>" + cyr.toUtf8() + "</a>", XMLEncoding::Auto},
        {"utf-8 plain", "<?xml version='1.0'?><a>" + cyr.toUtf8() + "</a>", XMLEncoding::Auto},
        {"ansi asked", "<a>" + Codepage::toAnsi(cyr) + "</a>", XMLEncoding::Ansi},
        {"utf-16 mark", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(QStringLiteral("<a>Аптека №1</a>").utf16()), 32),
         XMLEncoding::Auto},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDomDocument d;
        QString err;
        ASSERT_TRUE(XMLLoadBytes(d, c.bytes, c.enc, &err)) << err.toStdString();
        EXPECT_EQ(d.documentElement().text(), cyr);
    }

    // 1,000 levels load, 1,001 are refused before parsing; "/>" and comments do not count
    auto nested = [](int n) { return QString("<a>").repeated(n) + QString("</a>").repeated(n); };
    QDomDocument d;
    QString err;
    EXPECT_TRUE(XMLLoadText(d, nested(XMLMaxDepth), &err)) << err.toStdString();
    EXPECT_FALSE(XMLLoadText(d, nested(XMLMaxDepth + 1), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("вложенность")));
    EXPECT_EQ(XMLNestingDepth(QStringLiteral("<a x='>'><b/><!-- <c> --><![CDATA[<d>]]><e a=\"/\"></e></a>")), 2);
    EXPECT_FALSE(XMLLoadText(d, QStringLiteral("<a><b></a>"), &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Ошибка в тексте XML")));

    // an external entity naming a file is not read
    QTemporaryDir tmp;
    QFile secret(tmp.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    secret.close();
    const QString xxe = QStringLiteral("<?xml version='1.0'?><!DOCTYPE a [<!ENTITY x SYSTEM 'file://%1'>]><a>&x;</a>")
                            .arg(secret.fileName());
    QDomDocument e;
    XMLLoadText(e, xxe, &err);
    EXPECT_FALSE(e.toString().contains(QStringLiteral("TOPSECRET")));
}

// An instruction written without data ("<?t?>") whose target is no name is refused on loading as
// the reader refuses it with data, and so is a character 0; what is loaded reads back from the
// text the DOM writes.
TEST(foundation, XMLLoadRefusesInstructionTargetsNoNameCanBe)
{
    QFile found(vex::test::SourceDir(u"/tests/foundation/data/fuzz/xml/pi_target_not_a_name.xml"));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"the fuzzer's document", found.readAll(), false},
        {"in the prolog", "<?x\xC2\xAB?><a/>", false},
        {"inside an element", "<a><b/><?1a?></a>", false},
        {"after the root", "<a/><?x\xC2\xAB?>", false},
        {"a bare name", "<?go?><a><?x-y.z?></a>", true},
        {"with data", "<?xml version='1.0'?><?xml-stylesheet href='a.xsl'?><a><?go now?></a>", true},
        {"in a comment", "<a><!-- <?x\xC2\xAB?> --></a>", true},
        {"a character 0 in an instruction", QByteArray("<a><?x\0\0?></a>", 14), false},
        {"a character 0 in text", QByteArray("<a>\0</a>", 8), false},
        {"not UTF-8 in text", "<a>\xFF</a>", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDomDocument d;
        QString err;
        EXPECT_EQ(XMLLoadBytes(d, c.bytes, XMLEncoding::Auto, &err), c.loads) << err.toStdString();
        if (!c.loads) {
            EXPECT_TRUE(err.startsWith(QStringLiteral("Ошибка в тексте XML"))) << err.toStdString();
            EXPECT_TRUE(d.documentElement().isNull());
            continue;
        }
        QDomDocument again;
        EXPECT_TRUE(XMLLoadText(again, d.toString(-1), &err)) << err.toStdString();
        EXPECT_EQ(again.toString(-1), d.toString(-1));
    }
}

// A DOCTYPE declaring entities is refused before anything expands: a 995-level document whose
// entities would add 580 more levels, a parameter entity, a plain one; in any encoding, quickly.
TEST(foundation, XMLLoadRefusesEntityDeclarations)
{
    QString deep = QStringLiteral("<!DOCTYPE a [<!ENTITY e0 '<x/>'>");
    for (int i = 1; i <= 580; ++i)
        deep += QStringLiteral("<!ENTITY e%1 '<x>&e%2;</x>'>").arg(i).arg(i - 1);
    deep += QStringLiteral("]>") + QString("<a>").repeated(995) + QStringLiteral("&e580;") + QString("</a>").repeated(995);
    // A "]" the DOCTYPE holds in a comment or a quoted default value ends nothing: the entity
    // after it is still declared.
    const QString tenLevels = QString("<x>").repeated(10) + QString("</x>").repeated(10);
    const auto behind = [&](const QString &bracket) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE a [\n") + bracket
               + QStringLiteral("\n<!ENTITY e \"") + tenLevels + QStringLiteral("\">\n]>\n") + QString("<a>").repeated(995)
               + QStringLiteral("&e;") + QString("</a>").repeated(995);
    };
    const struct
    {
        const char *what;
        QString text;
    } cases[] = {
        {"entities past the depth limit", deep},
        {"one plain entity", QStringLiteral("<?xml version='1.0'?><!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>")},
        {"a parameter entity", QStringLiteral("<!DOCTYPE a [ <!ENTITY % p 'z'> ]><a/>")},
        {"an external one", QStringLiteral("<!DOCTYPE a [\n<!ENTITY x SYSTEM 'file:///etc/passwd'>\n]><a>&x;</a>")},
        {"behind a bracket in a comment", behind(QStringLiteral("<!-- ] -->"))},
        {"behind a bracket in an attribute default", behind(QStringLiteral("<!ATTLIST a t CDATA \"]\">"))},
    };
    const QString refused = QStringLiteral("В XML недопустимы объявления сущностей (DOCTYPE)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer t;
        t.start();
        QDomDocument d;
        QString err;
        EXPECT_FALSE(XMLLoadText(d, c.text, &err));
        EXPECT_EQ(err, refused);
        EXPECT_TRUE(d.documentElement().isNull());
        err.clear();
        EXPECT_FALSE(XMLLoadBytes(d, c.text.toUtf8(), XMLEncoding::Auto, &err));
        EXPECT_EQ(err, refused);
        err.clear();
        // the same document declared in Windows-1251 (its own declaration replaced: a second one
        // would be a fault before the DOCTYPE, told first)
        const QString body = QString(c.text).remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
        EXPECT_FALSE(XMLLoadBytes(d, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + Codepage::toAnsi(body), XMLEncoding::Auto, &err));
        EXPECT_EQ(err, refused);
        EXPECT_LT(t.elapsed(), 1000);
    }
    // A DOCTYPE without entities, and the word in a comment or text, are no declarations.
    QDomDocument d;
    QString err;
    EXPECT_TRUE(XMLLoadText(d, QStringLiteral("<!DOCTYPE a><a>&lt;!ENTITY x 'y'&gt;<!-- <!ENTITY z 'w'> --></a>"), &err))
        << err.toStdString();
    // Brackets in the DOCTYPE's comments and literals never hide the document's depth.
    for (const char *bracket : {"<!-- [ -->", "<!ATTLIST a t CDATA '['>", "<?p [?>"}) {
        SCOPED_TRACE(bracket);
        const QString tooDeep = QStringLiteral("<!DOCTYPE a [") + QString::fromLatin1(bracket) + QStringLiteral("]>")
                                + QString("<a>").repeated(XMLMaxDepth + 1) + QString("</a>").repeated(XMLMaxDepth + 1);
        EXPECT_FALSE(XMLLoadText(d, tooDeep, &err));
        EXPECT_TRUE(err.startsWith(QStringLiteral("Слишком глубокая вложенность"))) << err.toStdString();
    }
}
