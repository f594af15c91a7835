/*
 * Turns scanned codes into IDs and IDs into printed EAN-13 codes. A scan is first compared with
 * the barcode stored in the kind's table and then, when long enough, taken apart as prefix,
 * zero-padded number and check digit, the reverse of how GetBarcode builds it. Prefixes and the
 * old numbering mode come from the settings, so changing them changes how codes already printed
 * are read. Table and column names that come from a caller or a setting go through the metadata
 * before they enter a statement.
 */
#include "BarcodeLookups.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "Identifiers.h"

#include <algorithm>

// GetIDByBarcode joins the result straight into its SQL, so these must stay fixed names. Its loop
// runs from idtOrg to idtCards and does not reach the empty default.
QString TBarcodeLookups::TableOf(TIDType t) const
{
    switch (t) {
    case idtOrg: return QStringLiteral("orgs");
    case idtInInvoices: return QStringLiteral("in_invoices");
    case idtOutInvoices: return QStringLiteral("out_invoices");
    case idtWayBills: return QStringLiteral("waybills");
    case idtGoods: return QStringLiteral("goods");
    case idtInInvoicesRows: return QStringLiteral("in_invoices_rows");
    case idtCards: return QStringLiteral("cards");
    default: return QString();
    }
}

// Goods, incoming rows and cards share one prefix, so the prefix alone cannot tell them apart. An
// organisation falls back to the second setting when the first is empty.
QString TBarcodeLookups::PrefixOf(TIDType t)
{
    switch (t) {
    case idtOrg: {
        const QString p = Ini().PrefixBarCodeOrg();
        return p.isEmpty() ? Ini().PrefixBarCodeOrg1() : p;
    }
    case idtInInvoices: return Ini().PrefixBarCodeInInvoices();
    case idtOutInvoices: return Ini().PrefixBarCodeOutInvoices();
    case idtWayBills: return Ini().PrefixBarCodeWayBills();
    case idtGoods:
    case idtInInvoicesRows:
    case idtCards: return Ini().PrefixBarCodeGoods();
    default: return QString();
    }
}

// Counts decimal digits: 12 storages give 2, and a null or zero count gives 1.
int TBarcodeLookups::storageDigits()
{
    const Variant v = value(QStringLiteral("select cnt_storages from db_vars"));
    const qint64 n = v.isNull() ? 0 : v.toInt64();
    return int(QString::number(n < 0 ? -n : n).size());
}

// With idtUnknown the first kind that matches wins, in enum order: a shared goods prefix with
// number 1234 finds goods 1234 before lot 1234, so a caller that means a lot must pass its kind.
// When nothing matches, the requested kind comes back with ID 0.
TidTypeRec TBarcodeLookups::GetIDByBarcode(const QString &Scancode, TIDType IDType)
{
    TidTypeRec result{IDType, 0};
    const QString code = CorrectBarCode(Scancode, false, false, false, true);
    if (code.isEmpty())
        return result;
    for (int k = idtOrg; k <= idtCards; ++k) {
        const TIDType t = TIDType(k);
        if (IDType != idtUnknown && t != IDType)
            continue;
        const QString table = TableOf(t); // one of the fixed names above
        // The code is compared with the column only when it fits it: a longer one (a marking
        // code) is in no row, and binding it would fail.
        const int width = fieldLength(table, QStringLiteral("BARCODE"));
        if (width >= 0 && (width == 0 || code.size() <= width)) {
            const Variant v = value(QStringLiteral("select id from ") + table + QStringLiteral(" where barcode = :barcode"),
                                    {Variant(code)});
            if (!v.isNull() && v.toInt64() != 0)
                return {t, v.toInt64()};
        }
        // Taking a code apart needs the twelve characters before the check digit; a shorter scan
        // can match only a stored barcode.
        if (Scancode.size() <= 11)
            continue;
        QStringList prefixes;
        if (t == idtOrg)
            prefixes << Ini().PrefixBarCodeOrg() << Ini().PrefixBarCodeOrg1();
        else
            prefixes << PrefixOf(t);
        // A set prefix the code begins with is tried before an empty one.
        std::stable_sort(prefixes.begin(), prefixes.end(),
                         [](const QString &a, const QString &b) { return !a.isEmpty() && b.isEmpty(); });
        // Two equal organisation prefixes would run the same query twice.
        prefixes.removeDuplicates();
        for (const QString &prefix : prefixes) {
            if (!Scancode.startsWith(prefix))
                continue;
            // The check digit is cut off and not compared. With prefix 21, 2100000012343 becomes
            // 210000001234, then 0000001234, then number 1234. An empty prefix fits every scan and
            // leaves all twelve characters as the number.
            QString rest = Scancode.left(12).mid(prefix.size());
            while (rest.startsWith(QLatin1Char('0')))
                rest.remove(0, 1);
            bool ok = false;
            const qint64 number = rest.toLongLong(&ok);
            if (!ok || number == 0)
                continue;
            // For an organisation the number is matched against its stored barcode without leading
            // zeros; for the other kinds it is the row's ID.
            const Variant v = t == idtOrg
                                  ? value(QStringLiteral("select id from ") + table +
                                              QStringLiteral(" where trim(leading '0' from barcode) = :barcode"),
                                          {Variant(QString::number(number))})
                                  : value(QStringLiteral("select id from ") + table + QStringLiteral(" where id = :id"),
                                          {Variant(number)});
            if (!v.isNull() && v.toInt64() != 0)
                return {t, v.toInt64()};
        }
    }
    return result;
}

