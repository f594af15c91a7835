/*
 * Reads the document list of the EGAIS transport module into an in-memory dataset and carries out
 * deletion, saving and reloading on it. readList fetches and checks the list for both Refresh,
 * which downloads each document and lets FillValues pick header values by the kind in its address,
 * and BuildZip, which reads everything again and packs it. SaveZip writes that archive, and
 * LoadFile takes a saved dataset back without contacting the module. All of them share CDS, whose
 * current record is what DeleteCurrent and CurrentXml work on, so the caller positions it first.
 * Failures are shown as hints and returned as false or an empty value.
 */
#include "EgaisDocList.h"

#include "EgaisDocValues.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "Exceptions.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// readList and BuildZip append the transport's base address directly, hence the trailing colon and
// space.
const QString kNoAnswer =
    QStringLiteral("Данные не получены, проверьте функциональность транспортного модуля по адресу: ");

// The waybill versions each path is tried with, in order.
const char *const kWayBills[] = {"WayBill", "WayBill_v2", "WayBill_v3", "WayBill_v4"};

// The first waybill version holding the path below Document/.
QDomElement wayBillChild(const QDomElement &root, const QString &path)
{
    // The array order decides when several versions are present: WayBill wins over WayBill_v2 and
    // so on. With no match the result is a null element, whose text() is an empty string, so
    // wayBillText needs no check of its own.
    for (const char *wb : kWayBills) {
        const QDomElement e = egais::Child(root, QStringLiteral("Document/") + QLatin1String(wb) + QLatin1Char('/') + path);
        if (!e.isNull())
            return e;
    }
    return QDomElement();
}
QString wayBillText(const QDomElement &root, const QString &path) { return wayBillChild(root, path).text(); }

void set(DataSet &cds, const char *field, const QString &value) { cds.FieldByName(QLatin1String(field))->SetAsString(value); }

// A buffer that takes at most a limit and remembers that more was offered.
class CappedBuffer : public QBuffer
{
public:
    // The cap is in bytes and covers the whole buffer, not a single write.
    explicit CappedBuffer(qint64 cap) : FCap(cap) {}
    bool Overflow = false;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // The test comes before the write, so the buffer never grows past the cap: with a cap of
        // 100 and 90 bytes held, a write of 10 passes and one of 11 is refused whole. It counts
        // len as growth, which holds for data written one piece after another.
        if (size() + len > FCap) {
            // The flag lets LoadFile refuse the archive by itself, without relying on how the
            // unpacker reports a failed write.
            Overflow = true;
            return -1;
        }
        return QBuffer::writeData(data, len);
    }

private:
    qint64 FCap;
};

} // namespace

// Only a reference is kept, so the transport must outlive this object.
TEgaisDocList::TEgaisDocList(TEgaisTransport &transport) : FTransport(transport) {}

void TEgaisDocList::CreateDataSet()
{
    // The object is reused, and a list loaded from a file may have brought other columns, so the
    // old dataset is closed and its definitions dropped before the fields are declared again.
    CDS.Close();
    CDS.ClearFields();
    FieldDefs &d = CDS.GetFieldDefs();
    d.Clear();
    d.Add({QStringLiteral("URL"), ftString, 200});
    d.Add({QStringLiteral("DATA"), ftBlob, 0});
    d.Add({QStringLiteral("TYPE_DOC"), ftString, 50});
    d.Add({QStringLiteral("ID_EXTERN"), ftString, 100});
    d.Add({QStringLiteral("DATE_DOC"), ftString, 20});
    d.Add({QStringLiteral("NUMBER_DOC"), ftString, 100});
    d.Add({QStringLiteral("NAME_ORG"), ftString, 200});
    d.Add({QStringLiteral("ID_ORG_EXTERN"), ftString, 100});
    // RecCount and Summary are filled only for the kinds that have them; a ticket, for example,
    // sets neither.
    d.Add({QStringLiteral("RecCount"), ftInteger, 0});
    d.Add({QStringLiteral("Summary"), ftCurrency, 0});
    CDS.CreateDataSet();
}

