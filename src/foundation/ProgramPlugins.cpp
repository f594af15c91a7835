#include "ProgramPlugins.h"

#include "LogFileUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

#include <mutex>

namespace {
std::mutex gPluginsLock;
QHash<QString, QObject *> gLoaded;
} // namespace

QStringList ProgramPluginDirs()
{
    QStringList dirs;
    // A relative folder would depend on the folder the program was started from: ignored.
    for (const QString &d : qEnvironmentVariable("VEX_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        if (!QDir::isRelativePath(d))
            dirs.append(QDir::cleanPath(d));
    const QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && !dirs.contains(QDir::cleanPath(own)))
        dirs.append(QDir::cleanPath(own));
    return dirs;
}

QObject *LoadProgramPlugin(const QString &Name, QString *Error)
{
    std::lock_guard l(gPluginsLock);
    if (QObject *root = gLoaded.value(Name))
        return root;
    const QString file = QStringLiteral("lib") + Name + QStringLiteral(".so");
    QString reason;
    for (const QString &dir : ProgramPluginDirs()) {
        const QString path = dir + u'/' + file;
        if (!QFileInfo(path).isFile())
            continue;
        QPluginLoader loader(path);
        // Every symbol resolved at once: a plugin that does not fit the program fails here,
        // not in the middle of a call.
        loader.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (QObject *root = loader.instance()) {
            gLoaded.insert(Name, root);
            return root;
        }
        // A file that does not load is noted and the next folder is tried (the program's own
        // last).
        reason = loader.errorString();
        try {
            TLogFile(QStringLiteral("Plugins")).AddStr(QStringLiteral("Не загружен модуль программы %1: %2").arg(path, reason));
        } catch (const std::exception &) {
        }
    }
    if (Error)
        *Error = reason.isEmpty() ? QStringLiteral("Не найден модуль программы %1 (искали в: %2)").arg(file, ProgramPluginDirs().join(QStringLiteral(", ")))
                                  : QStringLiteral("Не загружен модуль программы %1: %2").arg(file, reason);
    return nullptr;
}
