// The lot query of the sale rows over lots made through real documents and the balance
// register: the filter kinds, the columns, the order stamps with analogues and contracts,
// the stop, and the request of another workstation.
#include "GoodsFixture.h"
#include "StockService.h"
#include "LotsSeed.h"

#include "CardsQuery.h"
#include "DataSetLoading.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"


namespace {

// Two storages under a head organisation, a supplier and three goods items with lots:
//  S1: G1 lot A 5 at 12.50 (A also goes 1 into S2 at 12.99), G1 lot B received 2 and sold out,
//      G2 3/2 at 12.00, G3 1 at 30.00; S2: lot A 1.
struct KindsWorld
{
    qint64 head, s1, s2, sup, g1, g2, g3;
    LotsSeed::Lot a, b, g2lot, g3lot;
    // The row of lot A's receipt in S2. It shares the lot (Card) with a.Row but has its own row
    // ID, price and balance, so a search by lot finds both rows.
    qint64 aInS2 = 0;

    explicit KindsWorld(LotsSeed &s, DateTime day)
    {
        // Only the first storage gets the head organisation as its parent. The columns test needs
        // the difference: a value set on the head shows in rows of S1 and stays null in rows of
        // S2.
        head = s.Org(QStringLiteral("Головная"), false);
        s1 = s.Org(QStringLiteral("Склад 1"), true, head);
        s2 = s.Org(QStringLiteral("Склад 2"), true);
        sup = s.Org(QStringLiteral("Поставщик"), false);
        // This item has the fixed number 460123, so the barcode cases can spell it out, alone or
        // as the tail of a 13-digit code.
        g1 = s.Goods(QStringLiteral("Аспирин Кардио"), QStringLiteral("Ацетилсалициловая кислота"), 460123,
                     QStringLiteral("A-100"));
        // The same substance as above but starting with a small letter, so that a search for the
        // whole MNN has to ignore case to find both items.
        g2 = s.Goods(QStringLiteral("Кардиомагнил"), QStringLiteral("ацетилсалициловая кислота"));
        g3 = s.Goods(QStringLiteral("Бинт"));
        const qint64 in1 = s.Invoice(s1, day - 10, sup);
        a = s.NewLot(in1, g1, 5, 1, 12.5, QStringLiteral("AB-123"), QStringLiteral("4601111111111"), 10);
        b = s.NewLot(in1, g1, 2, 1, 12.5, QStringLiteral("ZZ-9"), QStringLiteral("4602222222222"), 10);
        // The quantity is a fraction, 3 over 2: one whole package and a half. The columns test
        // expects it as "1 (1/2)".
        g2lot = s.NewLot(in1, g2, 3, 2, 12.0, QStringLiteral("K-1"), QStringLiteral("4603333333333"), 9);
        g3lot = s.NewLot(in1, g3, 1, 1, 30.0, QStringLiteral("T-1"), QStringLiteral("2999"));
        // The lot's own barcode is 2999, so a search for 0460999 can find this lot only through
        // its GTIN.
        s.Exec(QStringLiteral("update cards set gtin = '0460999' where id = :c"), {g3lot.Card});
        // Two received and two sold leave lot B with a zero balance: it must appear only when all
        // balances are asked for.
        s.Sell(s1, day - 5, b.Row, 2, 1);
        // Lot A moves one package into S2.
        s.Sell(s1, day - 4, a.Row, 1, 1);
        const qint64 in2 = s.Invoice(s2, day - 4, s1);
        // The same card is received again, with another sale price (12.99 against 12.50) and
        // another purchase price (11 against 10). Lot A then has 5 - 1 = 4 left in S1 and 1 in S2.
        aInS2 = s.Receipt(in2, g1, a.Card, 1, 1, 12.99, 11);
        s.Exec(QStringLiteral("insert into goods_join_cash (id_goods, id_goods_join) values (:g, :j)"), {g1, g3});
    }
};

} // namespace

