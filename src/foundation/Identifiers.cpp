#include "Identifiers.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QUuid>

namespace {
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

QString BarcodeAdd13(const QString &Barcode)
{
    if (Barcode.size() != 12 || !allDigits(Barcode))
        return Barcode;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (Barcode[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    return Barcode + QChar(u'0' + (10 - sum % 10) % 10);
}

QString CorrectBarCode(const QString &BarCode, bool Trim13, bool Add13, bool OnlyDigits, bool TrimNullsBefore)
{
    QString s = BarCode.trimmed();
    if (s.size() == 14 && s.startsWith(u'0'))
        s.remove(0, 1);
    if (Trim13 && s.size() == 13)
        s.chop(1);
    if (Add13 && s.size() == 12)
        s = BarcodeAdd13(s);
    if (TrimNullsBefore) {
        int i = 0;
        while (i < s.size() && s[i] == u'0')
            ++i;
        s.remove(0, i);
    }
    if (OnlyDigits) {
        QString d;
        for (QChar c : s)
            if (c >= u'0' && c <= u'9')
                d += c;
        s = d;
    }
    return s;
}

QString CreateGUIDString(bool WithBrackets)
{
    return QUuid::createUuid().toString(WithBrackets ? QUuid::WithBraces : QUuid::WithoutBraces).toUpper();
}

QString GetHashSHA256(QIODevice &Stream, qint64 Size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (Size <= 0) {
        Stream.seek(0);
        hash.addData(&Stream);
    } else {
        qint64 left = Size;
        char buf[65536];
        while (left > 0) {
            qint64 got = Stream.read(buf, qMin<qint64>(left, sizeof buf));
            if (got <= 0)
                break;
            hash.addData(QByteArrayView(buf, got));
            left -= got;
        }
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

int64_t GetHashZV(const QString &Value, int SectionsCount)
{
    if (Value.isEmpty())
        return 0;
    constexpr uint64_t Basis = 14695981039346656037ull;
    constexpr uint64_t Prime = 1099511628211ull;
    const int n = SectionsCount < 1 ? 1 : SectionsCount;
    const qsizetype len = Value.size();
    uint64_t h = uint64_t(len);
    qsizetype pos = 0;
    for (int s = 0; s < n; ++s) {
        qsizetype part = len / n + (s < len % n ? 1 : 0);
        uint64_t x = Basis ^ uint64_t(s);
        for (qsizetype i = pos; i < pos + part; ++i) {
            char16_t u = Value[i].unicode();
            x = (x ^ (u & 0xFF)) * Prime;
            x = (x ^ (u >> 8)) * Prime;
        }
        pos += part;
        h = ((h << 5) | (h >> 59)) ^ x;
    }
    return int64_t(h & 0x7FFFFFFFFFFFFFFFull);
}
