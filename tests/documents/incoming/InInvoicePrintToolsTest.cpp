// Automation templates over the database-wide settings and the certifier lookup over the
// certifiers book, on a real database.
#include "InInvoiceFixture.h"
#include "InInvoicePrintTools.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

// Checks two helpers that print forms use, each by a table of inputs with the expected answer.
// DoInvoiceTemplate reads a stored template by name, matches its captions to the additional fields
// loaded by GetAdvInfoTypes and hands each hit to a callback as field ID and value.
// FindCertifierByNumber picks a certifier by the wildcard templates of the asked kind, and
// SetCertifierNames applies such a search to the rows of a data set. The second walk over the rows
// continues from what the first one left in them, so the order of those two calls matters.
class incoming_PrintTools : public InInvoiceTest
{
};

TEST_F(incoming_PrintTools, TemplatesSetFieldsByCaption)
{
    const qint64 transit = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Транзит', 1, 1) returning id");
    const qint64 pay = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Вид оплаты', 0, 1) returning id");
    ArrAdvInfoTypes fields;
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, fields, db());
    // An empty expectation means the callback must not be called. The cases show that captions
    // match in either letter case, that text after // is dropped, that an unknown or empty caption
    // is skipped, and that the value with a blank in its caption is delivered from the quoted form
    // but not from the unquoted one.
    const struct
    {
        const char *stored;
        std::map<qint64, QString> expected;
    } cases[] = {
        {"Доп:Транзит=1 // подсказка", {{transit, "1"}}},
        {"доп:транзит=0;Прочее=5", {{transit, "0"}}},
        {"Доп:Вид оплаты=нал", {}},
        {"\"Доп:Вид оплаты=нал\"", {{pay, "нал"}}},
        {"Доп:Нет такого=1;Доп:=2", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        FDM->Ini()->WriteString(QString::fromLatin1(InInvoiceTemplatesSection), QStringLiteral("T"), QString::fromUtf8(c.stored));
        std::map<qint64, QString> got;
        DoInvoiceTemplate(QStringLiteral("T"), *FDM->Ini(), fields, [&](qint64 id, const QString &v) { got[id] = v; });
        EXPECT_EQ(got, c.expected);
    }
    // Nothing is stored under X, so the call must throw; ADD_FAILURE is reached if it returns
    // normally.
    try {
        DoInvoiceTemplate(QStringLiteral("X"), *FDM->Ini(), fields, [](qint64, const QString &) {});
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Шаблон \"X\" не найден или пуст"));
    }
}

TEST_F(incoming_PrintTools, CertifiersByNumberTemplatesAndTheDefault)
{
    const qint64 any = Id("insert into certifiers (name, certificate_templates, analize_templates) values ('Любой', '*', '') returning id");
    const qint64 ross = Id("insert into certifiers (name, certificate_templates, analize_templates) values "
                           "('Росс', 'ПРОЧЕЕ*; РОСС*АЯ46*', 'ЛАБ-*') returning id");
    // РОСС RU.АЯ46.Д123 fits the second template of ross, and this wins over the bare * of the
    // other certifier. With АЯ47 only the * is left. An empty number gives 0 even though * exists,
    // and Другое gives 0 because no analysis template fits it.
    const struct
    {
        const char *number;
        TCertifierKind kind;
        qint64 expected;
    } cases[] = {
        {"РОСС RU.АЯ46.Д123", ckCertificate, ross},
        {"росс ru.ая46.д1", ckCertificate, ross},
        {"РОСС RU.АЯ47.Д123", ckCertificate, any},
        {"", ckCertificate, 0},
        {"ЛАБ-77", ckAnalize, ross},
        {"Другое", ckAnalize, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FindCertifierByNumber(QString::fromUtf8(c.number), c.kind, db()), c.expected);
    }

    // The walk over rows: a filled field is kept unless clearing is asked, and clearing empties
    // it even when nothing matches.
    MemDataSet rows;
    rows.GetFieldDefs().Add(QStringLiteral("CERTIFICATE"), ftString, 100);
    rows.GetFieldDefs().Add(QStringLiteral("ID_CERTIFIERS"), ftLargeint);
    rows.GetFieldDefs().Add(QStringLiteral("ANALIZE"), ftString, 100);
    rows.GetFieldDefs().Add(QStringLiteral("ID_CERTIFIERS_ANALIZE"), ftLargeint);
    rows.CreateDataSet();
    auto add = [&](const char *cert, qint64 id, const char *an, qint64 anId) {
        rows.Append();
        rows.FieldByName(QStringLiteral("CERTIFICATE"))->SetValue(QString::fromUtf8(cert));
        rows.FieldByName(QStringLiteral("ID_CERTIFIERS"))->SetAsLargeInt(id);
        rows.FieldByName(QStringLiteral("ANALIZE"))->SetValue(QString::fromUtf8(an));
        rows.FieldByName(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetAsLargeInt(anId);
        rows.Post();
    };
    // The first row has a free certificate ID and an analysis ID whose number matches nothing; the
    // second has a filled certificate ID. Each row thus shows a different side of keeping and
    // clearing.
    add("РОСС RU.АЯ46.1", 0, "Другое", 999);
    add("РОСС RU.АЯ46.2", 555, "", 0);
    EXPECT_EQ(SetCertifierNames(rows, true, false, false, db()), 1);
    auto ids = [&](const char *f) {
        std::vector<qint64> v;
        for (rows.First(); !rows.Eof(); rows.Next())
            v.push_back(rows.FieldByName(QString::fromLatin1(f))->AsLargeInt());
        return v;
    };
    EXPECT_EQ(ids("ID_CERTIFIERS"), (std::vector<qint64>{ross, 555}));
    // With the last two flags set as well, 555 gives way to ross and the unmatched 999 becomes 0,
    // yet the answer is 2, one for each certificate found.
    EXPECT_EQ(SetCertifierNames(rows, true, true, true, db()), 2);
    EXPECT_EQ(ids("ID_CERTIFIERS"), (std::vector<qint64>{ross, ross}));
    EXPECT_EQ(ids("ID_CERTIFIERS_ANALIZE"), (std::vector<qint64>{0, 0})) << "cleared though nothing matches";
}
