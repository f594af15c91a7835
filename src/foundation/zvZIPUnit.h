#pragma once
// Archives for the whole program: zip, tar, gzip, bzip2 (and cab read only) in files or in
// memory, and 7-Zip archives, all over libarchive.
//
// Promises:
// - An archive written to a file is built under a temporary name beside the target and renamed
//   when complete: a failed or stopped pack never leaves a half-written archive under the
//   target name, nor its temporary. An archive held in a stream is replaced only when complete.
// - Adding to an existing archive replaces the items of the same name (letter case ignored)
//   in place and appends the others.
// - Extraction is confined to the target folder: an absolute name, a drive letter, a ".." step
//   or a link item refuses the whole archive ("Недопустимое имя файла в архиве: " + name,
//   EZipEntryName) before anything is written. An optional limit on the unpacked bytes refuses
//   an archive that unpacks to more (EZipTooLarge). Each item is written under a temporary name
//   and renamed when complete.
// - Progress: the caller's events get the percent of the bytes and each item's percent; an
//   event may set abort. With a wait window (WaitForm) the progress and the item's name go to
//   it and its Stop aborts. An abort raises the silent EAbort.
// - Zip routines run in the caller's thread; 7-Zip routines run in a worker thread while the
//   caller keeps its events (and so its wait window) live; the worker talks to the window only
//   through its WaitLink.
// - Writing cab, spanned or self-extracting zip raises "Запись архивов этого типа не
//   поддерживается: " + type name; 7z with a password raises "Архивы 7z с паролем не
//   поддерживаются в этой системе" before any work.
#include "Exceptions.h"
#include "PackType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;
class TMyWait;
struct archive;
struct archive_entry;

enum TArchiveType {
    atUnknown,
    atZip,
    atSpannedZip,
    atSelfExtZip,
    atTar,
    atGzip,
    atGzippedTar,
    atCab,
    atBzip2,
    atBzippedTar,
};

// The archive type named by a file name's extension; atUnknown when none fits.
TArchiveType ArchiveTypeByName(const QString &fileName);
QString ArchiveTypeName(TArchiveType t);

// The refusal of an item name that would leave the target folder.
class EZipEntryName : public Exception
{
public:
    explicit EZipEntryName(const QString &name);
    const char *className() const override { return "EZipEntryName"; }
    const QString &Name() const { return FName; }

private:
    QString FName;
};
// The refusal of an archive that unpacks to more than the caller's limit.
VEX_DECLARE_EXCEPTION(EZipTooLarge, Exception)
// An archive that cannot be read: not an archive at all (nothing could be read), or damaged.
class EZipDamaged : public Exception
{
public:
    explicit EZipDamaged(const QString &message, bool notAnArchive = false)
        : Exception(message), FNotAnArchive(notAnArchive) {}
    const char *className() const override { return "EZipDamaged"; }
    bool NotAnArchive() const { return FNotAnArchive; }

private:
    bool FNotAnArchive;
};

// One extracted item: its stored name and its bytes.
struct TZipStream
{
    QString FileName;
    QByteArray Data;
};
using TZipStreams = QList<std::shared_ptr<TZipStream>>;

// The caller's progress events (optional). An event may set abort to stop the work.
struct TZipEvents
{
    std::function<void(int percent, bool &abort)> OnArchiveProgress;
    std::function<void(const QString &itemName, int percent, bool &abort)> OnArchiveItemProgress;
};

// A mask without a path separator matches an item's last name part, one with a separator its
// whole stored name; ";"-separated, case ignored, empty = any.
bool ZipItemMatches(const QString &itemName, const QString &masks);
// The refusal rule of extraction: true when the name may be written below a folder.
bool SafeZipEntryName(const QString &name);

// ---- zip, tar, gzip, bzip2 ("archive" is a file name, or the stream when the name is empty) ----

// The type an archive is written as: for a stream that is still empty, by the name when given,
// else the hint when known, else atZip; otherwise the name's type, else the hint.
TArchiveType CheckZip(const QString &archiveName, QIODevice *archiveStream, TArchiveType hint);

void ZipFileList(const QString &archiveName, QIODevice *archiveStream, const QStringList &files,
                 const QString &baseDirectory, bool recurse, TArchiveType type = atZip,
                 TMyWait *WaitForm = nullptr, const TZipEvents &events = {});
void ZipFilesToFile(const QString &archiveName, const QString &files, const QString &baseDirectory,
                    bool recurse, TMyWait *WaitForm = nullptr, const TZipEvents &events = {});
void ZipFilesToStream(QIODevice *archiveStream, const QString &files, const QString &baseDirectory,
                      bool recurse, TArchiveType type = atZip, TMyWait *WaitForm = nullptr,
                      const TZipEvents &events = {});
void ZipStreamAsFile(const QString &archiveName, QIODevice *archiveStream, QIODevice *source,
                     const QString &storedName, TArchiveType type = atZip, TMyWait *WaitForm = nullptr,
                     const TZipEvents &events = {});
// sourceFolder is not used: the masks are relative to the base directory.
void ZipDirectory(const QString &archiveName, QIODevice *archiveStream, const QString &sourceFolder,
                  const QString &baseDirectory, const QString &masks, const QString &exclusionMasks,
                  TArchiveType type = atZip, TMyWait *WaitForm = nullptr, const TZipEvents &events = {});