TEST_F(goods, CardsQueryKinds)
{
    // The Russian settings make the comma the decimal separator, as in the "12,50" case; "12.7"
    // shows that a point is taken as well.
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    const KindsWorld w(s, Today());
    dm()->Ini()->SetPrefixBarCodeGoods(QStringLiteral("2"));
    // Called once the documents are entered, since the cases depend on what is left of each lot.
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));

    // BalancesType 0 keeps only lots with something left and 1 takes sold-out ones too; Storage 0
    // means every storage. Rows are listed in the order KindsWorld created them: a, b, g2lot,
    // g3lot, aInS2.
    struct Case
    {
        const char *What;
        int Kind;
        QString Code;
        int BalancesType;
        qint64 Storage;
        QList<qint64> Rows;
    };
    const QString aCard = QString::number(w.a.Card);
    // Some cases say what must not be found. The code 2000000460123 is the prefix 2, zeros as
    // fillers and the number 460123, while 4600000460123 lacks the prefix and finds nothing.
    // Around 12.7 the prices 12.00, 12.50 and 12.99 are found and 30.00 is not. A lot ID followed
    // by SQL gives no rows even with all balances, where a pasted condition would have given them
    // all.
    const QList<Case> cases = {
        {"goods, S1, with balance", ctID_GOODS, QString::number(w.g1), 0, w.s1, {w.a.Row}},
        {"goods, S1, all balances", ctID_GOODS, QString::number(w.g1), 1, w.s1, {w.a.Row, w.b.Row}},
        {"goods, every storage", ctID_GOODS, QString::number(w.g1), 0, 0, {w.a.Row, w.aInS2}},
        {"goods, not a number", ctID_GOODS, QStringLiteral("x1"), 1, 0, {}},
        {"code part", ctCodeGoods, QStringLiteral("A-10"), 0, 0, {w.a.Row, w.aInS2}},
        {"short barcode is also a goods ID", ctBarcode, QStringLiteral("460123"), 0, 0, {w.a.Row, w.aInS2}},
        {"in-house barcode after the prefix", ctBarcode, QStringLiteral("2000000460123"), 0, 0, {w.a.Row, w.aInS2}},
        {"long barcode without the prefix", ctBarcode, QStringLiteral("4600000460123"), 0, 0, {}},
        {"barcode part of a lot", ctBarcode, QStringLiteral("3333"), 0, 0, {w.g2lot.Row}},
        {"barcode part of a GTIN", ctBarcode, QStringLiteral("0460999"), 0, 0, {w.g3lot.Row}},
        {"exact price, comma", ctPrice, QStringLiteral("12,50"), 0, 0, {w.a.Row}},
        {"approximate price", ctPricePartial, QStringLiteral("12.7"), 0, 0, {w.a.Row, w.g2lot.Row, w.aInS2}},
        {"series part", ctSeria, QStringLiteral("B-12"), 0, 0, {w.a.Row, w.aInS2}},
        {"name part, any case", ctNameLike, QStringLiteral("кардио"), 0, w.s1, {w.a.Row, w.g2lot.Row}},
        {"companion goods", ctGoodsJoinCash, QString::number(w.g1), 0, 0, {w.g3lot.Row}},
        {"MNN whole, case-blind", ctMNN, QStringLiteral("АЦЕТИЛСАЛИЦИЛОВАЯ кислота"), 0, w.s1, {w.a.Row, w.g2lot.Row}},
        {"MNN part is not the whole", ctMNN, QStringLiteral("кислота"), 0, 0, {}},
        {"MNN part", ctMNNLike, QStringLiteral("САЛИЦИЛ"), 0, w.s1, {w.a.Row, w.g2lot.Row}},
        {"lot ID", ctID_CARDS, aCard, 0, 0, {w.a.Row, w.aInS2}},
        {"lot ID with SQL after it", ctID_CARDS, aCard + QStringLiteral(" or 1=1"), 1, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        MemDataSet ds;
        TCardsQueryArgs args;
        args.FilterCode = c.Code;
        args.FilterType = c.Kind;
        args.BalancesType = c.BalancesType;
        args.CurrStorage = c.Storage;
        ASSERT_NO_THROW(GetCardsQuery(&ds, args, TCardsQuerySettings::Read(), TCardsQueryWait()));
        EXPECT_EQ(RowIDs(ds), c.Rows);
    }

    // An unknown kind, and an empty value that touches nothing (not even the database).
    MemDataSet ds;
    // A dataset with one marked row stands in for an earlier result. If a refused or empty search
    // closed or refilled it, the check at the end would no longer find the 7.
    ds.GetFieldDefs().Add(QStringLiteral("MARK"), ftInteger);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("MARK"))->SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(messageOf([&] { GetCardsQuery(&ds, QStringLiteral("1"), 11, nullptr, 0, false, 0, 0); }),
              QStringLiteral("Неизвестный тип FilterType (11)"));
    // A login to a database that does not exist: any attachment would fail.
    UserProgram()->SetDatabaseName(path() + QStringLiteral(".missing"));
    // Passes only because an empty value returns before connecting. The next line is the control:
    // the same call with a value does try to connect and fails, so the wrong path is really in
    // force.
    EXPECT_NO_THROW(GetCardsQuery(&ds, QString(), ctID_GOODS, nullptr, 0, false, 0, 0));
    EXPECT_TRUE(ThrowsWithText([&] { GetCardsQuery(&ds, QStringLiteral("1"), ctID_GOODS, nullptr, 0, false, 0, 0); }, QStringLiteral("Error while trying to open file")));
    // The login is shared by the program, so the right path is put back before the test goes on.
    UserProgram()->SetDatabaseName(path());
    // None of the calls above, neither the refused one nor the failed one, may have touched the
    // caller's dataset.
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ColumnValues(ds, QStringLiteral("MARK")), QStringList{QStringLiteral("7")});
}

