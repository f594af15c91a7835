#pragma once
// QR codes for scripts: a text made a QR code by libqrencode (error-correction level L, the
// mode chosen by the kit when Encoding is 0; any other Encoding stores the text's UTF-8 bytes as
// one 8-bit segment) and drawn with a light quiet zone of 4 modules, each module Scale pixels.
//
// Faults: a text too long for the largest symbol raises Exception "Trying to store too many
// bytes"; Scale × (modules + 8) beyond 32 bits raises EIntOverflow before anything is allocated;
// an image the memory cannot hold raises Exception "Out of memory". GenerateQRCodeToFile writes
// a temporary file beside the target and renames it, so a failure leaves no half-written file.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

class ScriptBitmap;
class ScriptScope;

// Platform colour values (0x00BBGGRR).
constexpr int kQRWhite = 0xFFFFFF;
constexpr int kQRBlack = 0;

// The symbol with its quiet zone: Size × Size modules, row by row, true = dark.
struct TQRCodeMatrix
{
    int Size = 0;
    std::vector<bool> Dark;
    bool IsDark(int row, int col) const { return Dark[size_t(row) * size_t(Size) + size_t(col)]; }
};
TQRCodeMatrix EncodeQRCode(const QString &code, int encoding);

// The rendered code: 1 bit per pixel (Format_Mono) for the default colours, else 32 bits.
QImage RenderQRCode(const QString &code, int scale = 1, int encoding = 0, int bColor = kQRWhite, int fColor = kQRBlack);

// The three routines of the script procedures.
void GenerateQRCodeToBMP(const QString &code, ScriptBitmap &bmp, int scale = 1, int encoding = 0,
                         int bColor = kQRWhite, int fColor = kQRBlack);
// The code as a BMP file's bytes (what GenerateQRCodeToStream writes at the stream's position).
QByteArray GenerateQRCodeBmpBytes(const QString &code, int scale = 1, int encoding = 0, int bColor = kQRWhite,
                                  int fColor = kQRBlack);
void GenerateQRCodeToFile(const QString &code, const QString &fileName, int scale = 1, int encoding = 0,
                          int bColor = kQRWhite, int fColor = kQRBlack);

// The script module TCallMethodQRCode (category "Barcodes(Drontex)").
void QRCodeScriptModule(ScriptScope &scope);
void RegisterQRCodeScriptModule();
