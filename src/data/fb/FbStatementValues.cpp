// The statement's input values in the prepared layout, and its rows packed for a dataset's store.
#include "FbStatement.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace fb {

// ---------------------------------------------------------------------------------------------
// Input values in the prepared layout

namespace {

// Powers of ten for the scale shifts below. An n of zero or less skips the loop and gives 1; 18 is
// the largest n whose result fits a qint64.
qint64 pow10i(int n)
{
    qint64 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Characters of a text as Firebird counts them (code points).
qsizetype codePoints(const QString &s)
{
    // A character outside the basic plane takes two QChars, a surrogate pair; leaving out the low
    // half counts the pair once.
    qsizetype n = 0;
    for (QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

} // namespace

// Names a position for the error messages. A plain "?" has an empty name, so position 0 shows as
// №1.
QString Statement::paramLabel(size_t pos) const
{
    const QString &name = FParsed.Names.at(int(pos));
    return name.isEmpty() ? QStringLiteral("№%1").arg(pos + 1) : name;
}

// FParams holds one value per parameter, while the message has one slot per position.
// PositionParam links them, so a name used at positions 0 and 2 has its value written twice. The
// first value that needs the server's conversion stops the loop and leaves FInBuf only partly
// filled.
bool Statement::bindInput()
{
    for (size_t i = 0; i < FInColumns.size(); ++i)
        if (!writeParam(i, FParams[size_t(FParsed.PositionParam[i])]))
            return false;
    return true;
}

// Writes one value into the prepared message as its parameter's declared type. False when
// the value's kind is one the server must convert (the whole message is then built anew);
// throws when the value does not fit the type.
bool Statement::writeParam(size_t pos, const Variant &v)
{
    const Column &c = FInColumns[pos];
    char *msg = FInBuf.data();
    short nullFlag = v.isNullOrEmpty() ? -1 : 0;
    // The indicator alone marks a null; the slot's data bytes keep what they held. A parameter of
    // type Null has no data to write, so it ends here with any value.
    if (nullFlag || c.SqlType == sqltype::Null) {
        std::memcpy(msg + c.NullOffset, &nullFlag, 2);
        return true;
    }
    // An array raises instead of returning false, so it is not offered to the server's conversion.
    if (v.type() == Variant::Array)
        throw EDatabaseError(QStringLiteral("Массив нельзя передать параметром запроса (%1)").arg(paramLabel(pos)));
    char *dst = msg + c.Offset;
    // Misfits fail as the server's own conversion would (SQLCODE -802), naming the parameter.
    auto misfit = [](const QString &message) { return EFbError(message, -802, 335544321); };
    auto outOfRange = [&]() {
        return misfit(QStringLiteral("Значение параметра %1 вне допустимого диапазона: %2").arg(paramLabel(pos), v.toString()));
    };
    switch (c.SqlType) {
    case sqltype::Short:
    case sqltype::Long:
    case sqltype::Int64: {
        // Firebird gives the scale as a negative power of ten: a NUMERIC(9,2) column has Scale -2,
        // so scale is 2 and the integer 12 is stored as 1200.
        const int scale = -c.Scale; // digits after the point
        qint64 x = 0;
        switch (v.type()) {
        case Variant::Bool:
        case Variant::Int32:
        case Variant::Int64:
            if (__builtin_mul_overflow(v.toInt64(), pow10i(scale), &x))
                throw outOfRange();
            break;
        case Variant::CurrencyT: {
            // The raw value counts ten-thousandths. With scale 2, div is 100: raw 12350 (1.2350)
            // gives 123 and rest 50, and 2 * 50 >= 100 rounds it to 124; raw -12350 gives -124.
            // With scale 4, div is 1 and rest is 0, so nothing is rounded.
            const qint64 raw = v.toCurrency().raw();
            if (scale <= 4) {
                // Extra digits are rounded half away from zero, as the server rounds them.
                const qint64 div = pow10i(4 - scale);
                x = raw / div;
                const qint64 rest = raw % div;
                if (2 * (rest < 0 ? -rest : rest) >= div)
                    x += raw < 0 ? -1 : 1;
            } else if (__builtin_mul_overflow(raw, pow10i(scale - 4), &x)) {
                throw outOfRange();
            }
            break;
        }
        case Variant::Double: {
            // Rounded half away from zero, as the server does.
            const double d = std::round(v.toDouble() * double(pow10i(scale)));
            // The upper bound is 2^63, the first value too large for qint64, hence >=; -2^63
            // itself fits, hence < below. Converting a value outside this range, a NaN or an
            // infinity to qint64 would be undefined behaviour.
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
                throw outOfRange();
            x = qint64(d);
            break;
        }
        default:
            return false;
        }
        // The range is checked after scaling: in a SMALLINT with two digits after the point,
        // 327.67 becomes 32767 and fits, while 327.68 becomes 32768 and raises.
        if (c.SqlType == sqltype::Short) {
            if (x < -32768 || x > 32767)
                throw outOfRange();
            const qint16 y = qint16(x);
            std::memcpy(dst, &y, 2);
        } else if (c.SqlType == sqltype::Long) {
            if (x < INT32_MIN || x > INT32_MAX)
                throw outOfRange();
            const qint32 y = qint32(x);
            std::memcpy(dst, &y, 4);
        } else {
            std::memcpy(dst, &x, 8);
        }
        break;
    }
    case sqltype::Float:
    case sqltype::Double: {
        double d;
        switch (v.type()) {
        case Variant::Bool:
        case Variant::Int32:
        case Variant::Int64:
        case Variant::Double:
        case Variant::CurrencyT: d = v.toDouble(); break;
        default: return false;
        }
        if (c.SqlType == sqltype::Float) {
            const float f = float(d);
            std::memcpy(dst, &f, 4);
        } else {
            std::memcpy(dst, &d, 8);
        }
        break;
    }
    case sqltype::Timestamp:
    case sqltype::Date:
    case sqltype::Time: {
        if (v.type() != Variant::DateTimeT)
            return false;
        int d;
        unsigned t;
        // The value is split into a day number and a time of day. A date slot takes the first, a
        // time slot the second, and a timestamp slot both, with the day first.
        ToIscTimestamp(v.toDateTime(), d, t);
        if (c.SqlType == sqltype::Date)
            std::memcpy(dst, &d, 4);
        else if (c.SqlType == sqltype::Time)
            std::memcpy(dst, &t, 4);
        else {
            std::memcpy(dst, &d, 4);
            std::memcpy(dst + 4, &t, 4);
        }
        break;
    }
    case sqltype::Boolean:
        // A number is not read as a truth value here; it is left to the server's conversion.
        if (v.type() != Variant::Bool)
            return false;
        *dst = v.toBool() ? 1 : 0;
        break;
    case sqltype::Varying: {
        QByteArray bytes;
        if (v.type() == Variant::String) {
            // The text is written as UTF-8 below, which is done only for these character set
            // numbers; text for another set is left to the server.
            if (c.CharSet != 4 && c.CharSet != 0 && c.CharSet != 1)
                return false;
            const QString text = v.toString();
            bytes = text.toUtf8();
            const qsizetype chars = c.CharSet == 4 ? codePoints(text) : bytes.size();
            if (bytes.size() > 32765)
                throw EDatabaseError(QStringLiteral("Значение параметра %1 длиннее 32765 байт").arg(paramLabel(pos)));
            // Both limits are needed. With four bytes per character, a column of ten characters
            // has room for 40 bytes, so eleven Latin letters pass the byte test and fail the
            // character test.
            if (chars > c.CharLength || bytes.size() > c.Length)
                throw misfit(QStringLiteral("Значение параметра %1 длиннее %2 символов (%3)")
                                 .arg(paramLabel(pos))
                                 .arg(c.CharLength)
                                 .arg(chars));
        } else if (v.type() == Variant::Bytes && (c.CharSet == 1 || c.CharSet == 0)) {
            bytes = v.toBytes();
            if (bytes.size() > c.Length)
                throw misfit(QStringLiteral("Значение параметра %1 длиннее %2 байт (%3)")
                                         .arg(paramLabel(pos))
                                         .arg(c.Length)
                                         .arg(bytes.size()));
        } else {
            return false;
        }
        // A VARYING slot starts with a two-byte length and has no terminator. The checks above
        // keep the bytes within the column's Length, so the copy stays inside the slot.
        const quint16 len = quint16(bytes.size());
        std::memcpy(dst, &len, 2);
        std::memcpy(dst + 2, bytes.constData(), len);
        break;
    }
    case sqltype::Blob: {
        if (v.type() != Variant::String && v.type() != Variant::Bytes)
            return false;
        const QByteArray bytes = v.type() == Variant::String ? v.toString().toUtf8() : v.toBytes();
        // The contents go into a blob written in the statement's transaction; the message itself
        // receives only the blob's id.
        WriteBlob(GetDatabase(), FTransaction, bytes, dst);
        break;
    }
    default:
        return false;
    }
    // FInBuf outlives the call, so a slot that held a null before must have its -1 replaced by 0.
    std::memcpy(msg + c.NullOffset, &nullFlag, 2);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rows packed for a dataset's store

void Statement::packColumn(PackedRowBuilder &b, int i, ::DataType target)
{
    // Common pairs of column type and target go straight from the fetched message into the
    // builder. A case that breaks out of the switch takes the slower way at the end, through
    // readValue() and a field's own conversion. Each path that does not throw sets cell i once.
    const Column &c = FColumns[size_t(i)];
    const char *p = FOutBuf.constData();
    short ind;
    std::memcpy(&ind, p + c.NullOffset, 2);
    if (ind) {
        b.setNull(i);
        return;
    }
    const char *src = p + c.Offset;
    const bool raw = target == ftUnknown; // as Value() reads it
    // Reads the column at its own width; memcpy is used because src need not be aligned. The
    // default branch serves Int64, the one other type this is called for.
    auto integer = [&]() -> qint64 {
        switch (c.SqlType) {
        case sqltype::Short: {
            qint16 x;
            std::memcpy(&x, src, 2);
            return x;
        }
        case sqltype::Long: {
            qint32 x;
            std::memcpy(&x, src, 4);
            return x;
        }
        default: {
            qint64 x;
            std::memcpy(&x, src, 8);
            return x;
        }
        }
    };
    switch (c.SqlType) {
    case sqltype::Varying:
        // Character set 1 takes the general way below, so its bytes are not handed over as UTF-8
        // text.
        if (c.CharSet != 1 && (raw || target == ftString || target == ftWideString || target == ftMemo || target == ftWideMemo)) {
            // A column's text never exceeds its declared characters, the size of its field.
            quint16 len;
            std::memcpy(&len, src, 2);
            b.setUtf8(i, src + 2, len);
            return;
        }
        break;
    case sqltype::Short:
    case sqltype::Long:
    case sqltype::Int64: {
        const qint64 x = integer();
        if (c.Scale == 0) {
            // Without a target the column's width decides: Short and Long become 32-bit, Int64
            // stays 64-bit. With a target the field decides, so an Int64 column can arrive here
            // for an ftInteger field and needs the range test.
            if (raw ? c.SqlType != sqltype::Int64 : (target == ftSmallint || target == ftInteger)) {
                // This break leaves the switch, so Coerce() decides what happens to a value too
                // large for the field.
                if (x < INT32_MIN || x > INT32_MAX)
                    break;
                b.setInt32(i, qint32(x));
                return;
            }
            if (raw || target == ftLargeint) {
                b.setInt64(i, x);
                return;
            }
            if (target == ftFloat) {
                // A double holds every integer up to 2^53; beyond, a value would change.
                constexpr qint64 limit = qint64(1) << 53;
                // For example 9007199254740993, which is 2^53 + 1, would turn into
                // 9007199254740992.
                if (x > limit || x < -limit)
                    throw EDatabaseError(QStringLiteral("Значение %1 поля %2 не представимо точно в поле с плавающей точкой")
                                             .arg(x)
                                             .arg(c.Alias));
                b.setDouble(i, double(x));
                return;
            }
        } else if (c.Scale < 0 && c.Scale >= -4 && (raw || target == ftBCD || target == ftCurrency || target == ftFMTBcd)) {
            // Currency keeps four decimals: with Scale -2 a stored 1234 (12.34) is multiplied by
            // 10^2 to raw 123400. Columns with more than four digits after the point are kept out
            // by the condition, since the extra digits have no place here.
            b.setCurrency(i, Currency::fromRaw(x * pow10i(4 + c.Scale)));
            return;
        }
        break;
    }
    case sqltype::Double:
    case sqltype::Float:
    case sqltype::DFloat:
        if (raw || target == ftFloat) {
            double d;
            if (c.SqlType == sqltype::Float) {
                float f;
                std::memcpy(&f, src, 4);
                d = f;
            } else {
                std::memcpy(&d, src, 8);
            }
            b.setDouble(i, d);
            return;
        }
        break;
    case sqltype::Timestamp:
        if (raw || target == ftDateTime) {
            int d;
            unsigned t;
            std::memcpy(&d, src, 4);
            std::memcpy(&t, src + 4, 4);
            b.setDateTime(i, FromIscTimestamp(d, t));
            return;
        }
        break;
    case sqltype::Date:
        if (raw || target == ftDate || target == ftDateTime) {
            int d;
            std::memcpy(&d, src, 4);
            // A date column carries no time of day, so the cell gets midnight.
            b.setDateTime(i, FromIscTimestamp(d, 0));
            return;
        }
        break;
    case sqltype::Boolean:
        if (raw || target == ftBoolean) {
            b.setBool(i, *src != 0);
            return;
        }
        break;
    default:
        break;
    }
    // Everything else as a posted value would be stored.
    Variant v = readValue(c);
    // A temporary field of the target type does the conversion. Only the two string types get a
    // size, the column's length in characters.
    if (!raw) {
        const bool text = target == ftString || target == ftWideString;
        v = ::Field(c.Alias, target, text ? c.CharLength : 0).Coerce(v);
    }
    b.setVariant(i, v);
}

PackedRow Statement::PackRow(PackedRowBuilder &builder, const std::vector<::DataType> *fieldTypes)
{
    PackColumns(builder, fieldTypes);
    return builder.finish();
}

void Statement::PackColumns(PackedRowBuilder &builder, const std::vector<::DataType> *fieldTypes)
{
    // Checked before the builder is touched, so a failed call does not start a row.
    if (!FHasRow)
        throw EDatabaseError(QStringLiteral("Нет текущей записи"));
    const int n = int(FColumns.size());
    builder.begin(n);
    // Columns past the end of a shorter type list are packed as Value() reads them.
    for (int i = 0; i < n; ++i)
        packColumn(builder, i, fieldTypes && size_t(i) < fieldTypes->size() ? (*fieldTypes)[size_t(i)] : ftUnknown);
}

} // namespace fb