// A scan reads the in-house barcode prefix anew at every call, though the attachment and its
// statements are kept between calls: a prefix changed in between counts at the next scan, and
// without its own key the older key's value (zeros as fillers) gives it.
TEST_F(goods, CardsQueryReadsTheBarcodePrefixAtEveryCall)
{
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    const KindsWorld w(s, Today());
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    TMyDBIniFile *ini = dm()->Ini();
    const QString common = QStringLiteral("common");
    struct Case
    {
        const char *What;
        const char *Prefix; // nullptr: no row of its own
        const char *Older;  // nullptr: no row
        QString Code;
        QList<qint64> Rows;
    };
    const QList<qint64> g1Lots = {w.a.Row, w.aInS2};
    // The older value "2000000" loses its trailing zeros and works as the prefix 2. An own key
    // that is present but empty still wins, and with no prefix a long code is not read as an
    // in-house one, so that case finds nothing.
    const QList<Case> cases = {
        {"prefix 2", "2", nullptr, QStringLiteral("2000000460123"), g1Lots},
        {"changed to 9: the old one no longer", "9", nullptr, QStringLiteral("2000000460123"), {}},
        {"changed to 9: the new one", "9", nullptr, QStringLiteral("9000000460123"), g1Lots},
        {"older key only", nullptr, "2000000", QStringLiteral("2000000460123"), g1Lots},
        {"empty own key wins over the older", "", "2000000", QStringLiteral("2000000460123"), {}},
        {"no key at all", nullptr, nullptr, QStringLiteral("2000000460123"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Both keys go first, so each case starts with neither and a value from the case before
        // cannot decide the result.
        ini->DeleteKey(common, QStringLiteral("PrefixBarcodeGoods"));
        ini->DeleteKey(common, QStringLiteral("BarCodeInc"));
        // Tests the pointer and not the text: "" is written as an empty value, while nullptr
        // leaves the key missing. The cases need the two kept apart.
        if (c.Prefix)
            ini->WriteString(common, QStringLiteral("PrefixBarcodeGoods"), QString::fromUtf8(c.Prefix));
        if (c.Older)
            ini->WriteString(common, QStringLiteral("BarCodeInc"), QString::fromUtf8(c.Older));
        MemDataSet ds;
        TCardsQueryArgs args;
        args.FilterCode = c.Code;
        args.FilterType = ctBarcode;
        // The settings are read after the keys were written, and nothing reconnects between the
        // cases, so a prefix remembered from an earlier call would show up here as wrong rows.
        ASSERT_NO_THROW(GetCardsQuery(&ds, args, TCardsQuerySettings::Read(), TCardsQueryWait()));
        EXPECT_EQ(RowIDs(ds), c.Rows);
    }
}

TEST_F(goods, CardsQueryColumns)
{
    LotsSeed s(db());
    const KindsWorld w(s, Today());
    // Set on the head organisation only. Rows of S1 get the 2 through their parent, and rows of
    // S2, which has no parent, must show null.
    s.Exec(QStringLiteral("update orgs set first_nacen_type = 2 where id = :h"), {w.head});
    // One box for the item in S1 and, in the next line, one for no particular storage. The row in
    // S1 shows both, the storage's own first: "A1/B2".
    s.Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A1')"), {w.g1, w.s1});
    s.Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, null, 'B2')"), {w.g1});
    // The block belongs to a receipt row and not to the lot, so the row of the same lot in S2
    // stays unblocked.
    s.Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:r, 1)"), {w.a.Row});
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    // The lot's service columns are kept by its trigger.
    const fb::VarArr service = uib::UIBQueryValuesDB(
        QStringLiteral("select sid, id_global, regdt from cards where id = :c"), {w.a.Card}, db());
    EXPECT_GT(service.at(0).toInt64(), 0);
    // For a lot made in this database the global ID equals its own ID.
    EXPECT_EQ(service.at(1).toInt64(), w.a.Card);
    EXPECT_FALSE(service.at(2).isNull());

    MemDataSet ds;
    GetCardsQuery(&ds, QStringLiteral("AB-123"), ctSeria, nullptr, 0, false, 0, 0);
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(w.aInS2)));
    // The S2 row shows its own price and the primary receipt's lot columns.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRICE_OUT"))->AsString(), QStringLiteral("12,99"));
    // 10 is the purchase price of the first receipt; the receipt into S2 was entered with 11. The
    // date below likewise is that of the first invoice, ten days back, and not of the move four
    // days back.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRICE_CARDS"))->AsFloat(), 10.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_ORGS_CARDS"))->AsLargeInt(), w.sup);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DATE_DOC_CARDS"))->AsDateTime(), Today() - 10);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_II_SUP"))->AsLargeInt(),
              ds.FieldByName(QStringLiteral("ID_IN_INVOICES_IIR_SUP"))->AsLargeInt());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Склад 2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_STORAGE_SUP"))->AsString(), QStringLiteral("Склад 1"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("BLOCKISENABLED"))->IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("FIRST_NACEN_TYPE"))->IsNull());

    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(w.a.Row)));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BOX_TEXT"))->AsString(), QStringLiteral("A1/B2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("FIRST_NACEN_TYPE"))->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger(), 1);
    // Five received less the one moved to S2; the movement counts as a sale from S1.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString(), QStringLiteral("4"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BADTYPE"))->AsInteger(), 0);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("THQUANTITY"))->IsNull());

    GetCardsQuery(&ds, QString::number(w.g2), ctID_GOODS, nullptr, 0, false, 0, 0);
    ASSERT_EQ(ds.RecordCount(), 1);
    // 3/2 is split into the whole part 1 and the rest 1/2. Nothing of this lot was sold, so the
    // balance reads the same.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QStringLiteral("1 (1/2)"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString(), QStringLiteral("1 (1/2)"));

    // The nine calculated columns come after the query's.
    const QStringList calc = {"BOX_TYPE_NAME", "PERCENT_IN", "PERCENT", "PERCENT_FIRST", "PERCENT_REGISTRY",
                              "MAXPERCENT", "MAXPERCENT_OPT", "MAXPRICE_OUT", "MAXPRICE_OUT_REG"};
    // ISANALOGUE is the query's last column and the calculated ones start right after it, in the
    // order of the list. A column added at the query's end moves this starting point.
    const int first = ds.FieldByName(QStringLiteral("ISANALOGUE"))->Index() + 1;
    for (int i = 0; i < calc.size(); ++i) {
        SCOPED_TRACE(calc.at(i).toStdString());
        Field *f = ds.FindField(calc.at(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Index(), first + i);
        // Only the first of the nine, the box type's name, is text; the other eight are
        // floating-point numbers.
        EXPECT_EQ(f->DataType(), i == 0 ? ftString : ftFloat);
    }
}

