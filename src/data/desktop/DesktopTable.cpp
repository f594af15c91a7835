/*
 * Implements tables and queries over Paradox and dBase/FoxPro files. Opening reads the whole file
 * into a row store, and FRecNos maps each row's Id (from 1) to its record number in the file.
 * Posts and deletes on dBase files change single records through a DbfWriter, while a Paradox file
 * is rewritten whole in a temporary folder; both go through writeLocked. A stamp of the file taken
 * after each write lets RefreshIfChanged notice other programs' changes. Index tags read at
 * opening are kept in memory, because the first write deletes the index, and written back on flush
 * or close. A live query passes its edits to an inner TTable.
 */
#include "DesktopTable.h"

#include "DataSetKeys.h"
#include "DesktopTableParts.h"

#include "DbfTable.h"
#include "DbfWriter.h"
#include "Exceptions.h"
#include "LocalSQL.h"
#include "MdxWriter.h"
#include "ParadoxTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using DesktopTableParts::StoreGrab;
using DesktopTableParts::WithSlash;

namespace {

const QString kTextTables = QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе");
const QString kLocked = QStringLiteral("Таблица заблокирована другим пользователем: ");

// The files that belong to a table besides itself.
QStringList CompanionFiles(const QString &path)
{
    // Base names are compared without regard to case and up to the last dot: for "Orders.db" the
    // file "ORDERS.X01" belongs, "Orders2.PX" does not. The table itself is never listed, as its
    // own extension is not among the kinds.
    const QFileInfo fi(path);
    const QDir dir = fi.dir();
    const QString base = fi.completeBaseName();
    QStringList out;
    const QStringList entries = dir.entryList(QDir::Files);
    static const QRegularExpression kinds(QStringLiteral("^\\.(DBT|FPT|MDX|CDX|PX|MB|X[0-9A-F]{2}|Y[0-9A-F]{2}|XG[0-9A-F]|YG[0-9A-F]|VAL|TV|FAM)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString &e : entries) {
        const int dot = e.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0 || e.left(dot).compare(base, Qt::CaseInsensitive) != 0)
            continue;
        if (kinds.match(e.mid(dot)).hasMatch())
            out << dir.filePath(e);
    }
    return out;
}

// Secondary index files of a Paradox table (they would no longer match a rewritten table).
void DeleteParadoxSecondary(const QString &path)
{
    // Leaves the primary index and the memo file alone; those are replaced when the new table's
    // files are moved in.
    static const QRegularExpression secondary(QStringLiteral("\\.(X[0-9A-F]{2}|Y[0-9A-F]{2}|XG[0-9A-F]|YG[0-9A-F])$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString &f : CompanionFiles(path))
        if (secondary.match(f).hasMatch())
            QFile::remove(f);
}

// The ".MDX" tags of a dBase table: a header block, a tag table at 544 (32-byte entries: the
// tag header's block, the name), and per tag a header block with the key format (0x08
// descending), the unique flag (byte 23, 0x40) and the key expression (from byte 24).
std::vector<TIndexDef> ReadMdxTags(const QString &mdx)
{
    // A file that cannot be opened gives no tags, while one too short for its header, or with a
    // tag pointing past the end, raises Exception.
    std::vector<TIndexDef> out;
    QFile f(mdx);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray b = f.readAll();
    if (b.size() < 544)
        throw Exception(QStringLiteral("Файл индексов повреждён: ") + mdx);
    const int tags = quint8(b[28]) | quint8(b[29]) << 8;
    // A zero length byte falls back to 32. With 32-byte entries the third tag (i = 2) is read at
    // 544 + 64 = 608.
    const int entryLength = quint8(b[26]) ? quint8(b[26]) : 32;
    for (int i = 0; i < tags && i < 48; ++i) {
        const int at = 544 + i * entryLength;
        if (at + 32 > b.size())
            break;
        const quint32 page = quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
                             | quint32(quint8(b[at + 3])) << 24;
        TIndexDef d;
        d.Name = QString::fromLatin1(b.constData() + at + 4, int(qstrnlen(b.constData() + at + 4, 11))).trimmed();
        // Blocks count in 512-byte units, so page 4 puts the tag header at byte 2048. The check
        // for 124 bytes covers the flags and the longest expression read, 24 + 100.
        const qint64 head = qint64(page) * 512;
        if (head + 124 > b.size())
            throw Exception(QStringLiteral("Файл индексов повреждён: ") + mdx);
        d.Descending = (quint8(b[int(head + 8)]) & 0x08) != 0;
        d.Unique = (quint8(b[int(head + 23)]) & 0x40) != 0;
        d.Expression = QString::fromLatin1(b.constData() + head + 24, int(qstrnlen(b.constData() + head + 24, 100))).trimmed();
        out.push_back(d);
    }
    return out;
}

// The tags of a dBase table's production index (none without the file).
std::vector<MdxTag> MdxTagsOfFile(const QString &table)
{
    std::vector<MdxTag> out;
    const QFileInfo fi(table);
    // The upper-case name is tried first and the search stops at the first file found, so tags of
    // two files are never mixed.
    for (const char *e : {".MDX", ".mdx"}) {
        const QString mdx = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(e);
        if (QFileInfo(mdx).isFile()) {
            for (const TIndexDef &d : ReadMdxTags(mdx))
                out.push_back({d.Name, d.Expression, d.Unique, d.Descending});
            break;
        }
    }
    return out;
}

// Writes the index after a whole-table rewrite that deleted it; tags that cannot be written
// leave none, as before.
void RestoreIndex(const QString &table, const std::vector<MdxTag> &tags)
{
    // Without tags no index file is written at all. A failure is traced and swallowed, because the
    // table itself has already been rewritten successfully.
    if (tags.empty())
        return;
    try {
        MdxWriter::WriteFile(table, tags);
    } catch (const Exception &e) {
        TBDEDataSet::Trace(QStringLiteral("Индекс не перестроен: ") + e.message());
    }
}

} // namespace

// ---------------------------------------------------------------------------- TTable

TTable::TTable() = default;

TTable::~TTable()
{
    Close();
}

bool TTable::QFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

QString TTable::Folder() const
{
    return DatabaseFolder();
}

// An absolute name ignores the folder, and a name with any extension is taken as it stands.
// Otherwise the extension comes from TableType or, for the default type, from the first file found
// in the order listed. When nothing exists the upper-case form is returned, so CreateTable has a
// name to create.
QString TTable::FilePath() const
{
    const QString name = TableName.trimmed();
    if (name.isEmpty())
        return QString();
    QString path = QFileInfo(name).isAbsolute() ? name : Folder() + name;
    if (!QFileInfo(name).suffix().isEmpty())
        return path;
    // The lower-case file is chosen only when it exists and the upper-case one does not, since
    // file names may be case-sensitive.
    auto either = [&path](const char *upper) {
        const QString up = path + QLatin1String(upper);
        const QString low = path + QString::fromLatin1(upper).toLower();
        return !QFileExists(up) && QFileExists(low) ? low : up;
    };
    switch (TableType) {
    case ttParadox: return either(".DB");
    case ttDBase: case ttFoxPro: return either(".DBF");
    case ttASCII: return either(".TXT");
    default:
        for (const char *e : {".DB", ".DBF", ".TXT", ".db", ".dbf", ".txt"})
            if (QFileExists(path + QLatin1String(e)))
                return path + QLatin1String(e);
        return path + QStringLiteral(".DB");
    }
}

// The extension outweighs TableType: "a.txt" is a text table even when the type says dBase.
// TableType still tells FoxPro from dBase for ".DBF", and decides for unfamiliar extensions, with
// Paradox as the default.
TTableType TTable::EffectiveType() const
{
    const QString ext = QFileInfo(FilePath()).suffix().toUpper();
    if (ext == QLatin1String("DB"))
        return ttParadox;
    if (ext == QLatin1String("DBF"))
        return TableType == ttFoxPro ? ttFoxPro : ttDBase;
    if (ext == QLatin1String("TXT"))
        return ttASCII;
    return TableType == ttDefault ? ttParadox : TableType;
}

RowStorePtr TTable::InternalOpen()
{
    const QString path = FilePath();
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указано имя таблицы"));
    const TTableType type = EffectiveType();
    if (type == ttASCII)
        throw EDatabaseError(kTextTables);
    if (!QFileExists(path))
        throw EDatabaseError(QStringLiteral("Таблица не найдена: ") + path);
    // Joining the session opens it, so its startup handler runs before the table is read.
    attach();
    StoreGrab tmp;
    std::vector<quint32> recNos;
    std::unique_ptr<DbfWriter> writer;
    int keys = 0;
    if (type == ttParadox) {
        ParadoxTable::Info info;
        ParadoxTable::ReadFile(path, tmp, &info);
        keys = info.KeyFields;
        // Paradox rows are numbered 1 to n in reading order. For dBase files the reader fills in
        // the record numbers, which need not be consecutive when deleted records are left out.
        recNos.resize(size_t(tmp.RecordCount()));
        for (size_t i = 0; i < recNos.size(); ++i)
            recNos[i] = quint32(i + 1);
    } else {
        DbfTable::ReadFileWithMemo(path, tmp, &recNos);
        if (!ReadOnly || Exclusive) {
            try {
                writer = std::make_unique<DbfWriter>(path);
            } catch (const Exception &) {
                if (Exclusive)
                    throw;
                // a file that cannot be written is shown; a post then names the fault
            }
        }
    }
    // The lock is taken on the writer's descriptor, the same one later writes use. FLockCount then
    // starts at 1, which makes writeLocked skip its own locking for as long as the table is open.
    if (Exclusive && writer && !writer->TryLock(true))
        throw EDatabaseError(kLocked + path);
    FOpenPath = path;
    FOpenType = type;
    FRecNos = std::move(recNos);
    FWriter = std::move(writer);
    FParadoxKeys = keys;
    FLockCount = Exclusive && FWriter ? 1 : 0;
    FMdxStale = false;
    // The tags are remembered now because the first write deletes the index file, after which they
    // could no longer be read from disk.
    FMdxTags.clear();
    if (type != ttParadox) {
        try {
            FMdxTags = MdxTagsOfFile(path);
        } catch (const Exception &) {
            // a damaged index is deleted by the first write and not written again
        }
    }
    SetReadOnly(ReadOnly);
    MutableFieldDefs() = tmp.GetFieldDefs();
    RowStorePtr store = tmp.Store();
    stamp();
    Trace(QStringLiteral("Таблица загружена: %1, строк: %2").arg(path).arg(store->Rows.size()));
    return store;
}

void TTable::InternalClose()
{
    // Must come before the fields below are cleared: the rebuild needs the path, the writer, the
    // tags and any lock still held.
    try {
        rebuildStaleIndex();
    } catch (const std::exception &e) {
        // the index stays deleted: no index is safe, a stale one is not
        Trace(QStringLiteral("Индекс не перестроен: ") + QString::fromUtf8(e.what()));
    }
    FMdxTags.clear();
    FMdxStale = false;
    FChangedElsewhere = false;
    FStampPending = false;
    FWriter.reset();
    FLockCount = 0;
    FRecNos.clear();
    FOpenPath.clear();
    detach();
}

namespace {
// Size, modification time in nanoseconds, inode and device. A time of 5 s and 20 ns becomes
// 5000000020. Inode and device reveal a file that was replaced by another of the same size and
// time.
std::array<qint64, 4> StampOf(const struct stat &st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, qint64(st.st_ino),
            qint64(st.st_dev)};
}
// The file's size, modification time and identity (by path: a table replaced by a rename shows too).
std::array<qint64, 4> FileStamp(const QString &path)
{
    struct stat st {};
    // Size -1 marks a file that cannot be examined; no real file has it, so the stamp differs from
    // that of any existing file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {-1, 0, 0, 0};
    return StampOf(st);
}
} // namespace

void TTable::stamp()
{
    FStamp = FileStamp(FOpenPath);
}

// Describes the file behind the descriptor, which after a rename by another program is no longer
// the file at the path. The next comparison by path then shows the replacement.
void TTable::stampOpen(int fd)
{
    struct stat st {};
    FStamp = ::fstat(fd, &st) == 0 ? StampOf(st) : std::array<qint64, 4>{-1, 0, 0, 0};
}

// A foreign change does not stop a dBase write, as single records are written in place. It is
// remembered in FChangedElsewhere, because the stamp taken after our own write would otherwise
// hide it from RefreshIfChanged.
void TTable::checkStampBeforeWrite(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || StampOf(st) != FStamp) {
        FChangedElsewhere = true;
        if (FWriter && fd == FWriter->Handle())
            FWriter->RecheckProductionIndex();
    }
}

