/*
 * Checks a workbook writer by what it leaves on disk. A test fills a book, saves it to a temporary
 * folder, unpacks the zip with libarchive and compares the XML of the sheet and style parts with
 * exact text. sheetOf does the save and picks the sheet part, and cellsOf cuts that part into
 * cells keyed by reference. The writer's calls take zero-based rows and columns while the XML
 * counts from one, so row 0, column 0 is A1. A write returns null when accepted and a message when
 * refused; Save throws on failure.
 */
#include "Exceptions.h"
#include "XlsxBookWriter.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <random>

namespace {

// Every part of a zip file, read through libarchive (which checks each part's CRC); a part that
// cannot be read fails the test.
QHash<QString, QByteArray> zipParts(const QString &file)
{
    QHash<QString, QByteArray> parts;
    archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    const QByteArray name = QFile::encodeName(file);
    EXPECT_EQ(archive_read_open_filename(a, name.constData(), 65536), ARCHIVE_OK);
    archive_entry *e = nullptr;
    // The loop stops at the end of the archive and also at a header status other than ARCHIVE_OK,
    // so an entry with a bad header shows up as a part absent from the hash.
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        QByteArray data;
        char buf[65536];
        la_ssize_t n;
        // archive_read_data returns 0 at the end of the entry and a negative code on error. The
        // loop leaves on both, and the check of n after it tells them apart.
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, int(n));
        EXPECT_EQ(n, 0) << archive_entry_pathname(e) << ": " << archive_error_string(a);
        EXPECT_EQ(archive_entry_size(e), data.size()) << archive_entry_pathname(e);
        parts.insert(QString::fromUtf8(archive_entry_pathname(e)), data);
    }
    archive_read_free(a);
    return parts;
}

// Saves under the fixed name b.xlsx, so a test can open the same package again for another part.
// If the package has no first sheet the result is empty.
QByteArray sheetOf(XlsxBookWriter &book, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("b.xlsx"));
    book.Save(file);
    return zipParts(file).value(QStringLiteral("xl/worksheets/sheet1.xml"));
}

// The cells of a sheet part: "A2" → the cell's element.
QHash<QString, QString> cellsOf(const QByteArray &sheet)
{
    QHash<QString, QString> cells;
    // The first branch takes a cell closed in its own tag and stays inside that tag; without it a
    // blank cell would swallow the next one. The second runs lazily to the nearest closing tag.
    // The dot has to match line breaks, because a text such as "a\nb" puts one inside its cell.
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"(?:[^>]*/>|.*?</c>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QString xml = QString::fromUtf8(sheet);
    for (auto it = cell.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        cells.insert(m.captured(1), m.captured(0));
    }
    return cells;
}

} // namespace

