/*
 * Turns the options of a barcode editor into a formatted code and a picture. BarCodeEnabling
 * decides which options count for a symbology, ApplyBarCodeText prepares the typed text, and
 * RenderBarCodePicture encodes and paints the result. The caller passes the Drawn text of the
 * second step to the third.
 */
#include "BarCodePicture.h"

#include <QPainter>

namespace {

bool bcUpcEan(int t) { return t == bcUPC_A || t == bcUPC_E || t == bcEAN_8 || t == bcEAN_13; }

// Digits without the check digit; the default branch serves EAN-13, since callers test bcUpcEan
// first.
int bcDataLength(int t)
{
    switch (t) {
    case bcUPC_A: return 11;
    case bcUPC_E: return 6;
    case bcEAN_8: return 7;
    default: return 12;
    }
}

} // namespace

TBarCodeEnabling BarCodeEnabling(const TBarCodePictureOptions &o)
{
    TBarCodeEnabling e;
    const int t = o.Type;
    e.AddCheckChar = t == bcInterleaved2of5 || t == bcCode11 || t == bcCode93 || t == bcCode128;
    e.BearerBars = t == bcInterleaved2of5;
    e.ShowGuardChars = t == bcCodabar || t == bcCode39;
    e.Subset = t == bcCode128;
    e.DopBar = bcUpcEan(t);
    e.CheckFormat = e.DopBar;
    e.FirstNULL = e.CheckFormat && o.CheckFormat;
    e.ControlCheck = e.FirstNULL && t != bcUPC_E;
    e.FormatEdit = e.FirstNULL;
    return e;
}

TBarCodeText ApplyBarCodeText(const TBarCodePictureOptions &o, const QString &Field)
{
    TBarCodeText r{Field, Field};
    if (!bcUpcEan(o.Type) || !o.CheckFormat)
        return r;
    const int len = bcDataLength(o.Type);
    // Cutting drops a check digit typed along with the code, so that it can be computed again.
    QString code = Field.left(len);
    if (!o.FormatEdit)
        r.Field = code;
    // For EAN-8 the text 123 becomes 0000123 with FirstNULL and 1230000 without it.
    if (code.size() < len)
        code = o.FirstNULL ? code.rightJustified(len, QLatin1Char('0')) : code.leftJustified(len, QLatin1Char('0'));
    if (o.Type != bcUPC_E && o.ControlCheck)
        code += BarcodeCheckChar(TBarcodeType(o.Type), code);
    if (o.FormatEdit)
        r.Field = code;
    r.Drawn = code;
    return r;
}

TBarcodeOptions BarCodePainterOptions(const TBarCodePictureOptions &o)
{
    const TBarCodeEnabling e = BarCodeEnabling(o);
    TBarcodeOptions p;
    p.AddCheckChar = o.AddCheckChar && e.AddCheckChar;
    p.BearerBars = o.BearerBars && e.BearerBars;
    p.ShowCode = o.ShowCode;
    p.ShowGuardChars = o.ShowGuardChars && e.ShowGuardChars;
    p.TallGuardBars = o.TallGuardBars;
    p.Code128Subset = o.SubsetA ? 0 : 1;
    p.BarToSpaceRatio = o.SpaceRatio;
    p.BarWidth = o.Width;
    return p;
}

QImage RenderBarCodePicture(const TBarCodePictureOptions &o, const QString &Drawn, const QSize &Size, const QFont &Font)
{
    const TBarcodeOptions p = BarCodePainterOptions(o);
    const TBarcodeEncoded enc = EncodeBarcode(TBarcodeType(o.Type), Drawn, BarCodeEnabling(o).DopBar ? o.DopBar : QString(), p);
    // At least one pixel each way, as QPainter cannot paint on an empty image.
    QImage img(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.setDotsPerMeterX(3780); // 96 per inch
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    // The symbol fills four fifths of the width, with quiet zones on both sides.
    const int modules = int(enc.ModuleString(qRound(qMax(2.0, p.BarToSpaceRatio))).size() + enc.AddOnModuleString().size()) + 10;
    const QRectF rect(img.width() * 0.1, 0, img.width() * 0.8, img.height());
    // Chooses the resolution at which the symbol fills the rectangle. With 400 pixels, 105 modules
    // and BarWidth 12 it is 400000 / 1260, about 317; narrow pictures stay at 96.
    const double dpi = qMax(96.0, rect.width() * 1000.0 / (modules * qMax(1.0, p.BarWidth)));
    QPainter painter(&img);
    PaintBarcode(painter, rect, enc, p, Font, dpi);
    return img;
}
