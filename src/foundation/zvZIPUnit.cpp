/*
 * Reads archives through libarchive and unpacks them to a folder, to a stream or into memory.
 * TArchiveReader wraps one libarchive handle: open it once, then call Next for each entry and
 * either Read its data or Skip it. A Source says where the archive comes from, and openSource
 * hands it to a reader. Unpacking to a folder goes over the archive twice, first checking names
 * and declared sizes, then writing. Damage, bad names, exceeded limits and file errors are raised
 * as exceptions of different types.
 */
#include "zvZIPUnit.h"
#include "zvZIPPrivate.h"

#include "zvFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

namespace {

const QString kBadName = QStringLiteral("Недопустимое имя файла в архиве: ");
const QString kTooLarge = QStringLiteral("Размер распакованных данных архива превышает %1 байт");

} // namespace

namespace zvzip {

// The fallback serves when there is no handle or libarchive has left no message.
QString archiveError(archive *a, const QString &fallback)
{
    const char *s = a ? archive_error_string(a) : nullptr;
    return s && *s ? QString::fromLocal8Bit(s) : fallback;
}

Source fileSource(const QString &name, TArchiveType hint)
{
    Source s;
    s.files << name;
    // A given type wins over the file extension. An extension that is not known leaves atUnknown,
    // and init then lets libarchive detect the format.
    s.type = hint == atUnknown ? ArchiveTypeByName(name) : hint;
    return s;
}

Source streamSource(QIODevice *dev, TArchiveType hint)
{
    Source s;
    s.inMemory = true;
    // A random-access device is read from its start wherever it stood; a sequential one can give
    // only what is still unread. Either way the archive is held in memory as a whole.
    if (!dev->isSequential())
        dev->seek(0);
    s.bytes = dev->readAll();
    s.type = hint;
    return s;
}

bool openSource(TArchiveReader &r, const Source &s)
{
    if (s.inMemory)
        return r.OpenBytes(s.bytes, s.type);
    // OpenFile splits the joined string at the same line feed, so the two must stay in step.
    if (s.files.size() == 1)
        return r.OpenFile(s.files.first(), s.type);
    // volumes: the reader joins them in order
    return r.OpenFile(s.files.join(QLatin1Char('\n')), s.type);
}

QString slashes(QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); }

QStringList splitList(const QString &s)
{
    QStringList out;
    // Entries are trimmed as well: " a.txt ; ;b" gives "a.txt" and "b".
    for (const QString &x : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!x.trimmed().isEmpty())
            out << x.trimmed();
    return out;
}

// Checks every item name and the declared sizes before anything is written.
qint64 checkArchive(const Source &s, const Selection &sel, qint64 maxUnpacked)
{
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString(), true);
    qint64 total = 0;
    int rc;
    // Stays true until one entry header has been read. It goes into the exception, so that a
    // source that fails at once can be told from an archive that breaks off later.
    bool first = true;
    while ((rc = r.Next()) == 1) {
        first = false;
        const QString name = r.Name();
        // Names are checked for entries outside the selection too, so one link or bad name refuses
        // the whole archive.
        if (r.IsLink() || !SafeZipEntryName(name))
            throw EZipEntryName(name);
        // An undeclared size comes as -1 and counts as 0. The total is therefore only a lower
        // estimate, and extractArchive counts the real bytes again.
        if (r.IsFile() && sel.selected(name))
            total += qMax<qint64>(r.DeclaredSize(), 0);
        // With a limit of 1000, entries of 600 and 400 pass, while 600 and 500 are refused at the
        // second one. A limit of 0 or less switches the check off.
        if (maxUnpacked > 0 && total > maxUnpacked)
            throw EZipTooLarge(kTooLarge.arg(maxUnpacked));
        r.Skip();
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString(), first);
    return total;
}