// Created on demand when opening left none, for a read-only table or one that could not be opened
// for writing. In the latter case the constructor's exception is what the caller of a post sees.
DbfWriter &TTable::writer()
{
    if (!FWriter)
        FWriter = std::make_unique<DbfWriter>(FOpenPath);
    return *FWriter;
}

// Runs the write under the table's file lock. With a hold already in place it runs directly: for
// Paradox a second descriptor would be refused by the lock on our own first one. Otherwise the
// lock is taken for this one call and released on both the normal and the failing path.
template <class Write>
void TTable::writeLocked(Write &&write)
{
    if (FLockCount > 0) {
        write();
        return;
    }
    int fd = -1;
    bool own = false;
    // Paradox has no lasting writer, so a descriptor is opened just to carry the lock and closed
    // here again; the one of a DbfWriter belongs to the writer and stays open.
    if (FOpenType == ttParadox) {
        fd = ::open(QFile::encodeName(FOpenPath).constData(), O_RDONLY | O_CLOEXEC);
        own = true;
    } else {
        fd = writer().Handle();
    }
    if (fd < 0)
        throw EDatabaseError(QStringLiteral("Не удалось открыть таблицу ") + FOpenPath);
    if (!DesktopTableParts::LockWithRetry(fd)) {
        if (own)
            ::close(fd);
        throw EDatabaseError(kLocked + FOpenPath);
    }
    // Another writer may have written the production index since our last write: its flag is
    // read again under the lock when this process wrote an index since (a stamp would not tell
    // within the file times' granularity), when the table had one, or (checkStampBeforeWrite)
    // when another program changed the file.
    if (!own && (!FMdxTags.empty() || MdxWriter::Generation() != FMdxGeneration)) {
        FMdxGeneration = MdxWriter::Generation();
        writer().RecheckProductionIndex();
    }
    try {
        write();
    } catch (...) {
        ::flock(fd, LOCK_UN);
        if (own)
            ::close(fd);
        throw;
    }
    ::flock(fd, LOCK_UN);
    if (own)
        ::close(fd);
}