namespace {

// Declared ahead because the table test uses it before its definition. Both unnamed namespaces are
// the same one within a source file, so this and the later definition are one function.
QMap<qint64, int> Stamps(MemDataSet &ds);

// The lot row IDs as the dataset walks them.
QList<qint64> IdsInOrder(DataSet &ds)
{
    // Walks the dataset under whatever index and filter it has at the moment, so a sort order or
    // filter left over from earlier use shows in the list.
    QList<qint64> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return r;
}

// Every field of a result table as text: name, type, size, kind, tag, money, precision, and its
// definition where it has one.
QStringList TableShape(const MemDataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const Field *f = ds.Fields(i);
        // A field without a definition gives a negative index and is printed as "-", which also
        // keeps the index from being used on the definitions.
        const int def = ds.GetFieldDefs().IndexOf(f->FieldName());
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 def %8")
                   .arg(f->FieldName())
                   .arg(int(f->DataType()))
                   .arg(f->Size())
                   .arg(int(f->Kind()))
                   .arg(f->Tag)
                   .arg(f->Currency)
                   .arg(f->Precision)
                   .arg(def < 0 ? QStringLiteral("-")
                                : QStringLiteral("%1:%2:%3").arg(def).arg(int(ds.GetFieldDefs()[def].DataType)).arg(ds.GetFieldDefs()[def].Size));
    }
    return out;
}

} // namespace

