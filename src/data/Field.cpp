/*
 * Converts between the variant values a data set stores and the typed or textual view of one
 * column, and keeps the ordered column definitions with an index by name. A field holds no data of
 * its own: it asks its data set for the value and the null state, so an unbound field reads as
 * null and refuses writes. Typed setters pass through Coerce, which brings the value to the
 * field's type before the data set receives it, and text is first parsed by ValueOfText. Name,
 * size and kind may change only while the data set is closed.
 */
#include "Field.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "FieldValues.h"
#include "Formatting.h"

#include <cmath>

QString DataTypeName(DataType t)
{
    switch (t) {
    case ftUnknown: return QStringLiteral("ftUnknown");
    case ftString: return QStringLiteral("ftString");
    case ftSmallint: return QStringLiteral("ftSmallint");
    case ftInteger: return QStringLiteral("ftInteger");
    case ftLargeint: return QStringLiteral("ftLargeint");
    case ftFloat: return QStringLiteral("ftFloat");
    case ftCurrency: return QStringLiteral("ftCurrency");
    case ftBCD: return QStringLiteral("ftBCD");
    case ftFMTBcd: return QStringLiteral("ftFMTBcd");
    case ftDate: return QStringLiteral("ftDate");
    case ftTime: return QStringLiteral("ftTime");
    case ftDateTime: return QStringLiteral("ftDateTime");
    case ftBoolean: return QStringLiteral("ftBoolean");
    case ftMemo: return QStringLiteral("ftMemo");
    case ftBlob: return QStringLiteral("ftBlob");
    case ftBytes: return QStringLiteral("ftBytes");
    case ftAutoInc: return QStringLiteral("ftAutoInc");
    case ftWideString: return QStringLiteral("ftWideString");
    case ftWideMemo: return QStringLiteral("ftWideMemo");
    }
    return QStringLiteral("ftUnknown");
}

bool DataTypeHasSize(DataType t)
{
    return t == ftString || t == ftWideString || t == ftBytes || t == ftBCD || t == ftFMTBcd;
}

// ---- FieldDefs ----

FieldDef &FieldDefs::Add(const QString &name, ::DataType type, int size, bool required)
{
    FieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    FItems.push_back(d);
    // Indexed under the name and type given here; changing either through the returned reference
    // does not update the index.
    indexLast();
    return FItems.back();
}

void FieldDefs::Add(const FieldDef &def)
{
    FItems.push_back(def);
    indexLast();
}

void FieldDefs::Clear()
{
    // The index and the auto-increment list hold positions in FItems, so all three must be emptied
    // together.
    FItems.clear();
    FIndex.clear();
    FAutoInc.clear();
}

namespace {

// The name's key in the index: its case-folded form. Field names are nearly always plain ASCII,
// whose folding is lower-casing the 26 capitals (a name without capitals is its own key); the
// general folding is far dearer and serves the other names.
QString foldedName(const QString &name)
{
    const QChar *p = name.constData();
    const qsizetype n = name.size();
    bool capitals = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        // One character outside ASCII sends the whole name to the general folding, so the loop
        // below may assume plain ASCII.
        if (u >= 0x80)
            return name.toCaseFolded();
        capitals = capitals || (u >= u'A' && u <= u'Z');
    }
    if (!capitals)
        return name;
    QString key(n, Qt::Uninitialized);
    QChar *q = key.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        // Adding 32 turns a capital into its small letter: 'A' is 65 and 'a' is 97.
        q[i] = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    return key;
}

} // namespace

// A repeated name keeps pointing at its first definition, as a walk from the start finds it.
void FieldDefs::indexLast()
{
    // Done before the check for a repeated name, so an auto-increment column is listed even when
    // its name is already taken.
    if (FItems.back().DataType == ftAutoInc)
        FAutoInc.push_back(Count() - 1);
    const QString key = foldedName(FItems.back().Name);
    // With "Id" at position 0 and "ID" at 3, both fold to "id" and the key stays at 0; the later
    // column is reachable only by position.
    if (!FIndex.contains(key))
        FIndex.insert(key, Count() - 1);
}

int FieldDefs::IndexOf(const QString &name) const
{
    const auto it = FIndex.constFind(foldedName(name));
    return it == FIndex.constEnd() ? -1 : it.value();
}

const FieldDef *FieldDefs::Find(const QString &name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems[i];
}

