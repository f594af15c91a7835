// The invoice exports as exchange packets: the rows data, the packet files in six formats with
// and without zip and header, delivered into a folder and read back by the packet reader.
#include "InvoiceExportFixture.h"

#include "ExportInvoiceRows.h"
#include "MemDataSet.h"
#include "PeloriaPackage.h"
#include "StringList.h"

#include <gtest/gtest.h>

namespace {

// The reader's row set: the fields the round trip compares.
void MakeReaderRows(MemDataSet &rows)
{
    // All fields have to be defined before CreateDataSet, which builds the set from these
    // definitions.
    rows.GetFieldDefs().Add(QStringLiteral("name"), ftString, 250);
    rows.GetFieldDefs().Add(QStringLiteral("kol"), ftFloat);
    rows.GetFieldDefs().Add(QStringLiteral("seria"), ftString, 100);
    rows.GetFieldDefs().Add(QStringLiteral("upa"), ftFloat);
    rows.GetFieldDefs().Add(QStringLiteral("rosn"), ftFloat);
    rows.GetFieldDefs().Add(QStringLiteral("itogcena"), ftFloat);
    rows.CreateDataSet();
}

// Reads the current record. A null becomes "<null>", so the tests can tell a missing value from an
// empty string or a 0.
QString PacketCell(MemDataSet &rows, const char *name)
{
    const Field *f = rows.FieldByName(QString::fromLatin1(name));
    return f->IsNull() ? QStringLiteral("<null>") : f->AsString();
}

} // namespace

TEST_F(InvoiceExportTest, exchange_RowsDataCarriesPacketFieldsBoxesAndLotPrices)
{
    MemDataSet rows;
    // The false selects the outgoing invoice, as it does in SetCurrentInvoice.
    ReadExportInvoiceRows(FDM.get(), rows, false, Out);
    ASSERT_EQ(rows.RecordCount(), 3);
    // upa is the number of full boxes and rosn the loose units: 25 units at 10 a box give 2 and 5.
    // A capacity of 0 and an empty one both leave the two fields null, while em still shows which
    // of them was stored.
    struct Case { const char *upa, *rosn, *kol, *em; } cases[] = {{"2", "5", "25", "10"}, {"<null>", "<null>", "2", "0"},
                                                                  {"<null>", "<null>", "3", "<null>"}};
    int i = 0;
    for (rows.First(); !rows.Eof(); rows.Next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PacketCell(rows, "upa"), QString::fromLatin1(cases[i].upa));
        EXPECT_EQ(PacketCell(rows, "rosn"), QString::fromLatin1(cases[i].rosn));
        EXPECT_EQ(PacketCell(rows, "kol"), QString::fromLatin1(cases[i].kol));
        EXPECT_EQ(PacketCell(rows, "em"), QString::fromLatin1(cases[i].em));
        EXPECT_EQ(PacketCell(rows, "price_reg"), QStringLiteral("0")); // the register has no price: its look-up gives 0
    }
    // The loop above ended past the last row, so the set has to be positioned again before single
    // cells are read.
    rows.First();
    EXPECT_EQ(PacketCell(rows, "name"), QStringLiteral("Аспирин"));
    EXPECT_EQ(PacketCell(rows, "producername"), QStringLiteral("Байер"));
    EXPECT_EQ(PacketCell(rows, "producercountryname"), QStringLiteral("Германия"));
    // Both additional prices of the lot in one cell, with four decimals and joined by a semicolon.
    EXPECT_EQ(PacketCell(rows, "advprices"), QStringLiteral("12.5000;13.0000"));
    // id_pr carries the ID of the incoming row, which is what Lot returns, and not the card's ID.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("id_pr"))->Value().toInt64(), L1);
    // 25 units at 110.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("summa"))->AsFloat(), 2750.0);
    EXPECT_EQ(PacketCell(rows, "ed"), QStringLiteral("уп"));
    // The header row's columns ride along.
    EXPECT_EQ(PacketCell(rows, "number_doc_ext"), QStringLiteral("А-7"));

    // Ordered by goods name on request.
    FDM->Ini()->SetExportInvoicesOrder(1);
    ReadExportInvoiceRows(FDM.get(), rows, false, Out);
    rows.Last();
    EXPECT_EQ(PacketCell(rows, "name"), QStringLiteral("Бинт"));
}

