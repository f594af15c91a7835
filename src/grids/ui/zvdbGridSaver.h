#pragma once
// TDBGridSaver: keeps a grid's columns and options between sessions in a layout list (see
// GridLayoutList.h for the names, the storage and the line format). The grid creates one as
// its sub-component; it restores the layout when the grid is loaded, stores it when the grid
// goes, adds "Редактор таблицы" to the grid's menu and offers the column editor the option
// setters that apply a value and record it at once.
#include "GridLayoutList.h"
#include "GridPopup.h"

#include <QFont>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TzvDBGrid;
class TzvColumn;

class TzvSaverPopupMenu : public TzvCommonGridPopupMenu
{
    Q_OBJECT
public:
    using TzvCommonGridPopupMenu::TzvCommonGridPopupMenu;
};

class TzvSaverMenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

// The charset number and colour of a font, kept beside the QFont.
struct FontExtras
{
    int Charset = 1;
    TColor Color = clWindowText;
};

class TDBGridSaver : public TzvGridTool
{
    Q_OBJECT
public:
    explicit TDBGridSaver(QObject *AOwner = nullptr);
    ~TDBGridSaver() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool SaveWidthOnly() const { return FSaveWidthOnly; }
    void SetSaveWidthOnly(bool v) { FSaveWidthOnly = v; }
    QString ThVariant() const { return FThVariant; }
    void SetThVariant(const QString &v) { FThVariant = v; }
    bool CannotAddColumns() const { return FCannotAddColumns; }
    void SetCannotAddColumns(bool v) { FCannotAddColumns = v; }
    bool DefaultReadOnly() const { return FDefaultReadOnly; }
    bool SaverLoaded() const { return IsLoaded_; }
    // The version of the grid's designed columns; 0 (the default) when the grid asks for none.
    // A layout stored under an older version ("LayoutVersion=N" in its list, none = 0) is
    // brought up to the design once when it is restored: stored columns keep their order, width
    // and visibility, designed columns take their designed titles, designed columns the layout
    // lacks come in after the designed column before them with their designed width and
    // visibility; the list is then stored with the new version. Set it before the grid loads.
    int DesignVersion() const { return FDesignVersion; }
    void SetDesignVersion(int v) { FDesignVersion = v; }
    // Restoring is bracketed by the grid's StartLayout / StopLayout.
    bool StopLayouts = true;

    // The grid has been set up: design state noted, the menu item added, the layout restored.
    void Loaded();
    // The grid's form goes: the layout is stored and saving switched off.
    void OwnerFormDestroy();

    QString GetLayoutFileName(bool fromLocal = false);
    void LoadLayoutValues();
    void ApplyLayoutValues();
    void RestoreGrid();
    void SaveGrid();
    void SetDefault();
    void SaveGridToFile(const QString &FileName);
    void RestoreGridFromFile(const QString &FileName);
    // Opens the column editor over this saver (modal).
    void DoEditor();

    // Writes the column line number Nomer (nothing before the list has been loaded).
    // Color and TitleColor are written only when they differ from the parent colours.
    void SetValues(int ID, int Nomer, const QString &FieldName, const QString &ColumnName, int Width, bool pVisible,
                   int AlignMent, bool ReadOnly, int Title_AlignMent, TColor Color, TColor ParentColor,
                   const QFont &Font, const FontExtras &FontX, TColor TitleColor, TColor ParentTitleColor,
                   const QFont &TitleFont, const FontExtras &TitleFontX, bool FInserted);
    bool GetValues(int Nomer, LayoutColumnValues &values);
    // Removes the column lines from Value upward and stores the list.
    void EndValues(int Value);
    bool IsInserted(int Value) const;
    const std::vector<int> &Inserted() const { return FInserted; }
    void ClearInserted() { FInserted.clear(); }

    // Options by property name ("FixedCols", "StrippedRows", "CELLROWS", "DrawingStyle" …):
    // the getter reads the grid (the documented default without one); the setter applies the
    // value, loads the list and writes the option line unless a program-wide value is in force.
    int OptionValue(const QString &Property) const;
    void SetOptionValue(const QString &Property, int Value);
    // The program-wide value in force for the property (none when the grid's own one counts).
    std::optional<int> GlobalValue(const QString &Property) const;
    static QStringList OptionProperties();

    // Fonts of the grid and their charset and colour.
    QFont Font() const;
    QFont TitleFont() const;
    FontExtras FontX() const { return FGridFontX; }
    FontExtras TitleFontX() const { return FTitleFontX; }
    void SetFont(const QFont &f, const FontExtras &x);
    void SetTitleFont(const QFont &f, const FontExtras &x);
    // The charset and colour of a column's data and title font.
    FontExtras ColumnFontX(const TzvColumn *c) const;
    FontExtras ColumnTitleFontX(const TzvColumn *c) const;
    void SetColumnFontX(const TzvColumn *c, const FontExtras &data, const FontExtras &title);

    // The layout list as last loaded (null before).
    const StringList *Values() const { return FValues.get(); }
    QString OldSectionName;
    // Design read-only states, "<FIELD>_READONLY=1/0".
    StringList FDefaultPropsList;

protected:
    TzvCommonGridPopupMenu *CreateOwnMenu(QWidget *parent) override;
    TzvCommonGridMenuItem *CreateSeparator() override;
    void AddItems(QMenu *menu) override;
    bool GridToolAddsItems(TzvDBGrid *grid) const override;

private:
    bool IsLoaded_ = false;
    bool FEnabled = true;
    bool FSaveWidthOnly = false;
    QString FThVariant;
    bool FCannotAddColumns = false;
    bool FDefaultReadOnly = false;
    std::unique_ptr<StringList> FValues;
    std::vector<int> FInserted;
    QString FOwnerClass;
    FontExtras FGridFontX, FTitleFontX;
    std::map<int, std::pair<FontExtras, FontExtras>> FColumnX;
    int FDesignVersion = 0;
    // The designed columns as the grid had them before the first restore.
    std::vector<LayoutColumnValues> FDesign;
    bool FDesignNoted = false;

    QString ownerClass();
    void writeLine(const QString &name, int value);
    void writeFontLines(const QString &prefix, const QString &stylePrefix, const QFont &f, const FontExtras &x);
    void applyColumns();
    void collectColumns();
    void removeSurplusColumnLines(int from);
    void writeColumnLine(int nomer, const LayoutColumnValues &v);
    void noteDesign();
    int storedVersion() const;
    void upgradeLayout();
};
