/*
 * Lists, measures, picks, deletes and names files and folders with Qt and POSIX calls. Folder
 * contents are read through listDir, so listing, search and deletion share its name order and its
 * view of links, and names are tested by matchesOneMask on top of wildMatch. Unique names come
 * from a UniqueNames generator, except in GetUniqueFileName, which counts by itself: the Get
 * functions ask until a name is free, while the Create functions also claim it on disk.
 */
#include "zvFiles.h"

#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "Formatting.h"

#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QChar Slash = QLatin1Char('/');

struct DirEntry
{
    QString name;
    bool isDir = false;     // a folder, a link to one included
    bool isRealDir = false; // a folder itself, not a link
};

// The entries of a folder in name order, "." and ".." left out; an unreadable folder throws.
std::vector<DirEntry> listDir(const QString &dir)
{
    QDir d(dir);
    // A folder that does not exist counts as empty, so the callers simply find nothing in it.
    if (!d.exists())
        return {};
    std::vector<DirEntry> out;
    const QFileInfoList infos = d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : infos)
        out.push_back({fi.fileName(), fi.isDir(), fi.isDir() && !fi.isSymLink()});
    // This compares character codes, so the order is case sensitive and does not depend on the
    // locale: "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return out;
}

QStringList splitList(const QString &s, bool emptyMeansAll)
{
    QStringList items = s.split(QLatin1Char(';'));
    // An empty item then stands for every name: "*.txt;" becomes "*.txt" and "*".
    if (emptyMeansAll)
        for (QString &i : items)
            if (i.isEmpty())
                i = QStringLiteral("*");
    return items;
}

// Time as 100-ns intervals since 1601 (Windows file times).
qint64 fileTime(qint64 sec, qint64 nsec)
{
    // A zero stamp stays 0 and does not turn into the file time of 1970.
    if (sec == 0 && nsec == 0)
        return 0;
    // The sum moves the start from 1970 to 1601 before scaling: sec = 1, nsec = 0 gives
    // 11644473601 * 10000000 = 116444736010000000.
    return (sec + Q_INT64_C(11644473600)) * 10000000 + nsec / 100;
}

// "<last access><creation>" as file times; an unknown creation time is 0.
QString accessAndCreation(const QString &path)
{
    struct statx sx;
    // With flags 0 a symbolic link is followed, so the times are those of its target. A failed
    // call gives two zeros.
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_ATIME | STATX_BTIME, &sx) != 0)
        return QStringLiteral("00");
    qint64 a = fileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // Not every file system keeps a creation time; stx_mask tells whether the kernel filled it in.
    qint64 b = (sx.stx_mask & STATX_BTIME) ? fileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : 0;
    return QString::number(a) + QString::number(b);
}

