#pragma once
// The card model of the reference books: how a book's edit form shows a record and how the
// form's entry is written back, one row per control. The edit form is a thin shell that puts
// the values into its controls by object name and reads them back; every rule of the books'
// cards (Null when empty, inverted flags, list positions, trimming, lengths) lives here and is
// tested without widgets.
//
// Values of a card by control kind:
// - text edits and memos: String;
// - check boxes: Bool;
// - item lists: Int32, the item position;
// - bound reference fields: Int64, the chosen record's ID (0 for none);
// - date edits: DateTime (0 for none);
// - number spin boxes: Double.
#include "Variant.h"

#include <QMap>
#include <QStringList>
#include <vector>

class TzvRefElement;
class QObject;
struct TMDLPCodeTable;

enum class TCardKind {
    Text,        // shown as text; an empty edit writes Null
    TextTyped,   // written as typed (NAME, account numbers)
    TextTrim,    // trimmed before writing; Null when empty
    Ref,         // a bound reference field: element ID, Null when none
    Flag,        // check box; Null reads as unchecked; written 0/1
    FlagInverted,// check box showing the negation ("Активен" over ISDISABLED)
    IntNullZero, // an integer edit: Null shows empty; 0 or empty writes Null
    ListValue,   // item position = value (Null or out of range: first item); written as the position
    ListPlusOne, // item position = value + 1 (Null: first item); the first item writes Null
    Color,       // a colour value; Null reads as 0; written as an integer
    Date,        // a date; an empty date writes Null
    MDLPCode,    // an item list over an MDLP code table: first item empty (Null)
    Float        // a floating-point number: Null reads as 0; written as a double
};

struct TCardField
{
    QString Column;  // upper case
    QString Control; // object name of the edit form's control
    TCardKind Kind = TCardKind::Text;
    int ListCount = 0;                       // items of ListValue / ListPlusOne lists
    const TMDLPCodeTable *Codes = nullptr;   // for MDLPCode
    bool LengthFromColumn = false;           // the edit's maximum length is the column's
};
using TCardFields = std::vector<TCardField>;
// A row of a card table written as literals.
TCardField CardField(const char *Column, const char *Control, TCardKind Kind, bool LengthFromColumn = false, int ListCount = 0);

using TCardValues = QMap<QString, Variant>; // by control name

// What an edit form is given: the values, the maximum lengths of its edits and the controls
// the rules switch on or off.
struct TRefCard
{
    TCardValues Values;
    QMap<QString, int> MaxLength;
    QMap<QString, bool> Enabled;
    // Values that could not be shown (control name → the error's text); the first item or an
    // empty control is shown in their place.
    QMap<QString, QString> Errors;
};

// The edit forms of the books implement this (the windows library); the elements talk to their
// forms only through it.
class IRefCardForm
{
public:
    virtual ~IRefCardForm() = default;
    virtual void ShowCard(const TRefCard &Card) = 0;
    virtual TCardValues ReadCard(const TCardFields &Fields) = 0;
};
IRefCardForm *RefCardForm(QObject *Form);

// The card of the element's current master (Detail false) or detail values; MaxLength is read
// from the table's metadata once for every field with LengthFromColumn.
TRefCard MakeRefCard(const TCardFields &Fields, const TzvRefElement &Element, bool Detail = false);
// Writes the card's values into the element's master or detail values by the rules above.
void StoreRefCard(const TCardFields &Fields, const TCardValues &Values, TzvRefElement &Element, bool Detail = false);

// The value a control shows for a column value, and the column value for a control value.
Variant CardValueOf(const TCardField &Field, const Variant &ColumnValue, QString *Error = nullptr);
Variant ColumnValueOf(const TCardField &Field, const Variant &ControlValue);

// The items of an MDLP code list: an empty item, then "code: name" per row.
QStringList MDLPCodeItems(const TMDLPCodeTable &Table);

#include "zvRefElementUnit.h"

// A book whose edit form is a card over CardFields(): OnGetValues shows the card, OnSetValues
// writes it back (forms without the card interface get the framework's own handling).
class TRefCardElement : public TzvRefElement
{
    Q_OBJECT
public:
    using TzvRefElement::TzvRefElement;
    virtual const TCardFields &CardFields() const = 0;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
};
