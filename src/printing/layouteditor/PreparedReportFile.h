#pragma once
// The prepared-report file (".qrp"): the pages of a prepared report (text, lines, rectangles,
// ellipses, images and barcode bars) kept for showing again later. Written only by this program and read back
// only with its own header:
//   "VXQRP" 0x1A, a 16-bit version (1), a 32-bit unpacked length, then the zlib-packed body;
//   all numbers little-endian.
// Reading checks the magic, the version, the unpacked length (at most kMaxPreparedFileBytes),
// every page and item count against the bytes left, every string length, and every image's
// size (DecodePictureBytes' caps) before anything is allocated; a foreign or damaged file throws
// Exception "Файл не является сохраненным отчетом программы".
#include "BandEngine.h"

#include <QByteArray>

constexpr qint64 kMaxPreparedFileBytes = 512LL * 1024 * 1024;

QByteArray SavePreparedReportBytes(const PreparedReport &report);
PreparedReport LoadPreparedReportBytes(const QByteArray &bytes);

// Files on disk; failures throw EInOutError (saving) or the text above (loading).
void SavePreparedReportFile(const PreparedReport &report, const QString &fileName);
PreparedReport LoadPreparedReportFile(const QString &fileName);
