#include "zvZIPUnit.h"

#include "SettingsLinks.h"
#include "zvFiles.h"
#include "zvWaitUnit1.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <atomic>

namespace {

const QString kBadName = QStringLiteral("Недопустимое имя файла в архиве: ");
const QString kNoWrite = QStringLiteral("Запись архивов этого типа не поддерживается: ");
const QString kNoPassword = QStringLiteral("Архивы 7z с паролем не поддерживаются в этой системе");
const QString kNotFound = QStringLiteral("Архив %1 не найден");
const QString kPackThread = QStringLiteral("Ошибка в потоке упаковки: ");
const QString kExtractThread = QStringLiteral("Ошибка в потоке распаковки: ");
const QString kTooLarge = QStringLiteral("Размер распакованных данных архива превышает %1 байт");
const QString kPlacing = QStringLiteral("Размещение файлов в архиве");
const QString kPacking = QStringLiteral("Упаковка файлов");
const QString kCollecting = QStringLiteral("Сбор файлов для упаковки");
const QString kExtracting = QStringLiteral("Извлечение файлов из архива");
const QString kDefaultLibrary = QStringLiteral("7z.dll");

constexpr qint64 kChunk = 65536;

QString archiveError(archive *a, const QString &fallback)
{
    const char *s = a ? archive_error_string(a) : nullptr;
    return s && *s ? QString::fromLocal8Bit(s) : fallback;
}

// The archive as the readers take it: files (volumes in order) or bytes.
struct Source
{
    QStringList files;
    QByteArray bytes;
    bool inMemory = false;
    TArchiveType type = atUnknown;
};

Source fileSource(const QString &name, TArchiveType hint)
{
    Source s;
    s.files << name;
    s.type = hint == atUnknown ? ArchiveTypeByName(name) : hint;
    return s;
}

Source streamSource(QIODevice *dev, TArchiveType hint)
{
    Source s;
    s.inMemory = true;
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
    if (s.files.size() == 1)
        return r.OpenFile(s.files.first(), s.type);
    // volumes: the reader joins them in order
    return r.OpenFile(s.files.join(QLatin1Char('\n')), s.type);
}

// ---- progress, stop and the caller's events ----

class Progress
{
public:
    Progress(TMyWait *wait, const TZipEvents &events, std::shared_ptr<WaitLink> link = nullptr)
        : FWait(wait), FEvents(events), FLink(std::move(link))
    {
        FStopTimer.start();
    }

    void SetTotal(qint64 total) { FTotal = total; }
    void Text(const QString &second)
    {
        if (FLink)
            FLink->PerformText(WM_WAIT_SENDTEXT, QString(), second);
        else if (FWait)
            FWait->SetAdvancedText(second);
    }
    void ItemStart(const QString &name)
    {
        FItem = name;
        FItemPercent = -1;
        if (FLink)
            FLink->PerformText(WM_WAIT_SENDTEXT, QString(), name);
        else if (FWait)
            FWait->SetAdvancedText(name);
        item(0);
    }
    // bytes of the current item done, out of its size
    void Bytes(qint64 n, qint64 itemDone, qint64 itemSize)
    {
        FDone += n;
        const int p = FTotal > 0 ? int(qMin<qint64>(100, FDone * 100 / FTotal)) : 100;
        if (p != FPercent) {
            FPercent = p;
            archivePercent(p);
        }
        if (itemSize > 0)
            item(int(qMin<qint64>(99, itemDone * 100 / itemSize)));
    }
    void ItemDone()
    {
        item(100);
        if (!FResult.isEmpty())
            FResult += QLatin1Char(';');
        FResult += FItem;
    }
    QString Result() const { return FResult; }

private:
    void archivePercent(int p)
    {
        bool abort = false;
        if (FLink) {
            FLink->Perform(WM_WAIT_PROGRESS, p, 100);
            abort = linkStop();
        } else if (FWait) {
            const int span = FWait->ProgressBarMax() - FWait->ProgressBarMin();
            FWait->SetProgressBarPos(span > 0 ? p * 100 / span : p);
            abort = waitStop();
        }
        if (FEvents.OnArchiveProgress)
            FEvents.OnArchiveProgress(p, abort);
        if (abort)
            Abort();
    }
    void item(int p)
    {
        if (p == FItemPercent)
            return;
        FItemPercent = p;
        bool abort = FLink ? linkStop() : waitStop();
        if (FEvents.OnArchiveItemProgress)
            FEvents.OnArchiveItemProgress(FItem, p, abort);
        if (abort)
            Abort();
    }
    bool waitStop() { return FWait && FWait->CanStop() && FWait->CheckStop(); }
    // The worker asks its window at most once a second.
    bool linkStop()
    {
        if (FStopAsked && FStopTimer.elapsed() < 1000)
            return false;
        FStopAsked = true;
        FStopTimer.restart();
        return FLink->StopAnswer() == 1;
    }

