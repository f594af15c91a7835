#pragma once
// TSummary: totals of a document's rows per VAT rate. One bucket per rate of the database
// enumeration "nds" plus the bucket 2147483647 ("ДРУГИЕ") for rates outside the list; eight
// square matrices indexed by the bucket of the sale rate and the bucket of the supplier
// (or incoming) rate. Feed it row by row through the current-row values and Add.
#include "Currency.h"
#include "Rational.h"

#include <QObject>
#include <QString>
#include <vector>

class MemDataSet;

class TSummary : public QObject
{
    Q_OBJECT
public:
    static constexpr int OtherRate = 2147483647;
    using TCurrArr2D = std::vector<std::vector<Currency>>;

    explicit TSummary(QObject *AOwner = nullptr, const QString &pCaption = QString());

    // The current row.
    TRational CurrQuantity;
    Currency CurrPriceOut, CurrPriceOut1, CurrPriceSup, CurrPriceIn;
    Currency CurrSummaryOut, CurrSummaryOut1, CurrSummarySup, CurrSummaryIn; // 0: price × quantity
    Currency CurrSummaryNDSOut, CurrSummaryNDSOut1, CurrSummaryNDSSup, CurrSummaryNDSIn; // 0: computed
    int CurrNDSOut = 0, CurrNDSSup = 0, CurrNDSIn = 0;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &c) { FCaption = c; }
    bool FreeOnClose = false;

    int AddIndex(int NDSValue);
    int GetIndex(int NDSValue) const;
    int GetIndexCount() const { return int(FNDSValues.size()); }
    // Raises 'Неверный индекс "<index>" для массива значений ставок НДС (Функция TSummary.GetValue)'.
    int GetValue(int index) const;

    void Clear();
    void ClearTMP();
    void Add();

    // Totals; -1 means every rate.
    Currency GetSummaryOut(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryOutArr, NDS, NDSGR); }
    Currency GetSummaryOut1(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryOut1Arr, NDS, NDSGR); }
    Currency GetSummarySup(int NDS = -1, int NDSGR = -1) const { return sum(FSummarySupArr, NDS, NDSGR); }
    Currency GetSummaryIn(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryInArr, NDS, NDSGR); }
    Currency GetSummaryNDSOUT(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryNDSOutArr, NDS, NDSGR); }
    Currency GetSummaryNDSOUT1(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryNDSOut1Arr, NDS, NDSGR); }
    Currency GetSummaryNDSSup(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryNDSSupArr, NDS, NDSGR); }
    Currency GetSummaryNDSIn(int NDS = -1, int NDSGR = -1) const { return sum(FSummaryNDSInArr, NDS, NDSGR); }
    Currency GetSummaryOutWoNDS(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummaryOut1WoNDS(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummarySupWoNDS(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummaryInWoNDS(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummaryMargin(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummarySurcharge(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummarySurchargePercent(int NDS = -1, int NDSGR = -1) const;
    Currency GetSummaryPercent(int NDS = -1, int NDSGR = -1) const;

    TRational GetQuantity() const { return FQuantity; }
    qint64 GetRecordCount() const { return FRecordCount; }
    // The window's table: field "name" (150) and the fifteen totals, then the same fifteen
    // with "_" + rate per bucket; one record per bucket ("НДС : ДРУГИЕ" only when it holds a
    // non-zero value) and the record "ИТОГО:".
    void FillSummaryDataSet(MemDataSet &CDS) const;
    static const QStringList &SummaryFieldNames();

    // Copies the buckets, the matrices, the quantity and the row count.
    void AssignTo(TSummary &Dest) const;

private:
    std::vector<int> FNDSValues;
    TCurrArr2D FSummaryOutArr, FSummaryOut1Arr, FSummarySupArr, FSummaryInArr;
    TCurrArr2D FSummaryNDSOutArr, FSummaryNDSOut1Arr, FSummaryNDSSupArr, FSummaryNDSInArr;
    TRational FQuantity;
    QString FCaption;
    qint64 FRecordCount = 0;

    std::vector<TCurrArr2D *> matrices();
    Currency sum(const TCurrArr2D &m, int NDS, int NDSGR) const;
    int bucketOrOther(int rate) const;
};
