#pragma once
// The list "Справочник производителей товаров" of the producers book and its picker, with a
// filter panel above the grid: the country (a chosen one by its ID, typed text by country
// names containing it) and "Только головные предприятия". A change restarts the search timer
// while the list is open; Enter in the country refreshes at once and focuses the grid. The
// filter string has four lines (the search text, the head-enterprise box, the country ID, the
// country text).
#include "BanksProducersFilters.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefUnit.h"

class QCheckBox;
class TzvComboEdit;

class tP2RefProducersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefProducersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementProducers>(); }
    void ApplyFilters() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;

    // The filter fields as they stand.
    TProducersListFilter Filter() const;

    TzvComboEdit *EditCountry = nullptr;
    QCheckBox *CheckOnlyIsParent = nullptr;

protected:
    void TableAfterOpen() override;

private:
    void restartSearch();
};
