#pragma once
// The storages-and-reasons cross report over the issues documents.
#include "CrossStoragesAndDocReasonsBase.h"

class TCrossOutStoragesAndDocReasonsForm : public TCrossStoragesAndDocReasonsBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossOutStoragesAndDocReasonsForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: склады и основания в расходных документах"); }
};
