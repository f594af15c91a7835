// Packers for scripts (TCallMethodPackers): zlib streams, the zip and 7z routines of the archive
// unit, and the archive classes TAbZipKit / TAbArchiveItem (an archive held in memory while the
// kit has it open; Save rewrites the archive file), TJvCABFile (cabinets read through the archive
// unit) and TJvZlibMultiple (its two pause flags only).
#include "ChannelScriptModules.h"

#include "ScriptRegistry.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "zvFiles.h"
#include "zvIniUnit.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Passed by fn with each global function registered below; the class methods and properties carry
// no category.
const QString kPackersCategory = QStringLiteral("Packers(Drontex)");

// ---- streams of scripts as bytes ----

ScriptStream *streamArg(CallContext &c, int i)
{
    // The cast gives null both for nil and for an object that is no stream, so both cases end in
    // the same exception and callers use the result without checking it.
    auto *s = dynamic_cast<ScriptStream *>(c.ArgObject(i));
    if (!s)
        throw Exception(QStringLiteral("Поток не задан"));
    return s;
}

// Returns the whole content wherever the position stands, then puts the position back, so reading
// a source argument this way doesn't disturb a script that is partway through the stream.
QByteArray bytesOf(ScriptStream *s)
{
    const qint64 pos = s->Position();
    s->SetPosition(0);
    QByteArray b = s->ReadBytes(s->Size());
    s->SetPosition(pos);
    return b;
}

// Replaces the content. The size is cut to zero first because writing over longer content would
// leave its tail: 30 new bytes over 100 old ones would still end in 70 old bytes. The final rewind
// lets the script read the result from the start.
void setBytes(ScriptStream *s, const QByteArray &b)
{
    s->SetSize(0);
    s->SetPosition(0);
    s->WriteBytes(b);
    s->SetPosition(0);
}

// Unlike setBytes, this neither clears nor rewinds the stream first, so content the script has
// already collected is not wiped before an extracted file is written.
void appendBytes(ScriptStream *s, const QByteArray &b)
{
    s->WriteBytes(b);
}

// The helpers from here to cardinalArg read optional arguments: an index at or past Count() gives
// the fallback instead of asking the context. The fallbacks repeat the defaults written in the
// declaration strings, so change both together. Here an object of another class also gives null,
// which means no wait form.
TMyWait *waitArg(CallContext &c, int i) { return i < c.Count() ? qobject_cast<TMyWait *>(c.ArgObject(i)) : nullptr; }
QString stringArg(CallContext &c, int i, const QString &def = QString()) { return i < c.Count() ? c.ArgString(i) : def; }
bool boolArg(CallContext &c, int i, bool def) { return i < c.Count() ? c.ArgBoolean(i) : def; }
// The script passes the ordinal of its TAbArchiveType value, and the cast takes it over unchanged.
// The order of names registered in packersModule therefore has to follow TArchiveType.
TArchiveType typeArg(CallContext &c, int i) { return i < c.Count() ? TArchiveType(c.ArgInteger(i)) : atZip; }
qint64 int64Arg(CallContext &c, int i) { return i < c.Count() ? c.ArgInt64(i) : 0; }
quint32 cardinalArg(CallContext &c, int i) { return i < c.Count() ? c.ArgCardinal(i) : 0; }

// An argument that holds no string list gives an empty list rather than an error, unlike
// streamArg, which throws.
QStringList linesOf(CallContext &c, int i)
{
    ScriptStrings *s = ScriptStringsOf(c.Arg(i));
    return s ? s->List().toQStringList() : QStringList();
}

// Runs a zip routine over the bytes of a script stream, writing the result back.
template <class F> auto overStream(ScriptStream *s, F f)
{
    // The routine works on a copy of the stream. QBuffer writes straight into bytes, so after f
    // returns that array holds the changed archive. If f throws, setBytes is never reached and the
    // script's stream keeps its old content.
    QByteArray bytes = bytesOf(s);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadWrite);
    // The branch is chosen at compile time because a void result can't be held in r. Both branches
    // write the bytes back even when f only read them, as in an extraction, so the script's stream
    // ends up at position 0 either way.
    if constexpr (std::is_void_v<decltype(f(b))>) {
        f(b);
        setBytes(s, bytes);
    } else {
        auto r = f(b);
        setBytes(s, bytes);
        return r;
    }
}

// ---- TAbZipKit and TAbArchiveItem ----

class AbArchiveItem : public QObject
{
public:
    // Name inside the archive, with '/' between folders. Find uses it as the key, ignoring case.
    QString FileName;
    // Absolute path of the source file for items added by addFiles; empty for items loaded from an
    // archive or added from a stream.
    QString DiskFileName;
    // The unpacked content. Extraction writes it as it is, and Save packs it.
    QByteArray Data;
    // Set by TagItems or by the script; the methods for tagged items select by it, and put leaves
    // it alone when it replaces an item.
    bool Tagged = false;
    // Ordinal in TAbArchiveAction, which starts with aaFailed as 0. Only the script property reads
    // or writes it; the kit's own operations don't depend on it.
    int Action = 1; // aaNone
    qint64 CompressedSize = 0;
    // Neither put nor freshen sets a date, so this stays the moment the item object was created
    // until the script assigns LastModTimeAsDateTime.
    QDateTime Modified = QDateTime::currentDateTime();
};

// Owns its items, both through the list and as their QObject parent. Adding, deleting, freshening
// and renaming change memory only; the archive file changes when Save runs.
class AbZipKit : public QObject
{
public:
    QString ArchiveName;
    // The position here is the index scripts use and the order in which Save packs. Deleting an
    // item moves all later ones down by one.
    QList<AbArchiveItem *> Items;
    // Asked anew on each use, so a change of the process's current folder between two calls moves
    // the place where files are looked up and extracted.
    QString BaseDirectory() const { return QDir::currentPath(); }

