#pragma once
// The scripts both invoice windows run after printing (and the outgoing one after a cash
// receipt): the file is loaded, the variables declared before the compile (so the script may
// name them), VARAdvInfo_<ID> for every given additional field and VARNeedChangeParams False,
// then it runs and the asked variables are read back. A compile error shows the script host's
// alert and the script does not run; load and run errors raise.
#include "AddInfoTypesUnit.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>

class QObject;

// A value of the type, or (Object set) an object the script reaches by name.
struct TInvoiceScriptVar
{
    QString Name, Type;
    Variant Value;
    QObject *Object = nullptr;
};

struct TInvoiceScriptResult
{
    bool Ran = false;
    bool NeedChangeParams = false;
    std::map<qint64, Variant> AdvInfo;   // the fields' values after the run
    std::map<QString, Variant> Values;   // the variables asked for
};

TInvoiceScriptResult RunInvoiceScript(const QString &FileName, const QList<TInvoiceScriptVar> &Vars, const ArrAdvInfoTypes &Fields,
                                      const std::map<qint64, Variant> &AdvValues, const QStringList &ReadBack = {});
