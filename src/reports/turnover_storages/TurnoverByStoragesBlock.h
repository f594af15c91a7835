#pragma once
// The statement of the summary turnover by storages: one EXECUTE BLOCK returning per storage
// (or per storage and supplier) the opening balance, the receipts by kind and their total, the
// issues by kind and their total, the additional issues and the closing balance, each in
// purchase, accounting and sale prices with VAT, margin, per-rate splits and, for issues, the
// surcharge against the planned sale price.
//
// Typed texts reach the block only as parameters (p_nm_st, p_nm_org, name_finance and the goods
// set's values, whose declarations follow name_finance in the header); chosen elements and tree
// IDs are written from 64-bit integers. The storage, parent, storage-group and shipping filters
// narrow the balance loop only, as do the VAT filters' behaviour on OUT ("iir.nds") against the
// other issue kinds ("ir.nds").
#include "DateTime.h"

#include <QString>
#include <vector>

class DataSet;
class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

struct TTurnoverByStoragesParams
{
    DateTime MinDate = 0, MaxDate = 0;        // 0: the edit is empty
    QString NDSIn, NDSOut, NDSSup;            // "НДС фактический", "НДС продажи", "НДС закупочный"
    qint64 StorageID = 0;                     // chosen storage, or 0
    QString StorageText;                      // typed storage text
    TTreeViewHelper *Storages = nullptr;
    TTreeViewHelper *ParentOrgs = nullptr;
    TTreeViewHelper *StorageGroups = nullptr;
    qint64 SupplierID = 0;
    QString SupplierText;
    TTreeViewHelper *Suppliers = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    DataSet *GoodsSets = nullptr;             // rows of the goods-set editor (id_goods, code, name)
    qint64 FinanceID = 0;
    QString FinanceText;
    int ShippingStatus = 0;                   // 0 all, 1 shipped only, 2 not shipped only
    bool DetailSuppliers = false;             // "Склады и поставщики"
    bool HideEmpty = false;                   // "Не отображать склады с пустыми данными"
    TTreeViewHelper *AdvReasons = nullptr;    // reasons of the additional issues
    std::vector<int> NDSArr;
};

// Writes the statement and its parameters into the thread (its SQL is replaced).
void BuildTurnoverByStoragesBlock(TDBThread &Thread, const TTurnoverByStoragesParams &P);

// What the block loops over: the storage of the lots' receipts, or the lot's supplier
// (cards.id_orgs), whose receipts and issues are then every document of its lots in the period;
// the storage filters then restrict those documents' storage, and OrgGroups (the supplier key
// only) the supplier's groups. The supplier key declares ID and NAME alone (no supplier detail).
enum class TTurnoverLoopKey { Storage, Supplier };
void BuildTurnoverBlock(TDBThread &Thread, const TTurnoverByStoragesParams &P, TTurnoverLoopKey Key,
                        TTreeViewHelper *OrgGroups);

// A VAT filter text as the block takes it: the trimmed text as an integer, 0 when empty or not
// a number.
int TurnoverNDSParam(const QString &Text);
