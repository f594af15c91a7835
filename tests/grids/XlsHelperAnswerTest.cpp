// The answers of the .xls reading helper as the program decodes them: a well-formed answer gives
// its names or cells, and anything cut short, malformed or claiming more than it holds is refused.
#include "XlsHelperAnswer.h"
#include "xlsread/XlsAnswerWire.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// An answer built as the helper writes it.
struct Wire
{
    // The bytes written so far. The writers below return the object itself, so an answer is one
    // chained expression ending in .b, which is copied or read before the temporary goes at the
    // end of that expression.
    QByteArray b;
    Wire &u8(quint64 v) { return le(v, 1); }
    Wire &u16(quint64 v) { return le(v, 2); }
    Wire &u32(quint64 v) { return le(v, 4); }
    // Writes the lowest byte first and drops whatever does not fit: u16(300), which is 0x012C,
    // gives 2C 01.
    Wire &le(quint64 v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            b.append(char(v >> (8 * i)));
        return *this;
    }
    // The length in front counts bytes, not characters: "Лист1" in UTF-8 is 4 × 2 + 1 = 9 bytes,
    // so it starts with 09 00 00 00.
    Wire &text(const QByteArray &s) { return u32(quint64(s.size())).raw(s); }
    Wire &raw(const QByteArray &s)
    {
        b.append(s);
        return *this;
    }
    // Writes the seven bytes that place a cell (1 + 4 + 2). The value must follow in the same
    // chain, in the form its type asks for.
    Wire &cell(quint8 type, quint32 row, quint16 col) { return u8(type).u32(row).u16(col); }
    // Takes the item count from the caller instead of counting, so that a test can make it
    // disagree with what was written.
    Wire &end(quint32 items) { return u8(xlswire::EndTag).u32(items).raw("END"); }
};

// Copies the bits unchanged, and le() then orders them by value, so the bytes come out the same
// whatever the byte order of the machine.
quint64 doubleBits(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The empty name in the middle shows that a length of zero is a valid name and does not end the
// list.
QByteArray namesAnswer()
{
    return Wire().u8('N').u32(3).text("Лист1").text("").text("Итоги 2026").end(3).b;
}

// A 3 × 300 sheet with a cell of every kind the helper passes on.
QByteArray sheetAnswer()
{
    // The cells run row by row with rising columns, as the decoder demands. Columns 299 and 256
    // need both bytes of the column number, and -42 travels as 0xFFFFFFD6.
    return Wire()
        .u8('S').u32(3).u16(300)
        .cell(xlswire::CellInt, 0, 0).u32(quint32(-42))
        .cell(xlswire::CellDouble, 0, 299).le(doubleBits(-1.5e-7), 8)
        .cell(xlswire::CellText, 1, 0).text("Аспирин")
        .cell(xlswire::CellSstText, 1, 1).text("")
        .cell(xlswire::CellDate, 2, 0).text("2026-12-16")
        .cell(xlswire::CellDateTime, 2, 1).text("2026-12-16 13:45:06")
        .cell(xlswire::CellTime, 2, 256).text("23:59:59")
        .end(7)
        .b;
}

} // namespace

TEST(grids_XlsHelperAnswer, WellFormedAnswersGiveWhatTheHelperWrote)
{
    const auto names = sheetread::decodeXlsNames(namesAnswer());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, QStringList({"Лист1", "", "Итоги 2026"}));
    // No names is still an answer: the result holds an empty list, which differs from the empty
    // result of a refusal.
    const auto none = sheetread::decodeXlsNames(Wire().u8('N').u32(0).end(0).b);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());

    const auto sheet = sheetread::decodeXlsSheet(sheetAnswer());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->Readable);
    EXPECT_EQ(sheet->Rows, 3u);
    EXPECT_EQ(sheet->Cols, 300u);
    // Must stop the test on failure, because the checks below index up to c[6].
    ASSERT_EQ(sheet->Cells.size(), 7u);
    const auto &c = sheet->Cells;
    EXPECT_EQ(c[0].Type, xlswire::CellInt);
    EXPECT_EQ(c[0].Int, -42);
    EXPECT_EQ(c[1].Col, 299u);
    // Exact comparison is right here, since the bits are carried over without any conversion to
    // text.
    EXPECT_EQ(c[1].Double, -1.5e-7);
    EXPECT_EQ(c[2].Text, QString("Аспирин"));
    EXPECT_EQ(c[3].Type, xlswire::CellSstText);
    EXPECT_TRUE(c[3].Text.isEmpty());
    EXPECT_EQ(c[5].Text, QString("2026-12-16 13:45:06"));
    EXPECT_EQ(c[6].Row, 2u);
    // 256 is 0x0100, so a column read from its low byte alone would come out as 0.
    EXPECT_EQ(c[6].Col, 256u);
    EXPECT_EQ(c[6].Text, QString("23:59:59"));

    // A sheet the library could not select, and one past the row limit, which comes without cells.
    const auto unreadable = sheetread::decodeXlsSheet(Wire().u8('P').end(0).b);
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->Readable);
    // The largest 32-bit row count must come through as it is, not as -1, and needs no cells to
    // back it.
    const auto huge = sheetread::decodeXlsSheet(Wire().u8('S').u32(0xFFFFFFFF).u16(0).end(0).b);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->Rows, 0xFFFFFFFFu);
    EXPECT_TRUE(huge->Cells.empty());
}

