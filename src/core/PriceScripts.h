#pragma once
// The price-equalisation scripts: the user's rule that equalises a computed sale price. The
// data module keeps one compiled script per kind and runs it through the script host, which
// the scripting subsystem registers in the service registry (the core cannot reach it).
#include "Variant.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class IPriceScriptHost
{
public:
    virtual ~IPriceScriptHost() = default;
    // A new script object owned by Owner, loaded by the host's name rules (the database file
    // store, then the script folders) and compiled; a compile failure is shown with the
    // host's error alert and the object is still returned. Throws when the script is missing.
    virtual QObject *LoadPriceScript(const QString &FileName, QObject *Owner) = 0;
    // Sets the variables, runs the script and returns the value of "Result". Throws on failure.
    virtual Variant RunPriceScript(QObject *Script, const std::vector<std::pair<QString, Variant>> &Variables) = 0;
};

// The configured name, trimmed, with one pair of enclosing quotes removed.
QString PriceScriptNameFromSetting(const QString &ConfiguredName);
// Refuses (throws) an absolute path or a name with a ".." part: the setting is database-wide
// and the script runs on every workstation, so it is found only where the host looks.
void CheckPriceScriptName(const QString &Name);
