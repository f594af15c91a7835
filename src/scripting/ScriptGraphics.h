#pragma once
// The graphics classes of scripts: TGraphic and TBitmap over a QImage. Bitmaps are read and
// written in the BMP format with the bit count the pixel format gives (1, 4, 8, 16, 24 or 32
// bits per pixel), so other programs see the size and depth the script chose.
#include "Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

class ScriptScope;

VEX_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

// Numbered like the platform's TPixelFormat.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class ScriptBitmap : public QObject
{
public:
    ScriptBitmap() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return FFormat; }
    // pf1bit turns the pixels black and white, pf4bit and pf8bit reduce them to a palette.
    void SetPixelFormat(TPixelFormat format);
    const QImage &Image() const { return FImage; }
    // Takes the pixels and the size of an image (the pixel format stays).
    void SetImage(const QImage &image)
    {
        FImage = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
        FWidth = FImage.width();
        FHeight = FImage.height();
    }

    // The BMP file of the bitmap.
    QByteArray SaveBmp() const;
    // Raises "Неизвестный формат изображения: <name>" when the bytes are no BMP.
    void LoadBmp(const QByteArray &bytes, const QString &name);

private:
    QImage FImage; // ARGB32, null while a side is 0; the pixel format decides the depth written
    int FWidth = 0, FHeight = 0;
    TPixelFormat FFormat = pfDevice;
};

// The bits per pixel a BMP of the format has.
int BmpBitCount(TPixelFormat format);

void RegisterScriptGraphicsClasses(ScriptScope &scope);
