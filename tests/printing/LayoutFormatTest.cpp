/*
 * Checks that a report layout, written as sectioned key=value text or as the packed bytes of that
 * text, comes back as the report it was saved from, and that damaged or oversized input is
 * refused. LayoutToText turns a report built in memory into text and ApplyLayoutText reads text
 * into an empty report or into the one from designForm, whose preset values show what a restore
 * changes. PackLayoutText and UnpackLayoutBytes are tried against plain zlib calls. The format
 * settings belong to the whole process, so the fixture sets them around every test.
 */
#include "LayoutFormat.h"
#include "TestDirs.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// RestoreRules ends with the English settings in force, because its second pass sets them last.
// TearDown puts the Russian ones back so that later tests don't inherit the point as decimal
// separator.
class printing_LayoutFormat : public ::testing::Test
{
protected:
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
    void TearDown() override { SetProcessFormatSettings(RussianFormatSettings()); }
};

// A report as a form of the program would design it.
void designForm(TQuickRep &r)
{
    // Flags and position are set away from what RestoreRules expects after a layout that doesn't
    // name them (false and 0), so a check can tell a reset value from one that was never touched.
    r.FirstPageHeader = true;
    r.LastPageFooter = true;
    r.Left = 15;
    r.Top = 20;
    auto *detail = r.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    detail->Height = 20;
    auto *label = r.Add<TQRLabel>("QRLabel1", detail);
    label->Caption = "Старый";
    label->Font.Bold = true;
}

} // namespace

TEST_F(printing_LayoutFormat, SavedTextHasSectionsKeysAndEncodings)
{
    TQuickRep r;
    r.LeftMargin = 10.5;
    auto *title = r.Add<TQRBand>("TitleBand1");
    title->BandType = rbTitle;
    auto *cap = r.Add<TQRLabel>("QRLabel1", title);
    cap->Caption = "Приходная\r\nнакладная";
    auto *pending = r.Add<TQRLabel>("New_TQRLabel1");
    pending->Parent = nullptr; // created for insertion, not placed

    const QString text = LayoutToText(r);
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[QuickRep]");
    EXPECT_EQ(lines[1], "ENABLED=1");
    EXPECT_EQ(lines[2], "ZOOM=100");
    EXPECT_TRUE(text.contains("\r\nPAGE.LEFTMARGIN=10,5\r\n"));
    EXPECT_TRUE(text.contains("\r\nUNITS=0\r\nTYPE=TQUICKREP\r\nPARENT=\r\n"));
    EXPECT_TRUE(text.contains("[TitleBand1]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=0\r\nHEIGHT=0\r\nENABLED=1\r\nTYPE=TQRBAND\r\nPARENT=QUICKREP\r\n"));
    EXPECT_TRUE(text.contains("CAPTION=Приходная<ENTERSEPARATOR>накладная\r\n"));
    EXPECT_TRUE(text.contains("PARENT=TITLEBAND1\r\n"));
    // A component without a parent is left out of the text, which is why the count of empty lines
    // below is 3 (QuickRep, TitleBand1, QRLabel1) and not 4.
    EXPECT_FALSE(text.contains("New_TQRLabel1"));
    EXPECT_TRUE(text.endsWith("\r\n\r\n"));
    // Every section is followed by one empty line.
    EXPECT_EQ(text.count("\r\n\r\n"), 3);

    // A disabled editor writes the report section with ENABLED alone.
    EXPECT_EQ(LayoutToText(r, false), "[QuickRep]\r\nENABLED=0\r\n\r\n");
}