// Order matters, and names are compared with case, unlike in IndexOf: "Id" and "ID" make two lists
// differ. The index is left out because it follows from the items.
bool FieldDefs::operator==(const FieldDefs &o) const
{
    if (Count() != o.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const FieldDef &a = FItems[i], &b = o.FItems[i];
        if (a.Name != b.Name || a.DataType != b.DataType || a.Size != b.Size || a.Precision != b.Precision
            || a.Required != b.Required)
            return false;
    }
    return true;
}

// ---- Field ----

Field::Field(const QString &name, ::DataType type, int size, FieldKind kind)
    : FName(name), FType(type), FSize(size), FKind(kind)
{
    // A text field created without a positive size gets 20, so Coerce has a limit to enforce.
    // SetSize has no such default, and a size of 0 set there turns the length check off.
    if ((type == ftString || type == ftWideString) && size <= 0)
        FSize = 20;
}

// Guards the setters that change a field's definition; a field without a data set passes.
static void checkFieldInactive(const Field *f)
{
    if (f->Dataset() && f->Dataset()->Active())
        throw EDatabaseError(QStringLiteral("Нельзя изменить поле %1 открытого набора данных").arg(f->FieldName()));
}

void Field::SetFieldName(const QString &name)
{
    checkFieldInactive(this);
    FName = name;
    // Must follow the assignment, so that the data set indexes the new name.
    if (FDataSet)
        FDataSet->indexFieldNames();
}

void Field::SetSize(int size)
{
    checkFieldInactive(this);
    FSize = size;
}

void Field::SetKind(FieldKind kind)
{
    checkFieldInactive(this);
    FKind = kind;
}

int Field::Index() const
{
    if (!FDataSet)
        return -1;
    // Finds the position by comparing addresses, so it costs a walk over the fields on each call.
    for (int i = 0; i < FDataSet->FieldCount(); ++i)
        if (FDataSet->Fields(i) == this)
            return i;
    return -1;
}

Variant Field::Value() const
{
    if (!FDataSet)
        return Variant::null();
    return FDataSet->GetFieldValue(this);
}