    // Drops whatever was open, including unsaved changes, then loads the unpacked content of the
    // archive. A name with no file behind it is not an error: the kit stays empty but remembers
    // the name, so items can be added and Save creates the archive.
    void Open(const QString &name)
    {
        Close();
        ArchiveName = name;
        if (!QFileInfo(name).isFile())
            return;
        TZipStreams streams;
        // The null stream makes the routine read from the named file. Loaded items have no source
        // on disk, so put gets an empty disk name.
        UnzipStreamNames(name, nullptr, streams);
        for (const auto &s : streams)
            put(s->FileName, s->Data, QString());
    }
    // Writes nothing back. Clearing the name as well makes a later Save throw until an archive is
    // opened again.
    void Close()
    {
        // qDeleteAll frees the objects but leaves their pointers in the list, so the clear has to
        // follow. Item pointers obtained earlier are dead after this.
        qDeleteAll(Items);
        Items.clear();
        ArchiveName.clear();
    }
    // Adds or replaces an item by its stored name.
    AbArchiveItem *put(const QString &name, const QByteArray &data, const QString &diskName)
    {
        // A match that ignores case is updated in place and keeps its index, its tag and its
        // stored spelling: putting "README.txt" over "readme.txt" changes the data, while the item
        // is still called "readme.txt".
        AbArchiveItem *it = nullptr;
        const int i = Find(name);
        if (i >= 0) {
            it = Items[i];
        } else {
            it = new AbArchiveItem;
            // With the kit as parent, destroying the kit frees its items without a destructor of
            // its own. An item deleted earlier detaches itself from the parent, so it isn't freed
            // twice.
            it->setParent(this);
            it->FileName = name;
            Items << it;
        }
        it->Data = data;
        it->DiskFileName = diskName;
        // Set to the unpacked length, as packing happens only in Save.
        it->CompressedSize = data.size();
        return it;
    }
    // Returns the first match or -1, which scripts also receive from FindFile. The whole stored
    // name is compared apart from case, so "a.txt" doesn't find "docs/a.txt".
    int Find(const QString &name) const
    {
        for (int i = 0; i < Items.size(); ++i)
            if (Items[i]->FileName.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Range check for indexes that come from scripts. With three items, 0 to 2 are valid, while -1
    // and 3 throw; an empty kit throws for every index.
    AbArchiveItem *at(int i) const
    {
        if (i < 0 || i >= Items.size())
            throw Exception(QStringLiteral("Индекс элемента архива вне границ (%1)").arg(i));
        return Items[i];
    }
    // Packs all items into memory first and touches the file only when that has succeeded. The
    // items stay loaded, so the kit can be changed and saved again.
    void Save()
    {
        if (ArchiveName.isEmpty())
            throw Exception(QStringLiteral("Архив не открыт"));
        QByteArray zip;
        QBuffer out(&zip);
        // The same buffer goes to the zip routine once per item, so it is opened for reading as
        // well as writing.
        out.open(QIODevice::ReadWrite);
        for (AbArchiveItem *it : Items) {
            QBuffer source(&it->Data);
            source.open(QIODevice::ReadOnly);
            // The empty file name goes with the stream argument: the target is the buffer, not a
            // file. The type is fixed to atZip.
            ZipStreamAsFile(QString(), &out, &source, it->FileName, atZip);
        }
        // QSaveFile writes to a temporary file and replaces the target only in commit. If opening,
        // writing or committing fails, the previous archive is still there when the exception is
        // thrown.
        QSaveFile f(ArchiveName);
        if (!f.open(QIODevice::WriteOnly) || f.write(zip) != zip.size() || !f.commit())
            throw EInOutError(QStringLiteral("Не удалось записать архив ") + ArchiveName);
    }
    // An item written below the base folder under its stored path (a name leaving it is refused).
    void extract(AbArchiveItem *it, const QString &target = QString())
    {
        // A non-empty target is used as it stands; a relative one is resolved by Qt against the
        // current folder. With an empty target the stored name decides the place: "docs/a.txt"
        // goes to docs/a.txt below the base folder.
        QString path = target;
        if (path.isEmpty()) {
            // Checked before the path is built, so a refused name leaves neither a folder nor a
            // file behind.
            if (!SafeZipEntryName(it->FileName))
                throw EZipEntryName(it->FileName);
            path = QDir(BaseDirectory()).filePath(it->FileName);
        }
        // Creates the missing parent folders, without which opening the file would fail. The
        // result isn't checked here because such a failure shows up in the open below.
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(it->Data) != it->Data.size() || !f.commit())
            throw EInOutError(QStringLiteral("Не удалось записать файл ") + path);
    }
    // An empty exclusion mask excludes nothing; without the explicit test it would be handed to
    // the matcher as a mask. Both masks are applied to the stored name.
    bool matches(AbArchiveItem *it, const QString &mask, const QString &exclusion) const
    {
        return ZipItemMatches(it->FileName, mask) && (exclusion.isEmpty() || !ZipItemMatches(it->FileName, exclusion));
    }
    // Adds files from the one folder named by the mask, without descending into subfolders. Files
    // are taken in name order, and one whose relative name is already in the kit replaces that
    // item's data.
    void addFiles(const QString &mask, const QString &exclusion)
    {
        QStringList files;
        const QString dir = QFileInfo(QDir(BaseDirectory()).filePath(mask)).path();
        const QString nameMask = QFileInfo(mask).fileName();
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            // Both masks see only the bare file name here, whereas matches() works on the full
            // stored name, so an exclusion mask containing a folder behaves differently in the two
            // places.
            if (!MatchesMasks(fi.fileName(), nameMask) || (!exclusion.isEmpty() && MatchesMasks(fi.fileName(), exclusion)))
                continue;
            QFile f(fi.absoluteFilePath());
            // One unreadable file ends the whole call. Files put before it stay in the kit.
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Не удалось открыть файл ") + fi.absoluteFilePath());
            put(QDir(BaseDirectory()).relativeFilePath(fi.absoluteFilePath()), f.readAll(), fi.absoluteFilePath());
        }
    }
    // Reloads an item from the file at its stored name below the base folder; DiskFileName is not
    // consulted.
    void freshen(AbArchiveItem *it)
    {
        QFile f(QDir(BaseDirectory()).filePath(it->FileName));
        // The name check comes first, so a refused name is never opened. A refused name or a file
        // that can't be opened leaves the old data in place without an error.
        if (SafeZipEntryName(it->FileName) && f.open(QIODevice::ReadOnly))
            it->Data = f.readAll();
    }
    // Shared by the mask and tag deletions. The predicate sees each item once, before it is freed.
    void removeWhere(const std::function<bool(AbArchiveItem *)> &pred)
    {
        // Runs from the end because takeAt shifts the items behind the removed one. Going
        // forwards, removing index 2 would move item 3 into its place and the loop would step over
        // it.
        for (int i = Items.size() - 1; i >= 0; --i)
            if (pred(Items[i]))
                delete Items.takeAt(i);
    }
};

