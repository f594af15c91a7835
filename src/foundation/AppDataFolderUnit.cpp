#include "AppDataFolderUnit.h"
#include "ErrorReport.h"
#include "Exceptions.h"
#include "StringList.h"
#include "zvFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex gPathLock;
QString gProgramFilePath;

const QString AppDataMarker = QStringLiteral("locationinappdata.flag");
const QString RegistryMarker = QStringLiteral("locationinregistry.flag");

// Whether a file beside the program exists; a test that fails throws EInOutError.
bool markerExists(const QString &name)
{
    std::error_code ec;
    bool exists = std::filesystem::exists(std::filesystem::path(QFile::encodeName(GetProgramDir() + name).toStdString()), ec);
    if (ec)
        throw EInOutError(QString::fromLocal8Bit(ec.message().c_str()));
    return exists;
}

void setMarker(const QString &name, const QString &text, bool value)
{
    QString path = GetProgramDir() + name;
    bool exists = QFileInfo::exists(path);
    if (value && !exists) {
        StringList l;
        l.Add(text);
        l.SaveToFile(path);
    } else if (!value && exists && !QFile::remove(path))
        throw EInOutError(QStringLiteral("Не удалось удалить файл %1").arg(path));
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Drontex/")
           + CorrectFilename(GetProgramFilePath()) + QLatin1Char('/');
}
} // namespace

QString GetProgramFilePath()
{
    std::lock_guard lock(gPathLock);
    if (!gProgramFilePath.isEmpty())
        return gProgramFilePath;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetProgramFilePath(const QString &path)
{
    std::lock_guard lock(gPathLock);
    gProgramFilePath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString GetProgramDir()
{
    return QFileInfo(GetProgramFilePath()).absolutePath() + QLatin1Char('/');
}

QString GetAppLocalDataFolder()
{
    try {
        if (markerExists(AppDataMarker))
            return appDataFolder();
    } catch (const Exception &e) {
        ReportErrorAlert(QStringLiteral("Не могу обратиться к локальному каталогу пользователя\r") + e.message());
        return GetProgramDir();
    }
    if (::access(QFile::encodeName(GetProgramDir()).constData(), W_OK) != 0)
        return appDataFolder();
    return GetProgramDir();
}

bool IsDataLocationInAppData() { return markerExists(AppDataMarker); }

bool IsDataLocationInRegistry()
{
    try {
        return markerExists(RegistryMarker);
    } catch (const Exception &e) {
        ReportErrorAlert(QStringLiteral("Не могу проверить флаг реестра\r") + e.message());
        return false;
    }
}

void SetDataLocationInAppData(bool value) { setMarker(AppDataMarker, QStringLiteral("Use App Folder!"), value); }

void SetDataLocationInRegistry(bool value) { setMarker(RegistryMarker, QStringLiteral("Use registry!"), value); }

QString GetAppRegistryKey()
{
    QString p = GetProgramFilePath();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("Software\\Drontex\\") + p;
}

bool FlagFileExists(const QString &name) { return QFileInfo::exists(GetProgramDir() + name + QStringLiteral(".flag")); }
