#include "DataTestUtil.h"
#include "TestDirs.h"

#include "DataPacketWriter.h"
#include "Exceptions.h"
#include "FormatSettings.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

void expectSameData(MemDataSet &a, MemDataSet &b)
{
    ASSERT_TRUE(a.GetFieldDefs() == b.GetFieldDefs());
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    a.First();
    b.First();
    while (!a.Eof()) {
        for (int i = 0; i < a.FieldCount(); ++i)
            EXPECT_TRUE(a.Fields(i)->Value().identical(b.Fields(i)->Value()))
                << a.Fields(i)->FieldName().toStdString() << " row " << a.RecNo() << ": "
                << a.Fields(i)->AsString().toStdString() << " / " << b.Fields(i)->AsString().toStdString();
        a.Next();
        b.Next();
    }
}

// Every kind of field with a row of values and a row of nulls.
void makeAllTypes(MemDataSet &ds)
{
    FieldDefs &d = ds.GetFieldDefs();
    d.Add("S", ftString, 10, true);
    d.Add("WS", ftWideString, 5);
    d.Add("I2", ftSmallint);
    d.Add("I4", ftInteger);
    d.Add("I8", ftLargeint);
    d.Add("R8", ftFloat);
    d.Add("CUR", ftCurrency);
    d.Add("BCD", ftBCD, 4).Precision = 18;
    d.Add("D", ftDate);
    d.Add("T", ftTime);
    d.Add("DT", ftDateTime);
    d.Add("B", ftBoolean);
    d.Add("M", ftMemo);
    d.Add("BL", ftBlob);
    d.Add("N", ftAutoInc);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("S")->SetAsString("Пр\"иве<т>");
    ds.FieldByName("WS")->SetAsString("ü€");
    ds.FieldByName("I2")->SetAsInteger(-7);
    ds.FieldByName("I4")->SetAsInteger(2147483647);
    ds.FieldByName("I8")->SetAsLargeInt(9007199254740993LL);
    ds.FieldByName("R8")->SetAsFloat(0.1);
    ds.FieldByName("CUR")->SetAsCurrency(Currency::fromRaw(-12345));
    ds.FieldByName("BCD")->SetAsCurrency(Currency::fromRaw(922337203685477LL * 10000));
    ds.FieldByName("D")->SetAsDateTime(dt::EncodeDate(2024, 2, 29));
    ds.FieldByName("T")->SetAsDateTime(dt::EncodeTime(23, 59, 58, 7));
    ds.FieldByName("DT")->SetAsDateTime(dt::EncodeDateTime(1999, 12, 31, 1, 2, 3, 400));
    ds.FieldByName("B")->SetAsBoolean(false);
    ds.FieldByName("M")->SetAsString("a\r\nb\tc");
    ds.FieldByName("BL")->SetAsBytes(QByteArray("\x00\x01\xff", 3));
    ds.Post();
    ds.Append();
    ds.FieldByName("S")->SetAsString("");
    ds.Post();
}

} // namespace

TEST(data, PacketsRoundTripEveryFieldKind)
{
    MemDataSet src;
    makeAllTypes(src);
    for (PacketFormat f : {PacketFormat::Binary, PacketFormat::Xml}) {
        QByteArray packet = src.SaveToBytes(f);
        MemDataSet dst;
        dst.LoadFromBytes(packet);
        expectSameData(src, dst);
        // The auto-increment counter continues after the loaded values.
        dst.Append();
        dst.FieldByName("S")->SetAsString("x");
        dst.Post();
        EXPECT_EQ(dst.FieldByName("N")->AsInteger(), 3);
    }
    EXPECT_THROW(MemDataSet().LoadFromBytes("garbage"), EDatabaseError);
    EXPECT_THROW(MemDataSet().LoadFromBytes("<root/>"), EDatabaseError);
    QByteArray cut = src.SaveToBytes();
    cut.chop(3);
    EXPECT_THROW(MemDataSet().LoadFromBytes(cut), EDatabaseError);
}

