#pragma once
// The grid layout lists: where layouts live (unit settings of the layout saver), the
// program-wide grid look of the local settings, the column line format, and loading and
// storing a layout list on disk or in the database's file catalogue.
#include "StringList.h"
#include "WinColors.h"

#include <QFont>
#include <optional>

class CustomIniFile;

// Where layouts live. An empty folder means the local data folder (its value at start).
extern QString LayoutBaseFolder;
extern QString LayoutLocalFolder;
extern bool LayoutPerUser;
extern QString LayoutUserID;
extern QString LastConvertedFolder;
extern bool GridEditorAllowed;
// Whether table savers put "Сохранить в файле" on grids' menus (set after every login).
extern bool TableExportAllowed;
extern const QString LayoutFolderName; // "Grids"
extern const QString LayoutExt;        // ".ini"
extern const QString LayoutOldExt;     // ".grd"

// The database setting of the layout storage: 0 local data folder, shared; 1 local, per user;
// 2 the catalogue folder "Grids", shared; 3 the catalogue, per user.
void applyGridSaverParams(int params);
// The current user's ID, as the user object sets it.
void SetLayoutUserID(qint64 id);

// The layout file name of a grid (steps of the saver): the folder (local or base) with
// "Grids" appended unless it already ends in it, "<owner class>.<grid>", "(<user>)" in
// per-user mode, "." + variant, ".ini". A relative result is a catalogue name ("\"), an
// absolute one a disk path ("/"). The variant is cleaned as a file name without a path.
QString GetLayoutFileName(const QString &ownerClass, const QString &gridName, const QString &variant, bool fromLocal);
bool IsCatalogueName(const QString &name);

// The program-wide grid look (section "GRIDS" of the local settings). clNone colours are not
// defined; the three-state values are 0 not defined, 1 off, 2 on.
struct GlobalGridLook
{
    bool IsGlobalDrawingStyle = false;
    int GlobalDrawingStyle = 0;
    TColor GlobalGradientStartColor = clNone;
    TColor GlobalGradientEndColor = clNone;
    TColor GlobalGradientHighlightStartColor = clNone;
    TColor GlobalGradientHighlightEndColor = clNone;
    TColor GlobalHighlightColor = clNone;
    TColor GlobalHighlightTextColor = clNone;
    TColor GlobalLineColor = clNone;
    TColor GlobalFixedColor = clNone;
    int GlobalTitleHotTrack = 0;
    int GlobalAlwaysShowSelection = 0;
    int GlobalStrippedRows = 0;
    bool IsGlobalStrippedColor = false;
    TColor GlobalStrippedColor = clNone;
    bool IsGlobalFullRowSelectionColor = false;
    TColor GlobalFullRowSelectionColor = clNone;
};
GlobalGridLook &GridLook();
void LoadGlobalGridSettings(CustomIniFile &ini);
void SaveGlobalGridSettings(CustomIniFile &ini);
// Has the local settings read the program-wide look whenever they load (call before they are created).
void InstallGlobalGridSettingsLoader();

// One font of a column line; a missing item is not stored.
struct LayoutFontValues
{
    std::optional<int> Charset;
    std::optional<TColor> Color;
    std::optional<int> Size;
    std::optional<QString> Name;
    std::optional<bool> Bold, Italic, Underline, StrikeOut;

    // All eight items of a font (its charset and colour kept beside it).
    static LayoutFontValues Of(const QFont &font, int charset, TColor color);
    // Applies the stored items to font.
    void ApplyTo(QFont &font) const;
};

// One column line.
struct LayoutColumnValues
{
    int ID = 0;
    QString FieldName;
    QString ColumnName;
    int Width = 0;
    bool Visible = true;
    int AlignMent = 0;
    bool ReadOnly = false;
    int TitleAlignMent = 0;
    std::optional<TColor> Color, TitleColor;
    LayoutFontValues Font, TitleFont;
    bool Inserted = false;
};

// "Column000" … "Column999", "Column1000" ….
QString LayoutColumnKey(int nomer);
// The value of a column line (starting with a blank).
QString FormatLayoutColumn(const LayoutColumnValues &v);
// False when the value is empty or an item cannot be read.
bool ParseLayoutColumn(const QString &value, LayoutColumnValues &v);

// The layout list of a name (catalogue or disk); empty when there is none.
bool LoadLayoutList(const QString &name, StringList &list);
// Stores the list: a catalogue name with pack type 2 and date 0 (nothing without a catalogue),
// a disk name in ANSI with CR LF after creating its folder.
void StoreLayoutList(const QString &name, const StringList &list);
// Deletes the stored layout (catalogue or disk) when there is one.
void DeleteLayout(const QString &name);
// Converts layouts of the old extension in the layout folder once per folder: in the
// catalogue renamed to ".ini", on disk moved to ".ini" (deleted when the ".ini" exists).
void RenameOldLayoutFiles();
// The folder of layouts: the base folder with "Grids" and a separator.
QString LayoutFolder(const QString &base);
