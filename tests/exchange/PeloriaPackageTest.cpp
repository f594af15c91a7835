// The exchange packet reader over packets written by outside tools: the four text and table
// formats, the Paradox table winning over the text one, the header's key pairs, and the
// refusals, after each of which the reader's own folder is gone, nothing else was written,
// Rows is empty and Header as it was.
#include "AppIniFile.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PacketFiles.h"
#include "ParadoxTable.h"
#include "PeloriaPackage.h"
#include "TestDirs.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

#include "QStringPrinter.h"

const QString kHeader = QStringLiteral("ID=1\nКОНТРАГЕНТ №=15\nКОНТРАГЕНТ НАИМЕНОВАНИЕ=ООО Альфа\n"
                                       "КОНТРАГЕНТ АЛЬТ.КОД=\nГРУЗОПОЛУЧАТЕЛЬ №=7\nГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД=G7\n№=123\n");

QByteArray Cp1251(const QString &s) { return Codepage::fromUnicode(s, Codepage::Cp1251); }

// The same two rows in each text format: the first full, the second with only a name.
QByteArray TextRows(const QString &sep, bool cp1251 = true)
{
    const QString text = QStringList{"name", "kol", "REESTRCENA", "PROCNDS", "NDS", "producercountryname", "advprices",
                                     "CENA", "producername"}
                             .join(sep) +
                         "\r\n" +
                         QStringList{"Аспирин", "1,5", "12,5", "10", "20", "Германия", "1;2", "99", "Байер"}.join(sep) +
                         "\r\n" + QStringList{"Бинт", "", "", "", "", "", "", "", ""}.join(sep) + "\r\n";
    return cp1251 ? Cp1251(text) : text.toUtf8();
}

QByteArray XmlRows()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"name\" fieldtype=\"string\" WIDTH=\"40\"/><FIELD attrname=\"kol\" fieldtype=\"r8\"/>"
               "<FIELD attrname=\"reestrcena\" fieldtype=\"r8\"/><FIELD attrname=\"procnds\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"nds\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"producercountryname\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"advprices\" fieldtype=\"string\" WIDTH=\"40\"/><FIELD attrname=\"cena\" fieldtype=\"r8\"/>"
               "<FIELD attrname=\"producername\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "</FIELDS><PARAMS/></METADATA><ROWDATA>"
               "<ROW name=\"Аспирин\" kol=\"1.5\" reestrcena=\"12.5\" procnds=\"10\" nds=\"20\" producercountryname=\"Германия\" "
               "advprices=\"1;2\" cena=\"99\" producername=\"Байер\"/><ROW name=\"Бинт\"/></ROWDATA></DATAPACKET>")
        .toUtf8();
}

QByteArray DbfRows()
{
    return packets::FoxProTable({"NAME:C:40:0", "KOL:N:10:3", "REESTRCENA:N:12:2", "PROCNDS:N:3:0", "NDS:N:3:0",
                                 "PRODUCERCN:C:30:0", "ADVPRICES:C:20:0", "CENA:N:10:2", "PRODUCERNM:C:30:0"},
                                {{"Аспирин", "1.500", "12.50", "10", "20", "Германия", "1;2", "99.00", "Байер"},
                                 {"Бинт", "", "", "", "", "", "", "", ""}});
}