bool Field::IsNull() const
{
    return !FDataSet || FDataSet->FieldIsNull(this);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
static qint64 roundHalfEven(double d)
{
    return qint64(std::nearbyint(d)); // the default rounding mode rounds halves to even
}

// Brings a value to the type this field stores, and throws where text is too long, an integer is
// out of range or a boolean text is not recognised, instead of cutting or wrapping it. Null and
// empty values leave at once as null, so the conversions below never meet them.
Variant Field::Coerce(const Variant &v) const
{
    if (v.isNullOrEmpty())
        return Variant::null();
    switch (FType) {
    case ftString:
    case ftWideString: {
        QString s = v.toString();
        // The length is counted in UTF-16 units, so a character outside the basic plane counts as
        // two.
        if (FSize > 0 && s.length() > FSize)
            throw EDatabaseError(QStringLiteral("Значение поля %1 длиннее %2 символов: \"%3\"").arg(FName).arg(FSize).arg(s));
        return Variant(s);
    }
    case ftMemo:
    case ftWideMemo:
        if (v.type() == Variant::Bytes)
            return Variant(QString::fromUtf8(v.toBytes()));
        return Variant(v.toString());
    case ftSmallint:
    case ftInteger:
    case ftAutoInc: {
        qint64 x;
        // Numbers that may carry a fraction are rounded, while text must parse as an integer.
        if (v.type() == Variant::Double || v.type() == Variant::CurrencyT || v.type() == Variant::DateTimeT)
            x = roundHalfEven(v.toDouble());
        else if (v.type() == Variant::String)
            x = StrToInt64(v.toString().trimmed());
        else
            x = v.toInt64();
        // The value is still 64 bits wide here, so 40000 for a ftSmallint field is seen as 40000
        // and refused, not wrapped to a negative number.
        qint64 lo = FType == ftSmallint ? -32768 : INT32_MIN, hi = FType == ftSmallint ? 32767 : INT32_MAX;
        if (x < lo || x > hi)
            throw EDatabaseError(QStringLiteral("Значение %1 вне допустимого диапазона поля %2").arg(x).arg(FName));
        return Variant(int(x));
    }
    case ftLargeint:
        if (v.type() == Variant::Double || v.type() == Variant::CurrencyT || v.type() == Variant::DateTimeT)
            return Variant(roundHalfEven(v.toDouble()));
        if (v.type() == Variant::String)
            return Variant(StrToInt64(v.toString().trimmed()));
        return Variant(v.toInt64());
    case ftFloat:
        return Variant(v.toDouble());
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        // The BCD types are held as Currency too, so they keep no more decimals than it does.
        if (v.type() == Variant::Double || v.type() == Variant::DateTimeT)
            return Variant(::Currency::fromDouble(v.toDouble()));
        return Variant(v.toCurrency());
    case ftDate:
        // Drops the time of day: 45000.75 becomes 45000.
        return Variant::fromDateTime(std::trunc(v.toDateTime()));
    case ftTime: {
        DateTime d = v.toDateTime();
        // Before day zero the fraction is negative, hence the absolute value: -1.25 leaves -0.25,
        // stored as 0.25, which is 06:00.
        return Variant::fromDateTime(std::fabs(d - std::trunc(d)));
    }
    case ftDateTime:
        return Variant::fromDateTime(v.toDateTime());
    case ftBoolean:
        if (v.type() == Variant::String) {
            bool b;
            if (!TryStrToBool(v.toString().trimmed(), b))
                throw EConvertError(QStringLiteral("\"%1\" не является логическим значением").arg(v.toString()));
            return Variant(b);
        }
        return Variant(v.toBool());
    case ftBlob:
    case ftBytes:
        if (v.type() == Variant::String)
            return Variant(v.toString().toUtf8());
        return Variant(v.toBytes());
    case ftUnknown:
        break;
    }
    // Reached for ftUnknown, whose values are kept as they come.
    return v;
}

[[noreturn]] static void notBound(const QString &name)
{
    throw EDatabaseError(QStringLiteral("Поле %1 не связано с набором данных").arg(name));
}

void Field::SetValue(const Variant &v)
{
    if (!FDataSet)
        notBound(FName);
    // Coerce finishes before the data set is called, so a refused value changes nothing there.
    FDataSet->SetFieldValue(this, Coerce(v));
}

QString Field::PlainText() const
{
    return PlainTextOf(Value());
}

QString Field::PlainTextOf(const Variant &v) const
{
    if (v.isNullOrEmpty())
        return QString();
    switch (FType) {
    case ftDate: return DateToStr(v.toDateTime());
    case ftTime: return TimeToStr(v.toDateTime());
    case ftDateTime: return DateTimeToStr(v.toDateTime());
    case ftFloat: return FloatToStr(v.toDouble());
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return CurrToStr(v.toCurrency());
    case ftBlob:
    // Latin-1 gives one character per byte, so ValueOfText can turn the text back into the same
    // bytes.
    case ftBytes: return QString::fromLatin1(v.toBytes());
    default: return v.toString();
    }
}

QString Field::AsString() const
{
    return PlainText();
}

Variant Field::ValueOfText(const QString &s) const
{
    // Empty text means null for the other types; for text and memo fields Coerce decides.
    if (s.isEmpty() && !IsStringField() && !IsMemoField())
        return Variant::null();
    switch (FType) {
    case ftFloat:
        return Coerce(Variant(StrToFloat(s)));
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return Coerce(Variant(StrToCurr(s)));
    case ftDate:
        return Coerce(Variant::fromDateTime(StrToDate(s)));
    case ftTime:
        return Coerce(Variant::fromDateTime(StrToTime(s)));
    case ftDateTime:
        return Coerce(Variant::fromDateTime(StrToDateTime(s)));
    case ftBlob:
    case ftBytes:
        // Passed as bytes because Coerce would encode a string as UTF-8: "é" must become the
        // single byte E9, not C3 A9.
        return Coerce(Variant(s.toLatin1()));
    default:
        // Integers and booleans go on as text and are parsed inside Coerce.
        return Coerce(Variant(s));
    }
}

void Field::SetAsString(const QString &s)
{
    if (!FDataSet)
        notBound(FName);
    FDataSet->SetFieldValue(this, ValueOfText(s));
}

double Field::AsFloat() const { return FieldFloatOf(Value()); }

// Null reads as 0 here and in the other numeric readers, so a caller that must tell null from zero
// asks IsNull first.
double FieldFloatOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    if (v.type() == Variant::String)
        return StrToFloat(v.toString());
    return v.toDouble();
}

void Field::SetAsFloat(double v) { SetValue(Variant(v)); }

::Currency Field::AsCurrency() const { return FieldCurrencyOf(Value()); }

