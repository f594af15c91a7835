#include "ReportDataModule.h"

#include "DM.h"
#include "DataSetLoading.h"

std::vector<int> ReportNDSRates() { return DM() ? DM()->GetEnumNDSArr() : std::vector<int>{}; }

DateTime ReportCorrectMinDateSeeDoc(DateTime Date) { return DM() ? DM()->CorrectMinDateSeeDoc(Date) : Date; }

void ReportCopyDataSet(MemDataSet *Destination, DataSet *Source) { ReadDataSet(Destination, Source); }

std::vector<QPair<qint64, QString>> ReportGoodsGroupCategories()
{
    std::vector<QPair<qint64, QString>> r;
    if (!DM())
        return r;
    for (const qint64 id : DM()->GetGoodsGroupsCATArr()) {
        const Variant name = DM()->QueryValue(QStringLiteral("select name from goods_groups_cat where id = ?"), {Variant(id)});
        r.push_back({id, name.isNull() ? QString() : name.toString()});
    }
    return r;
}
