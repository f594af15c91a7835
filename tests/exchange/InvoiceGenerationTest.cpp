// The generation of an incoming invoice from the import window into the real document, then
// its save: matched rows, copies, quantities as fractions, VAT rates and prices by the rules,
// the header, marks, the register links after the save, the repeated generation, a missing
// storage, a lock held by another attachment and a row whose filling fails.
#include "DM.h"
#include "ExchangeFixture.h"
#include "Exceptions.h"
#include "ImportInvoice.h"
#include "ImportRegister.h"
#include "InInvoiceDocument.h"
#include "InvoiceGeneration.h"
#include "OrgLookups.h"
#include "MyDBIniFile.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

namespace {

const QString kGtin = QStringLiteral("04601234567890");
const QString kSerial = QStringLiteral("ABC123def4567");

TEST(exchange_generation_rules, NdsRateFromValue)
{
    const std::pair<double, int> cases[] = {{0.2, 20}, {0.5, 50}, {1, 1}, {10, 10}, {-10, 10}, {0, 0}, {10.5, 10}, {11.5, 12}};
    for (const auto &[value, rate] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(NDSRateFromValue(value), rate);
    }
}

class exchange_generation : public ExchangeTest
{
protected:
    qint64 G2 = 0, R01 = 0, BigOrg = 0;
    void SetUp() override
    {
        ExchangeTest::SetUp();
        G2 = Id("insert into goods (code, name, nds) values ('G2', 'Бинт', 20) returning id");
        R01 = Id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        BigOrg = Id("insert into orgs (id, name) values (3000000001, 'Большой поставщик') returning id");
    }
    // A register entry whose rows are given as column values; marks as text lines on the first.
    qint64 Entry(const std::vector<ImportColumnValues> &rows, qint64 org, const QStringList &marks = {})
    {
        ImportRegisterEntry e;
        e.Header = {{"ID_ORGS", Variant(org)}, {"ID_CONSIGNEE", Variant(S1)}, {"NUMBER_DOC", "123"},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))}};
        for (const ImportColumnValues &r : rows) {
            ImportRegisterRow row;
            row.Values = r;
            e.Rows.push_back(row);
        }
        if (!marks.isEmpty())
            for (const QString &m : marks)
                e.Rows[0].Marks.push_back({m, "", "", false});
        return InsertImportInvoice(db(), e);
    }
    // Puts our goods codes on the import rows by name, as the registration would.
    static void Match(TImportInvoice &imp, const std::map<QString, qint64> &goods)
    {
        MemDataSet &t = imp.Table;
        for (t.First(); !t.Eof(); t.Next()) {
            auto it = goods.find(t.FieldByName("NAME")->AsString());
            if (it == goods.end())
                continue;
            t.Edit();
            t.FieldByName("ID_GOODS")->SetAsLargeInt(it->second);
            t.Post();
        }
    }
};

