// Retail cheques posted to the transport module's stand-in: the checks in their order, the
// cheque's text (attributes, prices of a sale and a return, volume, EAN check digit, time,
// escaped names), the logs, the module's answers, and the hooks the cash desk calls.
#include "AppDataFolderUnit.h"
#include "EgaisCheque.h"
#include "EgaisHooks.h"
#include "EgaisOutFixture.h"
#include "EgaisOutRows.h"
#include "EgaisOutDocs.h"
#include "EgaisScripts.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "Identifiers.h"
#include "MemDataSet.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <memory>
#include <random>

using namespace egaisout;

namespace {

class exchange_egais_cheque : public EgaisOutTest
{
protected:
    void SetUp() override
    {
        EgaisOutTest::SetUp();
        FDM->Ini()->SetFilterNNEgais(QStringLiteral("ALC*"));
        Vodka = Id("insert into goods (code, name, nds) values ('ALC1', 'Водка', 20) returning id");
        Shop = Id("insert into orgs (name, is_storage, inn, kpp, address) values ('ООО \"Ромашка\"', 1, '7700000009', "
                  "'770901001', 'Москва & область') returning id");
        Time = dt::EncodeDate(2024, 3, 5) + dt::EncodeTime(14, 7, 31, 0);
    }
    void TearDown() override
    {
        FDM->Ini()->SetFilterNNEgais(QString());
        FDM->Ini()->SetEgaisRTLLogs(false);
        EgaisOutTest::TearDown();
    }
    struct Result
    {
        bool Ok = false;
        QString SentXML, Url, Sign, ChequeXML, ResultText;
    };
    Result Send(DataSet *rows, bool isReturn = false, qint64 storage = -1)
    {
        Result r;
        r.Ok = SendEgaisCheque(FDM.get(), *Transport, rows, isReturn, QStringLiteral("0009999"), r.SentXML, r.Url, r.Sign, r.ChequeXML,
                               r.ResultText, Time, 7, QStringLiteral("31"), 0, storage < 0 ? Shop : storage);
        return r;
    }
    qint64 Vodka = 0, Shop = 0;
    DateTime Time = 0;
};

TEST_F(exchange_egais_cheque, ChecksInTheirOrder)
{
    const QString start = QStringLiteral("Ошибка: товар %1: Водка").arg(Vodka);
    const qint64 bare = Id("insert into orgs (name, is_storage) values ('Голый склад', 1) returning id");
    const qint64 noKpp = Id("insert into orgs (name, is_storage, inn) values ('Склад', 1, '77') returning id");
    const qint64 noAddress = Id("insert into orgs (name, is_storage, inn, kpp) values ('Склад', 1, '77', '1') returning id");
    const qint64 noName = Id("insert into orgs (name, is_storage, inn, kpp, address) values ('', 1, '77', '1', 'А') returning id");
    struct Case
    {
        const char *Name;
        QList<Bottle> Rows;
        qint64 Storage;
        QString Text;
    } cases[] = {
        {"no storage", {{Vodka}}, 0, QStringLiteral("Ошибка: не указан склад")},
        {"price 0", {{Vodka, 0}}, -1, start + QStringLiteral(" имеет некорректную цену")},
        {"empty 2D code", {{Vodka, 250, QStringLiteral("  ")}}, -1, start + QStringLiteral(" имеет пустой 2D-код")},
        {"empty barcode", {{Vodka, 250, QStringLiteral("M"), QString()}}, -1, start + QStringLiteral(" имеет пустой штрихкод")},
        {"no alcohol row", {{G1, 0, QString(), QString()}}, -1, QStringLiteral("Ошибка: в чеке не обнаружено товаров для отчета в ЕГАИС")},
        {"unknown storage", {{Vodka}}, 999999, QStringLiteral("Ошибка: склад с ID=999999 не найден")},
        {"no INN", {{Vodka}}, bare, QStringLiteral("Ошибка: ИНН нашей организации не указан")},
        {"no KPP", {{Vodka}}, noKpp, QStringLiteral("Ошибка: КПП нашей организации не указан")},
        {"no address", {{Vodka}}, noAddress, QStringLiteral("Ошибка: Адрес нашей организации не указан")},
        {"no name", {{Vodka}}, noName, QStringLiteral("Ошибка: Наименование нашей организации не указано")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto rows = ReceiptRows(c.Rows);
        const Result r = Send(rows.get(), false, c.Storage);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.ResultText, c.Text);
    }
    EXPECT_TRUE(Module->Requests(QStringLiteral("POST"), QString()).empty());
}

TEST_F(exchange_egais_cheque, SaleAndReturnAreSentWithTheAnswerAndLogs)
{
    FDM->Ini()->SetEgaisRTLLogs(true);
    const auto rows = ReceiptRows({{Vodka}, {G1, 0, QString(), QString()}, {Vodka, 99.5, QStringLiteral("22N-2"), QStringLiteral("4601234567890"), 0.75}});
    const Result sale = Send(rows.get());
    ASSERT_TRUE(sale.Ok) << sale.ResultText.toStdString();
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque inn=\"7700000009\" datetime=\"0503241407\" kpp=\"770901001\" "
        "kassa=\"0009999\" address=\"Москва &amp; область\" name=\"ООО &quot;Ромашка&quot;\" number=\"7\" shift=\"31\" >\r\n"
        "<Bottle barcode=\"22N0000123\" ean=\"4601234567893\" price=\"250.00\" volume=\"0.5000\"/>\r\n"
        "<Bottle barcode=\"22N-2\" ean=\"4601234567890\" price=\"99.50\" volume=\"0.7500\"/>\r\n</Cheque>");
    EXPECT_EQ(sale.ChequeXML, expected);
    EXPECT_EQ(sale.SentXML, expected);
    EXPECT_TRUE(ParsesWithPython(sale.ChequeXML.toUtf8()));
    EXPECT_EQ(sale.Url, QStringLiteral("t1"));
    EXPECT_EQ(sale.Sign, QStringLiteral("SIGN1"));
    EXPECT_TRUE(sale.ResultText.contains(QStringLiteral("<url>t1</url>")));
    const auto posted = Module->Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Path, QStringLiteral("/xml"));
    EXPECT_EQ(posted[0].FileName, QStringLiteral("@Cheque.xml"));
    EXPECT_EQ(QString::fromUtf8(posted[0].Data), expected);

    const Result back = Send(rows.get(), true);
    ASSERT_TRUE(back.Ok);
    EXPECT_TRUE(back.ChequeXML.contains(QStringLiteral("price=\"-250.00\" volume=\"0.5000\"")));
    const QDir logs(GetAppLocalDataFolder() + QStringLiteral("Logs/EgaisCheque/2024_03_05"));
    EXPECT_EQ(logs.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Cheque140731.xml"), QStringLiteral("ChequeAnswer140731.xml"),
                           QStringLiteral("ChequeReturn140731.xml"), QStringLiteral("ChequeReturnAnswer140731.xml")}));
    QFile f(logs.filePath(QStringLiteral("Cheque140731.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), expected);
}

// Each bottle's values as the general routines write them: prices and volumes as FormatFloat
// gives "0.00" and "0.0000" with a dot (ties, carries, values between the decimals, 15-digit
// and longer values, negatives of a return), the EAN through BarcodeAdd13, codes escaped
// wherever in a long code the special character stands.
TEST_F(exchange_egais_cheque, BottleValuesAreWrittenAsTheGeneralRoutinesGiveThem)
{
    auto rows = std::make_unique<MemDataSet>();
    rows->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    rows->GetFieldDefs().Add(QStringLiteral("CENA"), ftFloat);
    rows->GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 50);
    rows->GetFieldDefs().Add(QStringLiteral("MARKS_BARCODES"), ftMemo);
    rows->GetFieldDefs().Add(QStringLiteral("LITRES"), ftFloat);
    rows->CreateDataSet();
    const double numbers[] = {250, 99.5, 2.675, 1.005, 0.125, 0.005, 0.004999, 0.1 + 0.2, 1.00005, 0.00005, 0.12345, 1.0 / 3,
                              -0.0, 0, -0.001, 999999999999.995, 123456789012.34, 99999999999.9999, 1e15, 1e16, 5e-324, 1e-5,
                              -250, -99.95, 12345678901234.5};
    QList<std::pair<double, double>> values;
    for (const double a : numbers)
        values << std::pair{a, std::fabs(a) / 7};
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const double whole = double(random() % 100000000);
        switch (i % 4) {
        case 0: values << std::pair{whole / 100, whole / 10000}; break;   // exact cents and ten-thousandths
        case 1: values << std::pair{whole / 1000, whole / 100000}; break; // one place more
        case 2: values << std::pair{std::ldexp(double(random() >> 11), -int(random() % 80)), whole / 3}; break;
        default: values << std::pair{-whole / 100, whole * 1e-9}; break;
        }
    }
    const QString codes[] = {QStringLiteral("22N0000123"), QStringLiteral("&22N"), QStringLiteral("1234567<9012345"),
                             QStringLiteral("12345678\"0123456"), QStringLiteral("123456789'123456"), QStringLiteral("0123456789abcde>"),
                             QStringLiteral("0123456789abcdef&"), QStringLiteral("  22N  "), QStringLiteral("Код\u00A0марки\U0001F600<"),
                             QStringLiteral("\u00A022N\u3000"), QStringLiteral("\t22N~\x7F"), QStringLiteral("!22N\u2009"),
                             // kept one byte a character beyond ASCII: short, and long enough to go sixteen at a time
                             QStringLiteral("2\u00E9N"), QStringLiteral("22N\u00FF\u00A0\u00800123456789abcdef\u00E9X")};
    const QString barcodes[] = {QStringLiteral("460123456789"), QStringLiteral(" 460123456789 "), QStringLiteral("4601234567890"),
                                QStringLiteral("46012345678<"), QStringLiteral("46012345678A"), QStringLiteral("7")};
    int n = 0;
    for (const auto &[price, litres] : values) {
        rows->Append();
        rows->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(Vodka);
        rows->FieldByName(QStringLiteral("CENA"))->SetAsFloat(price);
        rows->FieldByName(QStringLiteral("BARCODE"))->SetAsString(barcodes[n % std::size(barcodes)]);
        rows->FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(codes[n % std::size(codes)]);
        rows->FieldByName(QStringLiteral("LITRES"))->SetAsFloat(litres);
        rows->Post();
        ++n;
    }
    FormatSettings dot = GetFormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    const TEgaisShop shop{QStringLiteral("77"), QStringLiteral("1"), QStringLiteral("А"), QStringLiteral("Б")};
    for (const bool isReturn : {false, true}) {
        SCOPED_TRACE(isReturn ? "return" : "sale");
        QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque inn=\"77\" datetime=\"0503241407\" kpp=\"1\" "
                                          "kassa=\"K\" address=\"А\" name=\"Б\" number=\"3\" shift=\"2\" >");
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const double price = rows->FieldByName(QStringLiteral("CENA"))->AsFloat();
            expected += QStringLiteral("\r\n<Bottle barcode=\"") +
                        egais::Escaped(rows->FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().trimmed()) +
                        QStringLiteral("\" ean=\"") +
                        egais::Escaped(BarcodeAdd13(rows->FieldByName(QStringLiteral("BARCODE"))->AsString().trimmed())) +
                        QStringLiteral("\" price=\"") + FormatFloat(QStringLiteral("0.00"), isReturn ? -price : price, dot) +
                        QStringLiteral("\" volume=\"") +
                        FormatFloat(QStringLiteral("0.0000"), rows->FieldByName(QStringLiteral("LITRES"))->AsFloat(), dot) +
                        QStringLiteral("\"/>");
        }
        expected += QStringLiteral("\r\n</Cheque>");
        const QString cheque = BuildEgaisCheque(FDM.get(), rows.get(), isReturn, QStringLiteral("K"), shop, Time, 3, QStringLiteral("2"));
        ASSERT_EQ(cheque.size(), expected.size());
        // The first differing line, rather than two texts of half a megabyte.
        const QStringList got = cheque.split(QStringLiteral("\r\n")), want = expected.split(QStringLiteral("\r\n"));
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "line " << i;
    }
}

