/*
 * Turns a prepared report into bytes and back, and stores those bytes on disk. Writer and Reader
 * are mirror images: writeItem and readItem must handle the same fields in the same order and
 * widths, because the body carries no field tags. Saving builds the whole body in memory, checks
 * its size, then packs it behind a fixed header. Loading checks the header, unpacks into a buffer
 * of the announced length and parses that, ending with notOurs at the first value that does not
 * fit.
 */
#include "PreparedReportFile.h"

#include "Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

namespace {

constexpr char kQrpMagic[6] = {'V', 'X', 'Q', 'R', 'P', 0x1A};
constexpr quint16 kQrpVersion = 1;
constexpr int kQrpHeader = 6 + 2 + 4;
// The size of an item whose strings, picture and bar list are all empty, 92 bytes, with terms in
// the order writeItem emits them. A field added there must be added here too, or the count check
// in the loader loses its meaning.
constexpr qsizetype kMinItemBytes = 1 + 8 * 4 + 4 + 4 + 8 + 1 + 4 + 4 + 1 + 8 + 1 + 8 + 8 + 4 + 4;
constexpr qsizetype kMinPageBytes = 8 * 4 + 4;

[[noreturn]] void notOurs() { throw Exception(QStringLiteral("Файл не является сохраненным отчетом программы")); }

class Writer
{
public:
    QByteArray Out;
    void u8(quint8 v) { Out.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        Out.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        Out.append(b, 8);
    }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        Out.append(b);
    }
    void str(const QString &s) { bytes(s.toUtf8()); }
};

class Reader
{
public:
    explicit Reader(const QByteArray &b) : B(b) {}
    qsizetype left() const { return B.size() - P; }
    void need(qsizetype n) const
    {
        // The test comes before the position moves, so a failed read never passes the end of the
        // buffer.
        if (n < 0 || n > left())
            notOurs();
    }
    quint8 u8()
    {
        need(1);
        return quint8(B.at(P++));
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(B.constData() + P);
        P += 4;
        return v;
    }
    double f64()
    {
        need(8);
        const double v = qFromLittleEndian<double>(B.constData() + P);
        P += 8;
        if (!std::isfinite(v) || std::abs(v) > 1e7)
            notOurs();
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        need(qsizetype(n));
        QByteArray out = B.mid(P, qsizetype(n));
        P += qsizetype(n);
        return out;
    }
    QString str() { return QString::fromUtf8(bytes()); }

private:
    // Only a reference is kept, so the byte array must outlive the reader.
    const QByteArray &B;
    qsizetype P = 0;
};

void writeItem(Writer &w, const PreparedItem &it)
{
    w.u8(quint8(it.kind));
    w.f64(it.rect.x());
    w.f64(it.rect.y());
    w.f64(it.rect.width());
    w.f64(it.rect.height());
    w.str(it.text);
    w.str(it.font.family());
    // A font sized in pixels reports a point size of -1, which readItem would refuse, so 10 is
    // written instead.
    w.f64(it.font.pointSizeF() > 0 ? it.font.pointSizeF() : 10);
    w.u8(quint8((it.font.bold() ? 1 : 0) | (it.font.italic() ? 2 : 0) | (it.font.underline() ? 4 : 0) |
                (it.font.strikeOut() ? 8 : 0)));
    w.u32(it.color.rgba());
    w.u32(it.fill.isValid() ? it.fill.rgba() : 0);
    // The flag tells a missing fill from a valid, fully transparent black one, since both store 0
    // as the colour.
    w.u8(it.fill.isValid() ? 1 : 0);
    w.f64(it.penWidth);
    w.u8(quint8(it.penStyle));
    w.f64(it.radius);
    w.f64(it.baseline);
    QByteArray png;
    if (it.kind == PreparedItem::Image && !it.image.isNull()) {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        it.image.save(&b, "PNG");
    }
    w.bytes(png);
    w.u32(quint32(it.bars.size()));
    for (const PreparedBar &b : it.bars) {
        w.f64(b.x);
        w.f64(b.y);
        w.f64(b.w);
        w.f64(b.h);
    }
}

