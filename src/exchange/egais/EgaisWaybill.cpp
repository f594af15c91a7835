/*
 * Turns a supplier's waybill XML into a register entry in memory, with header values, one row per
 * position and the marks of each row, and also derives an alcohol code from a barcode.
 * ParseEgaisWaybill checks the identifying fields, dates, shipper and content in turn, adds up the
 * total, then fills the header and lets waybillRow build the rows. A failed check ends the parse
 * with Error before the header is filled, a failing row leaves the header without rows and sets
 * RowError, and a bad shipping date is just a warning. Nothing is written to the database here.
 */
#include "EgaisImport.h"

#include "EgaisDocValues.h"

#include "AppDataFolderUnit.h"
#include "DMQueries.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

using namespace egais::doc;

namespace {

// One Position of a waybill into a register row with its stamps; raises with the row's error.
ImportRegisterRow waybillRow(const QDomElement &pos, const QString &version, bool volumeAddToName)
{
    // The path serves the error texts alone; the elements are looked up relative to the position.
    // Version "4" gives "Document/WayBill_v4/Content/Position/".
    const QString prefix = QStringLiteral("Document/WayBill_v") + version + QStringLiteral("/Content/Position/");
    bool found = false;
    const QString q = egais::Text(pos, QStringLiteral("Quantity"), &found);
    if (!found)
        throw Exception(kContentMissing + prefix + QStringLiteral("Quantity"));
    const QString p = egais::Text(pos, QStringLiteral("Price"), &found);
    if (!found)
        throw Exception(kContentMissing + prefix + QStringLiteral("Price"));
    const QDomElement product = egais::Child(pos, QStringLiteral("Product"));
    // A capacity that isn't given stays null in the register instead of becoming 0, so the two can
    // be told apart later.
    const Variant capacity = numberOrNull(product, QStringLiteral("Capacity"));
    QString name = egais::Text(product, QStringLiteral("FullName"));
    // The volume is appended only when it is known and not zero: with capacity 1 a product "X" is
    // stored as "X /1". "0.###" drops trailing zeros and keeps at most three decimals.
    if (volumeAddToName && !capacity.isNullOrEmpty() && capacity.toDouble() != 0)
        name += QStringLiteral(" /") + FormatFloat(QStringLiteral("0.###"), capacity.toDouble());
    // The producer's details sit one level deeper, in an organisation element whose name depends
    // on the kind of organisation, so the first child is taken whatever it is called.
    const QDomElement producer = egais::FirstChildElement(egais::Child(product, QStringLiteral("Producer")));
    ImportRegisterRow row;
    // EGAIS_BREGID matters beyond the import: a return waybill finds the supplier's position again
    // by this value. The price is converted to Currency, as in the document's total, while the
    // quantity stays a floating-point number.
    row.Values = {
        {QStringLiteral("QUANTITY"), Variant(number(q))},
        {QStringLiteral("PRICE"), Variant(Currency::fromDouble(number(p)))},
        {QStringLiteral("PRODUCT_TYPE"), Variant(egais::Text(product, QStringLiteral("Type")))},
        {QStringLiteral("NAME"), Variant(name)},
        {QStringLiteral("CODE"), Variant(egais::Text(product, QStringLiteral("AlcCode")))},
        {QStringLiteral("VCODE"), Variant(egais::Text(product, QStringLiteral("ProductVCode")))},
        {QStringLiteral("CAPACITY"), capacity},
        {QStringLiteral("ALCVOLUME"), numberOrNull(product, QStringLiteral("AlcVolume"))},
        {QStringLiteral("INN_PRODUCER"), Variant(egais::Text(producer, QStringLiteral("INN")))},
        {QStringLiteral("KPP_PRODUCER"), Variant(egais::Text(producer, QStringLiteral("KPP")))},
        {QStringLiteral("CODE_PRODUCER"), Variant(egais::Text(producer, QStringLiteral("ClientRegID")))},
        {QStringLiteral("NAME_PRODUCER"), Variant(egais::Text(producer, QStringLiteral("ShortName")))},
        {QStringLiteral("CODE_ISO_NUM_COUNTRY"), Variant(egais::Text(producer, QStringLiteral("address/country")))},
        {QStringLiteral("ADDRESS_COUNTRY"), Variant(egais::Text(producer, QStringLiteral("address/description")))},
        {QStringLiteral("EGAIS_REGID"), Variant(egais::Text(pos, QStringLiteral("FARegId")))},
        {QStringLiteral("EGAIS_BREGID"), Variant(egais::Text(pos, QStringLiteral("InformF2/F2RegId")))},
    };
    // Marks are optional, but a MarkInfo that is present must hold at least one boxpos, and each
    // boxpos at least one amc. Otherwise the position raises, so a row can't be stored with its
    // marks silently missing.
    const QDomElement markInfo = egais::Child(pos, QStringLiteral("InformF2/MarkInfo"));
    if (!markInfo.isNull()) {
        const QList<QDomElement> boxes = egais::Children(markInfo, QStringLiteral("boxpos"));
        if (boxes.isEmpty())
            throw Exception(kContentMissing + QStringLiteral("MarkInfo/boxpos"));
        for (const QDomElement &box : boxes) {
            bool hasBox = false;
            const QString boxNumber = egais::Text(box, QStringLiteral("boxnumber"), &hasBox);
            const QList<QDomElement> amcs = egais::Children(egais::Child(box, QStringLiteral("amclist")), QStringLiteral("amc"));
            if (amcs.isEmpty())
                throw Exception(kContentMissing + QStringLiteral("MarkInfo/boxpos/amclist/amc"));
            // Boxes are flattened into one list, each mark repeating its box number: two boxes
            // with 3 and 2 codes give 5 marks. A box without a number leaves it as a null string.
            for (const QDomElement &amc : amcs) {
                ImportRegisterMark m;
                m.Barcode = amc.text();
                m.BoxNumber = hasBox ? boxNumber : QString();
                row.Marks.push_back(m);
            }
        }
    }
    return row;
}

} // namespace