// The cheque's text whatever the lengths of its head and bottles: heads around and far beyond
// the room the text keeps for them, bottles that outgrow the room kept for a row.
TEST_F(exchange_egais_cheque, HeadsAndBottlesOfAnyLengthMakeTheWholeText)
{
    const auto head = [&](const TEgaisShop &shop) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque inn=\"") + egais::Escaped(shop.Inn) +
               QStringLiteral("\" datetime=\"0503241407\" kpp=\"") + egais::Escaped(shop.Kpp) + QStringLiteral("\" kassa=\"K\" address=\"") +
               egais::Escaped(shop.Address) + QStringLiteral("\" name=\"") + egais::Escaped(shop.Name) +
               QStringLiteral("\" number=\"3\" shift=\"2\" >");
    };
    // The head is 172 characters and the address's: 511, 512 and 513 around the room kept.
    for (const int addressLength : {1, 339, 340, 341, 2000}) {
        for (const int bottles : {0, 1, 3}) {
            for (const int codeLength : {10, 700}) {
                SCOPED_TRACE(QStringLiteral("address %1, %2 bottles, code %3").arg(addressLength).arg(bottles).arg(codeLength).toStdString());
                // "&" grows by four characters when escaped.
                const TEgaisShop shop{QStringLiteral("7700000009"), QStringLiteral("770901001"),
                                      QString(addressLength, QLatin1Char('a')).replace(0, std::min(addressLength, 3), QStringLiteral("&&&").left(addressLength)),
                                      QStringLiteral("Магазин")};
                QList<Bottle> list;
                QString expected = head(shop);
                for (int i = 0; i < bottles; ++i) {
                    const QString code = QStringLiteral("22N%1").arg(i, codeLength - 3, 10, QLatin1Char('0'));
                    list << Bottle{Vodka, 250.0 + i, code};
                    expected += QStringLiteral("\r\n<Bottle barcode=\"") + code + QStringLiteral("\" ean=\"4601234567893\" price=\"") +
                                QString::number(250 + i) + QStringLiteral(".00\" volume=\"0.5000\"/>");
                }
                expected += QStringLiteral("\r\n</Cheque>");
                const auto rows = ReceiptRows(list);
                EXPECT_EQ(BuildEgaisCheque(FDM.get(), rows.get(), false, QStringLiteral("K"), shop, Time, 3, QStringLiteral("2")), expected);
            }
        }
    }
}

