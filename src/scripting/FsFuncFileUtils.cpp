// The file module of scripts: path tests and parts, file handles (file descriptors carried as
// integers), whole-file reads and writes, copy, move and clean-up, unique names, file and
// folder lists and the program's data folder. Paths may use "\" or "/": the system calls see
// "/" only. Handle functions do not raise; they leave the system's error number in
// ScriptLastOsError() for GetLastError.
#include "AppDataFolderUnit.h"
#include "ClearDirs.h"
#include "Codepage.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FsFuncUnit.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "zvFiles.h"
#include "zvVariants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using fsfunc::Entry;

// Each thread has its own number, so scripts running in different threads do not overwrite one
// another's. It starts at 0 and the code here writes it only on failure; a later success does not
// clear it, so the value means something only right after a call that failed. The reference lets
// callers assign to it directly.
int &ScriptLastOsError()
{
    thread_local int error = 0;
    return error;
}

namespace {

// As in any such table, the handlers find arguments by their position here. The values of
// TNameType and TFileWriteStringTypes reach C++ as plain numbers through ArgInteger and are then
// cast, so the order of the names must follow the C++ enums: ntGUID, for example, arrives as 3.
const Entry kFileEntries[] = {
    {Entry::Function, R"~(function IsFullPath(const PathName :string) :boolean)~", "FileUtils(Drontex)", R"~(Данный путь является полным)~"},
    {Entry::Function, R"~(function IsRelativePath(const PathName :string) :boolean)~", "FileUtils(Drontex)", R"~(Данный путь является относительным)~"},
    {Entry::Function, R"~(function GetRelativePath(Origin, Destination: string): string;)~", "FileUtils(Drontex)", R"~(Получить относительный путь)~"},
    {Entry::Function, R"~(procedure ForceDirectories(const Dir: string))~", "FileUtils(Drontex)", R"~(Проверка каталога на наличие и создание, если его нет.)~"},
    {Entry::Function, R"~(function FileCreate(const FileName: string): Integer)~", "FileUtils(Drontex)", R"~(Создать файл.)~"},
    {Entry::Function, R"~(function FileOpen(const FileName: string; Mode: LongWord): Integer)~", "FileUtils(Drontex)", R"~(Открыть файл.)~"},
    {Entry::Function, R"~(function FileDelete(const FileName: string): Boolean)~", "FileUtils(Drontex)", R"~(Удалить файл.)~"},
    {Entry::Function, R"~(function DeleteFile(const FileName: string): Boolean)~", "FileUtils(Drontex)", R"~(Удалить файл.)~"},
    {Entry::Function, R"~(procedure FileClose(Handle: Integer))~", "FileUtils(Drontex)", R"~(Закрыть файл.)~"},
    {Entry::Function, R"~(function FileSeek(Handle, Offset, Origin: Integer): Integer)~", "FileUtils(Drontex)", R"~(Переход в файле.)~"},
    {Entry::Function, R"~(function FileSize(Handle: Integer): Integer)~", "FileUtils(Drontex)", R"~(Размер файла.)~"},
    {Entry::Function, R"~(function GetFileSize(const FileName: string): int64)~", "FileUtils(Drontex)", R"~(Размер файла.)~"},
    {Entry::Function, R"~(function GetDirSize(Directories: string; Mask :string = ''; ExclusionMask :string = '';  Recurse: boolean = true): int64)~", "FileUtils(Drontex)", R"~(Размер каталога.)~"},
    {Entry::Enum, "TNameType", "ntRandomNumber,ntNumber,ntSysDateTime,ntGUID", nullptr},
    {Entry::Function, R"~(function GetUniqueFileName(Directory: string = ''; FileName: string = ''; UseCurrentTimeInFileName :boolean = false): string)~", "FileUtils(Drontex)", R"~(Вернуть уникальное имя файла в каталоге (по умолчанию - каталог пользователя).)~"},
    {Entry::Function, R"~(function GetUniqueFileName1(Directory :string = ''; Predicate :string = ''; Ext :string = ''; NameType : tNameType = ntGUID): string;)~", "FileUtils(Drontex)", R"~(Вернуть уникальное имя файла в каталоге (по умолчанию - каталог временных файлов).)~"},
    {Entry::Function, R"~(function GetUniqueDirName(Directory :string = ''; Predicate :string = ''; NameType : tNameType = ntGUID): string)~", "FileUtils(Drontex)", R"~(Вернуть уникальное имя подкаталога в каталоге (по умолчанию - каталог временных файлов).)~"},
    {Entry::Function, R"~(function CreateUniqueDir(Directory :string = ''; Predicate :string = ''; NameType : tNameType = ntGUID): string)~", "FileUtils(Drontex)", R"~(Вернуть уникальное имя подкаталога в каталоге (по умолчанию - каталог временных файлов).)~"},
    {Entry::Function, R"~(function GetTempDir: string)~", "FileUtils(Drontex)", R"~(Вернуть временный каталог.)~"},
    {Entry::Function, R"~(function GetCurrentDir: string)~", "FileUtils(Drontex)", R"~(Вернуть временный каталог.)~"},
    {Entry::Function, R"~(function FileWrite(Handle: Integer; const Buffer :variant; Length :integer): Integer)~", "FileUtils(Drontex)", R"~(Запись в файл буфера)~"},
    {Entry::Enum, "TFileWriteStringTypes", "wstUnicode,wstUTF8,wstASCII,wst866,wstKoi8", nullptr},
    {Entry::Function, R"~(function FileWriteString(Handle: Integer; const Text :string; StringType :TFileWriteStringTypes = wstUnicode ): Integer)~", "FileUtils(Drontex)", R"~(Запись в файл строки)~"},
    {Entry::Function, R"~(function FileRead(Handle: Integer; count :integer): string)~", "FileUtils(Drontex)", R"~(Читать из файла.)~"},
    {Entry::Function, R"~(function FileAge(const FileName: string): Integer)~", "FileUtils(Drontex)", R"~(Получить время последнего доступа к файлу.)~"},
    {Entry::Function, R"~(function FileGetDate(Handle: Integer): Integer)~", "FileUtils(Drontex)", R"~(Получить время последнего доступа к файлу.)~"},
    {Entry::Function, R"~(function FileDateTime(const FileName: string): TDateTime)~", "FileUtils(Drontex)", R"~(Получить время последнего доступа к файлу.)~"},
    {Entry::Function, R"~(function FileDateToDateTime(FileDate: Integer): TDateTime)~", "FileUtils(Drontex)", R"~(Перевести время из формата OS Timestamp в формат TDateTime.)~"},
    {Entry::Function, R"~(function ClearAndDelDirs(const DirName :string; Days :integer; WithSubDirs :boolean = true; DeleteRootDir :boolean = false; DeleteSubdDirsInRoot :boolean = false) :boolean)~", "FileUtils(Drontex)", R"~(Проверка каталога на старые файлы и чистка)~"},
    {Entry::Function, R"~(procedure ClearAndDelDirsThreaded(const DirName :string; Days :integer; WithSubDirs :boolean = true; DeleteRootDir :boolean = false; DeleteSubdDirsInRoot :boolean = false))~", "FileUtils(Drontex)", R"~(Проверка каталога на старые файлы и чистка в отдельном потоке)~"},
    {Entry::Function, R"~(function ExtractFilePath(const FileName: string): string)~", "FileUtils(Drontex)", R"~(Выделить каталог из имени файла)~"},
    {Entry::Function, R"~(function ExtractFileDir(const FileName: string): string)~", "FileUtils(Drontex)", R"~(Выделить каталог из имени файла)~"},
    {Entry::Function, R"~(function ExtractFileDrive(const FileName: string): string)~", "FileUtils(Drontex)", R"~(Выделить имя диска из имени файла)~"},
    {Entry::Function, R"~(function ExtractFileName(const FileName: string): string)~", "FileUtils(Drontex)", R"~(Выделить имя из имени файла)~"},
    {Entry::Function, R"~(function ExtractFileNameWithoutExt(const FileName: string; WithPath :boolean = false): string)~", "FileUtils(Drontex)", R"~(Выделить имя без расширения из имени файла)~"},
    {Entry::Function, R"~(function ExtractFileExt(const FileName: string): string)~", "FileUtils(Drontex)", R"~(Выделить расширение из имени файла)~"},
    {Entry::Function, R"~(function ChangeFilePath(const FileName, Path: string): string)~", "FileUtils(Drontex)", R"~(Изменить путь к файлу)~"},
    {Entry::Function, R"~(function ChangeFileExt(const FileName, Extension: string): string)~", "FileUtils(Drontex)", R"~(Изменить расширение файла)~"},
    {Entry::Function, R"~(procedure StringToFile(const FileName: string; const Contents: String))~", "FileUtils(Drontex)", R"~(Сохранить строку в файле)~"},
    {Entry::Function, R"~(function FileToString(const FileName: string): String)~", "FileUtils(Drontex)", R"~(Прочитать файл в строку)~"},
    {Entry::Function, R"~(function FileExists(const FileName: string): Boolean)~", "FileUtils(Drontex)", R"~(Проверяет наличие файла)~"},
    {Entry::Function, R"~(function DirectoryExists(const Directory: string): Boolean)~", "FileUtils(Drontex)", R"~(Проверяет наличие каталога)~"},
    {Entry::Function, R"~(function ClearDir(const Directory: string): Boolean)~", "FileUtils(Drontex)", R"~(Очищает каталог)~"},
    {Entry::Function, R"~(function DeleteDir(const Directory: string): Boolean)~", "FileUtils(Drontex)", R"~(Очищает каталог)~"},
    {Entry::Function, R"~(procedure CopyFile(const ExistingFileName :string; const NewFileName :string; FailIfExists :boolean = false))~", "FileUtils(Drontex)", R"~(Копирует файл)~"},
    {Entry::Function, R"~(procedure MoveFile(const ExistingFileName :string; const NewFileName :string))~", "FileUtils(Drontex)", R"~(Переносит файл)~"},
    {Entry::Function, R"~(function FileCopy(const ExistingFileName, NewFileName: string; ReplaceExisting: Boolean = False): Boolean)~", "FileUtils(Drontex)", R"~(Копирует файл)~"},
    {Entry::Function, R"~(function FileMove(const ExistingFileName, NewFileName: string; ReplaceExisting: Boolean = False): Boolean)~", "FileUtils(Drontex)", R"~(Переносит файл)~"},
    {Entry::Function, R"~(function RenameFile(const OldName, NewName: string): Boolean)~", "FileUtils(Drontex)", R"~(Переносит файл)~"},
    {Entry::Function, R"~(function CorrectFilename(const FileName :string; const WithPath :boolean = false) :string)~", "FileUtils(Drontex)", R"~(Получить из строки корректное имя файла)~"},
    {Entry::Function, R"~(procedure GetFileList(const Directories: string; List: TStrings; const Mask: string = ''; ReturnFullPath :boolean = False; SubDirs :Boolean = False;ShowAccessTime :Boolean = false; WithExt :boolean = true))~", "FileUtils(Drontex)", R"~(Получить список файлов)~"},
    {Entry::Function, R"~(procedure GetFileList1(const Directories: string; List: TStrings; const Mask: string = ''; const ExclusionMask: string = ''; ReturnFullPath :boolean = False; SubDirs :Boolean = False;ShowAccessTime :Boolean = false; WithExt :boolean = true))~", "FileUtils(Drontex)", R"~(Получить список файлов)~"},
    {Entry::Function, R"~(procedure GetDirList(const Directory: string; List: TStrings; const mask: string = ''; ReturnFullPath :boolean = true; SubDirsLevel :integer = 10000;ShowAccessTime :Boolean = false))~", "FileUtils(Drontex)", R"~(Получить список подкаталогов)~"},
    {Entry::Function, R"~(procedure GetDirList1(const Directory: string; List: TStrings; const mask: string = ''; const ExclusionMask: string = ''; ReturnFullPath :boolean = true; SubDirsLevel :integer = 10000;ShowAccessTime :Boolean = false))~", "FileUtils(Drontex)", R"~(Получить список подкаталогов)~"},
    {Entry::Function, R"~(function MatchesMask(const Filename, Mask: string): Boolean)~", "FileUtils(Drontex)", R"~(Проверить имя файла на соответствие маске)~"},
    {Entry::Function, R"~(function GetAppLocalDataFolder :string)~", "FileUtils(Drontex)", R"~(Вернуть рабочий каталог программы)~"},
    {Entry::Function, R"~(function CanExclusiveOpen(const FileName :string) :Boolean)~", "FileUtils(Drontex)", R"~(Проверить файл на возможность эксклюзивного открытия. Если не существует, то false)~"},
};

// A path as the system takes it.
QString osPath(const QString &path)
{
    // Only the separators change; a drive prefix stays as it is, so "C:\a\b.txt" becomes
    // "C:/a/b.txt". The argument itself is untouched, because messages and path parts go back to
    // the script in its own spelling.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// The bytes for direct system calls. Callers take constData() of the temporary inside the call
// expression, which keeps it alive exactly as long as the call needs it.
QByteArray osName(const QString &path) { return QFile::encodeName(osPath(path)); }

// Path parts are cut from the script's own text, before osPath, so both separators have to be
// recognised.
bool isDelimiter(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// The index of the last path delimiter or drive colon, -1 when none.
int lastDelimiter(const QString &s)
{
    // The colon counts as well, so "C:a.txt" splits after the drive. The answer -1 suits the
    // callers: adding 1 gives 0, which means an empty path and a name that is the whole string.
    for (int i = int(s.size()) - 1; i >= 0; --i)
        if (isDelimiter(s[i]) || s[i] == QLatin1Char(':'))
            return i;
    return -1;
}

// The length is tested first, since s[1] may not be read in a shorter string.
bool hasDrive(const QString &s) { return s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter(); }

QString extractFileDrive(const QString &s)
{
    // A drive letter wins and gives just the two characters, such as "C:".
    if (hasDrive(s))
        return s.left(2);
    if (s.size() >= 2 && isDelimiter(s[0]) && isDelimiter(s[1])) {
        // \\server\share
        int i = 2, parts = 0;
        // Stops at the second delimiter after the leading pair. In "\\srv\share\a.txt" the
        // delimiters stand at 5 and 11, so the loop ends with i = 11 and the first 11 characters,
        // "\\srv\share", are returned. If there is no second delimiter, the loop runs to the end
        // and the whole string is returned.
        while (i < s.size()) {
            if (isDelimiter(s[i]) && ++parts == 2)
                break;
            ++i;
        }
        return s.left(i);
    }
    // Paths such as "/home/u" have no drive part; getRelativePath relies on two of them comparing
    // equal.
    return QString();
}

// Keeps the final delimiter, so this part followed by extractFileName gives back the original
// string.
QString extractFilePath(const QString &s) { return s.left(lastDelimiter(s) + 1); }

// Like extractFilePath but without the final delimiter: "C:\dir\a.txt" gives "C:\dir", while
// "C:\a.txt" gives "C:\" because a colon stands before the delimiter. The test i > 0 comes first,
// which keeps s[i - 1] inside the string. A name without any folder gives an empty string.
QString extractFileDir(const QString &s)
{
    int i = lastDelimiter(s);
    // a root ("C:\", "\") keeps its delimiter
    if (i > 0 && isDelimiter(s[i]) && !isDelimiter(s[i - 1]) && s[i - 1] != QLatin1Char(':'))
        --i;
    return s.left(i + 1);
}

QString extractFileName(const QString &s) { return s.mid(lastDelimiter(s) + 1); }

// The dot must lie after the last delimiter, or a dot in a folder name would count: "v1.2\readme"
// has no extension. The result includes the dot. With neither dot nor delimiter both indexes are
// -1 and the result is empty, while a name such as ".profile" is all extension.
QString extractFileExt(const QString &s)
{
    const int dot = int(s.lastIndexOf(QLatin1Char('.')));
    return dot > lastDelimiter(s) ? s.mid(dot) : QString();
}

// The new extension is appended as given, so it has to bring its own dot: "a.txt" with ".bak"
// gives "a.bak". An empty one strips the old extension, and a name without an extension simply
// gets the new one.
QString changeFileExt(const QString &s, const QString &ext)
{
    const int dot = int(s.lastIndexOf(QLatin1Char('.')));
    return (dot > lastDelimiter(s) ? s.left(dot) : s) + ext;
}

// A leading delimiter or a drive makes a path full, so "\dir" and even "C:a.txt" are not relative.
// An empty string is relative.
bool isRelativePath(const QString &s) { return !hasDrive(s) && !(s.size() > 0 && isDelimiter(s[0])); }

QString getRelativePath(const QString &origin, const QString &destination)
{
    if (destination.isEmpty())
        return QStringLiteral(".");
    // There is no relative way between different drives or shares, so the destination is returned
    // as the script wrote it. Case is ignored, so "c:" and "C:" are the same drive.
    if (origin.isEmpty() || extractFileDrive(origin).compare(extractFileDrive(destination), Qt::CaseInsensitive) != 0)
        return destination;
    // The origin is taken as a folder, even when it names a file: from "/a/b" to "/a/c/f.txt" the
    // result is "../c/f.txt". Separators come back as "/" whatever the script used.
    const QString rel = QDir(osPath(origin)).relativeFilePath(osPath(destination));
    return rel.isEmpty() ? QStringLiteral(".") : rel;
}

// Wraps the result of a system call and hands it on unchanged. It has to be applied directly to
// the call, since any other library call in between could overwrite errno.
int remember(int result)
{
    if (result < 0)
        ScriptLastOsError() = errno;
    return result;
}

// Handle modes: access in the two low bits (0 read, 1 write, 2 both), sharing in the next ones;
// "exclusive" (0x10) and "deny write" (0x20) take the exclusive lock of the file.
int fileOpen(const QString &name, quint32 mode)
{
    // Keeps the descriptor from leaking into programs that this process starts. No creation flag
    // is ever added, so the file must already exist; making one is left to FileCreate.
    int flags = O_CLOEXEC;
    // The value 3 falls into the default branch and opens for both reading and writing.
    switch (mode & 3) {
    case 0: flags |= O_RDONLY; break;
    case 1: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
    }
    const int fd = remember(::open(osName(name).constData(), flags));
    if (fd < 0)
        return -1;
    // Mode 0x12, for example, has access 2, read and write, and sharing 0x10, so the file is
    // locked. Other sharing values take no lock. The lock is advisory: it holds off only those who
    // also ask for one through flock. It goes with the descriptor, so closing the handle releases
    // it. LOCK_NB makes a busy file fail at once instead of waiting.
    const quint32 share = mode & 0xF0;
    if ((share == 0x10 || share == 0x20) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may set errno itself. The descriptor must be closed here,
        // because the script gets -1 and has no handle left to close.
        ScriptLastOsError() = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The packed date and time of the file system (two-second steps, local time).
qint32 packDateTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    // The year has seven bits counted from 1980, so 1980 + 127 = 2107 is the last that fits. An
    // invalid date has year 0 and also ends here.
    if (d.year() < 1980 || d.year() > 2107)
        return -1;
    // From the top: 7 bits of year, 4 of month, 5 of day, 5 of hour, 6 of minute and 5 of half
    // seconds. 2024-03-05 14:30:11 packs 44, 3, 5, 14, 30 and 5 into 1483043781. From 2044 on the
    // top bit is set and the number is negative, yet no real date gives -1, as that would need
    // month 15. Test for failure with -1, not with "less than zero".
    return qint32((quint32(d.year() - 1980) << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16)
                  | (quint32(tm.hour()) << 11) | (quint32(tm.minute()) << 5) | quint32(tm.second() / 2));
}

DateTime unpackDateTime(qint32 v)
{
    // Unsigned, so that the shift fills with zeros when the number is negative, as it is for years
    // from 2044. Seconds come back even: 11 was packed as 5 and returns as 10.
    const quint32 u = quint32(v);
    const QDate d(int(u >> 25) + 1980, int((u >> 21) & 15), int((u >> 16) & 31));
    const QTime t(int((u >> 11) & 31), int((u >> 5) & 63), int(u & 31) * 2);
    // Not every number is a date: 0 has month 0 and day 0, and the -1 of a failed FileAge has
    // month 15. Both raise here.
    if (!d.isValid() || !t.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt::FromQDateTime(QDateTime(d, t));
}

// Whole seconds only, which is enough for the two-second steps of the packed form. When the handle
// is bad the error number is kept and an invalid time is returned, which FILEGETDATE turns into
// -1.
QDateTime modified(int fd)
{
    struct stat st;
    if (remember(::fstat(fd, &st)) < 0)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
}

Variant fileDelete(const QString &name)
{
    // The link test comes first because exists() follows links and would report a link with a lost
    // target as missing. Links go on to unlink, which removes the link itself and not what it
    // points to, even when that is a folder.
    const QFileInfo fi(osPath(name));
    if (!fi.isSymLink() && (!fi.exists() || fi.isDir()))
        return Variant(); // no such file: nothing said
    if (::unlink(osName(name).constData()) == 0)
        return Variant(true);
    // The script can tell three outcomes apart: true for deleted, an empty value for no such file,
    // and false for a refusal by the system, with the reason in the error number.
    ScriptLastOsError() = errno;
    return Variant(false);
}

// Every file and folder inside the folder removed; true when nothing is left.
bool clearDir(const QString &dir)
{
    bool ok = true;
    const QDir d(osPath(dir));
    // A missing folder counts as a failure, not as one that is already empty.
    if (!d.exists())
        return false;
    // Hidden and system entries have to be listed as well, since a single one left behind would
    // make the later rmdir fail.
    for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A link to a folder is removed as a link; descending into it would empty a folder outside
        // this tree. In both branches ok stands last, so an earlier failure does not short-circuit
        // the removal of the remaining entries.
        if (fi.isDir() && !fi.isSymLink())
            ok = clearDir(fi.filePath()) && QDir().rmdir(fi.filePath()) && ok;
        else
            ok = QFile::remove(fi.filePath()) && ok;
    }
    return ok;
}

// The result of clearDir can be ignored, because rmdir refuses a folder that still holds something
// and so gives the right answer alone.
bool deleteDir(const QString &dir)
{
    clearDir(dir);
    return QDir().rmdir(osPath(dir));
}

bool copyFile(const QString &from, const QString &to, bool failIfExists)
{
    const QString target = osPath(to);
    if (QFileInfo::exists(target)) {
        // QFile::copy does not overwrite, so an existing target has to be removed first. A folder
        // under that name is left alone and makes the copy fail.
        if (failIfExists || QFileInfo(target).isDir() || !QFile::remove(target))
            return false;
    }
    return QFile::copy(osPath(from), target);
}

// The system move: no target is replaced.
bool moveFile(const QString &from, const QString &to)
{
    const QString target = osPath(to);
    // The second test catches a link whose target is gone, for which exists() says false. Both
    // MOVEFILE and RENAMEFILE come here. QFile::rename can fall back to copying and deleting when
    // a plain rename is not possible, for example between file systems.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    return QFile::rename(osPath(from), target);
}

bool fileCopy(const QString &from, const QString &to, bool replace)
{
    QString target = osPath(to);
    // A target that is an existing folder means "into this folder": "/a/x.txt" copied to "/b" is
    // written as "/b/x.txt". The replace flag then applies to that full name, and it is negated
    // because copyFile asks the opposite question.
    if (QFileInfo(target).isDir())
        target = IncludeTrailingPathDelimiter(target) + extractFileName(from);
    return copyFile(from, target, !replace);
}

bool fileMove(const QString &from, const QString &to)
{
    const QString target = osPath(to);
    // The existence test guards the system rename, which would replace a target file without
    // asking. When the target exists or the rename fails, for example between file systems, the
    // work goes on as a copy.
    if (!QFileInfo::exists(target) && ::rename(osName(from).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Replacing is off, so an existing target file ends the move with false and the source stays.
    // An existing folder receives the file under its own name.
    if (!fileCopy(from, to, false))
        return false;
    // The source goes only after a complete copy. If it cannot be removed, the result is false
    // although the new file is there.
    return QFile::remove(osPath(from));
}

// The low byte goes first whatever the machine's own order: "A" gives 41 00 and U+042F gives 2F
// 04. fileRead puts the pairs together in the same order.
QByteArray utf16Bytes(const QString &s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar ch : s) {
        b.append(char(ch.unicode() & 0xFF));
        b.append(char(ch.unicode() >> 8));
    }
    return b;
}

Variant fileWrite(CallContext &c)
{
    const QString text = AsString(c.Arg(1));
    const int length = c.ArgInteger(2);
    // The length is in bytes, two for each character, so "abc" allows 0 to 6, and 3 writes 61 00
    // 62. Empty text is refused even with length 0. These cases raise, while a failing write only
    // returns -1.
    if (text.isEmpty() || length < 0 || length > text.size() * 2)
        throw ERangeError(QStringLiteral("Range check error"));
    const QByteArray bytes = utf16Bytes(text).left(length);
    // The system may take fewer bytes than offered; the script gets the number really written and
    // has to compare it itself.
    const ssize_t n = ::write(c.ArgInteger(0), bytes.constData(), size_t(bytes.size()));
    return Variant(remember(int(n)));
}

// The count is in bytes, and the bytes are read as two-byte characters, the form that fileWrite
// produces.
Variant fileRead(CallContext &c)
{
    const int count = c.ArgInteger(1);
    if (count <= 0)
        return Variant();
    QByteArray buffer(count, '\0');
    const ssize_t n = ::read(c.ArgInteger(0), buffer.data(), size_t(count));
    // End of file and a read error both give an empty value. Only the error leaves a number, so
    // that is what tells them apart.
    if (n <= 0) {
        if (n < 0)
            ScriptLastOsError() = errno;
        return Variant();
    }
    QString s;
    // The condition i + 1 < n drops an odd last byte: 5 bytes give two characters. A zero
    // character ends the text, though the file position has already moved past all the bytes read.
    for (ssize_t i = 0; i + 1 < n; i += 2) {
        const char16_t ch = char16_t(quint8(buffer.at(i)) | (quint8(buffer.at(i + 1)) << 8));
        if (ch == 0)
            break;
        s.append(QChar(ch));
    }
    return Variant(s);
}

// Returns the plain list for the library and, through holder, its wrapper, whose Changed() the
// caller needs afterwards. Either both are null or neither is.
StringList *listArg(CallContext &c, int i, ScriptStrings *&holder)
{
    holder = ScriptStringsOf(c.Arg(i));
    return holder ? &holder->List() : nullptr;
}

// Serves GetFileList and GetFileList1, which differ only in the exclusion mask. If the second
// argument is not a string list, nothing is searched and no error is raised.
Variant fileList(CallContext &c, bool withExclusion)
{
    ScriptStrings *s = nullptr;
    StringList *l = listArg(c, 1, s);
    if (!l)
        return Variant();
    // The exclusion mask sits at position 3 and pushes the later arguments up by one:
    // ReturnFullPath is argument 3 without it and 4 with it. The library routine takes the mask
    // last, and an empty string when there is none.
    const int k = withExclusion ? 1 : 0;
    GetFileList1(osPath(c.ArgString(0)), l, c.ArgString(2), c.ArgBoolean(3 + k), c.ArgBoolean(4 + k),
                 c.ArgBoolean(5 + k), c.ArgBoolean(6 + k), withExclusion ? c.ArgString(3) : QString());
    // The library filled the inner list directly, past the wrapper, so the wrapper has to be told.
    s->Changed();
    return Variant();
}

// The same scheme as fileList, with one difference to mind: the argument after ReturnFullPath is a
// depth in levels, read as an integer, not a yes or no.
Variant dirList(CallContext &c, bool withExclusion)
{
    ScriptStrings *s = nullptr;
    StringList *l = listArg(c, 1, s);
    if (!l)
        return Variant();
    const int k = withExclusion ? 1 : 0;
    GetDirList(osPath(c.ArgString(0)), l, c.ArgString(2), c.ArgBoolean(3 + k), c.ArgInteger(4 + k), c.ArgBoolean(5 + k),
               withExclusion ? c.ArgString(3) : QString());
    s->Changed();
    return Variant();
}

// Turns a name and a piece of code into a table line with a lambda that captures nothing. The
// preprocessor splits arguments at commas and braces do not protect them, so a body may hold
// commas only inside parentheses; two variables in one declaration would not compile. Each body
// has to return a Variant on every path.
#define F(name, body) {name, [](CallContext &c) -> Variant { body; }}
// A fresh read of the argument at each use, and usable only where c is in scope, that is, inside
// the bodies passed to F.
#define S(i) c.ArgString(i)
#define B(i) c.ArgBoolean(i)

// Paths go through osPath before they reach the system, while functions that only cut text take
// the script's spelling. FILEAGE and FILEGETDATE answer -1 when there is no date, FILEDATETIME
// answers 0 and also accepts folders. FILESIZE keeps the low 32 bits of the length, so 4294967306
// bytes read as 10; GETFILESIZE works from a name instead of a handle. CHANGEFILEPATH adds a
// separator only if the new path lacks one, choosing "\" when the path already contains it and "/"
// otherwise.
const fsfunc::Named kFileHandlers[] = {
    F("ISFULLPATH", return Variant(!isRelativePath(S(0)))),
    F("ISRELATIVEPATH", return Variant(isRelativePath(S(0)))),
    F("GETRELATIVEPATH", return Variant(getRelativePath(S(0), S(1)))),
    F("FORCEDIRECTORIES",
      if (S(0).isEmpty()) throw EInOutError(QStringLiteral("Unable to create directory"));
      QDir().mkpath(osPath(S(0))); return Variant()),
    F("FILECREATE", return Variant(remember(::open(osName(S(0)).constData(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0666)))),
    F("FILEOPEN", return Variant(fileOpen(S(0), c.ArgCardinal(1)))),
    F("FILEDELETE", return fileDelete(S(0))),
    F("DELETEFILE", return fileDelete(S(0))),
    F("FILECLOSE", ::close(c.ArgInteger(0)); return Variant()),
    F("FILESEEK",
      const off_t r = ::lseek(c.ArgInteger(0), off_t(AsInt64(c.Arg(1), 0)), c.ArgInteger(2));
      if (r < 0) ScriptLastOsError() = errno; return Variant(qint64(r < 0 ? -1 : r))),
    F("FILESIZE",
      struct stat st; if (remember(::fstat(c.ArgInteger(0), &st)) < 0) return Variant(qint64(-1));
      return Variant(qint64(quint32(quint64(st.st_size) & 0xFFFFFFFFu)))),
    F("GETFILESIZE", return Variant(GetFileSize(osPath(S(0))))),
    F("GETDIRSIZE", return Variant(GetDirSize(osPath(S(0)), S(1), S(2), B(3)))),
    F("GETUNIQUEFILENAME", return Variant(GetUniqueFileName(osPath(S(0)), S(1), B(2)))),
    F("GETUNIQUEFILENAME1", return Variant(GetUniqueFileName1(osPath(S(0)), S(1), S(2), NameType(c.ArgInteger(3))))),
    F("GETUNIQUEDIRNAME", return Variant(GetUniqueDirName(osPath(S(0)), S(1), NameType(c.ArgInteger(2))))),
    F("CREATEUNIQUEDIR", return Variant(CreateUniqueDir(osPath(S(0)), S(1), NameType(c.ArgInteger(2))))),
    F("GETTEMPDIR", return Variant(IncludeTrailingPathDelimiter(GetTempDir()))),
    F("GETCURRENTDIR", return Variant(QDir::currentPath())),
    F("FILEWRITE", return fileWrite(c)),
    F("FILEWRITESTRING",
      return Variant(qint64(FileWriteString(c.ArgInteger(0), S(1), TFileWriteStringType(c.ArgInteger(2)))))),
    F("FILEREAD", return fileRead(c)),
    F("FILEAGE",
      const QFileInfo fi(osPath(S(0)));
      return Variant(fi.exists() && !fi.isDir() ? packDateTime(fi.lastModified()) : -1)),
    F("FILEGETDATE",
      const QDateTime t = modified(c.ArgInteger(0)); return Variant(t.isValid() ? packDateTime(t) : -1)),
    F("FILEDATETIME",
      const QFileInfo fi(osPath(S(0)));
      return ScriptResult::DateTime(fi.exists() ? dt::FromQDateTime(fi.lastModified()) : 0)),
    F("FILEDATETODATETIME", return ScriptResult::DateTime(unpackDateTime(c.ArgInteger(0)))),
    F("CLEARANDDELDIRS", return Variant(ClearAndDelDirs(osPath(S(0)), c.ArgInteger(1), B(2), B(3), B(4)))),
    F("CLEARANDDELDIRSTHREADED",
      ClearAndDelDirsThreaded(osPath(S(0)), c.ArgInteger(1), B(2), B(3), B(4)); return Variant()),
    F("EXTRACTFILEPATH", return Variant(extractFilePath(S(0)))),
    F("EXTRACTFILEDIR", return Variant(extractFileDir(S(0)))),
    F("EXTRACTFILEDRIVE", return Variant(extractFileDrive(S(0)))),
    F("EXTRACTFILENAME", return Variant(extractFileName(S(0)))),
    F("EXTRACTFILENAMEWITHOUTEXT", return Variant(ExtractFileNameWithoutExt(S(0), B(1)))),
    F("EXTRACTFILEEXT", return Variant(extractFileExt(S(0)))),
    F("CHANGEFILEPATH",
      const QString p = S(1);
      return Variant(p.isEmpty() || isDelimiter(p.back()) ? p + extractFileName(S(0))
                                                           : p + (p.contains(QLatin1Char('\\')) ? QStringLiteral("\\") : QStringLiteral("/")) + extractFileName(S(0)))),
    F("CHANGEFILEEXT", return Variant(changeFileExt(S(0), S(1)))),
    F("STRINGTOFILE",
      QFile f(osPath(S(0)));
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
          throw EFCreateError(QStringLiteral("Не удается создать файл ") + S(0) + QStringLiteral(": ") + f.errorString());
      f.write(Codepage::fromUnicode(S(1), Codepage::Cp1251)); return Variant()),
    F("FILETOSTRING",
      QFile f(osPath(S(0)));
      if (!f.open(QIODevice::ReadOnly))
          throw EFOpenError(QStringLiteral("Не удается открыть файл ") + S(0) + QStringLiteral(": ") + f.errorString());
      return Variant(QString::fromLatin1(f.readAll()))),
    F("FILEEXISTS", const QFileInfo fi(osPath(S(0))); return Variant(fi.exists() && !fi.isDir())),
    F("DIRECTORYEXISTS", return Variant(QFileInfo(osPath(S(0))).isDir())),
    F("CLEARDIR", return Variant(clearDir(S(0)))),
    F("DELETEDIR", return Variant(deleteDir(S(0)))),
    F("COPYFILE", return Variant(copyFile(S(0), S(1), B(2)))),
    F("MOVEFILE", return Variant(moveFile(S(0), S(1)))),
    F("FILECOPY", return Variant(fileCopy(S(0), S(1), B(2)))),
    F("FILEMOVE", return Variant(fileMove(S(0), S(1)))),
    F("RENAMEFILE", return Variant(moveFile(S(0), S(1)))),
    F("CORRECTFILENAME", return Variant(CorrectFilename(S(0), B(1)))),
    F("GETFILELIST", return fileList(c, false)),
    F("GETFILELIST1", return fileList(c, true)),
    F("GETDIRLIST", return dirList(c, false)),
    F("GETDIRLIST1", return dirList(c, true)),
    F("MATCHESMASK", return Variant(MatchesMasks(AsString(c.Arg(0)), AsString(c.Arg(1))))),
    F("GETAPPLOCALDATAFOLDER", return Variant(GetAppLocalDataFolder())),
    F("CANEXCLUSIVEOPEN", return Variant(CanExclusiveOpen(osPath(S(0))))),
};

#undef F
#undef S
#undef B

} // namespace

// The handler table was built with macros that are undefined by now, but its lines are ordinary
// entries, so registration works as in the other modules, with the counts taken from the arrays.
void RegisterTcallmethodclassFileUtils(ScriptScope &scope)
{
    fsfunc::RegisterTable(scope, kFileEntries, std::size(kFileEntries), kFileHandlers, std::size(kFileHandlers));
}
