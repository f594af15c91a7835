/*
 * Packs planned files or bytes into a zip, tar, gzip or bzip2 archive, replacing an existing one
 * by rebuilding it whole. The public routines settle the write format first, gather a list of
 * Planned items, drop repeated names and hand the rest to buildArchive. That reads the old
 * archive's items into memory, and writeArchive merges them with the planned ones through a
 * Writer, whose libarchive output flows through sinkWrite into a Sink. The target changes only
 * after the Writer has closed: a file sink by its Commit, a stream by receiving the bytes gathered
 * in memory. An exception before that point therefore leaves the old archive as it was.
 */
#include "zvZIPUnit.h"
#include "zvZIPPrivate.h"

#include "zvFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace {

const QString kNoWrite = QStringLiteral("Запись архивов этого типа не поддерживается: ");

using zvzip::kChunk;
using zvzip::Planned;
using zvzip::Progress;
using zvzip::WriteFormat;
using zvzip::Source;
using zvzip::openSource;
using zvzip::archiveError;

// Where the archive bytes go: a file under a temporary name, several volume files, or bytes.
class Sink
{
public:
    // The sink must outlive the Writer that feeds it, because freeing an unfinished libarchive
    // writer may still flush bytes through sinkWrite. buildArchive ensures this by creating the
    // sink before it calls writeArchive.
    virtual ~Sink() = default;
    virtual bool Write(const char *data, qint64 size) = 0;
    // Makes the written bytes final. Call it only after the archive is closed, since closing still
    // produces output.
    virtual void Commit() = 0;
};

class BytesSink : public Sink
{
public:
    bool Write(const char *data, qint64 size) override
    {
        FBytes.append(data, size);
        return true;
    }
    // Nothing to finish here: buildArchive takes FBytes itself once writeArchive has returned.
    void Commit() override {}
    QByteArray FBytes;
};

class FileSink : public Sink
{
public:
    // volumeSize > 0: name.001, name.002 … of at most volumeSize bytes each.
    FileSink(const QString &name, qint64 volumeSize) : FName(name), FVolumeSize(volumeSize) {}
    // Cuts the data at volume borders, whatever block sizes libarchive delivers. With FVolumeSize
    // 100, one call with 250 bytes puts 100 into .001, 100 into .002 and 50 into .003.
    bool Write(const char *data, qint64 size) override
    {
        while (size > 0) {
            // The next volume is opened only when there are more bytes to put in it, so an archive
            // of exactly 200 bytes with a volume size of 100 ends at .002 without an empty .003.
            if (FFiles.empty() || (FVolumeSize > 0 && FInVolume >= FVolumeSize)) {
                // The number is padded to three digits but not limited to them: volume 1000 gets
                // the suffix .1000.
                const QString n = FVolumeSize > 0 ? FName + QStringLiteral(".%1").arg(FFiles.size() + 1, 3, 10, QLatin1Char('0'))
                                                  : FName;
                // QSaveFile writes to a temporary file and renames it on commit; destroyed without
                // a commit, it discards the temporary. The earlier volumes stay open in FFiles for
                // that reason.
                auto f = std::make_unique<QSaveFile>(n);
                if (!f->open(QIODevice::WriteOnly))
                    throw EInOutError(QStringLiteral("Не удалось создать файл %1: %2").arg(n, f->errorString()));
                FFiles.push_back(std::move(f));
                FInVolume = 0;
            }
            const qint64 n = FVolumeSize > 0 ? qMin(size, FVolumeSize - FInVolume) : size;
            if (FFiles.back()->write(data, n) != n)
                return false;
            FInVolume += n;
            data += n;
            size -= n;
        }
        return true;
    }
    void Commit() override
    {
        if (FFiles.empty()) { // nothing written: still an (empty) file
            auto f = std::make_unique<QSaveFile>(FName);
            if (!f->open(QIODevice::WriteOnly))
                throw EInOutError(QStringLiteral("Не удалось создать файл %1: %2").arg(FName, f->errorString()));
            FFiles.push_back(std::move(f));
        }
        for (auto &f : FFiles)
            if (!f->commit())
                throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(f->fileName(), f->errorString()));
    }

