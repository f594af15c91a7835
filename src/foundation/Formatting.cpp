// Provisional: the basic parsers and formatters the value types need.
#include "Formatting.h"
#include "Exceptions.h"

#include <cmath>

QString FloatToStr(double v, const FormatSettings &fs)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(v, 'g', 15);
    int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exp));
    }
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

QString CurrToStr(Currency v, const FormatSettings &fs)
{
    QString s = v.toPlainString();
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs)
{
    QString t = s.trimmed();
    if (t.isEmpty()) return false;
    if (fs.DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return false;
        t.replace(fs.DecimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

double StrToFloat(const QString &s, const FormatSettings &fs)
{
    double d;
    if (!TryStrToFloat(s, d, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return d;
}

double StrToFloatDef(const QString &s, double def, const FormatSettings &fs)
{
    double d;
    return TryStrToFloat(s, d, fs) ? d : def;
}

bool TryStrToCurr(const QString &s, Currency &out, const FormatSettings &fs)
{
    double d;
    if (!TryStrToFloat(s, d, fs)) return false;
    try { out = Currency::fromDouble(d); } catch (const Exception &) { return false; }
    return true;
}

Currency StrToCurr(const QString &s, const FormatSettings &fs)
{
    Currency c;
    if (!TryStrToCurr(s, c, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return c;
}

bool TryStrToInt64(const QString &s, qint64 &out)
{
    QString t = s.trimmed();
    bool ok = false;
    bool neg = false;
    if (t.startsWith(QLatin1Char('-'))) { neg = true; t = t.mid(1); }
    else if (t.startsWith(QLatin1Char('+'))) t = t.mid(1);
    if (t.startsWith(QLatin1Char('$')))
        out = qint64(t.mid(1).toULongLong(&ok, 16));
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = qint64(t.mid(2).toULongLong(&ok, 16));
    else
        out = t.toLongLong(&ok, 10);
    if (ok && neg) out = -out;
    return ok && !t.isEmpty();
}

bool TryStrToInt(const QString &s, int &out)
{
    qint64 v;
    if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = int(v);
    return true;
}

int StrToInt(const QString &s)
{
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

qint64 StrToInt64(const QString &s)
{
    qint64 v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString &s, int def) { int v; return TryStrToInt(s, v) ? v : def; }
qint64 StrToInt64Def(const QString &s, qint64 def) { qint64 v; return TryStrToInt64(s, v) ? v : def; }

QString DateTimeToStr(DateTime v, const FormatSettings &fs)
{
    int y, m, d, h, n, sec, ms;
    dt::DecodeDate(v, y, m, d);
    dt::DecodeTime(v, h, n, sec, ms);
    QString date = QStringLiteral("%1%4%2%4%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y, 4, 10, QLatin1Char('0')).arg(fs.DateSeparator);
    if (h == 0 && n == 0 && sec == 0 && ms == 0) return date;
    return date + QStringLiteral(" %1%4%2%4%3").arg(h, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0')).arg(fs.TimeSeparator);
}

bool TryStrToDateTime(const QString &s, DateTime &out, const FormatSettings &fs)
{
    QStringList parts = s.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    QStringList d = parts[0].split(fs.DateSeparator);
    if (d.size() != 3) return false;
    if (!dt::TryEncodeDate(d[2].toInt(), d[1].toInt(), d[0].toInt(), out)) return false;
    if (parts.size() > 1) {
        QStringList t = parts[1].split(fs.TimeSeparator);
        DateTime tm;
        if (!dt::TryEncodeTime(t.value(0).toInt(), t.value(1).toInt(), t.value(2).toInt(), 0, tm)) return false;
        out += tm;
    }
    return true;
}

bool TryStrToBool(const QString &s, bool &out)
{
    QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { out = true; return true; }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { out = false; return true; }
    double d;
    if (TryStrToFloat(t, d)) { out = d != 0; return true; }
    return false;
}

QString BoolToStr(bool b, bool useBoolStrs)
{
    if (useBoolStrs) return b ? QStringLiteral("True") : QStringLiteral("False");
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}