QString extractArchive(const Source &s, const QString &directory, const Selection &sel, Progress &p,
                       qint64 maxUnpacked, QString *selectedNames)
{
    // This pass has to end before the folder is made, so a refused archive leaves nothing on disk.
    // The reader only moves forward, which is why the source is opened again below.
    const qint64 total = checkArchive(s, sel, maxUnpacked);
    if (!QDir().mkpath(directory))
        throw EInOutError(QStringLiteral("Не удалось создать папку ") + directory);
    p.SetTotal(total);
    const QDir root(directory);
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    qint64 unpacked = 0;
    int rc;
    while ((rc = r.Next()) == 1) {
        const QString name = r.Name();
        // "a\b//c.txt" becomes "a/b/c.txt" under the root. Entry names with ".." steps or a
        // leading slash were already refused by checkArchive.
        const QString target = root.filePath(QDir::cleanPath(slashes(name)));
        if (r.IsDir()) {
            if (sel.selected(name))
                root.mkpath(QDir::cleanPath(slashes(name)));
            r.Skip();
            continue;
        }
        if (!r.IsFile() || !sel.selected(name)) {
            r.Skip();
            continue;
        }
        // The name is noted before its data is written, so after an exception the list can end
        // with an item that was not completed.
        if (selectedNames)
            *selectedNames += (selectedNames->isEmpty() ? QString() : QStringLiteral(";")) + name;
        // The parent folder may have no entry of its own in the archive, or one that the masks
        // leave out.
        QDir().mkpath(QFileInfo(target).path());
        // under a temporary name beside the target until complete (removed on any failure)
        QTemporaryFile out(QFileInfo(target).path() + QStringLiteral("/.zvunzip_XXXXXX"));
        if (!out.open())
            throw EInOutError(QStringLiteral("Не удалось создать файл %1: %2").arg(target, out.errorString()));
        p.ItemStart(name);
        const qint64 size = r.DeclaredSize();
        char buf[kChunk];
        qint64 n, done = 0;
        while ((n = r.Read(buf, sizeof buf)) > 0) {
            unpacked += n;
            done += n;
            // Counts the bytes really unpacked over all items and stops before the chunk that
            // passes the limit is written, since a declared size may be absent or too small.
            if (maxUnpacked > 0 && unpacked > maxUnpacked)
                throw EZipTooLarge(kTooLarge.arg(maxUnpacked));
            if (out.write(buf, n) != n)
                throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(target, out.errorString()));
            p.Bytes(n, done, size);
        }
        if (n < 0)
            throw EZipDamaged(r.ErrorString());
        // Renaming does not overwrite an existing file in Qt, so the old one is removed first, and
        // only once the new data is complete.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EInOutError(QStringLiteral("Не удалось заменить файл ") + target);
        if (!out.rename(target))
            throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(target, out.errorString()));
        // After the rename the object stands for the target itself; with automatic removal left
        // on, its destructor would delete the finished file.
        out.setAutoRemove(false);
        // Temporary files are created for their owner alone; this gives the result the usual read
        // access for group and others.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        p.ItemDone();
    }
    // Damage found here leaves the items completed earlier in the folder.
    if (rc < 0)
        throw EZipDamaged(r.ErrorString());
    return p.Result();
}

} // namespace zvzip

// ---- public ----

EZipEntryName::EZipEntryName(const QString &name) : Exception(kBadName + name), FName(name) {}

TArchiveType ArchiveTypeByName(const QString &fileName)
{
    const QString n = fileName.toLower();
    if (n.endsWith(QLatin1String(".zip")))
        return atZip;
    // The double extensions have to be tested before ".gz" and ".bz2": "x.tar.gz" also ends with
    // ".gz" and would otherwise be taken for a single compressed file.
    if (n.endsWith(QLatin1String(".tar.gz")) || n.endsWith(QLatin1String(".tgz")))
        return atGzippedTar;
    if (n.endsWith(QLatin1String(".tar.bz2")) || n.endsWith(QLatin1String(".tbz")) || n.endsWith(QLatin1String(".tbz2")))
        return atBzippedTar;
    if (n.endsWith(QLatin1String(".tar")))
        return atTar;
    if (n.endsWith(QLatin1String(".gz")))
        return atGzip;
    if (n.endsWith(QLatin1String(".bz2")))
        return atBzip2;
    if (n.endsWith(QLatin1String(".cab")))
        return atCab;
    if (n.endsWith(QLatin1String(".exe")))
        return atSelfExtZip;
    return atUnknown;
}

QString ArchiveTypeName(TArchiveType t)
{
    // Indexed by the enum value, so the names must keep the order of TArchiveType, and a new type
    // needs its name here.
    static const char *const names[] = {"atUnknown", "atZip",        "atSpannedZip", "atSelfExtZip", "atTar",
                                        "atGzip",    "atGzippedTar", "atCab",        "atBzip2",      "atBzippedTar"};
    return QString::fromLatin1(names[int(t)]);
}

