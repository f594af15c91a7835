/*
 * Builds a small report in memory and checks that saving and loading it keeps what the items hold,
 * and that broken bytes are refused with an exception. The round trip and the refusal test both
 * start from the same sample report, one through a file and the other through a byte array that it
 * then spoils. The last test loads a stored file instead, so a mistake made alike in writing and
 * reading, which a round trip cannot notice, still shows up there.
 */
#include "PreparedReportFile.h"

#include "Exceptions.h"
#include "TestDirs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Each page gets the same five items in a fixed order: text, line, rectangle, image, bars. The
// round trip test reads them by index 0 to 4, so a new item belongs at the end.
PreparedReport sample()
{
    PreparedReport rep;
    rep.Title = QStringLiteral("Ценники");
    for (int p = 0; p < 3; ++p) {
        PreparedPage page;
        page.widthPt = 595;
        page.heightPt = 842;
        page.widthMM = 210;
        page.heightMM = 297;
        PreparedItem t;
        // The number differs per page, so pages that come back swapped fail the text comparison.
        t.text = QStringLiteral("Страница %1 — текст").arg(p + 1);
        t.rect = QRectF(10, 20, 100, 12);
        t.font = QFont(QStringLiteral("DejaVu Sans"));
        // A fractional size shows whether the font size is kept as a real number; a whole-number
        // field would lose the half point.
        t.font.setPointSizeF(9.5);
        t.font.setBold(true);
        t.baseline = 29;
        page.items.push_back(t);
        PreparedItem line;
        line.kind = PreparedItem::Line;
        // Two points at the same height give a rectangle 100 wide and 0 high, which Qt counts as
        // empty, yet the line must still be stored.
        line.rect = QRectF(QPointF(0, 0), QPointF(100, 0));
        line.penStyle = Qt::DashLine;
        page.items.push_back(line);
        PreparedItem bar;
        bar.kind = PreparedItem::Rect;
        bar.rect = QRectF(5, 5, 1.5, 30);
        bar.fill = Qt::black;
        bar.penStyle = Qt::NoPen;
        page.items.push_back(bar);
        PreparedItem img;
        img.kind = PreparedItem::Image;
        img.image = QImage(8, 4, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before one is compared.
        img.image.fill(Qt::green);
        img.rect = QRectF(50, 50, 8, 4);
        page.items.push_back(img);
        PreparedItem bars;
        bars.kind = PreparedItem::Bars;
        bars.fill = Qt::black;
        bars.rect = QRectF(60, 60, 4, 20);
        bars.bars = {QRectF(60, 60, 1, 20), QRectF(63, 60, 1, 20)};
        page.items.push_back(bars);
        rep.Pages.push_back(page);
    }
    return rep;
}

} // namespace

TEST(printing, PreparedReportFileRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.qrp"));
    const PreparedReport rep = sample();
    SavePreparedReportFile(rep, file);
    const PreparedReport back = LoadPreparedReportFile(file);
    EXPECT_EQ(back.Title, rep.Title);
    ASSERT_EQ(back.Pages.size(), rep.Pages.size());
    for (size_t p = 0; p < rep.Pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(back.PageText(int(p)), rep.PageText(int(p)));
        // The fixed indexes below need equal item counts, hence an assertion that stops the test.
        ASSERT_EQ(back.Pages[p].items.size(), rep.Pages[p].items.size());
        const PreparedItem &t = back.Pages[p].items[0];
        EXPECT_TRUE(t.font.bold());
        EXPECT_DOUBLE_EQ(t.font.pointSizeF(), 9.5);
        EXPECT_EQ(back.Pages[p].items[1].penStyle, Qt::DashLine);
        EXPECT_EQ(back.Pages[p].items[2].fill, QColor(Qt::black));
        // The line never had a fill, and "no colour" must not come back as black or another valid
        // colour.
        EXPECT_FALSE(back.Pages[p].items[1].fill.isValid());
        EXPECT_EQ(back.Pages[p].items[3].image.pixel(1, 1), QColor(Qt::green).rgba());
        EXPECT_EQ(back.Pages[p].items[4].bars, rep.Pages[p].items[4].bars);
    }
}

TEST(printing, PreparedReportFileRefusesForeignAndDamagedFiles)
{
    const QByteArray good = SavePreparedReportBytes(sample());
    // Overwrites bytes in a copy of the good file. As many bytes go out as come in, so the length
    // stays the same and only the content is wrong.
    auto patched = [&](int at, const QByteArray &with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    QByteArray hugeLength(4, '\0');
    qToLittleEndian<quint32>(0x7FFFFFFF, hugeLength.data());
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The explicit length 2 keeps the zero byte in the version patch. The length patch covers
    // bytes 8 to 11, so the first 12 bytes end just after it and leave no body.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"another format", QByteArray("%PDF-1.4 ...")},
        {"truncated", good.left(good.size() / 2)},
        {"other version", patched(6, QByteArray("\x02\x00", 2))},
        {"huge unpacked length", patched(8, hugeLength)},
        {"damaged body", patched(good.size() - 8, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"header only", good.left(12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Returning normally is the failure here. It is recorded without stopping, so the
            // remaining cases still run.
            LoadPreparedReportBytes(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Файл не является сохраненным отчетом программы"));
        }
    }
}

// A file made by hand from the format's description (the fuzzing seed) reads as written.
TEST(printing, PreparedReportFileReadsTheDescribedFormat)
{
    const PreparedReport rep = LoadPreparedReportFile(vex::test::SourceDir(u"/tests/fuzz/corpus/fuzz_prepared/two_pages.qrp"));
    EXPECT_EQ(rep.Title, QStringLiteral("Ценники"));
    ASSERT_EQ(rep.Pages.size(), 2u);
    EXPECT_EQ(rep.PageText(1), QStringLiteral("Страница 2"));
    // This file has four items on its first page, not the five of the sample, so the bars are at
    // index 3.
    ASSERT_EQ(rep.Pages[0].items.size(), 4u);
    EXPECT_EQ(rep.Pages[0].items[3].kind, PreparedItem::Bars);
    ASSERT_EQ(rep.Pages[0].items[3].bars.size(), 2u);
    EXPECT_EQ(rep.Pages[0].items[3].bars[1], QRectF(43, 40, 1, 20));
    EXPECT_EQ(rep.Pages[0].items[2].kind, PreparedItem::Rect);
    EXPECT_EQ(rep.Pages[0].items[2].fill, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(rep.Pages[0].items[0].font.pointSizeF(), 9.5);
}