// Serves three cases. With changed and values that row is replaced; with changed and deleting it
// is left out; with values alone a row is added at the end. Rows are matched by address, so
// changed must point into this table's own store.
void TTable::rewriteParadox(const DataRow *changed, const std::vector<Variant> *values, bool deleting)
{
    MemDataSet out;
    out.GetFieldDefs() = GetFieldDefs();
    std::vector<std::vector<Variant>> rows;
    for (const DataRowPtr &r : Store()->Rows) {
        if (r.get() == changed && deleting)
            continue;
        rows.push_back(r.get() == changed && values ? *values : r->Values.toVector());
    }
    if (!changed && values)
        rows.push_back(*values);
    out.AssignData(GetFieldDefs(), std::move(rows));
    const QFileInfo fi(FOpenPath);
    // The folder lies beside the table so that each rename stays within one file system, where it
    // replaces its target in a single step. The random part keeps two writers from sharing a
    // folder.
    const QString tempDir = fi.path() + QStringLiteral("/.~vx") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    writeLocked([&] {
        // The table is written whole from the rows read: a change another program made since
        // would be overwritten, so the write is refused until the table is read again.
        if (FileStamp(FOpenPath) != FStamp) {
            // Makes the next RefreshIfChanged read the table again, after which the change can be
            // repeated.
            FChangedElsewhere = true;
            throw EDatabaseError(QStringLiteral("Таблица %1 изменена другой программой: обновите её и повторите изменение").arg(FOpenPath));
        }
        if (!QDir().mkdir(tempDir))
            throw EDatabaseError(QStringLiteral("Не удалось создать временную папку ") + tempDir);
        try {
            ParadoxTable::WriteOptions o;
            o.KeyFields = FParadoxKeys;
            ParadoxTable::WriteFile(tempDir + QLatin1Char('/') + fi.fileName(), out, o);
            // Done after the new files are complete, so a failed write leaves the old table with
            // its secondary indexes.
            DeleteParadoxSecondary(FOpenPath);
            // Moves everything the writer produced, not just the table: memo and primary index
            // files have to change together with it.
            for (const QString &f : QDir(tempDir).entryList(QDir::Files)) {
                const QString target = fi.path() + QLatin1Char('/') + f;
                if (::rename(QFile::encodeName(tempDir + QLatin1Char('/') + f).constData(), QFile::encodeName(target).constData()) != 0)
                    throw EDatabaseError(QStringLiteral("Не удалось записать таблицу ") + target);
            }
        } catch (...) {
            QDir(tempDir).removeRecursively();
            throw;
        }
        QDir(tempDir).removeRecursively();
        stamp(); // still under the lock: a later change of another program's is not taken for ours
    });
}