// The address is used for messages only; nothing is fetched from it. Callers should look at Error
// first, since the entry is empty when it is set, then at RowError, when the header is filled but
// the rows are not.
TEgaisWaybill ParseEgaisWaybill(const QByteArray &xml, const QString &address, const QString &version,
                                bool volumeAddToName)
{
    TEgaisWaybill w;
    QDomDocument doc;
    egais::LoadDocument(doc, xml); // a document that is no XML reads as an empty one
    const QString basePath = QStringLiteral("Document/WayBill_v") + version;
    // The version is part of the element name, so a waybill parsed under the wrong version finds
    // no base element. Like unreadable XML, it then ends in the message about a missing Identity
    // or Number.
    const QDomElement base = egais::Child(doc.documentElement(), basePath);
    const QDomElement header = egais::Child(base, QStringLiteral("Header"));

    const QString identity = egais::Text(base, QStringLiteral("Identity"));
    const QString numberDoc = egais::Text(header, QStringLiteral("Number"));
    // Either of the two is enough, because the number stands in for a missing identity further
    // down.
    if (identity.isEmpty() && numberDoc.isEmpty()) {
        w.Error = QStringLiteral("Ошибка: в накладной ") + address +
                  QStringLiteral(" не указан идентификатор (Identity) или номер (Number). Номер необходим для идентификации накладной в базе.");
        return w;
    }
    const DateRead date = readHeaderDate(header, QStringLiteral("Date"));
    const QString dateText = egais::Text(header, QStringLiteral("Date"));
    // A malformed date is reported apart from a missing one, so that the message can quote the
    // text that was found.
    if (date.BadLength || !date.Error.isEmpty()) {
        w.Error = QStringLiteral("Ошибка: неправильный формат даты в накладной ") + address +
                  QStringLiteral(", ожидается YYYY-MM-DD, текст: ") + quoted(dateText);
        if (!date.Error.isEmpty())
            w.Error += QStringLiteral(", Сообщение: ") + date.Error;
        return w;
    }
    // Zero is treated as no date, even if the element was present and could be read.
    if (!date.Present || date.Value == 0) {
        w.Error = QStringLiteral("Ошибка: в накладной ") + address +
                  QStringLiteral(" не указана дата, либо была неправильно интерпретирована. Она необходима для идентификации накладной в базе.");
        return w;
    }
    const DateRead shipping = readHeaderDate(header, QStringLiteral("ShippingDate"));
    // Stays 0 when the shipping date is missing or unreadable. Unlike the document date it doesn't
    // identify the waybill, so the import goes on without it.
    DateTime shippingDate = 0;
    if (shipping.BadLength || !shipping.Error.isEmpty()) {
        QString s = QStringLiteral("Ошибка: неправильный формат даты отгрузки в накладной ") + address +
                    QStringLiteral(", ожидается YYYY-MM-DD, текст: ") + quoted(egais::Text(header, QStringLiteral("ShippingDate")));
        if (!shipping.Error.isEmpty())
            s += QStringLiteral(", Сообщение: ") + shipping.Error;
        w.Warnings << s;
    } else if (shipping.Present) {
        shippingDate = shipping.Value;
    }
    const Org shipper = orgOf(egais::Child(header, QStringLiteral("Shipper")));
    if (!shipper.HasCode) {
        w.Error = QStringLiteral("Ошибка: в накладной ") + address +
                  QStringLiteral(" не указан внешний код организации. Он необходим для идентификации накладной в базе.");
        return w;
    }
    const QDomElement content = egais::Child(base, QStringLiteral("Content"));
    if (content.isNull()) {
        w.Error = QStringLiteral("Ошибка: Не найден состав документа ") + address + QStringLiteral(", ожидается тэг ") +
                  quoted(QStringLiteral("Content"));
        return w;
    }
    // Every Position needs its quantity and price before anything is written; the summary is
    // the sum of quantity by price, the price rounded to 4 places, the sum kept as money.
    const QList<QDomElement> positions = egais::Children(content, QStringLiteral("Position"));
    // With quantity 3 and price 10.12346 the price becomes 10.1235 and the line adds 30.3705.
    // Rounding the price first keeps the total in step with the prices stored in the rows.
    Currency summary;
    for (const QDomElement &pos : positions) {
        // Presence is tested separately from the value: a missing element is named by its full
        // path, while text that is no number is caught by the try below.
        for (const char *field : {"Quantity", "Price"}) {
            if (egais::Child(pos, QString::fromLatin1(field)).isNull()) {
                w.Error = QStringLiteral("Ошибка: Неожиданный формат состава документа ") + address +
                          QStringLiteral(", не найдено поле ") +
                          quoted(basePath + QStringLiteral("/Content/Position/") + QString::fromLatin1(field));
                return w;
            }
        }
        // A bad quantity or price in one position rejects the whole waybill through Error, before
        // any header value is set.
        try {
            const Currency price = Currency::fromDouble(number(egais::Text(pos, QStringLiteral("Price"))));
            summary += Currency::fromDouble(number(egais::Text(pos, QStringLiteral("Quantity"))) * price.toDouble());
        } catch (const Exception &e) {
            w.Error = QStringLiteral("Ошибка при сохранении накладной ") + address + QStringLiteral(" в базе: ") + e.message();
            return w;
        }
    }
    // The consignee's code isn't required, unlike the shipper's.
    const Org consignee = orgOf(egais::Child(header, QStringLiteral("Consignee")));
    w.DateDoc = date.Value;
    // With an empty Identity and Number "12" the external ID is "12". Together with the date and
    // the shipper's code it identifies the waybill, so the three are set only after their checks
    // have passed.
    w.IdExtern = identity.isEmpty() ? numberDoc : identity;
    w.OrgExtern = shipper.Code;
    // PACKDATA keeps the received bytes as a zipped file, for example "waybill_v4.xml". The return
    // waybill later reads this stored document, so the name has to keep the form it searches for.
    w.Entry.Header = {
        {QStringLiteral("SYSTAG"), Variant(kSysTag)},
        {QStringLiteral("ID_EXTERN"), Variant(w.IdExtern)},
        {QStringLiteral("NUMBER_DOC"), Variant(numberDoc)},
        {QStringLiteral("DATE_DOC"), Variant::fromDateTime(date.Value)},
        {QStringLiteral("DATE_SHIPPING"), Variant::fromDateTime(shippingDate)},
        {QStringLiteral("NAME_ORG"), Variant(shipper.Name)},
        {QStringLiteral("ID_ORG_EXTERN"), Variant(shipper.Code)},
        {QStringLiteral("INN_ORG"), Variant(shipper.Inn)},
        {QStringLiteral("KPP_ORG"), Variant(shipper.Kpp)},
        {QStringLiteral("NAME_CONSIGNEE"), Variant(consignee.Name)},
        {QStringLiteral("ID_CONSIGNEE_EXTERN"), Variant(consignee.Code)},
        {QStringLiteral("INN_CONSIGNEE"), Variant(consignee.Inn)},
        {QStringLiteral("KPP_CONSIGNEE"), Variant(consignee.Kpp)},
        {QStringLiteral("SUMMARY"), Variant(summary)},
        {QStringLiteral("IMPORT_DT"), Variant::fromDateTime(dt::Now())},
        {QStringLiteral("PACKDATA"), Variant(ZipBytesAsFile(xml, QStringLiteral("waybill_v") + version + QStringLiteral(".xml")))},
    };
    // Quantities and prices have already been read once, so an error here comes from the rest of a
    // position, such as a MarkInfo without boxes.
    try {
        for (const QDomElement &pos : positions)
            w.Entry.Rows.push_back(waybillRow(pos, version, volumeAddToName));
    } catch (const Exception &e) {
        // Rows built before the failing one are dropped too, so an entry carries the complete list
        // of positions or none.
        w.Entry.Rows.clear();
        w.RowError = QStringLiteral("Ошибка при сохранении состава документа ") + address + QStringLiteral(": ") + e.message();
    }
    return w;
}

// Reads 16 characters, after skipping the first three, as one base-36 number and returns it as 19
// decimal digits. If those characters are fourteen zeros followed by "10", the value is 1 * 36 + 0
// = 36 and the result is seventeen zeros followed by "36".
QString EgaisAlcCodeCalc(const QString &barcode)
{
    static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString part = barcode.mid(3, 16).toUpper();
    // 36^16 passes 2^63: the value is kept in 128 bits, a digit outside the alphabet counting -1.
    __int128 value = 0;
    for (const QChar c : part)
        value = value * 36 + digits.indexOf(c);
    // Digits come out lowest first, so each is put in front. Zero and negative values skip the
    // loop and leave the text empty.
    QString text;
    for (__int128 v = value; v > 0; v /= 10)
        text.prepend(QChar(u'0' + int(v % 10)));
    // The sign needs its own test: a negative value has an empty text, which would pass the length
    // test and be padded to zeros. Sixteen base-36 digits can reach 25 decimal ones, so a code too
    // large for 19 places is refused, not cut.
    if (value < 0 || text.size() > 19)
        throw Exception(QStringLiteral("Неожиданный формат состава документа: неверный штрихкод ") + barcode);
    return text.rightJustified(19, QLatin1Char('0'));
}
