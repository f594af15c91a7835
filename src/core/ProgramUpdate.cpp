#include "ProgramUpdate.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DataModule.h"
#include "DetachedSignature.h"
#include "Formatting.h"
#include "WebFileDownloader.h"
#include "zvConfirmUnit.h"
#include "zvFiles.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvZIPUnit.h"

#include "VexBuildSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kFailedHeader = QStringLiteral("Не удалось обновить программу");
const QString kUpdated = QStringLiteral("Файл программы обновлен, перезагрузите программу");
constexpr double kMinute = 1.0 / 1440.0;

QString programPath() { return GetProgramFilePath(); }
QString programName() { return QFileInfo(programPath()).fileName(); }
DateTime fileDate(const QString &path) { return dt::FromQDateTime(QFileInfo(path).lastModified()); }
// A folder of the settings may be written with "\": the file system path uses "/".
QString fsPath(QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString setAsideName(const QString &program)
{
    const QFileInfo fi(program);
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm_ss"));
    QString name = fi.path() + QLatin1Char('/') + fi.completeBaseName() + stamp + ext;
    for (int k = 1; QFileInfo::exists(name); ++k)
        name = fi.path() + QLatin1Char('/') + fi.completeBaseName() + stamp + QLatin1Char('_') + QString::number(k) + ext;
    return name;
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Не могу открыть файл ") + path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw EInOutError(QStringLiteral("Не могу записать на диск файл ") + path);
}

QByteArray &updateKey()
{
    static QByteArray key = QByteArrayLiteral(VEX_UPDATE_PUBLIC_KEY_PEM);
    return key;
}

const QString kRefused = QStringLiteral("Обновление программы отклонено: ");

// The bytes of the file written beside the program must carry the copy's signature.
void checkSignature(const QString &fresh, const QByteArray &signature, const QString &signatureName)
{
    const QByteArray key = ProgramUpdatePublicKey();
    if (key.trimmed().isEmpty())
        throw Exception(kRefused + QStringLiteral("в этой сборке программы не задан ключ для проверки подписи обновлений"));
    if (signature.isEmpty())
        throw Exception(kRefused + QStringLiteral("не найдена подпись файла программы ") + signatureName);
    QFile f(fresh);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не могу открыть файл ") + fresh);
    QString why;
    if (!VerifyDetachedSignature(f.readAll(), signature, key, &why))
        throw Exception(kRefused + QStringLiteral("подпись файла программы не прошла проверку (") + why + QLatin1Char(')'));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the new program beside the running one by writeNew, checks it against the signature,
// then swaps them.
void replaceProgram(const std::function<void(const QString &target)> &writeNew, DateTime sourceDate,
                    const QByteArray &signature, const QString &signatureName)
{
    const QString program = programPath();
    const QString fresh = program + QStringLiteral(".new");
    if (QFileInfo::exists(fresh) && !QFile::remove(fresh))
        throw EInOutError(QStringLiteral("Не могу удалить файл ") + fresh);
    try {
        writeNew(fresh);
        if (!QFileInfo::exists(fresh))
            throw EInOutError(QStringLiteral("Не могу записать файл ") + fresh);
        checkSignature(fresh, signature, signatureName);
        QFile::setPermissions(fresh, QFile::permissions(program));
        {
            QFile f(fresh);
            if (sourceDate > 0 && f.open(QIODevice::ReadWrite))
                f.setFileTime(dt::ToQDateTime(sourceDate), QFileDevice::FileModificationTime);
        }
        syncFile(fresh);
        const QString aside = setAsideName(program);
        if (!QFile::rename(program, aside))
            throw EInOutError(QStringLiteral("Не могу переименовать файл программы ") + program);
        if (!QFile::rename(fresh, program)) {
            QFile::rename(aside, program);
            throw EInOutError(QStringLiteral("Не могу записать новый файл программы ") + program);
        }
        syncFile(QFileInfo(program).path());
    } catch (...) {
        QFile::remove(fresh);
        throw;
    }
}

bool confirmed(bool Ask, const QString &text) { return !Ask || GetConfirm(text) == 1; }

} // namespace

QString ProgramUpdateDBFolder() { return QStringLiteral("exe\\"); }

QByteArray ProgramUpdatePublicKey() { return updateKey(); }

void SetProgramUpdatePublicKey(const QByteArray &Pem) { updateKey() = Pem; }

QString UpdateSignatureName(const QString &CopyName) { return CopyName + QStringLiteral(".sig"); }

QString ProgramUpdateSharedFolder()
{
    const QString shared = GetAppIniFile()->SharedDir().trimmed();
    return shared.isEmpty() ? QString() : NormalizeDirName(fsPath(shared)) + QStringLiteral("exe/");
}

QString UpdateArchiveName() { return QFileInfo(programPath()).completeBaseName() + QStringLiteral(".7z"); }

bool CheckProgramUpdate(IDBFilesInterface *DBFiles, const QString &DBFolder, const QString &SharedFolder, bool Ask,
                        bool CompareSize)
{
    try {
        const QString program = programPath();
        const DateTime curDate = fileDate(program);
        const qint64 curSize = QFileInfo(program).size();
        const QString dbName = DBFolder + programName();
        if (DBFiles && DBFiles->DBFileExists(dbName)) {
            const DateTime copyDate = DBFiles->DBFileDT(dbName);
            const qint64 copySize = DBFiles->DBFileSize(dbName);
            bool wanted = false;
            if (copyDate > curDate)
                wanted = confirmed(Ask, QStringLiteral("В файловом каталоге базы данных обнаружена версия программы с более свежей датой:\r")
                                            + DateTimeToStr(copyDate) + QStringLiteral(", текущая: ") + DateTimeToStr(curDate)
                                            + QStringLiteral(",\r обновить модуль?"));
            else if (CompareSize && copySize != curSize)
                wanted = confirmed(Ask, QStringLiteral("В файловом каталоге базы данных обнаружена отличающаяся по размеру файла версия программы:\r")
                                            + QString::number(copySize) + QStringLiteral(" байт, текущая: ") + QString::number(curSize)
                                            + QStringLiteral(" байт,\r обновить модуль?"));
            if (!wanted)
                return false;
            const QString sigName = UpdateSignatureName(dbName);
            QByteArray signature;
            if (DBFiles->DBFileExists(sigName)) {
                const QString sigTemp = programPath() + QStringLiteral(".sig.new");
                DBFiles->DBFileToFile(sigName, sigTemp);
                signature = readFile(sigTemp);
                QFile::remove(sigTemp);
            }
            replaceProgram([&](const QString &target) { DBFiles->DBFileToFile(dbName, target); }, copyDate, signature, sigName);
            zvMessage(kUpdated, QStringLiteral("!"));
            return true;
        }
        if (SharedFolder.isEmpty())
            return false;
        const QString shared = fsPath(SharedFolder) + programName();
        if (QFileInfo(shared).absoluteFilePath().toLower() == QFileInfo(program).absoluteFilePath().toLower()
            || !QFileInfo::exists(shared))
            return false;
        const DateTime copyDate = fileDate(shared);
        const qint64 copySize = QFileInfo(shared).size();
        bool wanted = false;
        if (copyDate > curDate)
            wanted = confirmed(Ask, QStringLiteral("В каталоге ") + SharedFolder + QStringLiteral(" обнаружена версия программы с более свежей датой:")
                                        + QStringLiteral("\r") + DateTimeToStr(copyDate) + QStringLiteral(", текущая: ")
                                        + DateTimeToStr(curDate) + QStringLiteral(",\r обновить модуль?"));
        else if (CompareSize && copySize != curSize)
            wanted = confirmed(Ask, QStringLiteral("В каталоге ") + SharedFolder
                                        + QStringLiteral(" обнаружена отличающаяся по размеру файла версия программы:\r")
                                        + QString::number(copySize) + QStringLiteral(" байт, текущая: ") + QString::number(curSize)
                                        + QStringLiteral(" байт,\r обновить модуль?"));
        if (!wanted)
            return false;
        replaceProgram(
            [&](const QString &target) {
                if (!QFile::copy(shared, target))
                    throw EInOutError(QStringLiteral("Не могу скопировать файл ") + shared + QStringLiteral(" в ") + target);
            },
            copyDate, readFile(UpdateSignatureName(shared)), UpdateSignatureName(shared));
        zvMessage(kUpdated, QStringLiteral("!"));
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kFailedHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), kFailedHeader);
    }
    return false;
}

