// A supplier's packet written in the exchange format's own field names (srok, kol, cena,
// firstcena, producername …; the FoxPro table with the short names PRODUCERNM, PRODUCERCN …)
// read by the import window's model and by the unattended supplier-file import: every figure
// lands in the import dataset's fields, and a field the format does not know is named once in
// the import log.
#include "ExchangeFixture.h"
#include "Codepage.h"
#include "ImportInvoice.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "PacketFiles.h"
#include "ParamsImportInvoices.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "SupplierFileImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rows table's fields in the format's order.
const QStringList kPacketFields = {
    "srok",        "barcode",      "sroksertif", "sertifname",      "upa",                 "nn",         "article",
    "kart",        "kol",          "em",         "rosn",            "nds",                 "ed",         "name",
    "firstcena",   "seria",        "sertif",     "analize",         "producer",            "producername", "nalog5",
    "idanalize",   "analizename",  "datesertif", "dateanalize",     "reestrcena",          "tamog",      "producercountry",
    "producercountryname", "maxprocent", "passport", "datepassport", "sorti",              "gost",       "regn",
    "isliveneed",  "summa",        "cena",       "itogcena",        "itogsumma",           "advprices"};

// Values as the sender writes them, with decimal commas and dates as DD.MM.YYYY. The same strings
// feed the packets and serve as the expected results.
struct PacketRow
{
    QString name, seria, expiry, quantity, price, vat, producer, country, firstPrice;
};
// The figures mix whole and fractional quantities and prices. The supplier import test spells its
// expected text out by hand, so a change here must be repeated there.
const PacketRow kRows[] = {
    {"Аспирин табл. 500мг №20", "A1001", "01.02.2028", "4", "12,5", "10", "Байер", "Германия", "10,2"},
    {"Бинт стерильный 7х14", "B2002", "15.06.2029", "10", "30,15", "20", "Фармстандарт", "Россия", "25"},
    {"Йод р-р 5% 10мл", "I3003", "31.12.2027", "2,5", "7,4", "10", "Йодные технологии", "Россия", "6"},
};

// One row's values under the format's names (empty for the fields the sender leaves out).
QStringList Values(const PacketRow &r)
{
    QStringList v;
    const double q = QString(r.quantity).replace(',', '.').toDouble();
    const double p = QString(r.price).replace(',', '.').toDouble();
    const QString sum = QString::number(q * p, 'f', 2).replace('.', ',');
    // Walking kPacketFields gives exactly one value per column in header order; TextTable and
    // FoxProRows match values to columns by position alone.
    for (const QString &f : kPacketFields) {
        const std::map<QString, QString> known = {
            {"srok", r.expiry}, {"kol", r.quantity}, {"nds", r.vat},      {"name", r.name},      {"firstcena", r.firstPrice},
            {"seria", r.seria}, {"producername", r.producer},            {"producercountryname", r.country},
            {"summa", sum},     {"cena", r.price},  {"itogcena", r.price}, {"itogsumma", sum},   {"ed", "уп"}};
        auto it = known.find(f);
        // A field without a value still takes its place as an empty string, or the later values
        // would slide under the wrong names.
        v << (it == known.end() ? QString() : it->second);
    }
    return v;
}

// Header line and rows joined by sep, without quoting, so no value may contain the separator; the
// decimal commas are harmless with ";" and tab. An extraField goes last, with "x" in each row, and
// leaves the other columns where they were.
QString TextTable(const QString &sep, const QString &extraField = QString())
{
    QString t = (kPacketFields + (extraField.isEmpty() ? QStringList() : QStringList{extraField})).join(sep) + "\r\n";
    for (const PacketRow &r : kRows)
        t += (Values(r) + (extraField.isEmpty() ? QStringList() : QStringList{"x"})).join(sep) + "\r\n";
    return t;
}

