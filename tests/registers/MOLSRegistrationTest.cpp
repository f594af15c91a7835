// Goods codes for the report rows (links, the search port, barcodes) and the supplier links.
#include "MOLSFixture.h"

#include "Field.h"
#include "MOLSRegistration.h"

// Tests how report rows get codes from the goods list, through a search callback or by barcode,
// and how suppliers are tied to the service's organisations. Seed writes the goods, the list and
// four report rows, then Open reads them into Report, which the registration calls work through.
// Codes reads the table itself, so the tests compare what was stored and not the copy in Report.
// Seed has to run before Open, and Open again after stat_curr is changed by SQL, because Report
// holds what its query found at that moment.
class registers_MOLSCodes : public registers_MOLS
{
protected:
    qint64 G1 = 0, G2 = 0, P1 = 0;
    qint64 R1 = 0, R2 = 0, R3 = 0, R4 = 0;
    void Seed()
    {
        G1 = Id(QStringLiteral("insert into goods (name) values ('Анальгин') returning id"));
        G2 = Id(QStringLiteral("insert into goods (name) values ('Бинт') returning id"));
        P1 = Producer(QStringLiteral("Завод"));
        Book(501, QStringLiteral("АНАЛЬГИН"), QStringLiteral("4600000000001"));
        Book(502, QStringLiteral("БИНТ"), QStringLiteral("4600000000002"));
        // Shares its barcode with 502 on purpose, so the barcode test can tell which of two list
        // rows wins.
        Book(503, QStringLiteral("БИНТ 2"), QStringLiteral("4600000000002"));
        auto row = [&](const char *name, qint64 g, qint64 p, const char *barcode) {
            const qint64 id = CurrRow(QString::fromUtf8(name), 10, 12);
            Exec(QStringLiteral("update stat_curr set id_goods = :g, id_producers = :p, barcode = :b where id = :id"),
                 {g ? V(g) : N(), p ? V(p) : N(), S(QString::fromLatin1(barcode)), V(id)});
            return id;
        };
        // The name prefixes А1 to А4 fix the order Codes sorts by, so position n in its text
        // belongs to the n-th row here.
        R1 = row("А1 Анальгин", G1, P1, "4600000000001");
        R2 = row("А2 Бинт", G2, P1, "4600000000002");
        R3 = row("А3 Бинт без произв.", G2, 0, "4600000000002");
        R4 = row("А4 без товара", 0, 0, "");
    }
    MemDataSet Report;
    void Open() { dm()->ReadQuery(&Report, MOLSReportSQL()); }
    // A row without a code shows as 0 and keeps its place, so "501,0,0,0" means only the first of
    // four rows is registered.
    QString Codes()
    {
        return Rows(QStringLiteral("select coalesce(id_stat_ext_book, 0) from stat_curr order by name")).join(QLatin1Char(','));
    }
};

TEST_F(registers_MOLSCodes, AnswersOfTheSearchDialogAndRememberedLinks)
{
    Seed();
    Open();
    QList<TMOLSFindCodeRequest> asked;
    // The first answer gives А1 the code 501, the second leaves А2 without one and does not end
    // the run. takeFirst needs a non-empty list, so a further question would run out of answers.
    QList<TMOLSFindCodeAnswer> answers{{1, 501}, {5, 0}};
    auto ask = [&](const TMOLSFindCodeRequest &r) {
        asked << r;
        return answers.takeFirst();
    };
    TMOLSRegisterParams p;
    TMOLSRegisterResult r = MOLSRegisterCodes(dm(), Report, p, ask);
    EXPECT_EQ(asked.size(), 2); // the row without producer and the row without goods are not asked
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].TovName, QStringLiteral("А1 Анальгин"));
    EXPECT_EQ(asked[0].TovarCena, QStringLiteral("12"));
    EXPECT_EQ(r.Registered, 1);
    EXPECT_EQ(Codes(), QStringLiteral("501,0,0,0"));
    // The total of 4 counts all report rows, also the two that were never asked about.
    EXPECT_EQ(AlertTexts(mtInformation), QStringList{QStringLiteral("Процедура окончена\rЗарегистрировано 1 из 4 кодов")});
    // The next gathering's rows register silently from the link, also without the dialog.
    Exec(QStringLiteral("update stat_curr set id_stat_ext_book = null"));
    Open();
    asked.clear();
    p.NoDialog = true;
    // The code 501 comes back although the callback stays unused, because the first run remembered
    // the answer for this goods and producer.
    r = MOLSRegisterCodes(dm(), Report, p, ask);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(r.Registered, 1);
    EXPECT_EQ(Codes(), QStringLiteral("501,0,0,0"));
    // Producer option off: the row without producer is asked too; Cancel ends without summary.
    Ui->Clear();
    Open();
    p.NoDialog = false;
    p.OnlyWithProducers = false;
    // А1 still has 501, so the questions are for А2 and А3. The answer 1 stores 502, then 2
    // cancels at А3, and the code already stored stays.
    answers = {{1, 502}, {2, 0}};
    asked.clear();
    r = MOLSRegisterCodes(dm(), Report, p, ask);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(Codes(), QStringLiteral("501,502,0,0"));
    EXPECT_TRUE(AlertTexts(mtInformation).isEmpty());
}