bool TEgaisDocList::readList(QByteArray &bytes, QDomDocument &doc)
{
    const QString url = FTransport.Url(QStringLiteral("/opt/out"));
    // Two failures are told apart here: no answer from Get, and an answer that StatusError turns
    // into a refusal text. The raw bytes stay with the caller because BuildZip stores them
    // unchanged as url.xml.
    if (!FTransport.Get(url, bytes)) {
        CreateHintE(kNoAnswer + FTransport.BaseUrl());
        return false;
    }
    if (const QString refused = FTransport.StatusError(url); !refused.isEmpty()) {
        CreateHintE(refused);
        return false;
    }
    // The list is read with the encoding it declares.
    doc = QDomDocument();
    if (!egais::LoadDocument(doc, bytes) || doc.documentElement().isNull()) {
        CreateHintE(QStringLiteral("Полученные данные имеют формат (не определен ROOT)"));
        return false;
    }
    const QString root = doc.documentElement().tagName();
    // The comparison is case-sensitive, so a well-formed document with another root, such as an
    // error page, is refused instead of being shown as rows.
    if (root != QLatin1String("A")) {
        CreateHintE(QStringLiteral("Полученные данные имеют неверный формат (имя ROOT = ") + root + QLatin1Char(')'));
        return false;
    }
    return true;
}

bool TEgaisDocList::Refresh(TMyWait *wait)
{
    // The dataset is rebuilt before the module is asked, so a failed read leaves an open, empty
    // list and not the rows of the previous one.
    CreateDataSet();
    QByteArray bytes;
    QDomDocument doc;
    if (!readList(bytes, doc))
        return false;
    const QList<QDomElement> items = egais::Children(doc.documentElement());
    // A root with fewer than two child elements counts as an empty list: the hint is shown, no
    // record is added, and the result is still success.
    if (items.size() < 2) {
        CreateHint(QStringLiteral("Таблица пуста, документов нет"));
        return true;
    }
    if (wait)
        wait->SetProgressBounds(0, int(items.size()));
    // Bound controls are held off while rows are appended and switched on again after the loop,
    // before the cursor goes to the first record.
    CDS.DisableControls();
    int pos = 0;
    for (const QDomElement &e : items) {
        CDS.Append();
        const QString name = egais::LocalName(e);
        // An element other than url has no address to download, so its name and text go into URL
        // as a readable line and DATA stays unset.
        if (name != QLatin1String("url")) {
            set(CDS, "URL", QStringLiteral("Тэг: ") + name + QStringLiteral(" = ") + e.text());
        } else {
            const QString address = e.text().trimmed();
            set(CDS, "URL", address);
            // Declared inside the loop so that a failed download can't pass on the previous
            // document's bytes. A record whose download brings nothing still keeps its address.
            QByteArray data;
            if (FTransport.Get(address, data))
                CDS.FieldByName(QStringLiteral("DATA"))->SetValue(Variant(data));
            // The catch is per document: one that can't be parsed gives a warning, its record is
            // still posted with address and data, and the loop goes on.
            try {
                FillValues(CDS, address, data);
            } catch (const Exception &ex) {
                CreateHintW(QStringLiteral("Ошибка при чтении данных из документа : ") + address + QLatin1Char('\r') + ex.message());
            }
        }
        CDS.Post();
        if (wait)
            wait->SetProgressBarPos(++pos);
    }
    CDS.EnableControls();
    CDS.First();
    return true;
}