// The rows of a receipt with their bottle codes, barcodes and volumes, and each bottle's line as
// the general routines write it.
struct BottleLine
{
    qint64 Goods;
    QString Code, Barcode;
    double Litres;
};

std::unique_ptr<MemDataSet> BottleRows(const QList<BottleLine> &lines)
{
    auto rows = std::make_unique<MemDataSet>();
    rows->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    rows->GetFieldDefs().Add(QStringLiteral("CENA"), ftFloat);
    rows->GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 50);
    rows->GetFieldDefs().Add(QStringLiteral("MARKS_BARCODES"), ftMemo);
    rows->GetFieldDefs().Add(QStringLiteral("LITRES"), ftFloat);
    rows->CreateDataSet();
    int n = 0;
    for (const BottleLine &l : lines) {
        rows->Append();
        rows->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(l.Goods);
        rows->FieldByName(QStringLiteral("CENA"))->SetAsFloat(100 + n++);
        rows->FieldByName(QStringLiteral("BARCODE"))->SetAsString(l.Barcode);
        rows->FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(l.Code);
        rows->FieldByName(QStringLiteral("LITRES"))->SetAsFloat(l.Litres);
        rows->Post();
    }
    return rows;
}

// The bottles' lines of the cheque BuildEgaisCheque makes, without its head and end.
QStringList BuiltBottles(TDM *dm, DataSet *rows)
{
    const TEgaisShop shop{QStringLiteral("77"), QStringLiteral("1"), QStringLiteral("А"), QStringLiteral("Б")};
    QStringList lines = BuildEgaisCheque(dm, rows, false, QStringLiteral("K"), shop, 0, 1, QStringLiteral("1")).split(QStringLiteral("\r\n"));
    return lines.mid(1, lines.size() - 2);
}