TEST_F(registers_MOLSCodes, BarcodesTakeTheFirstGoodsListRow)
{
    Seed();
    Open();
    EXPECT_EQ(MOLSRegisterBarcodes(dm(), Report), 3);
    // А2 and А3 both carry the barcode of 502 and 503 and both get 502; А4 has no barcode and
    // stays at 0.
    EXPECT_EQ(Codes(), QStringLiteral("501,502,502,0"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_glossary")).toInt64(), 0);
}

TEST_F(registers_MOLS, FindCodeStemCutsTheFirstWord)
{
    // Longer words lose their last two letters: Анальгин gives Анальг, Глицин gives Глиц. Words of
    // two and four letters stay whole, and leading quotes or signs are dropped before the word is
    // cut out.
    const char *cases[][2] = {{"Анальгин-ультра", "Анальг"}, {"Но-шпа", "Но"}, {"\"Аспирин\" таб.", "Аспир"},
                              {"Бинт", "Бинт"}, {"+Глицин=", "Глиц"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(FindCodeStem(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST_F(registers_MOLS, SupplierLinksMakeTheInnsAgree)
{
    const qint64 withInn = Id(QStringLiteral("insert into orgs (name, inn) values ('С ИНН', '7701') returning id"));
    const qint64 bare = Id(QStringLiteral("insert into orgs (name) values ('Без ИНН') returning id"));
    const qint64 s1 = Id(QStringLiteral("insert into stat_orgs (id_stat, name, inn) values (1, 'Первый', '7701') returning id"));
    // A second service organisation with the same INN; the list below must still show one line for
    // our supplier, with the first of them.
    Id(QStringLiteral("insert into stat_orgs (id_stat, name, inn) values (2, 'Второй', '7701') returning id"));
    const qint64 sBare = Id(QStringLiteral("insert into stat_orgs (id_stat, name) values (3, 'Пустой') returning id"));
    for (const qint64 o : {withInn, bare}) {
        const qint64 row = CurrRow(QStringLiteral("Товар"), 1, 1);
        Exec(QStringLiteral("update stat_curr set id_orgs = :o where id = :id"), {V(o), V(row)});
    }
    auto list = [&] {
        return Rows(MOLSSuppliersSQL() + QStringLiteral(" order by 1"));
    };
    EXPECT_EQ(list(), (QStringList{QStringLiteral("%1|С ИНН|7701|null|%2|Первый|null").arg(withInn).arg(s1),
                                   QStringLiteral("%1|Без ИНН|null|null|null|null|null").arg(bare)}));
    struct Case
    {
        const char *Stat, *Ours;
        // The service's INN wins whenever it is filled, even against a different one of ours. A
        // single space counts as empty, so that case ends in a temporary INN.
        TStatOrgLink Link;
    } cases[] = {{"7701", "", TStatOrgLink::CopyServiceINN}, {"7701", "5000", TStatOrgLink::CopyServiceINN},
                 {"", "5000", TStatOrgLink::CopyOurINN}, {" ", "", TStatOrgLink::TemporaryINN}};
    for (const Case &c : cases)
        EXPECT_EQ(StatOrgLinkCase(QString::fromLatin1(c.Stat), QString::fromLatin1(c.Ours)), c.Link) << c.Stat << "/" << c.Ours;
    EXPECT_EQ(StatOrgLinkCaption(TStatOrgLink::CopyOurINN), QStringLiteral("Перенести ИНН как временный в буфер данных"));
    // Both without INN: our ID as a temporary INN on both sides; the list then shows the link.
    EXPECT_EQ(LinkStatOrg(dm(), bare, QString(), sBare, QString()), QString::number(bare));
    // The third column was null before the call and now holds our own ID as the INN that joins
    // both sides.
    EXPECT_EQ(list()[1], QStringLiteral("%1|Без ИНН|%1|null|%2|Пустой|null").arg(bare).arg(sBare));
    // The service's INN without our ID: the warning, nothing changed.
    EXPECT_EQ(LinkStatOrg(dm(), 0, QString(), s1, QStringLiteral("7701")), QString());
    EXPECT_EQ(AlertTexts(mtWarning), QStringList{QStringLiteral("Не указан ID нашей организации")});
    MemDataSet found;
    // The name part matches without regard to case. Второй has an INN starting with 77 too, so the
    // name alone narrows the result to one; with all three texts empty nothing is filtered.
    FindStatOrgs(dm(), &found, QStringLiteral("перв"), QString(), QStringLiteral("77"));
    EXPECT_EQ(found.RecordCount(), 1);
    FindStatOrgs(dm(), &found, QString(), QString(), QString());
    EXPECT_EQ(found.RecordCount(), 3);
}
