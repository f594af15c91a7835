#pragma once
// Barcode normalisation and small identifiers: EAN-13 check digit, the cleaning of a
// scanned code before it is looked up, GUID texts and hashes.
#include <QString>
#include <cstdint>

class QIODevice;

// Exactly 12 digits get the EAN-13 check digit appended; any other text is returned unchanged.
QString BarcodeAdd13(const QString &Barcode);
// In this order: trim; a 14-character code starting with "0" loses it; Trim13 drops the
// 13th character of a 13-character code; Add13 completes a 12-character code; TrimNullsBefore
// removes leading zeros; OnlyDigits removes every character that is not 0..9.
QString CorrectBarCode(const QString &BarCode, bool Trim13, bool Add13, bool OnlyDigits, bool TrimNullsBefore);

// A new GUID in upper case: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", without braces when asked.
QString CreateGUIDString(bool WithBrackets = true);

// SHA-256 of Size bytes from the stream's current position, or of the whole stream from its
// start when Size is 0 or less; 64 upper-case hexadecimal digits.
QString GetHashSHA256(QIODevice &Stream, qint64 Size = 0);

// A deterministic hash of a text, non-negative, 0 for an empty text. The text is cut into
// SectionsCount consecutive sections of nearly equal length (0 or less counts as 1; the first
// length % count sections are one character longer). Each section is hashed with 64-bit FNV-1a
// over its UTF-16 code units (low byte first) starting from the offset basis xor'ed with the
// section number; the section hashes are folded as h = (h rotated left by 5) xor section hash,
// starting from the text length. The result is h with its top bit cleared.
int64_t GetHashZV(const QString &Value, int SectionsCount = 3);