bool ZipItemMatches(const QString &itemName, const QString &masks)
{
    const QStringList list = zvzip::splitList(masks);
    // No mask at all means that everything matches; Selection tests for an empty exclusion itself
    // for this reason.
    if (list.isEmpty())
        return true;
    const QString name = zvzip::slashes(itemName);
    const QString last = name.section(QLatin1Char('/'), -1);
    for (const QString &m : list) {
        const QString mask = zvzip::slashes(m);
        if (mask.contains(QLatin1Char('/')) ? MatchesMasks(name, mask) : MatchesMasks(last, mask))
            return true;
    }
    return false;
}

bool SafeZipEntryName(const QString &name)
{
    // a leading ":" makes Qt read the name as a resource path, which it never joins to the target
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char(':')))
        return false;
    // Refuses names with a drive letter, such as "C:x.txt".
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false;
    // Backslashes count as separators, so "a\..\b" is refused like "a/../b". Only a whole ".."
    // step matters: "a..b" passes.
    const QStringList steps = zvzip::slashes(name).split(QLatin1Char('/'));
    return !steps.contains(QStringLiteral(".."));
}

// Decides by names, the hint and the stream size, without looking at the data. When an archive
// name is given, its extension wins over the hint: "a.tar" with the hint atZip gives atTar. If
// nothing decides, the answer is atZip.
TArchiveType CheckZip(const QString &archiveName, QIODevice *archiveStream, TArchiveType hint)
{
    if (archiveStream && archiveName.isEmpty()) {
        if (archiveStream->size() == 0) {
            // For an empty stream without an archive name, the file behind it can still tell the
            // type by its extension, but here the hint goes first.
            if (auto *file = qobject_cast<QFileDevice *>(archiveStream)) {
                const TArchiveType t = hint != atUnknown ? hint : ArchiveTypeByName(file->fileName());
                return t == atUnknown ? atZip : t;
            }
        }
        return hint == atUnknown ? atZip : hint;
    }
    if (archiveStream && archiveStream->size() == 0) {
        const TArchiveType t = ArchiveTypeByName(archiveName);
        return t != atUnknown ? t : (hint != atUnknown ? hint : atZip);
    }
    const TArchiveType t = ArchiveTypeByName(archiveName);
    return t != atUnknown ? t : (hint != atUnknown ? hint : atZip);
}

QString UnzipFiles(const QString &archiveName, QIODevice *archiveStream, const QString &directory,
                   const QString &fileMask, const QString &exclusionMask, TArchiveType type, TMyWait *WaitForm,
                   const TZipEvents &events, qint64 maxUnpacked)
{
    // The archive name wins when both it and a stream are given. A stream has no extension to
    // judge by, so an unknown type is taken as zip.
    const zvzip::Source s = !archiveName.isEmpty() ? zvzip::fileSource(archiveName, type)
                                            : zvzip::streamSource(archiveStream, type == atUnknown ? atZip : type);
    zvzip::Progress p(WaitForm, events);
    zvzip::Selection sel{fileMask.trimmed().isEmpty() ? QStringLiteral("*.*") : fileMask, exclusionMask};
    return zvzip::extractArchive(s, directory, sel, p, maxUnpacked);
}