bool DownloadUpdateArchive(const QString &URL, IDBFilesInterface *DBFiles, const QString &DBFolder, const QString &SharedFolder,
                           const QString &CAFile)
{
    if (!URL.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        CreateHintE(kRefused + QStringLiteral("обновление загружается только по защищенному протоколу (https): ") + URL);
        return false;
    }
    const QString tmpDir = CreateUniqueDir(GetTempDir());
    const QString archiveName = UpdateArchiveName();
    const QString localArchive = tmpDir + QLatin1Char('/') + archiveName;
    const QString name = programName();
    const QString dbName = DBFolder + name;
    const QString shared = fsPath(SharedFolder) + name;
    const QString url = URL + archiveName.toLower();
    bool result = false;
    try {
        DateTime current = 0;
        if (DBFiles) {
            current = DBFiles->DBFileExists(dbName) ? DBFiles->DBFileDT(dbName) : fileDate(programPath());
        } else {
            QDir().mkpath(fsPath(SharedFolder));
            if (QFileInfo::exists(shared) && QFileInfo(shared).size() == 0)
                QFile::remove(shared);
            current = QFileInfo::exists(shared) ? fileDate(shared) : fileDate(programPath());
        }
        TWebFileDownloader downloader(url, false, localArchive);
        downloader.CAFile = CAFile;
        try {
            // Whole seconds, as file dates keep them.
            const DateTime remote = std::round(downloader.InetFileDate() * 86400.0) / 86400.0;
            if (remote == 0)
                throw Exception(QStringLiteral("Нулевая дата файла. Файл ") + QuotedStr(url) + QStringLiteral(", возможно, испорчен"));
            if (downloader.InetFileSize() <= 0)
                throw Exception(QStringLiteral("Нулевой размер файла. Файл ") + QuotedStr(url) + QStringLiteral(", возможно, испорчен"));
            if (remote <= current || remote - current < 2 * kMinute) {
                CreateHintI(QStringLiteral("Обновление не требуется"));
            } else if (GetConfirm(QStringLiteral("Обнаружен архив с обновлением от ")
                                  + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), remote) + QStringLiteral("\rТекущая версия от ")
                                  + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), current)
                                  + QStringLiteral("\rСкачать и обновить?")) == 1
                       && downloader.GetFile()) {
                // The program file and its signature are taken out of the archive in memory;
                // nothing of it is run.
                QByteArray program, signature;
                bool found = false;
                const QString sigName = UpdateSignatureName(name);
                TArchiveReader reader;
                if (!reader.OpenFile(localArchive))
                    throw Exception(reader.ErrorString());
                for (int r; (r = reader.Next()) != 0;) {
                    if (r < 0)
                        throw Exception(reader.ErrorString());
                    const QString itemName = QFileInfo(reader.Name()).fileName();
                    const bool isProgram = itemName.compare(name, Qt::CaseInsensitive) == 0;
                    const bool isSignature = itemName.compare(sigName, Qt::CaseInsensitive) == 0;
                    if (!reader.IsFile() || (!isProgram && !isSignature) || (isProgram && found)) {
                        reader.Skip();
                        continue;
                    }
                    QByteArray &into = isProgram ? program : signature;
                    into.clear();
                    char buf[65536];
                    for (qint64 n; (n = reader.Read(buf, sizeof buf)) != 0;) {
                        if (n < 0)
                            throw Exception(reader.ErrorString());
                        into.append(buf, int(n));
                    }
                    found = found || isProgram;
                }
                const QString unpacked = tmpDir + QLatin1Char('/') + name;
                QFile out(unpacked);
                if (!found || !out.open(QIODevice::WriteOnly) || out.write(program) != program.size())
                    throw Exception(QStringLiteral("Не найден распакованный из архива исполняемый модуль, обратитесь в техподдержку"));
                out.close();
                // the copy is put in place only with a valid signature, which goes beside it
                QString why;
                if (ProgramUpdatePublicKey().trimmed().isEmpty())
                    throw Exception(kRefused + QStringLiteral("в этой сборке программы не задан ключ для проверки подписи обновлений"));
                if (signature.isEmpty())
                    throw Exception(kRefused + QStringLiteral("в архиве нет подписи ") + sigName);
                if (!VerifyDetachedSignature(program, signature, ProgramUpdatePublicKey(), &why))
                    throw Exception(kRefused + QStringLiteral("подпись файла программы не прошла проверку (") + why + QLatin1Char(')'));
                const QString unpackedSig = tmpDir + QLatin1Char('/') + sigName;
                QFile sigOut(unpackedSig);
                if (!sigOut.open(QIODevice::WriteOnly) || sigOut.write(signature) != signature.size())
                    throw EInOutError(QStringLiteral("Не могу записать файл ") + unpackedSig);
                sigOut.close();
                if (DBFiles) {
                    DBFiles->DBFileFromFile(UpdateSignatureName(dbName), unpackedSig, ptZLib);
                    DBFiles->DBFileFromFile(dbName, unpacked, ptZLib);
                } else {
                    for (const QString &f : {shared, UpdateSignatureName(shared)})
                        if (QFileInfo::exists(f))
                            QFile::remove(f);
                    if (!QFile::copy(unpackedSig, UpdateSignatureName(shared)) || !QFile::copy(unpacked, shared))
                        throw Exception(QStringLiteral("Не могу скопировать файл в каталог архива"));
                }
                result = CheckProgramUpdate(DBFiles, DBFolder, SharedFolder, false, true);
            }
        } catch (const Exception &e) {
            CreateHintE(QStringLiteral("При попытке скачать обновление ") + QuotedStr(URL + name)
                        + QStringLiteral(" произошла ошибка!\r\nПерезагрузите программу, повторите попытку позже.\r\nСообщение системы: ")
                        + e.message());
            result = false;
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
        result = false;
    }
    QDir(tmpDir).removeRecursively();
    return result;
}
