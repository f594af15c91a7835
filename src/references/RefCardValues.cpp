/*
 * Converts column values to control values and back for the edit cards of the reference books.
 * MakeRefCard runs a record through CardValueOf and adds errors and maximum lengths, and
 * StoreRefCard runs the form's entry through ColumnValueOf into the element. TRefCardElement calls
 * the two from OnGetValues and OnSetValues when the form implements IRefCardForm. The two
 * conversions switch over the same kinds, so a change to one kind's rule usually needs its
 * counterpart changed as well.
 */
#include "RefCardValues.h"

#include "DataModule.h"
#include "FibHelpers.h"
#include "MDLPCodeTexts.h"
#include "ServiceRegistry.h"
#include "zvRefElementUnit.h"
#include "zvVariants.h"

namespace {

// Sets ok to false and returns 0 for an empty value or for text that is not a whole number, so a
// caller can tell a real 0 from no number. The text " 12 " gives 12, while "1.5" gives 0 with ok
// false.
int asInt(const Variant &v, bool *ok)
{
    *ok = false;
    if (v.isNullOrEmpty())
        return 0;
    if (v.isNumeric()) {
        *ok = true;
        return v.toInt();
    }
    const int n = v.toString().trimmed().toInt(ok);
    return *ok ? n : 0;
}

// The position of the code in the table's list (0: the empty item, also for unknown codes).
int codePosition(const TMDLPCodeTable &table, const Variant &code)
{
    if (code.isNullOrEmpty())
        return 0;
    const QString text = code.toString().trimmed();
    int i = 1;
    for (const TMDLPCodeName &row : table) {
        // Codes are compared as text, so a column holding "07" does not match code 7 and falls
        // back to the empty item.
        if (QString::number(row.Code) == text)
            return i;
        ++i;
    }
    return 0;
}

} // namespace

// The cross cast works on any QObject that also inherits IRefCardForm. It gives null for a null
// form or one without the interface, which callers use to choose the framework's handling.
IRefCardForm *RefCardForm(QObject *Form) { return dynamic_cast<IRefCardForm *>(Form); }

TCardField CardField(const char *Column, const char *Control, TCardKind Kind, bool LengthFromColumn, int ListCount)
{
    // Codes stays null here, so a row of kind MDLPCode needs its table assigned afterwards;
    // without one it shows position 0 and writes Null.
    return TCardField{QString::fromLatin1(Column), QString::fromLatin1(Control), Kind, ListCount, nullptr, LengthFromColumn};
}

// Only the two list kinds report through Error, and only for a number outside the list; an empty
// or non-numeric value quietly selects the first item.
Variant CardValueOf(const TCardField &Field, const Variant &v, QString *Error)
{
    bool ok = false;
    switch (Field.Kind) {
    case TCardKind::Text:
    case TCardKind::TextTyped:
    case TCardKind::TextTrim:
        return Variant(v.isNullOrEmpty() ? QString() : v.toString());
    case TCardKind::Ref: {
        return Variant(qint64(v.isNullOrEmpty() ? 0 : v.toInt64()));
    }
    case TCardKind::Flag:
        return Variant(!v.isNullOrEmpty() && v.toInt() != 0);
    case TCardKind::FlagInverted:
        // A Null column shows as checked here, the opposite of Flag, because Null counts as 0 and
        // the box shows the negation.
        return Variant(v.isNullOrEmpty() || v.toInt() == 0);
    case TCardKind::IntNullZero:
        return Variant(v.isNullOrEmpty() ? QString() : QString::number(v.toInt64()));
    case TCardKind::ListValue: {
        const int n = asInt(v, &ok);
        if (!ok)
            return Variant(0);
        // With a ListCount of 3 the values 0 to 2 pass and 3 is reported. The default ListCount of
        // 0 rejects every number, so a list field must state its count.
        if (n < 0 || n >= Field.ListCount) {
            if (Error)
                *Error = QStringLiteral("Значение %1 вне списка из %2 элементов").arg(n).arg(Field.ListCount);
            return Variant(0);
        }
        return Variant(n);
    }
    case TCardKind::ListPlusOne: {
        const int n = asInt(v, &ok);
        if (!ok)
            return Variant(0);
        // Position 0 is kept for Null, so the shifted value must lie between 1 and ListCount - 1.
        // With 4 items, column value 2 becomes position 3, while 3 and -1 are reported.
        if (n + 1 < 1 || n + 1 >= Field.ListCount) {
            if (Error)
                *Error = QStringLiteral("Значение %1 вне списка из %2 элементов").arg(n).arg(Field.ListCount);
            return Variant(0);
        }
        return Variant(n + 1);
    }
    case TCardKind::Color:
        return Variant(v.isNullOrEmpty() ? 0 : v.toInt());
    case TCardKind::Date:
        // The cast to int keeps only the whole part of the date value, dropping the time of day.
        return Variant::fromDateTime(v.isNullOrEmpty() ? DateTime(0) : DateTime(int(v.toDateTime())));
    case TCardKind::MDLPCode:
        return Variant(Field.Codes ? codePosition(*Field.Codes, v) : 0);
    case TCardKind::Float:
        return Variant(v.isNullOrEmpty() ? 0.0 : v.toDouble());
    }
    return Variant();
}

