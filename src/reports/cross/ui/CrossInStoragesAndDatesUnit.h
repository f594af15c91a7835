#pragma once
// The storages-and-dates cross report over the receipts documents (the caption's "cклады" begins
// with a Latin c).
#include "CrossStoragesAndDatesBase.h"

class TCrossInStoragesAndDatesForm : public TCrossStoragesAndDatesBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossInStoragesAndDatesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: cклады/даты в приходных документах"); }
};