// Every search lays out the same result table, into a new dataset or one a search filled before
// and the picker sorted and filtered since; the rows come in the statement's order either way.
TEST_F(goods, CardsQueryLaysOutOneTableForEverySearch)
{
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    const KindsWorld w(s, Today());
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    struct Case
    {
        const char *What;
        int Kind;
        QString Code;
        QList<qint64> Rows;
    };
    // The results have 3, 2, 1, 2 and 3 rows, so the reused dataset both shrinks and grows, and
    // the last case returns to the first search after others have run.
    const QList<Case> cases = {
        {"approximate price", ctPricePartial, QStringLiteral("12.7"), {w.a.Row, w.g2lot.Row, w.aInS2}},
        {"series part", ctSeria, QStringLiteral("B-12"), {w.a.Row, w.aInS2}},
        {"barcode part of a lot", ctBarcode, QStringLiteral("3333"), {w.g2lot.Row}},
        {"goods", ctID_GOODS, QString::number(w.g1), {w.a.Row, w.aInS2}},
        {"approximate price again", ctPricePartial, QStringLiteral("12.7"), {w.a.Row, w.g2lot.Row, w.aInS2}},
    };
    // Taken from the first result and then held against every later one, whether the dataset is
    // new or reused.
    QStringList shape;
    MemDataSet reused;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TCardsQueryArgs args;
        args.FilterCode = c.Code;
        args.FilterType = c.Kind;
        MemDataSet fresh;
        ASSERT_NO_THROW(GetCardsQuery(&fresh, args, TCardsQuerySettings::Read(), TCardsQueryWait()));
        EXPECT_EQ(RowIDs(fresh), c.Rows);
        if (shape.isEmpty())
            shape = TableShape(fresh);
        EXPECT_EQ(TableShape(fresh), shape);
        // False in the first case, when the dataset has no fields to sort by yet. Later it is left
        // sorted by ORDER_FIELD and with a filter that refuses every row: were the filter kept,
        // the next search would look empty, and were the index kept, the rows would come in stamp
        // order and not in the statement's.
        if (reused.Active()) {
            reused.SetIndexFieldNames(QStringLiteral("ORDER_FIELD"));
            reused.OnFilterRecord = [](const DataSet &, const DataRow &) { return false; };
            reused.SetFiltered(true);
        }
        ASSERT_NO_THROW(GetCardsQuery(&reused, args, TCardsQuerySettings::Read(), TCardsQueryWait()));
        EXPECT_EQ(RowIDs(reused), c.Rows);
        EXPECT_EQ(IdsInOrder(reused), IdsInOrder(fresh));
        EXPECT_EQ(TableShape(reused), shape);
        EXPECT_EQ(Stamps(reused), Stamps(fresh));
    }
    // Equal but nearly empty shapes would pass the comparisons above; the full table has more than
    // 200 fields.
    ASSERT_GT(shape.size(), 200);
}

namespace {

// ORDER_FIELD by ID.
QMap<qint64, int> Stamps(MemDataSet &ds)
{
    // Keyed by ID, so a repeated ID would keep only its last stamp. A test that cares about
    // repeated rows has to check the row count as well.
    QMap<qint64, int> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r.insert(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ds.FieldByName(QStringLiteral("ORDER_FIELD"))->AsInteger());
    return r;
}

} // namespace

