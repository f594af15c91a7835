/*
 * Carries scanned barcode text into an inventory sheet and book balances back out to a text file.
 * On import, ReadBarcodeBuffer passes each line to ParseBarcodeLine and sums amounts per barcode;
 * ApplyReadBarcodes then spreads those sums over the sheet's rows. The barcodes it returns go to
 * SaveUnidentified once the caller has filled in goods and price, in a second transaction of its
 * own. On export, BuildExportList fills a data set, ExportText turns it into bytes and
 * WriteExportFile stores them. Quantities stay exact fractions throughout, and the Inserted value
 * in the read list records how much of each barcode has been placed.
 */
#include "InventoryBarcodes.h"

#include "Codepage.h"
#include "DM.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Identifiers.h"
#include "InventorySheet.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QFile>

namespace {

// Through the sheet's barcode index, the rows found sorted (see the scan's look-ups).
const QString kBarcodeRows = QStringLiteral(
    "select r.id, r.id_goods, r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr from inventories_rows r\n"
    "where r.id_inventories = :sheet and r.barcode = :barcode order by r.id + 0");
const QString kSetCount = QStringLiteral(
    "update inventories_rows set balance_real = :n, balance_real_dnmr = :d where id = :id");
// Code, name and units are copied from the goods record, so a goods ID that does not exist inserts
// no row. The book balance is not among the columns; only the counted one is given.
const QString kInsertCounted = QStringLiteral(
    "insert into inventories_rows (id_inventories, barcode, id_goods, code_goods, name, units, price, balance_real,\n"
    "  balance_real_dnmr)\n"
    "select :sheet, :barcode, g.id, g.code, g.name, g.units, :price, :n, :d from goods g where g.id = :goods\n"
    "returning id");

// A null numerator reads as 0 and a null denominator as 1, so 7 with a null denominator is 7 and a
// row never counted is 0.
TRational listFraction(const Variant &n, const Variant &d)
{
    return MakeRational(n.isNullOrEmpty() ? 0 : n.toInt64(), d.isNullOrEmpty() ? 1 : int32_t(d.toInt64()));
}

} // namespace

// The barcode is the first field. With two fields the second is the quantity; with three or more,
// the quantity is everything after the second separator, so both "4601;5" and "4601;Tea;5" give 5.
bool ParseBarcodeLine(const QString &raw, const BarcodeListFormat &format, QString &barcode, TRational &amount)
{
    const QString line = raw.trimmed();
    if (line.isEmpty())
        return false;
    QString quantity;
    if (format.CheckNoAmount) {
        barcode = line;
    } else {
        QString sep = format.FieldsDelimiter.isEmpty() ? QStringLiteral(";") : format.FieldsDelimiter;
        // The tab is tried only when the configured separator does not occur in the line at all,
        // so one buffer may mix both kinds of line.
        if (format.FieldsDelimiterTab && !line.contains(sep))
            sep = QStringLiteral("\t");
        const int first = line.indexOf(sep);
        if (first < 0) {
            barcode = line;
        } else {
            barcode = line.left(first);
            const int second = line.indexOf(sep, first + sep.size());
            quantity = second >= 0 ? line.mid(second + sep.size()) : line.mid(first + sep.size());
        }
    }
    barcode = CorrectBarCode(barcode.trimmed(), false, false, false, false);
    // A 14-character code with a leading zero is cut to 13, so "04601234567893" is looked up as
    // "4601234567893". The length is tested after CorrectBarCode, on the corrected text.
    if (barcode.size() == 14 && barcode.startsWith(QLatin1Char('0')))
        barcode.remove(0, 1);
    // A missing quantity means one unit. CheckNoAmount relies on this too, because it leaves the
    // quantity empty.
    if (quantity.trimmed().isEmpty()) {
        amount = RationalInit(1);
        return true;
    }
    if (!ReadInventoryQuantity(quantity, amount))
        throw EConvertError(QStringLiteral("'") + quantity.trimmed() + QStringLiteral("' не является количеством"));
    return true;
}