QString ExpectedBottle(const QString &code, const QString &barcode, double price, double litres)
{
    FormatSettings dot = GetFormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    return QStringLiteral("<Bottle barcode=\"") + egais::Escaped(code.trimmed()) + QStringLiteral("\" ean=\"") +
           egais::Escaped(BarcodeAdd13(barcode.trimmed())) + QStringLiteral("\" price=\"") + FormatFloat(QStringLiteral("0.00"), price, dot) +
           QStringLiteral("\" volume=\"") + FormatFloat(QStringLiteral("0.0000"), litres, dot) + QStringLiteral("\"/>");
}

// Every code of 1 to 40 characters, plain and with each character XML escapes at each place,
// between characters whose low byte is one of those (U+0122, U+8022) or that stand far above
// them: the code comes out escaped exactly as the general routine escapes it.
TEST_F(exchange_egais_cheque, CodesOfAnyLengthAreEscapedWhereverTheirCharactersStand)
{
    const char16_t filler[] = {u'2', u'N', u'\u0122', u'\u3C3C', u'\uFF1C', u'\u8022', u'x', u'\u0126'};
    const char16_t special[] = {u'"', u'&', u'\'', u'<', u'>'};
    QList<BottleLine> lines;
    for (int length = 1; length <= 40; ++length) {
        QString code(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            code[i] = QChar(filler[(i * 5 + length) % std::size(filler)]);
        code[0] = code[length - 1] = QLatin1Char('A'); // printable ends: nothing to trim
        lines << BottleLine{Vodka, code, QStringLiteral("460123456789"), 0.5};
        for (int at = 0; at < length; ++at)
            for (const char16_t c : special) {
                QString marked = code;
                marked[at] = QChar(c);
                lines << BottleLine{Vodka, marked, QStringLiteral("460123456789"), 0.5};
            }
    }
    const auto rows = BottleRows(lines);
    const QStringList got = BuiltBottles(FDM.get(), rows.get());
    ASSERT_EQ(got.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(got[i], ExpectedBottle(lines[i].Code, lines[i].Barcode, 100 + i, 0.5)) << "row " << i;
}

// Neighbouring rows that share the barcode, the volume, both or neither, a row of other goods
// between two of one barcode, barcodes equal once trimmed, 0 and -0 litres: every line is
// written whole from its own row.
TEST_F(exchange_egais_cheque, RowsSharingTheirNeighboursValuesAreWrittenFromTheirOwn)
{
    const QString b1 = QStringLiteral("460123456789"), b2 = QStringLiteral("4601234567890"), b3 = QStringLiteral("46012345678<");
    const QList<BottleLine> lines = {
        {Vodka, QStringLiteral("C1"), b1, 0.5},   {Vodka, QStringLiteral("C2"), b1, 0.5},  {Vodka, QStringLiteral("C3"), b1, 0.75},
        {Vodka, QStringLiteral("C4"), b2, 0.75},  {Vodka, QStringLiteral("C5"), b2, 0.75}, {G1, QStringLiteral("C6"), b3, 1},
        {Vodka, QStringLiteral("C7"), b2, 1},     {Vodka, QStringLiteral("C8"), b3, 1},    {Vodka, QStringLiteral("C9"), b3, 0},
        {Vodka, QStringLiteral("C10"), b3, -0.0}, {Vodka, QStringLiteral("C11"), QStringLiteral(" ") + b3, -0.0},
        {Vodka, QStringLiteral("C12"), b1, 0},    {Vodka, QStringLiteral("C13"), QStringLiteral("7"), 0.5},
        {Vodka, QStringLiteral("C14"), b1, 0.5},
    };
    const auto rows = BottleRows(lines);
    QStringList expected;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Goods == Vodka)
            expected << ExpectedBottle(lines[i].Code, lines[i].Barcode, 100 + i, lines[i].Litres);
    EXPECT_EQ(BuiltBottles(FDM.get(), rows.get()), expected);
}

// The bottle's code (MARK_BARCODE, else the 2D code) and the barcode come out as AsString gives
// them whatever kind of field holds them and whatever value is stored: texts, blanks, Null,
// numbers, bytes, and values a field's own setter would have converted (a text in a float or a
// byte field, a number in a text field).
TEST_F(exchange_egais_cheque, CodesAndBarcodesAreReadAsAsStringGivesThemFromEveryKindOfField)
{
    const QList<Variant> texts = {Variant(QStringLiteral(" 22N<1> ")), Variant(QStringLiteral("Код&")), Variant::null(),
                                  Variant(QString()), Variant(qint64(42)), Variant(QStringLiteral("460123456789"))};
    const QList<Variant> numbers = {Variant(qint64(4601234567890)), Variant::null(), Variant(QStringLiteral("460123456789")),
                                    Variant(12.5), Variant(QStringLiteral("12,50"))};
    const QList<Variant> bytes = {Variant(QByteArray("4601&<")), Variant(QStringLiteral("Ж")), Variant::null(),
                                  Variant(QByteArray())};
    const auto valuesOf = [&](DataType t) -> const QList<Variant> & {
        return t == ftLargeint || t == ftFloat ? numbers : t == ftBlob || t == ftBytes ? bytes : texts;
    };
    const auto sizeOf = [](DataType t) { return DataTypeHasSize(t) ? 50 : 0; };
    struct Layout
    {
        DataType Barcode, Marks, Bottle; // ftUnknown: no MARK_BARCODE field
    };
    const Layout layouts[] = {
        {ftString, ftMemo, ftUnknown},        {ftWideString, ftWideMemo, ftUnknown}, {ftLargeint, ftString, ftWideString},
        {ftFloat, ftBlob, ftMemo},            {ftBlob, ftFloat, ftUnknown},          {ftMemo, ftLargeint, ftLargeint},
        {ftString, ftWideString, ftFloat},    {ftBytes, ftMemo, ftBlob},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(QStringLiteral("barcode %1, 2D code %2, bottle %3")
                         .arg(DataTypeName(l.Barcode), DataTypeName(l.Marks), DataTypeName(l.Bottle))
                         .toStdString());
        auto rows = std::make_unique<MemDataSet>();
        rows->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
        rows->GetFieldDefs().Add(QStringLiteral("CENA"), ftFloat);
        rows->GetFieldDefs().Add(QStringLiteral("BARCODE"), l.Barcode, sizeOf(l.Barcode));
        rows->GetFieldDefs().Add(QStringLiteral("MARKS_BARCODES"), l.Marks, sizeOf(l.Marks));
        rows->GetFieldDefs().Add(QStringLiteral("LITRES"), ftFloat);
        if (l.Bottle != ftUnknown)
            rows->GetFieldDefs().Add(QStringLiteral("MARK_BARCODE"), l.Bottle, sizeOf(l.Bottle));
        rows->CreateDataSet();
        // Every value of each field's list meets the others' at different rows; stored as given.
        for (int i = 0; i < 12; ++i) {
            std::vector<Variant> values = {Variant(Vodka), Variant(100.0 + i), valuesOf(l.Barcode)[i % valuesOf(l.Barcode).size()],
                                           valuesOf(l.Marks)[(i + 1) % valuesOf(l.Marks).size()], Variant(0.5)};
            if (l.Bottle != ftUnknown)
                values.push_back(valuesOf(l.Bottle)[(i + 2) % valuesOf(l.Bottle).size()]);
            rows->AppendPackedRow(PackedRow(values));
        }
        QStringList expected;
        const Field *code = rows->FindField(l.Bottle != ftUnknown ? QStringLiteral("MARK_BARCODE") : QStringLiteral("MARKS_BARCODES"));
        for (rows->First(); !rows->Eof(); rows->Next())
            expected << ExpectedBottle(code->AsString(), rows->FieldByName(QStringLiteral("BARCODE"))->AsString(),
                                       rows->FieldByName(QStringLiteral("CENA"))->AsFloat(), 0.5);
        const QStringList got = BuiltBottles(FDM.get(), rows.get());
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << "row " << i;
    }
}

// Each bottle's values come from its own row's fields however the dataset's fields are set up:
// default fields over definitions in an order of their own, persistent fields in another order
// than the definitions, a name defined twice (the first is the field's), and each of the values
// a calculated field standing over a stored definition of the same name that holds something
// else. Neighbouring rows share their goods item and barcode, with a row of other goods between.
TEST_F(exchange_egais_cheque, EveryBottleIsReadFromItsOwnFieldsHoweverTheyAreSetUp)
{
    const QStringList names = {QStringLiteral("LITRES"), QStringLiteral("MARKS_BARCODES"), QStringLiteral("BARCODE"),
                               QStringLiteral("CENA"), QStringLiteral("ID_GOODS")};
    const auto typeOf = [](const QString &name) {
        return name == u"ID_GOODS" ? ftLargeint : name == u"BARCODE" ? ftString : name == u"MARKS_BARCODES" ? ftMemo : ftFloat;
    };
    const QString b1 = QStringLiteral("460123456789"), b2 = QStringLiteral("4601234567890");
    // Row i's own value of the name, and what a definition left behind holds instead.
    const auto own = [&](const QString &name, int i) {
        if (name == u"ID_GOODS")
            return Variant(i == 3 ? G1 : Vodka);
        if (name == u"CENA")
            return Variant(100.0 + i);
        if (name == u"BARCODE")
            return Variant(i < 2 || i > 5 ? b1 : b2);
        if (name == u"MARKS_BARCODES")
            return Variant(QStringLiteral("C%1").arg(i));
        return Variant(i < 4 ? 0.5 : 0.75);
    };
    const auto stale = [&](const QString &name, int i) {
        if (name == u"ID_GOODS") // the other goods' row too
            return Variant(Vodka);
        if (name == u"BARCODE")
            return Variant(QStringLiteral("999999999999"));
        if (name == u"MARKS_BARCODES")
            return Variant(QStringLiteral("OLD"));
        return Variant(9.0);
    };
    struct Setup
    {
        const char *Name;
        bool Persistent = false, BarcodeTwice = false;
        QString Calculated; // a calculated field of this name over SOURCE
    };
    std::vector<Setup> setups = {{"default fields"}, {"persistent fields", true}, {"a name defined twice", false, true},
                                 {"a name defined twice, persistent fields", true, true}};
    for (const QString &n : names)
        setups.push_back({"calculated", true, false, n});
    for (const Setup &setup : setups) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(setup.Name), setup.Calculated).toStdString());
        auto rows = std::make_unique<MemDataSet>();
        for (const QString &n : names)
            rows->GetFieldDefs().Add(n, typeOf(n), typeOf(n) == ftString ? 50 : 0);
        if (setup.BarcodeTwice)
            rows->GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 50);
        if (!setup.Calculated.isEmpty())
            rows->GetFieldDefs().Add(QStringLiteral("SOURCE"), typeOf(setup.Calculated), typeOf(setup.Calculated) == ftString ? 50 : 0);
        if (setup.Persistent) {
            // The reverse of the definitions' order.
            for (qsizetype k = names.size() - 1; k >= 0; --k)
                rows->CreateField(names[k], typeOf(names[k]), typeOf(names[k]) == ftString ? 50 : 0,
                                  names[k] == setup.Calculated ? fkCalculated : fkData);
            if (!setup.Calculated.isEmpty()) {
                rows->CreateField(QStringLiteral("SOURCE"), typeOf(setup.Calculated), typeOf(setup.Calculated) == ftString ? 50 : 0);
                rows->OnCalcFields = [&](DataSet &d) {
                    d.FieldByName(setup.Calculated)->SetValue(d.FieldByName(QStringLiteral("SOURCE"))->Value());
                };
            }
        }
        rows->CreateDataSet();
        for (int i = 0; i < 8; ++i) {
            std::vector<Variant> values;
            for (const QString &n : names)
                values.push_back(n == setup.Calculated ? stale(n, i) : own(n, i));
            if (setup.BarcodeTwice)
                values.push_back(stale(QStringLiteral("BARCODE"), i));
            if (!setup.Calculated.isEmpty())
                values.push_back(own(setup.Calculated, i));
            rows->AppendPackedRow(PackedRow(values));
        }
        QStringList expected;
        for (int i = 0; i < 8; ++i)
            if (i != 3)
                expected << ExpectedBottle(own(QStringLiteral("MARKS_BARCODES"), i).toString(), own(QStringLiteral("BARCODE"), i).toString(),
                                           100.0 + i, own(QStringLiteral("LITRES"), i).toDouble());
        EXPECT_EQ(BuiltBottles(FDM.get(), rows.get()), expected);
    }
}