TEST_F(exchange_generation, RowsHeaderAndMarksReachTheSavedInvoice)
{
    const qint64 entry = Entry(
        {
            {{"NAME", "Аспирин"}, {"QUANTITY", 10.0}, {"QUANTITY_REFUSED", 3.0}, {"PRICE", Variant(Currency::fromInt(50))}, {"NDS", 10}},
            {{"NAME", "Аспирин"}, {"QUANTITY", 2.5}, {"PRICE", Variant(Currency::fromInt(50))}, {"SERIA", "S2"}},
            {{"QUANTITY", 1.0}, {"SERIA", "S3"}},
            {{"NAME", "Неизвестный"}, {"QUANTITY", 4.0}},
            {{"NAME", "Бинт"}, {"QUANTITY", 10.0}, {"SUMMARY_NDS", Variant(Currency::fromInt(20))},
             {"PRICE_WO_NDS", Variant(Currency::fromInt(10))}},
            {{"NAME", "Бинт 2"}, {"QUANTITY", 1.0}, {"PRICE_WO_NDS", Variant(Currency::fromInt(100))}, {"NDS", 20},
             {"PERCENT_FIRST", -100.0}},
        },
        BigOrg, {"123456789012345678", "01" + kGtin + "21" + kSerial});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    imp.FHeader.SetValue("КОД ДОКУМ.", "77");
    Match(imp, {{"Аспирин", G1}, {"Бинт", G2}, {"Бинт 2", G2}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    imp.SetInInvoiceForm(&doc);
    TInvoiceGeneration gen(imp);
    ASSERT_TRUE(gen.SpButtonImportRegisterClick(&doc));
    EXPECT_TRUE(gen.RowErrors.isEmpty()) << gen.RowErrors.join('\n').toStdString();
    EXPECT_EQ(doc.IDOrg, BigOrg); // an ID beyond 32 bits
    EXPECT_EQ(doc.NumberDocOrgs, "123 (77)");
    EXPECT_EQ(doc.DateDocOrgs, dt::EncodeDate(2026, 3, 1));
    EXPECT_EQ(doc.IDImportInvoice, entry);

    struct Expect
    {
        qint64 goods;
        double quantity; // numerator over denominator
        int nds;
        double price;
        const char *seria;
        qint64 producer; // from the goods (a continuation row: the previous row's goods)
        const char *code, *name; // the window completes the row from our goods
    };
    const Expect expected[] = {
        {G1, 7, 10, 50, "", PR1, "G1", "Аспирин"},  {G1, 2.5, 10, 50, "S2", PR1, "G1", "Аспирин"},
        {G1, 1, 10, 50, "S3", PR1, "G1", "Аспирин"}, {G2, 10, 20, 12, "", 0, "G2", "Бинт"},
        {G2, 1, 20, 120, "", 0, "G2", "Бинт"},
    };
    MemDataSet &rows = doc.TaThis;
    ASSERT_EQ(rows.RecordCount(), int(std::size(expected)));
    rows.First();
    for (const Expect &e : expected) {
        SCOPED_TRACE(rows.RecNo());
        EXPECT_EQ(rows.FieldByName("ID_GOODS")->AsLargeInt(), e.goods);
        const int dnmr = rows.FieldByName("QUANTITY_DNMR")->IsNull() ? 1 : rows.FieldByName("QUANTITY_DNMR")->AsInteger();
        EXPECT_DOUBLE_EQ(double(rows.FieldByName("QUANTITY")->AsLargeInt()) / dnmr, e.quantity);
        EXPECT_EQ(rows.FieldByName("NDS")->AsInteger(), e.nds);
        EXPECT_DOUBLE_EQ(rows.FieldByName("PRICE")->AsFloat(), e.price);
        EXPECT_EQ(rows.FieldByName("SERIA")->AsString(), e.seria);
        EXPECT_EQ(rows.FieldByName("ID_PRODUCERS")->AsLargeInt(), e.producer);
        EXPECT_EQ(rows.FieldByName("CODE_GOODS")->AsString(), e.code);
        EXPECT_EQ(rows.FieldByName("NAME")->AsString(), e.name);
        EXPECT_FALSE(rows.FieldByName("ID_IMPORT_INVOICES_ROWS")->IsNull());
        rows.Next();
    }
    // PERCENT_FIRST -100 falls through to the producer price from the purchase price.
    rows.Last();
    EXPECT_DOUBLE_EQ(rows.FieldByName("PRICE_FIRST")->AsFloat(), 100.0);

    // The marks of the first row: a bare SSCC as the box, a bare data matrix as GTIN + serial.
    MemDataSet &marks = doc.CDSMarks;
    ASSERT_EQ(marks.RecordCount(), 2);
    rows.First();
    EXPECT_EQ(rows.FieldByName("MARKS_COUNT")->AsInteger(), 2);
    marks.First();
    EXPECT_EQ(marks.FieldByName("BOXNUMBER")->AsString(), "123456789012345678");
    marks.Next();
    EXPECT_EQ(marks.FieldByName("SGTIN")->AsString(), kGtin + kSerial);
    EXPECT_EQ(Alerts(mtCustom), QStringList{"Генерация накладной|Процедура формирования накладной завершена"});

    doc.SetIDDocReason(R01);
    ASSERT_TRUE(doc.SaveInvoice()) << doc.MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from in_invoices where id_import_invoices = :id", {entry}).toInt(), 1);
    EXPECT_EQ(Value("select count(*) from in_invoices_rows r join import_invoices_rows i on i.id = r.id_import_invoices_rows "
                    "where i.id_import_invoices = :id",
                    {entry})
                  .toInt(),
              5);

    // A second generation of the same supplier, number and date is refused.
    InInvoiceDocument again(FDM.get());
    again.NoDialog = true;
    try {
        TInvoiceGeneration(imp).SpButtonImportRegisterClick(&again);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Документ от этого поставщика с данными номером и датой уже генерировался.");
    }
}

TEST_F(exchange_generation, NoStorageAndFailingRow)
{
    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}}}, P1,
                               {"123456789012345678", "123456789012345679"});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    Match(imp, {{"Аспирин", G1}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    imp.IDStorage = 0;
    try {
        TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Не указан склад");
    }
    imp.IDStorage = S1;
    // The supplier found by its name when the header gives no number.
    imp.FHeader.SetValue("Поставщик №", QString());
    imp.FHeader.SetValue("Поставщик наименование", "поставщик  1");
    TInvoiceGeneration gen(imp);
    gen.OnFillRow = [](int) { throw Exception(QStringLiteral("сбой заполнения")); };
    ASSERT_TRUE(gen.SpButtonImportRegisterClick(&doc));
    EXPECT_EQ(doc.TaThis.RecordCount(), 1);
    // The filling stopped before the count was copied: the marks still set it.
    EXPECT_EQ(doc.CDSMarks.RecordCount(), 2);
    EXPECT_EQ(doc.TaThis.FieldByName("MARKS_COUNT")->AsInteger(), 2);
    EXPECT_EQ(doc.IDOrg, P1);
    EXPECT_EQ(gen.RowErrors, QStringList{"Аспирин: сбой заполнения"});
    EXPECT_EQ(Alerts(mtCustom), QStringList{"Генерация накладной|Процедура формирования накладной завершена\r\n"
                                            "Ошибки при заполнении строк: 1\r\nАспирин: сбой заполнения"});
}

} // namespace

