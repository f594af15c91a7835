/*
 * Builds EGAIS XML answers by joining strings. Position and Waybill hold the values with usable
 * defaults; box() makes stamp boxes for a Position's MarkInfo, position() renders one line,
 * waybill() joins the lines under a header, and doc() puts the common envelope round the result.
 * The form, history, ticket, rest and barcode builders end in doc() too. Values go in as given,
 * without XML escaping, so an ampersand or an angle bracket in one changes the markup itself.
 * ZipNames works the other way, from archive bytes to entry names, and the functions share no
 * state.
 */
#pragma once
// Small EGAIS documents for the tests: waybills, registration forms, tickets, rest and barcode
// answers, built from their parts so a test shows only what differs.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace egaisdocs {

// The envelope declares the prefixes ns, wb, oref, pref and ce on the root. A body that uses
// another prefix, such as tc, wbr, rst or rbc, has to declare it itself, or the document is not
// namespace-correct. The owner's code is fixed and equals the default ConsigneeCode of Waybill.
inline QByteArray doc(const QString &body)
{
    // The bytes must be UTF-8 because the XML declaration says so and the bodies hold Cyrillic
    // text.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns:Documents xmlns:ns=\"http://x/ns\" "
                           "xmlns:wb=\"http://x/wb\" xmlns:oref=\"http://x/oref\" xmlns:pref=\"http://x/pref\" "
                           "xmlns:ce=\"http://x/ce\"><ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>"
                           "<ns:Document>") + body + QStringLiteral("</ns:Document></ns:Documents>"))
        .toUtf8();
}

// One stamp box: its number (empty: no boxnumber element) and its stamps.
inline QString box(const QString &number, const QStringList &amcs)
{
    // An empty amcs list still writes the amclist element, with nothing in it. Stamps keep the
    // order in which they are given.
    QString s = QStringLiteral("<ce:boxpos>");
    if (!number.isEmpty())
        s += QStringLiteral("<ce:boxnumber>") + number + QStringLiteral("</ce:boxnumber>");
    s += QStringLiteral("<ce:amclist>");
    for (const QString &a : amcs)
        s += QStringLiteral("<ce:amc>") + a + QStringLiteral("</ce:amc>");
    return s + QStringLiteral("</ce:amclist></ce:boxpos>");
}

// The numbers are strings, so a test can pass text a numeric type could not carry, such as "2,5"
// with a comma or a price with five decimals. The defaults give 6 × 100.5 = 603 a position, hence
// 1206 for two of them.
struct Position
{
    QString Quantity = QStringLiteral("6");
    QString Price = QStringLiteral("100.5");
    QString Name = QStringLiteral("Вино красное");
    QString Capacity = QStringLiteral("0.5");
    QString AlcCode = QStringLiteral("0300000000000001");
    QString MarkInfo; // boxes (box()); empty: no MarkInfo
    // An empty Quantity or Price string would still write its element, with no text in it. These
    // flags leave the element out altogether, which is a different input for the reader.
    bool NoQuantity = false, NoPrice = false;
};

