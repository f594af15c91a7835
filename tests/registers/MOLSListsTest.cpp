// The service's lists loaded from files: goods list, suppliers (text, comma text, saved page),
// points of sale, and the small rules of column lookup and text clean-up.
#include "MOLSFixture.h"

#include "Field.h"
#include "MOLSLists.h"
#include "ThrowsWithText.h"


// Each test writes a small list file into the work folder, loads it through one of the Refresh
// functions and compares the counts and the stored rows. Loading the same file twice is the
// recurring check: the second pass must change nothing, and an unmoved sid shows that no row was
// rewritten. Links and ticks set by the user have to outlive a reload. The last test covers the
// column lookup and the character replacement on their own.
class registers_MOLSLists : public registers_MOLS
{
protected:
    QString File(const QString &name, const QByteArray &bytes)
    {
        const QString path = Work.filePath(name);
        // The file object closes and flushes when the function returns, so the loader finds the
        // full contents on disk.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray Goods(const QStringList &rows, bool withPrice = true)
    {
        // Leaving out the price column imitates a list without prices, which the loader must tell
        // apart from a list whose prices are empty.
        QByteArray b = withPrice ? "DrugID;TradeNmR;MnfNm;RegNr;InnR;PckNm;PACK;TotDrugQn;Ean;MaxMnfPrice\r\n"
                                 : "DrugID;TradeNmR;MnfNm;RegNr;InnR;PckNm;PACK;TotDrugQn;Ean\r\n";
        for (const QString &r : rows)
            b += r.toUtf8() + "\r\n";
        // The file starts with the UTF-8 byte order mark, which must not end up in the first
        // column name, or DrugID would not be found.
        return QByteArray("\xEF\xBB\xBF") + b;
    }
    TMOLSLoadCounts LoadGoods(const QString &path)
    {
        // Counts start fresh for every load, so a test sees the figures of that file alone.
        TMOLSLoadCounts c;
        EXPECT_TRUE(RefreshSprBuffer(dm(), path, nullptr, c));
        return c;
    }
};

TEST_F(registers_MOLSLists, GoodsListAddsChangesSkipsAndCleans)
{
    // Only the first two rows have a usable code; 0, an empty code and "abc" are skipped without
    // stopping the load.
    const QStringList base{"101;Анальгин®;Завод;ЛП-1;Метамизол;Упак;10 шт;10;4600000000001;12,50",
                           "102;Бинт;Фабрика;ЛП-2;-;Упак;1 шт;1;4600000000002;3",
                           "0;Ноль;;;;;;;;", ";Пусто;;;;;;;;", "abc;Текст;;;;;;;;"};
    TMOLSLoadCounts c = LoadGoods(File(QStringLiteral("g1.csv"), Goods(base)));
    EXPECT_EQ(c.Added, 2);
    EXPECT_EQ(c.Skipped, 3);
    // The ® sign is stored as #, the price 12,50 is read with a decimal comma, and place_cap comes
    // from the TotDrugQn column.
    EXPECT_EQ(Rows(QStringLiteral("select id, id_ext, name, price, place_cap, barcode from stat_ext_book order by id")),
              (QStringList{QStringLiteral("101|101|Анальгин#|12,5|10|4600000000001"),
                           QStringLiteral("102|102|Бинт|3|1|4600000000002")}));
    // The same file again: nothing written.
    const Variant sid = Value(QStringLiteral("select max(sid) from stat_ext_book"));
    c = LoadGoods(File(QStringLiteral("g2.csv"), Goods(base)));
    EXPECT_EQ(c.Added + c.Changed + c.Deleted, 0);
    // The counts alone could hide a needless update; the highest sid would have grown with it.
    EXPECT_EQ(Value(QStringLiteral("select max(sid) from stat_ext_book")).toInt64(), sid.toInt64());
    // Without prices: prices stay; a changed name rewrites the row.
    c = LoadGoods(File(QStringLiteral("g3.csv"), Goods({"101;Анальгин Н;Завод;ЛП-1;Метамизол;Упак;10 шт;10;4600000000001",
                                                        "102;Бинт;Фабрика;ЛП-2;-;Упак;1 шт;1;4600000000002"},
                                                       false)));
    // Only the renamed row counts as changed. The missing price column is no difference for row
    // 102, and row 101 keeps 12,5 through its rewrite.
    EXPECT_EQ(c.Changed, 1);
    EXPECT_EQ(Rows(QStringLiteral("select name, price from stat_ext_book where id = 101")),
              QStringList{QStringLiteral("Анальгин Н|12,5")});
}

TEST_F(registers_MOLSLists, GoodsMissingFromTheFileAreDeletedWithTheirLinks)
{
    LoadGoods(File(QStringLiteral("g1.csv"), Goods({"101;А;З;Р;М;У;П;1;1;1", "102;Б;З;Р;М;У;П;1;2;1"})));
    const qint64 goods = Id(QStringLiteral("insert into goods (name) values ('Товар') returning id"));
    const qint64 producer = Producer(QStringLiteral("Завод"));
    // Code 102 is now used in two places, by this glossary link and by the report row below, and
    // its deletion has to deal with both.
    Exec(QStringLiteral("insert into stat_glossary (id_goods, id_producers, id_stat_ext_book) values (:g, :p, 102)"),
         {V(goods), V(producer)});
    const qint64 row = CurrRow(QStringLiteral("Товар"), 1, 1, V(102));
    const TMOLSLoadCounts c = LoadGoods(File(QStringLiteral("g2.csv"), Goods({"101;А;З;Р;М;У;П;1;1;1"})));
    EXPECT_EQ(c.Deleted, 1);
    // The test lets go of its own connections first, because isql then reads the database from
    // outside and shows what was really committed.
    ResetDM();
    CloseAll();
    // The letter prefixes make each figure findable in the isql output, and coalesce turns the
    // null link into text that can be searched for.
    const QString out = testdb::Isql(path(), QStringLiteral("select 'B=' || count(*) from stat_ext_book; select 'G=' || count(*) "
                                                            "from stat_glossary; select 'R=' || coalesce(id_stat_ext_book, 'null') "
                                                            "from stat_curr where id = %1;\n")
                                                 .arg(row));
    EXPECT_TRUE(out.contains(QStringLiteral("B=1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("G=0"))) << out.toStdString();
    // The glossary link goes together with the goods, but the report row itself stays and only
    // loses its code.
    EXPECT_TRUE(out.contains(QStringLiteral("R=null"))) << out.toStdString();
}

TEST_F(registers_MOLSLists, GoodsCodeBeyond32BitsEndsTheLoad)
{
    TMOLSLoadCounts c;
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. Unlike a zero or a text
    // code it is not skipped: cut down it would become 0, so the load ends with an error.
    EXPECT_TRUE(ThrowsWithText([&] { RefreshSprBuffer(dm(), File(QStringLiteral("g.csv"), Goods({"4294967296;А;З;Р;М;У;П;1;1;1"})), nullptr, c); }, QStringLiteral("Значение 4294967296 вне допустимого диапазона")));
    // Nothing is left in the table after the failed load.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_ext_book")).toInt64(), 0);
}

TEST_F(registers_MOLSLists, SupplierFilesOfEveryKindLoadOnceAndOnlyOnce)
{
    // The saved page has its own column order: number, code, INN, name, address. The third row
    // ends after the INN and must not be loaded, which is why two suppliers are expected and not
    // three.
    const QByteArray page = "<html><body><table><tbody>"
                            "<tr><td class=a>1</td><td><nobr>501</nobr></td><td><nobr>7701</nobr></td><td><nobr>ООО Альфа</nobr>"
                            "</td><td><nobr>Москва</nobr></td></tr>"
                            "<tr><td class=a>2</td><td><nobr>502</nobr></td><td><nobr>7702</nobr></td><td><nobr>ООО Бета</nobr>"
                            "</td><td><nobr>Тверь</nobr></td></tr>"
                            "<tr><td class=a>3</td><td><nobr>503</nobr></td><td><nobr>7703</nobr></td></tr>"
                            "</tbody></table></body></html>";
    // All three files carry the same two suppliers, so one expected result serves for each. They
    // differ in separator, column names, column order and the letter case of the extension.
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"vendors.xls", "vendorid,vendornm,vendoraddress,vendorinn\r\n501,ООО Альфа,Москва,7701\r\n502,ООО Бета,Тверь,7702\r\n"},
        {"vendors.htm", page},
        {"vendors.XLS", "vendor_id;Наименование;Адрес;ИНН\r\n501;ООО Альфа;Москва;7701\r\n502;ООО Бета;Тверь;7702\r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        // The table is emptied for each kind of file; otherwise the second one would find its
        // suppliers already there and add none.
        Exec(QStringLiteral("delete from stat_orgs"));
        const QString path = File(QString::fromLatin1(k.Name), QByteArray("\xEF\xBB\xBF") + k.Bytes);
        TMOLSLoadCounts c;
        ASSERT_TRUE(RefreshOrgsBuffer(dm(), path, nullptr, c));
        EXPECT_EQ(c.Added, 2);
        EXPECT_EQ(Rows(QStringLiteral("select id_stat, name, address, inn from stat_orgs order by id_stat")),
                  (QStringList{QStringLiteral("501|ООО Альфа|Москва|7701"), QStringLiteral("502|ООО Бета|Тверь|7702")}));
        // The same counts object is passed again, so the zero below also requires that a load sets
        // its counts afresh instead of adding to the 2 from before.
        ASSERT_TRUE(RefreshOrgsBuffer(dm(), path, nullptr, c));
        EXPECT_EQ(c.Added + c.Changed, 0);
    }
}

TEST_F(registers_MOLSLists, PointsLoadTwiceWriteOnceAndKeepTheirLinks)
{
    const QString path = File(QStringLiteral("points.csv"), "org_id;orgnm;orgaddress;orginn\r\n77;Аптека;Адрес;7701\r\n");
    const qint64 storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"));
    TMOLSLoadCounts c;
    ASSERT_TRUE(RefreshStoragesBuffer(dm(), path, nullptr, c));
    const qint64 point = Value(QStringLiteral("select id from stat_storages where id_stat = 77")).toInt64();
    // The link and the tick are the user's own settings and not part of the file, so a reload has
    // to leave them alone.
    LinkStatStorage(dm(), point, storage);
    ToggleStatStorage(dm(), point);
    // The sid is read after linking and ticking, since both write to the row; from here on only
    // the reload could move it.
    const Variant sid = Value(QStringLiteral("select sid from stat_storages where id = :id"), {V(point)});
    ASSERT_TRUE(RefreshStoragesBuffer(dm(), path, nullptr, c));
    EXPECT_EQ(c.Added + c.Changed, 0);
    EXPECT_EQ(Value(QStringLiteral("select sid from stat_storages where id = :id"), {V(point)}).toInt64(), sid.toInt64());
    EXPECT_EQ(Rows(QStringLiteral("select ischecked, id_orgs from stat_storages")),
              QStringList{QStringLiteral("1|%1").arg(storage)});
    // Two toggles lead from 1 through 0 back to 1, which shows that the tick is reversed and not
    // just set.
    ToggleStatStorage(dm(), point);
    ToggleStatStorage(dm(), point);
    EXPECT_EQ(Value(QStringLiteral("select ischecked from stat_storages")).toInt64(), 1);
    // A point added by hand takes the storage's own data and its own ID as the service code.
    const qint64 other = Id(QStringLiteral("insert into orgs (name, address, inn, is_storage) values ('Склад 2', 'Улица', '5000', 1) "
                                           "returning id"));
    const qint64 added = AddStatStorage(dm(), other);
    // The difference id_stat - id must be 0, which proves the codes equal without knowing the
    // generated number. A point added this way starts unticked.
    EXPECT_EQ(Rows(QStringLiteral("select name, address, inn, id_stat - id, ischecked from stat_storages where id = :id"), {V(added)}),
              QStringList{QStringLiteral("Склад 2|Улица|5000|0|0")});
}

TEST_F(registers_MOLSLists, ColumnLookupAndTextCleanUp)
{
    // The column names carry quotes and non-breaking spaces, as a file heading may, and the lookup
    // has to see past both and past letter case.
    MemDataSet t;
    for (const QString &n : {QStringLiteral("\"DrugNm\""), QString(QChar(0x00A0)) + QStringLiteral("ean") + QChar(0x00A0),
                             QStringLiteral("quantity")})
        t.CreateField(n, ftString, 10);
    t.CreateDataSet();
    // Index is the expected column, or -1 when no candidate fits. With "quantity" before "drugnm"
    // the answer is 2 although drugnm is column 0: the order of the candidates decides, not that
    // of the columns.
    struct Case
    {
        QStringList Candidates;
        int Index;
    } cases[] = {{{"tradenmr", "drugnm"}, 0}, {{"EAN"}, 1}, {{"TotDrugQn", "quantity"}, 2}, {{"quantity", "drugnm"}, 2}, {{"x"}, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Candidates.join(QLatin1Char(',')).toStdString());
        Field *f = FindFieldByNames(t, c.Candidates);
        // The field is turned into its position by comparing pointers, so a null result matches no
        // column and leaves -1.
        int index = -1;
        for (int i = 0; i < t.FieldCount(); ++i)
            if (t.Fields(i) == f)
                index = i;
        EXPECT_EQ(index, c.Index);
    }
    // Each special character is replaced by its own #, so three in a row give three and the text
    // keeps its length.
    EXPECT_EQ(ReplaceSpecialChars(QStringLiteral("А") + QChar(0x00AE) + QChar(0x0099) + QChar(0x0096) + QStringLiteral("Б")),
              QStringLiteral("А###Б"));
}