// Plain wildcard match: "*" any run, "?" any one character.
bool wildMatch(const QString &name, const QString &mask, Qt::CaseSensitivity cs)
{
    // One restart point is enough for any number of stars: starM is the last "*" met and starN the
    // place in the name where its run ends. On a mismatch the run grows by one character and
    // matching resumes after the star. For "abcbd" against "a*bd" the run starts empty, "b" fits
    // but "d" fails on "c", and the run grows to "bc", after which "bd" fits.
    int n = 0, m = 0, starM = -1, starN = 0;
    auto same = [cs](QChar a, QChar b) { return cs == Qt::CaseSensitive ? a == b : a.toCaseFolded() == b.toCaseFolded(); };
    while (n < name.length()) {
        // The mask's "*" is kept out of the literal comparison; otherwise a "*" inside the name
        // would use it up as an ordinary character.
        if (m < mask.length() && (mask[m] == QLatin1Char('?') || (mask[m] != QLatin1Char('*') && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.length() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else
            return false;
    }
    // The name is used up here. Stars left in the mask match an empty run, anything else is a
    // mismatch: "ab" fits "ab*" but not "ab?".
    while (m < mask.length() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.length();
}

bool matchesOneMask(const QString &name, const QString &mask, Qt::CaseSensitivity cs)
{
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    if (wildMatch(name, mask, cs))
        return true;
    // The second try lets "readme" fit "*." and "readme.*", as "readme." does.
    return !name.contains(QLatin1Char('.')) && wildMatch(name + QLatin1Char('.'), mask, cs);
}

QString timeStampName() { return FormatDateTime(QStringLiteral("yyyy.mm.dd.hh.nn.ss.zzz"), dt::Now()); }

// The folder of unique names: trimmed, "" or "?" the given default, with a trailing "/".
QString uniqueBaseDir(const QString &directory, const QString &defaultDir)
{
    QString d = directory.trimmed();
    if (d.isEmpty() || d == QLatin1String("?"))
        d = defaultDir;
    return NormalizeDirName(d);
}

// The candidate names of GetUniqueFileName1 / GetUniqueDirName, one per call.
class UniqueNames
{
public:
    UniqueNames(const QString &directory, const QString &predicate, NameType type)
        : FDir(uniqueBaseDir(directory, GetTempDir())), FPredicate(predicate.trimmed().remove(QLatin1Char('*'))), FType(type) {}
    QString next()
    {
        QString part;
        switch (FType) {
        case ntRandomNumber: {
            // A new generator is seeded from the clock on each call; the remainder keeps the
            // number within 0 to 2147483646.
            std::mt19937 gen(unsigned(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
            part = QString::number(gen() % 2147483647u);
            break;
        }
        // The count lives in the object, so a caller that finds a name taken just asks again and
        // gets 1, 2, 3 and so on.
        case ntNumber: part = QString::number(++FNumber); break;
        // The same clock reading gives the same name, so a caller's loop goes round until the
        // stamp changes.
        case ntSysDateTime: part = timeStampName(); break;
        case ntGUID: part = QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); break;
        }
        return FDir + FPredicate + part;
    }
    const QString &dir() const { return FDir; }

private:
    QString FDir, FPredicate;
    NameType FType;
    int FNumber = 0;
};

QString withExt(const QString &ext)
{
    // The dot is optional for callers: "txt" and ".txt" both give ".txt". An empty extension stays
    // empty, so no lone dot is added to the name.
    if (ext.isEmpty() || ext.startsWith(QLatin1Char('.')))
        return ext;
    return QLatin1Char('.') + ext;
}

bool pathExists(const QString &p)
{
    struct stat st;
    // lstat looks at the entry itself, so for a path without a trailing "/" a link whose target is
    // gone still counts as taken.
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}
} // namespace

QString GetTempDir() { return NormalizeDirName(QDir::tempPath()); }

QString NormalizeDirName(const QString &dir)
{
    QString d = dir.trimmed();
    if (!d.isEmpty() && !d.endsWith(Slash))
        d += Slash;
    return d;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(Slash) ? path : path + Slash;
}

QString ExcludeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(Slash) ? path.chopped(1) : path;
}

QString ExtractFileNameWithoutExt(const QString &fileName, bool withPath)
{
    int slash = fileName.lastIndexOf(Slash);
    int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot counts only behind the last "/": "a.b/c" has no extension to cut, "a.b/c.txt" loses
    // ".txt". With neither sign both positions are -1 and the name stays whole.
    QString s = dot > slash ? fileName.left(dot) : fileName;
    return withPath ? s : s.mid(slash + 1);
}

qint64 GetFileSize(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return -1;
    // stat follows links, so a link to a file reports the size of the file it points to. A folder
    // counts as 0.
    return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

qint64 GetDirSize(const QString &directories, const QString &mask, const QString &exclusionMask, bool recurse)
{
    StringList files;
    // Full paths with extensions and without time stamps are requested, because each entry goes to
    // GetFileSize as it is.
    GetFileList1(directories, &files, mask, true, recurse, false, true, exclusionMask);
    qint64 total = 0;
    for (int i = 0; i < files.Count(); ++i)
        total += GetFileSize(files[i]);
    return total;
}

void GetFileList(const QString &directories, StringList *list, const QString &mask, bool returnFullPath, bool subDirs,
                 bool showAccessTime, bool withExt)
{
    if (!list)
        throw Exception(QStringLiteral("параметр List не проинициализирован или не указан в GetFileList"));
    GetFileList1(directories, list, mask, returnFullPath, subDirs, showAccessTime, withExt);
}

void GetFileList1(const QString &directories, StringList *list, const QString &mask, bool returnFullPath, bool subDirs,
                  bool showAccessTime, bool withExt, const QString &exclusionMask)
{
    if (!list)
        throw Exception(QStringLiteral("параметр List не проинициализирован или не указан в GetFileList"));
    list->Clear();
    const QStringList masks = splitList(mask.isEmpty() ? QStringLiteral("*") : mask, true);
    for (const QString &dirItem : directories.split(QLatin1Char(';'))) {
        // An empty item must not reach QDir, where an empty path stands for the current folder.
        if (dirItem.trimmed().isEmpty())
            continue;
        const QString d = NormalizeDirName(dirItem);
        const QString prefix = returnFullPath ? d : QString();
        const std::vector<DirEntry> entries = listDir(d);
        if (subDirs)
            for (const DirEntry &e : entries) {
                // Links to folders are not entered, so a link that points back up the tree cannot
                // make the recursion endless.
                if (!e.isRealDir)
                    continue;
                StringList sub;
                // The inner call returns names relative to the sub-folder and each level puts its
                // own part in front. With full paths and extensions, for "d/a/b/f.txt" the call
                // for b gives "f.txt", the call for a gives "b/f.txt", and the outer one adds
                // "d/a/" to that.
                GetFileList1(d + e.name, &sub, mask, false, true, showAccessTime, true, exclusionMask);
                for (int i = 0; i < sub.Count(); ++i)
                    list->Add(prefix + e.name + Slash + (withExt ? sub[i] : ExtractFileNameWithoutExt(sub[i])));
            }
        // Masks form the outer loop, so the entries are grouped by mask in the given order, and a
        // file that fits two masks is added for each of them.
        for (const QString &m : masks)
            for (const DirEntry &e : entries) {
                // isDir is also set for a link to a folder, so such a link is neither entered
                // above nor listed as a file.
                if (e.isDir || !matchesOneMask(e.name, m, Qt::CaseInsensitive))
                    continue;
                if (!exclusionMask.isEmpty() && MatchesMasks(e.name, exclusionMask, false))
                    continue;
                QString entry = prefix + (withExt ? e.name : ExtractFileNameWithoutExt(e.name));
                if (showAccessTime)
                    entry += QLatin1Char('?') + accessAndCreation(d + e.name);
                list->Add(entry);
            }
    }
}

void GetDirList(const QString &directory, StringList *list, const QString &mask, bool returnFullPath, int subDirsLevel,
                bool showAccessTime, const QString &exclusionMask)
{
    if (!list)
        throw Exception(QStringLiteral("параметр List не проинициализирован или не указан в GetDirList"));
    list->Clear();
    const QString d = NormalizeDirName(directory);
    const QString prefix = returnFullPath ? d : QString();
    const std::vector<DirEntry> entries = listDir(d);
    auto excluded = [&](const QString &name) {
        // MatchesMaskList is case sensitive, hence both sides in upper case. It is also the plain
        // match: here "*.*" excludes only names that contain a dot, unlike in GetFileList1.
        return !exclusionMask.isEmpty() && MatchesMaskList(exclusionMask.toUpper(), name.toUpper(), 1);
    };
    // The level is the number of steps still allowed downwards: 0 lists only the direct
    // sub-folders, 1 also the folders inside them.
    if (subDirsLevel > 0)
        for (const DirEntry &e : entries) {
            // Exclusion cuts off the whole branch, whereas a folder that merely fails the mask is
            // still searched.
            if (!e.isRealDir || excluded(e.name))
                continue;
            StringList sub;
            GetDirList(d + e.name, &sub, mask, false, subDirsLevel - 1, showAccessTime, exclusionMask);
            for (int i = 0; i < sub.Count(); ++i)
                list->Add(prefix + e.name + Slash + sub[i]);
        }
    for (const QString &m : splitList(mask.isEmpty() ? QStringLiteral("*") : mask, true))
        for (const DirEntry &e : entries) {
            // Unlike the descent above, this takes links to folders too: they are listed but not
            // entered.
            if (!e.isDir || excluded(e.name) || !matchesOneMask(e.name, m, Qt::CaseInsensitive))
                continue;
            QString entry = prefix + e.name;
            if (showAccessTime)
                entry += QLatin1Char('=') + accessAndCreation(d + e.name);
            list->Add(entry);
        }
}

bool FindFileByMasks(const QString &directory, int mode, const QString &masks, bool recurse, bool withPath,
                     OneFileRec &result)
{
    result = OneFileRec();
    bool have = false;
    // Keeps the best candidate so far. The comparisons are strict, so of two equal ones the first
    // offered stays, and an unknown mode keeps the very first. Names are compared without their
    // folders.
    auto offer = [&](const OneFileRec &c) {
        bool take = !have;
        if (have) {
            QString cn = QFileInfo(c.Filename).fileName(), rn = QFileInfo(result.Filename).fileName();
            switch (mode) {
            case 0: take = c.FileDT < result.FileDT; break;
            case 1: take = c.FileDT > result.FileDT; break;
            case 2: take = cn < rn; break;
            case 3: take = cn > rn; break;
            default: break;
            }
        }
        if (take) {
            result = c;
            have = true;
        }
    };
    const QString d = NormalizeDirName(directory);
    const std::vector<DirEntry> entries = listDir(d);
    if (recurse)
        for (const DirEntry &e : entries) {
            OneFileRec sub;
            // The inner search must return the full path whatever the caller asked for; the path
            // is cut off only once, at the end of the outer call.
            if (e.isRealDir && FindFileByMasks(d + e.name, mode, masks, true, true, sub))
                offer(sub);
        }
    for (const QString &m : splitList(masks.isEmpty() ? QStringLiteral("*") : masks, true))
        for (const DirEntry &e : entries)
            if (!e.isDir && matchesOneMask(e.name, m, Qt::CaseInsensitive))
                offer({d + e.name, dt::FromQDateTime(QFileInfo(d + e.name).lastModified())});
    if (have && !withPath)
        result.Filename = QFileInfo(result.Filename).fileName();
    return have;
}

bool DeleteFilesByMask(const QString &fileMask, bool stopOnError)
{
    int slash = fileMask.lastIndexOf(Slash);
    // A mask without a folder part works in the current folder.
    const QString dir = slash >= 0 ? fileMask.left(slash + 1) : QStringLiteral("./");
    const QString mask = fileMask.mid(slash + 1);
    bool any = false, result = false;
    for (const DirEntry &e : listDir(dir)) {
        // Names that start with a dot are passed over even for the mask "*". A link to a folder is
        // not a real folder, so it can be deleted like a file.
        if (e.name.startsWith(QLatin1Char('.')) || e.isRealDir || !matchesOneMask(e.name, mask, Qt::CaseInsensitive))
            continue;
        any = true;
        // unlink removes a symbolic link itself and never touches what it points to
        result = ::unlink(QFile::encodeName(dir + e.name).constData()) == 0;
        if (!result && stopOnError)
            return false;
    }
    return any && result;
}

bool CanExclusiveOpen(const QString &fileName)
{
    int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the call return at once. A lock held through another open of the file, shared
    // or exclusive, makes it fail. Closing the descriptor drops the lock again, so the answer
    // describes only this moment.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

namespace {
bool allowedNameChar(QChar c, bool withPath)
{
    static const QString allowed = QStringLiteral(" .$%-_@~`!(){}^#&+,;=[]'");
    // Letters and digits of all scripts pass, Cyrillic included.
    if (c.isLetterOrNumber() || allowed.contains(c))
        return true;
    return withPath && (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == Slash);
}
} // namespace

QString CorrectFilename(const QString &fileName, bool withPath)
{
    QString s = fileName;
    // The length check keeps a single quote character from being taken as both ends of a pair.
    // With quotes around it, "a:b" first loses them and then, without withPath, becomes a_b.
    if (s.length() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) && s.back() == s.front())
        s = s.mid(1, s.length() - 2);
    for (QChar &c : s)
        if (!allowedNameChar(c, withPath))
            c = QLatin1Char('_');
    return s;
}

bool MatchesMasks(const QString &fileName, const QString &masks, bool caseSensitive)
{
    // A blank list matches every name, but empty items within a list are skipped, so ";" alone
    // matches nothing.
    if (masks.trimmed().isEmpty())
        return true;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &m : masks.split(QLatin1Char(';')))
        if (!m.isEmpty() && matchesOneMask(fileName, m, cs))
            return true;
    return false;
}

bool MatchesMaskList(const QString &masks, const QString &name, int index)
{
    if (masks.isEmpty() || masks == QLatin1String("*"))
        return true;
    // An index below 1 is treated as 1. With index 3 the name "abcd" is tested as "cd".
    const QString part = name.mid(qMax(index, 1) - 1);
    for (const QString &m : masks.split(QLatin1Char(';')))
        if (!m.isEmpty() && wildMatch(part, m, Qt::CaseSensitive))
            return true;
    return false;
}

QString GetUniqueDirName(const QString &directory, const QString &predicate, NameType nameType)
{
    UniqueNames names(directory, predicate, nameType);
    QString c;
    // Only looks for a free name and creates nothing; CreateUniqueDir is the one that also takes
    // it.
    do
        c = names.next() + Slash;
    while (pathExists(c));
    return c;
}

QString CreateUniqueDir(const QString &directory, const QString &predicate, NameType nameType)
{
    UniqueNames names(directory, predicate, nameType);
    // The base folder has to exist first, because mkdir below creates a single level.
    if (!QDir().mkpath(names.dir()))
        throw EInOutError(QStringLiteral("Не удалось создать каталог %1").arg(names.dir()));
    for (;;) {
        QString c = names.next() + Slash;
        // mkdir tests and claims the name in one step, so two programs cannot both get the same
        // folder.
        if (::mkdir(QFile::encodeName(c).constData(), 0777) == 0)
            return c;
        // Only a taken name is worth another try. Any other error, such as missing rights, would
        // come back on each round and never end the loop.
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("Не удалось создать каталог %1: %2").arg(c, QString::fromLocal8Bit(strerror(errno))));
    }
}

QString GetUniqueFileName1(const QString &directory, const QString &predicate, const QString &ext, NameType nameType)
{
    UniqueNames names(directory, predicate, nameType);
    QString c;
    do
        c = names.next() + withExt(ext);
    while (pathExists(c));
    return c;
}

QString CreateUniqueFile(const QString &directory, const QString &predicate, const QString &ext, NameType nameType)
{
    UniqueNames names(directory, predicate, nameType);
    for (;;) {
        QString c = names.next() + withExt(ext);
        // O_CREAT with O_EXCL fails if the name exists, a symbolic link included, so success means
        // that this call made the file. The base folder is not created here: if it is missing, the
        // call throws.
        int fd = ::open(QFile::encodeName(c).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // The descriptor is already closed; the caller gets the name of an empty file and
            // opens it anew.
            return c;
        }
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("Не удалось создать файл %1: %2").arg(c, QString::fromLocal8Bit(strerror(errno))));
    }
}

QString GetUniqueFileName(const QString &directory, const QString &fileName, bool useCurrentTimeInFileName)
{
    // The default folder here is the application's local data folder, not the temporary one used
    // by UniqueNames.
    const QString dir = uniqueBaseDir(directory, GetAppLocalDataFolder());
    const QString name = fileName.trimmed();
    // Any folder part of fileName is dropped; only directory decides where the name lies.
    const QString bare = QFileInfo(name).fileName();
    int dot = bare.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? bare.mid(dot) : QString();
    QString base = dot >= 0 ? bare.left(dot) : bare;
    base.remove(QLatin1Char('*'));
    int number = 1;
    QString suffix = useCurrentTimeInFileName ? timeStampName() : QStringLiteral("1");
    // Without the time option "report.txt" gives "report_1.txt" and, if that is taken,
    // "report_2.txt". With an empty base the first try has no suffix: ".txt" gives "zv.txt", then
    // "zv_2.txt".
    QString c = dir + (base.isEmpty() ? QStringLiteral("zv") + ext : base + QLatin1Char('_') + suffix + ext);
    while (pathExists(c)) {
        suffix = useCurrentTimeInFileName ? timeStampName() : QString::number(++number);
        c = dir + (base.isEmpty() ? QStringLiteral("zv_") : base + QLatin1Char('_')) + suffix + ext;
    }
    return c;
}

QString GetTempPackDir()
{
    const QString dir = GetTempDir() + QStringLiteral("_TMPPack_");
    QDir().mkpath(dir);
    // Clearing out old files is a side task; an exception in it must not keep the caller from
    // getting the folder.
    try {
        const DateTime limit = dt::Date() - 3;
        for (const DirEntry &e : listDir(dir)) {
            if (e.isDir)
                continue;
            const QString p = dir + Slash + e.name;
            // Whole dates are compared, so the time of day does not matter: on the 10th the limit
            // is the 7th, files dated the 7th stay and those of the 6th go.
            if (dt::DateOf(dt::FromQDateTime(QFileInfo(p).lastModified())) < limit)
                QFile::remove(p);
        }
    } catch (...) {
    }
    return dir;
}

QString FileErrorText(const QFileDevice &file)
{
    const QString name = file.fileName();
    switch (file.error()) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::OpenError:
        // The order of the tests matters: a missing file is not readable either, so it has to be
        // recognised before the check of rights.
        if (!name.isEmpty() && !QFileInfo::exists(name))
            return QStringLiteral("файл не найден");
        if (!name.isEmpty() && QFileInfo(name).isDir())
            return QStringLiteral("это каталог, а не файл");
        if (!name.isEmpty() && !QFileInfo(name).isReadable())
            return QStringLiteral("нет прав на чтение файла");
        return QStringLiteral("файл не удалось открыть");
    case QFileDevice::ReadError: return QStringLiteral("ошибка чтения файла");
    case QFileDevice::WriteError: return QStringLiteral("ошибка записи в файл");
    case QFileDevice::ResourceError: return QStringLiteral("недостаточно места на диске или памяти");
    case QFileDevice::PermissionsError: return QStringLiteral("нет прав на файл");
    case QFileDevice::TimeOutError: return QStringLiteral("превышено время ожидания");
    case QFileDevice::RemoveError: return QStringLiteral("файл не удалось удалить");
    case QFileDevice::RenameError: return QStringLiteral("файл не удалось переименовать");
    case QFileDevice::PositionError: return QStringLiteral("ошибка позиционирования в файле");
    case QFileDevice::ResizeError: return QStringLiteral("размер файла не удалось изменить");
    case QFileDevice::CopyError: return QStringLiteral("файл не удалось скопировать");
    case QFileDevice::AbortError: case QFileDevice::FatalError: case QFileDevice::UnspecifiedError: break;
    }
    return QStringLiteral("ошибка файла");
}