void TEgaisDocList::FillValues(DataSet &cds, const QString &url, const QByteArray &data)
{
    // Upper case makes the match independent of how the address is written. The slashes around
    // each marker tie it to a whole path segment, so "/WAYBILL_V3/" isn't found in
    // "/WAYBILL_V30/". The dataset must already be in an insert or edit state, since fields are
    // set here without Edit or Post.
    const QString kind = url.toUpper();
    QDomDocument doc;
    if (data.isEmpty())
        return;
    QString error;
    if (!egais::LoadDocument(doc, data, &error))
        throw Exception(error);
    const QDomElement root = doc.documentElement();
    if (kind.contains(QLatin1String("/WAYBILL_V3/")) || kind.contains(QLatin1String("/WAYBILL_V4/"))) {
        set(cds, "TYPE_DOC", QStringLiteral("WayBill"));
        set(cds, "ID_EXTERN", wayBillText(root, QStringLiteral("Identity")));
        set(cds, "DATE_DOC", wayBillText(root, QStringLiteral("Header/Date")));
        set(cds, "NUMBER_DOC", wayBillText(root, QStringLiteral("Header/Number")));
        set(cds, "NAME_ORG", wayBillText(root, QStringLiteral("Header/Shipper/Fullname")));
        set(cds, "ID_ORG_EXTERN", wayBillText(root, QStringLiteral("Header/Shipper/ClientRegID")));
        // A missing Content gives a null element, and the count and the sum are then taken over
        // whatever Children returns for it.
        const QList<QDomElement> positions = egais::Children(wayBillChild(root, QStringLiteral("Content")), QStringLiteral("Position"));
        double sum = 0;
        for (const QDomElement &p : positions) {
            const QString q = egais::Text(p, QStringLiteral("Quantity"));
            const QString pr = egais::Text(p, QStringLiteral("Price"));
            // The price is rounded to four decimals before multiplying: 12.34567 becomes 12.3457,
            // and a quantity of 3 adds 37.0371. An empty price or quantity counts as 0, so that
            // position adds nothing but is still counted in RecCount.
            const double price = pr.isEmpty() ? 0 : std::round(egais::doc::number(pr) * 10000.0) / 10000.0;
            sum += (q.isEmpty() ? 0 : egais::doc::number(q)) * price;
        }
        cds.FieldByName(QStringLiteral("RecCount"))->SetAsInteger(int(positions.size()));
        cds.FieldByName(QStringLiteral("Summary"))->SetAsCurrency(Currency::fromDouble(sum));
    } else if (kind.contains(QLatin1String("/FORM2REGINFO/"))) {
        const QDomElement reg = egais::Child(root, QStringLiteral("Document/TTNInformBReg"));
        set(cds, "TYPE_DOC", QStringLiteral("RegInfo"));
        set(cds, "ID_EXTERN", egais::Text(reg, QStringLiteral("Header/Identity")));
        set(cds, "DATE_DOC", egais::Text(reg, QStringLiteral("Header/WBDATE")));
        set(cds, "NUMBER_DOC", egais::Text(reg, QStringLiteral("Header/WBNUMBER")));
        set(cds, "NAME_ORG", egais::Text(reg, QStringLiteral("Header/Shipper/Fullname")));
        set(cds, "ID_ORG_EXTERN", egais::Text(reg, QStringLiteral("Header/Shipper/Fullname/ClientRegID")));
        // Child elements of Content are counted whatever their names, unlike the waybill branch,
        // which counts Position only.
        cds.FieldByName(QStringLiteral("RecCount"))->SetAsInteger(int(egais::Children(egais::Child(reg, QStringLiteral("Content"))).size()));
    } else if (kind.contains(QLatin1String("/TICKET/"))) {
        set(cds, "TYPE_DOC", QStringLiteral("Ticket"));
        set(cds, "ID_EXTERN", egais::Text(root, QStringLiteral("Document/Ticket/TransportID")));
    } else {
        // Each tuple holds the marker in upper case to match kind, the element name in its XML
        // spelling, and the type shown. Neither marker contains the other, so at most one applies.
        // An address of any other kind leaves the header fields unset.
        for (const auto &[marker, element, type] : {std::tuple{"/REPLYRESTS_V2/", "ReplyRests_v2", "Rests"},
                                                    std::tuple{"/REPLYRESTSSHOP_V2/", "ReplyRestsShop_v2", "RestsShop"}}) {
            if (!kind.contains(QLatin1String(marker)))
                continue;
            const QDomElement rests = egais::Child(root, QStringLiteral("Document/") + QLatin1String(element));
            set(cds, "TYPE_DOC", QLatin1String(type));
            set(cds, "DATE_DOC", egais::Text(rests, QStringLiteral("RestsDate")));
            cds.FieldByName(QStringLiteral("RecCount"))->SetAsInteger(int(egais::Children(egais::Child(rests, QStringLiteral("Products"))).size()));
            break;
        }
    }
}

bool TEgaisDocList::DeleteCurrent()
{
    if (!CDS.Active() || CDS.IsEmpty()) {
        CreateHintE(QStringLiteral("Список не активен либо пуст"));
        return false;
    }
    // The address is copied out because the closing hint needs it after the record is gone.
    const QString url = CDS.FieldByName(QStringLiteral("URL"))->AsString();
    if (url.isEmpty()) {
        CreateHintE(QStringLiteral("URL документа пуст. Выберите документ в таблице"));
        return false;
    }
    if (GetConfirm(QStringLiteral("Вы хотите удалить данный документ из списка в транспортном модуле?")) != mrConfirmOk)
        return false;
    // The module goes first and the local record second, so a refused deletion leaves the row
    // visible for another try.
    if (!FTransport.Delete(url)) {
        CreateHintE(QStringLiteral("Не могу удалить документ из транспортного модуля. Попробуйте повторить операцию"));
        return false;
    }
    CDS.Delete();
    CreateHint(QStringLiteral("Документ ") + url + QStringLiteral(" удален"));
    return true;
}

