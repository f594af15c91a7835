/*
 * Replaces the running program and its plugins with a signed set kept in the file catalogue or the
 * shared folder, and can first fill that store from a downloaded archive. CheckProgramUpdate
 * compares dates and sizes, wraps the store in an UpdateSource, has checkedManifest verify the
 * signed list and replaceProgram do the swap. DownloadUpdateArchive runs the same list check over
 * the unpacked archive, stores the set and then calls CheckProgramUpdate on it. The helpers raise
 * exceptions; the two public entry points turn them into hints and answer false. The key and the
 * version override are function statics shared by the whole process.
 */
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
#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kFailedHeader = QStringLiteral("Не удалось обновить программу");
const QString kUpdated = QStringLiteral("Файл программы обновлен, перезагрузите программу");
// A DateTime counts days, so a minute is 1/1440 of one.
constexpr double kMinute = 1.0 / 1440.0;

QString programPath() { return GetProgramFilePath(); }
QString programName() { return QFileInfo(programPath()).fileName(); }
DateTime fileDate(const QString &path) { return dt::FromQDateTime(QFileInfo(path).lastModified()); }
// A folder of the settings may be written with "\": the file system path uses "/".
QString fsPath(QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Builds a free name beside the program for the old file: vexlager set aside on 5 March 2024 at
// 14:07:09 becomes "vexlager05_03_2024_14_07_09". If that name is taken, "_1", "_2" and so on
// follow the stamp, because QFile::rename refuses an existing target.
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

// Forces a file's contents to disk. A read-only descriptor is enough for fsync and also works for
// a directory, which is how replaceProgram makes its renames durable.
void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Не могу открыть файл ") + path);
    // The result is kept and the descriptor closed before the check, so the throw leaks nothing.
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw EInOutError(QStringLiteral("Не могу записать на диск файл ") + path);
}

// Holds the one copy of the key, starting from the build's PEM. It is returned by reference so
// that SetProgramUpdatePublicKey can overwrite it in place.
QByteArray &updateKey()
{
    static QByteArray key = QByteArrayLiteral(VEX_UPDATE_PUBLIC_KEY_PEM);
    return key;
}

const QString kRefused = QStringLiteral("Обновление программы отклонено: ");

// A file that can't be opened reads as empty, the same as an empty file; checkedManifest treats
// both as not found.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hashes through the device, without loading the whole file at once. toHex gives lower-case
// digits, the form ParseUpdateManifest insists on, so callers can compare the bytes directly.
QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не могу открыть файл ") + path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Where a program copy stands: the file catalogue or the shared folder. Names are the bare file
// names beside the copy ("vexlager", "vexlager.manifest", "libvexlager_web.so").
struct UpdateSource
{
    // These three calls hide where the set lives. The lambdas behind them capture the caller's
    // locals by reference, so a source must not outlive the block that fills it.
    std::function<bool(const QString &name)> Exists;
    std::function<void(const QString &name, const QString &target)> ToFile;
    std::function<QStringList()> Plugins; // the plugin files ("lib*.so") beside the copy
    // Fetches a small file by way of scratch and returns its contents, or empty when the source
    // lacks it. scratch is deleted afterwards because the next call uses the same path and
    // QFile::copy won't overwrite.
    QByteArray Bytes(const QString &name, const QString &scratch) const
    {
        if (!Exists(name))
            return QByteArray();
        ToFile(name, scratch);
        QByteArray out = readFile(scratch);
        QFile::remove(scratch);
        return out;
    }
};