namespace {

TEST_F(exchange_generation, AFailingMarkEndsTheRunWithTheDocumentRestored)
{
    // The first row's second mark is longer than the marks' barcode field: posting it fails
    // outside the row's protected block and ends the run.
    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 2.0}, {"PRICE", Variant(Currency::fromInt(5))}},
                                {{"NAME", "Бинт"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(7))}}},
                               P1, {"123456789012345678", QString(250, QLatin1Char('7'))});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    TInvoiceGeneration gen(imp);
    EXPECT_TRUE(ThrowsWithText([&] { gen.SpButtonImportRegisterClick(&doc); }, QStringLiteral("Значение поля BARCODE длиннее 200 символов")));
    // The row that was being filled stays posted with its count from the import, the mark
    // before the failing one stays, the second row was never reached.
    MemDataSet &rows = doc.TaThis;
    EXPECT_EQ(rows.State(), dsBrowse);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("ID_GOODS")->AsLargeInt(), G1);
    EXPECT_EQ(rows.FieldByName("MARKS_COUNT")->AsInteger(), 2);
    MemDataSet &marks = doc.CDSMarks;
    EXPECT_EQ(marks.State(), dsBrowse);
    ASSERT_EQ(marks.RecordCount(), 1); // no mark without its codes
    EXPECT_EQ(marks.FieldByName("BOXNUMBER")->AsString(), "123456789012345678");
    EXPECT_EQ(marks.FieldByName("IDPRIMARY")->AsLargeInt(), rows.FieldByName("IDPRIMARY")->AsLargeInt());
    // Controls, calculated fields and totals are back.
    EXPECT_FALSE(rows.ControlsDisabled());
    EXPECT_FALSE(imp.Table.ControlsDisabled());
    EXPECT_TRUE(doc.AutoShowSumma());
    EXPECT_EQ(marks.IndexFieldNames(), "IDPRIMARY");
    EXPECT_TRUE(Alerts(mtCustom).isEmpty());
}

