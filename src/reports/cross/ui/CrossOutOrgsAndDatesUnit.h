#pragma once
// The counterparties-and-dates cross report over the issues documents.
#include "CrossOrgsAndDatesBase.h"

class TCrossOutOrgsAndDatesForm : public TCrossOrgsAndDatesBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossOutOrgsAndDatesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: контрагенты (покупатели)/даты в расходных документах"); }
};