// Splitting on LF alone also serves CR LF text, since the parser trims the trailing CR. Blank
// lines are skipped but still counted, so the number in an error matches the line in the source.
ReadBarcodeList ReadBarcodeBuffer(const QString &buffer, const BarcodeListFormat &format, const QString &fileName)
{
    ReadBarcodeList list;
    const QStringList lines = buffer.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString barcode;
        TRational amount;
        try {
            if (!ParseBarcodeLine(lines[i], format, barcode, amount))
                continue;
        } catch (const Exception &e) {
            throw EConvertError(QStringLiteral("Файл \"") + fileName + QStringLiteral("\", строка ") + QString::number(i + 1) +
                                QStringLiteral(": ") + e.message());
        }
        // The first use of a barcode creates an entry with zero amounts and repeats add to it:
        // "4601;2" and a later "4601;3" leave Amount 5.
        ReadBarcode &r = list[barcode];
        r.Amount = r.Amount + amount;
    }
    return list;
}

TInventoryBarcodes::TInventoryBarcodes(TDM *dm, TInventorySheet *sheet) : FDM(dm), FSheet(sheet) {}

// The storage's own price sorts ahead of the general one because nulls come last. With
// storageFirst false the bound storage is null, the equality matches nothing, and only a row
// without storage can be chosen.
Variant TInventoryBarcodes::GoodsPrice(qint64 goods, bool storageFirst)
{
    const Variant storage = storageFirst ? Variant(FSheet->ID_Storage()) : Variant::null();
    return uib::UIBQueryValueDB(
        QStringLiteral("select first 1 gr.price_current from goods_registries gr where gr.id_goods = :goods\n"
                       "  and (gr.id_storage = :storage or gr.id_storage is null) order by gr.id_storage nulls last"),
        {Variant(goods), storage}, FSheet->DB());
}

// Fills rows in ID order. With 10 read and two uncounted rows of book balance 4 and 3, the rows
// receive 4 and 3, and the remaining 3 become a new row. Inserted is both read and advanced here,
// so the list should come straight from reading; a barcode already placed in full writes nothing.
std::vector<UnidentifiedBarcode> TInventoryBarcodes::ApplyReadBarcodes(ReadBarcodeList &list, bool ClearFirst)
{
    std::vector<UnidentifiedBarcode> unknown;
    const qint64 sheet = FSheet->ID();
    fb::WorkScope scope(FSheet->DB(), true);
    fb::Transaction *tr = scope.transaction();
    // The clearing uses the same transaction as the look-ups below, which therefore see the
    // counted balances as 0 and offer each row's full book balance as room.
    if (ClearFirst)
        uib::UIBExecSQLTr(QStringLiteral("update inventories_rows set balance_real = 0, balance_real_dnmr = null where id_inventories = :id"),
                          {Variant(sheet)}, tr);
    for (auto &[barcode, read] : list) {
        qint64 goods = 0;
        const Variant rows = uib::UIBQueryValues2D(kBarcodeRows, {Variant(sheet), Variant(barcode)}, tr);
        const int n = rows.isArray() ? rows.count(2) : 0;  // columns by rows
        for (int i = 0; i < n && read.Inserted < read.Amount; ++i) {
            // The first row's goods is kept for the extra row that may be needed after the loop.
            if (i == 0)
                goods = rows.at(1, i).isNullOrEmpty() ? 0 : rows.at(1, i).toInt64();
            const TRational book = listFraction(rows.at(2, i), rows.at(3, i));
            const TRational counted = listFraction(rows.at(4, i), rows.at(5, i));
            const TRational remaining = read.Amount - read.Inserted;
            // Room is zero or negative when the row is already counted up to or beyond its book
            // balance; such a row is passed over unchanged.
            const TRational room = book - counted;
            TRational placed = RationalInit(0), value;
            if (room >= remaining) {
                placed = remaining;
                value = counted + remaining;
            } else if (room > RationalInit(0)) {
                placed = room;
                // Filling the room brings the count exactly to the book balance: book 5 with 2
                // counted takes 3 and becomes 5.
                value = book;
            } else
                continue;
            if (BeforeRowWrite)
                BeforeRowWrite();
            uib::UIBExecSQLTr(kSetCount, {InventoryCountNumerator(value), InventoryCountDenominator(value), rows.at(0, i)}, tr);
            read.Inserted = read.Inserted + placed;
        }
        // Reached with a remainder either because no row has the barcode, which is reported to the
        // caller, or because all its rows are full. A barcode read with amount 0 does neither.
        if (read.Amount > read.Inserted) {
            if (n == 0) {
                unknown.push_back(UnidentifiedBarcode{barcode, read.Amount, 0, {}, {}, Variant::null()});
                continue;
            }
            const TRational rest = read.Amount - read.Inserted;
            if (BeforeRowWrite)
                BeforeRowWrite();
            uib::UIBExecSQLTr(kInsertCounted,
                              {Variant(sheet), Variant(barcode), GoodsPrice(goods, true), InventoryCountNumerator(rest),
                               InventoryCountDenominator(rest), Variant(goods)},
                              tr);
            read.Inserted = read.Amount;
        }
    }
    scope.Commit();
    return unknown;
}