void TTable::InternalPost(EditRecord &values, bool inserting)
{
    if (FOpenPath.isEmpty())
        return;
    if (FOpenType == ttParadox) {
        const DataRow *row = nullptr;
        if (!inserting) {
            // The display record is put aside while RecNo picks the row being edited, and restored
            // right after. The dBase branch and TQuery::InternalPost do the same.
            const int dr = DisplayRecord();
            const_cast<TTable *>(this)->SetDisplayRecord(-1);
            row = ViewRows()[size_t(RecNo() - 1)].get();
            SetDisplayRecord(dr);
        }
        rewriteParadox(row, &values.values(), false);
        return;
    }
    // Held by this object (TryLockTable, Exclusive), the table changes only through our own
    // descriptor: the stamp is taken once when the hold ends (or before a refresh looks).
    const bool held = FLockCount > 0;
    writeLocked([&] {
        if (!held)
            checkStampBeforeWrite(writer().Handle());
        if (inserting) {
            const quint32 recNo = writer().Append(values.values());
            // The new row will get the Id NextId, so its record number goes to slot Id - 1. With
            // NextId 6 and five known rows the vector grows to six and slot 5 is filled.
            const quint64 id = Store()->NextId;
            if (FRecNos.size() < id)
                FRecNos.resize(size_t(id), 0);
            FRecNos[size_t(id - 1)] = recNo;
        } else {
            const int dr = DisplayRecord();
            SetDisplayRecord(-1);
            const DataRow &row = *ViewRows()[size_t(RecNo() - 1)];
            SetDisplayRecord(dr);
            // only the values that changed are written (in the order of the columns); a value
            // not set while editing is the stored one
            QVarLengthArray<int, 32> set(values.held().begin(), values.held().end());
            std::sort(set.begin(), set.end());
            QVarLengthArray<std::pair<int, Variant>, 8> changed;
            // Values are compared with the stored row, so a field set back to its old value is not
            // written. If nothing differs, the file's record is left untouched.
            for (int i : set)
                if (Variant v = values.at(i); !row.Values.identicalAt(i, v))
                    changed.emplace_back(i, std::move(v));
            // Record number 0 stands for a row without an entry in FRecNos; file records count
            // from 1.
            if (!changed.isEmpty())
                writer().UpdateFields(row.Id <= FRecNos.size() ? FRecNos[size_t(row.Id - 1)] : 0,
                                      std::span<const std::pair<int, Variant>>(changed.constData(), size_t(changed.size())));
        }
        // Marks the index for rebuilding only if the table had tags. The work is left to
        // FlushBuffers or closing, so a series of posts costs one rebuild.
        FMdxStale = FMdxStale || !FMdxTags.empty();
        // Still under the lock: no other writer can come between the write and the stamp. The
        // descriptor's file, not the path's: a table replaced meanwhile still shows as changed.
        if (held)
            FStampPending = true;
        else
            stampOpen(writer().Handle());
    });
    if (Tracing())
        Trace(QStringLiteral("Запись сохранена: ") + FOpenPath);
}

