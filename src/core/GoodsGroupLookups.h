#pragma once
// Goods group lists and ABC classes: SQL sub-selects that list, per goods item, the names of
// its code groups (groups without a category whose code begins the goods code) or of its
// groups of one category, the same lists for one goods item, the group of a goods code, and
// the ABC class of a sales figure. Works on any attachment.
//
// The SQL builders paste the caller's SQL expressions (program code) as they are; an alias
// must be a plain identifier.
#include "RefLookupBase.h"

class TGoodsGroupLookups : public TRefLookupBase
{
public:
    using TRefLookupBase::TRefLookupBase;

    QString GetGoodsCodeGroupsNMListSQL(const QString &CODE_GOODS_FIELD, const QString &AsField = QString());
    QString GetGoodsCodeGroupsNMList(const QString &CODE_GOODS);
    QString GetGoodsGroupsNMListSQL(const QString &ID_CAT_FIELD, const QString &ID_GOODS_FIELD,
                                    const QString &AsField = QString());
    // One sub-select per category, the alias of each AsField + "_" + the category ID.
    QString GetGoodsGroupsNMListAllSQL(const QString &ID_GOODS_FIELD, const QString &AsField);
    QString GetGoodsGroupsNMList(qint64 ID_CAT, qint64 ID_GOODS);
    QList<qint64> GetGoodsGroupsCATArr();
    // The largest group code that begins with the text, and that group's ID ("" when none).
    QString GetGroupCodeFromCode(const QString &CODE_GOODS);
    QString GetGroupIDFromCODE(const QString &CODE_GOODS);
    bool IsGoodsInGroup(qint64 ID_GOODS, qint64 ID_GROUP);
    // "X", "A", "A1", "A2", "A3", "B" or "C" by the thresholds CoeffABC_A1 … CoeffABC_B.
    QString GetABCVAlue(double IncreasingCoeff, double Amount);

private:
    static QString asColumn(const QString &select, const QString &AsField);
};
