// The XML loader: the input's first part is a document in any encoding (mark, declaration), the
// second a path of names. A document the loader takes must nest no deeper than the limit, be
// found by the path searches without a failure, and load again from the text the DOM writes.
#include "FuzzSupport.h"
#include "zvXMLUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));
    fuzz::OnlyOwnExceptions([&] {
        QDomDocument doc;
        QString error;
        if (!XMLLoadBytes(doc, parts[0], XMLEncoding::Auto, &error)) {
            if (error.isEmpty())
                fuzz::Fail("a refused document without an error");
            return;
        }
        const QString written = doc.toString(-1);
        if (XMLNestingDepth(written) > XMLMaxDepth)
            fuzz::Fail("a document deeper than the limit was loaded");
        const QDomElement root = doc.documentElement();
        const QString path = QString::fromUtf8(parts.value(1, "a;b"));
        XMLFindPath(root, path, QStringLiteral(";/"));
        for (QDomElement e = XMLFindChild(root, path.section(u';', 0, 0)); !e.isNull(); e = XMLNextSibling(e))
            XMLFindChild(e, path);
        QDomDocument again;
        if (!XMLLoadText(again, written, &error))
            fuzz::Fail("the written document is refused:", error);
    });
    return 0;
}
