/*
 * Builds a version 4 waybill for goods going back to a supplier, posts it to the EGAIS module and
 * records it in the journal of outgoing documents. Each outgoing row leads through its incoming
 * row to an import-register entry, whose packed supplier waybill gives the names, addresses and
 * producer data, while codes, quantities and prices come from the database. Builder does this
 * reading and keeps the entries it has loaded for the length of one build. Sending comes in a
 * fixed order: build, optional log, post, then the journal row, which is written after the module
 * has accepted the document.
 */
#include "EgaisReturnWayBill.h"

#include "EgaisOutDocs.h"
#include "EgaisXml.h"

#include "DM.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "MoneyText.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"

#include <QDomDocument>
#include <map>

namespace {

const QString kNotInSupplier = QStringLiteral(" в накладной поставщика");
// Names under which a supplier's waybill is looked for in an entry's packed data: with a version
// in the name, or plain.
const QString kWaybillMasks = QStringLiteral("WayBill_v*.xml;WayBill.xml");

// SHIPPER, CONSIGNEE and CONTENT stand at the start of a line and take ready markup, which brings
// its own indent and line ends. FillTemplate escapes nothing, so every text value has to be
// escaped before it is put in the map.
const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ns:Documents xmlns:ce=\"{HOST}/WEGAIS/CommonV3\" xmlns:ns=\"{HOST}/WEGAIS/WB_DOC_SINGLE_01\" "
    "xmlns:oref=\"{HOST}/WEGAIS/ClientRef_v2\" xmlns:pref=\"{HOST}/WEGAIS/ProductRef_v2\" "
    "xmlns:wb=\"{HOST}/WEGAIS/TTNSingle_v4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"1.0\">\r\n"
    "  <ns:Owner>\r\n"
    "    <ns:FSRAR_ID>{FSRAR_ID}</ns:FSRAR_ID>\r\n"
    "  </ns:Owner>\r\n"
    "  <ns:Document>\r\n"
    "    <ns:WayBill_v4>\r\n"
    "      <wb:Identity>{IDENTITY}</wb:Identity>\r\n"
    "      <wb:Header>\r\n"
    "        <wb:NUMBER>{NUMBER}</wb:NUMBER>\r\n"
    "        <wb:Date>{DATE}</wb:Date>\r\n"
    "        <wb:ShippingDate>{SHIPPINGDATE}</wb:ShippingDate>\r\n"
    "        <wb:Type>{TYPE}</wb:Type>\r\n"
    "        <wb:Shipper>\r\n{SHIPPER}        </wb:Shipper>\r\n"
    "        <wb:Consignee>\r\n{CONSIGNEE}        </wb:Consignee>\r\n"
    "        <wb:Transport>\r\n"
    "          <wb:TRAN_TYPE>Автотранспорт</wb:TRAN_TYPE>\r\n"
    "        </wb:Transport>\r\n"
    "        <wb:Base>Возврат товара</wb:Base>\r\n"
    "        <wb:Note>Возврат товара поставщику</wb:Note>\r\n"
    "      </wb:Header>\r\n"
    "      <wb:Content>\r\n{CONTENT}      </wb:Content>\r\n"
    "    </ns:WayBill_v4>\r\n"
    "  </ns:Document>\r\n"
    "</ns:Documents>\r\n");

// Elements one per line, indented by two blanks a level, lines ended by CR LF; values escaped.
class Lines
{
public:
    explicit Lines(int indent) : FIndent(indent) {}
    Lines &Open(const QString &element)
    {
        pad() += QLatin1Char('<') + element + QStringLiteral(">\r\n");
        FIndent += 2;
        return *this;
    }
    Lines &Close(const QString &element)
    {
        // The indent drops before the tag is written, so a closing tag lines up with its opening
        // one: Open at 8 writes at 8 and leaves 10, and Close goes back to 8. The name is not
        // checked against the one opened; the caller must pair them.
        FIndent -= 2;
        pad() += QStringLiteral("</") + element + QStringLiteral(">\r\n");
        return *this;
    }
    Lines &Add(const QString &element, const QString &value)
    {
        pad() += QLatin1Char('<') + element + QLatin1Char('>') + EncodeXHTML(value) + QStringLiteral("</") + element +
                 QStringLiteral(">\r\n");
        return *this;
    }
    // Takes finished markup as it is, with neither escape nor indent. The text must consist of
    // whole lines already indented to the current level.
    Lines &Raw(const QString &text)
    {
        FText += text;
        return *this;
    }
    int Indent() const { return FIndent; }
    const QString &Text() const { return FText; }

private:
    // Returns the text itself after adding the blanks, so the callers append the rest of the line
    // straight to it.
    QString &pad() { return FText += QString(FIndent, QLatin1Char(' ')); }
    int FIndent;
    QString FText;
};