// The identity appears three times: as the position's own Identity and as the tail of its FARegId
// and F2RegId. Identity 1 therefore gives FA-1 and F2-1, which lets a test tell from a stored
// value which position it came from.
inline QString position(const Position &p, int identity)
{
    QString s = QStringLiteral("<wb:Position><wb:Identity>") + QString::number(identity) + QStringLiteral("</wb:Identity>");
    s += QStringLiteral("<wb:Product><pref:Type>АП</pref:Type><pref:FullName>") + p.Name + QStringLiteral("</pref:FullName>");
    // Here emptiness does mean a missing element, so clearing Capacity is how a test gets a
    // product without a volume.
    if (!p.Capacity.isEmpty())
        s += QStringLiteral("<pref:Capacity>") + p.Capacity + QStringLiteral("</pref:Capacity>");
    s += QStringLiteral("<pref:AlcVolume>12</pref:AlcVolume><pref:AlcCode>") + p.AlcCode +
         QStringLiteral("</pref:AlcCode><pref:ProductVCode>200</pref:ProductVCode>"
                        "<pref:Producer><oref:UL><oref:ClientRegId>010000000001</oref:ClientRegId><oref:INN>7700000001</oref:INN>"
                        "<oref:KPP>770001001</oref:KPP><oref:ShortName>Завод</oref:ShortName><oref:address><oref:Country>643</oref:Country>"
                        "<oref:description>Москва</oref:description></oref:address></oref:UL></pref:Producer></wb:Product>");
    if (!p.NoQuantity)
        s += QStringLiteral("<wb:Quantity>") + p.Quantity + QStringLiteral("</wb:Quantity>");
    if (!p.NoPrice)
        s += QStringLiteral("<wb:Price>") + p.Price + QStringLiteral("</wb:Price>");
    // InformF2 stays open after F2RegId because the stamps belong inside it; the last line of the
    // function closes it together with the position.
    s += QStringLiteral("<wb:FARegId>FA-") + QString::number(identity) + QStringLiteral("</wb:FARegId><wb:InformF2><ce:F2RegId>F2-") +
         QString::number(identity) + QStringLiteral("</ce:F2RegId>");
    if (!p.MarkInfo.isEmpty())
        s += QStringLiteral("<ce:MarkInfo>") + p.MarkInfo + QStringLiteral("</ce:MarkInfo>");
    return s + QStringLiteral("</wb:InformF2></wb:Position>");
}

// The version goes into the element name alone; the layout below it and the namespaces are the
// same for each version. The two dates differ by a day, so a reader that mixes them up gives a
// visibly wrong value.
struct Waybill
{
    QString Version = QStringLiteral("4");
    QString Identity = QStringLiteral("WB-1");
    QString Number = QStringLiteral("N-1");
    QString Date = QStringLiteral("2026-03-05");
    QString ShippingDate = QStringLiteral("2026-03-04");
    QString ShipperCode = QStringLiteral("020000000001"); // empty: no Shipper
    QString ConsigneeCode = QStringLiteral("030000000001");
    // One default position is present from the start. Appending with the stream operator therefore
    // makes the second one, while assigning a list replaces it.
    QList<Position> Positions = {Position()};
};

// Identity, Date, ShippingDate and the whole Shipper block are left out when their value is empty.
// Number and ConsigneeCode are written even when empty.
inline QByteArray waybill(const Waybill &w)
{
    QString s = QStringLiteral("<ns:WayBill_v") + w.Version + QStringLiteral(">");
    if (!w.Identity.isEmpty())
        s += QStringLiteral("<wb:Identity>") + w.Identity + QStringLiteral("</wb:Identity>");
    s += QStringLiteral("<wb:Header><wb:NUMBER>") + w.Number + QStringLiteral("</wb:NUMBER>");
    if (!w.Date.isEmpty())
        s += QStringLiteral("<wb:Date>") + w.Date + QStringLiteral("</wb:Date>");
    if (!w.ShippingDate.isEmpty())
        s += QStringLiteral("<wb:ShippingDate>") + w.ShippingDate + QStringLiteral("</wb:ShippingDate>");
    s += QStringLiteral("<wb:Type>WBInvoiceFromMe</wb:Type>");
    if (!w.ShipperCode.isEmpty())
        s += QStringLiteral("<wb:Shipper><oref:UL><oref:ClientRegId>") + w.ShipperCode +
             QStringLiteral("</oref:ClientRegId><oref:INN>7700000002</oref:INN><oref:KPP>770002001</oref:KPP>"
                            "<oref:ShortName>ООО Поставщик</oref:ShortName></oref:UL></wb:Shipper>");
    s += QStringLiteral("<wb:Consignee><oref:UL><oref:ClientRegId>") + w.ConsigneeCode +
         QStringLiteral("</oref:ClientRegId><oref:INN>7700000003</oref:INN><oref:KPP>770003001</oref:KPP>"
                        "<oref:ShortName>Аптека</oref:ShortName></oref:UL></wb:Consignee></wb:Header><wb:Content>");
    // Identities count from 1 in list order, so Positions[1] becomes Identity 2.
    int n = 0;
    for (const Position &p : w.Positions)
        s += position(p, ++n);
    return doc(s + QStringLiteral("</wb:Content></ns:WayBill_v") + w.Version + QStringLiteral(">"));
}

