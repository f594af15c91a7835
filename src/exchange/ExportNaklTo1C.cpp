/*
 * Writes the rows of an invoice to a DBF file with the columns of the 1C exchange, and trims the
 * header lines inherited from TExportNaklToPel. WriteRowsFile first copies FRows into a work table
 * with fixed types, then builds one output record per work row, adding the invoice-wide values
 * from FValues. FRows and FValues must therefore be filled before it is called. Amounts are
 * calculated in Currency and rounded by two different rules, depending on the column.
 */
#include "ExportNaklTo1C.h"

#include "Currency.h"
#include "DM.h"
#include "StockService.h"
#include "Rounding.h"
#include "zvDB.h"

#include <QDir>

namespace {

// The work table's fields: the packet's without "advprices", with the goods, the lot's incoming
// row and the register price, in this order.
const char *const kWorkFields[] = {
    "srok", "barcode", "sroksertif", "sertifname", "upa", "nn", "article", "id_goods", "kart", "kol", "em",
    "rosn", "nds", "ed", "name", "firstcena", "seria", "sertif", "analize", "producer", "producername", "nalog5",
    "idanalize", "analizename", "datesertif", "dateanalize", "reestrcena", "tamog", "producercountry",
    "producercountryname", "maxprocent", "passport", "datepassport", "sorti", "gost", "regn", "summa", "cena",
    "itogcena", "itogsumma", "price_reg", "isliveneed", "id_pr",
    // not a field of the 1C work table: the lot card's additional prices, carried along
    "advprices"};

// Half to even at the third decimal of an amount.
double round3HalfEven(Currency c)
{
    // raw counts ten-thousandths, so the last digit decides the third decimal. 12.3455 has raw
    // 123455: q is 12345 and r is 5, and the odd q goes up to give 12.346. 12.3445 has the even q
    // 12344 and stays 12.344. The sign is taken off first so that negative amounts round as mirror
    // images of positive ones.
    int64_t raw = c.raw();
    const bool negative = raw < 0;
    if (negative)
        raw = -raw;
    int64_t q = raw / 10;
    const int64_t r = raw % 10;
    if (r > 5 || (r == 5 && (q % 2) == 1))
        ++q;
    const double v = double(q) / 1000.0;
    return negative ? -v : v;
}

// Null becomes zero so that the arithmetic can go on; where an empty source has to stay empty, the
// caller tests the field itself.
Currency amountOf(const Field *f) { return f->IsNull() ? Currency() : Currency::fromDouble(f->AsFloat()); }

} // namespace

const std::vector<TPacketField> &TExportNaklTo1C::OneCFields()
{
    // The order here is the column order of the file. Widths matter for strings only, and
    // WriteRowsFile creates the ftInteger columns as ftLargeint.
    static const std::vector<TPacketField> fields{
        {"nomerdoc", ftString, 12},   {"datadoc", ftDate, 0},       {"code", ftString, 10},
        {"name", ftString, 200},      {"prodcost", ftFloat, 0},     {"wondcost", ftFloat, 0},
        {"cost", ftFloat, 0},         {"procnds", ftInteger, 0},    {"nds", ftFloat, 0},
        {"summa", ftFloat, 0},        {"seria", ftString, 50},      {"regnomer", ftString, 50},
        {"product", ftString, 150},   {"rasno", ftString, 20},      {"rasdat", ftDate, 0},
        {"analis", ftString, 20},     {"analisdat", ftDate, 0},     {"sertdat", ftDate, 0},
        {"organ", ftString, 200},     {"kol", ftFloat, 0},          {"strana", ftString, 100},
        {"gtd", ftString, 30},        {"inp", ftString, 20},        {"dateser", ftDate, 0},
        {"sertif", ftString, 50},     {"producer", ftInteger, 0},   {"id_goods", ftInteger, 0},
        {"prodcost1", ftFloat, 0},    {"pricereg", ftFloat, 0},     {"pricereg1", ftFloat, 0},
        {"barcode", ftString, 30},    {"agent2code", ftString, 30}, {"agentcode", ftString, 30},
        {"agent2name", ftString, 100}, {"agentname", ftString, 100}, {"agentid", ftInteger, 0},
        {"agent2id", ftInteger, 0},   {"ed", ftString, 10},         {"srok", ftDate, 0},
        {"id_doc", ftString, 50},     {"storage", ftInteger, 0},    {"storage_nm", ftString, 100},
        {"gnvls", ftInteger, 0},      {"advprices", ftString, 100},
    };
    return fields;
}