// A null or empty value gives an empty text, not "0", so its element is still written but has no
// content.
QString num(const Variant &v) { return v.isNullOrEmpty() ? QString() : zvFloatToStr(v.toDouble()); }
QString str(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
QString rowText(const char *text, qint64 rowID)
{
    return QString::fromUtf8(text) + QStringLiteral(" (ID строки расхода: ") + QString::number(rowID) + QLatin1Char(')');
}

// An organisation element: its registration values, then its names and address read from the
// source element; `missing(name)` gives the text raised for an element the source lacks.
struct OrgValues
{
    // Type is the local name of the organisation's element, without a prefix; orgBlock puts
    // "oref:" before it, whatever prefix the source used.
    QString Type, ClientRegId, Inn, Kpp;
};
// Reads all five source elements before it writes a line, so the first one missing, in reading
// order, decides the text raised. The lines start at the given indent and the result can be passed
// to Lines::Raw or put in the template.
QString orgBlock(int indent, const OrgValues &o, const QDomElement &source,
                 const std::function<QString(const QString &)> &missing)
{
    auto need = [&](const char *path) {
        bool found = false;
        const QString v = egais::Text(source, QString::fromLatin1(path), &found);
        // The flag decides, not the text, so the test does not confuse a missing element with an
        // empty value.
        if (!found)
            throw Exception(missing(QString::fromLatin1(path)));
        return v;
    };
    const QString full = need("FullName"), shortName = need("ShortName");
    const QString country = need("address/Country"), region = need("address/RegionCode");
    const QString description = need("address/description");
    const QString t = QStringLiteral("oref:") + o.Type;
    return Lines(indent)
        .Open(t)
        .Add(QStringLiteral("oref:ClientRegId"), o.ClientRegId)
        .Add(QStringLiteral("oref:INN"), o.Inn)
        .Add(QStringLiteral("oref:KPP"), o.Kpp)
        .Add(QStringLiteral("oref:FullName"), full)
        .Add(QStringLiteral("oref:ShortName"), shortName)
        .Open(QStringLiteral("oref:address"))
        .Add(QStringLiteral("oref:Country"), country)
        .Add(QStringLiteral("oref:RegionCode"), region)
        .Add(QStringLiteral("oref:description"), description)
        .Close(QStringLiteral("oref:address"))
        .Close(t)
        .Text();
}

// One register entry with its supplier waybill, loaded once.
struct Entry
{
    // A seventh value, packdata at index 6, follows these six; entry() unpacks Doc from it.
    fb::VarArr Head; // id_consignee_extern, inn_consignee, kpp_consignee, id_org_extern, inn_org, kpp_org
    QDomDocument Doc;
    QDomElement Root;
};

// The element under the first of the versions' roots that has it (path and its element).
std::pair<QString, QDomElement> underVersions(const QDomElement &root, const QStringList &versions, const QString &path)
{
    // The order of the list is the order of preference: a later version is tried when the earlier
    // ones lack the path.
    for (const QString &v : versions) {
        const QString p = QStringLiteral("Document/") + v + QLatin1Char('/') + path;
        const QDomElement e = egais::Child(root, p);
        if (!e.isNull())
            return {p, e};
    }
    // Nothing was found: the element is null, and the path under the first version is returned for
    // the error text, such as "Document/WayBill_v4/Header/Consignee".
    return {QStringLiteral("Document/") + versions.first() + QLatin1Char('/') + path, QDomElement()};
}

// Newest first. The first name also appears in the messages about a missing element.
const QStringList kVersions = {QStringLiteral("WayBill_v4"), QStringLiteral("WayBill_v3"), QStringLiteral("WayBill_v2")};

// Serves one build inside the caller's transaction. Build checks the invoice, writes the two
// parties from the first row's entry and then has position() write each row; both ways reach the
// supplier's XML through entry().
class Builder
{
public:
    Builder(TDM *dm, fb::Transaction *tr) : FDM(dm), FTr(tr) {}

    QString Build(bool isReturn, qint64 outID)
    {
        if (outID == 0)
            throw Exception(QStringLiteral("Не указан ID накладной"));
        const fb::VarArr head = fb::QueryValues(
            FTr, QStringLiteral("select id, number_doc, date_doc, date_shipping from out_invoices where id = :id"), {Variant(outID)});
        if (head.empty())
            throw Exception(QStringLiteral("Не найдена накладная с ID=") + QString::number(outID));
        // The left joins keep a row whose links are broken, so that it is reported by its ID
        // instead of dropping out of the document. The quantity is a fraction: 3 with a
        // denominator of 2 gives 1.5, and a Null or 0 denominator counts as 1. Later code reads
        // these columns by index, so a new one belongs at the end. The order by ID fixes the
        // position numbers.
        const std::vector<fb::VarArr> rows = FSet.Rows(
            FTr,
            QStringLiteral("select r.id, r.id_in_invoices_rows, cast(r.quantity as double precision) / "
                           "coalesce(nullif(r.quantity_dnmr, 0), 1), r.price, ir.id, ir.id_import_invoices_rows, imr.id, "
                           "imr.id_import_invoices, imr.product_type, imr.code, imr.capacity, imr.alcvolume, imr.vcode, "
                           "imr.egais_bregid, imr.egais_informbregid "
                           "from out_invoices_rows r left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows "
                           "left join import_invoices_rows imr on imr.id = ir.id_import_invoices_rows "
                           "where r.id_out_invoices = :id order by r.id"),
            {Variant(outID)});
        if (rows.empty())
            throw Exception(QStringLiteral("Накладная пуста, передача невозможна"));
        // The header's parties come from the first row's entry. Its links are tested here before
        // entry() tests them again, because here the message speaks of the first row and carries
        // no row ID.
        const fb::VarArr &first = rows.front();
        if (first[1].isNullOrEmpty() || first[1].toInt64() == 0)
            throw Exception(QStringLiteral("Не найдена приходная накладная в первой записи расходной накладной"));
        if (first[5].isNullOrEmpty() || first[5].toInt64() == 0)
            throw Exception(QStringLiteral("Не найдена ссылка на  импортируемую накладную к приходу в первой строке расхода"));
        const Entry &e = entry(first);

        const QDateTime date = dt::ToQDateTime(head[2].toDateTime());
        // A Null or zero shipping date is replaced by the document's own date, so ShippingDate is
        // always filled.
        const bool noShipping = head[3].isNullOrEmpty() || head[3].toDateTime() == 0;
        const QDateTime shipping = noShipping ? date : dt::ToQDateTime(head[3].toDateTime());
        // The header's parties first, then the rows.
        const QString shipper = party(e, QStringLiteral("Consignee"), {str(e.Head[0]), str(e.Head[1]), str(e.Head[2])});
        // The roles are swapped against the supplier's waybill: its shipper becomes the consignee
        // here. The codes come from the register entry, values 3 to 5, while the names and address
        // are read from the XML.
        const QString consignee = party(e, QStringLiteral("Shipper"), {str(e.Head[3]), str(e.Head[4]), str(e.Head[5])});
        QString content;
        int n = 0;
        for (const fb::VarArr &r : rows)
            content += position(r, ++n);
        // Since the filling is a single pass, a product name that happens to contain "{DATE}"
        // stays as it is. The parties and the content arrive already escaped by Lines, so escaping
        // them again here would destroy their tags.
        return egais::FillTemplate(
            kHead, {{QStringLiteral("HOST"), egais::kNamespaceHost},
                    {QStringLiteral("FSRAR_ID"), EncodeXHTML(FDM->Ini()->EgaisFSRAR_ID())},
                    {QStringLiteral("IDENTITY"), QString::number(outID)},
                    {QStringLiteral("NUMBER"), EncodeXHTML(str(head[1]))},
                    {QStringLiteral("DATE"), date.toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("SHIPPINGDATE"), shipping.toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("TYPE"), isReturn ? QStringLiteral("WBReturnFromMe") : QStringLiteral("WBInvoiceFromMe")},
                    {QStringLiteral("SHIPPER"), shipper},
                    {QStringLiteral("CONSIGNEE"), consignee},
                    {QStringLiteral("CONTENT"), content}});
    }

private:
    // Our side is the supplier waybill's consignee, the supplier its shipper.
    QString party(const Entry &e, const QString &role, const QStringList &codes)
    {
        // The shipper may also stand under a plain "WayBill" root, which is tried last; the
        // consignee is looked for under the versioned roots alone.
        QStringList versions = kVersions;
        if (role == QLatin1String("Shipper"))
            versions << QStringLiteral("WayBill");
        const auto [path, holder] = underVersions(e.Root, versions, QStringLiteral("Header/") + role);
        if (holder.isNull())
            throw Exception(QStringLiteral("Не могу найти элемент ") + path + kNotInSupplier);
        // The party's data sit one level deeper, in an element whose name tells the kind of
        // organisation. That name is carried over into the new document.
        const QDomElement org = egais::FirstChildElement(holder);
        if (org.isNull())
            throw Exception(QStringLiteral("Не могу найти элемент ") + path + QStringLiteral("/") + kNotInSupplier);
        const QString type = egais::LocalName(org);
        const QString where = path; // clang 14 does not let a lambda capture a structured binding
        // The party's own element stands at 8 blanks in the template, so its content starts at 10.
        return orgBlock(10, {type, codes[0], codes[1], codes[2]}, org, [&](const QString &name) {
            return QStringLiteral("Не могу найти элемент ") + where + QLatin1Char('/') + type + QLatin1Char('/') + name + kNotInSupplier;
        });
    }

    // Gives the register entry behind a row, loading it on first use. The row's links are checked
    // on every call, before the lookup, so a broken row is reported even when its entry is already
    // loaded.
    const Entry &entry(const fb::VarArr &r)
    {
        const qint64 rowID = r[0].toInt64();
        if (r[1].isNullOrEmpty() || r[1].toInt64() == 0 || r[4].isNullOrEmpty())
            throw Exception(rowText("Не найдена приходная накладная в расходной накладной", rowID));
        if (r[5].isNullOrEmpty() || r[5].toInt64() == 0)
            throw Exception(rowText("Не найдена ссылка на  импортируемую накладную к приходу в строке расхода", rowID));
        // The incoming row names an import row, but the join found none with that ID.
        if (r[6].isNullOrEmpty())
            throw Exception(rowText("Не найдена строка импортируемой накладной к приходу в строке расхода", rowID));
        const qint64 entryID = r[7].toInt64();
        // Rows from the same supplier waybill share one entry, so its XML is unpacked and parsed
        // once per build.
        auto it = FEntries.find(entryID);
        if (it != FEntries.end())
            return it->second;
        const fb::VarArr head = fb::QueryValues(
            FTr, QStringLiteral("select id_consignee_extern, inn_consignee, kpp_consignee, id_org_extern, inn_org, kpp_org, packdata "
                                "from import_invoices where id = :id"),
            {Variant(entryID)});
        if (head.empty())
            throw Exception(rowText("Не найдена импортируемая накладная по строке расхода", rowID));
        // The entry joins the map before its XML is read. An exception after this point leaves
        // Build as well, so no later row meets a half-filled entry.
        Entry &e = FEntries[entryID];
        e.Head = head;
        QByteArray xml;
        if (!head[6].isNullOrEmpty())
            UnzipStreamToStream(head[6].toBytes(), xml, kWaybillMasks);
        egais::LoadDocument(e.Doc, xml);
        e.Root = e.Doc.documentElement();
        return e;
    }

    QString position(const fb::VarArr &r, int n)
    {
        // Asked for each row, since the rows of one invoice may come from different supplier
        // waybills.
        const Entry &e = entry(r);
        // Two registration numbers are in play: value 13 finds the position in the supplier's
        // waybill, and value 14 is the one written to the new document as F2RegId.
        const QString bregid = str(r[13]);
        const auto [contentPath, content] = underVersions(e.Root, kVersions, QStringLiteral("Content"));
        QDomElement pos;
        // The first position with the row's number wins. A position without F2RegID raises if it
        // comes before the match; those after the match are not looked at.
        for (const QDomElement &p : egais::Children(content, QStringLiteral("Position"))) {
            bool found = false;
            const QString v = egais::Text(p, QStringLiteral("InformF2/F2RegID"), &found);
            if (!found)
                throw Exception(QStringLiteral("Не могу найти элемент InformF2;F2RegID внутри набора ") + contentPath + kNotInSupplier);
            if (v == bregid) {
                pos = p;
                break;
            }
        }
        if (pos.isNull())
            throw Exception(QStringLiteral("Не найден товар с регистрационной информаций EGAIS_BREGID = ") + bregid + kNotInSupplier);
        // The row's number in the new document, counted from 1. The messages below name it too, so
        // it need not equal the position's place in the supplier's waybill.
        const QString ordinal = QString::number(n);
        auto need = [&](const char *path) {
            bool found = false;
            const QString v = egais::Text(pos, QString::fromLatin1(path), &found);
            if (!found)
                throw Exception(QStringLiteral("Не найден элемент ") + QString::fromLatin1(path) + QStringLiteral(" в позиции ") + ordinal +
                                QStringLiteral(" накладной"));
            return v;
        };
        const QString fullName = need("Product/FullName"), shortName = need("Product/ShortName");
        const QString unitType = need("Product/UnitType");
        // Called for its check alone: a missing Producer is reported under its own name before its
        // child element is looked for.
        need("Product/Producer");
        const QString faRegId = need("FARegID");
        const QDomElement producer = egais::FirstChildElement(egais::Child(pos, QStringLiteral("Product/Producer")));
        if (producer.isNull())
            throw Exception(QStringLiteral("Не найден подэлемент в элементе Product/Producer в позиции ") + ordinal + QStringLiteral(" накладной"));
        auto producerMissing = [&](const QString &name) {
            return QStringLiteral("Не найден элемент ") + name + QStringLiteral(" в позиции ") + ordinal + QStringLiteral(" производителя накладной");
        };
        bool found = false;
        // The source spells ClientRegID, FARegID and F2RegID with a capital D, while the elements
        // written below end in "Id". Each spelling belongs to its own side and must stay so.
        const QString producerRegId = egais::Text(producer, QStringLiteral("ClientRegID"), &found);
        if (!found)
            throw Exception(producerMissing(QStringLiteral("ClientRegID")));
        OrgValues po{egais::LocalName(producer), producerRegId, QString(), QString()};
        // Both codes are required of the producer and are checked before orgBlock reads the names,
        // so a missing INN is reported ahead of a missing FullName.
        for (auto [name, target] : {std::pair{"INN", &po.Inn}, std::pair{"KPP", &po.Kpp}}) {
            *target = egais::Text(producer, QString::fromLatin1(name), &found);
            if (!found)
                throw Exception(producerMissing(QString::fromLatin1(name)));
        }

        // 8 blanks, one level below wb:Content in the template.
        Lines l(8);
        // The type, code, capacity, strength and ProductVCode come from the import row, while the
        // names and the unit type are copied from the matched position. The order of the calls is
        // the order of the elements in the document.
        l.Open(QStringLiteral("wb:Position"))
            .Add(QStringLiteral("wb:Identity"), ordinal)
            .Open(QStringLiteral("wb:Product"))
            .Add(QStringLiteral("pref:Type"), str(r[8]))
            .Add(QStringLiteral("pref:FullName"), fullName)
            .Add(QStringLiteral("pref:ShortName"), shortName)
            .Add(QStringLiteral("pref:AlcCode"), str(r[9]))
            .Add(QStringLiteral("pref:Capacity"), num(r[10]))
            .Add(QStringLiteral("pref:AlcVolume"), num(r[11]))
            .Add(QStringLiteral("pref:ProductVCode"), str(r[12]))
            .Add(QStringLiteral("pref:UnitType"), unitType)
            .Open(QStringLiteral("pref:Producer"));
        // Three elements are open by now, so Indent() gives 8 + 3 * 2 = 14 and the producer's
        // block lines up inside pref:Producer.
        l.Raw(orgBlock(l.Indent(), po, producer, producerMissing))
            .Close(QStringLiteral("pref:Producer"))
            .Close(QStringLiteral("wb:Product"))
            .Add(QStringLiteral("wb:Quantity"), num(r[2]))
            .Add(QStringLiteral("wb:Price"), num(r[3]))
            .Add(QStringLiteral("wb:FARegId"), faRegId)
            .Open(QStringLiteral("wb:InformF2"))
            .Add(QStringLiteral("ce:F2RegId"), str(r[14]));
        // The stamp block only for a row with marks, in their ID order.
        const std::vector<fb::VarArr> amcs = FSet.Rows(
            FTr, QStringLiteral("select barcode from out_invoices_marks where id_out_invoices_rows = :id order by id"), {r[0]});
        // Without marks wb:InformF2 holds F2RegId alone. With them, all the row's barcodes go into
        // a single boxpos.
        if (!amcs.empty()) {
            l.Open(QStringLiteral("ce:MarkInfo")).Open(QStringLiteral("ce:boxpos")).Open(QStringLiteral("ce:amclist"));
            for (const fb::VarArr &m : amcs)
                l.Add(QStringLiteral("ce:amc"), str(m[0]));
            l.Close(QStringLiteral("ce:amclist")).Close(QStringLiteral("ce:boxpos")).Close(QStringLiteral("ce:MarkInfo"));
        }
        return l.Close(QStringLiteral("wb:InformF2")).Close(QStringLiteral("wb:Position")).Text();
    }

    TDM *FDM;
    fb::Transaction *FTr;
    fb::StatementSet FSet;
    // Keyed by the ID of the import-register entry. A std::map does not move its elements when
    // others are added, so a reference returned by entry() stays valid while further entries are
    // loaded.
    std::map<qint64, Entry> FEntries;
};

} // namespace

