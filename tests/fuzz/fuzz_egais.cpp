// The EGAIS transport module's documents and answers. Input parts ("\x01\x01" between them):
//   0  a supplier waybill as the module serves it;
//   1  the document's address in the module's list;
//   2  the module's answer to a posted document;
//   3  an excise barcode of a barcode answer.
// Properties: nothing escapes the waybill reader, the answer reader or the address naming (the
// stamp code raises only the program's own Exception); a waybill is either refused with one
// line or read into an entry whose header is whole and whose rows match its positions; an
// answer reads as its document gives it (root, "error", "url", "sign"); the stored file name
// of any address stays a plain name inside an archive; the stamp code is 19 decimal digits
// whenever it is given.
#include "EgaisImport.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "FuzzSupport.h"
#include "zvZIPUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));
    while (parts.size() < 4)
        parts << QByteArray();
    const QString address = QString::fromUtf8(parts[1]);

    bool ok = fuzz::OnlyOwnExceptions([&] {
        for (const char *version : {"3", "4"}) {
            const TEgaisWaybill w = ParseEgaisWaybill(parts[0], address, QString::fromLatin1(version), true);
            if (w.Error.isEmpty() == w.Entry.Header.empty())
                fuzz::Fail("a waybill neither refused nor read whole");
            if (!w.Error.isEmpty() && !w.RowError.isEmpty())
                fuzz::Fail("a refused waybill with a row error too");
            if (w.Error.isEmpty() && w.RowError.isEmpty()) {
                QDomDocument doc;
                egais::LoadDocument(doc, parts[0]);
                const QDomElement content = egais::Child(
                    doc.documentElement(), QStringLiteral("Document/WayBill_v") + QLatin1String(version) + QStringLiteral("/Content"));
                if (size_t(egais::Children(content, QStringLiteral("Position")).size()) != w.Entry.Rows.size())
                    fuzz::Fail("rows differ from the positions");
            }
        }
    });
    if (!ok)
        fuzz::Fail("the waybill reader raised:", fuzz::LastError());

    ok = fuzz::OnlyOwnExceptions([&] {
        const TEgaisAnswer a = TEgaisTransport::ReadAnswer(parts[2]);
        if (!a.HasRoot && (a.HasError || a.HasUrl || a.HasSign))
            fuzz::Fail("answer children without a root");
        // What the answer's document gives: the root, and the first child of each name.
        QDomDocument doc;
        const bool root = egais::LoadDocument(doc, parts[2]) && !doc.documentElement().isNull();
        bool error = false, url = false, sign = false;
        const QDomElement r = doc.documentElement();
        const QString errorText = root ? egais::Text(r, QStringLiteral("error"), &error) : QString();
        const QString urlText = root ? egais::Text(r, QStringLiteral("url"), &url) : QString();
        const QString signText = root ? egais::Text(r, QStringLiteral("sign"), &sign) : QString();
        if (a.HasRoot != root || a.HasError != error || a.HasUrl != url || a.HasSign != sign || a.Error != errorText ||
            a.Url != urlText || a.Sign != signText)
            fuzz::Fail("the answer read otherwise than its document gives it");
    });
    if (!ok)
        fuzz::Fail("the answer reader raised:", fuzz::LastError());

    const QString stored = egais::StoredFileName(address);
    if (stored.isEmpty() || stored.contains(u'/') || stored.contains(u'\\') || !SafeZipEntryName(stored) || stored == QLatin1String(".."))
        fuzz::Fail("an unsafe stored name:", stored);

    fuzz::OnlyOwnExceptions([&] {
        const QString code = EgaisAlcCodeCalc(QString::fromUtf8(parts[3]));
        if (code.size() != 19)
            fuzz::Fail("a stamp code not of 19 digits:", code);
        for (const QChar c : code)
            if (!c.isDigit())
                fuzz::Fail("a stamp code not of digits:", code);
    });
    fuzz::ForgetUi();
    return 0;
}