// The FoxPro table as a DBF writer of the format makes it: the long names shortened.
QByteArray FoxProRows()
{
    QStringList columns;
    for (const QString &f : kPacketFields) {
        // A DBF field name has room for 10 characters, and FoxProTable pads names but does not cut
        // them, so a longer name would shift the rest of its column description. The fields not
        // listed here fit once in upper case.
        static const std::map<QString, QString> shortNames = {{"producername", "PRODUCERNM"}, {"analizename", "ANALIZENM"},
                                                              {"dateanalize", "DATEANALIZ"},   {"producercountryname", "PRODUCERCN"},
                                                              {"producercountry", "PRODUCERC"}, {"datepassport", "DATEPASSP"}};
        auto it = shortNames.find(f);
        const QString name = it == shortNames.end() ? f.toUpper() : it->second;
        const bool date = f == "srok" || f == "sroksertif" || f == "datesertif" || f == "dateanalize" || f == "datepassport";
        const bool number = f == "kol" || f == "em" || f == "rosn" || f == "firstcena" || f == "reestrcena" || f == "summa" ||
                            f == "cena" || f == "itogcena" || f == "itogsumma";
        const bool whole = f == "upa" || f == "kart" || f == "nds" || f == "producer" || f == "nalog5" || f == "idanalize" ||
                           f == "maxprocent" || f == "sorti" || f == "isliveneed";
        // A name in none of the three lists becomes text of 60 bytes: "srok" gives SROK:D:8:0,
        // "kol" KOL:N:15:4, "nds" NDS:N:10:0 and "seria" SERIA:C:60:0.
        columns << name + (date ? ":D:8:0" : number ? ":N:15:4" : whole ? ":N:10:0" : ":C:60:0");
    }
    std::vector<QStringList> rows;
    for (const PacketRow &r : kRows) {
        QStringList v = Values(r);
        // The index serves both lists, since columns and Values follow kPacketFields. Dates are
        // turned round, 01.02.2028 into 20280201, and numbers get a decimal point; text columns
        // keep their commas.
        for (int i = 0; i < v.size(); ++i) {
            const QString c = columns[i];
            if (c.endsWith(":D:8:0") && !v[i].isEmpty())
                v[i] = v[i].mid(6, 4) + v[i].mid(3, 2) + v[i].mid(0, 2);
            else if (c.contains(":N:"))
                v[i].replace(',', '.');
        }
        rows.push_back(v);
    }
    return packets::FoxProTable(columns, rows);
}

// Plain LF is enough here, as ToCp1251 makes the line ends CR LF. The document number and the
// payment date are checked after the import.
const QString kHeaderText = QStringLiteral("ID=812\nКОНТРАГЕНТ №=3\nКОНТРАГЕНТ НАИМЕНОВАНИЕ=Аптека 5\nКОНТРАГЕНТ АЛЬТ.КОД=\n"
                                           "№=4471\nДАТА=03.03.2026\nСРОК ОПЛАТЫ=02.04.2026\nСЧЕТ-ФАКТУРА=4471/1\n"
                                           "Поставщик наименование=Поставщик 1\nСклад №=21\nСклад наименование=Основной склад\n");

// Builds packets in a folder of its own and reads back the import log, on top of what ExchangeTest
// sets up.
class exchange_packet_names : public ExchangeTest
{
protected:
    // Deleted with the fixture, so a packet's path is valid until the test ends.
    QTemporaryDir work;

    QString Packet(const QString &rowsName, const QByteArray &rows)
    {
        // The archive is named after its rows table, so naklad.csv and naklad.dbf make separate
        // packets. A second packet with the same table name replaces the first, because the zip is
        // opened for writing anew.
        const QString zip = work.filePath(rowsName + ".zip");
        packets::WriteZip(zip, {{"header.txt", packets::ToCp1251(kHeaderText)}, {rowsName, rows}});
        return zip;
    }
    QString ImportLog() const
    {
        QFile f(GetLogFilesDir() + "ImportInvoice.log");
        // A log that does not exist or cannot be opened reads as an empty string, which is how a
        // test sees that nothing was logged.
        return f.open(QIODevice::ReadOnly) ? Codepage::toUnicode(f.readAll(), Codepage::Cp1251) : QString();
    }
};

// The same three rows go through semicolon text, tab text and a DBF table and must give the same
// dataset. The log is checked once after the loop, so it covers all three packets.
TEST_F(exchange_packet_names, FormatNamesLandInTheImportFields)
{
    struct Case
    {
        const char *rowsName;
        QByteArray rows;
    };
    const Case cases[] = {
        {"naklad.csv", packets::ToCp1251(TextTable(";"))},
        {"naklad.txt", packets::ToCp1251(TextTable("\t"))},
        {"naklad.dbf", FoxProRows()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rowsName);
        // A new model for each packet keeps rows and header values of one case from satisfying the
        // checks of the next.
        TImportInvoice model(FDM.get());
        model.FNoDialog = true;
        model.ImportInvoiceFromPeloriaPackage(Packet(c.rowsName, c.rows));
        MemDataSet &t = model.Table;
        // Stops the test on a wrong count, before the loop walks the table in step with kRows.
        ASSERT_EQ(t.RecordCount(), 3);
        t.First();
        for (const PacketRow &r : kRows) {
            SCOPED_TRACE(r.name.toStdString());
            auto num = [](const QString &s) { return QString(s).replace(',', '.').toDouble(); };
            EXPECT_EQ(t.FieldByName("NAME")->AsString(), r.name);
            EXPECT_EQ(t.FieldByName("SERIA")->AsString(), r.seria);
            EXPECT_DOUBLE_EQ(t.FieldByName("QUANTITY")->AsFloat(), num(r.quantity));
            EXPECT_DOUBLE_EQ(t.FieldByName("PRICE")->AsFloat(), num(r.price));
            EXPECT_DOUBLE_EQ(t.FieldByName("PRICE_FIRST")->AsFloat(), num(r.firstPrice));
            EXPECT_EQ(DateToStr(t.FieldByName("SHELF_LIFE")->AsDateTime()), r.expiry);
            EXPECT_EQ(t.FieldByName("NDS")->AsInteger(), r.vat.toInt());
            EXPECT_EQ(t.FieldByName("NAME_PRODUCER")->AsString(), r.producer);
            EXPECT_EQ(t.FieldByName("NAME_COUNTRY")->AsString(), r.country);
            // The packet carries the sum rounded to two decimals, which can differ from the
            // product by up to 0.005; the tolerance lies just above that.
            EXPECT_NEAR(t.FieldByName("SUMMARY")->AsFloat(), num(r.quantity) * num(r.price), 0.006);
            t.Next();
        }
        EXPECT_EQ(model.FHeader.Values("№"), "4471");
        EXPECT_EQ(model.FHeader.Values("СРОК ОПЛАТЫ"), "02.04.2026");
    }
    // Every field of those packets is one the format or the window knows.
    EXPECT_EQ(ImportLog(), QString());
}

