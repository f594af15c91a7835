#pragma once
// The list "Справочник банков" of its reference book and its picker, with a filter bar above
// the grid: the BIK and the correspondent account, each exactly or, with "Похожее", by a part.
// A change restarts the search timer while the list is open; Enter in either edit refreshes
// the list at once and gives the grid the focus. The two "Похожее" boxes are kept in the local
// settings ("common_components"); the filter string has three lines (the search text, the BIK,
// the correspondent account).
#include "BanksProducersFilters.h"
#include "p2RefElementBanksUnit.h"
#include "p2RefUnit.h"

class QCheckBox;

class tP2RefBanksForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefBanksForm(QObject *aOwner = nullptr);
    ~tP2RefBanksForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementBanks>(); }
    void ApplyFilters() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;

    // The filter fields as they stand.
    TBanksListFilter Filter() const;

    QLineEdit *EditBIK = nullptr;
    QCheckBox *CheckBIKLike = nullptr;
    QLineEdit *EditCorr = nullptr;
    QCheckBox *CheckCorrLike = nullptr;

private:
    void restartSearch();
};