TEST_F(exchange_generation, MarkLinesAndTheirTags)
{
    struct Case
    {
        QString line, barcode, sgtin, box;
    };
    const QString code = "01" + kGtin + "21" + kSerial;
    const Case cases[] = {
        {"0104600000000001215AAA<DELIM>sgtin: 04600000000001AAA ", "0104600000000001215AAA", "04600000000001AAA", ""},
        {"X1<DELIM> Sscc:123456789012345678", "X1", "", "123456789012345678"},
        {"X2<DELIM>SGTIN:S2<DELIM>SSCC:B2", "X2", "S2", "B2"},
        {"123456789012345678", "123456789012345678", "", "123456789012345678"},
        {code, code, kGtin + kSerial, ""},
        {"SGTIN", "SGTIN", "", ""},
    };
    QStringList lines;
    for (const Case &c : cases)
        lines << c.line;
    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 6.0}, {"PRICE", Variant(Currency::fromInt(5))}}}, P1);
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    Match(imp, {{"Аспирин", G1}});
    imp.Table.First();
    imp.Table.Edit();
    imp.Table.FieldByName("MARKS_BARCODES")->SetAsString(lines.join("\r\n"));
    imp.Table.Post();
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    EXPECT_EQ(doc.TaThis.FieldByName("MARKS_COUNT")->AsInteger(), int(std::size(cases)));
    MemDataSet &marks = doc.CDSMarks;
    ASSERT_EQ(marks.RecordCount(), int(std::size(cases)));
    marks.First();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(marks.FieldByName("BARCODE")->AsString(), c.barcode);
        EXPECT_EQ(marks.FieldByName("SGTIN")->AsString(), c.sgtin);
        EXPECT_EQ(marks.FieldByName("BOXNUMBER")->AsString(), c.box);
        marks.Next();
    }
}

// The sale rate of a row without its own comes from the producers' barcodes, the goods' rate
// when the barcode has none: one barcode on goods of two rates, a barcode registered without a
// rate and an unknown one each give every row its own answer.
TEST_F(exchange_generation, SaleRateFromTheProducersBarcodes)
{
    Exec("insert into producers_barcodes (barcode, nds) values ('4600000000011', 0)");
    Exec("insert into producers_barcodes (barcode) values ('4600000000028')");
    const std::pair<const char *, const char *> rowsIn[] = {
        {"Аспирин", "4600000000011"}, {"Бинт", "4600000000011"}, {"Аспирин", "4600000000028"},
        {"Бинт", "4600000000028"},    {"Бинт", "4699999999999"}, {"Аспирин", "4699999999999"},
        {"Бинт", "4600000000011"},
    };
    const int expected[] = {0, 0, 10, 20, 20, 10, 0};
    std::vector<ImportColumnValues> rows;
    for (const auto &[name, barcode] : rowsIn)
        rows.push_back({{"NAME", name}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(10))}, {"BARCODE", barcode}});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.CheckEqualNDS = false;
    imp.CheckDublicateStr = false;
    imp.ImportInvoiceFromJournal(Entry(rows, P1));
    Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    imp.SetInInvoiceForm(&doc);
    ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    ASSERT_EQ(doc.TaThis.RecordCount(), int(std::size(expected)));
    doc.TaThis.First();
    for (int rate : expected) {
        SCOPED_TRACE(doc.TaThis.RecNo());
        EXPECT_EQ(doc.TaThis.FieldByName("NDS_OUT")->AsInteger(), rate);
        doc.TaThis.Next();
    }
}

TEST_F(exchange_generation, LockHeldElsewhereLeavesTheDocumentAlone)
{
    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}}}, P1);
    // Another workstation generates from the same entry and holds its lock.
    auto otherDM = std::make_unique<TDM>();
    otherDM->Connect(false);
    auto other = std::make_unique<InInvoiceDocument>(otherDM.get());
    other->IDImportInvoice = entry;
    other->LockImportInvoice();

    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    Match(imp, {{"Аспирин", G1}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    try {
        TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Импортируемая накладная с ID :%1 уже заблокирована другой процедурой импорта").arg(entry));
    }
    EXPECT_FALSE(doc.IsOpened());
    EXPECT_EQ(doc.IDImportInvoice, 0);

    // Once the other side lets go, the generation takes the lock.
    other->UnlockImportInvoice();
    ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    EXPECT_EQ(doc.TaThis.RecordCount(), 1);
    EXPECT_EQ(doc.IDImportInvoice, entry);
    other.reset();
    otherDM.reset();
}

} // namespace