// Runs all the reads of one document in a single transaction. The Builder lives inside the call,
// so the entries it loaded are gone when the text is returned, and each build reads the database
// afresh. Its exceptions carry the text meant for the user.
QString BuildEgaisReturnWayBill(TDM *dm, bool IsReturn, qint64 OutInvoiceID)
{
    QString text;
    fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) {
        Builder b(dm, tr);
        text = b.Build(IsReturn, OutInvoiceID);
    });
    return text;
}

qint64 SendEgaisReturnWayBill(TDM *dm, TEgaisTransport &transport, bool IsReturn, qint64 OutInvoiceID)
{
    // These same bytes are logged, posted and packed into the journal, so the stored copy matches
    // what the module received.
    const QByteArray sent = BuildEgaisReturnWayBill(dm, IsReturn, OutInvoiceID).toUtf8();
    // Written before the post, so the log also holds a document that the module then refuses.
    if (dm->Ini()->EgaisRTLLogs())
        egais::WriteLog(QStringLiteral("EgaisWayBills/WayBill") +
                            dt::ToQDateTime(dt::Now()).toString(QStringLiteral("yyyy_MM_dd_HHmmss")) + QStringLiteral(".xml"),
                        sent);
    QByteArray answerBytes;
    // Raises when the module is out of reach or does not accept the document; everything below
    // runs for an accepted document alone.
    const TEgaisAnswer answer = egais::PostOutDocument(transport, QStringLiteral("/opt/in/WayBill_v4"), sent, answerBytes);
    QByteArray pack;
    // The journal keeps the document and the module's raw answer together in one archive, under
    // these two names.
    ZipReplaceEntry(pack, QStringLiteral("WayBill.xml"), sent);
    ZipReplaceEntry(pack, QStringLiteral("WayBillAnswer.xml"), answerBytes);
    // Opened after the post, so this transaction is not held while the module is answering.
    fb::WorkScope scope(dm->GetFibDB(), true);
    // Build returns nothing but the text, so the number and date for the journal are read again
    // here.
    const fb::VarArr head = fb::QueryValues(
        scope.transaction(), QStringLiteral("select number_doc, date_doc from out_invoices where id = :id"), {Variant(OutInvoiceID)});
    // The ID comes back from the insert itself. The address from the module's answer is stored as
    // transportid, and the time column gets just the time part of the current moment.
    const qint64 id =
        fb::QueryValue(scope.transaction(),
                       QStringLiteral("insert into export_docs_egais (doc_type, date_doc, time_doc, number_doc, transportid, "
                                      "id_out_invoices, packdata) values ('НАКЛАДНАЯ', :date_doc, :time_doc, :number_doc, "
                                      ":transportid, :id_out_invoices, :packdata) returning id"),
                       {head.at(1), Variant::fromDateTime(dt::TimeOf(dt::Now())), Variant(str(head.at(0))), Variant(answer.Url),
                        Variant(OutInvoiceID), Variant(pack)})
            .toInt64();
    // The commit comes before the return, so the ID handed back belongs to a stored row.
    scope.Commit();
    return id;
}