QByteArray TEgaisDocList::BuildZip()
{
    QByteArray zip;
    // list.cds is the dataset as it stands now, while url.xml and the documents come from the
    // fresh read below, so the two can differ if the module's list has changed since Refresh. A
    // closed dataset gives an empty entry.
    ZipReplaceEntry(zip, QStringLiteral("list.cds"), CDS.Active() ? CDS.SaveToBytes(PacketFormat::Binary) : QByteArray());
    QByteArray list;
    QDomDocument doc;
    if (!readList(list, doc))
        return QByteArray();
    ZipReplaceEntry(zip, QStringLiteral("url.xml"), list);
    for (const QDomElement &e : egais::Children(doc.documentElement(), QStringLiteral("url"))) {
        const QString address = e.text().trimmed();
        QByteArray data;
        // One missing document discards the whole archive, so a returned zip never lacks a
        // document silently.
        if (!FTransport.Get(address, data)) {
            CreateHintE(kNoAnswer + FTransport.BaseUrl());
            return QByteArray();
        }
        ZipReplaceEntry(zip, egais::StoredFileName(address), data);
    }
    return zip;
}

bool TEgaisDocList::SaveZip(const QString &fileName)
{
    const QByteArray zip = BuildZip();
    if (zip.isEmpty())
        return false;
    // The old file is removed only once the archive is complete in memory; a failed read of the
    // module returns above and leaves it untouched.
    QFile::remove(fileName);
    QFile f(fileName);
    // Comparing with the full size catches a short write as well as the -1 of a failed one.
    if (!f.open(QIODevice::WriteOnly) || f.write(zip) != zip.size()) {
        CreateHintE(f.errorString(), QStringLiteral("Ошибка записи файла ") + fileName);
        return false;
    }
    f.close();
    CreateHint(QStringLiteral("Сохранено в файле: ") + fileName);
    return true;
}

bool TEgaisDocList::LoadFile(const QString &fileName)
{
    // Closing first means that a refused file leaves no list open, not the previous one.
    CDS.Close();
    const QString refused = QStringLiteral("Файл ") + fileName + QStringLiteral(" не является списком документов ЕГАИС");
    try {
        // The last suffix alone decides, in either case: "a.cds.zip" is unpacked, and everything
        // else is read as a dataset file.
        if (QFileInfo(fileName).suffix().toUpper() != QLatin1String("ZIP")) {
            CDS.LoadFromFile(fileName);
        } else {
            QFile archive(fileName);
            if (!archive.open(QIODevice::ReadOnly))
                throw Exception(archive.errorString());
            CappedBuffer out(MaxListBytes);
            out.open(QIODevice::WriteOnly);
            if (!UnzipStreamToStream(&archive, &out, QStringLiteral("list.cds")) || out.Overflow) {
                CreateHintE(refused);
                return false;
            }
            CDS.LoadFromBytes(out.data());
        }
    } catch (const Exception &e) {
        // A load that threw may have left the dataset partly set up.
        CDS.Close();
        CreateHintE(refused + QLatin1Char('\r') + e.message());
        return false;
    }
    // These two columns are the least that CurrentXml and DeleteCurrent need; the others may be
    // absent from a saved list.
    if (CDS.GetFieldDefs().IndexOf(QStringLiteral("URL")) < 0 || CDS.GetFieldDefs().IndexOf(QStringLiteral("DATA")) < 0) {
        CDS.Close();
        CreateHintE(refused);
        return false;
    }
    CDS.First();
    return true;
}

QString TEgaisDocList::CurrentXml() const
{
    // A closed or empty dataset has no current record, so both tests come before the field is
    // read.
    if (!CDS.Active() || CDS.IsEmpty() || CDS.FieldByName(QStringLiteral("URL"))->AsString().isEmpty())
        return QString();
    const Field *d = CDS.FieldByName(QStringLiteral("DATA"));
    return d->IsNull() ? QString() : QString::fromUtf8(d->Value().toBytes());
}
