#pragma once
// Pictures and text drawing: which picture format reads a file or a stream, loading pictures
// from files, resources, streams and blobs (raw, zip- or zlib-packed), and measuring and
// drawing word-wrapped text in a rectangle.
#include "PackType.h"
#include "WinColors.h"
#include "zvZIPUnit.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QFont;
class QIODevice;
class QPainter;

// Picture classes (the reader that loads them).
enum class TGraphicClass { None, Metafile, Icon, Bitmap, JPEG, GIF, TIFF, PNG };

// By file extension (with or without its dot, any case).
TGraphicClass GraphicClassByExt(const QString &ext);
// By the first bytes of the stream (rewound); fewer than 10 bytes give None.
TGraphicClass GraphicClassBySignature(QIODevice &stream);
TGraphicClass GraphicClassBySignature(const QByteArray &bytes);

// The picture of the stream; the class from Ext, else from the content.
// Throws "Неизвестный формат картинки: " + Ext.
QImage LoadImageFromStream(QIODevice &stream, const QString &ext);
// The picture file. With usePictureLoader the readers decide by content; otherwise the
// extension decides ("Неизвестный формат картинки: " + the file name when it does not).
QImage LoadImageFromFile(const QString &fileName, bool usePictureLoader = false);
// A picture packed in a zip held as a program resource (":/name"): the first entry
// matching entryName (";"-separated masks, empty = any), recognised by content.
QImage LoadImageFromResource(const QString &resName, const QString &entryName);
// The picture held in blob bytes, packed as packType. viaFile goes through a temporary file
// "tmppicture{GUID}.<Ext or JPG>" created exclusively in the temp folder and always removed.
QImage LoadImageFromField(const QByteArray &blob, const QString &ext, bool viaFile, TPackType packType);
// The name of the last temporary file used by LoadImageFromField (for tests).
QString LastPictureTempFileForTests();

// Colours as 32-bit values (0x00BBGGRR); the special values clNone and clDefault are the
// stored colours' (WinColors.h).
bool IsColorUnset(quint32 color, bool zeroIsUnset, bool whiteIsUnset);
QColor ColorFromValue(quint32 color);
// FontColor / background replaced unless unset by their flags.
void ApplyCellColors(QColor &fontColor, QColor &background, quint32 FontColor, quint32 BackgroundColor,
                     bool fontZeroIsUnset, bool fontWhiteIsUnset, bool backgroundZeroIsUnset,
                     bool backgroundWhiteIsUnset);

// Alignment 0 left, 1 right, 2 centre; layout 0 top, 1 centre, 2 bottom.
enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TTextLayout { tlTop = 0, tlCenter = 1, tlBottom = 2 };

// The rectangle Text needs word-wrapped in Width (its bottom is the height needed).
QRect CalcTextRect(const QFont &font, const QString &text, int width, int alignment, bool rtlReading);
// Draws Text inside Rect: one line when it fits without line breaks of its own (or the
// rectangle is under two lines high), else word-wrapped at its breaks and width and placed by the
// layout (bottom ends 2 pixels above the bottom).
// Returns the rectangle handed to the drawing (for tests).
QRect DrawCellText(QPainter &painter, const QRect &rect, const QString &text, int alignment, bool rtlReading,
                   int layout);

// A colour box's colour: its selected colour, or its default-colour value for clDefault
// (and for clNone when noneAsDefault).
quint32 GetColorBoxColor(quint32 selectedColor, quint32 defaultColorValue, bool noneAsDefault);