QStringList TExportNaklTo1C::HeaderLines() const
{
    // The inherited lines are kept except those starting with one of three additional-party
    // prefixes.
    QStringList lines = TExportNaklToPel::HeaderLines();
    for (const char *key : {"КОНТРАГЕНТ ДОП=", "Основание ДОП=", "Поставщик ДОП="}) {
        const QString prefix = QString::fromUtf8(key);
        // Walking from the end keeps the remaining indexes valid, since removeAt shifts everything
        // after the removed line.
        for (int i = lines.size() - 1; i >= 0; --i)
            if (lines[i].startsWith(prefix))
                lines.removeAt(i);
    }
    return lines;
}

QString TExportNaklTo1C::WriteRowsFile(const QString &Folder, TMyWait &)
{
    // The work table: the rows data's values with the empty ones left out.
    MemDataSet work;
    work.SetLogChanges(false);
    for (const char *name : kWorkFields) {
        const QString n = QString::fromLatin1(name);
        ::DataType type = ftFloat;
        // A name that is neither an ID below nor a packet field keeps the default ftFloat;
        // price_reg is such a name.
        int width = 0;
        if (n == QLatin1String("id_goods") || n == QLatin1String("id_pr"))
            type = ftLargeint;
        else
            for (const TPacketField &p : ExportPacketFields())
                if (n == QLatin1String(p.Name)) {
                    // Integers are widened to 64 bits, as the ID columns are, so large values fit.
                    type = p.Type == ftInteger ? ftLargeint : p.Type;
                    width = p.Width;
                }
        // A packet width of 0 means the width of the source column. nn keeps its declared 10,
        // while name takes the size of the column in FRows, or 100 if that column is missing,
        // isn't a string or has no size.
        if (type == ftString && width == 0) {
            const Field *src = FRows.FindField(n);
            width = src && src->DataType() == ftString && src->Size() > 0 ? src->Size() : 100;
        }
        work.GetFieldDefs().Add(n, type, type == ftString ? width : 0);
    }
    work.CreateDataSet();
    TableAppendFields(&work, &FRows, true, nullptr, false, QString());

    MemDataSet table;
    table.SetLogChanges(false);
    for (const TPacketField &p : OneCFields())
        table.GetFieldDefs().Add(QString::fromLatin1(p.Name), p.Type == ftInteger ? ftLargeint : p.Type,
                                     p.Type == ftString ? p.Width : 0);
    table.CreateDataSet();

    // These helpers look fields up by name in the current record, w for reading the work table and
    // t for writing the output, so they follow the loop as it moves.
    auto w = [&work](const char *name) { return work.FieldByName(QString::fromLatin1(name)); };
    auto t = [&table](const char *name) { return table.FieldByName(QString::fromLatin1(name)); };
    // A null source leaves the target null, so an empty value doesn't turn into 0 or an empty
    // string. The target comes first in the argument list.
    auto copy = [&](const char *to, const char *from) {
        if (!w(from)->IsNull())
            t(to)->SetValue(w(from)->Value());
    };
    const TExportInvoiceValues &v = FValues;
    for (work.First(); !work.Eof(); work.Next()) {
        table.Append();
        t("nomerdoc")->SetAsString(QString::number(v.NaklNomer));
        // A zero date means that none is set; the column then stays null.
        if (v.NaklDATE != 0)
            t("datadoc")->SetAsDateTime(v.NaklDATE);
        copy("code", "nn");
        copy("name", "name");
        // A row without a tax rate is treated as 0 percent, which makes the divisors below 100, so
        // they aren't zero.
        const int rate = w("nds")->IsNull() ? 0 : w("nds")->AsInteger();
        const Currency first = amountOf(w("firstcena"));
        const Currency price = amountOf(w("itogcena"));
        const Currency qty = amountOf(w("kol"));
        const Currency hundred = Currency::fromInt(100);
        // The first price with tax added: 12.35 at 10 percent gives 12.35 * 110 / 100 = 13.585.
        // Multiplying before dividing keeps the decimals that a tax factor computed first could
        // lose. An empty firstcena gives 0 here.
        t("prodcost")->SetAsFloat(round3HalfEven(first * Currency::fromInt(100 + rate) / hundred));
        // itogcena includes the tax, so the net price is taken back out of it: 110 at 10 percent
        // gives 110 * 100 / 110 = 100.
        t("wondcost")->SetAsFloat(zvRoundTo((price * hundred / Currency::fromInt(rate + 100)).toDouble(), -4));
        copy("cost", "itogcena");
        t("procnds")->SetAsInteger(rate);
        // The tax is extracted from the gross amount, not added to it: 2 units at 110 with 10
        // percent give 220 * 10 / 110 = 20, and summa below holds the full 220.
        t("nds")->SetAsFloat(zvRoundTo((qty * price * Currency::fromInt(rate) / Currency::fromInt(rate + 100)).toDouble(), -4));
        t("summa")->SetAsFloat(zvRoundTo((qty * price).toDouble(), -4));
        copy("seria", "seria");
        copy("regnomer", "regn");
        copy("product", "producername");
        copy("analis", "analize");
        copy("analisdat", "dateanalize");
        copy("sertdat", "sroksertif");
        copy("organ", "sertifname");
        copy("kol", "kol");
        copy("strana", "producercountryname");
        copy("gtd", "tamog");
        copy("inp", "passport");
        copy("dateser", "datesertif");
        copy("sertif", "sertif");
        copy("producer", "producer");
        copy("id_goods", "id_goods");
        // Unlike prodcost, this column stays null when there is no first price, so a missing price
        // can be told from a price of 0.
        if (!w("firstcena")->IsNull())
            t("prodcost1")->SetAsFloat(round3HalfEven(first));
        // Two separate register prices: pricereg is the one the query looked up for the lot,
        // pricereg1 the one stored on the lot card.
        copy("pricereg", "price_reg");
        copy("pricereg1", "reestrcena");
        copy("barcode", "barcode");
        // The file is a flat table, so the parties, the document ID and the storage are repeated
        // in every row.
        t("agent2code")->SetAsString(v.Client2Code);
        t("agentcode")->SetAsString(v.ClientCode);
        t("agent2name")->SetAsString(v.Client2Name);
        t("agentname")->SetAsString(v.ClientName);
        t("agentid")->SetValue(Variant(v.Client));
        t("agent2id")->SetValue(Variant(v.Client2));
        copy("ed", "ed");
        copy("srok", "srok");
        t("id_doc")->SetAsString(v.NaklID_DOC);
        t("storage")->SetValue(Variant(v.Sklad));
        t("storage_nm")->SetAsString(v.SkladName);
        copy("gnvls", "isliveneed");
        // The lot card's prices (the rows data read them by the card, as the packet does).
        if (!w("advprices")->IsNull())
            t("advprices")->SetAsString(TStockService::CheckCurrencyList(w("advprices")->AsString(), QStringLiteral(";")).left(100));
        table.Post();
    }

    // Invoice 125 gives 125.dbf when numbering is on; otherwise the name is fixed, and every
    // invoice exported to the same folder gets the same path.
    const QString name = UseNumberAsFilename ? QString::number(v.NaklNomer) + QStringLiteral(".dbf") : QStringLiteral("naklad.dbf");
    const QString file = QDir(Folder).filePath(name);
    WriteDbf(file, table, true, LD);
    return file;
}