// The reverse of CardValueOf, deciding per kind whether an empty entry becomes Null, 0 or an empty
// string. It reports no errors: text that is not a number counts as 0 in the integer kinds.
Variant ColumnValueOf(const TCardField &Field, const Variant &c)
{
    bool ok = false;
    switch (Field.Kind) {
    case TCardKind::Text:
        return AsVarNull_String(c.isNullOrEmpty() ? QString() : c.toString());
    case TCardKind::TextTyped:
        // Unlike Text and TextTrim, an emptied edit is written as an empty string and not as Null.
        return Variant(c.isNullOrEmpty() ? QString() : c.toString());
    case TCardKind::TextTrim:
        return AsVarNull_String(c.isNullOrEmpty() ? QString() : c.toString().trimmed());
    case TCardKind::Ref:
        return AsVarNull_Int64(c.isNullOrEmpty() ? 0 : c.toInt64());
    case TCardKind::Flag:
        return Variant(int(!c.isNullOrEmpty() && c.toBool()));
    case TCardKind::FlagInverted:
        return Variant(int(c.isNullOrEmpty() || !c.toBool()));
    case TCardKind::IntNullZero:
        return AsVarNull_Integer(asInt(c, &ok));
    case TCardKind::ListValue:
        return Variant(asInt(c, &ok));
    case TCardKind::ListPlusOne: {
        const int pos = asInt(c, &ok);
        // Undoes the shift of CardValueOf: position 3 writes 2, position 1 writes 0 and position 0
        // writes Null.
        return pos <= 0 ? Variant::null() : Variant(pos - 1);
    }
    case TCardKind::Color:
        return Variant(asInt(c, &ok));
    case TCardKind::Date: {
        const DateTime d = c.isNullOrEmpty() ? 0 : c.toDateTime();
        return d == 0 ? Variant::null() : Variant::fromDateTime(d);
    }
    case TCardKind::MDLPCode: {
        const int pos = asInt(c, &ok);
        // Position 1 stands for Rows[0] because the empty item comes first, so the last valid
        // position equals Count itself.
        if (!Field.Codes || pos <= 0 || pos > Field.Codes->Count)
            return Variant::null();
        return AsVarNull_Integer(Field.Codes->Rows[pos - 1].Code);
    }
    case TCardKind::Float:
        return Variant(c.isNullOrEmpty() ? 0.0 : c.toDouble());
    }
    return Variant();
}

TRefCard MakeRefCard(const TCardFields &Fields, const TzvRefElement &Element, bool Detail)
{
    TRefCard card;
    fib::TableFieldARR meta;
    bool metaRead = false;
    const QString table = Detail ? Element.TableNameDetail() : Element.TableName();
    for (const TCardField &f : Fields) {
        const Variant v = Detail ? Element.GetValueDetail(f.Column) : Element.GetValue(f.Column);
        QString error;
        card.Values.insert(f.Control, CardValueOf(f, v, &error));
        if (!error.isEmpty())
            card.Errors.insert(f.Control, error);
        if (f.LengthFromColumn) {
            if (!metaRead) {
                std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>();
                if (dm && dm->GetFibDB())
                    fib::GetTableFields(dm->GetFibDB(), table.toUpper(), meta);
                // Set even when there was no connection, so the metadata is tried once per card
                // and not again for each field.
                metaRead = true;
            }
            const fib::TableFieldREC r = TCustomDM::GetField(meta, f.Column);
            if (!r.FieldName.isEmpty() && r.CharacterLength > 0)
                card.MaxLength.insert(f.Control, r.CharacterLength);
        }
    }
    return card;
}

// Every field is written, including one whose control is absent from Values: QMap::value then
// gives a default Variant that is converted and stored like an entry. A form must therefore return
// all the controls it was asked for.
void StoreRefCard(const TCardFields &Fields, const TCardValues &Values, TzvRefElement &Element, bool Detail)
{
    for (const TCardField &f : Fields) {
        const Variant v = ColumnValueOf(f, Values.value(f.Control));
        if (Detail)
            Element.SetValueDetail(f.Column, v);
        else
            Element.SetValue(f.Column, v);
    }
}

// The items keep the table's order behind the empty first one, which is what makes the positions
// of codePosition and ColumnValueOf agree with the list on screen.
QStringList MDLPCodeItems(const TMDLPCodeTable &Table)
{
    QStringList items{QString()};
    for (const TMDLPCodeName &row : Table)
        items << QString::number(row.Code) + QStringLiteral(": ") + QString::fromUtf8(row.Name);
    return items;
}

void TRefCardElement::OnGetValues(QObject *Form)
{
    if (IRefCardForm *f = RefCardForm(Form))
        f->ShowCard(MakeRefCard(CardFields(), *this));
    else
        TzvRefElement::OnGetValues(Form);
}

// ReadCard gets the same CardFields() that StoreRefCard walks, so the form's answer and the
// columns written are matched by control name.
void TRefCardElement::OnSetValues(QObject *Form)
{
    if (IRefCardForm *f = RefCardForm(Form))
        StoreRefCard(CardFields(), f->ReadCard(CardFields()), *this);
    else
        TzvRefElement::OnSetValues(Form);
}
