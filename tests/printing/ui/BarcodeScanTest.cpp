/*
 * Checks that painted barcodes can be read by a real scanner program. Each case is encoded,
 * painted onto a white image, saved as PNG and read back by zbarimg, whose text must equal the
 * expected one. The temporary folder keeps one numbered file per case, and without zbarimg the
 * test is skipped.
 */
#include "BarcodePainter.h"
#include "BarcodeReadBack.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every symbology a scanner reads (Code 11 is read by none of the installed readers), painted at
// 3 pixels per module and read back by zbarimg.
TEST(printing, BarcodePaintedSymbolsScan)
{
    if (!vex::test::ZbarAvailable())
        GTEST_SKIP() << "zbarimg is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        TBarcodeType type;
        const char *data;
        const char *read;
        int subset;
    };
    // The expected text may be longer than the data: EAN and UPC gain a check digit even with
    // AddCheckChar off, and UPC-E "654321" also gains a leading 0.
    const Case cases[] = {
        {bcEAN_13, "400638133393", "4006381333931", 0},
        {bcUPC_A, "03600029145", "036000291452", 0},
        {bcEAN_8, "9638507", "96385074", 0},
        {bcUPC_E, "654321", "06543217", 0},
        {bcInterleaved2of5, "1234567890", "1234567890", 0},
        {bcCodabar, "A40156B", "A40156B", 0},
        {bcCode39, "CODE-39 TEST", "CODE-39 TEST", 0},
        {bcCode93, "TEST93", "TEST93", 0},
        {bcCode128, "Wikipedia 128", "Wikipedia 128", 1},
        {bcCode128, "Hello", "Hello", 0},
        {bcCode128, "12345678", "12345678", 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TBarcodeOptions o;
        o.AddCheckChar = false;
        o.Code128Subset = c.subset;
        o.BarToSpaceRatio = 3;
        o.BarWidth = 12; // at 250 dots per inch: 3 pixels
        o.TallGuardBars = true;
        const TBarcodeEncoded e = EncodeBarcode(c.type, QString::fromLatin1(c.data), QString(), o);
        const int modules = int(e.ModuleString(3).size()) + 14;
        // The extra 120 pixels leave a white margin of 60 on either side, which scanners need to
        // find the ends of the symbol.
        QImage img(modules * 3 + 120, 160, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The block ends the painter before the image is saved.
            QPainter p(&img);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(14);
            PaintBarcode(p, QRectF(60, 20, modules * 3, 120), e, o, f, 250);
        }
        const QString file = dir.filePath(QStringLiteral("code%1.png").arg(++n));
        ASSERT_TRUE(img.save(file));
        EXPECT_EQ(vex::test::ZbarRead(file), QString::fromLatin1(c.read));
    }
}
