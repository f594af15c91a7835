/*
 * Keeps the pixels of a script's bitmap as 32-bit colour and converts them to and from BMP bytes
 * at the depth its pixel format asks for. Changing the format to 1, 4 or 8 bits reduces the stored
 * pixels at once, while 15 and 16 bits take effect in the bytes written. Saving builds the whole
 * file in memory, and loading replaces pixels, size and format together. The registration at the
 * end exposes this to scripts, with file and stream members that pass bytes to the same load and
 * save pair.
 */
#include "ScriptGraphics.h"
#include "Exceptions.h"
#include "ScriptRegistry.h"
#include "ScriptStreams.h"
#include "ScriptWrappers.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace {

// The sixteen colours of a 4-bit bitmap's palette (the platform's standard ones).
const QList<QRgb> &vga16()
{
    static const QList<QRgb> t = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return t;
}

// The result's layout depends on the format: Mono for 1 bit, Indexed8 for 4 and 8 bits, the
// unchanged input otherwise. Palette indexes can therefore be read for 4 and 8 bits, but not for
// true colour. ThresholdDither maps each pixel to a near colour without spreading the error to its
// neighbours.
QImage reduced(const QImage &argb, TPixelFormat f)
{
    switch (f) {
    case pf1bit:
        return argb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    case pf4bit:
        return argb.convertToFormat(QImage::Format_Indexed8, vga16(), Qt::ThresholdDither);
    case pf8bit:
        return argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    default:
        return argb;
    }
}

void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// Not an exact inverse of BmpBitCount: 16 bits come back as pf15bit, so a pf16bit bitmap changes
// its format after saving and loading, and a pfDevice one returns as pf24bit.
TPixelFormat formatOfBitCount(int bits)
{
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf15bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

ScriptBitmap *bitmapOf(QObject *o) { return CallContext::Cast<ScriptBitmap>(o); }

} // namespace

int BmpBitCount(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24; // the device's and custom formats as true colour
    }
}

// Negative sides count as 0. With one side 0 there is no image, but the other side is remembered,
// so a script can set them one by one: on a new bitmap Width := 10 gives 10 x 0 without pixels,
// then Height := 5 gives 10 x 5 in white. Setting a side to 0 drops the old pixels for good.
void ScriptBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height())
        return;
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QImage::Format_ARGB32);
        next.fill(Qt::white);
        if (!FImage.isNull())
            for (int y = 0; y < std::min(height, FImage.height()); ++y)
                for (int x = 0; x < std::min(width, FImage.width()); ++x)
                    next.setPixel(x, y, FImage.pixel(x, y));
    }
    FImage = next;
    FWidth = width;
    FHeight = height;
}

void ScriptBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format < pfDevice || format > pfCustom)
        throw ERangeError(QStringLiteral("Недопустимый формат точек: %1").arg(int(format)));
    // The reduced pixels go back to ARGB32 to keep the stored layout the same for all formats.
    // Colours lost here do not return when a deeper format is set later.
    FFormat = format;
    if (!FImage.isNull() && (format == pf1bit || format == pf4bit || format == pf8bit))
        FImage = reduced(FImage, format).convertToFormat(QImage::Format_ARGB32);
}

QByteArray ScriptBitmap::SaveBmp() const
{
    const int bits = BmpBitCount(FFormat);
    const int w = Width(), h = Height();
    // Reduced again because SetImage or SetSize may have brought in other colours since the format
    // was set.
    const QImage src = reduced(FImage.isNull() ? QImage(0, 0, QImage::Format_ARGB32) : FImage, FFormat);
    QList<QRgb> palette;
    if (bits <= 8) {
        palette = bits == 1 ? QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)} : src.colorTable();
        // The table is filled up with black to its full 2, 16 or 256 entries, since the header
        // size and the pixel offset are computed from that length.
        palette.resize(1 << bits, qRgb(0, 0, 0));
    }
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    const int stride = ((w * bits + 31) / 32) * 4;
    const int headerSize = 14 + 40 + int(palette.size()) * 4;
    // Zero filling matters: reserved fields, each palette entry's fourth byte and row padding are
    // never written, and the 1-bit and 4-bit cases only OR bits in.
    QByteArray out(headerSize + stride * h, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, quint32(out.size()));
    put32(out, 10, quint32(headerSize));
    put32(out, 14, 40);
    put32(out, 18, quint32(w));
    put32(out, 22, quint32(h)); // bottom-up rows
    put16(out, 26, 1);
    put16(out, 28, quint16(bits));
    put32(out, 30, 0); // BI_RGB
    put32(out, 34, quint32(stride * h));
    put32(out, 38, 3780); // 96 dots per inch
    put32(out, 42, 3780);
    put32(out, 46, quint32(palette.size()));
    for (int i = 0; i < int(palette.size()); ++i) {
        char *p = out.data() + 54 + i * 4;
        p[0] = char(qBlue(palette[i]));
        p[1] = char(qGreen(palette[i]));
        p[2] = char(qRed(palette[i]));
    }
    for (int y = 0; y < h; ++y) {
        // Image row 0 goes last in the file, matching the positive height in the header.
        uchar *row = reinterpret_cast<uchar *>(out.data()) + headerSize + (h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            switch (bits) {
            case 1:
                // Judged by brightness instead of the Mono index, so the result does not depend on
                // the order of that image's colour table.
                if (qGray(src.pixel(x, y)) >= 128) // white is palette entry 1
                    row[x / 8] |= uchar(0x80 >> (x % 8));
                break;
            case 4:
                // Two pixels share a byte, the even one in the high half: x = 2 and x = 3 both go
                // to byte 1. The 16-colour palette keeps indexes below 16, so they fit.
                row[x / 2] |= uchar(x % 2 ? src.pixelIndex(x, y) : src.pixelIndex(x, y) << 4);
                break;
            case 8:
                row[x] = uchar(src.pixelIndex(x, y));
                break;
            case 16: {
                QRgb c = src.pixel(x, y);
                // Five bits per channel with the top bit clear, the layout of uncompressed 16-bit
                // BMPs: pure red gives 31 << 10 = 0x7C00.
                quint16 v = quint16(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
                qToLittleEndian<quint16>(v, row + x * 2);
                break;
            }
            default: {
                QRgb c = src.pixel(x, y);
                uchar *p = row + x * (bits / 8);
                p[0] = uchar(qBlue(c));
                p[1] = uchar(qGreen(c));
                p[2] = uchar(qRed(c));
                if (bits == 32)
                    p[3] = uchar(qAlpha(c));
            }
            }
        }
    }
    return out;
}

