#pragma once
// Goods-category filter lists: whether a goods item belongs to a list of goods groups and
// goods-code patterns (a Boolean, and the same as an SQL condition for other queries), the
// category lists kept in the database-wide settings (medicines, alcohol, beer, tobacco, dairy,
// water, dietary supplements, medical devices, antiseptics), and the cash desk's device
// group of a goods item from the workstation's device-group lists. Works on any attachment.
//
// A list: items separated by ";" or ","; an item with "*" or "%" is a code pattern ("*" and "%"
// stand for any run of characters, every other character for itself), any other item the ID
// of a goods group written as a whole number.
#include "RefLookupBase.h"

#include <functional>

class TAppIniFile;

// The category lists: the services' name part and the setting that holds the list.
#define VEX_GOODS_FILTER_CATEGORIES(X)                                                                               \
    X(MED, FilterNNMed)                                                                                              \
    X(EGAIS, FilterNNEgais)                                                                                          \
    X(EGAISBEER, FilterNNEgaisBeer)                                                                                  \
    X(TOBACCO, FilterNNTobacco)                                                                                      \
    X(Milk, FilterNNMilk)                                                                                            \
    X(Water, FilterNNWater)                                                                                          \
    X(BAD, FilterNNBad)                                                                                              \
    X(MIZD, FilterNNMIZD)                                                                                            \
    X(ASEPT, FilterNNASEPT)

class TGoodsFilters : public TRefLookupBase
{
public:
    using TRefLookupBase::TRefLookupBase;

    bool IDGOODSInFilter(qint64 ID_GOODS, const QString &GrList);
    // The same with the goods item's code (Null when there is none) from ReadCode, called at most
    // once and only when a code pattern is reached: a caller that reads the code along with other
    // values of its own. The groups are read here as above.
    bool IDGOODSInFilter(qint64 ID_GOODS, const QString &GrList, const std::function<Variant()> &ReadCode);
    // A condition selecting the goods of the list for the goods-ID expression ID_GOODS_FIELD
    // (program code, pasted as it is); "" for an empty list, "(true)" with NotEmptyResult.
    // Patterns become string literals (quotes doubled; "_" and "\" escaped so that they stand
    // for themselves as in the Boolean test), group IDs numbers written from parsed integers.
    QString IDGOODSInFilterSQL(const QString &ID_GOODS_FIELD, const QString &GrList, bool NotEmptyResult);

    // The category lists, read from the settings at every call. The SQL forms ignore GrList.
#define VEX_GOODS_FILTER_DECL(Name, Setting)                                                                         \
    bool IDGOODSInFilter##Name(qint64 ID_GOODS);                                                                     \
    QString IDGOODSInFilter##Name##SQL(const QString &ID_GOODS_FIELD, const QString &GrList = QString(),             \
                                       bool NotEmptyResult = false);
    VEX_GOODS_FILTER_CATEGORIES(VEX_GOODS_FILTER_DECL)
#undef VEX_GOODS_FILTER_DECL

    // True for a goods item of the medicines list, otherwise true when it is in none of the
    // eight other category lists.
    bool IDGoodsIsNotOtherMarks(qint64 ID_GOODS);
    QString IDGOODSIsNotOtherMarksSQL(const QString &ID_GOODS_FIELD, bool NotEmptyResult);

    // The last device group whose list matches the goods item; -1 for none or a missing goods.
    // NDS empty: the goods' own rate.
    int FindGOODSInDeviceGroups(qint64 ID_GOODS, const QString &NDS, bool HASMARKS);

    // The workstation's settings (the program's object when null).
    TAppIniFile *AppIni = nullptr;

    // Whether the upper-case text matches the pattern ("*" and "%" any run of characters).
    static bool PatternMatches(const QString &text, const QString &pattern);

private:
    QString otherMarksList();
};