TEST_F(printing_LayoutFormat, RestoredLayoutSavesTheSameText)
{
    TQuickRep a;
    a.LeftMargin = 10.5;
    auto *title = a.Add<TQRBand>("TitleBand1");
    title->BandType = rbTitle;
    a.Add<TQRLabel>("QRLabel1", title)->Caption = "Приходная\r\nнакладная";
    auto *detail = a.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    a.Add<TQRDBText>("QRDBText1", detail)->Field = "NAME";
    auto *summary = a.Add<TQRBand>("SummaryBand1");
    summary->BandType = rbSummary;
    auto *e = a.Add<TQRExpr>("QRExpr1", summary);
    e->Expression = "SUM(SUMMA)";
    e->ResetAfterPrint = true;
    auto *shape = a.Add<TQRShape>("QRShape1", summary);
    shape->RoundFactor = 0.5;
    a.Add<TQRGroup>("QRGroup1")->Expression = "frds.GROUP_ID";
    auto *bc = a.Add<TREBarcode>("REBarcode1", detail);
    bc->Value = "GZCODEEAN13_A(frds.BARCODE)";
    bc->BarToSpaceRatio = 2.5;
    a.Add<TQRSysData>("QRSysData1", detail)->Data = qrsPageNumber;

    const QString text = LayoutToText(a);
    EXPECT_TRUE(text.contains("ROUNDFACTOR=0,5\r\n"));
    // b starts without components, so they have to be built from the section names and their TYPE
    // and PARENT keys. Comparing the two texts covers the written keys at once; the checks after
    // it look at the objects themselves.
    TQuickRep b;
    ApplyLayoutText(b, text);
    EXPECT_EQ(LayoutToText(b), text);
    auto *l = dynamic_cast<TQRLabel *>(b.FindComponent("qrlabel1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Caption, "Приходная\r\nнакладная");
    EXPECT_EQ(l->Parent, b.FindComponent("TitleBand1"));
    EXPECT_DOUBLE_EQ(b.LeftMargin, 10.5);
}

TEST_F(printing_LayoutFormat, RestoreRules)
{
    struct Case
    {
        const char *name;
        const char *text;
        std::function<void(TQuickRep &)> check;
    };
    // Each entry is applied to a newly designed report, once per set of separators. For booleans
    // 0, False, f and .F. read as false, while no reads as true. Where a key occurs twice the
    // first one counts, so ENABLED=0 followed by ENABLED=no still gives false.
    const Case cases[] = {
        {"disabled layout", "[QuickRep]\r\nENABLED=0\r\n",
         [](TQuickRep &r) {
             // The ENABLED=0 of the layout doesn't reach r.Enabled, which stays true. The flags
             // are cleared all the same, while both components and the caption stay as designed.
             EXPECT_FALSE(r.FirstPageHeader);
             EXPECT_FALSE(r.LastPageFooter);
             EXPECT_EQ(r.Components().size(), 2u);
             EXPECT_EQ(dynamic_cast<TQRLabel *>(r.FindComponent("QRLabel1"))->Caption, "Старый");
             EXPECT_DOUBLE_EQ(r.LeftMargin, 10);
             EXPECT_TRUE(r.Enabled);
         }},
        {"REPORT section", "[REPORT]\r\nZOOM=150\r\nFIRSTPAGEHEADER=1\r\nLASTPAGEFOOTER=1\r\n",
         [](TQuickRep &r) { EXPECT_EQ(r.Zoom, 150); EXPECT_TRUE(r.FirstPageHeader); }},
        {"QuickRep1 section", "[QuickRep1]\r\nZOOM=75\r\n", [](TQuickRep &r) { EXPECT_EQ(r.Zoom, 75); }},
        {"new label on a band",
         "[Rep]\r\nFIRSTPAGEHEADER=1\r\n[New_TQRLabel3]\r\nTYPE=TQRLABEL\r\nPARENT=DETAILBAND1\r\nLEFT=30\r\nCAPTION=   Новая\r\n",
         [](TQuickRep &r) {
             // PARENT in capitals finds DetailBand1, and TYPE tells which class to create. The
             // next two entries show when nothing is created: an empty PARENT, or a TYPE the
             // reader doesn't know.
             auto *l = dynamic_cast<TQRLabel *>(r.FindComponent("New_TQRLabel3"));
             ASSERT_TRUE(l);
             EXPECT_EQ(l->Parent, r.FindComponent("DetailBand1"));
             EXPECT_EQ(l->Left, 30);
             EXPECT_EQ(l->Caption, "Новая"); // leading blanks trimmed
             EXPECT_TRUE(r.FirstPageHeader);
         }},
        {"new label without parent", "[New_TQRLabel3]\r\nTYPE=TQRLABEL\r\nPARENT=\r\n",
         [](TQuickRep &r) { EXPECT_EQ(r.FindComponent("New_TQRLabel3"), nullptr); }},
        {"unknown type", "[X1]\r\nTYPE=TQRCHART\r\nPARENT=DETAILBAND1\r\n",
         [](TQuickRep &r) { EXPECT_EQ(r.FindComponent("X1"), nullptr); }},
        {"Boolean False", "[QRLabel1]\r\nENABLED=False\r\n",
         [](TQuickRep &r) { EXPECT_FALSE(r.FindComponent("QRLabel1")->Enabled); }},
        {"Boolean f", "[QRLabel1]\r\nENABLED=f\r\n", [](TQuickRep &r) { EXPECT_FALSE(r.FindComponent("QRLabel1")->Enabled); }},
        {"Boolean .F.", "[QRLabel1]\r\nENABLED=.F.\r\n",
         [](TQuickRep &r) { EXPECT_FALSE(r.FindComponent("QRLabel1")->Enabled); }},
        {"Boolean no", "[QRLabel1]\r\nENABLED=0\r\nENABLED=no\r\n",
         [](TQuickRep &r) { EXPECT_FALSE(r.FindComponent("QRLabel1")->Enabled); }}, // the first key wins
        {"Boolean no alone", "[qrlabel1]\r\nenabled=no\r\n",
         [](TQuickRep &r) { EXPECT_TRUE(r.FindComponent("QRLabel1")->Enabled); }},
        {"duplicated key", "[QRLabel1]\r\nCAPTION=Первый\r\nCAPTION=Второй\r\n",
         [](TQuickRep &r) { EXPECT_EQ(dynamic_cast<TQRLabel *>(r.FindComponent("QRLabel1"))->Caption, "Первый"); }},
        {"text label style bits", "[QRLabel1]\r\nFont.Style.IsItalic=1\r\n",
         [](TQuickRep &r) {
             auto *l = dynamic_cast<TQRLabel *>(r.FindComponent("QRLabel1"));
             EXPECT_TRUE(l->Font.Bold); // missing key leaves the bit
             EXPECT_TRUE(l->Font.Italic);
         }},
        {"integer that is no number", "[QRLabel1]\r\nLEFT=abc\r\nTOP=\r\n",
         [](TQuickRep &r) { EXPECT_EQ(r.FindComponent("QRLabel1")->Left, 0); }},
        {"comments and junk", "junk\r\n; comment\r\n[QRLabel1]\r\nnonsense line\r\n  WIDTH = 77  \r\n",
         [](TQuickRep &r) { EXPECT_EQ(r.FindComponent("QRLabel1")->Width, 77); }},
        {"margin with comma", "[QuickRep]\r\nPAGE.LEFTMARGIN=10,5\r\n", [](TQuickRep &r) { EXPECT_DOUBLE_EQ(r.LeftMargin, 10.5); }},
        {"margin with point", "[QuickRep]\r\nPAGE.LEFTMARGIN=10.5\r\n", [](TQuickRep &r) { EXPECT_DOUBLE_EQ(r.LeftMargin, 10.5); }},
    };
    // A stored layout must read the same whatever separators the process uses. With English
    // settings the comma is the thousand separator, yet 10,5 must still give 10.5 and not 105.
    for (bool english : {false, true}) {
        FormatSettings fs = RussianFormatSettings();
        if (english) {
            fs.DecimalSeparator = QLatin1Char('.');
            fs.ThousandSeparator = QLatin1Char(',');
        }
        SetProcessFormatSettings(fs);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (english ? " (English settings)" : ""));
            TQuickRep r;
            // The "new label on a band" entry addresses the report as [Rep], so the name has to be
            // set before the layout is applied.
            r.Name = "Rep";
            designForm(r);
            ApplyLayoutText(r, QString::fromUtf8(c.text));
            EXPECT_EQ(r.Left, 0);
            EXPECT_EQ(r.Top, 0);
            c.check(r);
        }
    }
}

