/*
 * Gives the counting tests an opened, empty sheet and helpers that write rows and marks with SQL,
 * read stored quantities back as text and collect what the UI port recorded. row() and mark()
 * write to the database alone, so a test calls open(), or refreshes the row, before it looks at
 * the sheet's tables. counted() and part() query the database again and show what was really
 * stored, whatever the loaded tables hold. The sheet is built on dm, so it is released before dm,
 * both at tear-down and in isql().
 */
#pragma once
// An empty inventory sheet of storage S opened in a sheet model, with the database settings of
// the counting: lot-barcode prefix "2", weight prefix "22" with goods codes of 5 digits. Rows
// and marks are written straight into the tables, so each test shows the state it counts on.
#include "InventoryFixture.h"
#include "InventorySheet.h"

#include <QProcess>

class CountingTest : public InventoryTest
{
protected:
    std::unique_ptr<TInventorySheet> sheet;
    qint64 sheetId = 0;

    void SetUp() override
    {
        InventoryTest::SetUp();
        dm->Ini()->SetPrefixBarCodeGoods(QStringLiteral("2"));
        dm->Ini()->SetFloatBarcodePredicate(QStringLiteral("22"));
        dm->Ini()->SetFloatBarcodeLength(5);
        sheet = std::make_unique<TInventorySheet>(dm.get());
        InventoryParams p;
        p.IDStorage = S;
        p.CreateEmpty = true;
        sheetId = sheet->Create(p);
    }
    void TearDown() override
    {
        // After isql() the pointer is already null and this reset does nothing.
        sheet.reset();
        InventoryTest::TearDown();
    }

    // A row of the sheet: book num/den, counted (Null when countedNum < 0), sale price.
    qint64 row(qint64 bookNum, int bookDen, qint64 countedNum, int countedDen, double price, const QString &barcode = QString(),
               qint64 cards = 0, qint64 goods = 0)
    {
        // A countedNum of 0 is a count of zero; only a negative one leaves the row uncounted, with
        // Null in both columns. goods 0 stands for G1. price_in is half the price, so supplier
        // sums come out as half the sale sums.
        return id(QStringLiteral("insert into inventories_rows (id_inventories, id_goods, name, barcode, id_cards, balance, balance_dnmr, "
                                 "balance_real, balance_real_dnmr, price, price_in) values (:s, :g, 'Строка', :b, :c, :n, :d, :rn, :rd, :p, :pi) "
                                 "returning id"),
                  {Variant(sheetId), Variant(goods ? goods : G1), barcode.isEmpty() ? Variant::null() : Variant(barcode),
                   cards ? Variant(cards) : Variant::null(), Variant(bookNum), Variant(bookDen),
                   countedNum < 0 ? Variant::null() : Variant(countedNum), countedNum < 0 ? Variant::null() : Variant(countedDen),
                   Variant(price), Variant(price / 2)});
    }
    // Takes the booked part, then the counted one: 1, 1, 1, 3 means booked 1/1 and counted 1/3.
    // The row's own balance_real is not touched.
    qint64 mark(qint64 rowId, const QString &sgtin, qint64 partNum, int partDen, qint64 realNum = -1, int realDen = 1,
                const QString &barcode = QString(), const QString &box = QString())
    {
        return id(QStringLiteral("insert into inventories_marks (id_inventories_rows, sgtin, barcode, boxnumber, balance_part, "
                                 "balance_part_dnmr, balance_real_part, balance_real_part_dnmr) values (:r, :s, :b, :x, :n, :d, :rn, :rd) "
                                 "returning id"),
                  {Variant(rowId), sgtin.isEmpty() ? Variant::null() : Variant(sgtin), barcode.isEmpty() ? Variant::null() : Variant(barcode),
                   box.isEmpty() ? Variant::null() : Variant(box), Variant(partNum), Variant(partDen),
                   realNum < 0 ? Variant::null() : Variant(realNum), realNum < 0 ? Variant::null() : Variant(realDen)});
    }
    void open() { ASSERT_TRUE(sheet->Load(sheetId)); }
    // "n/d" of a stored pair, "null" for a Null numerator.
    QString pair(const QString &table, const QString &num, const QString &den, qint64 rowId)
    {
        // Table and column names cannot be SQL parameters, so they are joined into the text; the
        // id is bound.
        const fb::VarArr v = uib::UIBQueryValuesDB(QStringLiteral("select ") + num + QStringLiteral(", ") + den +
                                                       QStringLiteral(" from ") + table + QStringLiteral(" where id = :id"),
                                                   {Variant(rowId)}, db());
        if (v.empty())
            return QStringLiteral("gone");
        if (v[0].isNullOrEmpty())
            return QStringLiteral("null");
        // The fraction is shown as stored, without reducing it: 2/2 would not equal an expected
        // "1/1".
        return QString::number(v[0].toInt64()) + QLatin1Char('/') + (v[1].isNullOrEmpty() ? QStringLiteral("1") : QString::number(v[1].toInt64()));
    }
    QString counted(qint64 rowId) { return pair(QStringLiteral("inventories_rows"), QStringLiteral("balance_real"), QStringLiteral("balance_real_dnmr"), rowId); }
    QString part(qint64 markId)
    {
        return pair(QStringLiteral("inventories_marks"), QStringLiteral("balance_real_part"), QStringLiteral("balance_real_part_dnmr"), markId);
    }
    // Hints come first and messages after them, so the order of the list is not the order in time;
    // tests look texts up with contains().
    QStringList alerts()
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        for (const UiRecord &r : port->Records(UiRecord::Message))
            out << r.Text;
        return out;
    }
    int beeps() { return int(port->Records(UiRecord::Beep).size()); }
    qint64 rowsCount() { return value(QStringLiteral("select count(*) from inventories_rows where id_inventories = :s"), {Variant(sheetId)}).toInt64(); }
    // Output of a statement run by isql-fb once every attachment of the test is closed.
    QString isql(const QByteArray &sql)
    {
        // dm and sheet are null from here on, so a test calls this as its last step.
        sheet.reset();
        dm.reset();
        CloseAll();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), path()});
        // List mode prints a name and a value per column, and simplified() joins them with single
        // blanks, as in "BK 34.0000 RL 26.0000".
        p.write("set list on; " + sql + "\n");
        // End of input makes isql-fb quit; without it the wait would last the full 60 seconds.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAll()).simplified();
    }
};
