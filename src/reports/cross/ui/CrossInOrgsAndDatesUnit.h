#pragma once
// The counterparties-and-dates cross report over the receipts documents.
#include "CrossOrgsAndDatesBase.h"

class TCrossInOrgsAndDatesForm : public TCrossOrgsAndDatesBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossInOrgsAndDatesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: контрагенты (поставщики)/даты в приходных документах"); }
};
