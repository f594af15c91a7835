#pragma once
// The price dynamics of the stock: the receipt rows with a positive balance at a start date and
// at an end date, grouped into ranges of their sale price (the user's ascending upper bounds plus
// the open range 1000000000.0), and per range at both dates the plain and the weighted average
// sale price, the value at sale and at purchase prices, the margin and its percent, each with
// its change from start to end in percent (empty when the start value is 0 or missing).
//
// Bounds are written by the program with a decimal point; typed names reach SQL as parameters;
// chosen IDs are written from 64-bit integers. An empty date is today (both empty: today
// against today).
#include <QDate>
#include <QString>
#include <vector>

class DataSet;
class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

// "PRICES" as kept: the bounds joined with ";" in ascending order.
QString WritePriceBounds(std::vector<double> Bounds);
// Pieces split at ";", each a number with "." or "," (0 when not a number); empty text: none.
std::vector<double> ReadPriceBounds(const QString &Text);

struct TBalancesPricesParams
{
    QDate MinDate, MaxDate;                    // empty: Today
    QDate Today = QDate::currentDate();
    std::vector<double> Prices;                // ascending upper bounds
    int FilterLiveNeed = 0, FilterIsNarcotic = 0;
    int InfoPreq = 0;                          // 0 all, 1 not empty, 2 empty
    QString NDSOut;
    qint64 ProducerID = 0, ProducerParentID = 0, SupplierID = 0, StorageID = 0;
    QString ProducerText, ProducerParentText, SupplierText, StorageText;
    DataSet *GoodsSet = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
};

// The range expression over a.price_out.
QString BalancesPricesRange(const std::vector<double> &Prices);
// Writes the statement and its two dates into the thread.
void BuildBalancesPricesDinamicSQL(const TBalancesPricesParams &P, TDBThread &Thread);