private:
    QString FName;
    qint64 FVolumeSize;
    // Bytes already in the last element of FFiles, reset to 0 with each new volume. It counts
    // without volumes too, but is compared only when FVolumeSize is above 0.
    qint64 FInVolume = 0;
    std::vector<std::unique_ptr<QSaveFile>> FFiles;
};

// The write callback given to libarchive, with the Sink as its client pointer. A C++ exception
// must not unwind through the library's C frames, so it is turned into -1; libarchive then reports
// a failed write and Writer::fail raises the error on the C++ side.
la_ssize_t sinkWrite(archive *, void *client, const void *buffer, size_t length)
{
    try {
        return static_cast<Sink *>(client)->Write(static_cast<const char *>(buffer), qint64(length)) ? la_ssize_t(length) : -1;
    } catch (...) {
        return -1;
    }
}

// Maps the archive type to a format the Writer can produce. Unknown, spanned, self-extracting and
// cab types raise here, which is why the public routines call it before they collect or read
// anything. SevenZip is never returned: a caller wanting it passes the format to buildArchive
// directly.
WriteFormat writeFormatOf(TArchiveType t)
{
    switch (t) {
    case atZip: return WriteFormat::Zip;
    case atTar: return WriteFormat::Tar;
    case atGzippedTar: return WriteFormat::GzTar;
    case atBzippedTar: return WriteFormat::BzTar;
    case atGzip: return WriteFormat::Gz;
    case atBzip2: return WriteFormat::Bz2;
    default: throw Exception(kNoWrite + ArchiveTypeName(t));
    }
}

// Owns one libarchive write handle. The order is construct, then Add or AddDir for each item, then
// Close; without Close the end of the archive is not checked for errors.
class Writer
{
public:
    Writer(WriteFormat f, Sink &sink) : FSink(sink)
    {
        FA = archive_write_new();
        switch (f) {
        case WriteFormat::Zip:
            archive_write_set_format_zip(FA);
            // Item names are handed over as UTF-8, so the zip headers are told to store them in
            // the same encoding.
            archive_write_set_format_option(FA, "zip", "hdrcharset", "UTF-8");
            break;
        case WriteFormat::Tar: archive_write_set_format_pax_restricted(FA); break;
        case WriteFormat::GzTar:
            archive_write_set_format_pax_restricted(FA);
            archive_write_add_filter_gzip(FA);
            break;
        case WriteFormat::BzTar:
            archive_write_set_format_pax_restricted(FA);
            archive_write_add_filter_bzip2(FA);
            break;
        case WriteFormat::Gz:
            // The raw format stores just the content of a single file, without a header for its
            // name, so a second item makes archive_write_header fail. The compression comes from
            // the filter added next.
            archive_write_set_format_raw(FA);
            archive_write_add_filter_gzip(FA);
            break;
        case WriteFormat::Bz2:
            archive_write_set_format_raw(FA);
            archive_write_add_filter_bzip2(FA);
            break;
        case WriteFormat::SevenZip: archive_write_set_format_7zip(FA); break;
        }
        // Without this libarchive may pad the last block with zeros to the full block size,
        // leaving extra bytes after the end of the archive.
        archive_write_set_bytes_in_last_block(FA, 1);
        if (archive_write_open(FA, &FSink, nullptr, sinkWrite, nullptr) != ARCHIVE_OK)
            fail();
    }
    ~Writer()
    {
        if (FA)
            archive_write_free(FA);
    }

    // Writes one item with exactly item.size bytes of content. The size goes into the header
    // before the data, so the content must match it even if the file on disk has changed since it
    // was planned.
    void Add(const Planned &item, Progress &p)
    {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), item.name.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), item.size);
        archive_entry_set_mtime(e.get(), item.mtime, 0);
        p.ItemStart(item.name);
        // Warnings are accepted: ARCHIVE_WARN itself passes, and only the more serious, lower
        // codes stop the work.
        if (archive_write_header(FA, e.get()) < ARCHIVE_WARN)
            fail();
        qint64 done = 0;
        if (item.fromBytes) {
            while (done < item.size) {
                const qint64 n = qMin(kChunk, item.size - done);
                put(item.bytes.constData() + done, n);
                done += n;
                p.Bytes(n, done, item.size);
            }
        } else {
            QFile f(item.path);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Не удалось открыть файл %1: %2").arg(item.path, f.errorString()));
            char buf[kChunk];
            qint64 n;
            // Reading stops at the planned size, so a file that has grown meanwhile is stored up
            // to its earlier length. One that has become shorter ends the loop early and is
            // refused by the check below.
            while (done < item.size && (n = f.read(buf, qMin<qint64>(sizeof buf, item.size - done))) > 0) {
                put(buf, n);
                done += n;
                p.Bytes(n, done, item.size);
            }
            if (done != item.size)
                throw EInOutError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(item.path, f.errorString()));
        }
        p.ItemDone();
    }
    void AddDir(const QString &name)
    {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), name.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFDIR);
        archive_entry_set_perm(e.get(), 0755);
        if (archive_write_header(FA, e.get()) < ARCHIVE_WARN)
            fail();
    }
    void Close()
    {
        if (archive_write_close(FA) != ARCHIVE_OK)
            fail();
    }