TEST_F(printing_LayoutFormat, PackedBytesAreZlibOfWindows1251)
{
    const QString text = "[QuickRep]\r\nENABLED=1\r\nCAPTION=Приходная\r\n\r\n";
    const QByteArray packed = PackLayoutText(text);
    ASSERT_GE(packed.size(), 2);
    // 78 9C is the zlib header for deflate with a 32 KiB window and the default level. Read as one
    // number it is 30876 = 31 * 996, a multiple of 31 as the format demands.
    EXPECT_EQ(quint8(packed[0]), 0x78);
    EXPECT_EQ(quint8(packed[1]), 0x9C);
    EXPECT_EQ(UnpackLayoutBytes(packed), text);
    // Windows-1251 inside: one byte per Cyrillic letter.
    uLongf len = 1000;
    // uncompress takes the room in the buffer through len and puts the real length there. The text
    // has 44 characters, so 1000 bytes are plenty, and the array is cut to 44 before the
    // comparison. In UTF-8 the nine Cyrillic letters would make it 53.
    QByteArray raw(1000, 0);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(raw.data()), &len, reinterpret_cast<const Bytef *>(packed.constData()),
                         uLong(packed.size())),
              Z_OK);
    raw.resize(qsizetype(len));
    EXPECT_EQ(raw, Codepage::toAnsi(text));
    EXPECT_TRUE(ThrowsWithText([&] { UnpackLayoutBytes(QByteArray("not zlib at all")); }, QStringLiteral("Ошибка распаковки макета отчета: данные повреждены")));
}