namespace {

// The finishing steps: a rejected series found for a row marks it and warns; the purchase
// request sets the document reason from the settings; the supplier's number is checked among
// last year's receipts when the setting asks and the document may ask questions.
TEST_F(exchange_generation, RejectedSeriesReasonAndNumberCheck)
{
    const qint64 letter = Id("insert into bad_s_letters (name, date_doc, date_reg) values ('Письмо 5', "
                             "cast('2026-01-10' as date), cast('2026-01-10' as date)) returning id");
    const qint64 series = Id("insert into bad_series (id_bad_s_letters, name, seria, param) values (:l, 'Аспирин', 'B-1', "
                             "'Несоответствие') returning id",
                             {letter});
    Exec("insert into bad_series_reg (id_bad_series, id_goods, id_producers) values (:s, :g, :p)", {series, G1, PR1});
    FDM->Ini()->WriteString(QStringLiteral("badseries"), QStringLiteral("autoscanbadseries"), QStringLiteral("1"));
    FDM->Ini()->WriteString(QStringLiteral("common"), QStringLiteral("infopreqindocreason"), QString::number(R01));
    FDM->Ini()->WriteBool(QStringLiteral("TImportNakladForm"), QStringLiteral("autochecknumdocafterimport"), true);

    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}, {"SERIA", "B-1"}},
                                {{"NAME", "Бинт"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}, {"SERIA", "B-1"}}},
                               P1);
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(entry);
    imp.FHeader.SetValue("Заявка", "Заявка 12");
    Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    std::vector<std::tuple<QString, qint64, qint64>> checked;
    TInvoiceGeneration::CheckDuplicateNumberDoc = [&](const QString &n, qint64 ex, qint64 org) { checked.emplace_back(n, ex, org); };
    ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));

    MemDataSet &rows = doc.TaThis;
    ASSERT_EQ(rows.RecordCount(), 2);
    rows.First();
    EXPECT_EQ(rows.FieldByName("type_bs")->AsInteger(), 1);
    EXPECT_EQ(rows.FieldByName("ID_BS")->AsLargeInt(), series);
    EXPECT_EQ(rows.FieldByName("SERIA_BS")->AsString(), "B-1");
    EXPECT_EQ(rows.FieldByName("NAME_BSL")->AsString(), "Письмо 5");
    rows.Next();
    EXPECT_EQ(rows.FieldByName("type_bs")->AsInteger(), 0);
    EXPECT_EQ(Alerts(mtWarning), QStringList{"Забракованные серии|1"});
    EXPECT_EQ(doc.InfoPreq, "Заявка 12");
    EXPECT_EQ(doc.IDDocReason, R01);
    // The document answers no questions: the number list is not shown.
    EXPECT_TRUE(checked.empty());

    doc.NoDialog = false;
    ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    TInvoiceGeneration::CheckDuplicateNumberDoc = nullptr;
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(std::get<0>(checked[0]), "123");
    EXPECT_EQ(std::get<2>(checked[0]), P1);
}

} // namespace

namespace {

// Without a storage and with questions allowed, the storage is asked in the organisation picker
// among storages, searched by the consignee's name and INN and positioned on its number; no
// choice ends the generation with the document untouched.
TEST_F(exchange_generation, MissingStorageIsChosenInThePicker)
{
    const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}}}, P1);
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromJournal(entry);
    Match(imp, {{"Аспирин", G1}});
    imp.IDStorage = 0;
    imp.FHeader.SetValue("ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", QString());
    imp.FHeader.SetValue("КОНТРАГЕНТ НАИМЕНОВАНИЕ", "Склад 1 центральный");
    imp.FHeader.SetValue("ГРУЗОПОЛУЧАТЕЛЬ ИНН", "7701000000");
    imp.FHeader.SetValue("ГРУЗОПОЛУЧАТЕЛЬ №", QString::number(S1));
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;

    std::vector<TSelectOrgRequest> asked;
    qint64 answer = 0;
    const TSelectOrgDialog previous = SetSelectOrgDialog([&](const TSelectOrgRequest &r, qint64 &id) {
        asked.push_back(r);
        id = answer;
        return answer != 0;
    });
    EXPECT_FALSE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    EXPECT_FALSE(doc.IsOpened());
    answer = S1;
    EXPECT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
    SetSelectOrgDialog(previous);
    EXPECT_EQ(doc.IDStorage, S1);
    EXPECT_EQ(doc.TaThis.RecordCount(), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].DefaultSelectFilterAction, "FilterIsStorage");
    EXPECT_EQ(asked[0].Caption, "Укажите склад для накладной : Склад 1 центральный");
    EXPECT_EQ(asked[0].FilterLine1, "Склад");
    EXPECT_EQ(asked[0].FilterLine6, "7701000000");
    EXPECT_EQ(asked[0].CurrentID, S1);
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join('\n').toStdString();
}

} // namespace

