// Every band kind and printable of a layout, prepared by the band engine, drawn into a PDF and
// read back with pdftotext, or painted into an image and read back by zbarimg.
#include "BandEngine.h"
#include "BarcodePainter.h"
#include "BarcodeReadBack.h"
#include "QRModel.h"
#include "ReportPainter.h"
#include "PreviewUnit.h"

#include "FormatSettings.h"
#include "MemDataSet.h"

#include <QApplication>
#include <QBuffer>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives the text of a PDF as pdftotext lays it out, keeping side-by-side columns on one line. The
// final "-" sends the text to standard output. When the tool is missing or fails, the result is an
// empty string, so the callers' comparisons fail rather than this helper.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of the text in reading order, without blanks.
QStringList words(const QString &text) { return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts); }

// Builds a layout in R from small helpers, fills Data and Sub as needed, and passes them through
// the engine. A test adds its components first, then calls prepare(), and looks at the prepared
// items directly or draws them with pdf().
class printing_BandKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Numbers and dates turned into text then do not depend on the locale of the machine.
        SetProcessFormatSettings(RussianFormatSettings());
        ASSERT_TRUE(Dir.isValid());
    }

    // The width is fixed at 700, while the height decides how many bands fit on a page.
    TQRBand *band(const QString &name, int type, int height = 24)
    {
        auto *b = R.Add<TQRBand>(name);
        b->BandType = type;
        b->Height = height;
        b->Width = 700;
        return b;
    }
    TQRLabel *label(TQRComponent *on, const QString &name, const QString &caption, int left = 0)
    {
        auto *l = R.Add<TQRLabel>(name, on);
        l->Caption = caption;
        l->Left = left;
        l->Width = 200;
        l->Height = 20;
        return l;
    }
    // The field is looked up by name when the report is prepared, so the component may be made
    // before or after the data set is filled.
    TQRDBText *field(TQRComponent *on, const QString &name, const QString &fieldName, int left = 0)
    {
        auto *d = R.Add<TQRDBText>(name, on);
        d->Field = fieldName;
        d->Left = left;
        d->Width = 200;
        d->Height = 20;
        return d;
    }
    // Derives each field's type from its name: PIC gives a blob, ID an integer, and other names a
    // string of 100 characters. So "IDGROUP" is an integer and "LOT" a string. Each row needs at
    // least as many values as there are names, because the values are indexed without a check.
    static void rows(MemDataSet &ds, const QStringList &names, const std::vector<std::vector<Variant>> &values)
    {
        for (const QString &n : names)
            ds.GetFieldDefs().Add(n, n.startsWith(QLatin1String("PIC")) ? ftBlob : n.startsWith(QLatin1String("ID")) ? ftInteger : ftString,
                                  n.startsWith(QLatin1String("PIC")) || n.startsWith(QLatin1String("ID")) ? 0 : 100);
        ds.CreateDataSet();
        for (const auto &row : values) {
            ds.Append();
            for (int i = 0; i < names.size(); ++i)
                ds.FieldByName(names[i])->SetValue(row[size_t(i)]);
            ds.Post();
        }
        // Appending leaves the cursor on the last row; the data set is handed over standing on its
        // first.
        ds.First();
    }
    // A data set that was never filled is inactive and goes in as null, so a test without detail
    // rows simply leaves Sub alone.
    PreparedReport prepare(int runs = 1)
    {
        BandEngineInput in;
        in.Report = &R;
        in.Data = Data.Active() ? &Data : nullptr;
        in.SubData = Sub.Active() ? &Sub : nullptr;
        in.StreamRuns = runs;
        return PrepareReport(in);
    }
    QString pdf(const PreparedReport &rep)
    {
        // The running number gives each PDF its own name, so a second one in the same test does
        // not overwrite the first.
        const QString file = Dir.filePath(QStringLiteral("r%1.pdf").arg(++N));
        WriteReportPdf(rep, file);
        return file;
    }

    QTemporaryDir Dir;
    TQuickRep R;
    MemDataSet Data, Sub;
    int N = 0;
};

} // namespace