void ScriptBitmap::LoadBmp(const QByteArray &bytes, const QString &name)
{
    QImage img;
    // At least 30 bytes are needed because the bit count is read from bytes 28 and 29. The members
    // change after this check, so a rejected file leaves the bitmap as it was.
    if (bytes.size() < 30 || !bytes.startsWith("BM") || !img.loadFromData(bytes, "BMP"))
        throw EInvalidGraphic(QStringLiteral("Неизвестный формат изображения: ") + name);
    const int bits = qFromLittleEndian<quint16>(bytes.constData() + 28);
    FImage = img.convertToFormat(QImage::Format_ARGB32);
    FWidth = FImage.width();
    FHeight = FImage.height();
    FFormat = formatOfBitCount(bits);
}

void RegisterScriptGraphicsClasses(ScriptScope &scope)
{
    // PixelFormat passes plain integers, so these names must stay in the order of the C++ enum.
    scope.AddEnum(QStringLiteral("TPixelFormat"),
                  QStringLiteral("pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom"));

    ClassEntry *g = scope.AddClass(QStringLiteral("TGraphic"), QStringLiteral("TPersistent"));
    g->AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(bitmapOf(o)->Width()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { bitmapOf(o)->SetSize(v.toInt(), bitmapOf(o)->Height()); });
    g->AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(bitmapOf(o)->Height()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { bitmapOf(o)->SetSize(bitmapOf(o)->Width(), v.toInt()); });
    g->AddProperty(QStringLiteral("Empty"), QStringLiteral("Boolean"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(bitmapOf(o)->Empty()); });
    g->AddMethod(QStringLiteral("procedure LoadFromFile(const Filename: string)"), [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        const QString name = c.ArgString(0);
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Не удается открыть файл \"%1\". %2").arg(name, f.errorString()));
        bitmapOf(o)->LoadBmp(f.readAll(), name);
        return Variant();
    });
    g->AddMethod(QStringLiteral("procedure SaveToFile(const Filename: string)"), [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        const QString name = c.ArgString(0);
        // The bytes are built before the file is opened, because opening truncates what was there.
        const QByteArray bytes = bitmapOf(o)->SaveBmp();
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw EFCreateError(QStringLiteral("Не удается создать файл \"%1\". %2").arg(name, f.errorString()));
        return Variant();
    });
    g->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        ScriptStream *s = c.ArgObjectAs<ScriptStream>(0);
        if (!s)
            throw EStreamError(QStringLiteral("Поток не задан"));
        // Takes everything from the current position to the end. A stream standing at its end
        // yields no bytes and raises EInvalidGraphic, so it has to be positioned at the BMP first.
        bitmapOf(o)->LoadBmp(s->ReadBytes(s->Size() - s->Position()), QStringLiteral("TStream"));
        return Variant();
    });
    g->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        ScriptStream *s = c.ArgObjectAs<ScriptStream>(0);
        if (!s)
            throw EStreamError(QStringLiteral("Поток не задан"));
        s->WriteBytes(bitmapOf(o)->SaveBmp());
        return Variant();
    });

    ClassEntry *b = scope.AddClass(QStringLiteral("TBitmap"), QStringLiteral("TGraphic"));
    b->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new ScriptBitmap, QStringLiteral("TBitmap"));
    });
    b->AddProperty(QStringLiteral("PixelFormat"), QStringLiteral("TPixelFormat"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(int(bitmapOf(o)->PixelFormat())); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { bitmapOf(o)->SetPixelFormat(TPixelFormat(v.toInt())); });
    b->AddProperty(QStringLiteral("Monochrome"), QStringLiteral("Boolean"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(bitmapOf(o)->PixelFormat() == pf1bit); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            ScriptBitmap *bm = bitmapOf(o);
            // False on a monochrome bitmap switches to pfDevice, yet the pixels stay black and
            // white; on other formats it changes nothing.
            if (v.toBool())
                bm->SetPixelFormat(pf1bit);
            else if (bm->PixelFormat() == pf1bit)
                bm->SetPixelFormat(pfDevice);
        });
    b->AddMethod(QStringLiteral("procedure SetSize(AWidth, AHeight: Integer)"), [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        bitmapOf(o)->SetSize(c.ArgInteger(0), c.ArgInteger(1));
        return Variant();
    });
}