private:
    void put(const char *data, qint64 n)
    {
        // libarchive may accept fewer bytes than given, for example beyond the declared size, so a
        // short count is treated as a failure just like a negative one.
        if (archive_write_data(FA, data, size_t(n)) != la_ssize_t(n))
            fail();
    }
    [[noreturn]] void fail()
    {
        throw EInOutError(QStringLiteral("Не удалось записать архив: ") + archiveError(FA, QStringLiteral("ошибка записи")));
    }
    archive *FA;
    Sink &FSink;
};

// The items of an existing archive, read whole, so that the new one can keep them.
struct OldItem
{
    QString name;
    bool dir = false;
    QByteArray bytes;
    qint64 mtime = 0;
};

// Loads every file item unpacked, so memory use grows with the unpacked size of the old archive,
// not its packed size. Any damage raises EZipDamaged before a new archive is begun.
QList<OldItem> readOld(const Source &s)
{
    QList<OldItem> items;
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    int rc;
    while ((rc = r.Next()) == 1) {
        OldItem it;
        it.name = r.Name();
        it.dir = r.IsDir();
        // Links and other special items are not carried over: OldItem can hold only a file or a
        // directory.
        if (!r.IsFile() && !it.dir) {
            r.Skip();
            continue;
        }
        char buf[kChunk];
        qint64 n;
        while ((n = r.Read(buf, sizeof buf)) > 0)
            it.bytes.append(buf, n);
        if (n < 0)
            throw EZipDamaged(r.ErrorString());
        items << it;
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString());
    return items;
}

// Writes old items (those of a planned name replaced in place) and then the other planned ones.
void writeArchive(WriteFormat f, const QList<OldItem> &old, const QList<Planned> &items, Sink &sink, Progress &p)
{
    QHash<QString, int> byName;
    qint64 total = 0;
    for (int i = 0; i < items.size(); ++i) {
        byName.insert(items[i].name.toUpper(), i);
        total += items[i].size;
    }
    // The progress total counts what will be written: a replaced item counts with its new size
    // only. Planned sizes 10 and 20 with one kept item of 5 bytes give 35, however large the
    // replaced item was.
    for (const OldItem &o : old)
        if (!byName.contains(o.name.toUpper()))
            total += o.bytes.size();
    p.SetTotal(total);
    Writer w(f, sink);
    QSet<int> written;
    for (const OldItem &o : old) {
        const auto it = byName.constFind(o.name.toUpper());
        if (it != byName.constEnd()) {
            // An old archive may hold the same name more than once. The first occurrence is
            // replaced and the later ones are dropped, so the planned item is written once.
            if (!written.contains(*it))
                w.Add(items[*it], p);
            written.insert(*it);
        } else if (o.dir) {
            w.AddDir(o.name);
        } else {
            Planned keep;
            keep.name = o.name;
            keep.bytes = o.bytes;
            keep.fromBytes = true;
            keep.size = o.bytes.size();
            keep.mtime = o.mtime;
            w.Add(keep, p);
        }
    }
    for (int i = 0; i < items.size(); ++i)
        if (!written.contains(i))
            w.Add(items[i], p);
    // Closing writes the tail, such as a zip's central directory, so it must succeed before the
    // caller commits the sink.
    w.Close();
}