// The signed list that goes with a copy, checked against the key, the program's name, the
// running version and the plugins beside the copy. Refusals raise with the reason.
TUpdateManifest checkedManifest(const UpdateSource &src, const QString &scratch)
{
    const QString name = QFileInfo(programPath()).fileName();
    const QString manifestName = UpdateManifestName(name);
    const QString sigName = UpdateSignatureName(manifestName);
    const QByteArray key = ProgramUpdatePublicKey();
    // Without a key nothing can be verified, so the update is refused before any file is fetched.
    if (key.trimmed().isEmpty())
        throw Exception(kRefused + QStringLiteral("в этой сборке программы не задан ключ для проверки подписи обновлений"));
    const QByteArray text = src.Bytes(manifestName, scratch);
    if (text.isEmpty())
        throw Exception(kRefused + QStringLiteral("не найден список обновления ") + manifestName);
    const QByteArray signature = src.Bytes(sigName, scratch);
    if (signature.isEmpty())
        throw Exception(kRefused + QStringLiteral("не найдена подпись списка обновления ") + sigName);
    QString why;
    // The signature covers the raw bytes, so it is checked before parsing; the parser never sees a
    // list that failed it.
    if (!VerifyDetachedSignature(text, signature, key, &why))
        throw Exception(kRefused + QStringLiteral("подпись списка обновления не прошла проверку (") + why + QLatin1Char(')'));
    TUpdateManifest m;
    if (!ParseUpdateManifest(text, m, &why))
        throw Exception(kRefused + why);
    // One key may sign lists for several programs, so a valid signature alone doesn't show that
    // the list belongs to this one.
    if (m.File != name)
        throw Exception(kRefused + QStringLiteral("список обновления подписан для файла ") + m.File + QStringLiteral(", а не для ")
                        + name);
    // Equal versions are refused too: with 1.4.2 running, a list for 1.4.2 compares as 0 and stops
    // here, while 1.4.10 passes.
    if (CompareProgramVersions(m.Version, ProgramVersion()) <= 0)
        throw Exception(QStringLiteral("Обновление отклонено: версия ") + m.Version + QStringLiteral(" не новее установленной ")
                        + ProgramVersion());
    // The comparison runs both ways: a listed plugin must be present, and a plugin that is present
    // must be listed. One stray lib*.so beside the copy is enough to refuse the whole update.
    QStringList listed;
    for (const auto &[plugin, hash] : std::as_const(m.Plugins)) {
        listed << plugin;
        if (!src.Exists(plugin))
            throw Exception(kRefused + QStringLiteral("не найден модуль ") + plugin + QStringLiteral(" из списка обновления"));
    }
    for (const QString &plugin : src.Plugins())
        if (!listed.contains(plugin))
            throw Exception(kRefused + QStringLiteral("модуль ") + plugin + QStringLiteral(" не указан в подписанном списке обновления"));
    return m;
}

