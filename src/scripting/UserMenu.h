#pragma once
// The user's own menus: entries that run commands of the command runner, read from up to four
// sources in this order: "<program>.usrmenu.xml" and "<program>.usrmenu1.xml" in the user-menu
// folder (the shared folder, else the user data folder), then the same two names in the
// database file store. <program> is the program file's name without folder and extension.
//
// A menu file is XML: a root element ("usrmenu") whose children are the top entries, children of
// an entry its submenu, any element name accepted. Attributes (any letter case when read):
// Name ("-" a separator), Script, proc, accessgroups (group IDs split at ";" and ",", taken as
// written, so "1, 2" holds "1" and " 2"), FreeScript ("0" false, otherwise true, true when
// missing). A file is decoded by the encoding its prolog names (windows-1251, UTF-8, 866,
// KOI8-R; a byte-order mark wins) before reading, and written in windows-1251 with that prolog;
// a character that page lacks is written as a character reference, never lost.
//
// Rights: each entry of source n registers the key "Пользовательское меню(<source text>)" and
// its own key, that key followed by ":" and the names of its ancestors and itself. A user who is
// not an administrator sees an entry only when its own key is allowed and, when it names groups,
// the user's group (decimal text) is one of them; a hidden entry hides its submenu.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class IDBFilesInterface;
class IInterfaceUserProgram;

struct TUserMenuEntry
{
    QString Name;
    QString Script;
    QString Proc;
    QString AccessGroups;
    bool FreeScript = true;
    std::vector<TUserMenuEntry> Items;

    bool IsSeparator() const { return Name == QLatin1String("-"); }
    // Script, and "?" + proc when proc is not empty.
    QString Command() const;
    bool operator==(const TUserMenuEntry &o) const;
};

struct TUserMenuSource
{
    int Number = 1;       // 1 to 4
    bool InStore = false; // the database file store, else a file in the user-menu folder
    QString FileName;     // the name in the folder or the store
    QString RightsText;   // "файл", "файл(1)", "база", "база(1)"
    QString Caption;      // the editor's variant name
    // "Пользовательское меню(" + RightsText + ")"
    QString Key() const;
};

// The program file's name without folder and extension ("vexlager").
QString UserMenuProgramName();
// The shared folder set by the local settings, else the user data folder; with a trailing "/".
QString UserMenuFolder();
// The four sources in reading order.
std::vector<TUserMenuSource> UserMenuSources();

// Reads a menu file; malformed XML raises Exception with the reader's message and position.
std::vector<TUserMenuEntry> ReadUserMenu(const QByteArray &Xml);
// The text of a file decoded by its prolog's encoding (or byte-order mark).
QString DecodeXmlByProlog(const QByteArray &Xml);
// A menu file in windows-1251.
QByteArray WriteUserMenu(const std::vector<TUserMenuEntry> &Items);

// The source's file when it exists (Found false otherwise); the store is skipped when null.
QByteArray ReadUserMenuSource(const TUserMenuSource &Source, IDBFilesInterface *Store, bool &Found);
// Writes the source (the folder is made when missing; the store gets it zlib-packed, no date).
void WriteUserMenuSource(const TUserMenuSource &Source, IDBFilesInterface *Store, const QByteArray &Data);

// The admission rule of one entry for a user who is no administrator.
bool AdmitUserMenuEntry(bool KeyAllowed, qint64 UserGroup, const QString &AccessGroups);

// The entries of every source that exists, each source's entries filtered by the user's rights
// (User null: every entry), with the keys registered through the user. Sources in order; a
// source that does not exist gives an empty list. Malformed XML raises.
struct TUserMenuSourceEntries
{
    TUserMenuSource Source;
    std::vector<TUserMenuEntry> Entries;
};
std::vector<TUserMenuSourceEntries> LoadUserMenuEntries(IDBFilesInterface *Store, IInterfaceUserProgram *User);