TEST_F(printing_BandKinds, GroupsSubDetailAndChildBandsPrintInOrder)
{
    // Two records share group 1 and one is in group 2, so the group must change exactly once, and
    // the two footers must show different counts.
    rows(Data, {QStringLiteral("IDGROUP"), QStringLiteral("NAME")},
         {{Variant(1), Variant(QStringLiteral("a1"))}, {Variant(1), Variant(QStringLiteral("a2"))}, {Variant(2), Variant(QStringLiteral("b1"))}});
    // Nothing links these rows to the master, so both lots print under each of the three detail
    // records.
    rows(Sub, {QStringLiteral("LOT")}, {{Variant(QStringLiteral("s1"))}, {Variant(QStringLiteral("s2"))}});
    auto *g = R.Add<TQRGroup>(QStringLiteral("Group1"));
    g->Expression = QStringLiteral("IDGROUP");
    g->Height = 24;
    label(g, QStringLiteral("GH"), QStringLiteral("Группа"));
    auto *gid = R.Add<TQRExpr>(QStringLiteral("GHX"), g);
    gid->Expression = QStringLiteral("IDGROUP");
    gid->Left = 300;
    gid->Width = 100;
    gid->Height = 20;
    TQRBand *detail = band(QStringLiteral("Detail"), rbDetail);
    field(detail, QStringLiteral("DName"), QStringLiteral("NAME"));
    TQRBand *child = band(QStringLiteral("Child"), rbChild);
    label(child, QStringLiteral("CL"), QStringLiteral("дочерняя"));
    TQRBand *sub = band(QStringLiteral("Sub"), rbSubDetail);
    field(sub, QStringLiteral("SLot"), QStringLiteral("LOT"), 40);
    TQRBand *footer = band(QStringLiteral("Footer"), rbGroupFooter);
    label(footer, QStringLiteral("FL"), QStringLiteral("Итого"));
    auto *cnt = R.Add<TQRExpr>(QStringLiteral("FX"), footer);
    cnt->Expression = QStringLiteral("COUNT");
    // Starts the count afresh after each footer, which therefore shows 2 and then 1. Without it
    // the second footer would carry on from the first group's count.
    cnt->ResetAfterPrint = true;
    cnt->Left = 300;
    cnt->Width = 100;
    cnt->Height = 20;

    const QStringList got = words(pdfText(pdf(prepare())));
    // The child band follows its detail at once, before the sub-detail rows, and the footer closes
    // the group. Inside a band the words read from left to right, so the caption at 0 precedes the
    // expression at 300.
    const QStringList want = {
        "Группа", "1", "a1", "дочерняя", "s1", "s2", "a2", "дочерняя", "s1", "s2", "Итого", "2",
        "Группа", "2", "b1", "дочерняя", "s1", "s2", "Итого", "1"};
    EXPECT_EQ(got, want);
}

