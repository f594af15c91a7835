// Outgoing invoices sent back to their supplier as EGAIS waybills: the chain from the outgoing
// row to the supplier's imported waybill, each row's supplier position from its own waybill,
// the header's parties, the two waybill types, marks, escaping, the texts of every broken link
// (raised before anything reaches the stand-in) and the outgoing document kept on success.
#include "AppDataFolderUnit.h"
#include "EgaisDocs.h"
#include "EgaisOutFixture.h"
#include "EgaisReturnWayBill.h"
#include "EgaisXml.h"
#include "Exceptions.h"
#include "zvZIPUnit.h"

#include <QFile>

using namespace egaisout;

namespace {

class exchange_egais_waybill : public EgaisOutTest
{
protected:
    // Raises: the text; else empty.
    QString Failure(bool isReturn, qint64 out)
    {
        // Only the program's own Exception is turned into text; another exception type would leave
        // this helper and fail the test. A successful sending also gives an empty string, so a
        // check on a refusal must compare with the full message.
        try {
            SendEgaisReturnWayBill(FDM.get(), *Transport, isReturn, out);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
    QString Sent()
    {
        // Holds the list in a local so that back() and the data it refers to stay valid while the
        // text is built. With nothing posted the result is empty, which makes later contains()
        // checks fail instead of crashing.
        const auto posted = Module->Posted();
        return posted.empty() ? QString() : QString::fromUtf8(posted.back().Data);
    }
    // Gives every position its own short name, as the fixture's default is the same for all. The
    // name in the sent XML then tells which supplier position was picked.
    static SupplierWaybill Supplier(const QString &identity, const QStringList &f2s)
    {
        SupplierWaybill w;
        w.Identity = identity;
        for (const QString &f2 : f2s) {
            SupplierPosition p;
            p.F2 = f2;
            p.ShortName = QStringLiteral("Кратко ") + f2;
            w.Positions << p;
        }
        return w;
    }
};

// Follows one return built from two supplier waybills from import to the stored document, then
// sends a plain shipment to compare the waybill type and the shipping date.
TEST_F(exchange_egais_waybill, RowsFromTwoWaybillsAreSentWithTheirOwnPositions)
{
    SupplierWaybill first = Supplier(QStringLiteral("WB-A"), {QStringLiteral("F2-A1"), QStringLiteral("F2-A2")});
    // The fixture escapes the name when it writes the supplier's XML, so the import sees a bare
    // ampersand and the sender has to escape it again on the way out.
    first.ShipperName = QStringLiteral("A & B");
    const std::vector<qint64> inA = Receive(ImportWaybill(first));
    const std::vector<qint64> inB = Receive(ImportWaybill(Supplier(QStringLiteral("WB-B"), {QStringLiteral("F2-B1")})));
    // The first row takes the second position of WB-A, so picking positions by row number would
    // give the wrong product. Ship stores quantities as a numerator over 2: 1.5 is kept as 3 with
    // the denominator 2, and the XML must show 1.5 again.
    const qint64 out = Ship({{inA[1], 2, 250.5}, {inB[0], 1.5, 99.9}});
    // Stamps of the second row, in their ID order.
    const qint64 row2 = Value("select max(id) from out_invoices_rows where id_out_invoices = :o", {Variant(out)}).toInt64();
    Exec("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, 'AMC-1')", {Variant(row2)});
    // The trailing character is special in XML, so this stamp shows that marks are escaped as well
    // as names.
    Exec("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, 'AMC-2<')", {Variant(row2)});

    // The first flag selects the return type; the result is the ID of the row kept in
    // export_docs_egais, used for the checks below.
    const qint64 id = SendEgaisReturnWayBill(FDM.get(), *Transport, true, out);
    const QString wb = Sent();
    // Two supplier waybills still make a single request, because the document follows the outgoing
    // invoice and not its sources.
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/WayBill_v4")).size(), 1u);
    EXPECT_EQ(Module->Posted().back().FileName, QStringLiteral("@QueryParameters.xml"));
    EXPECT_TRUE(ParsesWithPython(wb.toUtf8())) << wb.toStdString();
    // Each fragment fixes element order, indentation and CRLF line ends together. The parties are
    // swapped against the supplier's waybill: its consignee, 030000000001, is now the shipper, and
    // its shipper, 020000000001, the consignee. The invoice has no shipping date, so its own date,
    // 2026-03-09, appears in both places. F2RegId carries the registration value with the INF-
    // prefix that ImportWaybill sets, not the supplier's own F2.
    for (const char *part : {
             "      <wb:Identity>%1</wb:Identity>\r\n      <wb:Header>\r\n        <wb:NUMBER>77</wb:NUMBER>\r\n"
             "        <wb:Date>2026-03-09</wb:Date>\r\n        <wb:ShippingDate>2026-03-09</wb:ShippingDate>\r\n"
             "        <wb:Type>WBReturnFromMe</wb:Type>\r\n        <wb:Shipper>\r\n          <oref:UL>\r\n"
             "            <oref:ClientRegId>030000000001</oref:ClientRegId>\r\n            <oref:INN>7700000003</oref:INN>\r\n",
             "        <wb:Consignee>\r\n          <oref:UL>\r\n            <oref:ClientRegId>020000000001</oref:ClientRegId>\r\n"
             "            <oref:INN>7700000002</oref:INN>\r\n            <oref:KPP>770001001</oref:KPP>\r\n"
             "            <oref:FullName>A &amp; B полное</oref:FullName>\r\n            <oref:ShortName>A &amp; B</oref:ShortName>\r\n"
             "            <oref:address>\r\n              <oref:Country>643</oref:Country>\r\n",
             "<ns:FSRAR_ID>030000000001</ns:FSRAR_ID>",
             "          <wb:TRAN_TYPE>Автотранспорт</wb:TRAN_TYPE>",
             "        <wb:Base>Возврат товара</wb:Base>\r\n        <wb:Note>Возврат товара поставщику</wb:Note>\r\n",
             // The first row: the second position of waybill A.
             "        <wb:Position>\r\n          <wb:Identity>1</wb:Identity>\r\n          <wb:Product>\r\n"
             "            <pref:Type>АП</pref:Type>\r\n            <pref:FullName>Водка &quot;Тест&quot; 0,5</pref:FullName>\r\n"
             "            <pref:ShortName>Кратко F2-A2</pref:ShortName>\r\n            <pref:AlcCode>ALC-F2-A2</pref:AlcCode>\r\n"
             "            <pref:Capacity>0.5</pref:Capacity>\r\n            <pref:AlcVolume>40</pref:AlcVolume>\r\n"
             "            <pref:ProductVCode>200</pref:ProductVCode>\r\n            <pref:UnitType>Packed</pref:UnitType>\r\n"
             "            <pref:Producer>\r\n              <oref:UL>\r\n                <oref:ClientRegId>010000000001</oref:ClientRegId>\r\n",
             "          <wb:Quantity>2</wb:Quantity>\r\n          <wb:Price>250.5</wb:Price>\r\n          <wb:FARegId>FA-F2-A2</wb:FARegId>\r\n"
             "          <wb:InformF2>\r\n            <ce:F2RegId>INF-F2-A2</ce:F2RegId>\r\n          </wb:InformF2>\r\n",
             // The second row: waybill B's position, with its stamps.
             "<pref:ShortName>Кратко F2-B1</pref:ShortName>",
             "          <wb:Quantity>1.5</wb:Quantity>\r\n          <wb:Price>99.9</wb:Price>\r\n          <wb:FARegId>FA-F2-B1</wb:FARegId>\r\n"
             "          <wb:InformF2>\r\n            <ce:F2RegId>INF-F2-B1</ce:F2RegId>\r\n            <ce:MarkInfo>\r\n"
             "              <ce:boxpos>\r\n                <ce:amclist>\r\n                  <ce:amc>AMC-1</ce:amc>\r\n"
             "                  <ce:amc>AMC-2&lt;</ce:amc>\r\n                </ce:amclist>\r\n"}) {
        // The document's identity is the outgoing invoice's ID, known only at run time. Fragments
        // without the placeholder pass through replace unchanged.
        const QString expected = QString::fromUtf8(part).replace(QStringLiteral("%1"), QString::number(out));
        EXPECT_TRUE(wb.contains(expected)) << expected.toStdString() << "\n---\n" << wb.toStdString();
    }
    // Joining the columns in SQL checks them in one comparison; a null in one of them makes the
    // whole result null, so it cannot go unnoticed.
    EXPECT_EQ(Value("select doc_type || '|' || date_doc || '|' || number_doc || '|' || transportid || '|' || id_out_invoices "
                    "from export_docs_egais where id = :id",
                    {Variant(id)}).toString(),
              QStringLiteral("НАКЛАДНАЯ|2026-03-09|77|t1|%1").arg(out));
    // The archive keeps the module's answer next to the waybill that was sent.
    EXPECT_EQ(egaisdocs::ZipNames(Value("select packdata from export_docs_egais where id = :id", {Variant(id)}).toBytes()),
              (QStringList{QStringLiteral("WayBill.xml"), QStringLiteral("WayBillAnswer.xml")}));

    // A shipment with a shipping date of its own, kept in the logs.
    FDM->Ini()->SetEgaisRTLLogs(true);
    // The shipping date differs from the invoice date of 2026-03-09, so the check on ShippingDate
    // can tell which of the two was used.
    const qint64 shipped = Ship({{inA[0], 1, 10}}, "2026-03-11");
    SendEgaisReturnWayBill(FDM.get(), *Transport, false, shipped);
    FDM->Ini()->SetEgaisRTLLogs(false);
    // The stamp in the name is a literal, so the file is found only if the sender's clock stands
    // at that moment during the test.
    QFile log(GetAppLocalDataFolder() + QStringLiteral("Logs/EgaisWayBills/WayBill2026_03_10_120000.xml"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the comparison covers the CRLF line ends
    // too.
    EXPECT_EQ(QString::fromUtf8(log.readAll()), Sent());
    EXPECT_TRUE(Sent().contains(QStringLiteral("<wb:ShippingDate>2026-03-11</wb:ShippingDate>\r\n        <wb:Type>WBInvoiceFromMe</wb:Type>")));
    // One stored document for each of the two sendings.
    EXPECT_EQ(Count("select count(*) from export_docs_egais"), 2);
}

// Prepares one defect per supplier waybill or incoming row, so that each case below can fail for a
// single reason, and ends with a refusal that comes from the module itself.
TEST_F(exchange_egais_waybill, BrokenLinksAndMissingElementsStopBeforeTheRequest)
{
    const std::vector<qint64> in = Receive(ImportWaybill(Supplier(QStringLiteral("WB-C"), {QStringLiteral("F2-C1")})));
    SupplierWaybill noAddress = Supplier(QStringLiteral("WB-D"), {QStringLiteral("F2-D1")});
    // Affects the organisation that becomes the shipper in our document; the supplier's waybill is
    // the source of its address.
    noAddress.ConsigneeNoDescription = true;
    const std::vector<qint64> inNoAddress = Receive(ImportWaybill(noAddress));
    SupplierWaybill noShort = Supplier(QStringLiteral("WB-E"), {QStringLiteral("F2-E1")});
    noShort.Positions[0].NoShortName = true;
    const std::vector<qint64> inNoShort = Receive(ImportWaybill(noShort));
    SupplierWaybill noInn = Supplier(QStringLiteral("WB-F"), {QStringLiteral("F2-F1")});
    noInn.Positions[0].NoProducerInn = true;
    const std::vector<qint64> inNoInn = Receive(ImportWaybill(noInn));
    // An incoming row without its import row, one whose import row is gone, and a row whose
    // register F2 matches no supplier position.
    const qint64 inHead = Value("select id_in_invoices from in_invoices_rows where id = :r", {Variant(in[0])}).toInt64();
    // The link to an import row is left out of the insert and stays null, as for goods received
    // without EGAIS.
    const qint64 inPlain = Id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) values (:i, :g, 1, 1) "
                              "returning id", {Variant(inHead), Variant(G1)});
    // Here the link is filled but leads to no row, which must give a different message from a null
    // link.
    const qint64 inLost = Id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, id_import_invoices_rows) "
                             "values (:i, :g, 1, 1, 999999) returning id", {Variant(inHead), Variant(G1)});
    const std::vector<qint64> inOther = Receive(ImportWaybill(Supplier(QStringLiteral("WB-G"), {QStringLiteral("F2-G1")})));
    // Runs after the import, so the register says F2-NONE while the supplier's XML still holds
    // F2-G1, and the search by F2 finds nothing.
    Exec("update import_invoices_rows set egais_bregid = 'F2-NONE' where egais_bregid = 'F2-G1'");