TEST_F(InvoiceExportTest, exchange_PacketRoundTripOverSixFormats)
{
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        // Neither this folder nor its parent exists yet, so the delivery has to create the whole
        // path.
        const QString dir = Target + QString::number(type) + QStringLiteral("/sub");
        {
            TExportNaklToPel m(FDM.get());
            m.SetCurrentInvoice(false, Out);
            // The options are set after SetCurrentInvoice because that call loads the settings
            // saved for the buyer, FileType and Dir among them, and the exporter of the previous
            // pass has saved its own.
            m.FileType = type;
            m.UseZip = true;
            m.AddHeader = true;
            m.OutputVariant = eoDir;
            // The folder is given in quotes. The check after the export expects them removed and a
            // closing slash added.
            m.Dir = QLatin1Char('"') + dir + QLatin1Char('"');
            m.DoExport();
            EXPECT_EQ(m.Dir, dir + QLatin1Char('/'));
        }
        ASSERT_EQ(Names(dir), QStringList{QStringLiteral("12_05.03.2024.zip")});
        MemDataSet rows;
        MakeReaderRows(rows);
        StringList header;
        ReadPeloriaPackage(&rows, &header, dir + QStringLiteral("/12_05.03.2024.zip"));
        ASSERT_EQ(rows.RecordCount(), 3);
        QStringList got;
        // Each row is joined into one string, so a failed comparison shows the complete rows.
        for (rows.First(); !rows.Eof(); rows.Next())
            got << QStringList{PacketCell(rows, "name"), PacketCell(rows, "kol"), PacketCell(rows, "seria"), PacketCell(rows, "upa"), PacketCell(rows, "rosn"),
                               PacketCell(rows, "itogcena")}
                       .join(QLatin1Char('|'));
        // The nulls have to survive every format: row 2 has no box split because its capacity is
        // 0, and row 3 has no series because Lot stores an empty one as null.
        EXPECT_EQ(got, (QStringList{QStringLiteral("Аспирин|25|S-1|2|5|110"), QStringLiteral("Аспирин|2|S-1|<null>|<null>|110"),
                                    QStringLiteral("Бинт|3|<null>|<null>|<null>|50")}));
        EXPECT_EQ(header.Values(QStringLiteral("КОНТРАГЕНТ АЛЬТ.КОД")), QStringLiteral("B-15"));
        // The document code is the external number "А-7", not the internal number 12.
        EXPECT_EQ(header.Values(QStringLiteral("КОД ДОКУМ.")), QStringLiteral("А-7"));
        EXPECT_EQ(header.Values(QStringLiteral("КОНТРАГЕНТ ДОП")), QStringLiteral("доп. текст"));
        // The fixture gives no tax invoice, and the header then leaves the name out instead of
        // writing it with an empty value.
        EXPECT_EQ(header.IndexOfName(QStringLiteral("СЧЕТ-ФАКТУРА")), -1);
    }
}