using KitCall = std::function<Variant(AbZipKit &, CallContext &)>;
// Adapts a function that takes a kit to the callback form of the script classes, so the
// registrations below needn't cast or test the object.
void kitMethod(ClassEntry *c, const char *declaration, KitCall call)
{
    // The callback outlives this function, so call is captured by value. Calling a method on a nil
    // object returns an empty Variant instead of throwing.
    c->AddMethod(QString::fromUtf8(declaration), [call](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        return o ? call(*CallContext::Cast<AbZipKit>(o), ctx) : Variant();
    });
}

using ItemGet = std::function<Variant(AbArchiveItem &)>;
using ItemSet = std::function<void(AbArchiveItem &, const Variant &)>;
// Does for item properties what kitMethod does for methods: reading from nil gives an empty
// Variant, and writing to nil is ignored.
void itemProperty(ClassEntry *c, const char *name, const char *type, ItemGet get, ItemSet set = {})
{
    // Stays empty when no set function is given, as for DiskPath or StoredPath; otherwise it wraps
    // set with the nil test.
    ScriptSetter setter;
    if (set)
        setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            if (o)
                set(*CallContext::Cast<AbArchiveItem>(o), v);
        };
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return o ? get(*CallContext::Cast<AbArchiveItem>(o)) : Variant(); },
                   setter);
}