    const qint64 emptyOut = Ship({});
    // Broken first rows have texts of their own, so the cases for later rows put a sound row from
    // WB-C in front. The position number in a message counts rows of the outgoing invoice: the
    // producer without INN is reported in position 2, though its own waybill WB-F has just one
    // position.
    struct Case
    {
        const char *Name;
        qint64 Out;
        QString Text; // %2: the invoice's last row
    } cases[] = {
        {"no invoice ID", 0, QStringLiteral("Не указан ID накладной")},
        {"unknown invoice", 987654, QStringLiteral("Не найдена накладная с ID=987654")},
        {"no rows", emptyOut, QStringLiteral("Накладная пуста, передача невозможна")},
        {"first row without its lot", Ship({{0, 1, 1}}), QStringLiteral("Не найдена приходная накладная в первой записи расходной накладной")},
        {"first row not imported", Ship({{inPlain, 1, 1}}),
         QStringLiteral("Не найдена ссылка на  импортируемую накладную к приходу в первой строке расхода")},
        {"later row without its lot", Ship({{in[0], 1, 1}, {0, 1, 1}}),
         QStringLiteral("Не найдена приходная накладная в расходной накладной (ID строки расхода: %2)")},
        {"later row not imported", Ship({{in[0], 1, 1}, {inPlain, 1, 1}}),
         QStringLiteral("Не найдена ссылка на  импортируемую накладную к приходу в строке расхода (ID строки расхода: %2)")},
        {"import row gone", Ship({{in[0], 1, 1}, {inLost, 1, 1}}),
         QStringLiteral("Не найдена строка импортируемой накладной к приходу в строке расхода (ID строки расхода: %2)")},
        {"consignee without address description", Ship({{inNoAddress[0], 1, 1}}),
         QStringLiteral("Не могу найти элемент Document/WayBill_v4/Header/Consignee/UL/address/description в накладной поставщика")},
        {"position without a short name", Ship({{inNoShort[0], 1, 1}}),
         QStringLiteral("Не найден элемент Product/ShortName в позиции 1 накладной")},
        {"producer without INN", Ship({{in[0], 1, 1}, {inNoInn[0], 1, 1}}),
         QStringLiteral("Не найден элемент INN в позиции 2 производителя накладной")},
        {"no matching position", Ship({{inOther[0], 1, 1}}),
         QStringLiteral("Не найден товар с регистрационной информаций EGAIS_BREGID = F2-NONE в накладной поставщика")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The broken row is the last one inserted, so the highest ID is the one the message names.
        // An unknown or empty invoice gives 0, which is harmless because those texts have no
        // placeholder.
        const qint64 lastRow = Value("select coalesce(max(id), 0) from out_invoices_rows where id_out_invoices = :o", {Variant(c.Out)}).toInt64();
        EXPECT_EQ(Failure(true, c.Out).toStdString(), QString(c.Text).replace(QStringLiteral("%2"), QString::number(lastRow)).toStdString());
    }
    // Checked once after the loop, so a request sent by one of the cases would show here. Each
    // import clears the recorded requests, and the last import ran before the loop.
    EXPECT_TRUE(Module->Requests(QStringLiteral("POST"), QString()).empty());
    EXPECT_EQ(Count("select count(*) from export_docs_egais"), 0);

    // The module's refusal is raised as for write-off acts and keeps nothing.
    Module->Script(QStringLiteral("/opt/in/WayBill_v4"), Answer("<A><error>Накладная отклонена</error></A>"));
    // The invoice is a sound one, so the chain passes and the request does go out; the message is
    // the text of the answer's error element behind a fixed prefix.
    EXPECT_EQ(Failure(false, Ship({{in[0], 1, 1}})), QStringLiteral("UTM вернул ошибку: Накладная отклонена"));
    // The document is stored only once the module has accepted it, so the refused sending leaves
    // the count at zero.
    EXPECT_EQ(Count("select count(*) from export_docs_egais"), 0);
}

} // namespace
