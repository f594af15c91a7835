/*
 * Keeps a handful of process-wide strings and one callback behind a single mutex. The string
 * setters and getters go through put and get, which assign and copy under the lock, so callers
 * hold their own copy and never a reference into the shared state. A getter gives an empty string
 * until its setter has run.
 */
#include "SettingsLinks.h"

#include <mutex>

namespace {
std::mutex gLock;
QString gReportSharedDir, gTab2TabSharedDir, gUserMenuSharedDir, gScriptsPath, gSevenZipFolder;
GlobalGridSettingsLoader gGridLoader;

void put(QString &slot, const QString &value)
{
    std::lock_guard l(gLock);
    slot = value;
}

QString get(const QString &slot)
{
    std::lock_guard l(gLock);
    return slot;
}
} // namespace

void SetReportSharedDir(const QString &dir) { put(gReportSharedDir, dir); }
QString ReportSharedDir() { return get(gReportSharedDir); }
void SetTab2TabSharedDir(const QString &dir) { put(gTab2TabSharedDir, dir); }
QString Tab2TabSharedDir() { return get(gTab2TabSharedDir); }
void SetUserMenuSharedDir(const QString &dir) { put(gUserMenuSharedDir, dir); }
QString UserMenuSharedDir() { return get(gUserMenuSharedDir); }
void SetScriptsPath(const QString &path) { put(gScriptsPath, path); }
QString ScriptsPath() { return get(gScriptsPath); }
void SetSevenZipLibraryPath(const QString &folder) { put(gSevenZipFolder, folder); }
QString SevenZipLibraryFolder() { return get(gSevenZipFolder); }

void SetGlobalGridSettingsLoader(GlobalGridSettingsLoader loader)
{
    std::lock_guard l(gLock);
    gGridLoader = std::move(loader);
}

void RunGlobalGridSettingsLoader(CustomIniFile &ini)
{
    GlobalGridSettingsLoader loader;
    {
        std::lock_guard l(gLock);
        loader = gGridLoader;
    }
    // Called on the copy, after the lock is released: std::mutex is not recursive, so a loader
    // that used the setters or getters here would deadlock under it.
    if (loader)
        loader(ini);
}