TEST(data, XmlPacketIsReadableByOtherParsers)
{
    MemDataSet demo;
    MakeDemo(demo);
    QByteArray xml = demo.SaveToBytes(PacketFormat::Xml);
    QByteArray bin = demo.SaveToBytes(PacketFormat::Binary);
    EXPECT_FALSE(bin.left(200).contains("DATAPACKET"));
    int start = xml.indexOf('<', xml.indexOf("?>"));
    EXPECT_TRUE(xml.mid(start).startsWith("<DATAPACKET Version=\"2.0\">")) << xml.toStdString();

    QTemporaryDir dir;
    QString path = dir.filePath("demo.xml");
    demo.SaveToFile(path); // ".xml" chooses the XML form
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);
    QProcess py;
    py.start("python3", {"-c",
                         "import sys, xml.etree.ElementTree as E\n"
                         "r = E.parse(sys.argv[1]).getroot()\n"
                         "print(r.tag, r.get('Version'))\n"
                         "for row in r.iter('ROW'): print(repr(row.get('NAME')))\n"
                         "print([(x.get('attrname'), x.get('fieldtype'), x.get('WIDTH')) for x in r.iter('FIELD')])\n",
                         path});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              QString("DATAPACKET 2.0\n'a \"b\"'\n'x;y'\n''\n"
                      "[('ID', 'i4', None), ('NAME', 'string', '20'), ('PRICE', 'r8', None)]\n"));
}

TEST(data, ForeignXmlPacketsLoad)
{
    // A packet as another program writes it: a memo with CR LF as character references,
    // a row state attribute, a missing attribute for Null, and undeclared ANSI text.
    QByteArray packet =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"VER\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"Script\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"8\"/>"
        "<FIELD attrname=\"SUMMA\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
        "<FIELD attrname=\"WHEN\" fieldtype=\"dateTime\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" VER=\"700\" Script=\"select 1&#13;&#10;from rdb$database;\" SUMMA=\"-12.5\" WHEN=\"20231231T23:59:59000\"/>"
        "<ROW VER=\"701\" Script=\"\xCF\xF0\xE8\xE2\xE5\xF2\"/>"
        "</ROWDATA></DATAPACKET>";
    MemDataSet ds;
    ds.LoadFromBytes(packet);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("SCRIPT")->DataType(), ftMemo);
    EXPECT_EQ(ds.FieldByName("Script")->AsString(), QString("select 1\r\nfrom rdb$database;"));
    EXPECT_EQ(ds.FieldByName("SUMMA")->AsCurrency().raw(), -125000);
    EXPECT_EQ(ds.FieldByName("SUMMA")->DataType(), ftBCD);
    EXPECT_EQ(ds.FieldByName("WHEN")->AsDateTime(), dt::EncodeDateTime(2023, 12, 31, 23, 59, 59, 0));
    ds.Next();
    EXPECT_EQ(ds.FieldByName("VER")->AsInteger(), 701);
    EXPECT_EQ(ds.FieldByName("Script")->AsString(), QString("Привет"));
    EXPECT_TRUE(ds.FieldByName("SUMMA")->IsNull());
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Our own writer keeps CR and LF inside attribute values as references.
    QByteArray again = ds.SaveToBytes(PacketFormat::Xml);
    EXPECT_TRUE(again.contains("select 1&#13;&#10;from")) << again.toStdString();
}

namespace {

// A binary packet written by hand: one field of the given type and one row with one value.
QByteArray oneValuePacket(qint32 fieldType, quint8 valueKind, const std::function<void(QDataStream &)> &value)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(0x56584450) << quint16(1) << qint32(1);
    s << QString("F") << fieldType << qint32(0) << qint32(0) << false;
    s << qint64(1) << valueKind;
    value(s);
    return out;
}

} // namespace