// Items still without goods are skipped and not counted in the result. Each call inserts new rows
// without looking for existing ones, so saving the same items twice doubles them.
int TInventoryBarcodes::SaveUnidentified(const std::vector<UnidentifiedBarcode> &items)
{
    int saved = 0;
    fb::WorkScope scope(FSheet->DB(), true);
    for (const UnidentifiedBarcode &u : items) {
        if (u.IDGoods == 0)
            continue;
        uib::UIBExecSQLTr(kInsertCounted,
                          {Variant(FSheet->ID()), Variant(u.Barcode), u.Price, InventoryCountNumerator(u.Amount),
                           InventoryCountDenominator(u.Amount), Variant(u.IDGoods)},
                          scope.transaction());
        ++saved;
    }
    scope.Commit();
    return saved;
}

// Rows sharing a barcode become one line even if their goods differ; the name is that of the
// lowest row ID, as the query is ordered by it. The map puts the result in barcode order.
void TInventoryBarcodes::BuildExportList(MemDataSet &dest)
{
    std::map<QString, std::pair<QString, TRational>> sums;
    MemDataSet rows;
    uib::UIBReadQueryDB(&rows,
                        QStringLiteral("select r.barcode, r.name, r.balance, r.balance_dnmr from inventories_rows r\n"
                                       "where r.id_inventories = :id and r.barcode is not null and r.barcode <> '' order by r.id"),
                        {Variant(FSheet->ID())}, FSheet->DB());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString barcode = rows.Fields(0)->AsString();
        auto it = sums.find(barcode);
        if (it == sums.end())
            it = sums.emplace(barcode, std::make_pair(rows.Fields(1)->AsString(), RationalInit(0))).first;
        it->second.second = it->second.second + listFraction(rows.Fields(2)->Value(), rows.Fields(3)->Value());
    }
    FieldDefs defs;
    defs.Add(QStringLiteral("BARCODE"), ftString, 100);
    defs.Add(QStringLiteral("NAME"), ftString, 350);
    defs.Add(QStringLiteral("BALANCE_STRING"), ftString, 100);
    defs.Add(QStringLiteral("BALANCE"), ftLargeint);
    defs.Add(QStringLiteral("BALANCE_DNMR"), ftInteger);
    std::vector<std::vector<Variant>> data;
    for (auto &[barcode, v] : sums) {
        TRational q = v.second;
        // The values must follow the order of the field definitions above.
        data.push_back({Variant(barcode), Variant(v.first), Variant(RationalToString(q, true)), Variant(q.Numerator),
                        Variant(int(q.Denominator == 0 ? 1 : q.Denominator))});
    }
    dest.Close();
    dest.AssignData(defs, std::move(data));
}

QByteArray TInventoryBarcodes::ExportText(MemDataSet &list, const QString &fieldDelimiter, const QString &floatDelimiter)
{
    // A delimiter made only of whitespace, a tab included, falls back to the semicolon.
    const QString sep = fieldDelimiter.trimmed().isEmpty() ? QStringLiteral(";") : fieldDelimiter.trimmed();
    const QString frac = floatDelimiter.trimmed().isEmpty() ? QStringLiteral(".") : floatDelimiter.trimmed();
    const QString local = QString(GetFormatSettings().DecimalSeparator);
    QString text;
    for (list.First(); !list.Eof(); list.Next()) {
        QString balance = list.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString();
        // Only the balance has its decimal separator replaced: with a local comma and "."
        // requested, "2,5" becomes "2.5".
        balance.replace(local, frac);
        text += list.FieldByName(QStringLiteral("BARCODE"))->AsString() + sep + list.FieldByName(QStringLiteral("NAME"))->AsString() +
                sep + balance + QStringLiteral("\r\n");
    }
    return Codepage::fromUnicode(text, Codepage::Cp1251);
}

void TInventoryBarcodes::WriteExportFile(const QString &fileName, const QByteArray &text)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(f.errorString());
    // A short write counts as a failure as well as an outright error.
    if (f.write(text) != text.size())
        throw Exception(f.errorString());
}
