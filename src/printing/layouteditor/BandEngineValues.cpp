// The prepared report's page text and the values the layout's controls are drawn from: barcode
// texts and options, pictures, colours and fonts.
#include "BandEngine.h"

#include "BarcodePainter.h"
#include "Exceptions.h"
#include "Formatting.h"

#include <QBuffer>
#include <QImageReader>

// Collects the text items of one page in stored order, one per line, and skips the other kinds. A
// page index below 0 or past the last page gives an empty string.
QString PreparedReport::PageText(int page) const
{
    QStringList parts;
    if (page < 0 || page >= int(Pages.size()))
        return QString();
    for (const PreparedItem &it : Pages[size_t(page)].items)
        if (it.kind == PreparedItem::Text)
            parts << it.text;
    return parts.join(QLatin1Char('\n'));
}

// Turns an expression result into barcode text. An error, or a number that does not fit, gives "0"
// and sets failed; failed may be null.
QString BarcodeResultText(const TQREvResult &r, bool *failed)
{
    if (failed)
        *failed = false;
    switch (r.Kind) {
    case TQREvResult::resInt:
        return QString::number(r.intResult);
    case TQREvResult::resDouble:
    case TQREvResult::resDate:
    case TQREvResult::resCurrency: {
        const double v = r.Kind == TQREvResult::resCurrency ? r.curResult.toDouble() : r.dblResult;
        // The bound lies just under the qint64 maximum of about 9.223e18, so the cast below cannot
        // overflow. NaN and infinity are refused as well.
        if (!std::isfinite(v) || std::abs(v) > 9.2e18) {
            if (failed)
                *failed = true;
            return QStringLiteral("0");
        }
        return QString::number(qint64(std::nearbyint(v))); // to the even integer at a half
    }
    case TQREvResult::resString:
        return r.strResult;
    case TQREvResult::resError:
        if (failed)
            *failed = true;
        return QStringLiteral("0");
    // A result of any other kind encodes "1" and does not count as failed.
    default:
        return QStringLiteral("1");
    }
}

TBarcodeOptions BarcodeOptionsOf(const TREBarcode &b)
{
    TBarcodeOptions o;
    o.AddCheckChar = b.AddCheckChar;
    o.BearerBars = b.BearerBars;
    o.ShowCode = b.ShowCode;
    o.ShowGuardChars = b.ShowGuardChars;
    o.TallGuardBars = b.TallGuardBars;
    o.BarToSpaceRatio = b.BarToSpaceRatio;
    o.BarWidth = b.BarWidth;
    o.Code128Subset = b.Code128Subset;
    o.Color = LayoutColor(b.Color, Qt::white);
    o.BarColor = LayoutColor(b.BarColor);
    return o;
}

// Chooses the format from the leading bytes alone. Unknown, oversized or undecodable data gives a
// null image.
QImage DecodePictureBytes(const QByteArray &bytes)
{
    QByteArray format;
    if (bytes.startsWith("BM"))
        format = "BMP";
    else if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        format = "PNG";
    else if (bytes.startsWith("\xFF\xD8\xFF"))
        format = "JPEG";
    else
        return QImage();
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    // The size is asked for before the pixels are read, so an oversized picture is refused before
    // it is decoded. The product is taken in qint64 because two int sides could overflow.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return QImage();
    QImage img;
    if (!reader.read(&img))
        return QImage();
    return img;
}

// clNone gives an invalid QColor, which a caller can tell by isValid(). System colours map to
// fixed values, so the result does not follow the desktop theme.
QColor LayoutColor(int color, const QColor &def)
{
    if (color == clNone)
        return QColor();
    if (color == clDefault)
        return def;
    if (IsSystemColor(color)) {
        switch (SystemColorIndex(color)) {
        case 5:  // window
        case 14: // highlight text
        case 20: // button highlight
            return Qt::white;
        case 13: // highlight
            return QColor(0x00, 0x78, 0xD7);
        case 15: // button face
        case 4:  // menu
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
        case 17: // grey text
            return QColor(0xA0, 0xA0, 0xA0);
        case 24: // info background
            return QColor(0xFF, 0xFF, 0xE1);
        default:
            return Qt::black;
        }
    }
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

QFont LayoutFont(const TQRFont &f)
{
    QFont font(f.Name.isEmpty() ? QStringLiteral("Arial") : f.Name);
    // setPointSizeF needs a value above 0, hence the fallback to 10 points.
    font.setPointSizeF(f.Size > 0 ? f.Size : 10);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    font.setKerning(false);
    return font;
}
