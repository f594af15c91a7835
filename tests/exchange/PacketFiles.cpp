/*
 * Makes the bytes of test packets by running python3 and iconv as child processes, so the reader
 * under test meets files its own code did not write. WriteZip and FoxProTable encode their data as
 * command-line arguments and hand an embedded script to RunPython, while ToCp1251 feeds iconv
 * through its input and takes the result from its output. A failed run is recorded as a non-fatal
 * test failure, so callers still get back whatever the tool printed.
 */
#include "PacketFiles.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace packets {

QByteArray RunPython(const QString &script, const QStringList &args, const QByteArray &input)
{
    QProcess py;
    // With "-c" the script sees args from sys.argv[1] on. The fixed path is tried first, then
    // python3 is looked up in PATH.
    py.start(QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
             QStringList{QStringLiteral("-c"), script} + args);
    py.write(input);
    // Ends the child's input even when input is empty; a script that reads to the end would
    // otherwise wait until the time limit.
    py.closeWriteChannel();
    EXPECT_TRUE(py.waitForFinished(120000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return py.readAllStandardOutput();
}

void WriteZip(const QString &zipPath, const std::vector<Entry> &entries)
{
    // Entries travel as name, then content in hex (or "zeros:N"), one argument each.
    QStringList args{zipPath};
    for (const Entry &e : entries) {
        args << e.first;
        // Hex carries bytes an argument cannot hold, such as NUL: "x" travels as "78". A content
        // that begins with "zeros:" is passed as it stands, so the script writes N zeros in blocks
        // of 1 MiB and the command line stays short; 314572800 takes 300 blocks.
        args << (e.second.startsWith("zeros:") ? QString::fromLatin1(e.second) : QString::fromLatin1(e.second.toHex()));
    }
    RunPython(QStringLiteral(
                  "import sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "    a = sys.argv[2:]\n"
                  "    for i in range(0, len(a), 2):\n"
                  "        if a[i+1].startswith('zeros:'):\n"
                  "            n = int(a[i+1][6:])\n"
                  "            with z.open(a[i], 'w', force_zip64=True) as f:\n"
                  "                block = bytes(1 << 20)\n"
                  "                while n > 0:\n"
                  "                    f.write(block[:min(n, len(block))]); n -= len(block)\n"
                  "        else:\n"
                  "            z.writestr(a[i], bytes.fromhex(a[i+1]))\n"),
              args);
}

QByteArray ToCp1251(const QString &text)
{
    QString crlf = text;
    // Existing CR LF pairs are first cut to LF, or the second replacement would turn them into CR
    // CR LF.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1251")});
    iconv.write(crlf.toUtf8());
    iconv.closeWriteChannel();
    EXPECT_TRUE(iconv.waitForFinished(30000));
    EXPECT_EQ(iconv.exitCode(), 0);
    return iconv.readAllStandardOutput();
}

QByteArray FoxProTable(const QStringList &columns, const std::vector<QStringList> &rows)
{
    QStringList args{columns.join(QLatin1Char(' '))};
    // Cells are joined by 0x1F, so a value may hold blanks, colons or semicolons; the hex keeps
    // Cyrillic independent of the locale's argument encoding.
    for (const QStringList &r : rows)
        args << QString::fromLatin1(r.join(QChar(0x1F)).toUtf8().toHex());
    return RunPython(QStringLiteral(
                         "import sys, struct\n"
                         "cols = [c.split(':') for c in sys.argv[1].split(' ')]\n"
                         "rows = [bytes.fromhex(r).decode('utf-8').split('\\x1f') for r in sys.argv[2:]]\n"
                         "reclen = 1 + sum(int(c[2]) for c in cols)\n"
                         "hlen = 32 + 32 * len(cols) + 1 + 263\n"
                         "out = bytearray(struct.pack('<BBBBIHH', 0x30, 126, 1, 1, len(rows), hlen, reclen))\n"
                         "out += bytes(16) + bytes([0, 0xC9, 0, 0])\n"
                         "off = 1\n"
                         "for name, t, ln, dec in cols:\n"
                         "    out += name.encode('ascii').ljust(11, b'\\0') + t.encode('ascii') + struct.pack('<I', off)\n"
                         "    out += bytes([int(ln), int(dec)]) + bytes(14)\n"
                         "    off += int(ln)\n"
                         "out += b'\\r' + bytes(263)\n"
                         "for r in rows:\n"
                         "    out += b' '\n"
                         "    for (name, t, ln, dec), v in zip(cols, r):\n"
                         "        ln = int(ln)\n"
                         "        if t == 'C': out += v.encode('cp1251').ljust(ln, b' ')[:ln]\n"
                         "        elif t in 'NF': out += v.encode('ascii').rjust(ln, b' ')[:ln]\n"
                         "        elif t == 'I': out += struct.pack('<i', int(v))\n"
                         "        elif t == 'B': out += struct.pack('<d', float(v))\n"
                         "        elif t == 'Y': out += struct.pack('<q', round(float(v) * 10000))\n"
                         "        elif t == 'D': out += v.encode('ascii').ljust(8, b' ')\n"
                         "        elif t == 'L': out += v.encode('ascii')[:1]\n"
                         "out += b'\\x1a'\n"
                         "sys.stdout.buffer.write(bytes(out))\n"),
                     args);
}

} // namespace packets