// Writes the new program and its plugins beside the running ones, checks every file against the
// manifest's SHA-256, then swaps them.
void replaceProgram(const UpdateSource &src, const TUpdateManifest &m, DateTime sourceDate)
{
    const QString program = programPath();
    const QString folder = QFileInfo(program).path();
    QStringList written; // the ".new" files
    auto fresh = [&](const QString &name, const QString &target, const QByteArray &sha) {
        // A leftover from an interrupted run has to go first, since QFile::copy refuses an
        // existing target.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EInOutError(QStringLiteral("Не могу удалить файл ") + target);
        // Recorded before the copy starts, so that a half-written file is also removed by the
        // catch block.
        written << target;
        src.ToFile(name, target);
        if (!QFileInfo::exists(target))
            throw EInOutError(QStringLiteral("Не могу записать файл ") + target);
        // The sum is taken from the local copy, the very file that will be renamed into place, so
        // a source that changes during the copy can't slip through.
        if (sha256Of(target) != sha)
            throw Exception(kRefused + QStringLiteral("файл ") + name
                            + QStringLiteral(" отличается от подписанного списка обновления (SHA-256)"));
    };
    try {
        const QString newProgram = program + QStringLiteral(".new");
        fresh(m.File, newProgram, m.Sha256);
        // The fresh copy may lack the execute bit; without the old mode the program might not
        // start after the swap.
        QFile::setPermissions(newProgram, QFile::permissions(program));
        {
            QFile f(newProgram);
            // Giving the new file the copy's date makes the next start find the dates equal and
            // not offer the same copy again. ReadWrite opens the file without truncating it, and
            // setFileTime needs it open.
            if (sourceDate > 0 && f.open(QIODevice::ReadWrite))
                f.setFileTime(dt::ToQDateTime(sourceDate), QFileDevice::FileModificationTime);
        }
        for (const auto &[plugin, hash] : std::as_const(m.Plugins))
            fresh(plugin, folder + QLatin1Char('/') + plugin + QStringLiteral(".new"), hash);
        // Contents must reach the disk before the renames; otherwise a power cut could leave the
        // program's name on a file whose data was never written.
        for (const QString &f : std::as_const(written))
            syncFile(f);
        const QString aside = setAsideName(program);
        // Renaming a running executable is allowed here: the process keeps using the same file
        // under its new name.
        if (!QFile::rename(program, aside))
            throw EInOutError(QStringLiteral("Не могу переименовать файл программы ") + program);
        if (!QFile::rename(newProgram, program)) {
            // The program's name is free at this point, so the old file can go straight back.
            // newProgram is still in written and is removed by the catch block.
            QFile::rename(aside, program);
            throw EInOutError(QStringLiteral("Не могу записать новый файл программы ") + program);
        }
        // The file now bears the program's name and no ".new" file is left to clean up.
        written.removeAll(newProgram);
        // The plugins go with the program they were built for.
        for (const auto &[plugin, hash] : std::as_const(m.Plugins)) {
            const QString target = folder + QLatin1Char('/') + plugin;
            // The POSIX rename replaces an existing plugin in one step, whereas QFile::rename
            // would fail on it. A process that has the old plugin loaded keeps the old file's
            // contents.
            if (::rename(QFile::encodeName(target + QStringLiteral(".new")).constData(), QFile::encodeName(target).constData()) != 0)
                throw EInOutError(QStringLiteral("Не могу записать новый модуль программы ") + target);
            written.removeAll(target + QStringLiteral(".new"));
        }
        // The renames are changes to the directory, so it needs its own fsync to make them last
        // through a power cut.
        syncFile(folder);
    } catch (...) {
        // Files already renamed were taken off the list, so only unused ".new" files are deleted
        // here.
        for (const QString &f : std::as_const(written))
            QFile::remove(f);
        throw;
    }
}

// With Ask false no dialog appears and the answer is yes; otherwise only a result of 1 from
// GetConfirm counts as consent.
bool confirmed(bool Ask, const QString &text) { return !Ask || GetConfirm(text) == 1; }

} // namespace

// Catalogue names use a backslash, so this is a prefix for catalogue names and not a file system
// path.
QString ProgramUpdateDBFolder() { return QStringLiteral("exe\\"); }

QByteArray ProgramUpdatePublicKey() { return updateKey(); }

void SetProgramUpdatePublicKey(const QByteArray &Pem) { updateKey() = Pem; }

// Applied to the manifest's name, not the program's: vexlager gives "vexlager.manifest" and then
// "vexlager.manifest.sig".
QString UpdateSignatureName(const QString &CopyName) { return CopyName + QStringLiteral(".sig"); }

QString UpdateManifestName(const QString &CopyName) { return CopyName + QStringLiteral(".manifest"); }

namespace {
// An empty value means no override, so passing an empty string to SetProgramVersion brings the
// build's version back.
QString &versionOverride()
{
    static QString v;
    return v;
}
} // namespace

QString ProgramVersion() { return versionOverride().isEmpty() ? QStringLiteral(VEX_FILE_VERSION) : versionOverride(); }

void SetProgramVersion(const QString &Version) { versionOverride() = Version; }

int CompareProgramVersions(const QString &A, const QString &B)
{
    const QStringList a = A.trimmed().split(QLatin1Char('.')), b = B.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i, QStringLiteral("0")).toLongLong(), y = b.value(i, QStringLiteral("0")).toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Writes the text that gets signed, one key=value per line. Sums are lowered because the parser
// accepts only lower-case hex. Nothing is validated here, so a bad name or version shows up only
// when the text is parsed.
QByteArray MakeUpdateManifest(const TUpdateManifest &M)
{
    QByteArray out = "file=" + M.File.toUtf8() + "\nversion=" + M.Version.toUtf8() + "\nsha256=" + M.Sha256.toLower() + '\n';
    for (const auto &[plugin, hash] : M.Plugins)
        out += "plugin=" + plugin.toUtf8() + ' ' + hash.toLower() + '\n';
    return out;
}

