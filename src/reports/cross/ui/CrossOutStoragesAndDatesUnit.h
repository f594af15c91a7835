#pragma once
// The storages-and-dates cross report over the issues documents (the caption's "cклады" begins
// with a Latin c).
#include "CrossStoragesAndDatesBase.h"

class TCrossOutStoragesAndDatesForm : public TCrossStoragesAndDatesBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossOutStoragesAndDatesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: cклады/даты в расходных документах"); }
};
