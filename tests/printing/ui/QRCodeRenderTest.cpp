/*
 * Checks QR code output from the module matrix up to calls made by scripts. EncodeQRCode gives the
 * reference matrix, and RenderQRCode is compared with it pixel by pixel. The bitmap, file and
 * stream routes are then checked by size, bit depth or bytes against RenderQRCode and
 * GenerateQRCodeBmpBytes, so an error in the first step shows in the first test. The script test
 * works on the process-wide module list, which must be reset before its modules are registered and
 * again afterwards.
 */
#include "BarcodeReadBack.h"
#include "EngineDialogs.h"
#include "EngineLibrary.h"
#include "EngineScriptScope.h"
#include "Exceptions.h"
#include "QRCodeRender.h"
#include "ScriptGraphics.h"
#include "ScriptRegistry.h"
#include "fsScript.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
// Offset 28 is the bits-per-pixel field: 14 bytes of file header plus 14 bytes into the info
// header, stored little-endian. The array must hold at least 30 bytes.
int bmpBitCount(const QByteArray &bmp) { return qFromLittleEndian<quint16>(bmp.constData() + 28); }
} // namespace

TEST(printing, QRCodeModulesQuietZoneAndScale)
{
    const QString text = QStringLiteral("Проверка 123");
    const TQRCodeMatrix m = EncodeQRCode(text, 0);
    ASSERT_GT(m.Size, 8);
    // Size counts the quiet zone of four modules on each side, hence the 8. A 25-module symbol has
    // Size 33, and 33 - 8 - 21 = 4 is divisible by 4.
    EXPECT_EQ((m.Size - 8 - 21) % 4, 0); // versions are 21 + 4k modules

    for (int scale : {1, 4}) {
        SCOPED_TRACE(scale);
        const QImage img = RenderQRCode(text, scale);
        ASSERT_EQ(img.width(), scale * m.Size);
        ASSERT_EQ(img.height(), scale * m.Size);
        EXPECT_EQ(img.format(), QImage::Format_Mono);
        // Mismatches are counted and checked once per scale, so a wrong image gives one failure
        // and not one for each pixel.
        int wrong = 0, darkBorder = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool dark = qGray(img.pixel(x, y)) < 128;
                // IsDark takes the row first. At scale 4 the pixel x = 17, y = 9 belongs to row 2,
                // column 4.
                if (dark != m.IsDark(y / scale, x / scale))
                    ++wrong;
                const int r = y / scale, c = x / scale;
                if (dark && (r < 4 || c < 4 || r >= m.Size - 4 || c >= m.Size - 4))
                    ++darkBorder;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(darkBorder, 0);
    }
    // The finder pattern's corner module is dark right after the quiet zone.
    EXPECT_TRUE(m.IsDark(4, 4));
    EXPECT_FALSE(m.IsDark(3, 3));
}

TEST(printing, QRCodeBitmapsFilesAndFaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("Проверка 123");
    // Default colours: a one-bit BMP; any other pair keeps the default (true-colour) format.
    EXPECT_EQ(bmpBitCount(GenerateQRCodeBmpBytes(text)), 1);
    EXPECT_EQ(bmpBitCount(GenerateQRCodeBmpBytes(text, 2, 0, 0xFFFFFF, 0x0000FF)), 24);
    ScriptBitmap bmp;
    // A depth that neither colour choice would set by itself, so the check below shows that custom
    // colours leave the caller's format alone.
    bmp.SetPixelFormat(pf8bit);
    GenerateQRCodeToBMP(text, bmp, 2, 0, 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(bmp.PixelFormat(), pf8bit);
    EXPECT_EQ(bmp.Width(), RenderQRCode(text, 2).width());
    GenerateQRCodeToBMP(text, bmp);
    EXPECT_EQ(bmp.PixelFormat(), pf1bit);

    const QString file = dir.filePath(QStringLiteral("qr.bmp"));
    GenerateQRCodeToFile(text, file, 3);
    ASSERT_TRUE(QFile::exists(file));
    if (vex::test::ZbarAvailable())
        EXPECT_EQ(vex::test::ZbarRead(file), text);

    // 3,000 letters are beyond byte mode's 2,953 at level L: the kit's text, and no file.
    const QString tooLong = dir.filePath(QStringLiteral("long.bmp"));
    try {
        // Lower-case letters are outside the QR alphanumeric set, so this text has to go into byte
        // mode and meets its limit.
        GenerateQRCodeToFile(QString(3000, QLatin1Char('a')), tooLong);
        ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Trying to store too many bytes"));
    }
    EXPECT_FALSE(QFile::exists(tooLong));
    // A failure leaves an earlier file as it was.
    EXPECT_TRUE(ThrowsWithText([&] { GenerateQRCodeToFile(QString(3000, QLatin1Char('a')), file); }, QStringLiteral("Trying to store too many bytes")));
    EXPECT_EQ(vex::test::ZbarAvailable() ? vex::test::ZbarRead(file) : text, text);
    // The scale product is checked before anything is allocated.
    EXPECT_THROW(RenderQRCode(text, 100000000), EIntOverflow);
}

TEST(printing, QRCodeScriptProcedures)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterEngineLibrary();
    RegisterEngineDialogFunctions();
    RegisterQRCodeScriptModule();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.bmp"));
    TfsScript s;
    AttachScriptModules(&s);
    // The file path is put in place of %1 before compiling. The script leaves its results in w and
    // n, which are read back after Execute.
    s.SetText(QStringLiteral(
        "var b: TBitmap; m: TMemoryStream; w, n: integer;\n"
        "begin\n"
        "  b := TBitmap.Create;\n"
        "  GenerateQRCodeToBMP('abc', b, 2);\n"
        "  w := b.Width;\n"
        "  m := TMemoryStream.Create;\n"
        "  GenerateQRCodeToStream('abc', m);\n"
        "  n := m.Size;\n"
        "  GenerateQRCodeToFile('abc', '%1');\n"
        "  b.Free; m.Free;\n"
        "end.").arg(file));
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
    s.Execute();
    EXPECT_EQ(s.GetVariable("w").toInt(), RenderQRCode(QStringLiteral("abc"), 2).width());
    EXPECT_EQ(s.GetVariable("n").toInt(), GenerateQRCodeBmpBytes(QStringLiteral("abc")).size());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), GenerateQRCodeBmpBytes(QStringLiteral("abc")));
    ScriptModuleList::instance().ResetForTests();
}