void TTable::InternalDelete(const DataRow &row)
{
    if (FOpenPath.isEmpty())
        return;
    if (FOpenType == ttParadox) {
        rewriteParadox(&row, nullptr, true);
        return;
    }
    // A dBase record is just flagged as deleted and keeps its place, so the record numbers of the
    // other rows stay valid.
    writeLocked([&] {
        checkStampBeforeWrite(writer().Handle());
        writer().SetDeleted(row.Id <= FRecNos.size() ? FRecNos[size_t(row.Id - 1)] : 0, true);
        FMdxStale = FMdxStale || !FMdxTags.empty();
        stampOpen(writer().Handle());
    });
}

// Finds the current row by the address of its stored values and translates its Id. Returns 0 when
// the table is closed, has no current row, or the row has no known number.
quint32 TTable::FileRecNo() const
{
    const PackedRow *cur = CurrentStoredRow();
    if (!cur || !Active())
        return 0;
    for (const DataRowPtr &r : ViewRows())
        if (&r->Values == cur)
            return r->Id <= FRecNos.size() ? FRecNos[size_t(r->Id - 1)] : 0;
    return 0;
}

// A linear search through the visible rows: a record that is filtered out or was not loaded gives
// false and leaves the cursor where it was.
bool TTable::GotoFileRecNo(quint32 recNo)
{
    CheckActive();
    const auto &rows = ViewRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const quint64 id = rows[i]->Id;
        if (id <= FRecNos.size() && FRecNos[size_t(id - 1)] == recNo) {
            SetRecNo(int(i + 1));
            return true;
        }
    }
    return false;
}

bool TTable::RefreshIfChanged()
{
    // Rows are not exchanged while a record is being edited or inserted, since the edit refers to
    // the rows now loaded.
    if (!Active() || State() != dsBrowse)
        return false;
    // Writes made under a hold have postponed their stamp. It is taken here first, or our own
    // posts would look like another program's change and cause a needless reload.
    if (FStampPending && FWriter) {
        FStampPending = false;
        stampOpen(FWriter->Handle());
    }
    const std::array<qint64, 4> now = FileStamp(FOpenPath);
    if (now == FStamp && !FChangedElsewhere)
        return false;
    const int recNo = RecNo();
    StoreGrab tmp;
    std::vector<quint32> recNos;
    if (FOpenType == ttParadox) {
        ParadoxTable::ReadFile(FOpenPath, tmp);
        for (int i = 0; i < tmp.RecordCount(); ++i)
            recNos.push_back(quint32(i + 1));
    } else {
        DbfTable::ReadFileWithMemo(FOpenPath, tmp, &recNos);
        // a table replaced by another program (a rename over it) gets a writer of the new file
        struct stat st {};
        // Entries 2 and 3 are inode and device: if they differ, the writer still has the replaced
        // file open and is dropped. Under a hold it is kept, because the lock lives on its
        // descriptor.
        if (FWriter && FLockCount == 0 && (::fstat(FWriter->Handle(), &st) != 0 || StampOf(st)[2] != now[2] || StampOf(st)[3] != now[3]))
            FWriter.reset();
        else if (FWriter)
            FWriter->Refresh();
    }
    // Fields and buffers were built for the old columns, so a changed structure needs a full
    // reopening instead of an exchange of rows.
    if (!(tmp.GetFieldDefs() == GetFieldDefs())) {
        Close();
        Open();
        return true;
    }
    // Rows, NextId and FRecNos must be replaced together: the Ids of the new rows index the new
    // record numbers, and mixing old with new would direct writes to wrong records.
    RowStore &store = *Store();
    store.Rows = tmp.Store()->Rows;
    store.NextId = tmp.Store()->NextId;
    store.Version++;
    FRecNos = std::move(recNos);
    StoreChanged();
    stamp();
    FChangedElsewhere = false;
    // Keeps the position by number, not by record, and limits it to the new count: at row 10 of a
    // table that now has 7, the cursor goes to row 7.
    if (recNo > 0 && RecordCount() > 0)
        SetRecNo(std::min(recNo, RecordCount()));
    return true;
}

void TTable::FlushBuffers()
{
    // Data goes to disk before the index is rebuilt from it.
    if (FWriter)
        FWriter->Flush();
    rebuildStaleIndex();
}

void TTable::rebuildStaleIndex()
{
    if (!FMdxStale || FOpenPath.isEmpty() || FOpenType == ttParadox)
        return;
    // Cleared before the attempt, so a tag that cannot be written is not tried again on each
    // flush; the next post sets it again while tags remain.
    FMdxStale = false;
    try {
        const DbfTable::Header h = DbfTable::ReadHeader(FOpenPath);
        // All tags are checked before any is written. One unsuitable tag drops the whole set, and
        // the table goes on without an index.
        for (const MdxTag &t : FMdxTags)
            MdxWriter::Check(t, h);
    } catch (const Exception &e) {
        Trace(QStringLiteral("Индекс не перестроен: ") + e.message());
        FMdxTags.clear();
        return;
    }
    writeProductionIndex(FMdxTags);
}