bool hasWildcard(const QString &s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

// The stored name of a file: relative to the base folder when it lies in it, else the full path
// without the drive colon and the leading separators.
QString storedName(const QString &path, const QString &baseDirectory)
{
    const QString p = QDir::cleanPath(zvzip::slashes(path));
    if (!baseDirectory.isEmpty()) {
        const QString b = QDir::cleanPath(zvzip::slashes(baseDirectory)) + QLatin1Char('/');
        if (p.startsWith(b, Qt::CaseInsensitive))
            return p.mid(b.size());
    }
    QString s = p;
    s.remove(QLatin1Char(':'));
    while (s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    return s;
}

// The size is taken now and is binding later: Writer::Add stores exactly this many bytes or
// raises.
zvzip::Planned plannedFile(const QFileInfo &fi, const QString &baseDirectory)
{
    zvzip::Planned it;
    it.path = fi.absoluteFilePath();
    it.name = storedName(it.path, baseDirectory);
    it.size = fi.size();
    it.mtime = fi.lastModified().toSecsSinceEpoch();
    return it;
}

} // namespace

namespace zvzip {

// A stream is used only when archiveName is empty; volumeSize has no effect there. The format is
// passed separately from type, which serves for reading the old archive.
void buildArchive(const QString &archiveName, QIODevice *stream, TArchiveType type, const QList<Planned> &items,
                  Progress &p, WriteFormat format, qint64 volumeSize)
{
    if (archiveName.isEmpty() && stream) {
        Source old = streamSource(stream, type);
        QList<OldItem> oldItems;
        if (!old.bytes.isEmpty())
            oldItems = readOld(old);
        BytesSink sink;
        writeArchive(format, oldItems, items, sink, p);
        if (auto *buffer = qobject_cast<QBuffer *>(stream)) {
            // Assigning to buffer() replaces the byte array the QBuffer works on, including one
            // owned by the caller; ZipReplaceEntry relies on this to get its result.
            buffer->buffer() = sink.FBytes;
            buffer->seek(0);
        } else {
            if (auto *file = qobject_cast<QFileDevice *>(stream))
                file->resize(0);
            stream->seek(0);
            if (stream->write(sink.FBytes) != sink.FBytes.size())
                throw EInOutError(QStringLiteral("Не удалось записать архив: ") + stream->errorString());
        }
        return;
    }
    QList<OldItem> oldItems;
    // An empty existing file counts as a new archive. With volumes nothing old is read, so such an
    // archive is always written afresh.
    if (volumeSize <= 0 && QFileInfo(archiveName).isFile() && QFileInfo(archiveName).size() > 0)
        oldItems = readOld(fileSource(archiveName, type));
    FileSink sink(archiveName, volumeSize);
    writeArchive(format, oldItems, items, sink, p);
    sink.Commit();
}

// Turns one entry, a file, a folder or a mask, into planned files appended to out. An entry that
// matches nothing adds nothing and raises no error.
void collectEntry(const QString &entry, const QString &baseDirectory, bool recurse, const QString &exclusions,
                  QList<Planned> &out)
{
    QString e = slashes(entry.trimmed());
    if (e.isEmpty())
        return;
    // A path with a drive letter is left alone even where Qt regards it as relative, so C:/x is
    // never joined to the base folder.
    if (QDir::isRelativePath(e) && !(e.size() > 1 && e[1] == QLatin1Char(':')))
        e = QDir(baseDirectory.isEmpty() ? QDir::currentPath() : slashes(baseDirectory)).filePath(e);
    QString dir, mask;
    const QFileInfo fi(e);
    if (!hasWildcard(e) && fi.isFile()) {
        // An empty exclusion list excludes nothing, so it is tested separately from the mask
        // match.
        if (!MatchesMasks(fi.fileName(), exclusions) || exclusions.isEmpty())
            out << plannedFile(fi, baseDirectory);
        return;
    }
    if (!hasWildcard(e) && fi.isDir()) {
        dir = e;
        mask = QStringLiteral("*.*");
    } else {
        dir = fi.path();
        mask = fi.fileName();
    }
    QList<Planned> found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        if (!MatchesMasks(f.fileName(), mask))
            continue;
        if (!exclusions.isEmpty() && (MatchesMasks(f.fileName(), exclusions)
                                      || ZipItemMatches(storedName(f.absoluteFilePath(), baseDirectory), exclusions)))
            continue;
        found << plannedFile(f, baseDirectory);
    }
    // The directory iterator guarantees no order, so sorting makes the archive order repeatable.
    // Only the files of this entry are sorted; the entries keep the caller's order.
    std::sort(found.begin(), found.end(), [](const Planned &a, const Planned &b) { return a.name < b.name; });
    out << found;
}

// Keeps the first item of each name, ignoring case, and the order of the rest. Overlapping masks
// such as *.txt;a* would otherwise store a.txt twice.
QList<Planned> unique(const QList<Planned> &items)
{
    QList<Planned> out;
    QSet<QString> seen;
    for (const Planned &p : items)
        if (!seen.contains(p.name.toUpper())) {
            seen.insert(p.name.toUpper());
            out << p;
        }
    return out;
}

} // namespace zvzip

