#pragma once
// Saved variants of the table copy and the table import: one ini file per variant, kept in one
// of three places.
//
//   local     the user data folder + "Tab2Tab/" (created when missing), listed by its name;
//   common    the shared folder setting (Tab2TabSharedDir) + "Tab2Tab/", listed with " -(общ)";
//             no common place while that setting is empty;
//   database  "Tab2Tab\<name>.ini" in the database file store, listed with " -(база)"; no such
//             place without a store.
//
// Section "FIELDS" holds the field mapping (destination title=source field); the import keeps its
// settings in other sections; every writer keeps the sections it does not own. Files on disk are
// Windows-1251 with CR LF; the store's copy is packed with zlib (packing 2).
//
// A variant name becomes a file name only after a check: a name holding "/", "\", ":" or ".."
// raises "Недопустимое имя варианта", so nothing is read or written outside its place.
#include "StringList.h"

#include <QString>
#include <memory>

class MemIniFile;
class IDBFilesInterface;

enum class Tab2TabPlace { Local, Common, Database };

extern const QString Tab2TabCommonMarker; // " -(общ)"
extern const QString Tab2TabDBMarker;     // " -(база)"

// The folders with a trailing "/", created when missing; the common one is empty without the setting.
QString Tab2TabLocalDir();
QString Tab2TabCommonDir();
// The store of the database place (nullptr when there is none).
std::shared_ptr<IDBFilesInterface> Tab2TabStore();

// A name of a variant list split into its place and bare name (trimmed text before the marker).
struct Tab2TabVariantRef
{
    Tab2TabPlace Place = Tab2TabPlace::Local;
    QString Name;
    // The disk file, or the store's relative name "Tab2Tab\<name>.ini".
    QString Path;
};
// Raises "Недопустимое имя варианта" for an unsafe name.
Tab2TabVariantRef Tab2TabVariantPlace(const QString &ListName);
// The name as the lists show it.
QString Tab2TabListName(Tab2TabPlace Place, const QString &Name);

// Every variant of the three places: the store's, the common folder's, then the local folder's.
// Old variant files without extension are first converted to ".ini" with "[FIELDS]" put first.
void ListTab2TabVariants(StringList &Items);
QStringList ListTab2TabVariants();
// The "FIELDS" lines of the variant into List; false with no list, no name or no such variant.
bool ReadTab2TabVariant(StringList *List, const QString &VariantName);

// The whole variant; false (ini left empty) when it does not exist.
bool LoadTab2TabVariant(const QString &VariantName, MemIniFile &Ini);
// Writes the variant where its name places it; Place overrides a name without marker (a new
// variant whose place the user chose). The file's other sections must already be in Ini
// (LoadTab2TabVariant first). Returns the list name.
QString SaveTab2TabVariant(const QString &Name, Tab2TabPlace Place, MemIniFile &Ini);
// Deletes the variant when it exists; true when something was deleted.
bool DeleteTab2TabVariant(const QString &VariantName);
