/*
 * Names, encodes and stores the saved layouts of grids, and loads and saves the program-wide grid
 * look. The folder globals set by applyGridSaverParams feed LayoutFolder and GetLayoutFileName, so
 * they must be set before a name is built. Whether that name is an absolute path then decides
 * where the load, store and delete functions go: to the disk, or to the catalogue behind
 * GetDBFilesInterface. Each column is one line of "name=value" items, written by
 * FormatLayoutColumn and read back by ParseLayoutColumn, with separators inside texts escaped.
 * RenameOldLayoutFiles moves layouts with the old extension to the new one.
 */
#include "GridLayoutList.h"
#include "SettingsLinks.h"

#include "AppDataFolderUnit.h"
#include "CustomIniFile.h"
#include "DataModule.h"
#include "MoneyText.h"
#include "zvFiles.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

// An empty folder here or in LayoutLocalFolder stands for the local data folder, see orDataFolder.
QString LayoutBaseFolder;
QString LayoutLocalFolder;
bool LayoutPerUser = false;
// While this is empty, file names carry no user part even when LayoutPerUser is set.
QString LayoutUserID;
// The folder RenameOldLayoutFiles handled last; it keeps repeated calls from listing the same
// folder again.
QString LastConvertedFolder;
bool GridEditorAllowed = true;
bool TableExportAllowed = true;
const QString LayoutFolderName = QStringLiteral("Grids");
const QString LayoutExt = QStringLiteral(".ini");
const QString LayoutOldExt = QStringLiteral(".grd");

