/*
 * Turns menu files into trees of entries, trees back into files, and cuts a tree down to what one
 * user may see. Loading goes source by source: the bytes are fetched from the folder or the store,
 * decoded to Unicode, parsed recursively, then passed through the rights filter, which also
 * registers the access keys. Saving takes two separate calls, one building the bytes and one
 * storing them, and no rights are checked there. Nothing is cached between calls, so each load
 * reads the sources again.
 */
#include "UserMenu.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "InterfaceUserProgram.h"
#include "SettingsLinks.h"
#include "zvXMLEntities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// Start of every access key; changing it, or a source's RightsText, changes the keys of all
// entries below.
const QString UsrMenuKeyPrefix = QStringLiteral("Пользовательское меню(");

// The first attribute matching in any letter case wins. A missing attribute gives a null string,
// which the callers treat like an empty one.
QString usrMenuAttr(const QXmlStreamAttributes &attrs, const QString &name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return QString();
}
bool usrMenuHasAttr(const QXmlStreamAttributes &attrs, const QString &name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Expects the reader on the entry's start element and leaves it on the matching end element, which
// lets the caller's loop go on to the next sibling. On malformed XML the loops at all depths
// simply stop; ReadUserMenu then finds the error and throws, so a half-read tree is not returned.
TUserMenuEntry readUsrMenuEntry(QXmlStreamReader &r)
{
    TUserMenuEntry e;
    // Taken before the loop below, since reading on replaces the reader's current attributes.
    const QXmlStreamAttributes attrs = r.attributes();
    e.Name = usrMenuAttr(attrs, QStringLiteral("Name"));
    e.Script = usrMenuAttr(attrs, QStringLiteral("Script"));
    e.Proc = usrMenuAttr(attrs, QStringLiteral("proc"));
    e.AccessGroups = usrMenuAttr(attrs, QStringLiteral("accessgroups"));
    if (usrMenuHasAttr(attrs, QStringLiteral("FreeScript"))) {
        const QString v = usrMenuAttr(attrs, QStringLiteral("FreeScript")).trimmed();
        // Only "0" and "false" switch it off: "-1", "1" and an empty value all give true.
        e.FreeScript = !(v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    while (r.readNextStartElement())
        e.Items.push_back(readUsrMenuEntry(r));
    return e;
}

void writeUsrMenuEntry(QXmlStreamWriter &w, const TUserMenuEntry &e)
{
    w.writeStartElement(QStringLiteral("item"));
    w.writeAttribute(QStringLiteral("Name"), e.Name);
    w.writeAttribute(QStringLiteral("Script"), e.Script);
    w.writeAttribute(QStringLiteral("proc"), e.Proc);
    w.writeAttribute(QStringLiteral("accessgroups"), e.AccessGroups);
    // "-1" reads back as true, because the reader tests only for the false spellings.
    w.writeAttribute(QStringLiteral("FreeScript"), e.FreeScript ? QStringLiteral("-1") : QStringLiteral("0"));
    for (const TUserMenuEntry &c : e.Items)
        writeUsrMenuEntry(w, c);
    w.writeEndElement();
}

// The entry and its submenu as the user may see them: false when the entry itself is refused.
bool admitUsrMenuTree(TUserMenuEntry &e, const QString &parentKey, const TUserMenuSource &source,
                      IInterfaceUserProgram *user)
{
    // Keys grow with depth: under the source "файл", entry "A" with child "B" gives
    // "Пользовательское меню(файл):A:B". Siblings of the same name share one key and so one right.
    const QString key = parentKey + QLatin1Char(':') + e.Name;
    // Without a user nothing is registered or refused, and the tree stays whole.
    if (user) {
        user->CreateAccess(source.Key(), source.RightsText, source.RightsText, true, true, 100000);
        // Registered before CheckPolicy asks about the same key.
        user->CreateAccess(key, e.Name, e.Name, true, true, 0);
        if (!user->IsAdmin() && !AdmitUserMenuEntry(user->CheckPolicy(key), user->UserGroup(), e.AccessGroups))
            return false;
    }
    // Survivors keep their order. An entry whose children are all refused stays, with an empty
    // submenu.
    std::vector<TUserMenuEntry> kept;
    for (TUserMenuEntry &c : e.Items)
        if (admitUsrMenuTree(c, key, source, user))
            kept.push_back(std::move(c));
    e.Items = std::move(kept);
    return true;
}
} // namespace

QString TUserMenuEntry::Command() const
{
    return Proc.isEmpty() ? Script : Script + QLatin1Char('?') + Proc;
}

// Compares whole trees: the vector comparison calls this operator for each child, so the order of
// children counts, as does letter case.
bool TUserMenuEntry::operator==(const TUserMenuEntry &o) const
{
    return Name == o.Name && Script == o.Script && Proc == o.Proc && AccessGroups == o.AccessGroups
           && FreeScript == o.FreeScript && Items == o.Items;
}

QString TUserMenuSource::Key() const { return UsrMenuKeyPrefix + RightsText + QLatin1Char(')'); }

// completeBaseName drops only the last suffix: "app.v2.exe" gives "app.v2".
QString UserMenuProgramName() { return QFileInfo(GetProgramFilePath()).completeBaseName(); }

QString UserMenuFolder()
{
    QString dir = UserMenuSharedDir();
    if (dir.isEmpty())
        dir = GetAppLocalDataFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// File and store sources share their file names, so RightsText is what keeps their access keys
// apart.
std::vector<TUserMenuSource> UserMenuSources()
{
    const QString main = UserMenuProgramName() + QStringLiteral(".usrmenu.xml");
    const QString extra = UserMenuProgramName() + QStringLiteral(".usrmenu1.xml");
    return {{1, false, main, QStringLiteral("файл"), QStringLiteral("Основное в файле")},
            {2, false, extra, QStringLiteral("файл(1)"), QStringLiteral("Дополнительное в файле")},
            {3, true, main, QStringLiteral("база"), QStringLiteral("Основное в базе")},
            {4, true, extra, QStringLiteral("база(1)"), QStringLiteral("Дополнительное в базе")}};
}

QString DecodeXmlByProlog(const QByteArray &Xml)
{
    if (Xml.startsWith("\xEF\xBB\xBF") || Xml.startsWith("\xFF\xFE") || Xml.startsWith("\xFE\xFF"))
        return Codepage::decodeWithBom(Xml);
    // The prolog is ASCII in every encoding the files are written in.
    static const QRegularExpression encodingRe(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 maps every byte to some character, so this search cannot fail on national text. Only
    // the first 200 bytes are searched.
    const QRegularExpressionMatch m = encodingRe.match(QString::fromLatin1(Xml.left(200)));
    const QString enc = m.hasMatch() ? m.captured(1).toLower() : QString();
    if (enc == QLatin1String("windows-1251") || enc == QLatin1String("cp1251") || enc == QLatin1String("win-1251"))
        return Codepage::toUnicode(Xml, Codepage::Cp1251);
    if (enc == QLatin1String("cp866") || enc == QLatin1String("ibm866") || enc == QLatin1String("866"))
        return Codepage::toUnicode(Xml, Codepage::Cp866);
    if (enc == QLatin1String("koi8-r"))
        return Codepage::toUnicode(Xml, Codepage::Koi8r);
    // Also taken when there is no prolog or it names an encoding not listed above.
    return QString::fromUtf8(Xml);
}

std::vector<TUserMenuEntry> ReadUserMenu(const QByteArray &Xml)
{
    QString text = DecodeXmlByProlog(Xml);
    // The text is Unicode now: the prolog's encoding no longer describes it.
    static const QRegularExpression prologEncoding(QStringLiteral("^(\\s*<\\?xml[^>]*?)\\s+encoding\\s*=\\s*[\"'][^\"']*[\"']"));
    // Cuts only the encoding part: <?xml version="1.0" encoding="windows-1251"?> becomes <?xml
    // version="1.0"?>.
    text.replace(prologEncoding, QStringLiteral("\\1"));
    // Checked before the parser sees the text, so a file declaring entities is refused unparsed.
    if (XMLDeclaresEntities(text))
        throw Exception(XMLEntityDeclarationsRefused());
    QXmlStreamReader r(text);
    std::vector<TUserMenuEntry> items;
    // The first start element is the root; its name and attributes are ignored.
    if (r.readNextStartElement())
        while (r.readNextStartElement())
            items.push_back(readUsrMenuEntry(r));
    // Reads on past the root's end, so that faults after it, such as a second root, are reported
    // too.
    if (!r.hasError())
        while (!r.atEnd())
            r.readNext();
    if (r.hasError())
        throw Exception(XMLStreamErrorText(r));
    return items;
}

QByteArray WriteUserMenu(const std::vector<TUserMenuEntry> &Items)
{
    // Built without a declaration, which is put in front as bytes at the end.
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("usrmenu"));
    for (const TUserMenuEntry &e : Items)
        writeUsrMenuEntry(w, e);
    w.writeEndElement();
    // Characters windows-1251 lacks become character references.
    QString safe;
    // References are inserted after the writer has escaped the text; done earlier, their "&" would
    // itself be escaped.
    safe.reserve(body.size());
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A surrogate pair must become one reference to the joined code point: U+1F600 gives
        // "&#128512;". The extra step of i skips the low half.
        if (c.isHighSurrogate() && i + 1 < body.size() && body[i + 1].isLowSurrogate()) {
            safe += QStringLiteral("&#") + QString::number(QChar::surrogateToUcs4(c, body[i + 1])) + QLatin1Char(';');
            ++i;
        } else if (Codepage::charToByte(c, Codepage::Cp1251) < 0) {
            // For example, U+263A gives "&#9786;".
            safe += QStringLiteral("&#") + QString::number(c.unicode()) + QLatin1Char(';');
        } else {
            safe += c;
        }
    }
    return QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n")
           + Codepage::fromUnicode(safe.replace(QStringLiteral("\n"), QStringLiteral("\r\n")), Codepage::Cp1251);
}

QByteArray ReadUserMenuSource(const TUserMenuSource &Source, IDBFilesInterface *Store, bool &Found)
{
    Found = false;
    if (!Source.InStore) {
        QFile f(UserMenuFolder() + Source.FileName);
        if (!f.exists() || !f.open(QIODevice::ReadOnly))
            return {};
        // Set once the file is open, so an existing empty file differs from a missing one.
        Found = true;
        return f.readAll();
    }
    if (!Store || !Store->DBFileExists(Source.FileName))
        return {};
    Found = true;
    if (auto *direct = dynamic_cast<DbFilesStore *>(Store))
        return direct->DBFileToBytes(Source.FileName);
    // Other store implementations hand over files only, hence the detour through a temporary
    // folder. It is deleted on return, after f, declared later, has closed.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("menu.xml"));
    Store->DBFileToFile(Source.FileName, path);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteUserMenuSource(const TUserMenuSource &Source, IDBFilesInterface *Store, const QByteArray &Data)
{
    if (Source.InStore) {
        // Unlike reading, where a null store counts as a missing source, writing to one is an
        // error.
        if (!Store)
            throw Exception(QStringLiteral("В приложении не найден интерфейс внутреннего хранения файлов"));
        if (auto *direct = dynamic_cast<DbFilesStore *>(Store)) {
            direct->DBFileFromBytes(Source.FileName, Data, 0, ptZLib);
            return;
        }
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("menu.xml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size())
            throw EInOutError(QStringLiteral("Не удалось записать файл ") + path);
        // Flushes and closes the file before the store reads it by path.
        f.close();
        Store->DBFileFromFile(Source.FileName, path, ptZLib);
        return;
    }
    const QString path = UserMenuFolder() + Source.FileName;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous menu
    // intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size() || !f.commit())
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + path);
}

bool AdmitUserMenuEntry(bool KeyAllowed, qint64 UserGroup, const QString &AccessGroups)
{
    if (!KeyAllowed)
        return false;
    if (AccessGroups.isEmpty())
        return true;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    // Whole parts are compared, not substrings: group 1 matches "1;12" but not "11,21".
    return AccessGroups.split(separators).contains(QString::number(UserGroup));
}

// An exception from any source ends the whole load, including sources already read.
std::vector<TUserMenuSourceEntries> LoadUserMenuEntries(IDBFilesInterface *Store, IInterfaceUserProgram *User)
{
    std::vector<TUserMenuSourceEntries> out;
    for (const TUserMenuSource &source : UserMenuSources()) {
        TUserMenuSourceEntries s{source, {}};
        bool found = false;
        const QByteArray data = ReadUserMenuSource(source, Store, found);
        if (found)
            for (TUserMenuEntry &e : ReadUserMenu(data))
                if (admitUsrMenuTree(e, source.Key(), source, User))
                    s.Entries.push_back(std::move(e));
        // Added even when nothing was found, so the result lines up index by index with
        // UserMenuSources().
        out.push_back(std::move(s));
    }
    return out;
}
