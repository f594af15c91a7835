#pragma once
// Fields of a dataset and their definitions. A field reads and writes the current record of
// its dataset (the edit buffer while editing) and converts between its own type and the
// program's Variant; texts are made through the process FormatSettings.
#include "Variant.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class DataSet;

enum DataType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,
    ftBlob,
    ftBytes,
    ftAutoInc,
    ftWideString,
    ftWideMemo,
};

enum FieldKind { fkData, fkCalculated };

// The type's name as the platform spells it ("ftInteger"), for messages and packets.
QString DataTypeName(DataType t);
// Whether fields of the type carry a size (strings, bytes, BCD scale).
bool DataTypeHasSize(DataType t);

struct FieldDef
{
    QString Name;
    ::DataType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
};

// The definitions of a dataset's stored fields, in order; names compare without case. A name
// index (case-folded) finds a definition in constant time however wide the table; it follows
// Add and Clear. A name and a type are given by Add: the references handed out are for the other
// members (size, precision), a definition is renamed or retyped by building the definitions anew.
class FieldDefs
{
public:
    int Count() const { return int(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }
    const FieldDef &operator[](int i) const { return FItems.at(i); }
    FieldDef &operator[](int i) { return FItems.at(i); }
    FieldDef &Add(const QString &name, ::DataType type, int size = 0, bool required = false);
    void Add(const FieldDef &def);
    void Clear();
    // The first definition of the name, -1 when there is none.
    int IndexOf(const QString &name) const;
    const FieldDef *Find(const QString &name) const;
    // The places of the auto-increment definitions, in order.
    const std::vector<int> &AutoIncPlaces() const { return FAutoInc; }
    std::vector<FieldDef>::const_iterator begin() const { return FItems.begin(); }
    std::vector<FieldDef>::const_iterator end() const { return FItems.end(); }
    bool operator==(const FieldDefs &o) const;

private:
    std::vector<FieldDef> FItems;
    QHash<QString, int> FIndex; // case-folded name -> its first definition
    std::vector<int> FAutoInc;  // the places of the ftAutoInc definitions

    void indexLast();
};

class Field
{
public:
    Field(const QString &name, ::DataType type, int size = 0, FieldKind kind = fkData);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;
    virtual ~Field() = default;

    DataSet *Dataset() const { return FDataSet; }
    const QString &FieldName() const { return FName; }
    void SetFieldName(const QString &name);
    ::DataType DataType() const { return FType; }
    int Size() const { return FSize; }
    void SetSize(int size);
    FieldKind Kind() const { return FKind; }
    void SetKind(FieldKind kind);
    // Position in the dataset's field list, -1 when not attached.
    int Index() const;

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    QString DisplayFormat;
    int Tag = 0;
    // A float or BCD field holding money (shown with the currency format when no format is set).
    bool Currency = false;
    int Precision = 0;
    // Supplies the field's text; displayText tells whether it is for showing or for editing.
    std::function<QString(const Field &field, bool displayText)> OnGetText;
    // Called after a value has been assigned.
    std::function<void(Field &field)> OnChange;

    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FName : FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }

    // Kinds of field, as the platform's field classes group the types.
    bool IsStringField() const { return FType == ftString || FType == ftWideString; }
    bool IsIntegerField() const { return FType == ftSmallint || FType == ftInteger || FType == ftAutoInc; }
    bool IsLargeintField() const { return FType == ftLargeint; }
    bool IsFloatField() const { return FType == ftFloat || FType == ftCurrency; }
    bool IsBCDField() const { return FType == ftBCD || FType == ftFMTBcd; }
    bool IsNumericField() const { return IsIntegerField() || IsLargeintField() || IsFloatField() || IsBCDField(); }
    bool IsDateTimeField() const { return FType == ftDate || FType == ftTime || FType == ftDateTime; }
    bool IsBooleanField() const { return FType == ftBoolean; }
    bool IsMemoField() const { return FType == ftMemo || FType == ftWideMemo; }
    bool IsBlobField() const { return IsMemoField() || FType == ftBlob; }

    bool IsNull() const;
    Variant Value() const;
    void SetValue(const Variant &v);
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant &v) { SetValue(v); }
    void Clear() { SetValue(Variant::null()); }

    QString AsString() const;
    // The text AsString gives when the field holds v.
    QString PlainTextOf(const Variant &v) const;
    void SetAsString(const QString &s);
    // The value SetAsString stores for the text (Null for an empty text of a field that is no
    // text field); raises as SetAsString does.
    Variant ValueOfText(const QString &s) const;
    double AsFloat() const;
    void SetAsFloat(double v);
    ::Currency AsCurrency() const;
    void SetAsCurrency(::Currency v);
    int AsInteger() const;
    void SetAsInteger(int v);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    DateTime AsDateTime() const;
    void SetAsDateTime(DateTime v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &v);

    // The text shown in grids: OnGetText when set, else DisplayFormat when set, else the plain text.
    QString DisplayText() const;
    // The text for editing: OnGetText when set, else the plain text.
    QString Text() const;

    // The value converted to this field's storage kind (Null stays Null); raises EDatabaseError
    // for a text longer than a string field's size, EConvertError for an unreadable text.
    Variant Coerce(const Variant &v) const;

private:
    friend class DataSet;
    DataSet *FDataSet = nullptr;
    QString FName;
    QString FDisplayLabel;
    ::DataType FType;
    int FSize;
    FieldKind FKind;
    int FSlot = -1;       // the value's slot in the record (data) or in the calculated buffer
    bool FDefault = false; // created from the definitions on opening, freed on closing

    QString PlainText() const;
    QString FormattedText() const;
};
