#pragma once
// The ".qrsa" layout text format: the ini text a layout editor writes from a report model and
// applies to one, and the zlib packing of that text in Windows-1251.
//
// Text: for each section, in first-write order, "[name]", one "key=value" line per key in
// first-write order, then an empty line; lines end in CR LF. Values: integers in decimal,
// Booleans "1"/"0", reals in the shortest general form with the regional decimal separator,
// texts with every line break written as "<ENTERSEPARATOR>".
// Reading: lines are trimmed; empty lines and ";" lines are skipped; section names and keys
// match without regard to case; the first of two equal keys wins; a missing or empty value
// leaves the property as it is (but for "FIRSTPAGEHEADER" and "LASTPAGEFOOTER", which then
// switch off); integers that do not parse read 0; reals are read with "," or "." alike.
#include "QRModel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Caps of an inflated layout: beyond them unpacking stops with "Ошибка: Макет отчета слишком велик".
constexpr qint64 kMaxLayoutTextBytes = 16 * 1024 * 1024;
constexpr int kMaxLayoutSections = 10000;
// Font sizes a layout may give: "Font.Size" within ±kMaxLayoutFontSize points, "Font.Height"
// within ±kMaxLayoutFontHeight pixels (the same size at 96 pixels per inch). A layout with a
// value beyond them is refused when it is read.
constexpr int kMaxLayoutFontSize = 1638;
constexpr int kMaxLayoutFontHeight = 2184;

// One parsed layout text.
class LayoutText
{
public:
    struct Section
    {
        QString Name;
        QList<QPair<QString, QString>> Keys; // in file order, duplicates kept
        // The first value of a key (without regard to case); null when the key is missing.
        QString Value(const QString &key) const;
        bool Has(const QString &key) const;
    };
    // Parses the text by the reader rules; more than kMaxLayoutSections sections, or a font size
    // or height beyond its limit, throws Exception.
    static LayoutText Parse(const QString &text);
    QList<Section> Sections;
};

// The text written for a report; with enabled false only "ENABLED=0" in the report section.
QString LayoutToText(const TQuickRep &report, bool enabled = true);

// What the restore needs from outside: reading a file named by "LINES" or "PICTURE". The name
// given is the layout's own value; the function returns the bytes or nothing (missing or
// refused), and does its own logging.
struct LayoutFiles
{
    std::function<std::optional<QByteArray>(const QString &name)> Load;
};

// Applies a layout text to a report: the report moves to (0, 0) and is enabled; sections find or create their objects;
// unknown or unplaced sections are skipped. progress, when given, is called with 0..100.
void ApplyLayoutText(TQuickRep &report, const QString &text, const LayoutFiles &files = {},
                     const std::function<void(int)> &progress = {});

// Packs the text: Windows-1251, zlib at the default level (header 78 9C).
QByteArray PackLayoutText(const QString &text);
// Unpacks bytes of PackLayoutText; damaged data throws EInOutError; beyond kMaxLayoutTextBytes
// throws Exception "Ошибка: Макет отчета слишком велик" without inflating the rest.
QString UnpackLayoutBytes(const QByteArray &packed);

// The value readers of the format (exposed for the report manager and tests).
int LayoutReadInt(const QString &value);
bool LayoutReadBool(const QString &value);
double LayoutReadReal(const QString &value);
QString LayoutWriteReal(double value);
QString LayoutEncodeText(const QString &value);
QString LayoutDecodeText(const QString &value);

// A relative file name that a layout may load: no absolute path, no "..", no ":".
bool IsSafeLayoutFileName(const QString &name);