// Each cheque reads the shop and the goods item's place in the filter as they are at that
// moment, whatever the list holds (a code pattern, a group, both, a group reached after a
// pattern that fails, a pattern in lower case): a change between two cheques to the shop's INN,
// then to the goods item's code and groups, shows in the next cheque.
TEST_F(exchange_egais_cheque, EachChequeSeesTheShopAndTheFilterAsTheyAreThen)
{
    Exec("insert into goods_groups (id, code, name) values (7001, 'G7001', 'G7001')");
    const auto rows = ReceiptRows({{Vodka}, {Vodka, 300, QStringLiteral("22N-2")}});
    for (const char *list : {"ALC*", "7001", "7001;ALC*", "ZZZ*;7001", "%lc1"}) {
        SCOPED_TRACE(list);
        FDM->Ini()->SetFilterNNEgais(QString::fromLatin1(list));
        Exec("update goods set code = 'ALC1' where id = :id", {Variant(Vodka)});
        Exec("update orgs set inn = '7700000009' where id = :id", {Variant(Shop)});
        Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, 7001)", {Variant(Vodka)});
        Result r = Send(rows.get());
        ASSERT_TRUE(r.Ok) << r.ResultText.toStdString();
        EXPECT_TRUE(r.ChequeXML.contains(QStringLiteral("<Cheque inn=\"7700000009\"")));
        EXPECT_EQ(r.ChequeXML.count(QStringLiteral("<Bottle")), 2);

        Exec("update orgs set inn = '7700000010' where id = :id", {Variant(Shop)});
        r = Send(rows.get());
        ASSERT_TRUE(r.Ok) << r.ResultText.toStdString();
        EXPECT_TRUE(r.ChequeXML.contains(QStringLiteral("<Cheque inn=\"7700000010\"")));

        Exec("update goods set code = 'XYZ' where id = :id", {Variant(Vodka)});
        Exec("delete from goods_groups_ref where id_goods = :id", {Variant(Vodka)});
        r = Send(rows.get());
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.ResultText, QStringLiteral("Ошибка: в чеке не обнаружено товаров для отчета в ЕГАИС"));
    }
    EXPECT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/xml")).size(), 10u);
}