TEST_F(InvoiceExportTest, exchange_FolderDeliveryZipHeaderAndReplacement)
{
    // Without zip, header.txt is delivered whatever the header flag says; inside a zip it appears
    // only when the flag is set. The file lists are in name order, as Names returns them, and the
    // last name is the one planted as the older file.
    struct Case { int type; bool zip, header; QStringList files; QStringList entries; } cases[] = {
        {1, false, false, {QStringLiteral("header.txt"), QStringLiteral("naklad.dbf")}, {}},
        {3, false, true, {QStringLiteral("header.txt"), QStringLiteral("naklad.txt")}, {}},
        {5, true, false, {QStringLiteral("12_05.03.2024.zip")}, {QStringLiteral("naklad.xml")}},
        {4, true, true, {QStringLiteral("12_05.03.2024.zip")}, {QStringLiteral("header.txt"), QStringLiteral("naklad.csv")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString dir = Target + QString::number(n++);
        QDir().mkpath(dir);
        // An older file of the same name is replaced.
        QFile old(dir + QLatin1Char('/') + c.files.last());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        {
            TExportNaklToPel m(FDM.get());
            m.SetCurrentInvoice(false, Out);
            m.FileType = c.type;
            m.UseZip = c.zip;
            m.AddHeader = c.header;
            m.OutputVariant = eoDir;
            m.Dir = dir;
            m.DoExport();
        }
        EXPECT_EQ(Names(dir), c.files);
        // The planted file holds the three bytes of "old", so a larger size shows that it was
        // replaced.
        EXPECT_GT(QFileInfo(dir + QLatin1Char('/') + c.files.last()).size(), 3);
        if (c.zip) {
            // Python's zipfile module lists the archive, so its content is checked independently
            // of the packet reader.
            const QString listing = Run(Python(), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-l"),
                                                                     dir + QLatin1Char('/') + c.files.first()});
            // The listing has a title line, then one line per entry that begins with the name.
            // Cutting at the first blank works because the packet's file names contain none.
            QStringList entries;
            for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QStringLiteral("File Name")))
                    entries << line.section(QLatin1Char(' '), 0, 0);
            entries.sort();
            EXPECT_EQ(entries, c.entries);
        }
        if (c.type == 3) {
            const QStringList lines = FileLines(dir + QStringLiteral("/naklad.txt"));
            // One line of column names and three rows. FileLines drops the final line break, so no
            // empty line is counted.
            ASSERT_EQ(lines.size(), 4);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("srok\tbarcode\t"))) << lines[0].toStdString();
            const QStringList header = FileLines(dir + QStringLiteral("/header.txt"));
            EXPECT_EQ(header.size(), 18);
            // value() gives an empty string when the header is too short, so a wrong line count
            // above ends in a failed comparison and not in an access out of range.
            EXPECT_EQ(header.value(8), QStringLiteral("№=12"));
        }
    }
}