// M is reset at the start and filled line by line, so after a false answer it may hold part of the
// list and must not be used. A repeated "file", "version" or "sha256" line overrides the earlier
// one, while "plugin" lines add up.
bool ParseUpdateManifest(const QByteArray &Text, TUpdateManifest &M, QString *Why)
{
    M = TUpdateManifest();
    // A sum is 64 hex digits, the 32 bytes of SHA-256. plainName has no slash or backslash, so a
    // name appended to a folder can't lead out of it.
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$")), hash(QStringLiteral("^[0-9a-f]{64}$")),
        plainName(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    // Returns false in every case, so a caller can report and leave in one statement; Why may be
    // null.
    auto fail = [&](const QString &why) {
        if (Why)
            *Why = QStringLiteral("список обновления испорчен: ") + why;
        return false;
    };
    for (const QByteArray &raw : Text.split('\n')) {
        // Trimming also drops the carriage return of a list saved with CRLF line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        // Only the first "=" separates; any later one stays in the value.
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("file"))
            M.File = value;
        else if (key == QLatin1String("version"))
            M.Version = value;
        else if (key == QLatin1String("sha256"))
            M.Sha256 = value.toLatin1();
        else if (key == QLatin1String("plugin")) {
            const QString name = value.section(QLatin1Char(' '), 0, 0), sum = value.section(QLatin1Char(' '), 1).trimmed();
            // A leading dot is refused separately because plainName allows dots, and would let
            // ".." through.
            if (!plainName.match(name).hasMatch() || name.startsWith(QLatin1Char('.')) || !hash.match(sum).hasMatch())
                return fail(QStringLiteral("строка ") + line);
            M.Plugins.append({name, sum.toLatin1()});
        } else
            return fail(QStringLiteral("строка ") + line);
    }
    // A list without a "file" line leaves the name empty, which fails the pattern. The version and
    // the sum are caught the same way below, so all three lines are required.
    if (!plainName.match(M.File).hasMatch() || M.File.startsWith(QLatin1Char('.')))
        return fail(QStringLiteral("имя файла"));
    if (!version.match(M.Version).hasMatch())
        return fail(QStringLiteral("версия"));
    if (!hash.match(QString::fromLatin1(M.Sha256)).hasMatch())
        return fail(QStringLiteral("SHA-256"));
    return true;
}

QString ProgramUpdateSharedFolder()
{
    const QString shared = GetAppIniFile()->SharedDir().trimmed();
    // An unset folder must stay empty: CheckProgramUpdate skips the shared folder on an empty
    // string, while a bare "exe/" would point into the current directory.
    return shared.isEmpty() ? QString() : NormalizeDirName(fsPath(shared)) + QStringLiteral("exe/");
}

QString UpdateArchiveName() { return QFileInfo(programPath()).completeBaseName() + QStringLiteral(".7z"); }