    TMyWait *FWait;
    const TZipEvents &FEvents;
    std::shared_ptr<WaitLink> FLink;
    QElapsedTimer FStopTimer;
    bool FStopAsked = false;
    qint64 FTotal = 0, FDone = 0;
    int FPercent = -1, FItemPercent = -1;
    QString FItem, FResult;
};

// ---- writing ----

// Where the archive bytes go: a file under a temporary name, several volume files, or bytes.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual bool Write(const char *data, qint64 size) = 0;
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
    void Commit() override {}
    QByteArray FBytes;
};

class FileSink : public Sink
{
public:
    // volumeSize > 0: name.001, name.002 … of at most volumeSize bytes each.
    FileSink(const QString &name, qint64 volumeSize) : FName(name), FVolumeSize(volumeSize) {}
    bool Write(const char *data, qint64 size) override
    {
        while (size > 0) {
            if (FFiles.empty() || (FVolumeSize > 0 && FInVolume >= FVolumeSize)) {
                const QString n = FVolumeSize > 0 ? FName + QStringLiteral(".%1").arg(FFiles.size() + 1, 3, 10, QLatin1Char('0'))
                                                  : FName;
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
    qint64 FInVolume = 0;
    std::vector<std::unique_ptr<QSaveFile>> FFiles;
};

la_ssize_t sinkWrite(archive *, void *client, const void *buffer, size_t length)
{
    try {
        return static_cast<Sink *>(client)->Write(static_cast<const char *>(buffer), qint64(length)) ? la_ssize_t(length) : -1;
    } catch (...) {
        return -1;
    }
}

enum class WriteFormat { Zip, Tar, GzTar, BzTar, Gz, Bz2, SevenZip };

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

// One item to write: a file on disk or bytes.
struct Planned
{
    QString name;
    QString path;
    QByteArray bytes;
    bool fromBytes = false;
    qint64 size = 0;
    qint64 mtime = 0;
};

class Writer
{
public:
    Writer(WriteFormat f, Sink &sink) : FSink(sink)
    {
        FA = archive_write_new();
        switch (f) {
        case WriteFormat::Zip:
            archive_write_set_format_zip(FA);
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
            archive_write_set_format_raw(FA);
            archive_write_add_filter_gzip(FA);
            break;
        case WriteFormat::Bz2:
            archive_write_set_format_raw(FA);
            archive_write_add_filter_bzip2(FA);
            break;
        case WriteFormat::SevenZip: archive_write_set_format_7zip(FA); break;
        }
        archive_write_set_bytes_in_last_block(FA, 1);
        if (archive_write_open(FA, &FSink, nullptr, sinkWrite, nullptr) != ARCHIVE_OK)
            fail();
    }
    ~Writer()
    {
        if (FA)
            archive_write_free(FA);
    }

    void Add(const Planned &item, Progress &p)
    {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), item.name.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), item.size);
        archive_entry_set_mtime(e.get(), item.mtime, 0);
        p.ItemStart(item.name);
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
    for (const OldItem &o : old)
        if (!byName.contains(o.name.toUpper()))
            total += o.bytes.size();
    p.SetTotal(total);
    Writer w(f, sink);
    QSet<int> written;
    for (const OldItem &o : old) {
        const auto it = byName.constFind(o.name.toUpper());
        if (it != byName.constEnd()) {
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
    w.Close();
}

// Builds the archive into a file or a stream, keeping what it held before.
void buildArchive(const QString &archiveName, QIODevice *stream, TArchiveType type, const QList<Planned> &items,
                  Progress &p, WriteFormat format, qint64 volumeSize = 0)
{
    if (archiveName.isEmpty() && stream) {
        Source old = streamSource(stream, type);
        QList<OldItem> oldItems;
        if (!old.bytes.isEmpty())
            oldItems = readOld(old);
        BytesSink sink;
        writeArchive(format, oldItems, items, sink, p);
        if (auto *buffer = qobject_cast<QBuffer *>(stream)) {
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
    if (volumeSize <= 0 && QFileInfo(archiveName).isFile() && QFileInfo(archiveName).size() > 0)
        oldItems = readOld(fileSource(archiveName, type));
    FileSink sink(archiveName, volumeSize);
    writeArchive(format, oldItems, items, sink, p);
    sink.Commit();
}

// ---- collecting files ----

QString slashes(QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); }

bool hasWildcard(const QString &s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

// The stored name of a file: relative to the base folder when it lies in it, else the full path
// without the drive colon and the leading separators.
QString storedName(const QString &path, const QString &baseDirectory)
{
    const QString p = QDir::cleanPath(slashes(path));
    if (!baseDirectory.isEmpty()) {
        const QString b = QDir::cleanPath(slashes(baseDirectory)) + QLatin1Char('/');
        if (p.startsWith(b, Qt::CaseInsensitive))
            return p.mid(b.size());
    }
    QString s = p;
    s.remove(QLatin1Char(':'));
    while (s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    return s;
}

Planned plannedFile(const QFileInfo &fi, const QString &baseDirectory)
{
    Planned it;
    it.path = fi.absoluteFilePath();
    it.name = storedName(it.path, baseDirectory);
    it.size = fi.size();
    it.mtime = fi.lastModified().toSecsSinceEpoch();
    return it;
}

// The files an entry names or matches: a file, a folder (all its files) or folder + mask;
// relative entries lie in the base folder.
void collectEntry(const QString &entry, const QString &baseDirectory, bool recurse, const QString &exclusions,
                  QList<Planned> &out)
{
    QString e = slashes(entry.trimmed());
    if (e.isEmpty())
        return;
    if (QDir::isRelativePath(e) && !(e.size() > 1 && e[1] == QLatin1Char(':')))
        e = QDir(baseDirectory.isEmpty() ? QDir::currentPath() : slashes(baseDirectory)).filePath(e);
    QString dir, mask;
    const QFileInfo fi(e);
    if (!hasWildcard(e) && fi.isFile()) {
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
    std::sort(found.begin(), found.end(), [](const Planned &a, const Planned &b) { return a.name < b.name; });
    out << found;
}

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

QStringList splitList(const QString &s)
{
    QStringList out;
    for (const QString &x : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!x.trimmed().isEmpty())
            out << x.trimmed();
    return out;
}

// ---- extraction ----

struct Selection
{
    QString mask;
    QString exclusion;
    bool selected(const QString &name) const
    {
        return ZipItemMatches(name, mask) && (exclusion.isEmpty() || !ZipItemMatches(name, exclusion));
    }
};

// Checks every item name and the declared sizes before anything is written.
qint64 checkArchive(const Source &s, const Selection &sel, qint64 maxUnpacked)
{
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString(), true);
    qint64 total = 0;
    int rc;
    bool first = true;
    while ((rc = r.Next()) == 1) {
        first = false;
        const QString name = r.Name();
        if (r.IsLink() || !SafeZipEntryName(name))
            throw EZipEntryName(name);
        if (r.IsFile() && sel.selected(name))
            total += qMax<qint64>(r.DeclaredSize(), 0);
        if (maxUnpacked > 0 && total > maxUnpacked)
            throw EZipTooLarge(kTooLarge.arg(maxUnpacked));
        r.Skip();
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString(), first);
    return total;
}

QString extractArchive(const Source &s, const QString &directory, const Selection &sel, Progress &p,
                       qint64 maxUnpacked, QString *selectedNames = nullptr)
{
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
        if (selectedNames)
            *selectedNames += (selectedNames->isEmpty() ? QString() : QStringLiteral(";")) + name;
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
            if (maxUnpacked > 0 && unpacked > maxUnpacked)
                throw EZipTooLarge(kTooLarge.arg(maxUnpacked));
            if (out.write(buf, n) != n)
                throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(target, out.errorString()));
            p.Bytes(n, done, size);
        }
        if (n < 0)
            throw EZipDamaged(r.ErrorString());
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EInOutError(QStringLiteral("Не удалось заменить файл ") + target);
        if (!out.rename(target))
            throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(target, out.errorString()));
        out.setAutoRemove(false);
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        p.ItemDone();
    }
    if (rc < 0)
        throw EZipDamaged(r.ErrorString());
    return p.Result();
}

// ---- 7-Zip ----

// The volumes of an archive: name.001, name.002 … when the name is a first volume or only its
// volumes exist; else the name itself.
QStringList sevenZipVolumes(const QString &archiveName)
{
    QString base;
    static const QRegularExpression first(QStringLiteral("\\.001$"));
    if (first.match(archiveName).hasMatch())
        base = archiveName.left(archiveName.size() - 4);
    else if (!QFileInfo::exists(archiveName) && QFileInfo::exists(archiveName + QStringLiteral(".001")))
        base = archiveName;
    if (base.isEmpty())
        return {archiveName};
    QStringList volumes;
    for (int i = 1;; ++i) {
        const QString v = base + QStringLiteral(".%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(v))
            break;
        volumes << v;
    }
    return volumes;
}

// Runs a job in a worker thread while the caller keeps its events live; the job's failure is
// raised with the prefix, a stop as the silent abort.
void runInWorker(const std::function<void()> &job, const QString &prefix)
{
    QString error;
    bool aborted = false;
    std::unique_ptr<QThread> t(QThread::create([&] {
        try {
            job();
        } catch (const EAbort &) {
            aborted = true;
        } catch (const Exception &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
    }));
    t->start();
    while (!t->wait(10))
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    if (aborted)
        Abort();
    if (!error.isEmpty())
        throw Exception(prefix + error);
}

} // namespace

// ---- public ----

EZipEntryName::EZipEntryName(const QString &name) : Exception(kBadName + name), FName(name) {}

TArchiveType ArchiveTypeByName(const QString &fileName)
{
    const QString n = fileName.toLower();
    if (n.endsWith(QLatin1String(".zip")))
        return atZip;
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
    static const char *const names[] = {"atUnknown", "atZip",        "atSpannedZip", "atSelfExtZip", "atTar",
                                        "atGzip",    "atGzippedTar", "atCab",        "atBzip2",      "atBzippedTar"};
    return QString::fromLatin1(names[int(t)]);
}

bool ZipItemMatches(const QString &itemName, const QString &masks)
{
    const QStringList list = splitList(masks);
    if (list.isEmpty())
        return true;
    const QString name = slashes(itemName);
    const QString last = name.section(QLatin1Char('/'), -1);
    for (const QString &m : list) {
        const QString mask = slashes(m);
        if (mask.contains(QLatin1Char('/')) ? MatchesMasks(name, mask) : MatchesMasks(last, mask))
            return true;
    }
    return false;
}

bool SafeZipEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false;
    const QStringList steps = slashes(name).split(QLatin1Char('/'));
    return !steps.contains(QStringLiteral(".."));
}

TArchiveType CheckZip(const QString &archiveName, QIODevice *archiveStream, TArchiveType hint)
{
    if (archiveStream && archiveName.isEmpty()) {
        if (archiveStream->size() == 0) {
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

void ZipFileList(const QString &archiveName, QIODevice *archiveStream, const QStringList &files,
                 const QString &baseDirectory, bool recurse, TArchiveType type, TMyWait *WaitForm,
                 const TZipEvents &events)
{
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const WriteFormat f = writeFormatOf(t);
    QList<Planned> items;
    for (const QString &entry : files)
        collectEntry(entry, baseDirectory, recurse, QString(), items);
    Progress p(WaitForm, events);
    buildArchive(archiveName, archiveStream, t, unique(items), p, f);
}

void ZipFilesToFile(const QString &archiveName, const QString &files, const QString &baseDirectory, bool recurse,
                    TMyWait *WaitForm, const TZipEvents &events)
{
    ZipFileList(archiveName, nullptr, splitList(files), baseDirectory, recurse, atZip, WaitForm, events);
}

void ZipFilesToStream(QIODevice *archiveStream, const QString &files, const QString &baseDirectory, bool recurse,
                      TArchiveType type, TMyWait *WaitForm, const TZipEvents &events)
{
    ZipFileList(QString(), archiveStream, splitList(files), baseDirectory, recurse, type, WaitForm, events);
}

void ZipStreamAsFile(const QString &archiveName, QIODevice *archiveStream, QIODevice *source,
                     const QString &storedName, TArchiveType type, TMyWait *WaitForm, const TZipEvents &events)
{
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const WriteFormat f = writeFormatOf(t);
    Planned it;
    it.name = storedName;
    if (!source->isSequential())
        source->seek(0);
    it.bytes = source->readAll();
    it.fromBytes = true;
    it.size = it.bytes.size();
    it.mtime = QDateTime::currentSecsSinceEpoch();
    Progress p(WaitForm, events);
    buildArchive(archiveName, archiveStream, t, {it}, p, f);
}

void ZipDirectory(const QString &archiveName, QIODevice *archiveStream, const QString &sourceFolder,
                  const QString &baseDirectory, const QString &masks, const QString &exclusionMasks, TArchiveType type,
                  TMyWait *WaitForm, const TZipEvents &events)
{
    Q_UNUSED(sourceFolder);
    const TArchiveType t = CheckZip(archiveName, archiveStream, type);
    const WriteFormat f = writeFormatOf(t);
    QStringList list = splitList(masks);
    if (list.isEmpty())
        list << QStringLiteral("*.*");
    QList<Planned> items;
    for (const QString &m : list)
        collectEntry(m, baseDirectory, true, exclusionMasks, items);
    Progress p(WaitForm, events);
    buildArchive(archiveName, archiveStream, t, unique(items), p, f);
}

QString UnzipFiles(const QString &archiveName, QIODevice *archiveStream, const QString &directory,
                   const QString &fileMask, const QString &exclusionMask, TArchiveType type, TMyWait *WaitForm,
                   const TZipEvents &events, qint64 maxUnpacked)
{
    const Source s = !archiveName.isEmpty() ? fileSource(archiveName, type)
                                            : streamSource(archiveStream, type == atUnknown ? atZip : type);
    Progress p(WaitForm, events);
    Selection sel{fileMask.trimmed().isEmpty() ? QStringLiteral("*.*") : fileMask, exclusionMask};
    return extractArchive(s, directory, sel, p, maxUnpacked);
}

bool UnzipFileToStream(const QString &archiveName, QIODevice *output, const QString &name, TMyWait *WaitForm,
                       const TZipEvents &events)
{
    QFile f(archiveName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл %1: %2").arg(archiveName, f.errorString()));
    return UnzipStreamToStream(&f, output, name, WaitForm, events, atZip);
}

bool UnzipStreamToStream(QIODevice *archiveStream, QIODevice *output, const QString &name, TMyWait *WaitForm,
                         const TZipEvents &events, TArchiveType type)
{
    const Source s = streamSource(archiveStream, type);
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    Progress p(WaitForm, events);
    int rc;
    while ((rc = r.Next()) == 1) {
        if (!r.IsFile() || !ZipItemMatches(r.Name(), name)) {
            r.Skip();
            continue;
        }
        const qint64 size = r.DeclaredSize();
        p.SetTotal(size);
        p.ItemStart(r.Name());
        QByteArray data;
        char buf[kChunk];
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
    dest.clear();
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    QBuffer out(&dest);
    out.open(QIODevice::WriteOnly);
    try {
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
    const Source s = !archiveName.isEmpty() ? fileSource(archiveName, type)
                                            : streamSource(archiveStream, type == atUnknown ? atZip : type);
    TArchiveReader r;
    if (!openSource(r, s))
        throw EZipDamaged(r.ErrorString());
    Progress p(WaitForm, events);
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
        char buf[kChunk];
        qint64 n;
        while ((n = r.Read(buf, sizeof buf)) > 0) {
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
    for (const auto &s : list)
        if (s && s->FileName.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

QByteArray ZipBytesAsFile(const QByteArray &data, const QString &name)
{
    QByteArray out;
    ZipReplaceEntry(out, name, data);
    return out;
}

void ZipReplaceEntry(QByteArray &archive, const QString &name, const QByteArray &data)
{
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadWrite);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    ZipStreamAsFile(QString(), &buffer, &source, name, atZip);
}

// ---- 7-Zip ----

QString SevenZipLibraryPath()
{
    const QString folder = SevenZipLibraryFolder();
    return folder.isEmpty() ? kDefaultLibrary : IncludeTrailingPathDelimiter(folder) + kDefaultLibrary;
}

void SevenZipPackFiles(const QString &archiveName, const QString &files, const QString &baseDirectory,
                       qint64 volumeSize, const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                       quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    SevenZipPack(archiveName, splitList(files), baseDirectory, volumeSize, password, solidBlockSize, numberOfThreads,
                 dictionarySize, WaitForm, events);
}

void SevenZipPack(const QString &archiveName, const QStringList &files, const QString &baseDirectory,
                  qint64 volumeSize, const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                  quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    Q_UNUSED(solidBlockSize);
    Q_UNUSED(numberOfThreads);
    Q_UNUSED(dictionarySize);
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    std::shared_ptr<WaitLink> link = WaitForm ? WaitForm->Link() : nullptr;
    runInWorker(
        [&] {
            Progress p(nullptr, events, link);
            p.Text(kPlacing);
            QList<Planned> items;
            for (const QString &entry : files)
                collectEntry(entry, baseDirectory, true, QString(), items);
            p.Text(kPacking);
            buildArchive(archiveName, nullptr, atUnknown, unique(items), p, WriteFormat::SevenZip, volumeSize);
        },
        kPackThread);
}

void SevenZipPackDirectory(const QString &archiveName, const QString &sourceFolders, const QString &baseDirectory,
                           const QString &fileMask, const QString &exclusionMask, qint64 volumeSize,
                           const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                           quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    if (WaitForm)
        WaitForm->SetAdvancedText(kCollecting);
    QStringList files;
    const QString mask = fileMask.trimmed().isEmpty() ? QStringLiteral("*.*") : fileMask;
    for (const QString &folder : splitList(sourceFolders)) {
        QList<Planned> found;
        collectEntry(QDir(slashes(folder)).filePath(mask), QString(), true, exclusionMask, found);
        for (const Planned &p : found)
            files << p.path;
    }
    SevenZipPack(archiveName, files, baseDirectory, volumeSize, password, solidBlockSize, numberOfThreads,
                 dictionarySize, WaitForm, events);
}

QString SevenZipExtract(const QString &archiveName, const QString &directory, const QString &fileMask,
                        const QString &exclusionMask, const QString &password, TMyWait *WaitForm,
                        const TZipEvents &events)
{
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    const QStringList volumes = sevenZipVolumes(archiveName);
    if (volumes.isEmpty() || !QFileInfo(volumes.first()).isFile())
        throw Exception(kNotFound.arg(archiveName));
    std::shared_ptr<WaitLink> link = WaitForm ? WaitForm->Link() : nullptr;
    QString selected;
    runInWorker(
        [&] {
            Progress p(nullptr, events, link);
            p.Text(kExtracting);
            Source s;
            s.files = volumes;
            extractArchive(s, directory, Selection{fileMask, exclusionMask}, p, 0, &selected);
        },
        kExtractThread);
    return selected;
}

// ---- TArchiveReader ----

TArchiveReader::TArchiveReader() = default;

TArchiveReader::~TArchiveReader()
{
    if (FArchive)
        archive_read_free(FArchive);
}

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
    case atGzip:
    case atBzip2:
        archive_read_support_format_raw(FArchive);
        archive_read_support_filter_all(FArchive);
        break;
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
    FFileNamePtrs.push_back(nullptr);
    return archive_read_open_filenames(FArchive, FFileNamePtrs.data(), size_t(blockSize)) == ARCHIVE_OK;
}

bool TArchiveReader::OpenBytes(const QByteArray &bytes, TArchiveType hint)
{
    init(hint);
    FBytes = bytes;
    return archive_read_open_memory(FArchive, FBytes.constData(), size_t(FBytes.size())) == ARCHIVE_OK;
}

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
    const char *raw = archive_entry_pathname_utf8(FEntry);
    if (!raw)
        raw = archive_entry_pathname(FEntry);
    QString name = QString::fromUtf8(raw ? raw : "");
    // a gzip or bzip2 file holds one item named after the file
    if (archive_format(FArchive) == ARCHIVE_FORMAT_RAW && !FFileNames.isEmpty())
        name = QFileInfo(QFile::decodeName(FFileNames.first())).completeBaseName();
    return name;
}

bool TArchiveReader::IsFile() const { return FEntry && archive_entry_filetype(FEntry) == AE_IFREG && !IsLink(); }
bool TArchiveReader::IsDir() const { return FEntry && archive_entry_filetype(FEntry) == AE_IFDIR; }
bool TArchiveReader::IsLink() const
{
    return FEntry && (archive_entry_filetype(FEntry) == AE_IFLNK || archive_entry_hardlink(FEntry) != nullptr
                      || archive_entry_symlink(FEntry) != nullptr);
}

qint64 TArchiveReader::DeclaredSize() const
{
    return FEntry && archive_entry_size_is_set(FEntry) ? qint64(archive_entry_size(FEntry)) : -1;
}

qint64 TArchiveReader::Read(char *buffer, qint64 size)
{
    const la_ssize_t n = archive_read_data(FArchive, buffer, size_t(size));
    return n < 0 ? -1 : qint64(n);
}

void TArchiveReader::Skip() { archive_read_data_skip(FArchive); }

qint64 TArchiveReader::PackedBytes() const { return qint64(archive_filter_bytes(FArchive, -1)); }

QString TArchiveReader::ErrorString() const { return archiveError(FArchive, QStringLiteral("архив повреждён")); }