TEST_F(InvoiceExportTest, exchange_DbfPacketsReadByDbviewUnderShortNames)
{
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        const QString dir = Target + QString::number(type);
        {
            TExportNaklToPel m(FDM.get());
            m.SetCurrentInvoice(false, Out);
            m.FileType = type;
            m.UseZip = false;
            m.OutputVariant = eoDir;
            m.Dir = dir;
            // LD is a position in the list of language names, so it is looked up by name and does
            // not depend on the order of the list.
            m.LD = TExportNaklToPel::LanguageNames().indexOf(QStringLiteral("dBASE RUS cp866 (db866ru0)"));
            m.DoExport();
        }
        const QString file = dir + QStringLiteral("/naklad.dbf");
        // dbview reads dBase III-style tables; FoxPro's (version 0x30) are read by dbfread.
        const QString names = type == 2 ? Run(QStringLiteral("dbview"), {QStringLiteral("-e"), QStringLiteral("-o"), file})
                                        : DbfReadFieldNames(file);
        // A DBF field name holds at most 10 characters, so longer names are shortened:
        // producername, with 12, becomes PRODUCERNM.
        for (const char *name : {"PRODUCERNM", "PRODUCERCN", "DATEPASSP", "ANALIZENM", "ADVPRICES", "ITOGSUMMA"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
        EXPECT_FALSE(names.contains(QStringLiteral("producername"), Qt::CaseInsensitive));
        if (type == 2) {
            const QString rows = Run(QStringLiteral("dbview"), {QStringLiteral("-b"), QStringLiteral("-t"), QStringLiteral("-d|"), file});
            EXPECT_EQ(rows.count(QLatin1Char('\n')), 3) << rows.toStdString();
        } else {
            // The script prints the record count on a line of its own after the fields, so the
            // output ends with the 3.
            EXPECT_TRUE(names.endsWith(QStringLiteral("\n3\n"))) << names.toStdString();
        }
        // The cp866 driver byte.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte 29 of the 32-byte DBF header names the language driver, which follows from the LD
        // chosen above.
        EXPECT_EQ(quint8(f.read(32).at(29)), 0x65);
    }
}

TEST_F(InvoiceExportTest, exchange_TargetEqualToExportFolderMovesNothing)
{
    // The callback below returns this folder without creating it, so it has to exist beforehand.
    QDir().mkpath(Target);
    TExportNaklToPel m(FDM.get());
    m.SetCurrentInvoice(false, Out);
    // The packet is written straight into the delivery folder. A delivery that cleared older files
    // of the same name first would delete the packet itself here.
    m.NewExportFolder = [this] { return Target; };
    m.UseZip = false;
    m.FileType = 4;
    m.OutputVariant = eoDir;
    m.Dir = Target;
    m.DoExport();
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.csv")}));
}

TEST_F(InvoiceExportTest, exchange_SubjectAndOrganisationSettings)
{
    {
        TExportNaklToPel m(FDM.get());
        // Set before the invoice is chosen, because SetCurrentInvoice appends its description to
        // the subject already there.
        m.Theme = QStringLiteral("Заказ");
        m.SetCurrentInvoice(false, Out);
        const QString one = QStringLiteral("Накладная 12  (А-7) от 05.03.2024 Грузополучатель: Аптека 3");
        EXPECT_EQ(m.Theme, QStringLiteral("Заказ ") + one);
        m.SetCurrentInvoice(false, Out);
        // A second call for the same invoice appends the description once more; the earlier text
        // is not replaced.
        EXPECT_EQ(m.Theme, QStringLiteral("Заказ ") + one + QLatin1Char(' ') + one);
        // Nothing is exported in this block. The values reach the settings when the exporter is
        // destroyed at its end, so they can be read only after it.
        m.Dir = QStringLiteral("/tmp/x15");
        m.Body = QStringLiteral("строка 1\r\nстрока 2");
        m.Address = QStringLiteral("b15@example.org");
        m.FileType = 3;
    }
    TMyDBIniFile *ini = FDM->Ini();
    const QString s = QStringLiteral("TExportNaklToPelForm");
    // The keys end in the buyer's ID, here 15, which keeps the settings of each organisation
    // apart.
    EXPECT_EQ(ini->ReadString(s, QStringLiteral("DIR15"), QString()), QStringLiteral("/tmp/x15"));
    // The line break is stored as a marker, which keeps the value on one line; loading turns it
    // back into CR LF.
    EXPECT_EQ(ini->ReadString(s, QStringLiteral("BODY15"), QString()), QStringLiteral("строка 1<ENTERSEPARATOR>строка 2"));
    EXPECT_EQ(ini->ReadString(s, QStringLiteral("address15"), QString()), QStringLiteral("b15@example.org"));
    {
        TExportNaklToPel m(FDM.get());
        // No organisation is known before an invoice is chosen, so nothing has been loaded yet.
        EXPECT_EQ(m.Address, QString());
        m.SetCurrentInvoice(false, Out);
        EXPECT_EQ(m.Address, QStringLiteral("b15@example.org"));
        EXPECT_EQ(m.Body, QStringLiteral("строка 1\r\nстрока 2"));
        EXPECT_EQ(m.FileType, 3);
        EXPECT_EQ(m.Dir, QStringLiteral("/tmp/x15"));
    }
    // Organisation 0 reads nothing and writes with 0.
    Exec("update out_invoices set id_orgs = null where id = :i", {Out});
    {
        TExportNaklToPel m(FDM.get());
        m.SetCurrentInvoice(false, Out);
        // The address saved for organisation 15 must not show up for an invoice without a buyer.
        EXPECT_EQ(m.Address, QString());
        m.Address = QStringLiteral("zero@example.org");
    }
    EXPECT_EQ(ini->ReadString(s, QStringLiteral("address0"), QString()), QStringLiteral("zero@example.org"));
}

TEST_F(InvoiceExportTest, exchange_UnknownInvoiceRefused)
{
    TExportNaklToPel m(FDM.get());
    for (const bool in : {true, false}) {
        try {
            // The ID does not fit into 32 bits, so the message also shows that it is not cut short
            // on the way.
            m.SetCurrentInvoice(in, 987654321012LL);
            // Records the failure without leaving the test, so the other direction and the check
            // after the loop still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), (in ? QStringLiteral("Приходная") : QStringLiteral("Расходная"))
                                       + QStringLiteral(" накладная с ID 987654321012 не найдена в базе данных"));
        }
    }
    // After two refused invoices there is none to export, and MakeFiles answers with an empty
    // string instead of throwing.
    EXPECT_EQ(m.MakeFiles(), QString());
}