// Texts: escaping, kept white space, control characters, the cut at NUL, characters beyond the
// basic plane, and blank cells.
TEST(data_XlsxBookWriter, TextsAsTheSheetHoldsThem)
{
    // style is a choice, not a style number: 0 is the default, 1 the bold style and 2 the text
    // format. cell is the whole element expected at A1, empty if no cell is to be written.
    struct Case { QString text; int style; const char *cell; };
    const QChar nul(0);
    // Outer white space decides xml:space: "x\n" ends in a line break and gets it, while "cr\r"
    // ends in the escape _x000D_ and does not. A text that is empty, or empty after the cut at
    // NUL, leaves a bare styled cell with style 2 and nothing with style 0.
    const Case cases[] = {
        {QStringLiteral("Аспирин «УПСА»"), 1, "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Аспирин «УПСА»</t></is></c>"},
        {QStringLiteral("a<b>&\"'c"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>a&lt;b&gt;&amp;\"'c</t></is></c>"},
        {QStringLiteral(" lead"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> lead</t></is></c>"},
        {QStringLiteral("trail "), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">trail </t></is></c>"},
        {QStringLiteral("a\nb\tc"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>a\nb\tc</t></is></c>"},
        {QStringLiteral("x\n"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x\n</t></is></c>"},
        {QStringLiteral("cr\r"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>cr_x000D_</t></is></c>"},
        {QStringLiteral("\x1b\x01"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>_x001B__x0001_</t></is></c>"},
        // a literal escape keeps its underscore escaped, so readers give it back as written
        {QStringLiteral("_x0041_"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>"},
        {QStringLiteral("_x00_ _x004G"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>_x00_ _x004G</t></is></c>"},
        // characters XML cannot hold at all
        {QStringLiteral("x") + QChar(0xFFFF) + QChar(0xFFFE), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>x_xFFFF__xFFFE_</t></is></c>"},
        {QStringLiteral("x") + nul + QStringLiteral("after"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>"},
        {QString(QChar(0xD83D)) + QChar(0xDE00), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>\xF0\x9F\x98\x80</t></is></c>"},
        {QString(QChar(0xD800)) + QStringLiteral("<"), 0, "<c r=\"A1\" t=\"inlineStr\"><is><t>_xD800_&lt;</t></is></c>"},
        {QString(), 2, "<c r=\"A1\" s=\"1\"/>"},
        {QString(nul) + QStringLiteral("x"), 2, "<c r=\"A1\" s=\"1\"/>"},
        {QString(), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTemporaryDir dir;
        XlsxBookWriter book;
        const int bold = book.AddStyle(true, QString());
        const int text = book.AddStyle(false, QStringLiteral("@"));
        // Both styles are registered, but a case uses at most one, and used styles are numbered
        // from 1 in order of first use. So text, though added second, also appears as s="1".
        EXPECT_EQ(book.WriteText(0, 0, c.text, c.style == 1 ? bold : c.style == 2 ? text : 0), nullptr);
        const QString cell = cellsOf(sheetOf(book, dir)).value(QStringLiteral("A1"));
        EXPECT_EQ(cell, QString::fromUtf8(c.cell));
    }
}

// Numbers are the C library's "%.16G" text of the value, whatever the process's locale.
TEST(data_XlsxBookWriter, NumbersAsPrintfWritesThem)
{
    // Several values sit where %G changes form: 1e15 prints as 1000000000000000, 1e16 as 1E+16 and
    // 1e-7 as 1E-07. Sixteen digits turn 0.1 + 0.2 into 0.3. Negative zero keeps its sign and the
    // infinities print as INF and -INF.
    std::vector<double> values = {0, -0.0, 1, -1, 5, 123.45, 0.1 + 0.2, 1.0 / 3, 1e-7, 1e15, 1e15 - 1, 1e16, 1e20,
                                  12345678901234567.0, 9007199254740993.0, -2.5e-300, 1e300, 45000.75,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min(), 999999999999999.9};
    std::mt19937_64 random(7);
    for (int i = 0; i < 300; ++i) {
        double d;
        const quint64 bits = random();
        // Random bits read as a double reach across the whole exponent range; patterns that are
        // NaN or infinite are dropped below.
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        // The shift varies the size: with i = 0 all 64 bits stay and the value can be negative,
        // with i = 59 five bits stay, giving 0 to 31. Each third value is divided by 10000 to get
        // decimals.
        values.push_back(double(qint64(random() >> (i % 60))) / (i % 3 ? 1 : 10000));
    }
    QTemporaryDir dir;
    XlsxBookWriter book;
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(book.WriteNumber(int(i), 1, values[i], 0), nullptr);
    const QHash<QString, QString> cells = cellsOf(sheetOf(book, dir));
    // The book is already saved at this point, so it was written under the process's locale; only
    // the reference text needs the C locale. The name is copied to a string because the next
    // setlocale call may overwrite what the pointer refers to.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    for (size_t i = 0; i < values.size(); ++i) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.16G", values[i]);
        const QString ref = QStringLiteral("B%1").arg(i + 1);
        EXPECT_EQ(cells.value(ref), QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, QString::fromLatin1(printed)));
    }
    std::setlocale(LC_NUMERIC, old.c_str());
}

// What the format cannot hold is refused and leaves nothing in the sheet; the length counts
// characters, not bytes.
TEST(data_XlsxBookWriter, RefusesTextsAndCellsPastTheLimits)
{
    const char *tooLong = "String exceeds Excel's limit of 32,767 characters.";
    const char *outside = "Worksheet row or column index out of range.";
    QTemporaryDir dir;
    XlsxBookWriter book;
    EXPECT_EQ(book.WriteText(0, 0, QString(32767, QLatin1Char('a')), 0), nullptr);
    // The letter 0x416 takes two bytes in UTF-8, so this text is 65534 bytes long and still
    // accepted.
    EXPECT_EQ(book.WriteText(0, 1, QString(32767, QChar(0x416)), 0), nullptr);
    EXPECT_STREQ(book.WriteText(0, 2, QString(32768, QLatin1Char('a')), 0), tooLong);
    EXPECT_STREQ(book.WriteText(0, 16384, QStringLiteral("x"), 0), outside);
    EXPECT_STREQ(book.WriteNumber(0, -1, 1, 0), outside);
    EXPECT_EQ(book.WriteNumber(5, 0, 1, 0), nullptr);
    EXPECT_STREQ(book.WriteNumber(4, 0, 1, 0), outside); // rows come in order
    EXPECT_STREQ(book.WriteNumber(1048576, 0, 1, 0), outside);
    EXPECT_EQ(book.WriteNumber(1048575, 16383, 2, 0), nullptr);
    const QByteArray sheet = sheetOf(book, dir);
    const QHash<QString, QString> cells = cellsOf(sheet);
    // The accepted writes are A1, B1, A6 and XFD1048576; the refused ones add no cell.
    EXPECT_EQ(cells.keys().size(), 4);
    EXPECT_TRUE(cells.contains(QStringLiteral("XFD1048576")));
    EXPECT_TRUE(sheet.contains("<dimension ref=\"A1:XFD1048576\"/>"));
}

// The package: every part reads back with its CRC, the sheet is well-formed XML however many
// pieces its rows were packed in, and its head holds the dimension, the frozen row and the widths.
TEST(data_XlsxBookWriter, PackageAndSheetLayout)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    const int rows = 60000;
    {
        XlsxBookWriter book;
        // Added in the order bold, money, text, unused, date, but numbered in the sheet by first
        // use: bold 1, money 2, text 3, date 4. unused gets no number, and date gets one through
        // SetColumn alone.
        const int bold = book.AddStyle(true, QString());
        const int money = book.AddStyle(false, QStringLiteral("#0.00"));
        const int text = book.AddStyle(false, QStringLiteral("@"));
        const int unused = book.AddStyle(false, QStringLiteral("0"));
        const int date = book.AddStyle(false, QStringLiteral("dd/mm/\"yy\""));
        Q_UNUSED(unused);
        ASSERT_EQ(book.WriteText(0, 0, QStringLiteral("Код"), bold), nullptr);
        ASSERT_EQ(book.WriteText(0, 1, QStringLiteral("Цена"), bold), nullptr);
        for (int r = 1; r < rows; ++r) {
            // Column B is written before column A, so the cells of one row need not come in column
            // order. The last r is 59999, which puts 599.99 in B60000.
            ASSERT_EQ(book.WriteNumber(r, 1, r / 100.0, money), nullptr); // money used first
            ASSERT_EQ(book.WriteText(r, 0, QStringLiteral("%1 Аспирин").arg(r, 8, 10, QLatin1Char('0')), text), nullptr);
        }
        book.FreezeFirstRow();
        // widths in characters: below one, the default, ordinary, and past the format's 255
        book.SetColumn(0, 4.4, text);
        book.SetColumn(1, 1, money);
        book.SetColumn(2, 0.5, 0);
        book.SetColumn(3, 8.43, date);
        book.SetColumn(4, 256, 0);
        book.SetColumn(5, 36044.7, 0);
        book.Save(file);
    }
    const QHash<QString, QByteArray> parts = zipParts(file);
    EXPECT_EQ(QStringList(parts.keys()).size(), 8);
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        QXmlStreamReader x(it.value());
        // atEnd() also turns true at an error, so the loop ends on broken XML and hasError() tells
        // the two apart.
        while (!x.atEnd())
            x.readNext();
        EXPECT_FALSE(x.hasError()) << it.key().toStdString() << ": " << x.errorString().toStdString();
    }
    const QByteArray sheet = parts.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_GT(sheet.size(), 4 * 1024 * 1024); // the rows went through several packed pieces
    EXPECT_EQ(sheet.count("<row "), rows);
    EXPECT_TRUE(sheet.contains("<c r=\"A60000\" s=\"3\" t=\"inlineStr\"><is><t>00059999 Аспирин</t></is></c>"));
    EXPECT_TRUE(sheet.contains("<c r=\"B60000\" s=\"2\"><v>599.99</v></c>"));
    const int head = sheet.indexOf("<sheetData>");
    // The dimension and the columns stand before the rows, though they were settled after them.
    // The expected widths fit seven pixels a character plus five, cut to 1/256: 4.4 gives 31 + 5 =
    // 36, and 36 / 7 = 5.1428 is stored as 5.140625. Widths 256 and 36044.7 both end as 255, and
    // the default 8.43 has no customWidth.
    EXPECT_EQ(sheet.left(head),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<dimension ref=\"A1:B60000\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
              "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
              "<selection pane=\"bottomLeft\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
              "<cols><col min=\"1\" max=\"1\" width=\"5.140625\" style=\"3\" customWidth=\"1\"/>"
              "<col min=\"2\" max=\"2\" width=\"1.7109375\" style=\"2\" customWidth=\"1\"/>"
              "<col min=\"3\" max=\"3\" width=\"0.85546875\" customWidth=\"1\"/>"
              "<col min=\"4\" max=\"4\" width=\"9.140625\" style=\"4\"/>"
              "<col min=\"5\" max=\"5\" width=\"255.7109375\" customWidth=\"1\"/>"
              "<col min=\"6\" max=\"6\" width=\"255.7109375\" customWidth=\"1\"/></cols>");
    EXPECT_TRUE(sheet.endsWith("</row></sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                               "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>"));
    // styles numbered by first use; the style never used is left out
    const QByteArray styles = parts.value(QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"#0.00\"/>"
                                "<numFmt numFmtId=\"165\" formatCode=\"@\"/>"
                                "<numFmt numFmtId=\"166\" formatCode=\"dd/mm/&quot;yy&quot;\"/></numFmts>"))
        << styles.constData();
    EXPECT_TRUE(styles.contains("<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
                                "xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                                "applyFont=\"1\"/><xf numFmtId=\"164\" fontId=\"0\""))
        << styles.constData();
    EXPECT_TRUE(styles.contains("<font><b/>"));
}

// A sheet without cells, and one with a single cell.
TEST(data_XlsxBookWriter, SmallSheets)
{
    QTemporaryDir dir;
    {
        XlsxBookWriter book;
        const QByteArray sheet = sheetOf(book, dir);
        EXPECT_TRUE(sheet.contains("<dimension ref=\"A1\"/>"));
        EXPECT_TRUE(sheet.contains("<sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"));
        EXPECT_TRUE(sheet.contains("<sheetData/><pageMargins"));
        EXPECT_FALSE(sheet.contains("<cols>"));
    }
    {
        XlsxBookWriter book;
        // Row 2, column 3 is D3. The dimension is that one cell, not a range from A1.
        book.WriteNumber(2, 3, 7, 0);
        const QByteArray sheet = sheetOf(book, dir);
        EXPECT_TRUE(sheet.contains("<dimension ref=\"D3\"/>"));
        EXPECT_TRUE(sheet.contains("<sheetData><row r=\"3\"><c r=\"D3\"><v>7</v></c></row></sheetData>"));
        EXPECT_FALSE(zipParts(dir.filePath(QStringLiteral("b.xlsx"))).value(QStringLiteral("xl/styles.xml")).contains("<b/>"));
    }
    // a folder that does not exist
    XlsxBookWriter book;
    EXPECT_TRUE(ThrowsWithText([&] { book.Save(dir.filePath(QStringLiteral("no/such/b.xlsx"))); }, QStringLiteral("No such file or directory")));
}
