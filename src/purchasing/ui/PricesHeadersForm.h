#pragma once
// The list "Шапки прайс-листов": the supplier price-list headers of TElementPrices with their
// supplier, discount, state, import and request-export settings and the times of the last
// load. It is the element's picker too. The first list made is the program's header list
// (PricesHeadersForm()) until it is destroyed. When destroyed it tells (freed) whether a header
// was added, changed or deleted through it.
#include "ElementPricesUnit.h"
#include "p2RefUnit.h"

class TPricesHeadersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPricesHeadersForm(QObject *aOwner = nullptr);
    ~TPricesHeadersForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<TElementPrices>(); }
    // The list opened again; after a write of its element a header was changed.
    void Open() override;
    bool HeaderChanged() const { return FHeaderChanged; }

signals:
    void freed(bool headerChanged);

private:
    bool FHeaderChanged = false;
    void setRecordActions();
};

// The program's header list, or null when none is open.
TPricesHeadersForm *PricesHeadersForm();