// A registration form: positions as (Identity, InformF2RegId; empty: missing).
inline QByteArray form(const QString &identity, const QString &date, const QString &shipper,
                       const QList<std::pair<QString, QString>> &positions, const QString &wbRegId = QStringLiteral("TTN-1"))
{
    // Header and Content are siblings, so the wbr prefix has to be declared on both: a declaration
    // on Header does not reach Content. The date argument fills WBDate, while the fix number and
    // fix date are constant.
    QString s = QStringLiteral("<ns:TTNInformF2Reg><wbr:Header xmlns:wbr=\"http://x/wbr\"><wbr:Identity>") + identity +
                QStringLiteral("</wbr:Identity><wbr:WBRegId>") + wbRegId +
                QStringLiteral("</wbr:WBRegId><wbr:EgaisFixNumber>FIX-1</wbr:EgaisFixNumber><wbr:EgaisFixDate>2026-03-06</wbr:EgaisFixDate>"
                               "<wbr:WBNUMBER>N-1</wbr:WBNUMBER><wbr:WBDate>") +
                date + QStringLiteral("</wbr:WBDate><wbr:Shipper><oref:UL><oref:ClientRegId>") + shipper +
                QStringLiteral("</oref:ClientRegId></oref:UL></wbr:Shipper></wbr:Header><wbr:Content xmlns:wbr=\"http://x/wbr\">");
    for (const auto &[id, informB] : positions) {
        s += QStringLiteral("<wbr:Position><wbr:Identity>") + id + QStringLiteral("</wbr:Identity>");
        // An empty second value drops InformF2RegId but keeps the position, so the number of rows
        // in the form is unchanged.
        if (!informB.isEmpty())
            s += QStringLiteral("<wbr:InformF2RegId>") + informB + QStringLiteral("</wbr:InformF2RegId>");
        s += QStringLiteral("</wbr:Position>");
    }
    return doc(s + QStringLiteral("</wbr:Content></ns:TTNInformF2Reg>"));
}

// A movement history of a registered waybill (an empty WBRegId: the element is left out).
inline QByteArray history(const QString &wbRegId)
{
    // The Header is written even without the WBRegId, so what a reader misses is the one field and
    // not its parent.
    QString s = QStringLiteral("<ns:TTNHistoryF2Reg><wbr:Header xmlns:wbr=\"http://x/wbr\">");
    if (!wbRegId.isEmpty())
        s += QStringLiteral("<wbr:WBRegId>") + wbRegId + QStringLiteral("</wbr:WBRegId>");
    return doc(s + QStringLiteral("</wbr:Header></ns:TTNHistoryF2Reg>"));
}

// A ticket: the conclusion pair (Result) or the operation pair (OperationResult), each left out when empty.
inline QByteArray ticket(const QString &docType, const QString &conclusion, const QString &operation = QString(),
                         const QString &date = QStringLiteral("2026-03-07T10:11:12"))
{
    // The tc prefix is declared again on each child of Ticket, as none of them encloses the
    // others. With both conclusion and operation empty the ticket holds just its date and document
    // type.
    QString s = QStringLiteral("<ns:Ticket><tc:TicketDate xmlns:tc=\"http://x/tc\">") + date +
                QStringLiteral("</tc:TicketDate><tc:DocType xmlns:tc=\"http://x/tc\">") + docType + QStringLiteral("</tc:DocType>");
    if (!conclusion.isEmpty())
        s += QStringLiteral("<tc:Result xmlns:tc=\"http://x/tc\"><tc:Conclusion>") + conclusion +
             QStringLiteral("</tc:Conclusion><tc:Comments>Комментарий</tc:Comments></tc:Result>");
    // The outer and the inner element are both called OperationResult; the value sits in the inner
    // one.
    if (!operation.isEmpty())
        s += QStringLiteral("<tc:OperationResult xmlns:tc=\"http://x/tc\"><tc:OperationResult>") + operation +
             QStringLiteral("</tc:OperationResult><tc:OperationComment>Проведено</tc:OperationComment></tc:OperationResult>");
    return doc(s + QStringLiteral("</ns:Ticket>"));
}

