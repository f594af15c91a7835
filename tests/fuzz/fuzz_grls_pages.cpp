// The drug register site's pages and the price register's owner text as the program reads them:
// the list page and the detail page parsers and the owner split never fail on any text; a
// record keeps no more than the page announced markers for; a detail failure has a number of
// the documented range; every party's country is letters at both ends.
#include "FuzzSupport.h"
#include "GRLSFind.h"
#include "RegistryImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const TGRLSListPage list = ParseGRLSListPage(text, true, true, 45000);
    if (list.Kept.size() > list.Read)
        fuzz::Fail("more records kept than read");
    if (list.Read > text.count(QStringLiteral("<tr class=\"hi_sys poi\" onclick=\"det(&#39;")))
        fuzz::Fail("a record without its row marker");
    const TGRLSDetail detail = ParseGRLSDetailPage(text);
    if (detail.ErrorNumber < 0 || detail.ErrorNumber > 23)
        fuzz::Fail("a detail failure number outside 1..23", QString::number(detail.ErrorNumber));
    const TRegistryOwners o = SplitRegistryOwnerText(text);
    for (const TRegistryParty *p : {&o.Owner, &o.Producer, &o.Packer, &o.IssuingControl})
        if (!p->Country.isEmpty() && (!p->Country.front().isLetter() || !p->Country.back().isLetter()))
            fuzz::Fail("a country not trimmed to letters", p->Country);
    (void)SplitRegistryRegCell(text);
    return 0;
}