namespace {

// Rows of two goods taking turns: every row is completed from its own goods (code, name, the
// storage's box, the producer and its country, the current sale price, the registered price of
// its barcode), however many rows of that goods came before it. What a run read is not kept
// after it: goods, producer, box and prices changed after one generation show in the next one
// into the same document. A substance name the run stores on the goods shows on that goods'
// later rows.
TEST_F(exchange_generation, RowsOfSharedGoodsEachCompletedFromTheGoodsAsStored)
{
    const qint64 G2 = Id("insert into goods (code, name, nds) values ('G2', 'Бинт', 20) returning id");
    Exec("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A-1')", {G1, S1});
    Exec("insert into goods_registries (id_goods, price_current) values (:g, 77)", {G1});
    // Registered prices by barcode.
    Exec("update db_vars set registrypricesalgorithm = 2, checkreestronlyforliveneed = 0");
    Exec("insert into registry_prices (barcode, price, date_start) values ('4600000000011', 111, '2026-01-01')");
    Exec("insert into registry_prices (barcode, price, date_start) values ('4600000000028', 222, '2026-01-01')");
    const std::pair<const char *, const char *> rowsIn[] = {
        {"Аспирин", "4600000000011"}, {"Бинт", ""}, {"Аспирин", "4600000000028"}, {"Бинт", ""}, {"Аспирин", "4600000000011"},
    };
    std::vector<ImportColumnValues> entryRows;
    for (const auto &[name, barcode] : rowsIn)
        entryRows.push_back({{"NAME", name}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(10))}, {"MNN", "АСК"},
                             {"BARCODE", *barcode ? Variant(barcode) : Variant::null()}});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    imp.ImportInvoiceFromJournal(Entry(entryRows, P1));
    Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;

    struct Expect
    {
        const char *code, *name, *box, *producer, *country, *mnn;
        double priceOut, registered;
    };
    auto check = [&](const std::vector<Expect> &expected) {
        ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
        MemDataSet &rows = doc.TaThis;
        ASSERT_EQ(rows.RecordCount(), int(expected.size()));
        rows.First();
        for (const Expect &e : expected) {
            SCOPED_TRACE(rows.RecNo());
            EXPECT_EQ(rows.FieldByName("CODE_GOODS")->AsString(), e.code);
            EXPECT_EQ(rows.FieldByName("NAME")->AsString(), e.name);
            EXPECT_EQ(rows.FieldByName("BOX")->AsString(), e.box);
            EXPECT_EQ(rows.FieldByName("NAME_PRODUCERS")->AsString(), e.producer);
            EXPECT_EQ(rows.FieldByName("NAME_COUNTRIES")->AsString(), e.country);
            EXPECT_EQ(rows.FieldByName("MNN")->AsString(), e.mnn);
            EXPECT_DOUBLE_EQ(rows.FieldByName("PRICE_OUT")->AsFloat(), e.priceOut);
            EXPECT_DOUBLE_EQ(rows.FieldByName("PRICE_RP")->AsFloat(), e.registered);
            rows.Next();
        }
    };
    auto withPrices = [](Expect e, double priceOut, double registered) {
        e.priceOut = priceOut;
        e.registered = registered;
        return e;
    };
    const Expect bandage{"G2", "Бинт", "", "", "", "", 0, 0};
    const Expect aspirin{"G1", "Аспирин", "A-1", "Байер", "Германия", "Ацетилсалициловая кислота", 77, 111};
    {
        SCOPED_TRACE("first run");
        check({aspirin, bandage, withPrices(aspirin, 77, 222), bandage, aspirin});
    }

    Exec("update goods set name = 'Аспирин Кардио' where id = :g", {G1});
    Exec("update goods_attributes set box = 'B-2' where id_goods = :g", {G1});
    Exec("update producers set name = 'Байер АГ' where id = :p", {PR1});
    Exec("update goods_registries set price_current = 88 where id_goods = :g", {G1});
    Exec("update registry_prices set price = 333 where barcode = '4600000000011'");
    const Expect changed{"G1", "Аспирин Кардио", "B-2", "Байер АГ", "Германия", "Ацетилсалициловая кислота", 88, 333};
    {
        SCOPED_TRACE("after the reference data changed");
        check({changed, bandage, withPrices(changed, 88, 222), bandage, changed});
    }

    // The run stores the import's substance name on each goods after that goods' first row.
    FDM->Ini()->WriteBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ImportInvoiceCheckMNN"), true);
    Expect stored = changed;
    stored.mnn = "АСК";
    Expect bandageStored = bandage;
    bandageStored.mnn = "АСК";
    {
        SCOPED_TRACE("substance names stored by the run");
        check({changed, bandage, withPrices(stored, 88, 222), bandageStored, stored});
    }
    EXPECT_EQ(Value("select mnn from goods where id = :g", {G1}).toString(), "АСК");
}