namespace {

QString orDataFolder(const QString &folder) { return folder.isEmpty() ? GetAppLocalDataFolder() : folder; }

// Disk paths are joined with "/", relative catalogue names with "\".
QChar separatorFor(const QString &folder) { return QDir::isAbsolutePath(folder) ? QLatin1Char('/') : QLatin1Char('\\'); }

bool endsWithSeparator(const QString &s) { return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')); }

// Trailing separators go first, so "C:/Data/Grids/" gives "Grids" and not an empty text. Without a
// separator p is -1 and the whole text is returned.
QString lastComponent(QString s)
{
    while (endsWithSeparator(s))
        s.chop(1);
    const int p = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(p + 1);
}

} // namespace

// Two choices in one number: 2 and 3 select the relative folder "Grids", which makes the layouts
// catalogue entries, and 1 and 3 give each user separate files. Any other value means the local
// data folder with layouts shared by all users.
void applyGridSaverParams(int params)
{
    switch (params) {
    case 2:
    case 3:
        LayoutBaseFolder = LayoutFolderName;
        break;
    default:
        LayoutBaseFolder = GetAppLocalDataFolder();
        break;
    }
    LayoutPerUser = params == 1 || params == 3;
}

void SetLayoutUserID(qint64 id) { LayoutUserID = QString::number(id); }

// Adds "Grids" unless the folder already ends in it, in any letter case, and ends the result with
// one separator: "Grids" becomes "Grids\", and on Windows "C:/Data" becomes "C:/Data/Grids/".
// Applying it to its own result changes nothing.
QString LayoutFolder(const QString &base)
{
    QString folder = orDataFolder(base);
    const QChar sep = separatorFor(folder);
    if (lastComponent(folder).toUpper() != QLatin1String("GRIDS")) {
        if (!endsWithSeparator(folder))
            folder += sep;
        folder += LayoutFolderName;
    }
    if (!endsWithSeparator(folder))
        folder += sep;
    return folder;
}

bool IsCatalogueName(const QString &name) { return !QDir::isAbsolutePath(name); }

// Builds folder, owner class, grid, user and variant into one name. With base folder "Grids",
// class "TMain", grid "Grid1", user 7 and no variant the result is "Grids\TMain.Grid1(7).ini". A
// variant of spaces alone counts as none.
QString GetLayoutFileName(const QString &ownerClass, const QString &gridName, const QString &variant, bool fromLocal)
{
    QString name = LayoutFolder(fromLocal ? LayoutLocalFolder : LayoutBaseFolder) + ownerClass + QLatin1Char('.') + gridName;
    if (LayoutPerUser && !LayoutUserID.isEmpty())
        name += QLatin1Char('(') + LayoutUserID + QLatin1Char(')');
    const QString v = variant.trimmed();
    if (!v.isEmpty())
        // the variant names a file, never a folder: path characters become "_"
        name += QLatin1Char('.') + CorrectFilename(v, false);
    return name + LayoutExt;
}

// ---------------------------------------------------------------------------------------------
// Program-wide look

GlobalGridLook &GridLook()
{
    static GlobalGridLook look;
    return look;
}

namespace {
const QString GridsSection = QStringLiteral("GRIDS");

// The single table of stored look settings, shared by loading and saving so that their keys cannot
// drift apart. Each call passes one pointer and leaves the other null; the callers test the bool
// pointer and otherwise use the int one. Renaming a key here loses the values already saved under
// it.
template <class F>
void forEachLookKey(GlobalGridLook &g, F f)
{
    f("IsGlobalDrawingStyle", &g.IsGlobalDrawingStyle, nullptr);
    f("GlobalDrawingStyle", nullptr, &g.GlobalDrawingStyle);
    f("GlobalGradientStartColor", nullptr, &g.GlobalGradientStartColor);
    f("GlobalGradientEndColor", nullptr, &g.GlobalGradientEndColor);
    f("GlobalGradientHighlightStartColor", nullptr, &g.GlobalGradientHighlightStartColor);
    f("GlobalGradientHighlightEndColor", nullptr, &g.GlobalGradientHighlightEndColor);
    f("GlobalHighlightColor", nullptr, &g.GlobalHighlightColor);
    f("GlobalHighlightTextColor", nullptr, &g.GlobalHighlightTextColor);
    f("GlobalLineColor", nullptr, &g.GlobalLineColor);
    f("GlobalFixedColor", nullptr, &g.GlobalFixedColor);
    f("GlobalTitleHotTrack", nullptr, &g.GlobalTitleHotTrack);
    f("GlobalAlwaysShowSelection", nullptr, &g.GlobalAlwaysShowSelection);
    f("GlobalStrippedRows", nullptr, &g.GlobalStrippedRows);
    f("IsGlobalStrippedColor", &g.IsGlobalStrippedColor, nullptr);
    f("GlobalStrippedColor", nullptr, &g.GlobalStrippedColor);
    f("IsGlobalFullRowSelectionColor", &g.IsGlobalFullRowSelectionColor, nullptr);
    f("GlobalFullRowSelectionColor", nullptr, &g.GlobalFullRowSelectionColor);
}
} // namespace

void LoadGlobalGridSettings(CustomIniFile &ini)
{
    forEachLookKey(GridLook(), [&](const char *key, bool *b, int *i) {
        const QString k = QString::fromLatin1(key);
        // The present value serves as the default, so a key missing from the file leaves its
        // setting unchanged.
        if (b)
            *b = ini.ReadBool(GridsSection, k, *b);
        else
            *i = ini.ReadInteger(GridsSection, k, *i);
    });
}

void InstallGlobalGridSettingsLoader()
{
    SetGlobalGridSettingsLoader([](CustomIniFile &ini) { LoadGlobalGridSettings(ini); });
}

void SaveGlobalGridSettings(CustomIniFile &ini)
{
    forEachLookKey(GridLook(), [&](const char *key, bool *b, int *i) {
        const QString k = QString::fromLatin1(key);
        if (b)
            ini.WriteBool(GridsSection, k, *b);
        else
            ini.WriteInteger(GridsSection, k, *i);
    });
}

// ---------------------------------------------------------------------------------------------
// Column lines

LayoutFontValues LayoutFontValues::Of(const QFont &font, int charset, TColor color)
{
    LayoutFontValues v;
    v.Charset = charset;
    v.Color = color;
    // A font set in pixels reports a point size of -1; its size is then converted at 96 dots per
    // inch, so 16 pixels become 12 points.
    v.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0);
    v.Name = font.family();
    v.Bold = font.bold();
    v.Italic = font.italic();
    v.Underline = font.underline();
    v.StrikeOut = font.strikeOut();
    return v;
}

// Values that were not stored leave the font as it is, as do a size of 0 or less and an empty
// name. Charset and Color are not applied, because a QFont holds neither.
void LayoutFontValues::ApplyTo(QFont &font) const
{
    if (Size && *Size > 0)
        font.setPointSize(*Size);
    if (Name && !Name->isEmpty())
        font.setFamily(*Name);
    if (Bold)
        font.setBold(*Bold);
    if (Italic)
        font.setItalic(*Italic);
    if (Underline)
        font.setUnderline(*Underline);
    if (StrikeOut)
        font.setStrikeOut(*StrikeOut);
}