// Tells whether an index can be written for this table: dBase files other than level 7, not opened
// read-only. An absent or unreadable file gives false instead of an exception.
bool TTable::writesTags() const
{
    if (ReadOnly || EffectiveType() != ttDBase)
        return false;
    const QString path = Active() ? FOpenPath : FilePath();
    if (!QFileExists(path))
        return false;
    try {
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        return !h.FoxPro && h.Level != 7;
    } catch (const Exception &) {
        return false;
    }
}

// For an open table the remembered list is the valid one, since the index file may already have
// been deleted by a write.
std::vector<MdxTag> TTable::productionTags() const
{
    if (Active() && FOpenType != ttParadox)
        return FMdxTags;
    return EffectiveType() == ttParadox ? std::vector<MdxTag>{} : MdxTagsOfFile(FilePath());
}

void TTable::writeProductionIndex(const std::vector<MdxTag> &tags)
{
    // A table that is not open here has no writer or lock of its own, so the index is written by
    // file name.
    if (!Active() || FOpenType == ttParadox) {
        MdxWriter::WriteFile(FilePath(), tags);
        return;
    }
    const bool held = FLockCount > 0;
    writeLocked([&] {
        if (!held)
            checkStampBeforeWrite(writer().Handle());
        // Uses the writer's own descriptor, which already holds the lock; opening the table
        // separately and locking it would collide with that.
        MdxWriter::Write(FOpenPath, writer().Handle(), tags);
        // The header now announces an index again, so the next record write has to read the flag
        // and drop the index once more.
        writer().RecheckProductionIndex();
        if (held)
            FStampPending = true;
        else
            stampOpen(writer().Handle());
    });
    // Reached only if the write succeeded; after an exception the previous tags remain in memory.
    FMdxTags = tags;
    FMdxStale = false;
}

void TTable::ReindexProductionIndex()
{
    const std::vector<MdxTag> tags = productionTags();
    if (!tags.empty())
        writeProductionIndex(tags);
}

