#pragma once
// The cash desk's register script as the documents below the cash desk reach it: the cash desk
// registers one port in the service registry at start-up (RegisterCashUnit); without it no
// script is named. Script errors raise.
#include "Variant.h"

#include <QString>

class DataSet;

class ICashScriptPort
{
public:
    virtual ~ICashScriptPort() = default;
    // The workstation names a register script (CashScriptName).
    virtual bool HasScript() = 0;
    // The compiled register script holds the function (loading it first).
    virtual bool HasFunction(const QString &Name) = 0;
    // The script's device (GetMainCashDevice).
    virtual Variant Device() = 0;
    // The contract's variables: declared type names as the cash desk's scripts use them.
    virtual void SetVariable(const QString &Name, const QString &Typ, const Variant &Value) = 0;
    virtual void SetDataSet(const QString &Name, DataSet *Data) = 0;
    virtual void Evaluate(const QString &Function) = 0;
    // A variable as text ("" when missing).
    virtual QString VariableText(const QString &Name) = 0;
};
