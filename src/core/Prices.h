#pragma once
// Sale prices and mark-up rules over one attachment: the organisations' pricing defaults
// (inherited one level from the parent organisation), VAT handling, and the sale price of a
// goods item from its fixed prices or from the mark-up percents of its goods groups. The
// data module offers these as its own methods.
#include "Currency.h"
#include "FbClient.h"
#include "FbOneCall.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class TCustomDM;
class TMyDBIniFile;

class TPrices
{
public:
    // Reads go through the module's second connection and its cache of prepared reads (one
    // long-lived read-committed transaction), so pricing a thousand rows prepares each
    // statement once. Ini: the database-wide settings that give the defaults.
    TPrices(TCustomDM &DM, TMyDBIniFile *Ini) : FDM(DM), FIni(Ini) {}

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
    Variant fixedPrice(qint64 ID_GOODS, qint64 Storage);
    Variant groupPercent(qint64 ID_GOODS, qint64 Category, const QString &Suffix, Currency InPrice, qint64 Storage);
    // The IDs of the setting, in its order (empty when it is not set).
    std::vector<qint64> categoryOrderSetting();
    // The category whose lookup decides: the last of GroupCategoryOrder. Asked once per
    // object, so one object serves one pricing pass over many rows.
    qint64 lastCategory();
    std::optional<qint64> FLastCategory;
    // The code groups (no category) with the percent of one price variant, read once per
    // object and variant: a goods code is matched against them here, since a code's leading
    // parts cannot be looked up by an index.
    struct CodeGroup
    {
        QString Code;
        qint64 ID = 0;
        Variant Percent;
    };
    const CodeGroup *codeGroup(const QString &GoodsCode, const QString &Suffix);
    std::map<QString, std::vector<CodeGroup>> FCodeGroups;
    fb::VarArr values(const QString &SQL, const fb::VarArr &Params);
    TCustomDM &FDM;
    TMyDBIniFile *FIni;
};