TEST(data, BinaryPacketsFromOutsideAreChecked)
{
    // Packets that once loaded wrongly or endlessly: each is refused with the packet error.
    struct FileCase
    {
        const char *file;
        const char *message;
    } files[] = {
        // An Int64 of 2^40 in a Smallint field; its XML save would no longer load.
        {"binary_value_type_unchecked.bin", "Неверный формат пакета данных: значение 1099511627776 вне допустимого диапазона поля I2"},
        {"binary_unknown_field_type_becomes_string.bin", "Неверный формат пакета данных: неизвестный тип поля 0"},
        // No fields and 2^62 rows: refused at once, nothing allocated.
        {"binary_zero_fields_huge_rowcount.bin",
         "Неверный формат пакета данных: число строк 4611686018427387904 не соответствует размеру пакета"},
        {"binary_truncated_rows.bin",
         "Неверный формат пакета данных: число строк 4611686018427387904 не соответствует размеру пакета"},
        // An XML packet whose FIELD elements are misspelt: two rows and no field. Its binary
        // save would not load again.
        {"xml_rows_without_fields.bin", "Неверный формат пакета данных: строки без описания полей"},
        // A wide string of 2^30 characters: its XML width, twice that, no longer fits 32 bits
        // (it was written as -2147483648, which loaded again).
        {"binary_widestring_width_overflow.bin",
         "Неверный формат пакета данных: недопустимый размер поля QTÙ (1073741824, точность 3276800)"},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.file);
        MemDataSet ds;
        try {
            ds.LoadFromFile(vex::test::SourceDir(u"/tests/data/data/fuzz/packet/") + c.file);
            ADD_FAILURE() << "loaded";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(ds.Active());
    }

    // Values of another kind than their field's: numbers that fit are taken in the field's own
    // kind, everything else refuses the packet.
    auto i64 = [](qint64 v) { return [v](QDataStream &s) { s << v; }; };
    auto i32 = [](qint32 v) { return [v](QDataStream &s) { s << v; }; };
    auto dbl = [](double v) { return [v](QDataStream &s) { s << v; }; };
    auto str = [](const char *v) { return [v](QDataStream &s) { s << QString(v); }; };
    struct ValueCase
    {
        DataType field;
        Variant::Type kind;
        std::function<void(QDataStream &)> value;
        const char *loaded; // nullptr: refused
    } values[] = {
        {ftSmallint, Variant::Int64, i64(-32768), "-32768"},
        {ftSmallint, Variant::Int32, i32(32768), nullptr},
        {ftInteger, Variant::Int64, i64(qint64(1) << 31), nullptr},
        {ftInteger, Variant::String, str("5"), nullptr},
        {ftLargeint, Variant::Int32, i32(-5), "-5"},
        {ftLargeint, Variant::Double, dbl(1.5), nullptr},
        {ftFloat, Variant::Int32, i32(3), "3"},
        {ftCurrency, Variant::Double, dbl(1.25), "1,25"},
        {ftCurrency, Variant::Double, dbl(1e300), nullptr},
        {ftString, Variant::Int32, i32(1), nullptr},
        {ftBoolean, Variant::Int32, i32(1), nullptr},
        {ftDate, Variant::Double, dbl(std::nan("")), nullptr},
        {ftDateTime, Variant::DateTimeT, dbl(1e20), nullptr},
        {ftDate, Variant::DateTimeT, dbl(45000), "15.03.2023"},
    };
    const FormatSettings old = GetFormatSettings();
    SetProcessFormatSettings(RussianFormatSettings());
    for (const ValueCase &c : values) {
        SCOPED_TRACE(DataTypeName(c.field).toStdString() + " " + std::to_string(int(c.kind)));
        MemDataSet ds;
        const QByteArray packet = oneValuePacket(c.field, quint8(c.kind), c.value);
        if (!c.loaded) {
            EXPECT_THROW(ds.LoadFromBytes(packet), EDatabaseError);
            continue;
        }
        ds.LoadFromBytes(packet);
        EXPECT_EQ(ds.Fields(0)->AsString(), QString::fromUtf8(c.loaded));
        // What loads saves and loads again in both forms.
        for (PacketFormat f : {PacketFormat::Binary, PacketFormat::Xml}) {
            MemDataSet again;
            again.LoadFromBytes(ds.SaveToBytes(f));
            EXPECT_EQ(again.Fields(0)->AsString(), QString::fromUtf8(c.loaded));
        }
    }
    SetProcessFormatSettings(old);
}

