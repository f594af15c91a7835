#pragma once
// Files of exchange packets made by tools outside the program: zip archives written by
// python3's zipfile, CP1251 text converted by iconv, DBF tables packed by python3's struct.
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace packets {

// One archive entry: its name and content; a content "zeros:N" stands for N zero bytes.
using Entry = std::pair<QString, QByteArray>;

// Writes a zip archive (deflate) with the entries in this order.
void WriteZip(const QString &zipPath, const std::vector<Entry> &entries);
// UTF-8 text to CP1251 with CR LF line ends, through iconv.
QByteArray ToCp1251(const QString &text);
// A FoxPro table (version 0x30, language driver 0xC9): columns "NAME:TYPE:LEN:DEC" separated
// by blanks, rows of values as text (dates as YYYYMMDD).
QByteArray FoxProTable(const QStringList &columns, const std::vector<QStringList> &rows);
// Runs python3 with a script and arguments; fails the test on a non-zero exit.
QByteArray RunPython(const QString &script, const QStringList &args, const QByteArray &input = QByteArray());

} // namespace packets
