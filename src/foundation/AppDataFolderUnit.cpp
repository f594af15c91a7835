#include "AppDataFolderUnit.h"
#include "ErrorReport.h"
#include "Exceptions.h"
#include "StringList.h"
#include "zvFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex gPathLock;
QString gProgramFilePath;

const QString AppDataMarker = QStringLiteral("locationinappdata.flag");
const QString RegistryMarker = QStringLiteral("locationinregistry.flag");
const QString PortableMarker = QStringLiteral("portable.flag");

// What an earlier run kept beside the program that the user's folder takes over once: the
// settings files (ini, client datasets) and the folders of form sizes, grid layouts, report
// layouts, certificates and unfinished receipts. Logs and error reports stay where they are.
const QStringList EarlierFileMasks = {QStringLiteral("*.ini"), QStringLiteral("*.cds")};
const QStringList EarlierFolders = {QStringLiteral("Forms"), QStringLiteral("Grids"), QStringLiteral("RepoEdit"),
                                    QStringLiteral("certs"), QStringLiteral("cashtmp")};
std::mutex gAdoptLock;
QSet<QString> gAdopted;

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

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vexlager/");
}

// A folder of this copy alone below the user's data folder, named after the program's path.
QString appDataFolder() { return userDataFolder() + QStringLiteral("copies/") + CorrectFilename(GetProgramFilePath()) + QLatin1Char('/'); }

// Where earlier versions kept that folder: beside the data folder.
QString earlierAppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Drontex/")
           + CorrectFilename(GetProgramFilePath()) + QLatin1Char('/');
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir src(from);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : (!QFileInfo::exists(target) && !QFile::copy(fi.filePath(), target)))
            return false;
    }
    return true;
}

// A user's folder without the settings file takes over, once, what an earlier run left in the
// earlier folder (the program's own, or the copy's folder of an earlier version; copied, the
// originals stay). Failures leave a fresh start and an alert.
void adoptEarlierFiles(const QString &dataFolder, const QString &earlier)
{
    std::lock_guard lock(gAdoptLock);
    if (gAdopted.contains(dataFolder + QLatin1Char('|') + earlier))
        return;
    gAdopted.insert(dataFolder + QLatin1Char('|') + earlier);
    const QString settings = QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".ini");
    if (QFileInfo::exists(dataFolder + settings) || !QFileInfo::exists(earlier + settings)
        || QFileInfo(dataFolder).canonicalFilePath() == QFileInfo(earlier).canonicalFilePath())
        return;
    bool ok = QDir().mkpath(dataFolder);
    const QDir src(earlier);
    for (const QFileInfo &fi : src.entryInfoList(EarlierFileMasks, QDir::Files))
        ok = ok && (QFileInfo::exists(dataFolder + fi.fileName()) || QFile::copy(fi.filePath(), dataFolder + fi.fileName()));
    for (const QString &folder : EarlierFolders)
        if (QFileInfo(earlier + folder).isDir())
            ok = ok && copyTree(earlier + folder, dataFolder + folder);
    if (!ok)
        ReportErrorAlert(QStringLiteral("Не удалось перенести настройки из папки %1 в папку пользователя %2")
                             .arg(earlier, dataFolder));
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
    bool portable = false;
    try {
        if (markerExists(AppDataMarker)) {
            const QString folder = appDataFolder();
            adoptEarlierFiles(folder, earlierAppDataFolder());
            return folder;
        }
        portable = markerExists(PortableMarker);
    } catch (const Exception &e) {
        ReportErrorAlert(QStringLiteral("Не могу обратиться к локальному каталогу пользователя\r") + e.message());
        return GetProgramDir();
    }
    if (portable && ::access(QFile::encodeName(GetProgramDir()).constData(), W_OK) == 0)
        return GetProgramDir();
    const QString folder = userDataFolder();
    adoptEarlierFiles(folder, GetProgramDir());
    return folder;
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
