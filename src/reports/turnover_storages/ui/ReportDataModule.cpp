/*
 * Answers the report windows' questions by passing them to the data module, with a neutral result
 * when there is none: an empty list or the date unchanged.
 */
#include "ReportDataModule.h"

#include "DM.h"
#include "RefLookups.h"
#include "DBCatalog.h"
#include "DataSetLoading.h"

std::vector<int> ReportNDSRates() { return DM() ? DM()->Catalog().GetEnumNDSArr() : std::vector<int>{}; }

DateTime ReportCorrectMinDateSeeDoc(DateTime Date) { return DM() ? DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(Date) : Date; }

void ReportCopyDataSet(MemDataSet *Destination, DataSet *Source) { ReadDataSet(Destination, Source); }

std::vector<QPair<qint64, QString>> ReportGoodsGroupCategories()
{
    std::vector<QPair<qint64, QString>> r;
    if (!DM())
        return r;
    for (const qint64 id : DM()->RefLookups().Groups.GetGoodsGroupsCATArr()) {
        // One query runs per category; a null name becomes an empty string, so the category stays
        // listed.
        const Variant name = DM()->QueryValue(QStringLiteral("select name from goods_groups_cat where id = ?"), {Variant(id)});
        r.push_back({id, name.isNull() ? QString() : name.toString()});
    }
    return r;
}
