#pragma once
// Sale prices and mark-up rules over one attachment: the organisations' pricing defaults
// (inherited one level from the parent organisation), VAT handling, and the sale price of a
// goods item from its fixed prices or from the mark-up percents of its goods groups. The
// data module offers these as its own methods.
#include "Currency.h"
#include "FbClient.h"

#include <QString>

class TMyDBIniFile;

class TPrices
{
public:
    // Ini: the database-wide settings that give the defaults.
    TPrices(fb::Database *DB, TMyDBIniFile *Ini) : FDB(DB), FIni(Ini) {}

    qint16 GetFirstNacenTypeFromOrg(qint64 ID_ORG);
    qint16 GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG);
    bool IsWithoutNDS(qint64 ID_ORG, bool IsStorage);
    // The first valid fixed price (goods for the storage, goods for all storages, group for
    // the storage, group for all storages), else InPrice marked up by the goods groups'
    // percent of the price variant VarNum (0 = base), else CurrValue.
    Currency GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum);

    // The category order of the group-percent walk: the setting's IDs (split at "," and ";"),
    // or 0 (code groups) followed by every category.
    std::vector<qint64> GroupCategoryOrder();

private:
    // (row found, the org's value is set, the value, the parent) of one organisation.
    struct OrgValue
    {
        bool found = false;
        Variant value;
        qint64 parent = 0;
    };
    OrgValue orgValue(const QString &SQL, qint64 ID);
    Variant fixedPrice(const QString &SQL, qint64 ID_GOODS, qint64 Storage);
    Variant groupPercent(qint64 ID_GOODS, const QString &GoodsCode, qint64 Category, const QString &Suffix,
                         Currency InPrice, qint64 Storage);
    fb::Database *FDB;
    TMyDBIniFile *FIni;
};