void registerKit(ScriptScope &scope)
{
    // The deflation option and the two option sets only make these names known to scripts; none of
    // the kit methods below takes them.
    scope.AddEnum(QStringLiteral("TAbZipDeflationOption"), QStringLiteral("doInvalid, doNormal, doMaximum, doFast, doSuperFast"));
    scope.AddEnumSet(QStringLiteral("TAbExtractOptions"), QStringLiteral("eoCreateDirs, eoRestorePath"));
    scope.AddEnumSet(QStringLiteral("TAbStoreOptions"),
                     QStringLiteral("soStripDrive, soStripPath, soRemoveDots, soRecurse, soFreshen, soReplace"));
    // The order fixes the ordinals, and AbArchiveItem::Action holds one as a plain int: its
    // initial 1 is aaNone only while aaFailed stays first.
    scope.AddEnum(QStringLiteral("TAbArchiveAction"),
                  QStringLiteral("aaFailed, aaNone, aaAdd, aaDelete, aaFreshen, aaMove, aaReplace, aaStreamAdd"));

    ClassEntry *item = scope.AddClass(QStringLiteral("TAbArchiveItem"), QStringLiteral("TObject"));
    // Builds the callback for all three matching methods. For the disk name only the last path
    // part is compared, so "/work/docs/a.txt" is tested as "a.txt"; the stored name is compared
    // with its folders.
    auto match = [](bool disk) {
        return [disk](QObject *o, ClassEntry *, const QString &, CallContext &c) {
            if (!o)
                return Variant();
            auto *it = CallContext::Cast<AbArchiveItem>(o);
            return Variant(MatchesMasks(disk ? QFileInfo(it->DiskFileName).fileName() : it->FileName, c.ArgString(0)));
        };
    };
    item->AddMethod(QStringLiteral("function MatchesDiskName(const FileMask : string) : Boolean"), match(true));
    item->AddMethod(QStringLiteral("function MatchesStoredName(const FileMask : string) : Boolean"), match(false));
    item->AddMethod(QStringLiteral("function MatchesStoredNameEx(const FileMask : string) : Boolean"), match(false));
    itemProperty(item, "Action", "TAbArchiveAction", [](AbArchiveItem &i) { return Variant(i.Action); },
                 [](AbArchiveItem &i, const Variant &v) { i.Action = v.toInt(); });
    // The setter changes only the number a script reads back; the next put of this item overwrites
    // it.
    itemProperty(item, "CompressedSize", "LongInt", [](AbArchiveItem &i) { return ScriptResult::Int64(i.CompressedSize); },
                 [](AbArchiveItem &i, const Variant &v) { i.CompressedSize = v.toInt64(); });
    itemProperty(item, "CRC32", "Longint", [](AbArchiveItem &i) { return Variant(int(qChecksum(i.Data))); });
    itemProperty(item, "DiskFileName", "string", [](AbArchiveItem &i) { return Variant(i.DiskFileName); },
                 [](AbArchiveItem &i, const Variant &v) { i.DiskFileName = v.toString(); });
    itemProperty(item, "DiskPath", "string", [](AbArchiveItem &i) { return Variant(QFileInfo(i.DiskFileName).path()); });
    // Reads as 0. The setter accepts an assignment and drops the value, so a script that writes
    // the property still runs.
    itemProperty(item, "ExternalFileAttributes", "LongInt", [](AbArchiveItem &) { return Variant(0); },
                 [](AbArchiveItem &, const Variant &) {});
    // Assigning renames the item in memory; from then on Find, the masks, extraction and Save use
    // the new name.
    itemProperty(item, "FileName", "string", [](AbArchiveItem &i) { return Variant(i.FileName); },
                 [](AbArchiveItem &i, const Variant &v) { i.FileName = v.toString(); });
    itemProperty(item, "IsEncrypted", "Boolean", [](AbArchiveItem &) { return Variant(false); },
                 [](AbArchiveItem &, const Variant &) {});
    // Packs the date in the DOS layout: years since 1980 from bit 9 up, the month in bits 5 to 8,
    // the day in bits 0 to 4. For 15 March 2024 that is 44 * 512 + 3 * 32 + 15 = 22639.
    itemProperty(item, "LastModFileDate", "Word", [](AbArchiveItem &i) {
        const QDate d = i.Modified.date();
        return ScriptResult::Word(quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day()));
    });
    // DOS time: hours from bit 11 up, minutes in bits 5 to 10, seconds halved so that they fit
    // five bits. 13:45:30 gives 13 * 2048 + 45 * 32 + 15 = 28079, and an odd second loses its last
    // unit.
    itemProperty(item, "LastModFileTime", "Word", [](AbArchiveItem &i) {
        const QTime t = i.Modified.time();
        return ScriptResult::Word(quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)));
    });
    // Keeps the trailing slash: "docs/a.txt" gives "docs/", and a name without a slash gives an
    // empty string.
    itemProperty(item, "StoredPath", "string", [](AbArchiveItem &i) {
        const int s = i.FileName.lastIndexOf(QLatin1Char('/'));
        return Variant(s < 0 ? QString() : i.FileName.left(s + 1));
    });
    itemProperty(item, "Tagged", "Boolean", [](AbArchiveItem &i) { return Variant(i.Tagged); },
                 [](AbArchiveItem &i, const Variant &v) { i.Tagged = v.toBool(); });
    // Taken from the data at each read, so it follows a put or a freshen at once; it has no
    // setter.
    itemProperty(item, "UncompressedSize", "LongInt", [](AbArchiveItem &i) { return ScriptResult::Int64(i.Data.size()); });
    itemProperty(item, "LastModTimeAsDateTime", "TDateTime",
                 [](AbArchiveItem &i) { return ScriptResult::DateTime(dt::FromQDateTime(i.Modified)); },
                 [](AbArchiveItem &i, const Variant &v) { i.Modified = dt::ToQDateTime(v.toDateTime()); });

    ClassEntry *kit = scope.AddClass(QStringLiteral("TAbZipKit"), QStringLiteral("TComponent"));
    // The owner argument is not read, so the new kit gets no QObject parent from it.
    kit->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                        [](QObject *, ClassEntry *, const QString &, CallContext &) {
                            return ScriptResult::Object(new AbZipKit, QStringLiteral("TAbZipKit"));
                        });
    // The index is checked before anything is written. An empty NewName falls back to the stored
    // path below the base folder.
    kitMethod(kit, "procedure ExtractAt(Index : Integer; const NewName : string)", [](AbZipKit &k, CallContext &c) {
        k.extract(k.at(c.ArgInteger(0)), c.ArgString(1));
        return Variant();
    });
    // Common loop of the three extraction methods. The first item that can't be written, or whose
    // name is refused, throws and ends the loop; files written before it remain. The callbacks
    // capture this lambda by value because it is a local of registerKit and they run after that
    // has returned.
    auto extractWhere = [](AbZipKit &k, const std::function<bool(AbArchiveItem *)> &pred) {
        for (AbArchiveItem *it : k.Items)
            if (pred(it))
                k.extract(it);
    };
    kitMethod(kit, "procedure ExtractFiles(const FileMask : string)", [extractWhere](AbZipKit &k, CallContext &c) {
        const QString mask = c.ArgString(0);
        // Capturing mask by reference is fine here, since the predicate is used only while
        // extractWhere runs.
        extractWhere(k, [&](AbArchiveItem *it) { return k.matches(it, mask, QString()); });
        return Variant();
    });
    kitMethod(kit, "procedure ExtractFilesEx(const FileMask, ExclusionMask : string)", [extractWhere](AbZipKit &k, CallContext &c) {
        const QString mask = c.ArgString(0), excl = c.ArgString(1);
        extractWhere(k, [&](AbArchiveItem *it) { return k.matches(it, mask, excl); });
        return Variant();
    });
    kitMethod(kit, "procedure ExtractTaggedItems", [extractWhere](AbZipKit &k, CallContext &) {
        extractWhere(k, [](AbArchiveItem *it) { return it->Tagged; });
        return Variant();
    });
    kitMethod(kit, "procedure ExtractToStream(const aFileName : string; ToStream : TStream)", [](AbZipKit &k, CallContext &c) {
        // A name that isn't found does nothing and raises no error. The stream argument is read
        // only after a hit, so a nil stream goes unnoticed when the name is absent.
        const int i = k.Find(c.ArgString(0));
        if (i >= 0)
            appendBytes(streamArg(c, 1), k.Items[i]->Data);
        return Variant();
    });
    kitMethod(kit, "procedure TestTaggedItems", [](AbZipKit &, CallContext &) { return Variant(); });
    kitMethod(kit, "procedure AddFiles(const FileMask : string; SearchAttr : Integer)", [](AbZipKit &k, CallContext &c) {
        // SearchAttr is not read: addFiles always lists ordinary and hidden files.
        k.addFiles(c.ArgString(0), QString());
        return Variant();
    });
    kitMethod(kit, "procedure AddFilesEx(const FileMask, ExclusionMask : string; SearchAttr : Integer)",
              [](AbZipKit &k, CallContext &c) {
                  k.addFiles(c.ArgString(0), c.ArgString(1));
                  return Variant();
              });
    kitMethod(kit, "procedure AddFromStream(const NewName : string; FromStream : TStream)", [](AbZipKit &k, CallContext &c) {
        // Takes the whole stream whatever its position, and replaces an item that already has this
        // name. The empty disk name marks it as having no source file.
        k.put(c.ArgString(0), bytesOf(streamArg(c, 1)), QString());
        return Variant();
    });
    kitMethod(kit, "procedure DeleteAt(Index : Integer)", [](AbZipKit &k, CallContext &c) {
        // at() throws on a bad index before takeAt is reached. Taking the item out of the list
        // before deleting it leaves no dangling pointer in Items.
        delete k.Items.takeAt(k.Items.indexOf(k.at(c.ArgInteger(0))));
        return Variant();
    });
    kitMethod(kit, "procedure DeleteFiles(const FileMask : string)", [](AbZipKit &k, CallContext &c) {
        const QString mask = c.ArgString(0);
        k.removeWhere([&](AbArchiveItem *it) { return k.matches(it, mask, QString()); });
        return Variant();
    });
    kitMethod(kit, "procedure DeleteFilesEx(const FileMask, ExclusionMask : string)", [](AbZipKit &k, CallContext &c) {
        const QString mask = c.ArgString(0), excl = c.ArgString(1);
        k.removeWhere([&](AbArchiveItem *it) { return k.matches(it, mask, excl); });
        return Variant();
    });
    kitMethod(kit, "procedure DeleteTaggedItems", [](AbZipKit &k, CallContext &) {
        k.removeWhere([](AbArchiveItem *it) { return it->Tagged; });
        return Variant();
    });
    // Items whose file is missing keep their content, so one absent file doesn't stop the rest.
    // FreshenFilesEx and FreshenTaggedItems behave alike.
    kitMethod(kit, "procedure FreshenFiles(const FileMask : string)", [](AbZipKit &k, CallContext &c) {
        for (AbArchiveItem *it : k.Items)
            if (k.matches(it, c.ArgString(0), QString()))
                k.freshen(it);
        return Variant();
    });
    kitMethod(kit, "procedure FreshenFilesEx(const FileMask, ExclusionMask : string)", [](AbZipKit &k, CallContext &c) {
        for (AbArchiveItem *it : k.Items)
            if (k.matches(it, c.ArgString(0), c.ArgString(1)))
                k.freshen(it);
        return Variant();
    });
    kitMethod(kit, "procedure FreshenTaggedItems", [](AbZipKit &k, CallContext &) {
        for (AbArchiveItem *it : k.Items)
            if (it->Tagged)
                k.freshen(it);
        return Variant();
    });
    // registered, but they do nothing
    kitMethod(kit, "procedure Move(aItem : TAbArchiveItem; const NewStoredPath : string)", [](AbZipKit &, CallContext &) { return Variant(); });
    kitMethod(kit, "procedure Save", [](AbZipKit &k, CallContext &) {
        k.Save();
        return Variant();
    });
    kitMethod(kit, "procedure Replace(aItem : TAbArchiveItem)", [](AbZipKit &, CallContext &) { return Variant(); });
    // Clears the tags of all items, while UnTagItems clears only those its mask matches.
    kitMethod(kit, "procedure ClearTags", [](AbZipKit &k, CallContext &) {
        for (AbArchiveItem *it : k.Items)
            it->Tagged = false;
        return Variant();
    });
    kitMethod(kit, "function FindFile(const aFileName : string) : Integer", [](AbZipKit &k, CallContext &c) {
        return Variant(k.Find(c.ArgString(0)));
    });
    // Only sets tags, so several calls add up: tagging "*.txt" and then "*.doc" leaves both groups
    // tagged for the next extraction or deletion.
    kitMethod(kit, "procedure TagItems(const FileMask : string)", [](AbZipKit &k, CallContext &c) {
        for (AbArchiveItem *it : k.Items)
            if (k.matches(it, c.ArgString(0), QString()))
                it->Tagged = true;
        return Variant();
    });
    kitMethod(kit, "procedure UnTagItems(const FileMask : string)", [](AbZipKit &k, CallContext &c) {
        for (AbArchiveItem *it : k.Items)
            if (k.matches(it, c.ArgString(0), QString()))
                it->Tagged = false;
        return Variant();
    });
    kitMethod(kit, "procedure CloseArchive", [](AbZipKit &k, CallContext &) {
        k.Close();
        return Variant();
    });
    // Unsaved changes of the archive open until now are dropped, because Open starts with Close.
    kitMethod(kit, "procedure OpenArchive(const aFileName : string)", [](AbZipKit &k, CallContext &c) {
        k.Open(c.ArgString(0));
        return Variant();
    });
    kit->AddProperty(QStringLiteral("Spanned"), QStringLiteral("Boolean"),
                     [](QObject *, ClassEntry *, const QString &) { return Variant(false); });
    // the items, which a script needs to tag or read one
    kit->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [](QObject *o, ClassEntry *, const QString &) {
        // Counted at each read, so it shrinks as items are deleted. A script that deletes by index
        // should run from Count - 1 down to 0.
        return o ? Variant(int(CallContext::Cast<AbZipKit>(o)->Items.size())) : Variant();
    });
    kit->AddIndexProperty(QStringLiteral("Items"), QStringLiteral("Index: Integer"), QStringLiteral("TAbArchiveItem"),
                          [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
                              // The script receives the kit's own object, not a copy, so setting
                              // Tagged or FileName on it affects later kit calls. The object
                              // ceases to exist when the item is deleted or the archive is closed.
                              return ScriptResult::Object(CallContext::Cast<AbZipKit>(o)->at(c.ArgInteger(0)), QStringLiteral("TAbArchiveItem"));
                          },
                          true, true);
}