// The end of a generation by the site's settings: the goods division of the document
// (setting "ImportInvoiceAutoGoodsDivide" and the right to edit the body) and the pricing by
// alternative groups (AutoPricesAfterImportInvoice = 1, no purchase request), asked unless the
// document runs without dialogs. Aspirin comes in boxes of 20 (a division rule of the supplier
// P1 turns it into pieces); the bandage is in an alternative group with a fixed price of 150.
TEST_F(exchange_generation, DivisionAndAlternativeGroupPricingFollowTheSettings)
{
    const qint64 piece = Id("insert into goods (code, name, nds) values ('G3', 'Аспирин штучно', 10) returning id");
    Exec("insert into goods_divide (id_goods, id_goods_to, id_orgs, qnt_multiple) values (:a, :b, :o, 20)", {G1, piece, P1});
    const qint64 group = Id("insert into goods_groups (name) values ('Перевязка') returning id");
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)", {G2, group});
    Exec("insert into goods_fixed_prices (id_goods_groups, id_storage, fixedprice) values (:gr, :s, 150)", {group, S1});
    const QString divided = "|Автоматический делитель товаров: заменено позиций: 1";
    const QString finished = "Генерация накладной|Процедура формирования накладной завершена";
    const QString priced = "Импорт накладной|Расценка по альт.группам (вариант 1) произведена";
    const QString question = "Расценить товар в накладной по альт.группам (вариант 1)?";
    struct Case
    {
        const char *name;
        bool divide, right;
        int pricing;
        bool request, noDialog;
        int answer; // -1: no answer queued
        bool wantDivided, wantAsked, wantPriced, wantPricedAlert;
    };
    const Case cases[] = {
        {"division on", true, true, 0, false, true, -1, true, false, false, false},
        {"division off", false, true, 0, false, true, -1, false, false, false, false},
        {"division without the right to edit the body", true, false, 0, false, true, -1, false, false, false, false},
        {"pricing answered OK", false, true, 1, false, false, 1, false, true, true, true},
        {"pricing cancelled", false, true, 1, false, false, 2, false, true, false, false},
        {"pricing without dialogs", false, true, 1, false, true, -1, false, false, true, false},
        {"pricing with a purchase request", false, true, 1, true, false, 1, false, false, false, false},
        {"pricing setting 0", false, true, 0, false, false, 1, false, false, false, false},
        {"both", true, true, 1, false, true, -1, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FDM->Ini()->WriteBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ImportInvoiceAutoGoodsDivide"), c.divide);
        FDM->Ini()->SetAutoPricesAfterImportInvoice(c.pricing);
        const qint64 entry = Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 10.0}, {"PRICE", Variant(Currency::fromInt(400))},
                                     {"PRICE_OUT", Variant(Currency::fromInt(500))}},
                                    {{"NAME", "Бинт"}, {"QUANTITY", 3.0}, {"PRICE", Variant(Currency::fromInt(100))},
                                     {"PRICE_OUT", Variant(Currency::fromInt(130))}}},
                                   P1);
        TImportInvoice imp(FDM.get());
        imp.FNoDialog = true;
        imp.ImportInvoiceFromJournal(entry);
        imp.FHeader.SetValue("Заявка", c.request ? "Заявка 7" : "");
        Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
        InInvoiceDocument doc(FDM.get());
        doc.NoDialog = c.noDialog;
        doc.CanEditInvoiceBody = c.right;
        FPort->Clear();
        if (c.answer >= 0)
            FPort->PushAnswer(c.answer);
        ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
        MemDataSet &rows = doc.TaThis;
        ASSERT_EQ(rows.RecordCount(), 2);
        rows.First();
        EXPECT_EQ(rows.FieldByName("ID_GOODS")->AsLargeInt(), c.wantDivided ? piece : G1);
        EXPECT_EQ(rows.FieldByName("QUANTITY")->AsLargeInt(), c.wantDivided ? 200 : 10);
        EXPECT_EQ(rows.FieldByName("PRICE")->AsCurrency(), Currency::fromInt(c.wantDivided ? 20 : 400));
        rows.Next();
        EXPECT_EQ(rows.FieldByName("PRICE_OUT")->AsCurrency(), Currency::fromInt(c.wantPriced ? 150 : 130));

        const QStringList custom = Alerts(mtCustom);
        const qsizetype end = custom.indexOf(finished);
        ASSERT_GE(end, 0) << custom.join('\n').toStdString();
        EXPECT_EQ(custom.indexOf(divided), c.wantDivided ? end - 1 : -1) << custom.join('\n').toStdString();
        EXPECT_EQ(custom.contains(priced), c.wantPricedAlert);
        int asked = 0;
        for (const UiRecord &r : FPort->Records(UiRecord::Confirm))
            asked += r.Text == question;
        EXPECT_EQ(asked, c.wantAsked ? 1 : 0);
    }
}