bool UnzipFileToStream(const QString &archiveName, QIODevice *output, const QString &name, TMyWait *WaitForm,
                       const TZipEvents &events)
{
    QFile f(archiveName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл %1: %2").arg(archiveName, f.errorString()));
    // The type is fixed to zip whatever the extension says.
    return UnzipStreamToStream(&f, output, name, WaitForm, events, atZip);
}

// Writes only the first file that matches the masks in name and returns true; false means that the
// archive was read to its end without a match.
bool UnzipStreamToStream(QIODevice *archiveStream, QIODevice *output, const QString &name, TMyWait *WaitForm,
                         const TZipEvents &events, TArchiveType type)
{
    const zvzip::Source s = zvzip::streamSource(archiveStream, type);
    TArchiveReader r;
    if (!zvzip::openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    zvzip::Progress p(WaitForm, events);
    int rc;
    while ((rc = r.Next()) == 1) {
        if (!r.IsFile() || !ZipItemMatches(r.Name(), name)) {
            r.Skip();
            continue;
        }
        const qint64 size = r.DeclaredSize();
        // The archive percentage follows this one item, since nothing else is unpacked.
        p.SetTotal(size);
        p.ItemStart(r.Name());
        // The data is gathered in full before output is touched, so a damaged item writes nothing
        // to it.
        QByteArray data;
        char buf[zvzip::kChunk];
        qint64 n;
        while ((n = r.Read(buf, sizeof buf)) > 0) {
            data.append(buf, n);
            p.Bytes(n, data.size(), size);
        }
        if (n < 0)
            throw EZipDamaged(r.ErrorString());
        if (output->write(data) != data.size())
            throw EInOutError(QStringLiteral("Не удалось записать распакованные данные: ") + output->errorString());
        p.ItemDone();
        return true;
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString());
    return false;
}

bool UnzipStreamToStream(const QByteArray &source, QByteArray &dest, const QString &masks)
{
    // Emptied before source is read, so the two arguments must be different objects.
    dest.clear();
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    QBuffer out(&dest);
    out.open(QIODevice::WriteOnly);
    try {
        // A missing item and a damaged archive both give false with dest empty; other exceptions
        // pass through to the caller.
        if (UnzipStreamToStream(&in, &out, masks))
            return true;
    } catch (const EZipDamaged &) {
    }
    dest.clear();
    return false;
}

QString UnzipStreamNames(const QString &archiveName, QIODevice *archiveStream, TZipStreams &list, TMyWait *WaitForm,
                         const TZipEvents &events, TArchiveType type, qint64 maxUnpacked)
{
    list.clear();
    const zvzip::Source s = !archiveName.isEmpty() ? zvzip::fileSource(archiveName, type)
                                            : zvzip::streamSource(archiveStream, type == atUnknown ? atZip : type);
    TArchiveReader r;
    if (!zvzip::openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    zvzip::Progress p(WaitForm, events);
    // Items are gathered here and swapped into list only at the end, so the caller's list is empty
    // after any failure.
    TZipStreams read;
    QStringList names;
    qint64 unpacked = 0;
    int rc;
    while ((rc = r.Next()) == 1) {
        if (!r.IsFile()) {
            r.Skip();
            continue;
        }
        auto zs = std::make_shared<TZipStream>();
        zs->FileName = r.Name();
        p.ItemStart(zs->FileName);
        char buf[zvzip::kChunk];
        qint64 n;
        while ((n = r.Read(buf, sizeof buf)) > 0) {
            // The limit applies to all items together, not to each one.
            unpacked += n;
            if (maxUnpacked > 0 && unpacked > maxUnpacked)
                throw EZipTooLarge(kTooLarge.arg(maxUnpacked));
            zs->Data.append(buf, n);
        }
        if (n < 0)
            throw EZipDamaged(r.ErrorString());
        p.ItemDone();
        read << zs;
        names << zs->FileName;
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString());
    list.swap(read);
    return names.join(QLatin1Char(';'));
}

std::shared_ptr<TZipStream> FindZipStream(const TZipStreams &list, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // The whole stored name is compared, folders included, ignoring letter case; the first match
    // wins and null entries are passed over.
    for (const auto &s : list)
        if (s && s->FileName.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

// ---- TArchiveReader ----

TArchiveReader::TArchiveReader() = default;

TArchiveReader::~TArchiveReader()
{
    // The handle exists only after init, so a reader that was never opened has nothing to free.
    if (FArchive)
        archive_read_free(FArchive);
}

// Makes the handle and enables only the formats that suit the hint. It runs once per reader, from
// OpenFile or OpenBytes, before any other libarchive call.
void TArchiveReader::init(TArchiveType hint)
{
    FArchive = archive_read_new();
    switch (hint) {
    case atZip:
    case atSpannedZip:
    case atSelfExtZip: archive_read_support_format_zip(FArchive); break;
    case atTar: archive_read_support_format_tar(FArchive); break;
    case atGzippedTar:
    case atBzippedTar:
        archive_read_support_format_tar(FArchive);
        archive_read_support_filter_all(FArchive);
        break;
    case atCab: archive_read_support_format_cab(FArchive); break;
    // A bare gzip or bzip2 file has no container, so the raw format presents its unpacked data as
    // a single entry.
    case atGzip:
    case atBzip2:
        archive_read_support_format_raw(FArchive);
        archive_read_support_filter_all(FArchive);
        break;
    // The raw format is left out here because it accepts any data, and a file that is no archive
    // would then open as one.
    case atUnknown:
        archive_read_support_format_zip(FArchive);
        archive_read_support_format_tar(FArchive);
        archive_read_support_format_7zip(FArchive);
        archive_read_support_format_cab(FArchive);
        archive_read_support_filter_all(FArchive);
        break;
    }
}

bool TArchiveReader::OpenFile(const QString &fileName, TArchiveType hint, int blockSize)
{
    init(hint);
    for (const QString &n : fileName.split(QLatin1Char('\n')))
        FFileNames << QFile::encodeName(n);
    for (const QByteArray &n : FFileNames)
        FFileNamePtrs.push_back(n.constData());
    // libarchive takes the file names as an array that ends with a null pointer.
    FFileNamePtrs.push_back(nullptr);
    return archive_read_open_filenames(FArchive, FFileNamePtrs.data(), size_t(blockSize)) == ARCHIVE_OK;
}

bool TArchiveReader::OpenBytes(const QByteArray &bytes, TArchiveType hint)
{
    init(hint);
    // libarchive reads the memory in place, so the member keeps the bytes alive as long as the
    // reader.
    FBytes = bytes;
    return archive_read_open_memory(FArchive, FBytes.constData(), size_t(FBytes.size())) == ARCHIVE_OK;
}

// Gives 1 for an entry, 0 at the end and -1 on failure. A warning still counts as an entry. FEntry
// belongs to the handle and is valid until the next call; after 0 or -1 it is null, and the entry
// queries then give an empty name, false or -1.
int TArchiveReader::Next()
{
    const int rc = archive_read_next_header(FArchive, &FEntry);
    if (rc == ARCHIVE_EOF) {
        FEntry = nullptr;
        return 0;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
        FEntry = nullptr;
        return -1;
    }
    return 1;
}

QString TArchiveReader::Name() const
{
    if (!FEntry)
        return QString();
    // The UTF-8 form can be null when the stored name does not convert; the name as stored is
    // taken then.
    const char *raw = archive_entry_pathname_utf8(FEntry);
    if (!raw)
        raw = archive_entry_pathname(FEntry);
    // For a raw file opened by name this value is replaced: "/tmp/report.txt.gz" gives
    // "report.txt". Raw data opened from bytes keeps the name libarchive supplies.
    QString name = QString::fromUtf8(raw ? raw : "");
    // a gzip or bzip2 file holds one item named after the file
    if (archive_format(FArchive) == ARCHIVE_FORMAT_RAW && !FFileNames.isEmpty())
        name = QFileInfo(QFile::decodeName(FFileNames.first())).completeBaseName();
    return name;
}

// A hard link can carry the regular file type, so the type alone is not enough and links are
// excluded explicitly.
bool TArchiveReader::IsFile() const { return FEntry && archive_entry_filetype(FEntry) == AE_IFREG && !IsLink(); }
bool TArchiveReader::IsDir() const { return FEntry && archive_entry_filetype(FEntry) == AE_IFDIR; }
bool TArchiveReader::IsLink() const
{
    return FEntry && (archive_entry_filetype(FEntry) == AE_IFLNK || archive_entry_hardlink(FEntry) != nullptr
                      || archive_entry_symlink(FEntry) != nullptr);
}

qint64 TArchiveReader::DeclaredSize() const
{
    // -1 means that the entry states no size, which differs from a stated size of 0.
    return FEntry && archive_entry_size_is_set(FEntry) ? qint64(archive_entry_size(FEntry)) : -1;
}

qint64 TArchiveReader::Read(char *buffer, qint64 size)
{
    const la_ssize_t n = archive_read_data(FArchive, buffer, size_t(size));
    // All negative libarchive codes become -1; 0 is the end of the entry's data. The message is
    // then available from ErrorString.
    return n < 0 ? -1 : qint64(n);
}

void TArchiveReader::Skip() { archive_read_data_skip(FArchive); }

// Index -1 is the filter nearest the source, so this counts bytes as stored, before decompression.
qint64 TArchiveReader::PackedBytes() const { return qint64(archive_filter_bytes(FArchive, -1)); }

QString TArchiveReader::ErrorString() const { return zvzip::archiveError(FArchive, QStringLiteral("архив повреждён")); }