// ---- TJvCABFile, TJvZlibMultiple ----

class JvCABFile : public QObject
{
public:
    // Only stored on assignment; the file is first needed when one of the extraction methods runs.
    QString FileName;
};

class JvZlibMultiple : public QObject
{
public:
    bool CompressionPaused = false;
    bool DeCompressionPaused = false;
};

void registerJvcl(ScriptScope &scope)
{
    ClassEntry *cab = scope.AddClass(QStringLiteral("TJvCABFile"), QStringLiteral("TComponent"));
    cab->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new JvCABFile, QStringLiteral("TJvCABFile"));
    });
    cab->AddProperty(QStringLiteral("FileName"), QStringLiteral("string"),
                     [](QObject *o, ClassEntry *, const QString &) { return o ? Variant(CallContext::Cast<JvCABFile>(o)->FileName) : Variant(); },
                     [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                         if (o)
                             CallContext::Cast<JvCABFile>(o)->FileName = v.toString();
                     });
    cab->AddMethod(QStringLiteral("function ExtractAll(DestPath: string): Boolean"),
                   [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
                       if (!o)
                           return Variant();
                       // The returned text is not looked at: the result is True whenever
                       // UnzipFiles comes back without throwing.
                       UnzipFiles(CallContext::Cast<JvCABFile>(o)->FileName, nullptr, c.ArgString(0), QString(), QString(), atCab);
                       return Variant(true);
                   });
    cab->AddMethod(QStringLiteral("function ExtractFile(FileName: string; DestPath: string): Boolean"),
                   [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
                       if (!o)
                           return Variant();
                       // The script gives the file name first and the folder second, while
                       // UnzipFiles wants the folder first, hence argument 1 before argument 0. An
                       // empty result text means nothing was extracted and becomes False.
                       return Variant(!UnzipFiles(CallContext::Cast<JvCABFile>(o)->FileName, nullptr, c.ArgString(1), c.ArgString(0), QString(), atCab)
                                           .isEmpty());
                   });

    ClassEntry *z = scope.AddClass(QStringLiteral("TJvZlibMultiple"), QStringLiteral("TComponent"));
    // registered as the class declares them; they reach no action and the constructor gives nil
    auto none = [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(); };
    z->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), none);
    // CompressFiles and CompressDirectory each appear twice, as a function returning a stream and
    // as a procedure taking a file name.
    for (const char *d : {"function CompressFiles(Files: TStrings): TStream", "procedure CompressFiles(Files: TStrings; FileName: string)",
                          "function CompressDirectory(Directory: string; Recursive: Boolean): TStream",
                          "procedure CompressDirectory(Directory: string; Recursive: Boolean; FileName: string)",
                          "procedure DecompressFile(FileName, Directory: string; Overwrite: Boolean; const RelativePaths: Boolean = True)",
                          "procedure ListStoredFiles(FileName : String; FileList : TStrings)",
                          "procedure DecompressStream(Stream: TStream; Directory: string; Overwrite: Boolean; const RelativePaths: Boolean = True)",
                          "procedure StopCompression", "procedure StopDecompression"})
        z->AddMethod(QString::fromUtf8(d), none);
    z->AddProperty(QStringLiteral("CompressionPaused"), QStringLiteral("Boolean"),
                   [](QObject *o, ClassEntry *, const QString &) { return o ? Variant(CallContext::Cast<JvZlibMultiple>(o)->CompressionPaused) : Variant(); },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                       if (o)
                           CallContext::Cast<JvZlibMultiple>(o)->CompressionPaused = v.toBool();
                   });
    z->AddProperty(QStringLiteral("DeCompressionPaused"), QStringLiteral("Boolean"),
                   [](QObject *o, ClassEntry *, const QString &) { return o ? Variant(CallContext::Cast<JvZlibMultiple>(o)->DeCompressionPaused) : Variant(); },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                       if (o)
                           CallContext::Cast<JvZlibMultiple>(o)->DeCompressionPaused = v.toBool();
                   });
}