TEST_F(goods, CardsQueryOrderStamps)
{
    LotsSeed s(db());
    const qint64 st = s.Org(QStringLiteral("Склад"), true);
    const qint64 g1 = s.Goods(QStringLiteral("Бета"));
    const qint64 g2 = s.Goods(QStringLiteral("Альфа"));
    // Two dates only, and the early one is shared by a Beta lot and an Alpha lot, so that the
    // order by date has a tie for the name to settle.
    const qint64 early = s.Invoice(st, Today() - 20), late = s.Invoice(st, Today() - 2);
    // Beta is dearer and older, Alpha cheaper and newer.
    const qint64 b = s.NewLot(early, g1, 1, 1, 50).Row;
    const qint64 a = s.NewLot(late, g2, 1, 1, 20).Row;
    const qint64 a2 = s.NewLot(early, g2, 1, 1, 30).Row;
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));

    struct Case
    {
        int Order;
        QList<qint64> Sorted;
    };
    // 0 name, date; 1 name, price; 2 date, name; 3 price, name.
    const QList<Case> cases = {{0, {a2, a, b}}, {1, {a, a2, b}}, {2, {a2, b, a}}, {3, {a, a2, b}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Order);
        MemDataSet ds;
        TCardsQueryArgs args;
        // The Cyrillic letter occurs in both names, so one search brings all three lots.
        args.FilterCode = QStringLiteral("а");
        args.FilterType = ctNameLike;
        args.Order = c.Order;
        // Default settings and not the stored ones, so the stamps depend on nothing but the order
        // asked for.
        GetCardsQuery(&ds, args, TCardsQuerySettings(), TCardsQueryWait());
        const QMap<qint64, int> stamps = Stamps(ds);
        // Stamps rise in steps of 1000: 1000, 2000, 3000. The gaps leave room to put analogues
        // right behind their parent without renumbering.
        for (int i = 0; i < c.Sorted.size(); ++i)
            EXPECT_EQ(stamps.value(c.Sorted.at(i)), 1000 * (i + 1)) << i;
    }
}

