#pragma once
// Parts of the program built beside it as plugins and loaded when first used (the embedded
// browser, the sound player), so that their large libraries are not loaded at every start.
// A plugin "Name" is the file lib<Name>.so, looked for in each absolute folder of the
// environment variable VEX_PLUGIN_PATH (folders separated by ':'; relative ones are ignored),
// then in the program's own folder. A file that is found but does not load is written to the
// log "Plugins" and the search goes on in the next folder.
#include <QObject>
#include <QString>
#include <QStringList>

// The folders searched, in order.
QStringList ProgramPluginDirs();
// The plugin's root object, loaded once and kept for the life of the process; nullptr when the
// file is missing or does not load, with the reason (Russian) in *Error.
QObject *LoadProgramPlugin(const QString &Name, QString *Error = nullptr);
template <class TInterface>
TInterface *LoadProgramPluginAs(const QString &Name, QString *Error = nullptr)
{
    QObject *root = LoadProgramPlugin(Name, Error);
    auto *i = qobject_cast<TInterface *>(root);
    if (root && !i && Error)
        *Error = QStringLiteral("Модуль %1 не того типа").arg(Name);
    return i;
}