// ---- the global functions ----

using Fn = std::function<Variant(CallContext &)>;
// Registers one global function. These have no object, so the wrapper drops the object, class and
// name arguments and passes on only the call context. f is copied into the wrapper, which outlives
// this call.
void fn(ScriptScope &scope, const char *declaration, const char *description, Fn f)
{
    scope.AddMethod(QString::fromUtf8(declaration), [f](QObject *, ClassEntry *, const QString &, CallContext &c) { return f(c); },
                    kPackersCategory, QString::fromUtf8(description));
}

void registerZlib(ScriptScope &scope)
{
    // The position of each name is the index into the levels table in ZLibCompress, so the two
    // lists have to change together.
    scope.AddEnum(QStringLiteral("TCompressionLevel"), QStringLiteral("clNone, clFastest, clDefault, clMax"));
    fn(scope, "procedure ZLibCompress(const InpStream,OutStream :TStream; Level :TCompressionLevel=clDefault)",
       "Упаковка потока.", [](CallContext &c) {
           // Maps the script ordinal to the zlib level: clNone 0, clFastest 1, clDefault -1
           // (zlib's own default), clMax 9. An omitted level is ordinal 2, which is clDefault.
           // qBound keeps the index inside the table, so 7 is treated as clMax and -5 as clNone.
           static const int levels[] = {0, 1, -1, 9};
           const int level = c.Count() > 2 ? c.ArgInteger(2) : 2;
           // The packed bytes are complete before setBytes clears the output, so one stream may
           // serve as both input and output, and an exception while packing leaves the output
           // untouched.
           setBytes(streamArg(c, 1), PackBytes(bytesOf(streamArg(c, 0)), levels[qBound(0, level, 3)]));
           return Variant();
       });
    // the counterpart of ZLibCompress: inflates
    fn(scope, "procedure ZLibDecompress(const InpStream :TStream; const OutStream :TStream)", "Распаковка потока.",
       [](CallContext &c) {
           // Same order as in ZLibCompress: the input is read and unpacked in full before the
           // output is cleared.
           setBytes(streamArg(c, 1), UnpackBytes(bytesOf(streamArg(c, 0))));
           return Variant();
       });
}