TEST(data, FieldNamesXmlCannotHoldAreRefusedWhenSavingXml)
{
    // A field name becomes an attribute of every XML row: a name XML cannot hold would write
    // a packet that never loads again, so saving it as XML is refused; binary keeps it.
    struct Case
    {
        const char *name;
        bool xml;
    } cases[] = {{"ЦЕНА_С_НДС", true}, {"_A.B-1", true}, {"NA:ME", false}, {"A B", false}, {"1A", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemDataSet ds;
        ds.GetFieldDefs().Add(QString::fromUtf8(c.name), ftInteger);
        ds.CreateDataSet();
        ds.Append();
        ds.Fields(0)->SetAsInteger(5);
        ds.Post();
        MemDataSet again;
        again.LoadFromBytes(ds.SaveToBytes(PacketFormat::Binary));
        EXPECT_EQ(again.Fields(0)->AsInteger(), 5);
        if (c.xml) {
            again.LoadFromBytes(ds.SaveToBytes(PacketFormat::Xml));
            EXPECT_EQ(again.Fields(0)->FieldName(), QString::fromUtf8(c.name));
        } else {
            try {
                ds.SaveToBytes(PacketFormat::Xml);
                ADD_FAILURE() << "saved";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Неверный формат пакета данных: имя поля \"%1\" нельзя записать в XML").arg(QString::fromUtf8(c.name)));
            }
        }
    }
}

// Field widths of XML packets: a width from 0 to the largest a wide string can have (its XML
// width, twice its size, in 32 bits) loads and saves the same width again; a negative width,
// one past that and text that is no number refuse the packet.
TEST(data, PacketFieldWidthsStayWithinTheFormat)
{
    struct Case
    {
        const char *type;
        const char *width;
        int size; // -1: refused
    } cases[] = {
        {"string.uni", "2147483646", 1073741823},
        {"string.uni", "40", 20},
        {"string", "0", 0},
        {"string", "2147483647", -1},
        {"string.uni", "-2147483648", -1},
        {"string", "-1", -1},
        {"string", "20x", -1},
        {"string.uni", "99999999999", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.width);
        const QByteArray packet = QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"")
            + c.type + "\" WIDTH=\"" + c.width + "\"/></FIELDS></METADATA><ROWDATA><ROW S=\"x\"/></ROWDATA></DATAPACKET>";
        MemDataSet ds;
        if (c.size < 0) {
            try {
                ds.LoadFromBytes(packet);
                ADD_FAILURE() << "loaded";
            } catch (const EDatabaseError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Неверный формат пакета данных: недопустимый размер поля S")))
                    << e.message().toStdString();
            }
            continue;
        }
        ds.LoadFromBytes(packet);
        EXPECT_EQ(ds.GetFieldDefs()[0].Size, c.size);
        const QByteArray xml = ds.SaveToBytes(PacketFormat::Xml);
        EXPECT_TRUE(xml.contains(QByteArray("WIDTH=\"") + c.width + "\"")) << xml.toStdString();
        for (PacketFormat f : {PacketFormat::Binary, PacketFormat::Xml}) {
            MemDataSet again;
            again.LoadFromBytes(ds.SaveToBytes(f));
            EXPECT_EQ(again.GetFieldDefs()[0].Size, c.size);
            EXPECT_EQ(again.Fields(0)->AsString(), QStringLiteral("x"));
        }
    }
}