// The cheque's time is the local time's "ddMMyyHHmm" as QDateTime writes it, in a zone without
// changes and in one whose clocks go forward and back (a time inside the hour that does not
// exist, which QDateTime holds invalid and writes as nothing; one inside the hour that comes
// twice), at the ends of days, years and centuries.
TEST_F(exchange_egais_cheque, TheTimeIsWrittenAsTheLocalTimesText)
{
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const TEgaisShop shop{QStringLiteral("77"), QStringLiteral("1"), QStringLiteral("А"), QStringLiteral("Б")};
    const auto rows = ReceiptRows({{Vodka}});
    const DateTime times[] = {
        0,
        dt::EncodeDate(1800, 6, 15) + dt::EncodeTime(8, 5, 0, 0),
        dt::EncodeDate(1900, 1, 1),
        dt::EncodeDate(1999, 12, 31) + dt::EncodeTime(23, 59, 59, 999),
        dt::EncodeDate(2000, 1, 1),
        dt::EncodeDate(2009, 9, 9) + dt::EncodeTime(9, 9, 9, 0),
        dt::EncodeDate(2024, 3, 5) + dt::EncodeTime(14, 7, 31, 0),
        dt::EncodeDate(2024, 3, 31) + dt::EncodeTime(2, 30, 0, 0),
        dt::EncodeDate(2024, 3, 31) + dt::EncodeTime(1, 59, 59, 999),
        dt::EncodeDate(2024, 10, 27) + dt::EncodeTime(2, 30, 0, 0),
        dt::EncodeDate(2099, 12, 31) + dt::EncodeTime(23, 59, 0, 0),
        dt::EncodeDate(9999, 12, 31) + dt::EncodeTime(23, 59, 0, 0),
    };
    for (const char *zone : {"UTC", "Europe/Berlin"}) {
        qputenv("TZ", zone);
        for (const DateTime t : times) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(zone)).arg(t, 0, 'f', 8).toStdString());
            const QString cheque = BuildEgaisCheque(FDM.get(), rows.get(), false, QStringLiteral("K"), shop, t, 1, QStringLiteral("1"));
            EXPECT_TRUE(cheque.contains(QStringLiteral(" datetime=\"") + dt::ToQDateTime(t).toString(QStringLiteral("ddMMyyHHmm")) +
                                        QStringLiteral("\" ")))
                << cheque.left(120).toStdString();
        }
    }
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
}