// The wait window over the rows: shown once, its progress reaching 100, gone at the end, and
// gone as well when a mark that cannot be stored ends the run.
TEST_F(exchange_generation, TheImportWaitWindowIsFreedInEveryCase)
{
    const QString waitText = "Идет импорт накладной";
    auto waitRecords = [&] {
        QList<UiRecord> r;
        for (const UiRecord &u : FPort->Records(UiRecord::Wait))
            if (u.Text == waitText)
                r << u;
        return r;
    };
    std::vector<ImportColumnValues> rowsIn;
    for (int i = 0; i < 12; ++i)
        rowsIn.push_back({{"NAME", i % 2 ? "Бинт" : "Аспирин"}, {"QUANTITY", 1.0 + i}, {"PRICE", Variant(Currency::fromInt(5))}});
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a mark that cannot be stored" : "all rows");
        const qint64 entry = Entry(rowsIn, P1, failing ? QStringList{QString(250, QLatin1Char('7'))} : QStringList{});
        TImportInvoice imp(FDM.get());
        imp.FNoDialog = true;
        imp.ImportInvoiceFromJournal(entry);
        Match(imp, {{"Аспирин", G1}, {"Бинт", G2}});
        InInvoiceDocument doc(FDM.get());
        doc.NoDialog = true;
        FPort->Clear();
        if (failing)
            EXPECT_TRUE(ThrowsWithText([&] { TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc); }, QStringLiteral("Значение поля BARCODE длиннее 200 символов")));
        else
            ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
        const QList<UiRecord> waits = waitRecords();
        ASSERT_FALSE(waits.isEmpty());
        int shown = 0;
        bool wasVisible = false;
        int top = 0;
        for (const UiRecord &u : waits) {
            shown += u.Visible && !wasVisible;
            wasVisible = u.Visible;
            EXPECT_FALSE(u.CanStop);
            top = std::max(top, u.ProgressPos);
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(top, failing ? 8 : 100); // the first of twelve rows fails at its mark
        EXPECT_TRUE(LiveWaits().isEmpty());
    }
}

// The tax invoice follows the supplier's number and date when the setting its page writes
// ([ImportInvoice] CheckFacturaNumber) is on and the header gives no tax invoice.
TEST_F(exchange_generation, TaxInvoiceFollowsTheInvoiceByTheSetting)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        FDM->Ini()->SetImportInvoiceCheckFacturaNumber(on);
        TImportInvoice imp(FDM.get());
        imp.FNoDialog = true;
        imp.ImportInvoiceFromJournal(Entry({{{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}}}, P1));
        imp.FHeader.SetValue("СЧЕТ-ФАКТУРА", "");
        Match(imp, {{"Аспирин", G1}});
        InInvoiceDocument doc(FDM.get());
        doc.NoDialog = true;
        ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
        EXPECT_EQ(doc.NumberDocOrgs, "123");
        EXPECT_EQ(doc.NumberFactOrgs, on ? "123" : "");
        EXPECT_EQ(doc.DateFactOrgs, on ? dt::EncodeDate(2026, 3, 1) : 0);
    }
}

} // namespace