// The binary packet is QDataStream's Qt 6.0 encoding: the header, then each value as its kind
// and its data (a null text or byte array as length 0xFFFFFFFF); written row by row it is the
// same packet.
TEST(data, BinaryPacketIsTheDataStreamEncoding)
{
    MemDataSet src;
    makeAllTypes(src);
    src.Append();
    src.FieldByName("S")->SetAsString(QString());
    src.FieldByName("M")->SetAsString(QString::fromUtf8("многострочный\r\nтекст"));
    src.FieldByName("BL")->SetAsBytes(QByteArray(""));
    src.Post();
    QByteArray expected;
    QDataStream s(&expected, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(0x56584450) << quint16(1) << qint32(src.GetFieldDefs().Count());
    for (const FieldDef &d : src.GetFieldDefs())
        s << d.Name << qint32(d.DataType) << qint32(d.Size) << qint32(d.Precision) << d.Required;
    s << qint64(src.RecordCount());
    DataPacketWriter rowByRow(src.GetFieldDefs());
    for (src.First(); !src.Eof(); src.Next()) {
        std::vector<Variant> values;
        for (int i = 0; i < src.FieldCount(); ++i) {
            const Variant v = src.Fields(i)->Value();
            values.push_back(v);
            s << quint8(v.type());
            switch (v.type()) {
            case Variant::Bool: s << v.toBool(); break;
            case Variant::Int32: s << qint32(v.toInt()); break;
            case Variant::Int64: s << qint64(v.toInt64()); break;
            case Variant::Double:
            case Variant::DateTimeT: s << v.toDouble(); break;
            case Variant::CurrencyT: s << qint64(v.toCurrency().raw()); break;
            case Variant::String: s << v.toString(); break;
            case Variant::Bytes: s << v.toBytes(); break;
            default: break;
            }
        }
        rowByRow.AddRow(values);
    }
    EXPECT_EQ(src.SaveToBytes(PacketFormat::Binary).toHex(), expected.toHex());
    EXPECT_EQ(rowByRow.Finish().toHex(), expected.toHex());
}

// A copy taken from the rows gives exactly what the packet gives when it is written and read
// again: the same definitions, every value of the same kind (Empty as Null, numbers in their
// field's kind), the store's order whatever the cursor shows, and the same refusals.
TEST(data, PacketCopyGivesWhatThePacketLoads)
{
    const auto viaPacket = [](MemDataSet &src, MemDataSet &dst) { dst.SetData(src.Data()); };
    const auto viaCopy = [](MemDataSet &src, MemDataSet &dst) {
        PacketCopy c = PacketCopyOf(src);
        dst.AssignData(c.Defs, std::move(c.Rows));
    };
    const auto expectSame = [](MemDataSet &a, MemDataSet &b) {
        ASSERT_TRUE(a.GetFieldDefs() == b.GetFieldDefs());
        for (int i = 0; i < a.GetFieldDefs().Count(); ++i)
            EXPECT_EQ(a.GetFieldDefs()[i].Required, b.GetFieldDefs()[i].Required) << i;
        ASSERT_EQ(a.RecordCount(), b.RecordCount());
        for (a.First(), b.First(); !a.Eof(); a.Next(), b.Next())
            for (int i = 0; i < a.FieldCount(); ++i) {
                const Variant x = a.Fields(i)->Value(), y = b.Fields(i)->Value();
                EXPECT_TRUE(x.identical(y) && x.type() == y.type())
                    << a.Fields(i)->FieldName().toStdString() << " row " << a.RecNo() << ": " << int(x.type()) << " / "
                    << int(y.type());
            }
        EXPECT_EQ(a.SaveToBytes(), b.SaveToBytes());
    };

    // Every field kind; values of other kinds put in by hand (as a fetch may store them);
    // Empty cells; a filter, an index and a pending edit on the source.
    MemDataSet src;
    makeAllTypes(src);
    {
        PacketCopy c = PacketCopyOf(src);
        std::vector<std::vector<Variant>> rows = std::move(c.Rows);
        std::vector<Variant> odd(size_t(c.Defs.Count()));          // all Empty
        odd[3] = Variant(qint64(-5));                              // Int64 in an integer field
        odd[4] = Variant(7);                                       // Int32 in a large integer field
        odd[5] = Variant(3);                                       // Int32 in a float field
        odd[6] = Variant(1.25);                                    // Double in a currency field
        odd[8] = Variant(45000.0);                                 // Double in a date field
        odd[12] = Variant(QByteArray("текст"));                    // bytes in a memo field
        odd[13] = Variant(QStringLiteral("blob"));                 // text in a blob field
        rows.push_back(odd);
        std::vector<Variant> nulls(size_t(c.Defs.Count()), Variant::null());
        nulls[0] = Variant(QString());                             // a null text
        rows.push_back(nulls);
        src.AssignData(c.Defs, std::move(rows));
    }
    src.SetIndexFieldNames(QStringLiteral("I4"));
    src.OnFilterRecord = [](const DataSet &ds, const DataRow &row) { return !ds.RowValue(row, QStringLiteral("S")).isNullOrEmpty(); };
    src.SetFiltered(true);
    ASSERT_EQ(src.RecordCount(), 3); // the row of Empty values is hidden
    src.Edit();
    src.FieldByName("I2")->SetAsInteger(12);
    {
        MemDataSet a, b;
        viaPacket(src, a);
        src.Edit();
        src.FieldByName("I2")->SetAsInteger(12);
        viaCopy(src, b);
        ASSERT_EQ(a.RecordCount(), 4);
        expectSame(a, b);
    }

    // Refusals: the same error, and the writer's refusal of an array comes before the reader's.
    struct Refusal
    {
        const char *what;
        std::function<void(MemDataSet &)> make;
    } refusals[] = {
        {"closed", [](MemDataSet &) {}},
        {"out of range",
         [](MemDataSet &ds) {
             FieldDefs d;
             d.Add("I2", ftSmallint);
             ds.AssignData(d, {{Variant(qint64(1) << 40)}});
         }},
        {"array",
         [](MemDataSet &ds) {
             FieldDefs d;
             d.Add("S", ftString, 5);
             ds.AssignData(d, {{Variant(QStringLiteral("a"))}, {Variant::arrayOf({Variant(1)})}});
         }},
        {"wrong kind before an array",
         [](MemDataSet &ds) {
             FieldDefs d;
             d.Add("S", ftString, 5);
             d.Add("I", ftInteger);
             ds.AssignData(d, {{Variant(1), Variant(2)}, {Variant(QStringLiteral("a")), Variant::arrayOf({Variant(1)})}});
         }},
        {"rows without fields",
         [](MemDataSet &ds) {
             ds.AssignData(FieldDefs(), {{}, {}});
         }},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        MemDataSet ds;
        r.make(ds);
        QString packetError, copyError;
        try {
            MemDataSet a;
            viaPacket(ds, a);
        } catch (const EDatabaseError &e) {
            packetError = e.message();
        }
        try {
            PacketCopyOf(ds);
        } catch (const EDatabaseError &e) {
            copyError = e.message();
        }
        EXPECT_FALSE(packetError.isEmpty());
        EXPECT_EQ(copyError, packetError);
    }
}

// An XML packet from outside whose DOCTYPE declares entities is refused before they expand.
TEST(data, XmlPacketsWithEntityDeclarationsAreRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("packet.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE DATAPACKET [<!ENTITY n 'Аспирин'>]>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "</FIELDS></METADATA><ROWDATA><ROW NAME=\"&n;\"/></ROWDATA></DATAPACKET>");
    f.close();
    MemDataSet ds;
    try {
        ds.LoadFromFile(file);
        ADD_FAILURE() << "loaded";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный формат пакета данных: В XML недопустимы объявления сущностей (DOCTYPE)"));
    }
    EXPECT_FALSE(ds.Active());
}

// A date-time before 30.12.1899 (a negative day count) keeps its time of day when read from an
// XML packet, and one written by the packet writer reads back as it was.
TEST(data, XmlPacketDateTimesBefore1900KeepTheirTimeOfDay)
{
    const QByteArray packet = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                              "<FIELD attrname=\"WHEN\" fieldtype=\"dateTime\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                              "<ROW WHEN=\"16991012T21:33:34000\"/><ROW WHEN=\"19991012T21:33:34000\"/>"
                              "<ROW WHEN=\"18991229T00:00:01500\"/></ROWDATA></DATAPACKET>";
    const DateTime expected[] = {dt::EncodeDateTime(1699, 10, 12, 21, 33, 34, 0), dt::EncodeDateTime(1999, 10, 12, 21, 33, 34, 0),
                                 dt::EncodeDateTime(1899, 12, 29, 0, 0, 1, 500)};
    MemDataSet ds;
    ds.LoadFromBytes(packet);
    MemDataSet again;
    again.LoadFromBytes(ds.SaveToBytes(PacketFormat::Xml));
    for (MemDataSet *set : {&ds, &again}) {
        ASSERT_EQ(set->RecordCount(), 3);
        set->First();
        for (DateTime want : expected) {
            SCOPED_TRACE(set->RecNo());
            int h, n, s, ms, y, m, d;
            const DateTime got = set->FieldByName("WHEN")->AsDateTime();
            dt::DecodeTime(got, h, n, s, ms);
            dt::DecodeDate(got, y, m, d);
            int wh, wn, ws, wms, wy, wm, wd;
            dt::DecodeTime(want, wh, wn, ws, wms);
            dt::DecodeDate(want, wy, wm, wd);
            EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({wy, wm, wd, wh, wn, ws, wms}));
            set->Next();
        }
    }
}