TEST_F(exchange_egais_cheque, AnswersAndFailuresNeverRaise)
{
    const auto rows = ReceiptRows({{Vodka}});
    struct Case
    {
        const char *Name;
        QByteArray Answer;
        QString Text;
    } cases[] = {
        {"error", "<A><error>Касса не зарегистрирована</error></A>", QStringLiteral("Транспортный модуль вернул ошибку: Касса не зарегистрирована")},
        {"no root", "", QStringLiteral("Ошибка: ")},
        {"url without sign", "<A><url>u</url></A>", QStringLiteral("Неожиданный ответ от транспортного модуля: <A><url>u</url></A>")},
        {"no url", "<A><ver>2</ver></A>", QStringLiteral("Неожиданный ответ от транспортного модуля: <A><ver>2</ver></A>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Module->Script(QStringLiteral("/xml"), Answer(c.Answer));
        const Result r = Send(rows.get());
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.ResultText, c.Text);
        EXPECT_TRUE(r.Url.isEmpty());
    }
    TEgaisTransport gone(QStringLiteral("http://127.0.0.1:1"));
    gone.ConnectTimeout = 2000;
    Result r;
    EXPECT_FALSE(SendEgaisCheque(FDM.get(), gone, rows.get(), false, QString(), r.SentXML, r.Url, r.Sign, r.ChequeXML, r.ResultText, Time, 1,
                                 QString(), 0, Shop));
    EXPECT_EQ(r.ResultText, QStringLiteral("Ошибка: Не могу отправить данные в транспортный модуль. Проверьте функциональность модуля"));
}

TEST_F(exchange_egais_cheque, HooksReachTheModuleOnlyOnceInstalled)
{
    const TSendEgaisChequeHook savedCheque = SetSendEgaisChequeHook({});
    const TEgaisDocumentHooks savedDocs = SetEgaisDocumentHooks({});
    const auto rows = ReceiptRows({{Vodka}});
    TEgaisChequeRequest rq;
    rq.Rows = rows.get();
    rq.Time = Time;
    rq.StorageID = Shop;
    TEgaisChequeAnswer a;
    EXPECT_FALSE(EgaisAvailable());
    EXPECT_FALSE(SendEgaisCheque(rq, a));
    EXPECT_EQ(a.ResultText, QStringLiteral("Обмен с ЕГАИС не подключен"));
    for (const auto &call : std::vector<std::function<void()>>{
             [] { SendEgaisReturnWayBill(true, 1); }, [] { SendEgaisBarcodeFixAct(1); }, [] { ShowEgaisDocParams(1, 1); },
             [&] { SendEgaisWriteOffAct(rows.get(), QString(), QString(), 0, QString(), 0); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Функция недоступна в данном проекте."));
        }
    }

    // Installed: the cheque goes to the module of the local settings.
    GetAppIniFile()->SetEgaisUrl(Module->BaseUrl());
    InstallEgaisHooks();
    EXPECT_TRUE(EgaisAvailable());
    ASSERT_TRUE(SendEgaisCheque(rq, a)) << a.ResultText.toStdString();
    EXPECT_EQ(a.Sign, QStringLiteral("SIGN1"));
    EXPECT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/xml")).size(), 1u);
    SendEgaisBarcodeFixAct(1);
    EXPECT_EQ(Module->Requests().size(), 1u);
    SetSendEgaisChequeHook(savedCheque);
    SetEgaisDocumentHooks(savedDocs);
}

} // namespace
