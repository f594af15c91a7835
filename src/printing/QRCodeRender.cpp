/*
 * Turns a text into a QR code and delivers it as a bitmap, as BMP bytes or as a file. The outputs
 * share one chain: EncodeQRCode builds the module matrix with its quiet zone, RenderQRCode scales
 * and colours it, GenerateQRCodeToBMP puts the image into a ScriptBitmap, and
 * GenerateQRCodeBmpBytes saves that for streams and files. The script procedures are thin wrappers
 * over the same chain, so scale, encoding and colours act alike in them.
 */
#include "QRCodeRender.h"

#include "Exceptions.h"
#include "ScriptGraphics.h"
#include "ScriptRegistry.h"
#include "ScriptStreams.h"
#include "ScriptWrappers.h"

#include <QPainter>
#include <QRegion>
#include <QSaveFile>

#include <qrencode.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Light modules added on each side, so a symbol 21 modules wide gives a matrix of 29.
constexpr int kQuietZone = 4;

// Red sits in the lowest byte: 0x0000FF becomes QColor(255, 0, 0).
QColor platformColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

bool defaultColors(int bColor, int fColor) { return bColor == kQRWhite && fColor == kQRBlack; }

struct QRcodeFree
{
    void operator()(QRcode *c) const { QRcode_free(c); }
};

} // namespace

TQRCodeMatrix EncodeQRCode(const QString &code, int encoding)
{
    const QByteArray utf8 = code.toUtf8();
    // libqrencode reports why it failed through errno, so it is cleared first; otherwise an old
    // ERANGE could pass for a text that is too long.
    errno = 0;
    std::unique_ptr<QRcode, QRcodeFree> qr(encoding == 0
                                               ? QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)
                                               : QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L));
    if (!qr) {
        if (errno == ERANGE)
            throw Exception(QStringLiteral("Trying to store too many bytes"));
        throw Exception(QStringLiteral("Не удалось построить QR-код: ") + QString::fromLocal8Bit(strerror(errno)));
    }
    TQRCodeMatrix m;
    m.Size = qr->width + 2 * kQuietZone;
    // Starts all light, so just the dark modules are written below and the border stays as the
    // quiet zone. The lowest bit of a libqrencode byte marks a dark module; the one at row 0,
    // column 0 of a 21-wide symbol lands at 4 * 29 + 4 = 120.
    m.Dark.assign(size_t(m.Size) * size_t(m.Size), false);
    for (int r = 0; r < qr->width; ++r)
        for (int c = 0; c < qr->width; ++c)
            if (qr->data[r * qr->width + c] & 1)
                m.Dark[size_t(r + kQuietZone) * size_t(m.Size) + size_t(c + kQuietZone)] = true;
    return m;
}

QImage RenderQRCode(const QString &code, int scale, int encoding, int bColor, int fColor)
{
    const TQRCodeMatrix m = EncodeQRCode(code, encoding);
    // 64-bit, so the product cannot wrap before the range test: scale 10 on 29 modules gives 290
    // pixels. A zero or negative scale within the range yields a null image, not an exception.
    const qint64 side = qint64(scale) * m.Size;
    if (side > INT_MAX || side < INT_MIN)
        throw EIntOverflow(QStringLiteral("Integer overflow"));
    if (side <= 0)
        return QImage();
    QImage img(static_cast<int>(side), static_cast<int>(side), QImage::Format_RGB32);
    if (img.isNull())
        throw Exception(QStringLiteral("Out of memory"));
    img.fill(platformColor(bColor));
    // Each run of dark modules of a row is one rectangle; the region is filled once.
    QRegion dark;
    for (int r = 0; r < m.Size; ++r) {
        int c = 0;
        while (c < m.Size) {
            if (!m.IsDark(r, c)) {
                ++c;
                continue;
            }
            // At scale 3 the top edge of the upper left finder pattern, columns 4 to 10, becomes
            // one rectangle at x = 12, 21 pixels wide.
            const int from = c;
            while (c < m.Size && m.IsDark(r, c))
                ++c;
            dark += QRect(from * scale, r * scale, (c - from) * scale, scale);
        }
    }
    {
        // The inner block ends the painter before the image is converted or returned.
        QPainter p(&img);
        p.setClipRegion(dark);
        p.fillRect(img.rect(), platformColor(fColor));
    }
    // The image holds just pure black and white here, so thresholding to one bit loses nothing.
    if (defaultColors(bColor, fColor))
        return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    return img;
}

