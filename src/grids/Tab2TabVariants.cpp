/*
 * Turns the names shown in a variant list into a place and a path, and lists, loads, saves and
 * deletes ini variants through that mapping. Load, save and delete first pass the name to
 * Tab2TabVariantPlace, then branch: store calls for the database place, file calls for the two
 * folders. Listing appends the markers that Tab2TabVariantPlace looks for, so a listed name can be
 * passed back unchanged. Nothing is cached here; store and folders are looked up on each call.
 */
#include "Tab2TabVariants.h"

#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "SettingsLinks.h"
#include "zvFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString Tab2TabCommonMarker = QStringLiteral(" -(общ)");
const QString Tab2TabDBMarker = QStringLiteral(" -(база)");

namespace {
const QString TtFolderName = QStringLiteral("Tab2Tab");
const QString TtStorePrefix = QStringLiteral("Tab2Tab\\");
const QString TtIniExt = QStringLiteral(".ini");

QString ttEnsureDir(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}

void ttCheckName(const QString &name)
{
    // Refuses any "..", even inside a name: "a..b" raises too.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QLatin1String("..")))
        throw Exception(QStringLiteral("Недопустимое имя варианта"));
}

// Old variants were bare lists of "FIELDS" lines in files without an extension.
void ttConvertOldVariants(const QString &dir)
{
    const QDir d(dir);
    // The list is taken before the loop, so the ".ini" files written below are not visited.
    for (const QFileInfo &fi : d.entryInfoList(QDir::Files)) {
        if (!fi.suffix().isEmpty() || fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        StringList lines;
        lines.LoadFromFile(fi.filePath());
        lines.Insert(0, QStringLiteral("[FIELDS]"));
        lines.SaveToFile(fi.filePath() + TtIniExt);
        // Removed only once the new file is written; left in place, it would be converted again at
        // the next listing.
        QFile::remove(fi.filePath());
    }
}

void ttListFolder(const QString &dir, const QString &marker, StringList &items)
{
    // Converting first lets the new ".ini" files appear in this same listing.
    ttConvertOldVariants(dir);
    const QDir d(dir);
    for (const QFileInfo &fi : d.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        items.Add(fi.completeBaseName() + marker);
}
} // namespace

QString Tab2TabLocalDir() { return ttEnsureDir(GetAppLocalDataFolder() + TtFolderName + QLatin1Char('/')); }

QString Tab2TabCommonDir()
{
    const QString shared = Tab2TabSharedDir().trimmed();
    if (shared.isEmpty())
        return QString();
    return ttEnsureDir(IncludeTrailingPathDelimiter(NormalizeDirName(shared)) + TtFolderName + QLatin1Char('/'));
}

std::shared_ptr<IDBFilesInterface> Tab2TabStore() { return GetDBFilesInterface(); }

Tab2TabVariantRef Tab2TabVariantPlace(const QString &ListName)
{
    Tab2TabVariantRef r;
    QString name = ListName;
    // The name is cut at the first marker and the rest dropped: "Sales -(общ) x" gives "Sales" in
    // the common place. The common marker is tried first, so it wins when both occur.
    int at = name.indexOf(Tab2TabCommonMarker);
    if (at >= 0) {
        r.Place = Tab2TabPlace::Common;
    } else if ((at = name.indexOf(Tab2TabDBMarker)) >= 0) {
        r.Place = Tab2TabPlace::Database;
    }
    if (at >= 0)
        name = name.left(at);
    r.Name = name.trimmed();
    // Checked after the cut, so a name that is only a marker is empty by now and raises.
    ttCheckName(r.Name);
    switch (r.Place) {
    case Tab2TabPlace::Local: r.Path = Tab2TabLocalDir() + r.Name + TtIniExt; break;
    case Tab2TabPlace::Common: {
        const QString dir = Tab2TabCommonDir();
        // An empty path means there is no common place: loading and deleting return false, saving
        // raises.
        r.Path = dir.isEmpty() ? QString() : dir + r.Name + TtIniExt;
        break;
    }
    case Tab2TabPlace::Database: r.Path = TtStorePrefix + r.Name + TtIniExt; break;
    }
    return r;
}

QString Tab2TabListName(Tab2TabPlace Place, const QString &Name)
{
    switch (Place) {
    case Tab2TabPlace::Common: return Name + Tab2TabCommonMarker;
    case Tab2TabPlace::Database: return Name + Tab2TabDBMarker;
    case Tab2TabPlace::Local: break;
    }
    return Name;
}

void ListTab2TabVariants(StringList &Items)
{
    Items.Clear();
    if (auto store = Tab2TabStore()) {
        StringList files;
        store->DBFileList(TtStorePrefix + QStringLiteral("*.ini"), files);
        for (int i = 0; i < files.Count(); ++i) {
            QString n = files[i];
            // With no separator lastIndexOf gives -1, so mid(0) keeps the whole name.
            // "Tab2Tab\Sales.ini" becomes "Sales.ini", then "Sales", and is listed as "Sales
            // -(база)".
            n = n.mid(n.lastIndexOf(QLatin1Char('\\')) + 1);
            n = n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
            if (n.endsWith(TtIniExt, Qt::CaseInsensitive))
                n.chop(TtIniExt.size());
            Items.Add(n + Tab2TabDBMarker);
        }
    }
    const QString common = Tab2TabCommonDir();
    if (!common.isEmpty())
        ttListFolder(common, Tab2TabCommonMarker, Items);
    ttListFolder(Tab2TabLocalDir(), QString(), Items);
}

QStringList ListTab2TabVariants()
{
    StringList items;
    ListTab2TabVariants(items);
    return items.toQStringList();
}

bool LoadTab2TabVariant(const QString &VariantName, MemIniFile &Ini)
{
    // Cleared before the name is resolved, so Ini holds no old data even if the name check raises.
    Ini.Clear();
    const Tab2TabVariantRef r = Tab2TabVariantPlace(VariantName);
    if (r.Place == Tab2TabPlace::Database) {
        auto store = Tab2TabStore();
        if (!store || !store->DBFileExists(r.Path))
            return false;
        store->DBFileToIni(r.Path, Ini);
        return true;
    }
    if (r.Path.isEmpty() || !QFileInfo::exists(r.Path))
        return false;
    StringList lines;
    lines.LoadFromFile(r.Path);
    Ini.SetStrings(lines);
    return true;
}

bool ReadTab2TabVariant(StringList *List, const QString &VariantName)
{
    // A blank name is caught here because Tab2TabVariantPlace would raise on it instead of
    // returning false.
    if (!List || VariantName.trimmed().isEmpty())
        return false;
    MemIniFile ini;
    if (!LoadTab2TabVariant(VariantName, ini))
        return false;
    // Reached only after a successful load; until then the caller's List keeps its lines.
    List->Clear();
    ini.ReadSectionValues(QStringLiteral("FIELDS"), *List);
    return true;
}

QString SaveTab2TabVariant(const QString &Name, Tab2TabPlace Place, MemIniFile &Ini)
{
    Tab2TabVariantRef r = Tab2TabVariantPlace(Name);
    // "Sales" with Place Common resolves to Local at first, then again as "Sales -(общ)" to get
    // the common path. A marker in Name wins over Place.
    if (!Name.contains(Tab2TabCommonMarker) && !Name.contains(Tab2TabDBMarker) && Place != Tab2TabPlace::Local)
        r = Tab2TabVariantPlace(Tab2TabListName(Place, r.Name));
    if (r.Place == Tab2TabPlace::Database) {
        auto store = Tab2TabStore();
        if (!store)
            throw Exception(QStringLiteral("Внутренняя файловая база недоступна"));
        store->DBFileFromIni(r.Path, Ini, ptZLib, dt::Now());
    } else {
        if (r.Path.isEmpty())
            throw Exception(QStringLiteral("Не указан общий каталог вариантов"));
        StringList lines;
        Ini.GetStrings(lines);
        lines.SaveToFile(r.Path);
    }
    // Built from the resolved place and trimmed name, so the result finds the same variant again.
    return Tab2TabListName(r.Place, r.Name);
}

bool DeleteTab2TabVariant(const QString &VariantName)
{
    const Tab2TabVariantRef r = Tab2TabVariantPlace(VariantName);
    if (r.Place == Tab2TabPlace::Database) {
        auto store = Tab2TabStore();
        if (!store || !store->DBFileExists(r.Path))
            return false;
        store->DBFileDelete(r.Path);
        return true;
    }
    // Also false when the file exists but can't be removed.
    return !r.Path.isEmpty() && QFile::exists(r.Path) && QFile::remove(r.Path);
}