QString TBarcodeLookups::GetBarcode(qint64 ID, TIDType IDType)
{
    const QString prefix = PrefixOf(IDType);
    QString digits = QString::number(ID);
    // The old mode drops the last n - 1 digits of the ID, n being the digits of the storage count:
    // with 12 storages, 12341 is printed as 1234. GetCardByBarcode puts an ending back.
    if (Ini().EAN13InternalOld()) {
        const int n = storageDigits();
        digits = digits.left(qMax(0, int(digits.size()) - n + 1));
    }
    // Prefix 21 and ID 1234 get six zeros, making 210000001234 before the check digit. The count
    // is held at zero when prefix and digits already exceed twelve characters.
    const int zeros = qMax(0, 12 - int(prefix.size()) - int(digits.size()));
    return BarcodeAdd13(prefix + QString(zeros, QLatin1Char('0')) + digits);
}

// Works on the text alone and does not look the lot up, so the ID returned may have no row.
qint64 TBarcodeLookups::GetCardByBarcode(const QString &Scancode)
{
    QString s = Scancode;
    // A 14-character code with a leading zero is reduced to 13 characters, and the next step drops
    // the check digit.
    if (s.size() == 14 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    if (s.size() == 13)
        s.chop(1);
    bool ok = false;
    if (s.size() > 11) {
        const QString prefix = Ini().PrefixBarCodeGoods();
        if (prefix.isEmpty() || !s.startsWith(prefix))
            return 0;
        s = s.mid(prefix.size());
        // Rebuilds the ending cut in the old mode as zeros and a 1: with 12 storages 1234 becomes
        // 12341, with 120 storages 123401.
        if (!s.isEmpty() && Ini().EAN13InternalOld())
            s += QStringLiteral("1").rightJustified(storageDigits() - 1, QLatin1Char('0'));
        const qint64 id = s.toLongLong(&ok);
        return ok ? id : 0;
    }
    // A short code is read as a 32-bit number; text or a value above 2147483647 gives 0.
    const int id = s.toInt(&ok);
    return ok ? id : 0;
}

// The query has no order, so with several barcodes for the pair any one of them may come back.
QString TBarcodeLookups::GetBarcodeFromBPList(qint64 ID_GOODS, qint64 ID_PRODUCERS)
{
    const Variant v = value(QStringLiteral("select first 1 barcode from producers_barcodes where id_goods = :id_goods and "
                                           "id_producers = :id_producers"),
                            {Variant(ID_GOODS), Variant(ID_PRODUCERS)});
    return v.isNull() ? QString() : v.toString();
}

// Both results are cleared first, so they are 0 when false is returned. True means a row was
// found, even if one of its IDs is null and reads as 0.
bool TBarcodeLookups::GetGoodsAndProducerFromBP(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS)
{
    ID_GOODS = 0;
    ID_PRODUCERS = 0;
    const fb::VarArr row = firstRow(
        QStringLiteral("select first 1 id_goods, id_producers from producers_barcodes where barcode = :barcode"),
        {Variant(Barcode)});
    if (row.empty())
        return false;
    ID_GOODS = row[0].isNull() ? 0 : row[0].toInt64();
    ID_PRODUCERS = row[1].isNull() ? 0 : row[1].toInt64();
    return true;
}

// A column found in the rows table decides alone: if it is null there, the card is not consulted.
bool TBarcodeLookups::IsNotNullFieldCard(qint64 ID)
{
    TAppIniFile *appIni = AppIni ? AppIni : GetAppIniFile();
    const QString name = appIni->OtdelNotNullFieldName();
    // The setting reaches the statement only as a column the metadata confirms, quoted.
    QString column = fieldName(QStringLiteral("IN_INVOICES_ROWS"), name);
    if (!column.isEmpty())
        return !value(QStringLiteral("select ") + fib::QuoteIdentifier(column) +
                          QStringLiteral(" from in_invoices_rows where id = :id"),
                      {Variant(ID)})
                    .isNull();
    column = fieldName(QStringLiteral("CARDS"), name);
    if (!column.isEmpty())
        return !value(QStringLiteral("select b.") + fib::QuoteIdentifier(column) +
                          QStringLiteral(" from in_invoices_rows a join cards b on a.id_cards = b.id where a.id = :id"),
                      {Variant(ID)})
                    .isNull();
    return false;
}

bool TBarcodeLookups::FindID(const QString &Tablename, qint64 ID)
{
    const QString table = tableName(Tablename);
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("Не найдена таблица ") + Tablename);
    return !value(QStringLiteral("select id from ") + fib::QuoteIdentifier(table) + QStringLiteral(" where id = :id"),
                  {Variant(ID)})
                .isNull();
}
