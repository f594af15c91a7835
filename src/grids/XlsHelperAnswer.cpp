/*
 * Starts the helper process that reads an .xls book and turns the bytes it prints into sheet names
 * or cells. runXlsHelper returns the raw output; the two decode functions each walk such an answer
 * once through a WireReader. An answer counts only when its kind, item count and end mark agree
 * and no byte is left over. A bad answer gives an empty optional, a failed run an Exception.
 */
#include "XlsHelperAnswer.h"

#include "Exceptions.h"
#include "xlsread/XlsAnswerWire.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

namespace sheetread {
namespace {

// Reads the answer front to back; any read past its end fails the reader for good.
class WireReader
{
public:
    // Keeps only a view, so the bytes must outlive the reader.
    explicit WireReader(QByteArrayView b) : FBytes(b) {}

    bool ok() const { return FOk; }
    bool atEnd() const { return FAt == FBytes.size(); }
    // Whether the next byte is this one (false at the end).
    bool nextIs(quint8 b) const { return FOk && FAt < FBytes.size() && quint8(FBytes[FAt]) == b; }

    quint64 le(int bytes)
    {
        // A failed read gives 0 and leaves the position alone, so callers can read several fields
        // and test ok() once.
        if (!has(bytes))
            return 0;
        quint64 v = 0;
        // Lowest byte first on any machine: bytes 01 02 give 513.
        for (int i = 0; i < bytes; ++i)
            v |= quint64(quint8(FBytes[FAt + i])) << (8 * i);
        FAt += bytes;
        return v;
    }
    quint8 byte() { return quint8(le(1)); }
    QString text()
    {
        // The length counts UTF-8 bytes, not characters, and is checked before slicing because
        // sliced() requires a range inside the view.
        const quint64 n = le(4);
        if (!has(n))
            return QString();
        const QString s = QString::fromUtf8(FBytes.sliced(FAt, qsizetype(n)));
        FAt += qsizetype(n);
        return s;
    }
    // The end: its tag, the number of items written and the mark, and nothing after them.
    bool end(quint64 items)
    {
        if (byte() != xlswire::EndTag || le(4) != items || !has(sizeof xlswire::EndMark))
            return false;
        if (std::memcmp(FBytes.data() + FAt, xlswire::EndMark, sizeof xlswire::EndMark) != 0)
            return false;
        FAt += sizeof xlswire::EndMark;
        return FOk && atEnd();
    }

private:
    bool has(quint64 n)
    {
        // Compares with what remains instead of adding n to FAt, so a huge length cannot overflow;
        // FAt never passes the size.
        if (FOk && n <= quint64(FBytes.size() - FAt))
            return true;
        FOk = false;
        return false;
    }

    QByteArrayView FBytes;
    qsizetype FAt = 0;
    bool FOk = true;
};

} // namespace

std::optional<QStringList> decodeXlsNames(QByteArrayView answer)
{
    WireReader in(answer);
    if (in.byte() != quint8(xlswire::Names))
        return std::nullopt;
    const quint32 count = quint32(in.le(4));
    QStringList names;
    // Testing ok() ends the loop at the first failed read, however large the count claims to be.
    for (quint32 i = 0; i < count && in.ok(); ++i)
        names << in.text();
    if (!in.ok() || !in.end(count))
        return std::nullopt;
    return names;
}

std::optional<XlsSheetAnswer> decodeXlsSheet(QByteArrayView answer)
{
    WireReader in(answer);
    XlsSheetAnswer out;
    const quint8 kind = in.byte();
    if (kind == quint8(xlswire::SheetUnreadable)) {
        out.Readable = false;
        // An unreadable sheet must still close properly, with an item count of 0.
        return in.end(0) ? std::optional(std::move(out)) : std::nullopt;
    }
    if (kind != quint8(xlswire::Sheet))
        return std::nullopt;
    out.Rows = quint32(in.le(4));
    out.Cols = quint16(in.le(2));
    quint64 last = 0; // the place after the cell before, row × 65536 + column + 1
    // When the bytes run out without an end tag, nextIs is false, the next read fails and the ok()
    // test below leaves the loop.
    while (!in.nextIs(xlswire::EndTag)) {
        const quint8 type = in.byte();
        XlsCell c;
        c.Type = type;
        c.Row = quint32(in.le(4));
        c.Col = quint16(in.le(2));
        // Row 2, column 3 gives 131075 and sets last to 131076, so the same cell again or an
        // earlier one is refused.
        const quint64 place = quint64(c.Row) << 16 | c.Col;
        // Each cell once, within the sheet's size, in the helper's order.
        if (!in.ok() || c.Row >= out.Rows || c.Col >= out.Cols || place < last)
            return std::nullopt;
        last = place + 1;
        switch (type) {
        case xlswire::CellInt:
            c.Int = qint32(quint32(in.le(4)));
            break;
        case xlswire::CellDouble: {
            // The double travels as its 64-bit pattern; memcpy restores it without converting the
            // number.
            const quint64 bits = in.le(8);
            std::memcpy(&c.Double, &bits, sizeof bits);
            break;
        }
        case xlswire::CellText:
        case xlswire::CellSstText:
        case xlswire::CellDate:
        case xlswire::CellDateTime:
        case xlswire::CellTime:
            c.Text = in.text();
            break;
        // The length of an unknown type's value is unknown, so nothing after it could be located.
        default:
            return std::nullopt;
        }
        if (!in.ok())
            return std::nullopt;
        out.Cells.push_back(std::move(c));
    }
    if (!in.end(out.Cells.size()))
        return std::nullopt;
    return out;
}

QString xlsHelperPath()
{
    // applicationDirPath needs an application object; without one the directory comes from the
    // link to the running executable.
    const QString dir = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return dir + QStringLiteral("/vexxls");
}

// The fileName serves only the error text; the helper sees nothing but the arguments.
QByteArray runXlsHelper(const QStringList &arguments, const QString &fileName)
{
    const QString program = xlsHelperPath();
    if (!QFileInfo(program).isExecutable())
        throw Exception(QStringLiteral("Не найдена программа чтения книг .xls: ") + program);
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(-1))
        throw Exception(QStringLiteral("Не удалось запустить программу чтения книг .xls ") + program + QStringLiteral(": ")
                        + p.errorString());
    // Waits without a time limit; QProcess buffers the output meanwhile, so a long answer does not
    // stall the helper on a full pipe.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(QStringLiteral("Не удалось прочитать книгу ") + fileName);
    return p.readAllStandardOutput();
}

} // namespace sheetread