// A rest answer of kind 1 (warehouse) or 2 (shop); withF1: the positions carry InformF1RegId.
inline QByteArray rests(int kind, const QString &date, bool withF1, int positions = 1)
{
    // Any kind other than 2 gives the warehouse form. Both names are used again for the closing
    // tags below.
    const QString root = kind == 2 ? QStringLiteral("ReplyRestsShop_v2") : QStringLiteral("ReplyRests_v2");
    const QString pos = kind == 2 ? QStringLiteral("ShopPosition") : QStringLiteral("StockPosition");
    QString s = QStringLiteral("<ns:") + root + QStringLiteral("><rst:RestsDate xmlns:rst=\"http://x/rst\">") + date +
                QStringLiteral("</rst:RestsDate><rst:Products xmlns:rst=\"http://x/rst\">");
    // Values follow the position's number so rows can be told apart: position 1 has quantity 2 and
    // F2-1, position 2 has quantity 4 and F2-2.
    for (int i = 1; i <= positions; ++i) {
        s += QStringLiteral("<rst:") + pos + QStringLiteral("><rst:Quantity>") + QString::number(i * 2) + QStringLiteral("</rst:Quantity>");
        if (withF1)
            s += QStringLiteral("<rst:InformF1RegId>F1-") + QString::number(i) + QStringLiteral("</rst:InformF1RegId>");
        s += QStringLiteral("<rst:InformF2RegId>F2-") + QString::number(i) +
             QStringLiteral("</rst:InformF2RegId><rst:Product><pref:FullName>Вино</pref:FullName><pref:AlcCode>ALC") +
             QString::number(i) +
             QStringLiteral("</pref:AlcCode><pref:Capacity>0.75</pref:Capacity><pref:UnitType>Packed</pref:UnitType>"
                            "<pref:AlcVolume>13</pref:AlcVolume><pref:ProductVCode>200</pref:ProductVCode><pref:Producer>"
                            "<oref:UL><oref:ClientRegId>010000000001</oref:ClientRegId><oref:FullName>Завод</oref:FullName>"
                            "<oref:INN>7700000001</oref:INN><oref:address><oref:Country>643</oref:Country><oref:RegionCode>77"
                            "</oref:RegionCode></oref:address></oref:UL></pref:Producer></rst:Product></rst:") +
             pos + QStringLiteral(">");
    }
    return doc(s + QStringLiteral("</rst:Products></ns:") + root + QStringLiteral(">"));
}

// Each mark needs four strings in this order: type, rank, number, barcode. They are taken by index
// without a length check.
inline QByteArray barcodes(const QList<QStringList> &marks)
{
    QString s = QStringLiteral("<ns:ReplyBarcode><rbc:Marks xmlns:rbc=\"http://x/rbc\">");
    for (const QStringList &m : marks)
        s += QStringLiteral("<rbc:Mark><rbc:Type>") + m[0] + QStringLiteral("</rbc:Type><rbc:Rank>") + m[1] +
             QStringLiteral("</rbc:Rank><rbc:Number>") + m[2] + QStringLiteral("</rbc:Number><rbc:Barcode>") + m[3] +
             QStringLiteral("</rbc:Barcode></rbc:Mark>");
    return doc(s + QStringLiteral("</rbc:Marks></ns:ReplyBarcode>"));
}

// The names in an archive as python3's zipfile reads them (not our own reader).
inline QStringList ZipNames(const QByteArray &zip)
{
    // The archive goes through a file because the script opens it by path. The temporary folder is
    // removed when the function returns.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.zip")));
    f.open(QIODevice::WriteOnly);
    f.write(zip);
    // Closing flushes the buffered bytes; the other process could otherwise see a shorter file.
    f.close();
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,zipfile;print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                                        f.fileName()});
    // Waits at most 20 seconds. If the interpreter does not start or cannot read the archive,
    // nothing arrives on standard output and the caller gets an empty list, so its comparison
    // fails.
    p.waitForFinished(20000);
    // The names come one to a line, in archive order. Skipping empty parts turns empty output into
    // an empty list and not into a list with one empty name.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace egaisdocs