QString LayoutColumnKey(int nomer)
{
    // Three digits are the minimum: 7 gives "Column007" and 1000 gives "Column1000". Up to 999 the
    // keys therefore sort by text in column order.
    return QStringLiteral("Column") + QStringLiteral("%1").arg(nomer, 3, 10, QLatin1Char('0'));
}

namespace {
QString b01(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// A text inside a column line (a title, a font name) trimmed, with the item separators ","
// and ";" written as "<COMMA>" and "<SEMICOLON>", and read back. A text that holds one of
// these escapes (or "<LT>") itself has its "<" written as "<LT>", so that it comes back as typed.
const QString kEscapes[] = {QStringLiteral("<COMMA>"), QStringLiteral("<SEMICOLON>"), QStringLiteral("<LT>")};
// Runs parallel to kEscapes: the character at an index is what the escape at that index stands
// for, so both must keep the same order.
const QChar kEscaped[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('<')};

QString escapeItem(const QString &text)
{
    const QString t = text.trimmed();
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char(',')) {
            out += kEscapes[0];
        } else if (c == QLatin1Char(';')) {
            // Only a "<" that begins one of the escapes is rewritten, so "<b>" stays readable
            // while a typed "<COMMA>" is stored as "<LT>COMMA>".
            out += kEscapes[1];
        } else if (c == QLatin1Char('<') && std::any_of(std::begin(kEscapes), std::end(kEscapes), [&](const QString &e) {
                       return QStringView(t).mid(i).startsWith(e);
                   })) {
            out += kEscapes[2];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes escapeItem in one pass from left to right. Decoded characters are not looked at again, so
// "<LT>COMMA>" comes back as the text "<COMMA>" and not as a comma.
QString unescapeItem(const QString &text)
{
    const QString t = text.trimmed();
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        qsizetype k = 0;
        while (k < 3 && !QStringView(t).mid(i).startsWith(kEscapes[k]))
            ++k;
        // When k reaches 3 no escape starts here and the character is copied unchanged.
        if (k < 3) {
            out += kEscaped[k];
            i += kEscapes[k].size();
        } else {
            out += t[i++];
        }
    }
    return out;
}

// Writes all eight items even for unset values, using the defaults given here, so a font read back
// from a written line has every value set. Each item starts with its own comma, which is why this
// can only follow an earlier item.
void formatFont(QString &s, const QString &prefix, const LayoutFontValues &f)
{
    s += QLatin1Char(',') + prefix + QStringLiteral("Charset=") + QString::number(f.Charset.value_or(1));
    s += QLatin1Char(',') + prefix + QStringLiteral("Color=") + QString::number(f.Color.value_or(clWindowText));
    s += QLatin1Char(',') + prefix + QStringLiteral("Size=") + QString::number(f.Size.value_or(8));
    s += QLatin1Char(',') + prefix + QStringLiteral("Name=") + escapeItem(f.Name.value_or(QString()));
    s += QLatin1Char(',') + prefix + QStringLiteral("Style_Bold=") + b01(f.Bold.value_or(false));
    s += QLatin1Char(',') + prefix + QStringLiteral("Style_Italic=") + b01(f.Italic.value_or(false));
    s += QLatin1Char(',') + prefix + QStringLiteral("Style_Underline=") + b01(f.Underline.value_or(false));
    s += QLatin1Char(',') + prefix + QStringLiteral("Style_StrikeOut=") + b01(f.StrikeOut.value_or(false));
}

// Whole number or 0 (negative numbers count as 0 where asked).
int intOr0(const QString &s, bool noNegative)
{
    bool ok = false;
    int v = s.trimmed().toInt(&ok);
    // Text that is no whole number, or one too large for int, counts as 0.
    if (!ok)
        return 0;
    return noNegative && v < 0 ? 0 : v;
}

// Fills in the items that get finds under the prefix; the others stay unset, and ApplyTo then
// leaves those font properties alone. The prefix keeps the column's font and the title's font
// apart within one line.
void parseFont(const StringList &items, const std::function<bool(const QString &, QString &)> &get, const QString &prefix,
               LayoutFontValues &f)
{
    Q_UNUSED(items);
    QString s;
    if (get(prefix + QStringLiteral("Charset"), s))
        f.Charset = intOr0(s, false);
    // Negative numbers are let through here, since a colour value may be negative.
    if (get(prefix + QStringLiteral("Color"), s))
        f.Color = intOr0(s, false);
    if (get(prefix + QStringLiteral("Size"), s))
        f.Size = intOr0(s, false);
    if (get(prefix + QStringLiteral("Name"), s))
        f.Name = unescapeItem(s);
    if (get(prefix + QStringLiteral("Style_Bold"), s))
        f.Bold = StrToBoolProtected(s);
    if (get(prefix + QStringLiteral("Style_Italic"), s))
        f.Italic = StrToBoolProtected(s);
    if (get(prefix + QStringLiteral("Style_Underline"), s))
        f.Underline = StrToBoolProtected(s);
    if (get(prefix + QStringLiteral("Style_StrikeOut"), s))
        f.StrikeOut = StrToBoolProtected(s);
}
} // namespace

// Produces a line such as " Field=SUMMA,ID=3,Column=Sum<COMMA> total,Width=80,Visible=1" followed
// by the remaining items. Colours and the Inserted mark are written only when set, so that their
// absence can be told from a value when the line is read.
QString FormatLayoutColumn(const LayoutColumnValues &v)
{
    QString s = QStringLiteral(" Field=") + v.FieldName.trimmed();
    s += QStringLiteral(",ID=") + QString::number(v.ID);
    s += QStringLiteral(",Column=") + escapeItem(v.ColumnName);
    s += QStringLiteral(",Width=") + QString::number(v.Width);
    s += QStringLiteral(",Visible=") + b01(v.Visible);
    s += QStringLiteral(",AlignMent=") + QString::number(v.AlignMent);
    s += QStringLiteral(",ReadOnly=") + b01(v.ReadOnly);
    s += QStringLiteral(",Title_AlignMent=") + QString::number(v.TitleAlignMent);
    if (v.Color)
        s += QStringLiteral(",Color=") + QString::number(*v.Color);
    if (v.TitleColor)
        s += QStringLiteral(",TitleColor=") + QString::number(*v.TitleColor);
    formatFont(s, QStringLiteral("Font_"), v.Font);
    formatFont(s, QStringLiteral("TitleFont_"), v.TitleFont);
    if (v.Inserted)
        s += QStringLiteral(",Inserted=1");
    return s;
}

// Splits the line into items and picks them by name, so their order in the line does not matter
// and a missing item keeps the default of a fresh LayoutColumnValues. An empty line returns false
// with v untouched; an unreadable colour also returns false, but by then v has been reset and
// partly filled, so callers must not use it.
bool ParseLayoutColumn(const QString &value, LayoutColumnValues &v)
{
    if (value.isEmpty())
        return false;
    v = LayoutColumnValues();
    StringList items;
    items.SetSorted(true);
    QString item;
    for (QChar c : value) {
        // Both separators split; those belonging to a title or font name were escaped on writing
        // and do not appear here.
        if (c == QLatin1Char(';') || c == QLatin1Char(',')) {
            items.Add(item);
            item.clear();
        } else
            item += c;
    }
    // No separator follows the last item, so it is added after the loop.
    items.Add(item);
    auto get = [&](const QString &name, QString &out) {
        int i = items.IndexOfName(name);
        // A written line starts with a space, which makes its first name " Field"; the second
        // search finds it under that name.
        if (i < 0)
            i = items.IndexOfName(QLatin1Char(' ') + name);
        if (i < 0)
            return false;
        out = items.ValueFromIndex(i);
        return true;
    };
    // A colour is written only when set, so "0" is black, not "not stored".
    auto color = [&](const QString &name, std::optional<TColor> &out) {
        QString s;
        // A missing colour is no error: out stays empty and the line remains acceptable.
        if (!get(name, s))
            return true;
        bool ok = false;
        const int c = s.trimmed().toInt(&ok);
        if (!ok)
            return false;
        out = c;
        return true;
    };
    QString s;
    v.Inserted = get(QStringLiteral("Inserted"), s) && s == QLatin1String("1");
    if (get(QStringLiteral("Field"), s))
        v.FieldName = s;
    if (get(QStringLiteral("ID"), s))
        v.ID = intOr0(s, true);
    if (get(QStringLiteral("Width"), s))
        v.Width = intOr0(s, true);
    if (get(QStringLiteral("AlignMent"), s))
        v.AlignMent = intOr0(s, true);
    if (get(QStringLiteral("Title_AlignMent"), s))
        v.TitleAlignMent = intOr0(s, true);
    if (get(QStringLiteral("ReadOnly"), s))
        v.ReadOnly = StrToBoolProtected(s);
    if (get(QStringLiteral("Visible"), s))
        v.Visible = StrToBoolProtected(s);
    // Text that is no number in either colour rejects the whole line, whereas other numbers fall
    // back to 0.
    if (!color(QStringLiteral("Color"), v.Color) || !color(QStringLiteral("TitleColor"), v.TitleColor))
        return false;
    if (get(QStringLiteral("Column"), s))
        v.ColumnName = unescapeItem(s);
    parseFont(items, get, QStringLiteral("Font_"), v.Font);
    parseFont(items, get, QStringLiteral("TitleFont_"), v.TitleFont);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Storage

bool LoadLayoutList(const QString &name, StringList &list)
{
    // Cleared first, so a result of false always comes with an empty list and not with the
    // caller's old lines.
    list.Clear();
    if (IsCatalogueName(name)) {
        auto files = GetDBFilesInterface();
        if (files && files->DBFileExists(name)) {
            files->DBFileToStrings(name, list);
            return true;
        }
        return false;
    }
    if (QFileInfo::exists(name)) {
        list.LoadFromFile(name);
        return true;
    }
    return false;
}

void StoreLayoutList(const QString &name, const StringList &list)
{
    if (IsCatalogueName(name)) {
        // Without a catalogue interface nothing is stored and the caller is not told.
        if (auto files = GetDBFilesInterface())
            files->DBFileFromStrings(name, list, ptZLib, 0);
        return;
    }
    // Creates the missing folders of the path, so that the first layout can be saved; folders that
    // exist are left as they are.
    QDir().mkpath(QFileInfo(name).absolutePath());
    list.SaveToFile(name);
}

void DeleteLayout(const QString &name)
{
    if (IsCatalogueName(name)) {
        auto files = GetDBFilesInterface();
        // Deleting a layout that does not exist does nothing, in the catalogue as on the disk.
        if (files && files->DBFileExists(name))
            files->DBFileDelete(name);
        return;
    }
    if (QFileInfo::exists(name))
        QFile::remove(name);
}

void RenameOldLayoutFiles()
{
    // the folder where layouts really are: the base folder's "Grids"
    const QString folder = LayoutFolder(LayoutBaseFolder);
    // Only the last folder is remembered, so switching to another base folder and back runs the
    // conversion again.
    if (folder == LastConvertedFolder)
        return;
    LastConvertedFolder = folder;
    if (IsCatalogueName(folder)) {
        auto files = GetDBFilesInterface();
        if (!files)
            return;
        StringList names;
        files->DBFileList(folder + QLatin1Char('*') + LayoutOldExt, names);
        for (int i = 0; i < names.Count(); ++i) {
            const QString old = names[i];
            // Only the extension is exchanged: "TMain.Grid1.grd" becomes "TMain.Grid1.ini".
            const QString renamed = old.left(old.length() - LayoutOldExt.length()) + LayoutExt;
            // A layout already stored under the new name wins, and the old one is deleted instead
            // of overwriting it.
            if (files->DBFileExists(renamed))
                files->DBFileDelete(old);
            else
                files->DBFileRename(old, renamed);
        }
        return;
    }
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkpath(folder);
    // The names are collected before the loop, so renaming and removing files does not disturb the
    // walk through them.
    const QStringList olds = dir.entryList({QLatin1Char('*') + LayoutOldExt}, QDir::Files);
    for (const QString &f : olds) {
        const QString oldPath = dir.filePath(f);
        const QString newPath = oldPath.left(oldPath.length() - LayoutOldExt.length()) + LayoutExt;
        if (QFileInfo::exists(newPath))
            QFile::remove(oldPath);
        else
            QFile::rename(oldPath, newPath);
    }
}
