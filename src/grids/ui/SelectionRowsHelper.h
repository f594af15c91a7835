#pragma once
// Marks on the rows of a data grid, kept by key apart from the grid's own selection: windows
// paint marked rows by asking IsSelected, toggle them from menus and keys, and act on the keys.
#include "SelectionType.h"

#include <QObject>
#include <QStringList>
#include <set>

class TzvDBGrid;

class TSelectionRowsHelper : public QObject
{
    Q_OBJECT
public:
    // AOwner must be a data grid ("Owner должен быть элементом класса TCustomDBGrid").
    TSelectionRowsHelper(QObject *AOwner, int KeySize);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool e) { FEnabled = e; }
    int KeySize() const { return FKeySize; }

    bool IsSelected(const QString &ID) const;
    // Marks or unmarks the key; the grid is repainted after a change.
    void SetSelected(const QString &ID, bool Value);
    void InvertSelection(const QString &ID);
    // Marks, unmarks or toggles every row of the grid's dataset, by the key field's text, or
    // by the record number when KeyFieldName is empty.
    void SetSelectionAll(TSelectionType SelType, const QString &KeyFieldName);
    int SelectionCount() const { return int(FKeys.size()); }
    // The marked keys in key order.
    QStringList GetSelectionIDArray() const;
    void Clear();
    // Repaints the grid when its dataset's controls are on.
    void RefreshDataset();

private:
    TzvDBGrid *FGrid;
    int FKeySize;
    bool FEnabled = true;
    std::set<QString> FKeys;
};

// The helper owned by the control; raises
// "GetSelectionRowsHelper: искомый объект типа TSelectionRowsHelper не найден" without one.
TSelectionRowsHelper *GetSelectionRowsHelper(QObject *Control);