TEST_F(goods, CardsQueryAnaloguesAndFreeChoice)
{
    LotsSeed s(db());
    const qint64 st = s.Org(QStringLiteral("Склад"), true);
    const qint64 main = s.Goods(QStringLiteral("Аспирин"));
    const qint64 other = s.Goods(QStringLiteral("Ацетилсалициловая кислота"));
    const qint64 outside = s.Goods(QStringLiteral("Анальгин"));
    const qint64 cat = Category();
    const qint64 group = Group(QStringLiteral("77"), cat);
    // The two linked items become analogues of each other through the group. The third item stays
    // outside it and must not appear when searching by the first one's ID.
    Link(main, group);
    Link(other, group);
    const qint64 inv = s.Invoice(st, Today() - 3);
    const qint64 m1 = s.NewLot(inv, main, 2, 1, 10).Row;
    const qint64 m2 = s.NewLot(inv, main, 2, 1, 11).Row;
    const qint64 o1 = s.NewLot(inv, other, 2, 1, 12).Row;
    const qint64 o2 = s.NewLot(inv, other, 2, 1, 13).Row;
    // Received and sold out, so this analogue must stay away even when all balances are asked for:
    // that choice widens the goods searched for, not their analogues.
    const qint64 oEmpty = s.NewLot(inv, other, 1, 1, 14).Row;
    s.Sell(st, Today() - 1, oEmpty, 1, 1);
    s.NewLot(inv, outside, 2, 1, 15);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));

    TCardsQuerySettings set;
    // Analogues are looked up within this category, so the settings must name the one the group
    // above was made in.
    set.AnalogueGroupCategory = cat;
    for (int balances : {0, 1}) {
        for (int analogueOrder : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("balances %1, analogue order %2").arg(balances).arg(analogueOrder).toStdString());
            set.AnalogueOrder = analogueOrder;
            MemDataSet ds;
            TCardsQueryArgs args;
            args.FilterCode = QString::number(main);
            args.FilterType = ctID_GOODS;
            args.BalancesType = balances;
            args.Order = 3;
            args.CanFreeChoise = true;
            GetCardsQuery(&ds, args, set, TCardsQueryWait());
            // Analogues only with a balance, each lot once; the free row without an ID.
            ASSERT_EQ(ds.RecordCount(), 5);
            // This st hides the storage ID of the same name from here to the end of the loop body.
            const QMap<qint64, int> st = Stamps(ds);
            ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant::null()));
            EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_GOODS"))->AsString(), QStringLiteral("Аспирин"));
            EXPECT_EQ(ds.FieldByName(QStringLiteral("DNMR_GOODS"))->AsInteger(), 1);
            EXPECT_EQ(ds.FieldByName(QStringLiteral("FOUND_SPEC"))->AsInteger(), 0);
            const int freeStamp = ds.FieldByName(QStringLiteral("ORDER_FIELD"))->AsInteger();
            ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(o1)));
            const qint64 parent = ds.FieldByName(QStringLiteral("ID_PARENT_ANALOGUE"))->AsLargeInt();
            EXPECT_EQ(ds.FieldByName(QStringLiteral("ISANALOGUE"))->AsInteger(), 1);
            // The analogues may hang on either lot of the item, so the checks below work from
            // whichever parent was chosen.
            EXPECT_TRUE(parent == m1 || parent == m2);
            if (analogueOrder != 0) {
                // Right after their parent, in the price order.
                EXPECT_EQ(st.value(o1), st.value(parent) + 1);
                EXPECT_EQ(st.value(o2), st.value(parent) + 2);
            } else {
                // After every ordinary row (the free row included), in the price order.
                const int lastOrdinary = std::max({st.value(m1), st.value(m2), freeStamp});
                // The last ordinary row has 3000, so the analogues get 4000 and 5000, in full
                // steps like ordinary rows.
                EXPECT_EQ(st.value(o1), lastOrdinary + 1000);
                EXPECT_EQ(st.value(o2), lastOrdinary + 2000);
            }
            // By price: the free row (no price) first.
            EXPECT_EQ(freeStamp, 1000);
            EXPECT_EQ(st.value(m1), 2000);
            EXPECT_EQ(st.value(m2), 3000);
        }
    }

    // A name search lists the other goods' lots as analogues of the first row, each lot once.
    set.AnalogueOrder = 1;
    MemDataSet ds;
    TCardsQueryArgs args;
    // All three names begin with this letter, so the lots of the two linked items are found by
    // name and could be added once more as analogues.
    args.FilterCode = QStringLiteral("А");
    args.FilterType = ctNameLike;
    GetCardsQuery(&ds, args, set, TCardsQueryWait());
    QList<qint64> ids = RowIDs(ds);
    EXPECT_EQ(ids.size(), 5); // the two goods with balances and "Анальгин"
    // Sees only equal neighbours, so it counts on RowIDs putting equal IDs next to each other.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_TRUE(ColumnValues(ds, QStringLiteral("ISANALOGUE")).contains(QStringLiteral("1")));
}

TEST_F(goods, CardsQueryContractLotsFirst)
{
    LotsSeed s(db());
    const qint64 st = s.Org(QStringLiteral("Склад"), true);
    const qint64 g = s.Goods(QStringLiteral("Аспирин"), QStringLiteral("Ацетилсалициловая кислота"));
    const qint64 inv = s.Invoice(st, Today() - 3);
    // All three lots are of one item and differ in barcode and price (5, 50 and 40), so only the
    // barcode can link a lot to a contract line.
    const qint64 plain = s.NewLot(inv, g, 1, 1, 5, QString(), QStringLiteral("111")).Row;
    const qint64 covered = s.NewLot(inv, g, 1, 1, 50, QString(), QStringLiteral("222")).Row;
    const qint64 expired = s.NewLot(inv, g, 1, 1, 40, QString(), QStringLiteral("333")).Row;
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    // The live contract began 30 days ago and has no end date; the other one has no start date and
    // ended yesterday, so its line must not count today.
    const qint64 live = s.Id(QStringLiteral("insert into in_orgs_contracts (date_start) values (current_date - 30) returning id"));
    const qint64 gone = s.Id(QStringLiteral("insert into in_orgs_contracts (date_end) values (current_date - 1) returning id"));
    s.Exec(QStringLiteral("insert into in_orgs_spec (id_in_orgs_contracts, id_goods, barcode) values (:c, :g, '222')"), {live, g});
    s.Exec(QStringLiteral("insert into in_orgs_spec (id_in_orgs_contracts, id_goods, barcode) values (:c, :g, '333')"), {gone, g});

    TCardsQuerySettings set;
    set.UseContracts = true;
    MemDataSet ds;
    TCardsQueryArgs args;
    args.FilterCode = QStringLiteral("ацетилсалициловая КИСЛОТА");
    args.FilterType = ctMNN;
    args.Order = 3; // by price: the contract lot is dearest
    GetCardsQuery(&ds, args, set, TCardsQueryWait());
    const QMap<qint64, int> st2 = Stamps(ds);
    // The covered lot comes first although it is the dearest at 50. The others follow by price, 5
    // and then 40, so an expired contract gives no advantage.
    EXPECT_EQ(st2.value(covered), 1000);
    EXPECT_EQ(st2.value(plain), 2000);
    EXPECT_EQ(st2.value(expired), 3000);
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(expired)));
    // With contracts in use a lot without a live one has the flag 0 and not null; null is kept for
    // searches that do not look at contracts.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("FOUND_SPEC"))->AsInteger(), 0);

    // Without contracts the flag stays empty and the price decides.
    GetCardsQuery(&ds, args, TCardsQuerySettings(), TCardsQueryWait());
    // Into the same dataset and with the same arguments: only the settings differ, and the lot at
    // 5 now leads.
    EXPECT_EQ(Stamps(ds).value(plain), 1000);
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(covered)));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("FOUND_SPEC"))->IsNull());
}

