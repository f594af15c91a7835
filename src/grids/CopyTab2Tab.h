#pragma once
// Copying the rows of one dataset into another through a field mapping.
//
// The model holds what the mapping dialog shows: the destination list (one row per destination
// field: its title, the mapped source field, the mapping as last loaded or saved), the visible
// source fields, the filter choice and the variant name. The dialog itself is installed by the
// window library (SetCopyTab2TabDialog); without one the mapping is taken as it stands.
//
// The copy appends one destination row per source row (through the source's filter) and converts
// each mapped value by the destination field's type: Boolean StrToBoolProtected, float
// StrToFloatProtected, date StrToDateProtected (an unreadable date skips the field), integer
// (BIGINT and NUMERIC(18,0) with all 64 bits) 1 for "TRUE", "ИСТИНА" or "ДА" and 0 for "FALSE",
// "ЛОЖЬ" or "НЕТ" (any case), else the decimal whole number the text is (a sign allowed, a
// fraction only of zeros); a text that is no such number, or one the field cannot hold, fails
// the copy naming its row and source column. Anything else takes the text.
// A copy that fails takes back the rows it appended (deleted from the dataset; a database
// destination rolls back with its unit of work), so trying again never doubles rows.
// The source filter is an equality condition on the chosen field, never a filter text.
#include "DataSet.h"
#include "StringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class MemIniFile;

// A destination field as a grid shows it (Title: the column title, may be empty).
struct Tab2TabDestColumn
{
    Field *Target = nullptr;
    QString Title;
};

struct Tab2TabRow
{
    QString Title;   // column 0: the destination title
    QString Source;  // column 1: the mapped source field name
    QString Loaded;  // column 2: the mapping as last loaded or saved
    Field *Target = nullptr;
    QString TargetName; // the target line's name (SelectTab2TabMapping)
};

enum class Tab2TabPlace;

class TCopyTab2TabModel
{
public:
    // Source may be nullptr only for tests of the lists.
    explicit TCopyTab2TabModel(DataSet *Source);

    DataSet *Source() const { return FSource; }
    std::vector<Tab2TabRow> Rows;
    QStringList SourceNames;
    QStringList FilterNames; // "" first, then the source's data fields
    QString VariantName;
    QString FilterName, FilterValue;

    // The destination list from a dataset (its data fields) or grid columns, with the Mappings rules.
    void SetDestination(DataSet *Destination, const StringList *Mappings);
    void SetDestination(const std::vector<Tab2TabDestColumn> &Columns, const StringList *Mappings);
    // One row per target line (name=title; the name when the title is empty).
    void SetTargets(const StringList &Targets);

    int FindRow(const QString &Title) const;
    void SetMapping(int Row, const QString &SourceName);
    void ClearMapping(int Row) { SetMapping(Row, QString()); }
    void ClearAll();
    // Maps every row whose title equals a source name without regard to case (columns 1 and 2).
    void FindEqual();
    // Any row whose mapping differs from the loaded one.
    bool Changed() const;

    // Restores a variant: false with the alert "Не указан набор полей" for an empty name, or when
    // the variant gives no lines.
    bool RestoreVariant(const QString &Name);
    // Saves the mapping into the variant ("FIELDS" rewritten, other sections kept); returns the
    // list name. Raises on failure.
    QString SaveVariant(const QString &Name, Tab2TabPlace Place);
    // The button's save: nothing for an empty name; a listed name keeps its place, a new one asks
    // the place (preselected by its marker; Cancel saves nothing). Errors are swallowed. Ends
    // with the alert "Вариант сохранен"; VariantName becomes the list name. False when nothing
    // was saved.
    bool SaveVariantAsked(const QString &Name);

    // The empty item, then the distinct non-empty values of the field over all source rows.
    QStringList FilterValues(const QString &FieldName) const;
    // Applies FilterName/FilterValue: an equality condition on the field, or no filter.
    void ApplyFilter();

    // The copy (see the header). Progress "Идет копирование". Raises on failure after taking
    // back the rows it appended.
    void Copy(DataSet *Destination, bool ClearBefore);
    // target name=source field for every mapped row.
    void MappingResult(StringList &Result) const;

private:
    DataSet *FSource;
    void addRow(Field *f, const QString &title, const StringList *Mappings);
};

// The dialog: true on OK. The model is set up; the dialog edits it.
using TCopyTab2TabDialog = std::function<bool(TCopyTab2TabModel &Model)>;
void SetCopyTab2TabDialog(TCopyTab2TabDialog Dialog);
// The place dialog for a new variant name: false on Cancel; Place is preselected by the marker.
using TTab2TabPlaceDialog = std::function<bool(Tab2TabPlace &Place, bool StoreAvailable)>;
void SetTab2TabPlaceDialog(TTab2TabPlaceDialog Dialog);
// Asks the place (true when there is no dialog: the preselected place is taken).
bool AskTab2TabPlace(Tab2TabPlace &Place);

// The entry points. Destination columns (grid) may be given instead of the dataset's fields.
// Errors: "Неподходящий источник данных", "Неподходящий приемник данных".
bool CopyTab2Tab(DataSet *Source, DataSet *Destination, const StringList *Mappings, bool ClearBefore,
                 QString &VariantName, const std::vector<Tab2TabDestColumn> *Columns = nullptr);
bool CopyTab2TabSimple(DataSet *Source, DataSet *Destination, const StringList *Mappings, bool ClearBefore);
bool SelectTab2TabMapping(DataSet *Source, const StringList *Targets, StringList &Result, QString &FilterName,
                          QString &FilterValue, QString &VariantName);
