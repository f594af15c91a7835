#pragma once
// The statement of the turnover sheet by goods: one EXECUTE BLOCK returning per goods item (or
// per goods item and the chosen detail keys: lot, supplier price, sale price, storage, supplier,
// producer) the opening balance, the receipts and issues of the period by kind, the additional
// issues of the chosen reasons and the closing balance, in purchase, accounting and sale prices
// with margin, VAT and the split by VAT rate.
//
// Typed texts reach the block only as parameters (p_nm_st, p_nm_org, name_finance and the goods
// set's values, whose declarations follow name_finance in the header); chosen elements and tree
// IDs are written from 64-bit integers. Every row's descriptive outputs are cleared before its
// look-ups, the lot's primary receipt counts a receipt without reason as primary, and the detail
// keys are matched with "is not distinct from", so a Null key still finds its own movement.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class DataSet;
class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

struct OborotParams
{
    DateTime MinDate = 0, MaxDate = 0;        // "- диапазон дат"; 0: empty
    DateTime MinDateIn = 0, MaxDateIn = 0;    // "- фильтр по товарам, поступившим в период"
    QString NDSIn, NDSOut, NDSSup;            // "-НДС фактический", "-НДС продажи", "-НДС закупочный"
    qint64 StorageID = 0;
    QString StorageText;
    qint64 SupplierID = 0;
    QString SupplierText;
    qint64 FinanceID = 0;
    QString FinanceText;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *StorageGroups = nullptr, *Suppliers = nullptr,
                    *OrgGroups = nullptr, *AdvReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    DataSet *GoodsSets = nullptr;             // rows of the goods-set editor
    // Detail: lot (implies the other five), supplier price, sale price, storage, supplier, producer.
    bool DetailKart = false, DetailCena = false, DetailRSCena = false, DetailSklad = false, DetailPost = false,
         DetailProducer = false;
    int ShippingStatus = 0;                   // 0 all, 1 shipped only, 2 not shipped only
    int Order = 1;                            // code, name, lot, series, INN
    bool HideEmpty = false;                   // "Не отображать товары с пустыми данными"
    std::vector<int> NDSArr;
    std::vector<qint64> Categories;           // goods-group categories, in ID order
};

// The output columns (name, type) in declaration order: 273 + k with an empty rate list and k
// categories, 114 more per rate.
std::vector<std::pair<QString, QString>> OborotColumns(const std::vector<int> &NDSArr, const std::vector<qint64> &Categories);

// Writes the statement and its parameters into the thread (its SQL is replaced).
void BuildOborotStatement(TDBThread &Thread, const OborotParams &P);