// ---- public ----

void ZipFileList(const QString &archiveName, QIODevice *archiveStream, const QStringList &files,
                 const QString &baseDirectory, bool recurse, TArchiveType type, TMyWait *WaitForm,
                 const TZipEvents &events)
{
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const zvzip::WriteFormat f = writeFormatOf(t);
    QList<zvzip::Planned> items;
    for (const QString &entry : files)
        zvzip::collectEntry(entry, baseDirectory, recurse, QString(), items);
    zvzip::Progress p(WaitForm, events);
    zvzip::buildArchive(archiveName, archiveStream, t, zvzip::unique(items), p, f);
}

void ZipFilesToFile(const QString &archiveName, const QString &files, const QString &baseDirectory, bool recurse,
                    TMyWait *WaitForm, const TZipEvents &events)
{
    ZipFileList(archiveName, nullptr, zvzip::splitList(files), baseDirectory, recurse, atZip, WaitForm, events);
}

void ZipFilesToStream(QIODevice *archiveStream, const QString &files, const QString &baseDirectory, bool recurse,
                      TArchiveType type, TMyWait *WaitForm, const TZipEvents &events)
{
    ZipFileList(QString(), archiveStream, zvzip::splitList(files), baseDirectory, recurse, type, WaitForm, events);
}

// The source is read whole into memory first, because the item's size must be known before its
// header is written.
void ZipStreamAsFile(const QString &archiveName, QIODevice *archiveStream, QIODevice *source,
                     const QString &storedName, TArchiveType type, TMyWait *WaitForm, const TZipEvents &events)
{
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const zvzip::WriteFormat f = writeFormatOf(t);
    zvzip::Planned it;
    it.name = storedName;
    // Packs the source from its start wherever its position stands; a sequential device cannot
    // seek and gives only what is still unread.
    if (!source->isSequential())
        source->seek(0);
    it.bytes = source->readAll();
    it.fromBytes = true;
    it.size = it.bytes.size();
    it.mtime = QDateTime::currentSecsSinceEpoch();
    zvzip::Progress p(WaitForm, events);
    zvzip::buildArchive(archiveName, archiveStream, t, {it}, p, f);
}

void ZipDirectory(const QString &archiveName, QIODevice *archiveStream, const QString &sourceFolder,
                  const QString &baseDirectory, const QString &masks, const QString &exclusionMasks, TArchiveType type,
                  TMyWait *WaitForm, const TZipEvents &events)
{
    Q_UNUSED(sourceFolder);
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const zvzip::WriteFormat f = writeFormatOf(t);
    QStringList list = zvzip::splitList(masks);
    if (list.isEmpty())
        list << QStringLiteral("*.*");
    QList<zvzip::Planned> items;
    // Subfolders are always searched here, and an empty mask list has already become *.*, which
    // takes the base folder as a whole.
    for (const QString &m : list)
        zvzip::collectEntry(m, baseDirectory, true, exclusionMasks, items);
    zvzip::Progress p(WaitForm, events);
    zvzip::buildArchive(archiveName, archiveStream, t, zvzip::unique(items), p, f);
}

QByteArray ZipBytesAsFile(const QByteArray &data, const QString &name)
{
    QByteArray out;
    ZipReplaceEntry(out, name, data);
    return out;
}

// The QBuffer works directly on archive, so buildArchive's replacement of its contents is the
// result. If packing raises, archive keeps its previous bytes.
void ZipReplaceEntry(QByteArray &archive, const QString &name, const QByteArray &data)
{
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadWrite);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    ZipStreamAsFile(QString(), &buffer, &source, name, atZip);
}