void registerZip(ScriptScope &scope)
{
    // The functions below come in pairs, one for an archive file and one for an archive in a
    // stream. The file forms of extraction to a folder pass atUnknown; the stream forms take the
    // type as an argument, atZip by default.
    fn(scope, "function ZipExtractAll(const Zipname :string; Dirname :string; WaitForm :TMyWait = nil) :string",
       "Распаковка всех файлов из ZIP-пакета в каталог", [](CallContext &c) {
           return Variant(UnzipFiles(c.ArgString(0), nullptr, c.ArgString(1), QStringLiteral("*.*"), QString(), atUnknown, waitArg(c, 2)));
       });
    fn(scope, "function ZipExtractAllL(AZipStream: TStream;  Dirname :string; ArchiveType : TAbArchiveType = atZip; WaitForm :TMyWait = nil) :string",
       "Распаковка всех файлов из ZIP-потока в каталог.", [](CallContext &c) {
           // Here the empty name and the buffer make UnzipFiles read from the stream. The lambda
           // may capture by reference because overStream runs it before returning.
           return Variant(overStream(streamArg(c, 0), [&](QBuffer &b) {
               return UnzipFiles(QString(), &b, c.ArgString(1), QStringLiteral("*.*"), QString(), typeArg(c, 2), waitArg(c, 3));
           }));
       });
    fn(scope, "function ZipExtractAllSL(AZipStream: TStream; AOutStreamList: TObjectList; ArchiveType : TAbArchiveType = atZip; WaitForm :TMyWait = nil) :string",
       "Распаковка всех файлов из ZIP-потока в список потоков.", [](CallContext &c) {
           // Direct access to the list's storage. The check stops the call for an argument that
           // isn't a list before the archive is touched.
           std::vector<Variant> *list = ScriptListItems(c.ArgObject(1));
           if (!list)
               throw Exception(QStringLiteral("Список не задан"));
           // Earlier entries go before unpacking starts, so if unpacking throws, the script is
           // left with an empty list rather than the old entries.
           list->clear();
           TZipStreams streams;
           const QString names = overStream(streamArg(c, 0), [&](QBuffer &b) {
               return UnzipStreamNames(QString(), &b, streams, waitArg(c, 3), {}, typeArg(c, 2));
           });
           for (const auto &s : streams) {
               // A new memory stream per entry, in the order they were unpacked. Its object name
               // holds the stored file name, which lets a caller tell the streams apart.
               auto *m = new ScriptMemoryStream;
               m->setObjectName(s->FileName);
               m->SetData(s->Data);
               list->push_back(ScriptResult::Object(m, QStringLiteral("TMemoryStream")));
           }
           return Variant(names);
       });
    fn(scope, "function ZipExtract(const ZipName :string; DirName :string; FileMask :string = ''; ExclusionMask :string = '';  WaitForm :TMyWait = nil) :string",
       "Распаковка файлов по маске из ZIP-файла в каталог.", [](CallContext &c) {
           return Variant(UnzipFiles(c.ArgString(0), nullptr, c.ArgString(1), stringArg(c, 2), stringArg(c, 3), atUnknown, waitArg(c, 4)));
       });
    fn(scope, "function ZipExtractS(const ZipStream: TStream; DirName :string; FileName :string = ''; ExclusionMask :string = ''; ArchiveType : TAbArchiveType = atZip; WaitForm :TMyWait = nil) :string",
       "Распаковка файлов по маске из ZIP-потока в каталог.", [](CallContext &c) {
           return Variant(overStream(streamArg(c, 0), [&](QBuffer &b) {
               return UnzipFiles(QString(), &b, c.ArgString(1), stringArg(c, 2), stringArg(c, 3), typeArg(c, 4), waitArg(c, 5));
           }));
       });
    fn(scope, "function ZipExtractFS(const ZipName :string; AOutStream :TStream; FileName :string = ''; WaitForm :TMyWait = nil) :boolean",
       "Распаковка одного файла из ZIP-файла в поток.", [](CallContext &c) {
           // Unpacks into a local buffer, since the archive unit works on Qt devices and not on
           // script streams. Its content is passed on whether or not the file was found; found
           // only becomes the result.
           QBuffer out;
           out.open(QIODevice::ReadWrite);
           const bool found = UnzipFileToStream(c.ArgString(0), &out, stringArg(c, 2), waitArg(c, 3));
           appendBytes(streamArg(c, 1), out.data());
           return Variant(found);
       });
    fn(scope, "function ZipExtractSS(ZipStream: TStream; AOutStream: TStream; FileName :string = ''; ArchiveType : TAbArchiveType = atZip; WaitForm :TMyWait = nil) :boolean",
       "Распаковка одного файла из ZIP-потока в поток.", [](CallContext &c) {
           QBuffer out;
           out.open(QIODevice::ReadWrite);
           const bool found = overStream(streamArg(c, 0), [&](QBuffer &b) {
               return UnzipStreamToStream(&b, &out, stringArg(c, 2), waitArg(c, 4), {}, typeArg(c, 3));
           });
           // Runs after overStream has written the archive stream back and rewound it. The output
           // isn't cleared, so earlier content is kept.
           appendBytes(streamArg(c, 1), out.data());
           return Variant(found);
       });
    fn(scope, "procedure ZipAdd(const ZipName :string; SourceFileNames :string; const BaseDirectory :string = ''; Recurse :boolean=false; WaitForm :TMyWait = nil  )",
       "Упаковать файлы в архив.", [](CallContext &c) {
           // Takes the sources as one string; ZipAddL takes them as a TStrings list.
           ZipFilesToFile(c.ArgString(0), c.ArgString(1), stringArg(c, 2), boolArg(c, 3, false), waitArg(c, 4));
           return Variant();
       });
    fn(scope, "procedure ZipAddL(const ZipName :string; SourceFilesList :TStrings; const BaseDirectory :string = ''; Recurse :boolean=false; WaitForm :TMyWait = nil  )",
       "Упаковать файлы  из списка TSTrings в архив.", [](CallContext &c) {
           ZipFileList(c.ArgString(0), nullptr, linesOf(c, 1), stringArg(c, 2), boolArg(c, 3, false), atZip, waitArg(c, 4));
           return Variant();
       });
    // BaseDirectory is accepted and not used: the item is stored under FileName
    fn(scope, "Procedure ZipAddFS(const ZipName :string; SourceStream: TStream; const FileName :string; const BaseDirectory :string = '')",
       "Упаковать файл из потока в архив.", [](CallContext &c) {
           // data has to outlive the packing call, because the QBuffer points at this array and
           // doesn't copy it.
           QByteArray data = bytesOf(streamArg(c, 1));
           QBuffer source(&data);
           source.open(QIODevice::ReadOnly);
           ZipStreamAsFile(c.ArgString(0), nullptr, &source, c.ArgString(2), atZip);
           return Variant();
       });
    fn(scope, "Procedure ZipAddSS(ZipStream: TStream; SourceStream: TStream; const FileName :string; InitSourceStream :Boolean= true; ArchiveType : TAbArchiveType = atZip )",
       "Упаковать файл в архивный поток.", [](CallContext &c) {
           // With InitSourceStream false, a stream of 100 bytes at position 40 contributes its
           // last 60 bytes. The source is read before the archive stream is rewritten.
           ScriptStream *src = streamArg(c, 1);
           // InitSourceStream: the whole stream, else from its position on
           QByteArray data = boolArg(c, 3, true) ? bytesOf(src) : src->ReadBytes(src->Size() - src->Position());
           QBuffer source(&data);
           source.open(QIODevice::ReadOnly);
           // The lambda returns nothing, so overStream takes its void branch and writes the
           // enlarged archive back to ZipStream.
           overStream(streamArg(c, 0), [&](QBuffer &b) { ZipStreamAsFile(QString(), &b, &source, c.ArgString(2), typeArg(c, 4)); });
           return Variant();
       });
    fn(scope, "Procedure ZipAddSF(ZipStream: TStream; SourceFileNames :string; const BaseDirectory :string = ''; Recurse :boolean=false; ArchiveType : TAbArchiveType = atZip;  WaitForm :TMyWait = nil  )",
       "Упаковать файлы в архивный поток.", [](CallContext &c) {
           overStream(streamArg(c, 0), [&](QBuffer &b) {
               ZipFilesToStream(&b, c.ArgString(1), stringArg(c, 2), boolArg(c, 3, false), typeArg(c, 4), waitArg(c, 5));
           });
           return Variant();
       });
    fn(scope, "Procedure ZipAddSFL(ZipStream: TStream; SourceFilesList :tstrings; const BaseDirectory :string = ''; Recurse :boolean=false; ArchiveType : TAbArchiveType = atZip;  WaitForm :TMyWait = nil  )",
       "Упаковать файлы из списка TStrings в архивный поток.", [](CallContext &c) {
           // linesOf turns a missing list into an empty one, so the call still goes through to
           // ZipFileList instead of failing here.
           overStream(streamArg(c, 0), [&](QBuffer &b) {
               ZipFileList(QString(), &b, linesOf(c, 1), stringArg(c, 2), boolArg(c, 3, false), typeArg(c, 4), waitArg(c, 5));
           });
           return Variant();
       });
    fn(scope, "procedure ZipAddDir(const Zipname :string; SourceDirname :string; const BaseDirectory :string = ''; FileMask :string = ''; ExclusionMask : string = '';WaitForm :TMyWait = nil)",
       "Упаковать каталог в ZIP.", [](CallContext &c) {
           ZipDirectory(c.ArgString(0), nullptr, c.ArgString(1), stringArg(c, 2), stringArg(c, 3), stringArg(c, 4), atZip, waitArg(c, 5));
           return Variant();
       });
    fn(scope, "procedure ZipAddDirS(ZipStream: TStream;  Dirname :string; const BaseDirectory :string = ''; FileMask :string = ''; ExclusionMask : string = ''; ArchiveType : TAbArchiveType = atZip; WaitForm :TMyWait = nil)",
       "Упаковать каталог в ZIP-поток.", [](CallContext &c) {
           // ArchiveType sits before WaitForm here, so the wait form is argument 6; in ZipAddDir,
           // which has no type argument, it is argument 5.
           overStream(streamArg(c, 0), [&](QBuffer &b) {
               ZipDirectory(QString(), &b, c.ArgString(1), stringArg(c, 2), stringArg(c, 3), stringArg(c, 4), typeArg(c, 5), waitArg(c, 6));
           });
           return Variant();
       });
}

