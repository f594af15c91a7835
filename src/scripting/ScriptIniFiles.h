#pragma once
// The ini classes of scripts: TCustomIniFile, TIniFile and TMemIniFile over the program's
// CustomIniFile, IniFile and MemIniFile. Any of the program's ini objects can be lent to a
// script as a TCustomIniFile (the local settings behind AppIniFile among them).
#include "CustomIniFile.h"
#include "Variant.h"

#include <QObject>
#include <memory>

class ScriptScope;

class ScriptIniFile : public QObject
{
public:
    // An ini object the script made and owns.
    explicit ScriptIniFile(std::unique_ptr<CustomIniFile> owned);
    // A lent one; the program keeps it alive longer than this object.
    ScriptIniFile(CustomIniFile *lent, QObject *parent);
    CustomIniFile &Ini() const { return *FIni; }

private:
    std::unique_ptr<CustomIniFile> FOwned;
    CustomIniFile *FIni;
};

// The script object of an ini object the program lends to this host (one per object and host).
Variant ScriptIniFileValue(QObject *host, CustomIniFile *ini);

void RegisterScriptIniClasses(ScriptScope &scope);
