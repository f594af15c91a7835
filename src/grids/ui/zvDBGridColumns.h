#pragma once
// The columns of TzvDBGrid: a column bound to a field with its title, width, visibility,
// alignment, colour and font, and the grid's collection of them.
#include "DataSource.h"
#include "Pictures.h"
#include "WinColors.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Field;
class TzvDBGrid;
class TzvDBGridColumns;

// A column's title.
struct TColumnTitle
{
    QString Caption;                  // levels separated by "|"
    TColor Color = clNone;            // clNone: the grid's fixed colour
    std::optional<QFont> Font;        // none: the grid's title font
    int Alignment = taLeftJustify;
};

class TzvColumn
{
public:
    explicit TzvColumn(TzvDBGridColumns *collection) : FCollection(collection) {}

    // The collection ID: unique within the grid's columns, never reused.
    int ID() const { return FID; }
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);
    // The bound field of the grid's dataset (nullptr without one or on a closed dataset).
    ::Field *Field() const;
    int Index() const;

    TColumnTitle &Title() { return FTitle; }
    const TColumnTitle &Title() const { return FTitle; }
    void SetTitleCaption(const QString &caption);

    int Width() const { return FWidth; }
    void SetWidth(int w);
    // Whether a width was given (by the form, a stored layout, the user or the first rows
    // shown); a column without one is sized by the grid to its title and first rows.
    bool WidthGiven() const { return FWidthGiven; }
    // A width the user chose or a stored layout brought back: the grid keeps it as it is. A
    // width the form gave is a least width: a date or time column is widened to its display
    // format's text.
    void SetKeptWidth(int w);
    bool WidthKept() const { return FWidthKept; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // Showing: visible with a width above 0.
    bool Showing() const { return FVisible && FWidth > 0; }
    int Alignment() const { return FAlignment; }
    void SetAlignment(int a);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool r) { FReadOnly = r; }
    TColor Color() const { return FColor; }   // clNone: the grid's colour
    void SetColor(TColor c);
    const std::optional<QFont> &Font() const { return FFont; }
    void SetFont(const QFont &f);
    // The values offered by the cell's editor: with a list the editor is a drop-down box that
    // still takes a typed value (which the field then checks).
    const QStringList &PickList() const { return FPickList; }
    void SetPickList(const QStringList &values) { FPickList = values; }
    void Changed();

private:
    friend class TzvDBGridColumns;
    friend class TzvDBGrid;
    TzvDBGridColumns *FCollection;
    int FID = 0;
    QString FFieldName;
    TColumnTitle FTitle;
    int FWidth = 64;
    bool FWidthGiven = false;
    bool FWidthKept = false;
    bool FVisible = true;
    int FAlignment = taLeftJustify;
    bool FReadOnly = false;
    TColor FColor = clNone;
    std::optional<QFont> FFont;
    QStringList FPickList;
};

class TzvDBGridColumns
{
public:
    enum State { csDefault, csCustomized };
    explicit TzvDBGridColumns(TzvDBGrid *grid) : FGrid(grid) {}

    TzvDBGrid *Grid() const { return FGrid; }
    int Count() const { return int(FItems.size()); }
    TzvColumn *Items(int i) const { return FItems.at(i).get(); }
    TzvColumn *operator[](int i) const { return Items(i); }
    // A new column at the end; the collection becomes customized (default columns stay).
    TzvColumn *Add();
    void Delete(int i);
    void Clear();
    void Move(int from, int to);
    int IndexOf(const TzvColumn *c) const;
    State GetState() const { return FState; }
    // Back to default columns (one per visible field, rebuilt when the dataset opens).
    void RebuildColumns();

private:
    friend class TzvDBGrid;
    TzvDBGrid *FGrid;
    std::vector<std::unique_ptr<TzvColumn>> FItems;
    State FState = csDefault;
    int FNextID = 0;
};