void registerSevenZip(ScriptScope &scope)
{
    // Shared by SevenZipAdd and SevenZipAddL. fn converts it to a QString during the call.
    const char *about = "Упаковать файл(файлы) в архив, используя библиотеку 7z.dll. Библиотека должна быть доступна для программы.";
    fn(scope, "procedure SevenZipAdd(ArchiveName :string; SourceFileNames :string; const BaseDirectory :string = ''; VolumeSize: Int64 = 0; Password: String = ''; SolidBlockSize : Int64=0; NumberOfThread :cardinal=0; DictionarySize :cardinal=0; WaitForm :TMyWait = nil)",
       about, [](CallContext &c) {
           // Arguments are read by position, so the indexes must follow the declaration above: 3
           // volume size, 4 password, 5 solid block size, 6 threads, 7 dictionary size, 8 wait
           // form. Omitted numbers become 0 and an omitted password an empty string, as declared.
           SevenZipPackFiles(c.ArgString(0), c.ArgString(1), stringArg(c, 2), int64Arg(c, 3), stringArg(c, 4), int64Arg(c, 5),
                             cardinalArg(c, 6), cardinalArg(c, 7), waitArg(c, 8));
           return Variant();
       });
    fn(scope, "procedure SevenZipAddL(ArchiveName :string; List :TSTrings; const BaseDirectory :string = '' ;VolumeSize: Int64 = 0; Password: String = ''; SolidBlockSize : Int64=0; NumberOfThread :cardinal=0; DictionarySize :cardinal=0; WaitForm :TMyWait = nil)",
       about, [](CallContext &c) {
           SevenZipPack(c.ArgString(0), linesOf(c, 1), stringArg(c, 2), int64Arg(c, 3), stringArg(c, 4), int64Arg(c, 5),
                        cardinalArg(c, 6), cardinalArg(c, 7), waitArg(c, 8));
           return Variant();
       });
    fn(scope, "procedure SevenZipAddDir(ArchiveName :string; SourceDirectories :string; const BaseDirectory :string = ''; FileMask :string = ''; ExclusionMask : string = '';  VolumeSize: Int64 = 0;  Password: String = ''; SolidBlockSize : Int64=0; NumberOfThread :cardinal=0; DictionarySize :cardinal=0; WaitForm :TMyWait = nil)",
       "Упаковать каталог в архив, используя библиотеку 7z.dll. Библиотека должна быть доступна для программы.", [](CallContext &c) {
           // The two masks at 3 and 4 push the later arguments up by two compared with
           // SevenZipAdd: the volume size is 5, the password 6 and the wait form 10.
           SevenZipPackDirectory(c.ArgString(0), c.ArgString(1), stringArg(c, 2), stringArg(c, 3), stringArg(c, 4), int64Arg(c, 5),
                                 stringArg(c, 6), int64Arg(c, 7), cardinalArg(c, 8), cardinalArg(c, 9), waitArg(c, 10));
           return Variant();
       });
    fn(scope, "function SevenZipExtract(const ArchiveName :string; Directory :string; FileMask :string = ''; ExclusionMask :string = ''; Password :string = ''; WaitForm :TMyWait = nil) :string",
       "Распаковать файлы по маске или по имени из архива, используя библиотеку 7z.dll. Библиотека должна быть доступна для программы.",
       [](CallContext &c) {
           // Returns the text produced by the archive unit. Omitted masks and password are passed
           // as empty strings.
           return Variant(SevenZipExtract(c.ArgString(0), c.ArgString(1), stringArg(c, 2), stringArg(c, 3), stringArg(c, 4), waitArg(c, 5)));
       });
}

// Fills one script scope. Types are registered before the functions whose declarations name them:
// TObjectList and TAbArchiveType both come ahead of registerZip.
void packersModule(ScriptScope &scope)
{
    registerZlib(scope);
    // ZipExtractAllSL names this class in its declaration. AddClassIfNew is used because the scope
    // may already have it from elsewhere.
    scope.AddClassIfNew(QStringLiteral("TObjectList"), QStringLiteral("TList"));
    registerJvcl(scope);
    registerKit(scope);
    // typeArg casts the ordinals of this list directly to TArchiveType, so a name inserted or
    // moved here changes the format that existing calls select.
    scope.AddEnum(QStringLiteral("TAbArchiveType"),
                  QStringLiteral("atUnknown, atZip, atSpannedZip, atSelfExtZip,atTar, atGzip, atGzippedTar, atCab, atBzip2, atBzippedTar"));
    registerZip(scope);
    registerSevenZip(scope);
}

} // namespace

// Hands packersModule over as a callback together with its slot and name; the registrations above
// happen when that callback is run with a scope, not here.
void RegisterPackersScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Packers, QStringLiteral("TCallMethodPackers"), packersModule);
}