PreparedItem readItem(Reader &r)
{
    PreparedItem it;
    const quint8 kind = r.u8();
    if (kind > PreparedItem::Bars)
        notOurs();
    it.kind = PreparedItem::Kind(kind);
    // Separate declarators are evaluated left to right; as function arguments the reads could
    // happen in any order and swap the coordinates.
    const double x = r.f64(), y = r.f64(), w = r.f64(), h = r.f64();
    it.rect = QRectF(x, y, w, h);
    it.text = r.str();
    const QString family = r.str();
    const double size = r.f64();
    if (size <= 0 || size > 2000)
        notOurs();
    it.font = QFont(family);
    it.font.setPointSizeF(size);
    const quint8 style = r.u8();
    it.font.setBold(style & 1);
    it.font.setItalic(style & 2);
    it.font.setUnderline(style & 4);
    it.font.setStrikeOut(style & 8);
    // Kerning is not stored in the file, so it is set the same for every item read.
    it.font.setKerning(false);
    it.color = QColor::fromRgba(r.u32());
    const QRgb fill = r.u32();
    if (r.u8())
        it.fill = QColor::fromRgba(fill);
    it.penWidth = r.f64();
    const quint8 pen = r.u8();
    if (pen > Qt::DashDotDotLine)
        notOurs();
    it.penStyle = Qt::PenStyle(pen);
    it.radius = r.f64();
    it.baseline = r.f64();
    const QByteArray png = r.bytes();
    if (it.kind == PreparedItem::Image) {
        it.image = DecodePictureBytes(png);
        if (it.image.isNull())
            notOurs();
    }
    const quint32 bars = r.u32();
    // Each bar takes four 8-byte numbers, so 320 bytes left allow at most 10 bars; checking first
    // keeps a damaged count from reserving a huge vector.
    if (qsizetype(bars) > r.left() / 32)
        notOurs();
    it.bars.reserve(bars);
    for (quint32 i = 0; i < bars; ++i) {
        const double x = r.f64(), y = r.f64(), w = r.f64(), h = r.f64();
        it.bars.emplace_back(x, y, w, h);
    }
    return it;
}

QByteArray packBody(const QByteArray &body)
{
    // len goes in as the capacity, the worst-case packed size, and comes back as the bytes really
    // used, hence the resize below.
    uLongf len = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(len), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(body.constData()),
                  uLong(body.size()), Z_BEST_SPEED) != Z_OK)
        throw EInOutError(QStringLiteral("Не удалось сжать отчет"));
    out.resize(qsizetype(len));
    return out;
}

} // namespace

QByteArray SavePreparedReportBytes(const PreparedReport &report)
{
    Writer w;
    w.str(report.Title);
    w.u32(quint32(report.Pages.size()));
    for (const PreparedPage &p : report.Pages) {
        w.f64(p.widthPt);
        w.f64(p.heightPt);
        w.f64(p.widthMM);
        w.f64(p.heightMM);
        w.u32(quint32(p.items.size()));
        for (const PreparedItem &it : p.items)
            writeItem(w, it);
    }
    // The same limit as in the loader, so a saved body is never refused for its length, and the
    // size fits the 32-bit header field.
    if (w.Out.size() > kMaxPreparedFileBytes)
        throw EInOutError(QStringLiteral("Отчет слишком велик для сохранения"));
    QByteArray out(kQrpMagic, 6);
    char b[6];
    qToLittleEndian(kQrpVersion, b);
    qToLittleEndian(quint32(w.Out.size()), b + 2);
    out.append(b, 6);
    out.append(packBody(w.Out));
    return out;
}

PreparedReport LoadPreparedReportBytes(const QByteArray &bytes)
{
    if (bytes.size() < kQrpHeader || !bytes.startsWith(QByteArray(kQrpMagic, 6)))
        notOurs();
    if (qFromLittleEndian<quint16>(bytes.constData() + 6) != kQrpVersion)
        notOurs();
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 8);
    if (qint64(length) > kMaxPreparedFileBytes)
        notOurs();
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    // got goes in as the buffer size and comes back as the bytes unpacked. A body longer than
    // announced makes uncompress fail, and a shorter one is caught by the comparison below. A
    // length of 0 skips unpacking and then fails in r.str(), which needs four bytes.
    uLongf got = length;
    if (length > 0 && uncompress(reinterpret_cast<Bytef *>(body.data()), &got,
                                 reinterpret_cast<const Bytef *>(bytes.constData() + kQrpHeader),
                                 uLong(bytes.size() - kQrpHeader)) != Z_OK)
        notOurs();
    if (got != length)
        notOurs();
    Reader r(body);
    PreparedReport rep;
    rep.Title = r.str();
    const quint32 pages = r.u32();
    if (qsizetype(pages) > r.left() / kMinPageBytes)
        notOurs();
    rep.Pages.reserve(pages);
    for (quint32 i = 0; i < pages; ++i) {
        PreparedPage p;
        p.widthPt = r.f64();
        p.heightPt = r.f64();
        p.widthMM = r.f64();
        p.heightMM = r.f64();
        if (p.widthPt <= 0 || p.heightPt <= 0)
            notOurs();
        const quint32 items = r.u32();
        if (qsizetype(items) > r.left() / kMinItemBytes)
            notOurs();
        p.items.reserve(items);
        for (quint32 k = 0; k < items; ++k)
            p.items.push_back(readItem(r));
        rep.Pages.push_back(std::move(p));
    }
    // Leftover bytes mean the counts and the body disagree, so the file is refused.
    if (r.left() != 0)
        notOurs();
    return rep;
}

void SavePreparedReportFile(const PreparedReport &report, const QString &fileName)
{
    const QByteArray bytes = SavePreparedReportBytes(report);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()));
}

PreparedReport LoadPreparedReportFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, f.errorString()));
    // Checked before readAll so that an oversized file is not pulled into memory.
    if (f.size() > kMaxPreparedFileBytes)
        notOurs();
    return LoadPreparedReportBytes(f.readAll());
}