// A Paradox table of rows named "Из Paradox" (kol 3, 4 …), written with pxlib.
void WriteParadox(const QString &path, int rowCount = 1)
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    // pxlib takes the field array and its names over and frees them with the table.
    auto *fields = static_cast<pxfield_t *>(std::malloc(2 * sizeof(pxfield_t)));
    fields[0] = {strdup("name"), pxfAlpha, 40, 0};
    fields[1] = {strdup("kol"), pxfNumber, 8, 0};
    ASSERT_GE(PX_create_file(doc, fields, 2, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    QByteArray name = Cp1251(QStringLiteral("Из Paradox"));
    for (int i = 0; i < rowCount; ++i) {
        std::vector<char> rec(48, 0);
        PX_put_data_alpha(doc, rec.data(), 40, name.data());
        PX_put_data_double(doc, rec.data() + 40, 8, 3.0 + i);
        PX_put_record(doc, rec.data());
    }
    PX_close(doc);
    PX_delete(doc);
}

class exchange_packet : public ::testing::Test
{
protected:
    QTemporaryDir work;          // the packets
    std::unique_ptr<QTemporaryDir> tmp; // the system temporary folder during the test
    QByteArray savedTmp;
    MemDataSet rows;
    StringList header;

    void SetUp() override
    {
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        tmp = std::make_unique<QTemporaryDir>();
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp->path()));
        FieldDefs &d = rows.GetFieldDefs();
        d.Add("name", ftString, 100);
        d.Add("kol", ftFloat);
        d.Add("price_registry", ftFloat);
        d.Add("NDS", ftInteger);
        d.Add("name_country", ftString, 100);
        d.Add("Adv_Prices_In", ftString, 100);
        d.Add("producername", ftString, 100);
        d.Add("cena", ftFloat);
        rows.CreateDataSet();
        rows.Append();
        rows.FieldByName("name")->SetAsString("старая строка");
        rows.Post();
        header.Add("X=1");
    }
    void TearDown() override
    {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    QString Zip(const std::vector<packets::Entry> &entries)
    {
        const QString path = work.filePath("packet.zip");
        QFile::remove(path);
        packets::WriteZip(path, entries);
        return path;
    }
    // The reader left nothing behind: the temporary folder is empty, the packet's folder holds
    // the packet alone.
    void ExpectNothingLeft()
    {
        EXPECT_TRUE(QDir(tmp->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        const QStringList there = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_LE(there.size(), 1) << there.join(',').toStdString();
    }
    QString Value(const char *field) { return rows.FieldByName(field)->AsString(); }
};

TEST_F(exchange_packet, FormatsGiveTheSameRowsAndHeader)
{
    struct Case
    {
        const char *table;
        QByteArray content;
        bool dbf;
    };
    const Case cases[] = {
        {"naklad.txt", TextRows("\t"), false},
        {"naklad.csv", TextRows(";").replace("1;2", "\"1;2\""), false},
        {"naklad.xml", XmlRows(), false},
        {"naklad.dbf", DbfRows(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        ReadPeloriaPackage(&rows, &header, Zip({{"header.txt", packets::ToCp1251(kHeader)}, {c.table, c.content}}));
        EXPECT_EQ(header.Values("КОНТРАГЕНТ АЛЬТ.КОД"), "15");
        EXPECT_EQ(header.IndexOfName("КОНТРАГЕНТ №"), -1);
        EXPECT_EQ(header.Values("ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД"), "G7"); // a code sent is kept
        EXPECT_EQ(header.IndexOfName("ГРУЗОПОЛУЧАТЕЛЬ №"), -1);
        EXPECT_EQ(header.Values("КОНТРАГЕНТ НАИМЕНОВАНИЕ"), "ООО Альфа");
        EXPECT_EQ(header.Values("№"), "123");
        EXPECT_EQ(header.IndexOfName("X"), -1);
        ASSERT_EQ(rows.RecordCount(), 2);
        EXPECT_EQ(rows.RecNo(), 1);
        EXPECT_EQ(Value("name"), "Аспирин");
        EXPECT_DOUBLE_EQ(rows.FieldByName("kol")->AsFloat(), 1.5);
        EXPECT_DOUBLE_EQ(rows.FieldByName("price_registry")->AsFloat(), 12.5);
        EXPECT_EQ(rows.FieldByName("NDS")->AsInteger(), 10); // PROCNDS before NDS
        EXPECT_TRUE(rows.FieldByName("cena")->IsNull());     // CENA is never copied
        EXPECT_EQ(Value("Adv_Prices_In"), "1;2");
        // The DBF names are not mapped back: PRODUCERNM and PRODUCERCN reach nothing.
        EXPECT_EQ(Value("name_country"), c.dbf ? "" : "Германия");
        EXPECT_EQ(Value("producername"), c.dbf ? "" : "Байер");
        rows.Next();
        EXPECT_EQ(Value("name"), "Бинт");
        EXPECT_TRUE(rows.FieldByName("kol")->IsNull());
        EXPECT_TRUE(rows.FieldByName("NDS")->IsNull());
        ExpectNothingLeft();
    }
}

TEST_F(exchange_packet, ParadoxTableWinsOverText)
{
    const QString db = work.filePath("naklad.db");
    WriteParadox(db);
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray paradox = f.readAll();
    f.close();
    QFile::remove(db);
    ReadPeloriaPackage(&rows, &header,
                       Zip({{"header.txt", packets::ToCp1251(kHeader)}, {"naklad.txt", TextRows("\t")}, {"naklad.db", paradox}}));
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(Value("name"), "Из Paradox");
    EXPECT_DOUBLE_EQ(rows.FieldByName("kol")->AsFloat(), 3.0);
    ExpectNothingLeft();
}

TEST_F(exchange_packet, HeaderInUtf8AfterByteOrderMark)
{
    ReadPeloriaPackage(&rows, &header,
                       Zip({{"header.txt", QByteArray("\xEF\xBB\xBF") + kHeader.toUtf8()}, {"naklad.txt", TextRows("\t")}}));
    EXPECT_EQ(header.Values("КОНТРАГЕНТ НАИМЕНОВАНИЕ"), "ООО Альфа");
    EXPECT_EQ(header.Values("ID"), "1");
}

namespace {
QString fuzzFile(QStringView name) { return vex::test::SourceDir(u"/tests/exchange/data/fuzz/") + name.toString(); }
} // namespace

TEST_F(exchange_packet, BadPacketsAreRefusedAndLeaveNothing)
{
    const QString prefix = QStringLiteral("Импорт накладной из файла формата Peloria-Peloria: ");
    const QByteArray head = packets::ToCp1251(kHeader);
    QByteArray badCodePage = DbfRows();
    badCodePage[29] = char(0x99);
    QByteArray badType = DbfRows();
    badType[32 + 11] = 'Q'; // the first column's type
    struct Case
    {
        const char *what;
        std::function<QString()> packet;
        QString message; // the whole message, or its start when it ends with "…"
    };
    const QString notZip = work.filePath("text.zip");
    const Case cases[] = {
        {"empty name", [] { return QString(); }, prefix + "не указан файл"},
        {"missing file", [&] { return work.filePath("none.zip"); },
         prefix + "файл " + work.filePath("none.zip") + " не найден."},
        {"rows table only", [&] { return Zip({{"naklad.txt", TextRows("\t")}}); },
         prefix + " Не могу найти данные в указаном пакете"},
        {"header only", [&] { return Zip({{"header.txt", head}}); }, prefix + " Не могу найти данные в указаном пакете"},
        {"rows table in a folder", [&] { return Zip({{"header.txt", head}, {"sub/naklad.txt", TextRows("\t")}}); },
         prefix + " Не могу найти данные в указаном пакете"},
        {"parent step", [&] { return Zip({{"header.txt", head}, {"../evil.txt", "x"}}); },
         prefix + "недопустимое имя файла в пакете: ../evil.txt"},
        {"absolute name", [&] { return Zip({{"/tmp/evil.txt", "x"}}); },
         prefix + "недопустимое имя файла в пакете: /tmp/evil.txt"},
        {"drive letter", [&] { return Zip({{"C:evil.txt", "x"}}); }, prefix + "недопустимое имя файла в пакете: C:evil.txt"},
        {"300 MB of zeros", [&] { return Zip({{"header.txt", head}, {"naklad.txt", "zeros:314572800"}}); },
         prefix + "размер распакованных данных превышает 200 МБ"},
        {"text named zip",
         [&] {
             QFile f(notZip);
             f.open(QIODevice::WriteOnly);
             f.write("это не архив\r\n");
             return notZip;
         },
         prefix + "файл " + notZip + " не является zip-архивом"},
        {"broken xml", [&] { return Zip({{"header.txt", head}, {"naklad.xml", XmlRows().left(300)}}); },
         prefix + "ошибка чтения naklad.xml: документ XML неожиданно закончился (строка 1, позиция 300)"},
        {"unknown code page", [&] { return Zip({{"header.txt", head}, {"naklad.dbf", badCodePage}}); },
         prefix + "ошибка чтения naklad.dbf: Таблица DBF повреждена: неизвестный байт драйвера языка 0x99"},
        {"unknown field type", [&] { return Zip({{"header.txt", head}, {"naklad.dbf", badType}}); },
         prefix + "ошибка чтения naklad.dbf: Таблица DBF повреждена: неизвестный тип поля NAME: Q"},
        {"truncated dbf", [&] { return Zip({{"header.txt", head}, {"naklad.dbf", DbfRows().left(700)}}); },
         prefix + "ошибка чтения naklad.dbf: Таблица DBF повреждена: файл короче заявленных 2 записей"},
        // an XML rows table declaring an entity: refused at once, the error's text included
        // (once 2.4 GB and 100 s for 1.2 KB, or the reader's English)
        // an ill-formed rows table: the fault in Russian with its place (once the reader's English)
        {"an end tag that is not the open one", [] { return fuzzFile(u"xml/packet_tag_mismatch.zip"); },
         prefix + "ошибка чтения naklad.xml: текст не является правильно составленным XML (строка 1, позиция …"},
        {"an attribute twice", [] { return fuzzFile(u"xml/packet_attribute_twice.zip"); },
         prefix + "ошибка чтения naklad.xml: текст не является правильно составленным XML (строка 1, позиция …"},
        {"an entity used 300,000 times", [] { return fuzzFile(u"xml/packet_entity_quadratic.zip"); },
         prefix + "ошибка чтения naklad.xml: В XML недопустимы объявления сущностей (DOCTYPE)"},
        {"entities past the expansion limit", [] { return fuzzFile(u"xml/packet_entity_laughs.zip"); },
         prefix + "ошибка чтения naklad.xml: В XML недопустимы объявления сущностей (DOCTYPE)"},
        // a Number field whose header gives it 10 bytes (once "stack smashing detected")
        {"a number field of 10 bytes", [] { return fuzzFile(u"paradox/packet_paradox_number_length_10.zip"); },
         prefix + "ошибка чтения naklad.db: Таблица Paradox повреждена: неверная длина поля …"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString packet = c.packet();
        QString message;
        try {
            ReadPeloriaPackage(&rows, &header, packet);
        } catch (const Exception &e) {
            message = e.message();
        }
        if (c.message.endsWith(QChar(0x2026)))
            EXPECT_TRUE(message.startsWith(c.message.chopped(1))) << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
        EXPECT_EQ(rows.RecordCount(), 0);
        EXPECT_EQ(header.Text(), "X=1\r\n");
        QFile::remove(notZip);
        ExpectNothingLeft();
        // Fill Rows again for the next case.
        rows.Append();
        rows.FieldByName("name")->SetAsString("старая строка");
        rows.Post();
    }
}

// Paradox tables whose header or block chain does not describe the file are refused before
// pxlib opens them (it followed a looping chain for ever); a sound table of several blocks
// reads whole.
TEST_F(exchange_packet, DamagedParadoxTablesAreRefused)
{
    const QString db = work.filePath("naklad.db");
    WriteParadox(db, 200);
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sound = f.readAll();
    f.close();
    auto u16 = [&](int at) { return int(quint8(sound[at]) | quint8(sound[at + 1]) << 8); };
    const int headerSize = u16(0x02), blocks = u16(0x0C);
    ASSERT_GT(blocks, 2); // the rows take several blocks
    ASSERT_EQ(u16(0x25), 0xFF00); // no password: the key 0xFF00FF00 sends to the data header's 0
    ASSERT_EQ(u16(0x27), 0xFF00);
    auto patch = [](QByteArray b, int at, int value) {
        b[at] = char(value & 0xFF);
        b[at + 1] = char(value >> 8);
        return b;
    };
    auto patched = [&](int at, int value) { return patch(sound, at, value); };
    // The field descriptions (type, size) follow the data header: name (alpha 40), kol (number 8).
    ASSERT_EQ(u16(0x78), 40 << 8 | pxfAlpha);
    ASSERT_EQ(u16(0x7A), 8 << 8 | pxfNumber);
    const QString damaged = QStringLiteral("Таблица Paradox повреждена: ");
    struct Case
    {
        const char *what;
        QByteArray file;
        QString message;
    } cases[] = {
        {"the first block leads to itself", patched(headerSize, 1), damaged + "цепочка блоков данных неверна (блок 1)"},
        {"the last block leads back to the first", patched(headerSize + (blocks - 1) * (u16(0x04) >> 8) * 1024, 1),
         damaged + "цепочка блоков данных неверна (блок 1)"},
        {"more blocks than the file holds", patched(0x0C, blocks + 1),
         damaged + QStringLiteral("заголовок описывает %1 блоков, в файле их меньше").arg(blocks + 1)},
        {"first block past the count", patched(0x0E, blocks + 1), damaged + "неверный номер первого или последнего блока"},
        {"a record less in the header", patched(0x06, 199), damaged + "в заголовке 199 записей, в блоках данных 200"},
        {"unknown version", patched(0x38, 0), damaged + "неизвестная версия файла (0)"},
        {"an index file", patched(0x04, quint8(sound[0x05]) << 8 | 1), damaged + "файл не является таблицей данных (тип 1)"},
        {"a field of no known type", patched(0x78, 40 << 8), damaged + "неизвестный тип поля name (0)"},
        {"blob fields alone", patch(patched(0x78, 40 << 8 | pxfBLOb), 0x7A, 8 << 8 | pxfBLOb),
         damaged + "в таблице нет полей, которые можно прочитать"},
        // pxlib deciphers the blocks of such a table, so its chain is not the one checked here.
        {"a password", patched(0x5C, 0x1234), "Таблица Paradox защищена паролем: такие таблицы не читаются"},
        // the library copies a value by the field's length into a variable of the type's size
        {"a number of 10 bytes", patched(0x7A, 10 << 8 | pxfNumber), damaged + "неверная длина поля kol: 10"},
        {"a currency of 40 bytes", patched(0x7A, 40 << 8 | pxfCurrency), damaged + "неверная длина поля kol: 40"},
        {"a timestamp of 12 bytes", patched(0x7A, 12 << 8 | pxfTimestamp), damaged + "неверная длина поля kol: 12"},
        {"a long of 2 bytes", patched(0x7A, 2 << 8 | pxfLong), damaged + "неверная длина поля kol: 2"},
        {"cut in the header", sound.left(0x40), damaged + "файл короче заголовка"},
        {"cut in the blocks", sound.left(sound.size() - 100),
         damaged + QStringLiteral("заголовок описывает %1 блоков, в файле их меньше").arg(blocks)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile out(db);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.file);
        out.close();
        MemDataSet table;
        QString message;
        try {
            ParadoxTable::ReadFile(db, table);
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
    }

    // The sound table, every block of it.
    QFile out(db);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(sound);
    out.close();
    MemDataSet table;
    ParadoxTable::ReadFile(db, table);
    ASSERT_EQ(table.RecordCount(), 200);
    table.Last();
    EXPECT_DOUBLE_EQ(table.FieldByName("kol")->AsFloat(), 202.0);
    QFile::remove(db);

    // The 58-byte table found by fuzzing, alone and in a packet as the import reads it.
    const QString fuzzDir = vex::test::SourceDir(u"/tests/exchange/data/fuzz/paradox/");
    try {
        ParadoxTable::ReadFile(fuzzDir + "paradox_open_endless_loop.db", table);
        ADD_FAILURE() << "read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(damaged)) << e.message().toStdString();
    }
    try {
        ReadPeloriaPackage(&rows, &header, fuzzDir + "packet_paradox_endless_loop.zip");
        ADD_FAILURE() << "read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Импорт накладной из файла формата Peloria-Peloria: ошибка чтения naklad.db: ")
                                           + damaged))
            << e.message().toStdString();
    }
    EXPECT_EQ(rows.RecordCount(), 0);
    ExpectNothingLeft();

    // The 4 KB table whose Number field claims 10 bytes (once "stack smashing detected").
    try {
        ParadoxTable::ReadFile(fuzzFile(u"paradox/paradox_number_length_10.db"), table);
        ADD_FAILURE() << "read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(damaged + "неверная длина поля ")) << e.message().toStdString();
    }
    // BCD values whose digits disagree with the field's stay Null, and the rest of the table
    // reads (the library kept the text it made for them: LeakSanitizer's report).
    ParadoxTable::ReadFile(fuzzFile(u"paradox/paradox_bcd.db"), table);
    EXPECT_EQ(table.RecordCount(), 3);
    for (table.First(); !table.Eof(); table.Next())
        EXPECT_TRUE(table.Fields(0)->IsNull());
}

// BCD values are read by the field's digits after the point (the field's length was given
// instead: every BCD value was lost, and the library kept the text it made for it).
TEST_F(exchange_packet, ParadoxBcdValuesRead)
{
    const QString db = work.filePath("bcd.db");
    PX_boot();
    pxdoc_t *doc = PX_new();
    auto *fields = static_cast<pxfield_t *>(std::malloc(2 * sizeof(pxfield_t)));
    fields[0] = {strdup("name"), pxfAlpha, 10, 0};
    fields[1] = {strdup("summa"), pxfBCD, 17, 2};
    ASSERT_GE(PX_create_file(doc, fields, 2, QFile::encodeName(db).constData(), pxfFileTypNonIndexDB), 0);
    for (const char *value : {"1234.56", "-7.25"}) {
        std::vector<char> rec(27, 0);
        PX_put_data_alpha(doc, rec.data(), 10, const_cast<char *>("x"));
        PX_put_data_bcd(doc, rec.data() + 10, 2, const_cast<char *>(value));
        PX_put_record(doc, rec.data());
    }
    PX_close(doc);
    PX_delete(doc);
    MemDataSet table;
    ParadoxTable::ReadFile(db, table);
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_DOUBLE_EQ(table.FieldByName("summa")->AsFloat(), 1234.56);
    table.Next();
    EXPECT_DOUBLE_EQ(table.FieldByName("summa")->AsFloat(), -7.25);
}

TEST_F(exchange_packet, DbfFieldNameMap)
{
    StringList map;
    map.Add("old");
    FillDBFFieldNameMap(&map);
    EXPECT_EQ(map.Text(), "PRODUCERNAME=PRODUCERNM\r\nANALIZENAME=ANALIZENM\r\nDATEANALIZE=DATEANALIZ\r\n"
                          "PRODUCERCOUNTRYNAME=PRODUCERCN\r\nPRODUCERCOUNTRY=PRODUCERC\r\nDATEPASSPORT=DATEPASSP\r\n"
                          "PRODUCERCOUNTRY=PRODUCERC\r\nPRODUCERCOUNTRY=PRODUCERC\r\n");
    FillDBFFieldNameMap(nullptr);
    EXPECT_EQ(GetDBFFieldName("ProducerName"), "PRODUCERNM");
    EXPECT_EQ(GetDBFFieldName("producercountry"), "PRODUCERC");
    EXPECT_EQ(GetDBFFieldName("kol"), "kol");
}

} // namespace