// The catalogue has priority: if it holds a copy, the shared folder isn't looked at, even when
// that copy turns out not to be wanted. The cheap date and size test comes first, then the signed
// list, then the question, then the swap.
bool CheckProgramUpdate(IDBFilesInterface *DBFiles, const QString &DBFolder, const QString &SharedFolder, bool Ask,
                        bool CompareSize)
{
    try {
        const QString program = programPath();
        const QString scratch = program + QStringLiteral(".part");
        const DateTime curDate = fileDate(program);
        const qint64 curSize = QFileInfo(program).size();
        const QString dbName = DBFolder + programName();
        // DBFiles may be null, which leaves only the shared folder.
        if (DBFiles && DBFiles->DBFileExists(dbName)) {
            const DateTime copyDate = DBFiles->DBFileDT(dbName);
            const qint64 copySize = DBFiles->DBFileSize(dbName);
            bool wanted = false;
            if (copyDate > curDate)
                wanted = true;
            else if (CompareSize && copySize != curSize)
                wanted = true;
            if (!wanted)
                return false;
            UpdateSource src;
            src.Exists = [&](const QString &name) { return DBFiles->DBFileExists(DBFolder + name); };
            src.ToFile = [&](const QString &name, const QString &target) { DBFiles->DBFileToFile(DBFolder + name, target); };
            src.Plugins = [&] {
                QStringList out;
                for (const TDBFileInfoREC &r : DBFiles->DbFileList(DBFolder + QStringLiteral("lib*.so")))
                    out << QString(r.Filename).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
                return out;
            };
            // Checked before the question, so the user is never asked about a copy that would then
            // be refused.
            const TUpdateManifest m = checkedManifest(src, scratch);
            if (copyDate > curDate)
                wanted = confirmed(Ask, QStringLiteral("В файловом каталоге базы данных обнаружена версия программы с более свежей датой:\r")
                                            + DateTimeToStr(copyDate) + QStringLiteral(", текущая: ") + DateTimeToStr(curDate)
                                            + QStringLiteral(",\r обновить модуль?"));
            else
                wanted = confirmed(Ask, QStringLiteral("В файловом каталоге базы данных обнаружена отличающаяся по размеру файла версия программы:\r")
                                            + QString::number(copySize) + QStringLiteral(" байт, текущая: ") + QString::number(curSize)
                                            + QStringLiteral(" байт,\r обновить модуль?"));
            if (!wanted)
                return false;
            replaceProgram(src, m, copyDate);
            zvMessage(kUpdated, QStringLiteral("!"));
            return true;
        }
        if (SharedFolder.isEmpty())
            return false;
        const QString folder = fsPath(SharedFolder);
        const QString shared = folder + programName();
        // When the program itself runs from the shared folder, the copy and the running file are
        // one and there is nothing to update from. Case is ignored in this comparison.
        if (QFileInfo(shared).absoluteFilePath().toLower() == QFileInfo(program).absoluteFilePath().toLower()
            || !QFileInfo::exists(shared))
            return false;
        const DateTime copyDate = fileDate(shared);
        const qint64 copySize = QFileInfo(shared).size();
        if (!(copyDate > curDate) && !(CompareSize && copySize != curSize))
            return false;
        UpdateSource src;
        // Only plain files of the folder: a link may point anywhere.
        src.Exists = [&](const QString &name) {
            // isFile follows a link to its target, so the link itself has to be tested for
            // separately.
            const QFileInfo fi(folder + name);
            return fi.exists() && fi.isFile() && !fi.isSymLink();
        };
        src.ToFile = [&](const QString &name, const QString &target) {
            // Exists is asked again at copy time, so a file replaced by a link since the list was
            // checked is normally refused here.
            if (!src.Exists(name) || !QFile::copy(folder + name, target))
                throw EInOutError(QStringLiteral("Не могу скопировать файл ") + folder + name + QStringLiteral(" в ") + target);
        };
        // QDir::System adds broken links and special files to the listing. checkedManifest then
        // refuses them either as unlisted or, if listed, because Exists rejects them.
        src.Plugins = [&] { return QDir(folder).entryList({QStringLiteral("lib*.so")}, QDir::Files | QDir::System); };
        const TUpdateManifest m = checkedManifest(src, scratch);
        bool wanted = false;
        if (copyDate > curDate)
            wanted = confirmed(Ask, QStringLiteral("В каталоге ") + SharedFolder + QStringLiteral(" обнаружена версия программы с более свежей датой:")
                                        + QStringLiteral("\r") + DateTimeToStr(copyDate) + QStringLiteral(", текущая: ")
                                        + DateTimeToStr(curDate) + QStringLiteral(",\r обновить модуль?"));
        else
            wanted = confirmed(Ask, QStringLiteral("В каталоге ") + SharedFolder
                                        + QStringLiteral(" обнаружена отличающаяся по размеру файла версия программы:\r")
                                        + QString::number(copySize) + QStringLiteral(" байт, текущая: ") + QString::number(curSize)
                                        + QStringLiteral(" байт,\r обновить модуль?"));
        if (!wanted)
            return false;
        replaceProgram(src, m, copyDate);
        zvMessage(kUpdated, QStringLiteral("!"));
        return true;
    } catch (const Exception &e) {
        // Errors end as a hint and a false answer, so a failed update doesn't keep the program
        // from starting.
        CreateHintE(e.message(), kFailedHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), kFailedHeader);
    }
    return false;
}