// Does not wait: false means another holder has the lock. Further calls while it is held merely
// raise the count and succeed. While the hold lasts, writeLocked runs writes without locking
// again.
bool TTable::TryLockTable()
{
    CheckActive();
    if (FLockCount > 0) {
        ++FLockCount;
        return true;
    }
    int fd = FOpenType == ttParadox ? -1 : writer().Handle();
    if (FOpenType == ttParadox) {
        // Paradox tables are rewritten whole: the lock is held on the writer's descriptor of the
        // file as it is now.
        FWriter.reset();
        // A read-only descriptor is enough for an flock. It is kept in FParadoxLockFd, because the
        // lock lasts only as long as that descriptor is open.
        fd = ::open(QFile::encodeName(FOpenPath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        FParadoxLockFd = fd;
        FLockCount = 1;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    // Before the lock was granted another writer may have added an index, so what the writer knew
    // of the flag is out of date.
    writer().RecheckProductionIndex();
    FLockCount = 1;
    return true;
}

void TTable::UnlockTable()
{
    if (FLockCount == 0)
        return;
    // Taken before the lock is let go, so that a change another program makes right afterwards is
    // not counted as ours.
    if (FStampPending && FWriter) {
        FStampPending = false;
        stampOpen(FWriter->Handle());
    }
    FLockCount = 0;
    if (FParadoxLockFd >= 0) {
        ::flock(FParadoxLockFd, LOCK_UN);
        ::close(FParadoxLockFd);
        FParadoxLockFd = -1;
    } else if (FWriter) {
        FWriter->Unlock();
    }
}

void TTable::CreateTable()
{
    const QString path = FilePath();
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указано имя таблицы"));
    const TTableType type = EffectiveType();
    if (type == ttASCII)
        throw EDatabaseError(kTextTables);
    // Path, type and fields are all checked before the old files are touched; a refused call
    // leaves an existing table as it was.
    const FieldDefs &defs = GetFieldDefs();
    if (defs.isEmpty())
        throw EDatabaseError(QStringLiteral("Нельзя создать таблицу без полей"));
    Close();
    // Old memo and index files would be taken for parts of the new table if they stayed.
    for (const QString &f : CompanionFiles(path))
        QFile::remove(f);
    if (type == ttParadox) {
        MemDataSet empty;
        empty.GetFieldDefs() = defs;
        empty.CreateDataSet();
        ParadoxTable::WriteOptions o;
        for (const TIndexDef &d : IndexDefs)
            if (d.Primary)
                o.KeyFields = int(d.Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
        WriteFileReplacingParadox(path, empty, o);
    } else {
        const int level = type == ttFoxPro ? 25 : CreateLevel();
        std::vector<DbfFieldSpec> specs;
        for (const FieldDef &d : defs)
            specs.push_back(DbfWriter::SpecFor(d.Name, d.DataType, d.Size, d.Precision, level));
        DbfWriter::Create(path, specs, {level, LanguageDriver});
    }
    Trace(QStringLiteral("Таблица создана: ") + path);
}

// Replaces a Paradox table through a temporary folder, as rewriteParadox does, but from any
// dataset. Callers close the table first, so no rows in memory or stamp need updating here.
void TTable::WriteFileReplacingParadox(const QString &path, DataSet &rows, const ParadoxTable::WriteOptions &o)
{
    const QFileInfo fi(path);
    const QString tempDir = fi.path() + QStringLiteral("/.~vx") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!QDir().mkdir(tempDir))
        throw EDatabaseError(QStringLiteral("Не удалось создать временную папку ") + tempDir);
    try {
        ParadoxTable::WriteFile(tempDir + QLatin1Char('/') + fi.fileName(), rows, o);
        DeleteParadoxSecondary(path);
        // A table without a key gets no new primary index to overwrite the old one, which
        // therefore has to be removed explicitly.
        if (o.KeyFields == 0)
            for (const QString &f : CompanionFiles(path))
                if (f.endsWith(QLatin1String(".PX"), Qt::CaseInsensitive))
                    QFile::remove(f);
        for (const QString &f : QDir(tempDir).entryList(QDir::Files)) {
            const QString target = fi.path() + QLatin1Char('/') + f;
            if (::rename(QFile::encodeName(tempDir + QLatin1Char('/') + f).constData(), QFile::encodeName(target).constData()) != 0)
                throw EDatabaseError(QStringLiteral("Не удалось записать таблицу ") + target);
        }
    } catch (...) {
        QDir(tempDir).removeRecursively();
        throw;
    }
    QDir(tempDir).removeRecursively();
}

void TTable::EmptyTable()
{
    // Read before Close, which clears the remembered tags; an index deleted by an earlier write
    // might otherwise be lost.
    const std::vector<MdxTag> tags = productionTags();
    const bool was = Active();
    Close();
    const QString path = FilePath();
    if (EffectiveType() == ttParadox) {
        MemDataSet rows;
        ParadoxTable::Info info;
        // The old table is read for its structure, code page and key length, all of which the
        // empty table keeps.
        ParadoxTable::ReadFile(path, rows, &info);
        MemDataSet empty;
        empty.GetFieldDefs() = rows.GetFieldDefs();
        empty.CreateDataSet();
        ParadoxTable::WriteOptions o;
        o.CodePage = info.CodePage;
        o.KeyFields = info.KeyFields;
        WriteFileReplacingParadox(path, empty, o);
    } else {
        DbfWriter::Zap(path);
        RestoreIndex(path, tags);
    }
    if (was)
        Open();
}

void TTable::DeleteTable()
{
    Close();
    const QString path = FilePath();
    // Checked before the companions are deleted, so a mistyped name does not remove memo or index
    // files that happen to share it.
    if (!QFileExists(path))
        throw EDatabaseError(QStringLiteral("Таблица не найдена: ") + path);
    for (const QString &f : CompanionFiles(path))
        QFile::remove(f);
    if (!QFile::remove(path))
        throw EDatabaseError(QStringLiteral("Не удалось удалить таблицу ") + path);
}

void TTable::PackTable()
{
    const std::vector<MdxTag> tags = productionTags();
    const bool was = Active();
    Close();
    const QString path = FilePath();
    if (EffectiveType() == ttParadox) {
        EmptyTable(); // never reached for tables with rows: Paradox rewrites drop deleted rows already
    } else {
        DbfWriter::Pack(path);
        RestoreIndex(path, tags);
    }
    // Packing moves records up, so earlier record numbers no longer apply; reopening reads them
    // afresh along with the rows.
    if (was)
        Open();
}

// ---------------------------------------------------------------------------- TDbf

TDbf::TDbf()
{
    TableType = ttDBase;
    TableLevel = 4;
}

// A folder set on the object itself takes precedence over the one of the database name.
QString TDbf::Folder() const
{
    return FilePathProperty.isEmpty() ? DatabaseFolder() : WithSlash(FilePathProperty);
}

// An existing file's header byte wins; the property counts only while there is no file yet.
quint8 TDbf::LanguageID() const
{
    const QString path = FilePath();
    if (QFileExists(path))
        return DbfTable::ReadHeader(path).LanguageDriver;
    return LanguageDriver;
}

void TDbf::SetLanguageID(quint8 id)
{
    // Called for its exception alone, before the property or the file's header is changed. The
    // header byte is then replaced without converting stored texts.
    DbfTable::PageOfDriver(id); // refuses unknown drivers
    LanguageDriver = id;
    const QString path = FilePath();
    if (QFileExists(path))
        DbfWriter::SetLanguageDriver(path, id);
}

QString TDbf::LanguageStr() const
{
    return DbfLanguageDriverName(LanguageID());
}

quint32 TDbf::CodePage() const
{
    return DbfTable::PageOfDriver(LanguageID()) == Codepage::Cp866 ? 866 : 1251;
}

// Copies the rows of any dataset into a new dBase file. Calculated, lookup and other non-data
// fields are left out, so specs and fields are filled side by side and index i means the same
// column in both.
void TDbf::CopyFrom(DataSet &source, const QString &fileName, bool dateTimeAsString, int level)
{
    std::vector<DbfFieldSpec> specs;
    std::vector<Field *> fields;
    for (Field *f : source.FieldList()) {
        if (f->Kind() != fkData)
            continue;
        DbfFieldSpec s = DbfWriter::SpecFor(f->FieldName(), f->DataType(), f->Size(), f->Precision, level);
        // The column becomes text of width 19, and the value function below must apply the same
        // test, or a date value would be handed to a text column. A longer text is cut to that
        // width.
        if (dateTimeAsString && f->IsDateTimeField())
            s = {f->FieldName(), 'C', 19, 0};
        specs.push_back(s);
        fields.push_back(f);
    }
    DbfWriter::WriteTable(fileName, source, specs, {level, LanguageDriver}, [&](size_t i) -> Variant {
        Field *f = fields[i];
        if (f->IsNull())
            return Variant::null();
        if (dateTimeAsString && f->IsDateTimeField())
            return Variant(f->AsString());
        return f->Value();
    });
}

// ---------------------------------------------------------------------------- TQuery

TQuery::TQuery() = default;

TQuery::~TQuery()
{
    Close();
}

// Both are needed: the caller asks for an editable result, and the statement must be simple enough
// for result rows to correspond to table records.
bool TQuery::IsLive() const
{
    return RequestLive && LocalSQL::IsSimpleSelect(SQL.join(QLatin1Char('\n')));
}

int TQuery::ParamCount() const
{
    return LocalSQL::CountParams(SQL.join(QLatin1Char('\n')));
}

RowStorePtr TQuery::InternalOpen()
{
    attach();
    const QString sql = SQL.join(QLatin1Char('\n'));
    StoreGrab tmp;
    LocalSQL::LiveSource live;
    const bool wantLive = IsLive();
    // The live structure is handed over only when an editable result is wanted; the selection then
    // reports the table's path and the record number behind each result row.
    LocalSQL::Select(DatabaseFolder(), sql, Params, tmp, wantLive ? &live : nullptr);
    FLiveTable.reset();
    FRecNos.clear();
    if (wantLive && !live.Path.isEmpty()) {
        // A separate table object in the same session does the writing, so the query's edits get
        // its locking, stamps and index handling.
        FLiveTable = std::make_unique<TTable>();
        FLiveTable->SessionName = SessionName;
        FLiveTable->TableName = live.Path;
        FLiveTable->Open();
        FRecNos = live.RecNos;
    }
    // Without a live table there is nowhere to write, so the result is read-only.
    SetReadOnly(!FLiveTable);
    MutableFieldDefs() = tmp.GetFieldDefs();
    Trace(QStringLiteral("Запрос: ") + sql.simplified());
    return tmp.Store();
}

void TQuery::InternalClose()
{
    FLiveTable.reset();
    FRecNos.clear();
    detach();
}

// Runs a statement that gives no rows to show. The session is opened, but the query does not
// attach to it, as nothing stays open afterwards.
int TQuery::ExecSQL()
{
    const QString sql = SQL.join(QLatin1Char('\n'));
    Session().Open();
    Trace(QStringLiteral("Запрос: ") + sql.simplified());
    return LocalSQL::Exec(DatabaseFolder(), sql, Params);
}

// Repeats the edit on the live table: find the record by its file number, edit or append, copy the
// values by field name, post. Result columns the table does not have are passed over.
void TQuery::InternalPost(EditRecord &values, bool inserting)
{
    if (!FLiveTable)
        throw EDatabaseError(QStringLiteral("Запрос открыт только для чтения"));
    const FieldDefs &defs = GetFieldDefs();
    if (inserting) {
        FLiveTable->Append();
    } else {
        const int dr = DisplayRecord();
        SetDisplayRecord(-1);
        const quint64 id = ViewRows()[size_t(RecNo() - 1)]->Id;
        SetDisplayRecord(dr);
        if (id > FRecNos.size() || !FLiveTable->GotoFileRecNo(FRecNos[size_t(id - 1)]))
            throw EDatabaseError(QStringLiteral("Запись таблицы не найдена"));
        FLiveTable->Edit();
    }
    try {
        // All columns are handed over, changed or not; the table's own InternalPost then writes
        // just those that differ from the stored row.
        for (int i = 0; i < defs.Count(); ++i)
            if (Field *f = FLiveTable->FindField(defs[i].Name))
                f->SetValue(values.at(i));
        FLiveTable->Post();
    } catch (...) {
        // Returns the live table to browsing after a failed post, so the next attempt does not
        // start in the middle of an edit. The exception still reaches the caller.
        FLiveTable->Cancel();
        throw;
    }
    if (inserting) {
        const quint64 id = Store()->NextId;
        if (FRecNos.size() < id)
            FRecNos.resize(size_t(id), 0);
        // The number of the record just appended is entered under the new row's Id, so that the
        // row can be edited or deleted without running the query again.
        FRecNos[size_t(id - 1)] = FLiveTable->FileRecNo();
    }
}

void TQuery::InternalDelete(const DataRow &row)
{
    if (!FLiveTable)
        throw EDatabaseError(QStringLiteral("Запрос открыт только для чтения"));
    // A row without a known record, or whose record the live table no longer shows, is refused
    // before anything is deleted.
    if (row.Id > FRecNos.size() || !FLiveTable->GotoFileRecNo(FRecNos[size_t(row.Id - 1)]))
        throw EDatabaseError(QStringLiteral("Запись таблицы не найдена"));
    FLiveTable->Delete();
}