TEST_F(goods, CardsQueryRemoteRequestAndAnswer)
{
    TCardsQueryArgs args;
    args.FilterCode = QStringLiteral("4601");
    args.FilterType = ctBarcode;
    args.CurrStorage = 5;
    args.Order = 1;
    // Numbers and flags travel as strings too, and an empty choice is sent as "0" and not left
    // out. The whole text is compared, so the names, their spelling and their order are part of
    // the check.
    EXPECT_EQ(CardsQueryRequestJson(args),
              QStringLiteral("{\"FilterCode\":\"4601\",\"FilterType\":\"2\",\"CurrStorage\":\"5\",\"BalancesType\":\"0\","
                             "\"CanFreeChoise\":\"0\",\"ORDER\":\"1\",\"ResultType\":\"DATASET\"}"));
    // A quote in the search text must be escaped, or it would end the string early and break the
    // request.
    args.FilterCode = QStringLiteral("a\"b");
    EXPECT_TRUE(CardsQueryRequestJson(args).startsWith(QStringLiteral("{\"FilterCode\":\"a\\\"b\",")));

    MemDataSet ds;
    struct Case
    {
        QString Answer;
        QString Error;
    };
    // Three stages of failure: text that is no JSON is quoted in the message, an answer other than
    // SUCCESS gives its code and text, and a success without data names the missing tag.
    const QList<Case> cases = {
        {QStringLiteral("<html>"), QStringLiteral("Ошибка: JSON ответа не распознан: <html>")},
        {QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"нет базы\"}"),
         QStringLiteral("Ошибка запроса к серверу: ERROR: нет базы")},
        {QStringLiteral("{\"RESULT\":\"SUCCESS\"}"), QStringLiteral("Не найден тэг \"DataSet\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Answer.toStdString());
        EXPECT_EQ(messageOf([&] { LoadCardsQueryAnswer(c.Answer, &ds); }), c.Error);
    }

    MemDataSet src;
    src.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    src.GetFieldDefs().Add(QStringLiteral("NAME_GOODS"), ftString, 50);
    src.CreateDataSet();
    src.Append();
    // Too large for 32 bits, so an ID cut short anywhere on the way through the text form would
    // show.
    src.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(9000000000LL);
    src.FieldByName(QStringLiteral("NAME_GOODS"))->SetAsString(QStringLiteral("Аспирин"));
    src.Post();
    // The receiving dataset is given no fields beforehand: it takes both its structure and its row
    // from the answer.
    LoadCardsQueryAnswer(QStringLiteral("{\"RESULT\":\"SUCCESS\",\"DataSet\":\"") + DataSetToBase64(&src) + QStringLiteral("\"}"), &ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 9000000000LL);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_GOODS"))->AsString(), QStringLiteral("Аспирин"));

    // Sending is not available in this program and raises an error, which is why the request text
    // and the reading of an answer are checked separately above, without a server.
    EXPECT_EQ(messageOf([] { HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETCARDSQUERY"), QString(), 10); }),
              QStringLiteral("Функция недоступна в данном проекте."));
}
