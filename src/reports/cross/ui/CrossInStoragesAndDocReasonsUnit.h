#pragma once
// The storages-and-reasons cross report over the receipts documents.
#include "CrossStoragesAndDocReasonsBase.h"

class TCrossInStoragesAndDocReasonsForm : public TCrossStoragesAndDocReasonsBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossInStoragesAndDocReasonsForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: склады/основания в приходных документах"); }
};