TEST_F(printing_LayoutFormat, InflatingBeyondTheCapIsRefused)
{
    // 100 MiB of text packed into about 100 KiB, built without holding the text in memory.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
    QByteArray out;
    const QByteArray chunk(1024 * 1024, 'A');
    char buf[65536];
    for (int i = 0; i < 100; ++i) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        zs.avail_in = uInt(chunk.size());
        // Z_FINISH ends the stream, so it may go only with the last block, i = 99.
        const int flush = i == 99 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer (avail_out 0) means deflate may have more to give, so it is called
        // again with an empty one. If 500 of the 65536 bytes are left, 65036 are appended and the
        // block is done.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof(buf);
            deflate(&zs, flush);
            out.append(buf, qsizetype(sizeof(buf) - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    try {
        UnpackLayoutBytes(out);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Ошибка: Макет отчета слишком велик");
    }
    // Too many sections.
    QString many;
    // With <= the loop writes kMaxLayoutSections + 1 headers, numbered from 0 up to the limit
    // itself, which is just one too many.
    for (int i = 0; i <= kMaxLayoutSections; ++i)
        many += QStringLiteral("[S%1]\r\n").arg(i);
    EXPECT_TRUE(ThrowsWithText([&] { LayoutText::Parse(many); }, QStringLiteral("Ошибка: Макет отчета слишком велик")));
}

TEST_F(printing_LayoutFormat, LayoutFileNamesThatMayBeLoaded)
{
    EXPECT_TRUE(IsSafeLayoutFileName("memo.txt"));
    EXPECT_TRUE(IsSafeLayoutFileName("pics/logo.png"));
    for (const char *bad : {"/etc/passwd", "../x.txt", "a/../../x", "C:\\x.txt", "\\\\server\\x", "", "a//b"})
        EXPECT_FALSE(IsSafeLayoutFileName(bad)) << bad;
}

// Font sizes beyond what the height can hold (found by fuzzing the reader) refuse the layout
// when it is read: the report stays as designed. Sizes at the limits come back as written.
TEST_F(printing_LayoutFormat, FontSizesBeyondTheLimitsAreRefused)
{
    struct Case
    {
        const char *file, *message;
    } cases[] = {
        {"font_height_intmin.txt", "Ошибка: недопустимый размер шрифта в макете отчета: [QuickRep] Font.Height=-2147483648"},
        {"font_size_height_overflow.txt", "Ошибка: недопустимый размер шрифта в макете отчета: [QuickRep] Font.Size=1610612736"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(vex::test::SourceDir(u"/tests/printing/data/fuzz/layout/") + QLatin1String(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = Codepage::fromAnsi(f.readAll());
        TQuickRep r;
        designForm(r);
        const QString designed = LayoutToText(r);
        for (const QString &stored : {text, UnpackLayoutBytes(PackLayoutText(text))}) {
            try {
                ApplyLayoutText(r, stored);
                ADD_FAILURE() << "no error";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            // The refusal has to come before the first change to the report. Left shows it as
            // well: a layout that went through would have set it from 15 to 0.
            EXPECT_EQ(LayoutToText(r), designed);
            EXPECT_EQ(r.Left, 15);
        }
    }
    // Past the limit by one, in a band section, and in the second spelling of the key.
    for (const char *bad : {"[DetailBand1]\r\nfont.size=-1639\r\n", "[QRLabel1]\r\nFONT.HEIGHT=2185\r\n"}) {
        // -1639 is one past the size limit of 1638 and 2185 one past the height limit of 2184; the
        // limits hold for both signs. Only the fixed part of the message is compared, as the
        // section and key after it vary.
        SCOPED_TRACE(bad);
        TQuickRep r;
        designForm(r);
        EXPECT_TRUE(ThrowsWithText([&] { ApplyLayoutText(r, QString::fromUtf8(bad)); }, QStringLiteral("Ошибка: недопустимый размер шрифта в макете отчета")));
    }
    // At the limits; a text that is no number reads 0 as every integer does.
    TQuickRep r;
    designForm(r);
    // 99999999999 doesn't fit a 32-bit integer (at most 2147483647), so it reads as 0 and doesn't
    // cause a refusal.
    ApplyLayoutText(r, "[QuickRep]\r\nFont.Height=-2184\r\n\r\n[DetailBand1]\r\nFont.Size=1638\r\n\r\n"
                       "[QRLabel1]\r\nFont.Height=2184\r\nFont.Size=-1638\r\n\r\n[QRLabel2]\r\nFont.Size=99999999999\r\n");
    // Height and size carry opposite signs: this section gave only Font.Height=-2184, and the size
    // follows from it as 1638.
    EXPECT_EQ(r.Font.Size, 1638);
    auto *band = dynamic_cast<TQRBand *>(r.FindComponent("DetailBand1"));
    auto *label = dynamic_cast<TQRLabel *>(r.FindComponent("QRLabel1"));
    ASSERT_TRUE(band && label);
    EXPECT_EQ(band->Font.Size, 1638);
    EXPECT_EQ(label->Font.Size, -1638);
    const QString saved = LayoutToText(r);
    EXPECT_TRUE(saved.contains("[QuickRep]\r\nENABLED=1\r\n"));
    EXPECT_TRUE(saved.contains("Font.Height=-2184\r\nFont.Name=Arial\r\nFont.Pitch=0\r\nFont.Size=1638\r\n"));
    EXPECT_TRUE(saved.contains("Font.Height=2184\r\nFont.Name=Arial\r\nFont.Pitch=0\r\nFont.Size=-1638\r\n"));
    TQuickRep again;
    ApplyLayoutText(again, saved);
    EXPECT_EQ(LayoutToText(again), saved);
}