::Currency FieldCurrencyOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return ::Currency();
    if (v.type() == Variant::String)
        return StrToCurr(v.toString());
    if (v.type() == Variant::Double)
        return ::Currency::fromDouble(v.toDouble());
    return v.toCurrency();
}

void Field::SetAsCurrency(::Currency v) { SetValue(Variant(v)); }

int Field::AsInteger() const { return FieldIntegerOf(Value()); }

int FieldIntegerOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    if (v.type() == Variant::String)
        return StrToInt(v.toString().trimmed());
    // Rounds as Coerce does, so 2.5 reads as 2 where a plain cast would also turn 3.5 into 3
    // instead of 4.
    if (v.isFloat())
        return int(roundHalfEven(v.toDouble()));
    return v.toInt();
}

void Field::SetAsInteger(int v) { SetValue(Variant(v)); }

qint64 Field::AsLargeInt() const { return FieldLargeIntOf(Value()); }

qint64 FieldLargeIntOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    if (v.type() == Variant::String)
        return StrToInt64(v.toString().trimmed());
    if (v.isFloat())
        return roundHalfEven(v.toDouble());
    return v.toInt64();
}

void Field::SetAsLargeInt(qint64 v) { SetValue(Variant(v)); }

DateTime Field::AsDateTime() const
{
    Variant v = Value();
    // Null gives 0, the same day zero that FormattedText shows as empty.
    if (v.isNullOrEmpty())
        return 0;
    if (v.type() == Variant::String)
        return StrToDateTime(v.toString());
    return v.toDateTime();
}

void Field::SetAsDateTime(DateTime v) { SetValue(Variant::fromDateTime(v)); }

bool Field::AsBoolean() const
{
    Variant v = Value();
    if (v.isNullOrEmpty())
        return false;
    if (v.type() == Variant::String) {
        bool b;
        if (!TryStrToBool(v.toString().trimmed(), b))
            throw EConvertError(QStringLiteral("\"%1\" не является логическим значением").arg(v.toString()));
        return b;
    }
    return v.toBool();
}

void Field::SetAsBoolean(bool v) { SetValue(Variant(v)); }

QByteArray Field::AsBytes() const
{
    Variant v = Value();
    if (v.isNullOrEmpty())
        return QByteArray();
    // Text is encoded as UTF-8, matching what Coerce does when it stores a string in a blob.
    if (v.type() == Variant::String)
        return v.toString().toUtf8();
    return v.toBytes();
}

void Field::SetAsBytes(const QByteArray &v) { SetValue(Variant(v)); }

// Text for showing, not for editing: memo and blob contents are replaced by a marker. The day zero
// test leaves out ftTime, where 0 is midnight and a real value.
QString Field::FormattedText() const
{
    if (IsNull())
        return QString();
    // Day zero is the program's "no date" (a date written from an empty DateTime): shown empty,
    // never as 30.12.1899.
    if ((FType == ftDate || FType == ftDateTime) && AsDateTime() == 0)
        return QString();
    if (IsMemoField())
        return QStringLiteral("(MEMO)");
    if (FType == ftBlob)
        return QStringLiteral("(BLOB)");
    if (IsNumericField()) {
        // An explicit format wins over the currency flag.
        if (!DisplayFormat.isEmpty())
            return FormatFloat(DisplayFormat, AsFloat());
        // Currency is the field's own flag here; it hides the type of the same name, which is why
        // the type is written ::Currency.
        if (Currency)
            return CurrToStrF(AsCurrency(), GetFormatSettings().CurrencyDecimals);
    } else if (IsDateTimeField() && !DisplayFormat.isEmpty()) {
        return FormatDateTime(DisplayFormat, AsDateTime());
    }
    return PlainText();
}

QString Field::DisplayText() const
{
    // A handler replaces all the rules below, nulls included; true asks it for display text, while
    // Text() passes false.
    if (OnGetText)
        return OnGetText(*this, true);
    // Tested before FormattedText, which returns an empty string for null. The lower-case marker
    // thus tells an empty memo from a filled one, shown as "(MEMO)".
    if (IsMemoField() && IsNull())
        return QStringLiteral("(memo)");
    if (FType == ftBlob && IsNull())
        return QStringLiteral("(blob)");
    return FormattedText();
}

QString Field::Text() const
{
    if (OnGetText)
        return OnGetText(*this, false);
    // Unlike DisplayText, gives a memo's whole contents and ignores DisplayFormat.
    return PlainText();
}