TEST_F(exchange_packet_names, GridNamesStillReadAndUnknownFieldsLoggedOnce)
{
    TImportInvoice model(FDM.get());
    model.FNoDialog = true;
    // Here the header uses the dataset's own field names, and only five of them: columns may be
    // missing and the order is free of kPacketFields.
    const QString grid = "NAME;QUANTITY;PRICE;SHELF_LIFE;NAME_PRODUCER\r\nАспирин;4;12,5;01.02.2028;Байер\r\n";
    model.ImportInvoiceFromPeloriaPackage(Packet("naklad.csv", packets::ToCp1251(grid)));
    ASSERT_EQ(model.Table.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(model.Table.FieldByName("QUANTITY")->AsFloat(), 4);
    EXPECT_DOUBLE_EQ(model.Table.FieldByName("PRICE")->AsFloat(), 12.5);
    EXPECT_EQ(model.Table.FieldByName("NAME_PRODUCER")->AsString(), "Байер");

    // The packet replaces the earlier archive at the same path and is read by the same model. It
    // has the format's names plus one unknown field.
    const QString packet = Packet("naklad.csv", packets::ToCp1251(TextTable(";", "zakaz_nomer")));
    model.ImportInvoiceFromPeloriaPackage(packet);
    // Three rows, not four: the second import replaces the row left by the first.
    ASSERT_EQ(model.Table.RecordCount(), 3);
    const QString log = ImportLog();
    // The unknown field has a value in three rows, so a count of one shows that it is logged per
    // packet and not per row.
    EXPECT_EQ(log.count("zakaz_nomer"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(packet)) << log.toStdString();
    // The name is searched with a blank before and a comma after it, as a bare "ed" or "nn" could
    // turn up inside another word or the packet's path.
    for (const QString &f : kPacketFields)
        EXPECT_FALSE(log.contains(QStringLiteral(" ") + f + QStringLiteral(","))) << f.toStdString();
}

// The unattended import of a supplier that sends packets stores the figures in the register.
TEST_F(exchange_packet_names, SupplierFileImportStoresTheFigures)
{
    TImportInvoicesParams p;
    p.PeloriaPeloria = true;
    // Must come before the import: ImportInvoice is given only FDM, P1 and the path, so the packet
    // setting has to be stored by then.
    WriteImportInvoicesParams(FDM.get(), P1, p);
    const QString packet = Packet("naklad.csv", packets::ToCp1251(TextTable(";")));
    qint64 id = 0;
    try {
        id = ImportInvoice(FDM.get(), P1, packet);
    } catch (const Exception &e) {
        // Reports the exception's text and leaves the test, so the query below never runs with id
        // still 0.
        FAIL() << e.message().toStdString();
    }
    // Rows are sorted by id before they are joined, so the text follows the order of kRows. A NULL
    // in one of the joined columns would make that row's whole text NULL and drop it from the
    // list.
    const Variant rows = Value("select list(seria || ':' || quantity || ':' || price || ':' || shelf_life || ':' || name_producer, '|') "
                               "from (select * from import_invoices_rows where id_import_invoices = :id order by id)",
                               {id});
    // The comparison includes the database's own text form: quantities with 16 significant digits
    // (4.000000000000000, 10.00000000000000), prices with four decimals and dates as YYYY-MM-DD. A
    // change of column type would therefore show here even with equal values.
    EXPECT_EQ(rows.toString(), "A1001:4.000000000000000:12.5000:2028-02-01:Байер|B2002:10.00000000000000:30.1500:2029-06-15:"
                               "Фармстандарт|I3003:2.500000000000000:7.4000:2027-12-31:Йодные технологии")
        << rows.toString().toStdString();
}

} // namespace