// Every answer cut short is refused. Each cut is a view into the whole answer, so a decoder that
// read past the bytes it was given would find the rest there and accept it.
TEST(grids_XlsHelperAnswer, EveryAnswerCutShortIsRefused)
{
    for (const QByteArray &whole : {namesAnswer(), sheetAnswer(), Wire().u8('P').end(0).b}) {
        // The first byte picks the decoder: 'N' for names, while 'S' and 'P' both go to the sheet
        // decoder.
        const bool names = whole.startsWith('N');
        // Starts at the empty answer and stops one byte short of the whole one, the smallest
        // possible loss.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(QString("%1 bytes of %2").arg(n).arg(whole.size()).toStdString());
            const QByteArrayView cut = QByteArrayView(whole).first(n);
            // The two decoders return different types, so both branches are turned into bool for
            // the conditional to compile.
            EXPECT_FALSE(names ? bool(sheetread::decodeXlsNames(cut)) : bool(sheetread::decodeXlsSheet(cut)));
        }
    }
}

TEST(grids_XlsHelperAnswer, MalformedAndOversizedAnswersAreRefused)
{
    // Four FF bytes used as a text length. A check that added this to a position in 32 bits would
    // wrap: 5 + 0xFFFFFFFF gives 4, which looks as if it fits.
    const QByteArray maxLength = Wire().u32(0xFFFFFFFF).b;
    // Apart from the named fault a row is kept as consistent as it can be, so that the refusal
    // comes from that fault. Where four names are claimed and two written, the end also says 4.
    // Sizes are tested at the first bad value: with 2 rows, row 2 is refused.
    struct Case
    {
        const char *what;
        bool names;
        QByteArray answer;
    } cases[] = {
        {"names: a sheet's answer", true, sheetAnswer()},
        {"names: more names claimed than written", true, Wire().u8('N').u32(4).text("a").text("b").end(4).b},
        {"names: a count of 2^32 - 1", true, Wire().u8('N').u32(0xFFFFFFFF).text("a").end(0xFFFFFFFF).b},
        {"names: a name longer than the answer", true, Wire().u8('N').u32(1).raw(maxLength).raw("ab").end(1).b},
        {"names: the end counts other names", true, Wire().u8('N').u32(1).text("a").end(2).b},
        {"names: another end mark", true, Wire().u8('N').u32(1).text("a").u8(0).u32(1).raw("ENX").b},
        {"names: the end's tag missing", true, Wire().u8('N').u32(1).text("a").u32(1).raw("END").b},
        {"names: bytes after the end", true, namesAnswer() + "x"},
        {"names: two answers", true, namesAnswer() + namesAnswer()},
        {"sheet: a names answer", false, namesAnswer()},
        {"sheet: an unknown kind", false, Wire().u8('X').end(0).b},
        {"sheet: unreadable, then cells", false, Wire().u8('P').cell(xlswire::CellInt, 0, 0).u32(1).end(1).b},
        {"sheet: a row past the size", false, Wire().u8('S').u32(2).u16(2).cell(xlswire::CellInt, 2, 0).u32(1).end(1).b},
        {"sheet: a column past the size", false, Wire().u8('S').u32(2).u16(2).cell(xlswire::CellInt, 0, 2).u32(1).end(1).b},
        {"sheet: a cell in a sheet of no columns", false, Wire().u8('S').u32(5).u16(0).cell(xlswire::CellInt, 0, 0).u32(1).end(1).b},
        {"sheet: cells out of order", false,
         Wire().u8('S').u32(2).u16(2).cell(xlswire::CellInt, 1, 0).u32(1).cell(xlswire::CellInt, 0, 1).u32(1).end(2).b},
        {"sheet: a cell twice", false,
         Wire().u8('S').u32(2).u16(2).cell(xlswire::CellInt, 1, 1).u32(1).cell(xlswire::CellInt, 1, 1).u32(2).end(2).b},
        {"sheet: an empty cell's type", false, Wire().u8('S').u32(1).u16(1).cell(101, 0, 0).end(1).b},
        {"sheet: an unknown type", false, Wire().u8('S').u32(1).u16(1).cell(0x55, 0, 0).u32(1).end(1).b},
        {"sheet: a text longer than the answer", false,
         Wire().u8('S').u32(1).u16(1).cell(xlswire::CellText, 0, 0).raw(maxLength).raw("abc").end(1).b},
        {"sheet: a date longer than the answer", false,
         Wire().u8('S').u32(1).u16(1).cell(xlswire::CellDate, 0, 0).u32(100).raw("2026-12-16").end(1).b},
        {"sheet: the end counts fewer cells", false, Wire().u8('S').u32(1).u16(1).cell(xlswire::CellInt, 0, 0).u32(1).end(0).b},
        {"sheet: the end counts more cells", false, Wire().u8('S').u32(1).u16(1).cell(xlswire::CellInt, 0, 0).u32(1).end(2).b},
        {"sheet: another end mark", false, Wire().u8('S').u32(1).u16(1).u8(0).u32(0).raw("EN").b},
        {"sheet: bytes after the end", false, sheetAnswer() + QByteArray(1, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is needed because some rows hand a decoder the other kind of answer, so the
        // first byte cannot choose here.
        if (c.names)
            EXPECT_FALSE(sheetread::decodeXlsNames(c.answer));
        else
            EXPECT_FALSE(sheetread::decodeXlsSheet(c.answer));
    }
}
