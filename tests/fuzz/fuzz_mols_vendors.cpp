// The monitoring service's saved supplier page as the supplier-list load reads it: the parse
// never fails on any text, every row has its four values, and no value holds a closing "</nobr>"
// (each value ends at the first one after its opening marker).
#include "FuzzSupport.h"
#include "MOLSLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QList<QStringList> rows = ParseVendorsPage(text);
    if (rows.size() > text.count(QStringLiteral("<td ")))
        fuzz::Fail("more rows than cells");
    for (const QStringList &r : rows) {
        if (r.size() != 4)
            fuzz::Fail("a row without its four values");
        for (const QString &v : r)
            if (v.contains(QStringLiteral("</nobr>")))
                fuzz::Fail("a value holding a marker", v);
    }
    return 0;
}