// Extracts the items matching fileMask ("*.*" when empty) and not exclusionMask into the folder
// (created with its missing levels), restoring stored paths; the ";"-joined names of the items
// extracted completely. maxUnpacked > 0 limits the unpacked bytes.
QString UnzipFiles(const QString &archiveName, QIODevice *archiveStream, const QString &directory,
                   const QString &fileMask = QStringLiteral("*.*"), const QString &exclusionMask = QString(),
                   TArchiveType type = atUnknown, TMyWait *WaitForm = nullptr, const TZipEvents &events = {},
                   qint64 maxUnpacked = 0);
bool UnzipFileToStream(const QString &archiveName, QIODevice *output, const QString &name,
                       TMyWait *WaitForm = nullptr, const TZipEvents &events = {});
// The first item matching name (";"-separated masks, empty = any) written to output; false when
// none matches. A damaged archive raises EZipDamaged.
bool UnzipStreamToStream(QIODevice *archiveStream, QIODevice *output, const QString &name,
                         TMyWait *WaitForm = nullptr, const TZipEvents &events = {},
                         TArchiveType type = atZip);
// The same over bytes: dest holds the item, or stays empty and the answer is false when none
// matches or the archive is unreadable.
bool UnzipStreamToStream(const QByteArray &source, QByteArray &dest, const QString &masks = QString());
// Every item into the list (cleared first); the ";"-joined names in archive order.
// maxUnpacked > 0 limits the unpacked bytes of all items together: the bytes are counted as they
// are read, so an archive that unpacks to more is refused (EZipTooLarge) before more than the
// limit is held, whatever sizes it declares; the list is then left empty.
QString UnzipStreamNames(const QString &archiveName, QIODevice *archiveStream, TZipStreams &list,
                         TMyWait *WaitForm = nullptr, const TZipEvents &events = {},
                         TArchiveType type = atUnknown, qint64 maxUnpacked = 0);
// The first stream named name, letter case ignored; nullptr when none.
std::shared_ptr<TZipStream> FindZipStream(const TZipStreams &list, const QString &name);

// A zip in memory holding data as its one item under name.
QByteArray ZipBytesAsFile(const QByteArray &data, const QString &name);
// Adds or replaces one named item of a zip held in bytes (an empty array is a new zip).
void ZipReplaceEntry(QByteArray &archive, const QString &name, const QByteArray &data);

// ---- 7-Zip ----

// A 7z archive written with volumeSize > 0 becomes name.001, name.002 …; extraction joins them.
// Solid block size, threads and dictionary size are accepted; they never change the content.
void SevenZipPackFiles(const QString &archiveName, const QString &files, const QString &baseDirectory,
                       qint64 volumeSize = 0, const QString &password = QString(), qint64 solidBlockSize = 0,
                       quint32 numberOfThreads = 0, quint32 dictionarySize = 0, TMyWait *WaitForm = nullptr,
                       const TZipEvents &events = {});
void SevenZipPack(const QString &archiveName, const QStringList &files, const QString &baseDirectory,
                  qint64 volumeSize = 0, const QString &password = QString(), qint64 solidBlockSize = 0,
                  quint32 numberOfThreads = 0, quint32 dictionarySize = 0, TMyWait *WaitForm = nullptr,
                  const TZipEvents &events = {});
void SevenZipPackDirectory(const QString &archiveName, const QString &sourceFolders, const QString &baseDirectory,
                           const QString &fileMask, const QString &exclusionMask, qint64 volumeSize = 0,
                           const QString &password = QString(), qint64 solidBlockSize = 0,
                           quint32 numberOfThreads = 0, quint32 dictionarySize = 0, TMyWait *WaitForm = nullptr,
                           const TZipEvents &events = {});
// The ";"-joined names of the items selected for extraction.
QString SevenZipExtract(const QString &archiveName, const QString &directory, const QString &fileMask = QString(),
                        const QString &exclusionMask = QString(), const QString &password = QString(),
                        TMyWait *WaitForm = nullptr, const TZipEvents &events = {});
// The library path rule is kept: "<folder>/7z.dll" for the folder of SetSevenZipLibraryPath
// (SettingsLinks.h), or the bare "7z.dll"; nothing is loaded.
QString SevenZipLibraryPath();

// ---- reading item by item ----

// Walks the items of an archive in a file or in bytes, in archive order, for readers that need
// more control than the routines above (their own limits and texts).
class TArchiveReader
{
public:
    // Open* answer false and leave ErrorString when the archive cannot be opened.
    bool OpenFile(const QString &fileName, TArchiveType hint = atUnknown, int blockSize = 65536);
    bool OpenBytes(const QByteArray &bytes, TArchiveType hint = atUnknown);
    TArchiveReader();
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader &) = delete;
    TArchiveReader &operator=(const TArchiveReader &) = delete;

    // 1: an item, 0: the end, -1: a damaged archive.
    int Next();
    QString Name() const;
    bool IsFile() const;
    bool IsDir() const;
    bool IsLink() const;
    // -1 when the archive does not declare it.
    qint64 DeclaredSize() const;
    // Bytes of the current item; 0 at its end, -1 on damage.
    qint64 Read(char *buffer, qint64 size);
    void Skip();
    // Packed bytes taken from the source so far.
    qint64 PackedBytes() const;
    QString ErrorString() const;

private:
    void init(TArchiveType hint);
    archive *FArchive = nullptr;
    archive_entry *FEntry = nullptr;
    QByteArray FBytes;
    QList<QByteArray> FFileNames;
    std::vector<const char *> FFileNamePtrs;
};