TEST_F(printing_BandKinds, ColumnsOverlayAndPageFlow)
{
    std::vector<std::vector<Variant>> v;
    // Eighty rows are enough to spill over two columns onto a second page. The numbers are padded
    // to two digits, so looking for "R01" cannot hit a longer number by accident.
    for (int i = 1; i <= 80; ++i)
        v.push_back({Variant(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')))});
    rows(Data, {QStringLiteral("NAME")}, v);
    R.Columns = 2;
    R.ColumnSpace = 10;
    TQRBand *overlay = band(QStringLiteral("Over"), rbOverlay);
    label(overlay, QStringLiteral("OL"), QStringLiteral("ЧЕРНОВИК"), 500);
    TQRBand *detail = band(QStringLiteral("Detail"), rbDetail, 30);
    field(detail, QStringLiteral("DName"), QStringLiteral("NAME"));

    // Top to bottom: R02 under R01; the second column starts at the first column's top.
    PreparedReport rep = prepare();
    // Finds the first text item on the page that equals the text exactly, or gives null. The
    // pointer refers into rep, so it holds only until rep is assigned again.
    auto itemOf = [&](int page, const QString &text) -> const PreparedItem * {
        for (const PreparedItem &it : rep.Pages[size_t(page)].items)
            if (it.kind == PreparedItem::Text && it.text == text)
                return &it;
        return nullptr;
    };
    ASSERT_GE(rep.Pages.size(), 2u);
    const PreparedItem *r1 = itemOf(0, QStringLiteral("R01")), *r2 = itemOf(0, QStringLiteral("R02"));
    ASSERT_TRUE(r1 && r2);
    EXPECT_DOUBLE_EQ(r1->rect.left(), r2->rect.left());
    EXPECT_GT(r2->rect.top(), r1->rect.top());
    // Counts the data rows in the first column by their shared left edge; the leading R keeps the
    // overlay text out. If 30 rows fit, the second column must start with R31. The count is
    // measured, not fixed, so a change of page size or margins does not break the test.
    int perColumn = 0;
    for (const PreparedItem &it : rep.Pages[0].items)
        if (it.kind == PreparedItem::Text && it.rect.left() == r1->rect.left() && it.text.startsWith(QLatin1Char('R')))
            ++perColumn;
    const QString secondTop = QStringLiteral("R%1").arg(perColumn + 1, 2, 10, QLatin1Char('0'));
    const PreparedItem *c2 = itemOf(0, secondTop);
    ASSERT_TRUE(c2) << secondTop.toStdString();
    EXPECT_DOUBLE_EQ(c2->rect.top(), r1->rect.top());
    EXPECT_GT(c2->rect.left(), r1->rect.left() + 200);
    // The PDF's first line holds both column tops, and every page carries the overlay text.
    const QString text = pdfText(pdf(rep));
    // pdftotext ends each page with a form feed, so splitting leaves an empty last part, which has
    // to be dropped before pages are counted.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const QString firstLine = pages.first().trimmed().section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(firstLine.contains(QStringLiteral("R01")) && firstLine.contains(secondTop)) << firstLine.toStdString();
    int overlays = 0;
    // A page counts once however often the text stands on it, so the total can equal the page
    // count only if no page lacks the overlay.
    for (const QString &p : pages)
        overlays += p.contains(QStringLiteral("ЧЕРНОВИК")) ? 1 : 0;
    EXPECT_EQ(overlays, int(rep.Pages.size()));
    // The overlay lies under the other bands: first on the page.
    EXPECT_EQ(rep.Pages[1].items.front().text, QStringLiteral("ЧЕРНОВИК"));

    // Across the page with FORCENEWCOLUMN: R02 beside R01.
    detail->ForceNewColumn = true;
    // The assignment replaces the pages that r1 and r2 point into, so both are looked up again
    // before they are used.
    rep = prepare();
    r1 = itemOf(0, QStringLiteral("R01"));
    r2 = itemOf(0, QStringLiteral("R02"));
    ASSERT_TRUE(r1 && r2);
    EXPECT_DOUBLE_EQ(r1->rect.top(), r2->rect.top());
    EXPECT_GT(r2->rect.left(), r1->rect.left());
}

TEST_F(printing_BandKinds, RichTextAndDataPictures)
{
    // The unusual size of 20 by 10 serves as a mark: the prepared item must carry the picture in
    // its own size, not scaled to the component's 100 by 50.
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        // The buffer writes into png through a pointer; the block ends it before the bytes are
        // copied into the data set.
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        red.save(&b, "PNG");
    }
    rows(Data, {QStringLiteral("PIC")}, {{Variant(png)}, {Variant(QByteArray("not a picture"))}});
    TQRBand *detail = band(QStringLiteral("Detail"), rbDetail, 60);
    auto *rt = R.Add<TQRRichText>(QStringLiteral("RT"), detail);
    rt->Width = 400;
    rt->Height = 40;
    // The bytes E0 and E1 must come out as the Cyrillic letters "аб", as in code page 1251. The
    // code 1074 is "в", and the question mark after it is the substitute that a reader of Unicode
    // escapes drops. The \par puts the underlined x into a second paragraph.
    rt->Lines = QStringList{QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b \\'e0\\'e1} {\\i \\u1074?}\\par \\ul x\\ulnone}")};
    auto *pic = R.Add<TQRDBImage>(QStringLiteral("Pic"), detail);
    pic->Field = QStringLiteral("PIC");
    pic->Left = 500;
    pic->Width = 100;
    pic->Height = 50;

    const PreparedReport rep = prepare();
    ASSERT_EQ(rep.Pages.size(), 1u);
    int images = 0;
    // The rich text prints once for each of the two records, so each pointer ends on the last
    // match. The baseline checks below rely on the three coming from the same band.
    const PreparedItem *ab = nullptr, *v = nullptr, *x = nullptr;
    for (const PreparedItem &it : rep.Pages[0].items) {
        if (it.kind == PreparedItem::Image) {
            ++images;
            EXPECT_EQ(it.image.size(), QSize(20, 10));
        }
        if (it.kind == PreparedItem::Text && it.text.trimmed() == QStringLiteral("аб"))
            ab = &it;
        if (it.kind == PreparedItem::Text && it.text.trimmed() == QStringLiteral("в"))
            v = &it;
        if (it.kind == PreparedItem::Text && it.text.trimmed() == QStringLiteral("x"))
            x = &it;
    }
    EXPECT_EQ(images, 1); // the second row's bytes are no picture
    ASSERT_TRUE(ab && v && x);
    EXPECT_TRUE(ab->font.bold());
    EXPECT_FALSE(ab->font.italic());
    EXPECT_TRUE(v->font.italic());
    EXPECT_TRUE(x->font.underline());
    // Bold and italic runs of one line stand on a common baseline, while the x after the paragraph
    // break stands lower.
    EXPECT_DOUBLE_EQ(ab->baseline, v->baseline);
    EXPECT_GT(x->baseline, ab->baseline);
    const QString text = pdfText(pdf(rep));
    EXPECT_TRUE(text.contains(QStringLiteral("аб"))) << text.toStdString();

    // A text that is no RTF prints nothing.
    rt->Lines = QStringList{QStringLiteral("просто текст")};
    for (const PreparedItem &it : prepare().Pages[0].items)
        EXPECT_NE(it.kind, PreparedItem::Text);
}

TEST_F(printing_BandKinds, BarcodesScanFromThePage)
{
    // Scanning needs an external program; without it the test is reported as skipped, not as
    // passed or failed.
    if (!vex::test::ZbarAvailable())
        GTEST_SKIP() << "zbarimg is not installed";
    // The first code has twelve digits and leaves the thirteenth, the check digit, to the encoder.
    rows(Data, {QStringLiteral("CODE"), QStringLiteral("TYPE")},
         {{Variant(QStringLiteral("400638133393")), Variant(QStringLiteral("x"))},
          {Variant(QStringLiteral("ABC")), Variant(QStringLiteral("x"))}});
    TQRBand *detail = band(QStringLiteral("Detail"), rbDetail, 120);
    auto *bc = R.Add<TREBarcode>(QStringLiteral("Bar"), detail);
    // The value is an expression: here it names a field, and further down it is a number.
    bc->Value = QStringLiteral("CODE");
    bc->BarcodeType = bcEAN_13;
    bc->CheckFormat = false;
    bc->BarWidth = 15;
    bc->Left = 20;
    bc->Top = 10;
    bc->Width = 300;
    bc->Height = 100;

    const PreparedReport rep = prepare();
    ASSERT_EQ(rep.Pages.size(), 1u);
    // The second row's "ABC" is refused by EAN-13: that barcode is left out.
    int symbols = 0;
    for (const PreparedItem &it : rep.Pages[0].items)
        if (it.kind == PreparedItem::Bars) {
            ++symbols;
            // The three guard patterns have two bars each and the twelve digits drawn as bars have
            // two each: 6 + 24 = 30. The thirteenth digit is carried by the pattern choice and
            // adds none.
            EXPECT_EQ(it.bars.size(), 30u); // EAN-13: 30 bars
            EXPECT_EQ(it.fill, QColor(Qt::black));
        }
    EXPECT_EQ(symbols, 1);
    const QString file = Dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(RenderPageImage(rep.Pages[0], 300).save(file));
    // The check digit follows from the weights 1 and 3: the odd places add up to 20, the even ones
    // to 23 × 3 = 69, together 89, and 1 is missing to the next ten.
    EXPECT_EQ(vex::test::ZbarRead(file), QStringLiteral("4006381333931"));

    // A real 123.6 prints as 124 (Code 128).
    bc->Value = QStringLiteral("123.6");
    bc->BarcodeType = bcCode128;
    bc->Code128Subset = 1;
    // The data still has two records, so the page carries the same barcode twice. This is why only
    // the start of the scanner's output is compared.
    const PreparedReport rep2 = prepare();
    ASSERT_TRUE(RenderPageImage(rep2.Pages[0], 300).save(file));
    EXPECT_TRUE(vex::test::ZbarRead(file).startsWith(QStringLiteral("124")));
}

TEST(printing, BarcodeExpressionResults)
{
    struct Case
    {
        TQREvResult r;
        const char *text;
        bool failed;
    };
    // A default-constructed result prints as "1" and is no failure. An error gives "0" and sets
    // the flag, so only the flag tells it from a genuine zero. Strings keep their blanks.
    const Case cases[] = {
        {TQREvResult::Int(4006381), "4006381", false},
        {TQREvResult::Real(123.6), "124", false},
        {TQREvResult::Real(122.5), "122", false}, // to the even integer at a half
        {TQREvResult::Str(QStringLiteral(" 12 ")), " 12 ", false},
        {TQREvResult::Bool(true), "1", false},
        {TQREvResult(), "1", false},
        {TQREvResult::Error(QStringLiteral("ошибка")), "0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Reset for each case, so the flag of an earlier case cannot stand in for this one.
        bool failed = false;
        EXPECT_EQ(BarcodeResultText(c.r, &failed), QString::fromUtf8(c.text));
        EXPECT_EQ(failed, c.failed);
    }
}

// Grouped price tags with barcodes in three columns, in the preview with its thumbnails; the
// window's picture is kept for a person to look at (/tmp/printing_preview_price_tags.png).
TEST_F(printing_BandKinds, PriceTagsInThePreview)
{
    std::vector<std::vector<Variant>> v;
    // Integer division puts rows 0 to 14 in group 1, 15 to 29 in group 2 and 30 to 39 in group 3.
    // The codes run from 461000000000 to 461000308841, so each keeps the twelve digits that EAN-13
    // needs before its check digit.
    for (int i = 0; i < 40; ++i)
        v.push_back({Variant(i / 15 + 1), Variant(QStringLiteral("Товар %1").arg(i + 1)),
                     Variant(QStringLiteral("46%1").arg(1000000000 + i * 7919, 10, 10, QLatin1Char('0')))});
    rows(Data, {QStringLiteral("IDGROUP"), QStringLiteral("NAME"), QStringLiteral("CODE")}, v);
    R.Columns = 3;
    R.ColumnSpace = 4;
    auto *g = R.Add<TQRGroup>(QStringLiteral("Group1"));
    g->Expression = QStringLiteral("IDGROUP");
    g->Height = 26;
    auto *gx = R.Add<TQRExpr>(QStringLiteral("GX"), g);
    // STR turns the integer key into text so that it can be joined to the caption.
    gx->Expression = QStringLiteral("'Группа ' + STR(IDGROUP)");
    gx->Width = 200;
    gx->Height = 20;
    gx->Font.Bold = true;
    TQRBand *detail = band(QStringLiteral("Detail"), rbDetail, 130);
    // Lets the tags run across the three columns before they go down, as the test above shows for
    // two.
    detail->ForceNewColumn = true;
    auto *frame = R.Add<TQRShape>(QStringLiteral("Frame"), detail);
    // The frame leaves a gap of 5 in the band's height of 130. The barcode below ends at 215
    // across and 118 down, so it stays inside.
    frame->Width = 225;
    frame->Height = 125;
    field(detail, QStringLiteral("DName"), QStringLiteral("NAME"), 6)->Top = 4;
    auto *bc = R.Add<TREBarcode>(QStringLiteral("Bar"), detail);
    bc->Value = QStringLiteral("CODE");
    bc->BarcodeType = bcEAN_13;
    bc->CheckFormat = true;
    bc->BarWidth = 10;
    bc->Left = 10;
    bc->Top = 28;
    bc->Width = 205;
    bc->Height = 90;
    const PreparedReport rep = prepare();
    ASSERT_GE(rep.Pages.size(), 2u);

    TRepoEditPreview w(rep, nullptr, QString());
    w.resize(1100, 800);
    w.show();
    w.ZoomFit();
    // Works off the pending layout and paint events before the thumbnails are counted and the
    // window is grabbed.
    QApplication::processEvents();
    // One thumbnail is expected for each prepared page.
    EXPECT_EQ(w.ThumbGrid()->count(), int(rep.Pages.size()));
    EXPECT_TRUE(w.grab().save(QStringLiteral("/tmp/printing_preview_price_tags.png")));
    // The first tag's barcode reads from the page.
    if (vex::test::ZbarAvailable()) {
        // Only this last part needs zbarimg, so without it the preview checks above still count.
        const QString file = Dir.filePath(QStringLiteral("tags.png"));
        ASSERT_TRUE(RenderPageImage(rep.Pages[0], 300).save(file));
        // Row 0 has the code 461000000000; its check digit is 7, since 5 + 6 × 3 = 23. The scanner
        // may report the tags in whatever order, so the code is searched for in the list of lines.
        const QString first = QStringLiteral("461000000000");
        const QStringList read = vex::test::ZbarRead(file).split(QLatin1Char('\n'));
        EXPECT_TRUE(read.contains(first + BarcodeCheckChar(bcEAN_13, first))) << read.join(QLatin1Char(' ')).toStdString();
    }
}