void GenerateQRCodeToBMP(const QString &code, ScriptBitmap &bmp, int scale, int encoding, int bColor, int fColor)
{
    const QImage img = RenderQRCode(code, scale, encoding, bColor, fColor);
    // The same test as in RenderQRCode, so the bitmap's pixel format matches the one-bit image set
    // next.
    if (defaultColors(bColor, fColor))
        bmp.SetPixelFormat(pf1bit);
    bmp.SetImage(img);
}

QByteArray GenerateQRCodeBmpBytes(const QString &code, int scale, int encoding, int bColor, int fColor)
{
    ScriptBitmap bmp;
    GenerateQRCodeToBMP(code, bmp, scale, encoding, bColor, fColor);
    return bmp.SaveBmp();
}

void GenerateQRCodeToFile(const QString &code, const QString &fileName, int scale, int encoding, int bColor, int fColor)
{
    // The bytes are built before the file is opened, so an encoding fault leaves the disk
    // untouched.
    const QByteArray bytes = GenerateQRCodeBmpBytes(code, scale, encoding, bColor, fColor);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EFCreateError(QStringLiteral("Не удается создать файл \"%1\". %2").arg(fileName, f.errorString()));
}

void QRCodeScriptModule(ScriptScope &s)
{
    const QString category = QStringLiteral("Barcodes(Drontex)");
    // The defaults live in the declaration string, and the handler reads the arguments by position
    // from 0: Code, Stream, Scale, Encoding, BColor, FColor.
    s.AddMethod(QStringLiteral("procedure GenerateQRCodeToStream(const Code :string; Stream :TStream; Scale :integer = 1; Encoding:integer=0; BColor :TColor = clWhite; FColor :TColor = clBlack)"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    ScriptStream *st = c.ArgObjectAs<ScriptStream>(1);
                    if (!st)
                        throw EStreamError(QStringLiteral("Поток не задан"));
                    st->WriteBytes(GenerateQRCodeBmpBytes(c.ArgString(0), c.ArgInteger(2), c.ArgInteger(3), c.ArgInteger(4), c.ArgInteger(5)));
                    return Variant();
                },
                category, QStringLiteral("Генерирует QR-код в Stream"));
    s.AddMethod(QStringLiteral("procedure GenerateQRCodeToFile(const Code :string; const Filename :string; Scale :integer = 1; Encoding:integer=0; BColor :TColor = clWhite; FColor :TColor = clBlack)"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    GenerateQRCodeToFile(c.ArgString(0), c.ArgString(1), c.ArgInteger(2), c.ArgInteger(3), c.ArgInteger(4), c.ArgInteger(5));
                    return Variant();
                },
                category, QStringLiteral("Генерирует QR-код в файл"));
    s.AddMethod(QStringLiteral("procedure GenerateQRCodeToBMP(const Code :string; BMP :tBitmap; Scale :integer =1; Encoding :integer =0; BColor :TColor = clWhite; FColor :TColor = clBlack)"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    ScriptBitmap *bmp = c.ArgObjectAs<ScriptBitmap>(1);
                    if (!bmp)
                        throw Exception(QStringLiteral("Объект TBitmap не создан"));
                    GenerateQRCodeToBMP(c.ArgString(0), *bmp, c.ArgInteger(2), c.ArgInteger(3), c.ArgInteger(4), c.ArgInteger(5));
                    return Variant();
                },
                category, QStringLiteral("Генерирует QR-код в объект класса TBitmap"));
}

void RegisterQRCodeScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodQRCode"), QRCodeScriptModule);
}