// Fetches the archive, unpacks the wanted files into a temporary folder, verifies them there and
// only then touches the store. The final replacement is left to CheckProgramUpdate, whose answer
// is returned.
bool DownloadUpdateArchive(const QString &URL, IDBFilesInterface *DBFiles, const QString &DBFolder, const QString &SharedFolder,
                           const QString &CAFile)
{
    if (!URL.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        CreateHintE(kRefused + QStringLiteral("обновление загружается только по защищенному протоколу (https): ") + URL);
        return false;
    }
    // The archive, the unpacked files and the scratch file all live here; the folder is removed in
    // one go at the end, also after a caught Exception.
    const QString tmpDir = CreateUniqueDir(GetTempDir());
    const QString archiveName = UpdateArchiveName();
    const QString localArchive = tmpDir + QLatin1Char('/') + archiveName;
    const QString name = programName();
    const QString dbName = DBFolder + name;
    const QString shared = fsPath(SharedFolder) + name;
    // The server's archive name is expected in lower case, while the local file keeps the
    // program's own spelling.
    const QString url = URL + archiveName.toLower();
    bool result = false;
    try {
        DateTime current = 0;
        if (DBFiles) {
            // The archive is measured against the stored copy, or against the running program when
            // nothing is stored yet.
            current = DBFiles->DBFileExists(dbName) ? DBFiles->DBFileDT(dbName) : fileDate(programPath());
        } else {
            QDir().mkpath(fsPath(SharedFolder));
            // An empty file left in the shared folder would otherwise lend its date to the
            // comparison and could hide a real update.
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
            // An archive must be about two minutes newer to count: against a copy of 12:00:00, one
            // of 12:01:30 is ignored and one of 12:05:00 is offered.
            if (remote <= current || remote - current < 2 * kMinute) {
                CreateHintI(QStringLiteral("Обновление не требуется"));
            } else if (GetConfirm(QStringLiteral("Обнаружен архив с обновлением от ")
                                  + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), remote) + QStringLiteral("\rТекущая версия от ")
                                  + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), current)
                                  + QStringLiteral("\rСкачать и обновить?")) == 1
                       && downloader.GetFile()) {
                // The program file, its signed list and its plugins are taken out of the archive
                // in memory; nothing of it is run.
                const QString manifestName = UpdateManifestName(name);
                const QString sigName = UpdateSignatureName(manifestName);
                const QString unpackDir = tmpDir + QStringLiteral("/unpacked/");
                QDir().mkpath(unpackDir);
                QStringList taken;
                TArchiveReader reader;
                if (!reader.OpenFile(localArchive))
                    throw Exception(reader.ErrorString());
                // Next answers 0 at the end of the archive and a negative number on an error.
                for (int r; (r = reader.Next()) != 0;) {
                    if (r < 0)
                        throw Exception(reader.ErrorString());
                    // Folders inside the archive are dropped, so "bin/libvexlager_web.so" lands as
                    // "libvexlager_web.so" and no entry can write outside unpackDir.
                    const QString itemName = QFileInfo(reader.Name()).fileName();
                    const bool wantedItem = itemName == name || itemName == manifestName || itemName == sigName
                                            || (itemName.startsWith(QLatin1String("lib")) && itemName.endsWith(QLatin1String(".so")));
                    // If two entries share a bare name, the first is kept and later ones are
                    // skipped.
                    if (!reader.IsFile() || !wantedItem || taken.contains(itemName)) {
                        reader.Skip();
                        continue;
                    }
                    QByteArray into;
                    char buf[65536];
                    for (qint64 n; (n = reader.Read(buf, sizeof buf)) != 0;) {
                        if (n < 0)
                            throw Exception(reader.ErrorString());
                        into.append(buf, int(n));
                    }
                    QFile out(unpackDir + itemName);
                    // A short write counts as a failure, so a full disk is reported here.
                    if (!out.open(QIODevice::WriteOnly) || out.write(into) != into.size())
                        throw EInOutError(QStringLiteral("Не могу записать файл ") + out.fileName());
                    taken << itemName;
                }
                if (!taken.contains(name))
                    throw Exception(QStringLiteral("Не найден распакованный из архива исполняемый модуль, обратитесь в техподдержку"));
                // The set is stored only when its signed list holds for it.
                UpdateSource unpacked;
                unpacked.Exists = [&](const QString &n) { return taken.contains(n); };
                // The copy's result isn't looked at: if it fails, Bytes returns empty and
                // checkedManifest refuses the set.
                unpacked.ToFile = [&](const QString &n, const QString &target) { QFile::copy(unpackDir + n, target); };
                unpacked.Plugins = [&] { return taken.filter(QRegularExpression(QStringLiteral("^lib.*\\.so$"))); };
                const TUpdateManifest m = checkedManifest(unpacked, tmpDir + QStringLiteral("/scratch"));
                // checkedManifest doesn't hash files, so the program and its plugins are compared
                // with their sums here, before anything in the store is changed.
                if (sha256Of(unpackDir + name) != m.Sha256)
                    throw Exception(kRefused + QStringLiteral("файл ") + name
                                    + QStringLiteral(" отличается от подписанного списка обновления (SHA-256)"));
                for (const auto &[plugin, sum] : std::as_const(m.Plugins))
                    if (sha256Of(unpackDir + plugin) != sum)
                        throw Exception(kRefused + QStringLiteral("файл ") + plugin
                                        + QStringLiteral(" отличается от подписанного списка обновления (SHA-256)"));
                // The set is stored in this order, for example vexlager.manifest.sig,
                // vexlager.manifest, libvexlager_web.so, vexlager.
                QStringList set{sigName, manifestName};
                for (const auto &[plugin, sum] : std::as_const(m.Plugins))
                    set << plugin;
                set << name; // the program last: its date starts the update
                if (DBFiles) {
                    // Plugins of an earlier set that the new list does not name go.
                    for (const TDBFileInfoREC &r : DBFiles->DbFileList(DBFolder + QStringLiteral("lib*.so"))) {
                        const QString n = QString(r.Filename).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
                        // A plugin left from an earlier set would be missing from the new list,
                        // and checkedManifest would then refuse the stored copy on each check.
                        if (!set.contains(n))
                            DBFiles->DBFileDelete(DBFolder + n);
                    }
                    for (const QString &f : std::as_const(set))
                        DBFiles->DBFileFromFile(DBFolder + f, unpackDir + f, ptZLib);
                } else {
                    const QString folder = fsPath(SharedFolder);
                    for (const QString &old : QDir(folder).entryList({QStringLiteral("lib*.so")}, QDir::Files | QDir::System))
                        if (!set.contains(old))
                            QFile::remove(folder + old);
                    for (const QString &f : std::as_const(set)) {
                        // exists answers false for a broken link, so links are tested for as well;
                        // either would make QFile::copy fail.
                        if (QFileInfo::exists(folder + f) || QFileInfo(folder + f).isSymLink())
                            QFile::remove(folder + f);
                        if (!QFile::copy(unpackDir + f, folder + f))
                            throw Exception(QStringLiteral("Не могу скопировать файл в каталог архива"));
                    }
                }
                // The user has already agreed, so no second question is asked. Size is compared
                // too, so a stored copy whose date isn't newer can still be taken. The list is
                // verified again, this time as read from the store.
                result = CheckProgramUpdate(DBFiles, DBFolder, SharedFolder, false, true);
            }
        } catch (const Exception &e) {
            // Errors from the download to the final check end here with advice to retry; the outer
            // handler takes those raised while the dates and the folder were being prepared.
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
