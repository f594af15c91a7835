// The layout designer without windows: the round trip of layouts through an editing session,
// the mouse gestures of the session, the property panel's rules and the panel's commands.
#include "LayoutEditSession.h"
#include "LayoutFormat.h"
#include "PanelCommands.h"
#include "QREditPanelModel.h"
#include "TestDirs.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests the layout designer by working on its report model directly. Layouts are built in code or
// read from text, changed through an editing session with made-up mouse events, panel edits and
// commands, and then judged by the components, the session's state, the recorded messages or the
// text written back. GestureReport and PanelReport set up a small report with a session on top,
// the second with the property panel's model as well. The fixture gives each test a recording UI
// port and Russian number formatting, both process settings that have to be put back afterwards.
class printing_Designer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        Port = std::make_shared<TRecordingUiPort>();
        OldPort = SetUiPort(Port);
    }
    void TearDown() override
    {
        SetUiPort(OldPort);
        // Needed because LayoutsSurviveASessionByteForByte switches the separator to a dot;
        // without this the next test in the process could start with it.
        SetProcessFormatSettings(RussianFormatSettings());
    }
    std::shared_ptr<TRecordingUiPort> Port;
    std::shared_ptr<IUiPort> OldPort;
};

// A layout with every object kind and every property off its default.
void buildFullLayout(TQuickRep &r)
{
    r.Zoom = 120;
    // The fractional margins, sizes and ratios are there for the decimal separator: the round trip
    // runs with a comma and with a dot, and a reader and a writer that disagree would change these
    // values.
    r.LeftMargin = 12.5;
    r.TopMargin = 7.25;
    r.ColumnSpace = 3.5;
    r.PaperSize = 27;
    r.PageLength = 120.4;
    r.PageWidth = 80.6;
    r.Orientation = 1;
    r.Columns = 2;
    r.OutputBin = 3;
    r.Duplex = true;
    r.PrintIfEmpty = false;
    r.FirstPageHeader = false;
    r.Units = 1;
    r.Font.Name = "Times New Roman";
    r.Font.Size = 11;
    r.Frame.DrawTop = true;
    r.BrushColor = -2147483643; // a system colour
    auto *title = r.Add<TQRBand>("TitleBand1");
    title->BandType = rbTitle;
    title->Height = 60;
    title->Color = 0x00FFEEDD;
    title->ForceNewPage = true;
    title->Font.Italic = true;
    auto *group = r.Add<TQRGroup>("QRGroup1");
    group->Expression = "[ID_GROUP]";
    group->Height = 22;
    auto *detail = r.Add<TQRBand>("DetailBand1");
    detail->Height = 30;
    detail->AlignToBottom = 1;
    auto *footer = r.Add<TQRBand>("GroupFooterBand1");
    footer->BandType = rbGroupFooter;
    footer->Height = 18;
    footer->Enabled = false;

    auto *label = r.Add<TQRLabel>("QRLabel1", title);
    // The caption holds the same characters that end a line in the layout text, so the round trip
    // also shows that such a break does not cut the entry in two.
    label->Caption = "Накладная\r\nна отпуск";
    label->Left = 10;
    label->Top = 5;
    label->Width = 200;
    label->Height = 40;
    label->Font.Bold = true;
    label->Font.Color = -2147483640;
    label->Alignment = 2;
    label->WordWrap = false;
    label->Transparent = true;
    label->Frame.Width = 3;
    label->Frame.Style = 2;
    auto *field = r.Add<TQRDBText>("QRDBText1", detail);
    field->Field = "NAME";
    field->Mask = "#.00";
    field->Left = 3;
    field->Width = 120;
    field->Height = 17;
    auto *expr = r.Add<TQRExpr>("QRExpr1", detail);
    expr->Expression = "SUM(PRICE) + ' р.'";
    expr->ResetAfterPrint = true;
    expr->Enabled = false;
    auto *sys = r.Add<TQRSysData>("QRSysData1", footer);
    sys->Data = qrsPageNumber;
    sys->Text = "Стр.";
    auto *memo = r.Add<TQRMemo>("QRMemo1", title);
    SetDopParam(memo, "LINES", "notes.txt");
    memo->AutoSize = false;
    auto *rich = r.Add<TQRRichText>("QRRichText1", title);
    SetDopParam(rich, "LINES", "terms.rtf");
    rich->Stretch = true;
    auto *image = r.Add<TQRImage>("QRImage1", title);
    SetDopParam(image, "PICTURE", "logo.bmp");
    image->Center = true;
    auto *dbimage = r.Add<TQRDBImage>("QRDBImage1", detail);
    dbimage->Field = "PHOTO";
    auto *shape = r.Add<TQRShape>("QRShape1", detail);
    shape->Shape = 6;
    shape->RoundFactor = 0.4;
    shape->PenWidth = 2;
    auto *line = r.Add<TQRShapeAH>("QRShapeAH1", detail);
    line->Shape = 2;
    // One barcode for each type from 0 to 9, named REBarcode0 to REBarcode9, all with the same
    // settings, so that each type has to carry every one of them through the text.
    for (int type = 0; type <= 9; ++type) {
        auto *b = r.Add<TREBarcode>(QStringLiteral("REBarcode%1").arg(type), detail);
        b->BarcodeType = type;
        b->Value = "[BARCODE]";
        b->BarToSpaceRatio = 2.5;
        b->BarWidth = 1.5;
        b->Code128Subset = 2;
        b->ShowGuardChars = true;
    }
}

// Text of a layout after reading it into a fresh report, opening a session and saving.
QString roundTrip(const QString &text, const std::function<void(TLayoutEditSession &)> &gestures = {})
{
    // The report is declared before the session because the session works on it by reference and
    // must be destroyed first. The text is applied before the session opens, so the session starts
    // on a filled report.
    TQuickRep r;
    ApplyLayoutText(r, text);
    TLayoutEditSession s(r);
    // An empty std::function tests false; calling it would throw, so a round trip without gestures
    // skips the call.
    if (gestures)
        gestures(s);
    // The text comes from the report, not from the session, so a gesture counts only if it has
    // already reached the model.
    return LayoutToText(r);
}

QString shippedLayout(const QString &name)
{
    QFile f(vex::test::SourceDir(u"/src/printing/layouts/") + name);
    // A file that does not open is reported with its name, but the function goes on with empty
    // text, so look at this failure before any that follow. The layout passes once through reader
    // and writer here, so later comparisons start from the writer's own form and not from the
    // spelling in the file.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    TQuickRep r;
    ApplyLayoutText(r, QString::fromUtf8(f.readAll()));
    return LayoutToText(r);
}

QString fullLayoutText()
{
    TQuickRep r;
    buildFullLayout(r);
    return LayoutToText(r);
}

// The full layout as a newer program might write it: two keys and one section this one does
// not know.
QString withUnknowns()
{
    QString t = fullLayoutText();
    // Finds the line end of the label's last key together with the blank line after it. Adding 2
    // steps over that line end only, so the new keys still belong to [QRLabel1]; adding 4 would
    // put them behind the blank line.
    const qsizetype labelEnd = t.indexOf("\r\n\r\n", t.indexOf("[QRLabel1]"));
    // The second value has an equals sign of its own, so the round trip also shows that such a
    // value comes back whole.
    t.insert(labelEnd + 2, "Font.Quality=3\r\nHyperlink=http://example.org/a?b=1\r\n");
    // Searched only after the first insertion, which has moved everything behind it. Here 4 steps
    // over the blank line too, so the new section starts between two others, and it brings its own
    // blank line at the end.
    const qsizetype detailEnd = t.indexOf("\r\n\r\n", t.indexOf("[DetailBand1]"));
    t.insert(detailEnd + 4, "[QRChart1]\r\nTOP=1\r\nTYPE=TQRCHART\r\nPARENT=DETAILBAND1\r\nSERIES=3\r\n\r\n");
    return t;
}

// Moves the first label right by 5 and back, hides and shows disabled objects, selects all.
void harmlessGestures(TLayoutEditSession &s)
{
    TQRComponent *label = s.ThReport()->FindComponent("QRLabel1");
    const QRect r = s.ObjectRect(label);
    // Rounds the press point down to a multiple of five, for example 67 to 65. It still lies 16 to
    // 20 pixels inside the label, and since moves snap to that grid, a step of 5 shifts the label
    // by exactly 5, from 10 to 15.
    const int x = r.x() + 20 - (r.x() + 20) % 5, y = r.y() + 10;
    s.MouseDown({dbLeft, false, false, true, x, y});
    s.MouseMove({dbLeft, false, false, true, x + 5, y});
    s.MouseUp({dbLeft, false, false, false, x + 5, y});
    EXPECT_EQ(label->Left, 15);
    // The second drag starts where the first one ended and takes the label back to 10. Without it
    // the saved text would differ and the gestures would not be harmless.
    s.MouseDown({dbLeft, false, false, true, x + 5, y});
    s.MouseMove({dbLeft, false, false, true, x, y});
    s.MouseUp({dbLeft, false, false, false, x, y});
    ShowDisabledObjects(s, true);
    ShowDisabledObjects(s, false);
    // SelectAll depends on what is already selected, so it is started from an empty list.
    s.SelectedList.Clear();
    SelectAll(s);
    EXPECT_FALSE(s.SelectedList.Contains(s.ThReport()));
}

} // namespace

TEST_F(printing_Designer, LayoutsSurviveASessionByteForByte)
{
    struct Case
    {
        const char *name;
        // Kept as a function and not as a string, so that the text is written anew under the
        // separator of the current pass.
        std::function<QString()> text;
        bool gestures;
    };
    const Case cases[] = {
        {"shipped document", [] { return shippedLayout("Документ[Основной].ini"); }, false},
        {"shipped invoice", [] { return shippedLayout("Приходная накладная[Основной].ini"); }, false},
        {"every kind and property", fullLayoutText, false},
        {"unknown keys and section", withUnknowns, false},
        {"after harmless gestures", fullLayoutText, true},
    };
    FormatSettings dot = RussianFormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    for (const FormatSettings &fs : {RussianFormatSettings(), dot}) {
        SetProcessFormatSettings(fs);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " separator " + QString(fs.DecimalSeparator).toStdString());
            const QString before = c.text();
            const QString after = roundTrip(before, c.gestures ? harmlessGestures : std::function<void(TLayoutEditSession &)>());
            EXPECT_EQ(after, before);
            // Once the texts agree, this shows that packing gives the same bytes each time for the
            // same text.
            EXPECT_EQ(PackLayoutText(after), PackLayoutText(before));
        }
    }
    // The unknown keys stay with their object, the unknown section where it stood.
    TQuickRep r;
    ApplyLayoutText(r, withUnknowns());
    EXPECT_EQ(r.FindComponent("QRLabel1")->UnknownKeys.size(), 2);
    ASSERT_EQ(r.KeptSections.size(), 1u);
    EXPECT_EQ(r.KeptSections[0].After, "DetailBand1");
}

TEST_F(printing_Designer, PackedFileIsTheSameBytesAndUnpacksWithZlib)
{
    const QString before = withUnknowns();
    QTemporaryDir dir;
    const QString a = dir.filePath("a.qrsa"), b = dir.filePath("b.qrsa");
    for (auto [file, text] : {std::pair{a, before}, std::pair{b, roundTrip(before, harmlessGestures)}}) {
        // The file object lives for one pass of the loop; its destructor closes the file, so both
        // are complete on disk before cmp and Python read them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PackLayoutText(text));
    }
    // Exit code 0 means equal files. QProcess::execute gives a negative value when the program
    // cannot be started, so a machine without cmp fails here as well.
    EXPECT_EQ(QProcess::execute("cmp", {"-s", a, b}), 0);
    QProcess py;
    // Python's zlib stands in as an independent reader: the packed file must be a plain zlib
    // stream, not just something this program can unpack itself. The test needs python3 on the
    // path.
    py.start("python3", {"-c", "import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read()))", b});
    ASSERT_TRUE(py.waitForFinished(20000));
    // The packed bytes hold the text in the ANSI code page, so they are decoded that way before
    // the comparison.
    EXPECT_EQ(Codepage::fromAnsi(py.readAllStandardOutput()), before);
}

namespace {

// A report with a detail band and two labels for the gestures.
struct GestureReport
{
    TQuickRep r;
    TQRBand *detail;
    TQRLabel *a, *b;
    // Has to stay below r: members are built in the order of declaration, and the session takes a
    // reference to the report.
    TLayoutEditSession s{r};
    GestureReport()
    {
        detail = r.Add<TQRBand>("DetailBand1");
        detail->Height = 100;
        a = r.Add<TQRLabel>("QRLabel1", detail);
        a->Left = 50;
        a->Top = 10;
        a->Width = 70;
        a->Height = 20;
        b = r.Add<TQRLabel>("QRLabel2", detail);
        b->Left = 200;
        b->Top = 40;
        b->Width = 60;
        b->Height = 20;
        // Runs after the objects have been added. A test that adds bands straight to the report
        // later calls it again.
        s.SetEvents();
    }
    // Gives the place in mouse coordinates, while Left and Top count from the band: an object
    // dropped at band.x() + 300 gets Left 300.
    QRect rect(const TQRComponent *c) const { return s.ObjectRect(c); }
    void click(int x, int y, bool shift = false)
    {
        // The fourth value tells whether the left button is down: true for the press and for
        // moves, false for the release. With no move in between, the pair only changes the
        // selection.
        s.MouseDown({dbLeft, shift, false, true, x, y});
        s.MouseUp({dbLeft, shift, false, false, x, y});
    }
};

} // namespace

TEST_F(printing_Designer, MovingSnapsTheCursorToTheFivePixelGrid)
{
    GestureReport g;
    const QRect ra = g.rect(g.a);
    const int y = ra.y() + 5;
    // The steps below use fixed cursor positions, so the press at 101 has to hit the label;
    // otherwise no move of this object would start.
    ASSERT_TRUE(ra.contains(101, y));
    g.s.MouseDown({dbLeft, false, false, true, 101, y});
    EXPECT_EQ(g.s.FrameStyle(), fsMove);
    // The shift is the snapped cursor less the raw press point. 103 and 107 both snap to 105,
    // giving 105 - 101 = 4; 108 snaps to 110, giving 9. On release the label therefore goes from
    // 50 to 59.
    g.s.MouseMove({dbLeft, false, false, true, 103, y});
    EXPECT_EQ(g.s.FrameOf(g.a)->Left, ra.x() + 4); // 103 rounds to 105
    g.s.MouseMove({dbLeft, false, false, true, 107, y});
    EXPECT_EQ(g.s.FrameOf(g.a)->Left, ra.x() + 4);
    g.s.MouseMove({dbLeft, false, false, true, 108, y});
    EXPECT_EQ(g.s.FrameOf(g.a)->Left, ra.x() + 9);
    EXPECT_EQ(g.a->Left, 50); // the model waits for the release
    g.s.MouseUp({dbLeft, false, false, false, 108, y});
    EXPECT_EQ(g.a->Left, 59);
    EXPECT_EQ(g.a->Width, 70);
    EXPECT_EQ(g.s.FrameStyle(), fsNone);
}

TEST_F(printing_Designer, ShiftClicksAndHandlesOfSeveralObjects)
{
    GestureReport g;
    const QRect ra = g.rect(g.a), rb = g.rect(g.b);
    g.click(ra.x() + 3, ra.y() + 3);
    g.click(rb.x() + 3, rb.y() + 3, true);
    ASSERT_EQ(g.s.SelectedList.Count(), 2);
    EXPECT_EQ(g.s.SelectedList.First(), g.a);
    // Only the corners show, and a corner does not resize.
    for (int id = 0; id < 8; ++id)
        EXPECT_EQ(g.s.HandleVisible(id), id % 2 == 0) << id;
    // Even ids are the corners, and 4 is the bottom right one. With two objects selected, a press
    // there starts a move instead of a resize, and the release at the same point leaves both where
    // they were.
    const QRect corner = g.s.HandleRect(g.a, 4);
    g.s.MouseDown({dbLeft, false, false, true, corner.center().x(), corner.center().y()});
    EXPECT_EQ(g.s.FrameStyle(), fsMove);
    g.s.MouseUp({dbLeft, false, false, false, corner.center().x(), corner.center().y()});
    // Shift on empty space keeps the selection; Shift on a selected object removes it.
    const QRect band = g.s.BandPlace(g.detail);
    g.click(band.x() + 400, band.y() + band.height() + 30, true); // the page below the band
    EXPECT_EQ(g.s.SelectedList.Count(), 2);
    // Taking out the first object makes the second one the head of the list, and so the lead of
    // the selection.
    g.click(ra.x() + 3, ra.y() + 3, true);
    ASSERT_EQ(g.s.SelectedList.Count(), 1);
    EXPECT_EQ(g.s.SelectedList.First(), g.b);
    // One object: the bottom-right handle resizes it.
    const QRect h = g.s.HandleRect(g.b, 4);
    g.s.MouseDown({dbLeft, false, false, true, h.center().x(), h.center().y()});
    EXPECT_EQ(g.s.FrameStyle(), fsSize);
    // The bottom right handle moves only the right and bottom edges, so Left must stay 200. The
    // new size is only checked to have grown, because the exact amount depends on how the cursor
    // snaps.
    g.s.MouseMove({dbLeft, false, false, true, h.center().x() + 10, h.center().y() + 10});
    g.s.MouseUp({dbLeft, false, false, false, h.center().x() + 10, h.center().y() + 10});
    EXPECT_EQ(g.b->Left, 200);
    EXPECT_GT(g.b->Width, 60);
    EXPECT_GT(g.b->Height, 20);
}

TEST_F(printing_Designer, RubberBandSelectsWhatItTouches)
{
    GestureReport g;
    const QRect ra = g.rect(g.a);
    // From right of the label to exactly its right edge: touching counts.
    const int edge = ra.x() + ra.width();
    // For a QRect, x + width is the first column past its pixels, so this region meets the label
    // only at the border. The third value of the event makes the drag a selection frame even
    // though it starts over a band. It runs from right to left, so the corners may come in either
    // order.
    g.s.MouseDown({dbLeft, false, true, true, edge + 40, ra.y() - 5});
    g.s.MouseMove({dbLeft, false, true, true, edge, ra.y() + 5});
    // The region exists only during the drag; the release turns it into a selection and clears it.
    ASSERT_TRUE(g.s.Region().has_value());
    g.s.MouseUp({dbLeft, false, true, false, edge, ra.y() + 5});
    EXPECT_FALSE(g.s.Region().has_value());
    ASSERT_EQ(g.s.SelectedList.Count(), 1);
    EXPECT_EQ(g.s.SelectedList.First(), g.a);
    // One pixel short: nothing.
    g.s.MouseDown({dbLeft, false, true, true, edge + 40, ra.y() - 5});
    // One column further right than in the first drag: the gap is now a single pixel, and the
    // earlier selection of the label is dropped as well.
    g.s.MouseMove({dbLeft, false, true, true, edge + 1, ra.y() + 5});
    g.s.MouseUp({dbLeft, false, true, false, edge + 1, ra.y() + 5});
    EXPECT_EQ(g.s.SelectedList.Count(), 0);
}

TEST_F(printing_Designer, NewObjectsAreNamedPlacedAndOnlyTheyAreDeleted)
{
    GestureReport g;
    const QRect band = g.s.BandPlace(g.detail);
    // This call only arms the class, as PendingClass() shows; the next press inside a band creates
    // the object at that point. A press with Shift leaves the class armed, a press without it
    // disarms it.
    g.s.CreateNewAPPENDOBJ("TQRLabel");
    g.s.MouseDown({dbLeft, true, false, true, band.x() + 300, band.y() + 10}); // Shift: another one armed
    g.s.MouseUp({dbLeft, true, false, false, band.x() + 300, band.y() + 10});
    auto *first = g.r.FindComponent("New_TQRLabel1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent, g.detail);
    EXPECT_EQ(first->Left, 300);
    EXPECT_EQ(g.s.PendingClass(), "TQRLabel");
    g.s.MouseDown({dbLeft, false, false, true, band.x() + 400, band.y() + 50});
    g.s.MouseUp({dbLeft, false, false, false, band.x() + 400, band.y() + 50});
    ASSERT_NE(g.r.FindComponent("New_TQRLabel2"), nullptr);
    EXPECT_TRUE(g.s.PendingClass().isEmpty());

    // A design object in the selection: nothing may be deleted.
    g.s.SelectedList.Clear();
    g.s.SelectedList.Add(first);
    g.s.SelectedList.Add(g.a);
    EXPECT_FALSE(g.s.CanDelete());
    // After this call first points to an object that is no longer in the report, so it must not be
    // used again; the checks look the names up instead.
    g.s.OnDeleteItemClick();
    EXPECT_NE(g.r.FindComponent("QRLabel1"), nullptr);
    EXPECT_EQ(g.r.FindComponent("New_TQRLabel1"), nullptr); // the new one goes all the same
    // A freed number is used again: New_TQRLabel1 has just been deleted, so the next label takes
    // that name although New_TQRLabel2 still exists.
    g.s.CreateNewAPPENDOBJ("TQRLabel");
    // No release follows, because the press alone already places the object.
    g.s.MouseDown({dbLeft, false, false, true, band.x() + 310, band.y() + 60});
    EXPECT_NE(g.r.FindComponent("New_TQRLabel1"), nullptr);

    // A memo comes 100 x 100 without automatic size; a plain band as a summary band.
    g.s.CreateNewAPPENDOBJ("TQRMemo");
    g.s.MouseDown({dbLeft, false, false, true, band.x() + 5, band.y() + 5});
    // The cast gives null both for a missing object and for one of another class, so the assertion
    // below covers the two cases.
    auto *memo = dynamic_cast<TQRMemo *>(g.r.FindComponent("New_TQRMemo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Width, 100);
    EXPECT_EQ(memo->Height, 100);
    EXPECT_FALSE(memo->AutoSize);
    // Unlike the other kinds, a band needs no press: it is in the report and selected as soon as
    // the call returns.
    g.s.CreateNewAPPENDOBJ("TQRBand");
    auto *newBand = dynamic_cast<TQRBand *>(g.r.FindComponent("New_TQRBand1"));
    ASSERT_NE(newBand, nullptr);
    EXPECT_EQ(newBand->BandType, rbSummary);
    EXPECT_EQ(g.s.SelectedList.First(), newBand);
    EXPECT_TRUE(g.s.CanDelete());

    // A pending object dropped outside every band is gone without a word.
    const size_t before = g.r.Components().size();
    g.s.CreateNewAPPENDOBJ("TQRShape");
    // The point (2, 2) lies outside the bands. The press uses up the armed class without adding a
    // component, and no message is recorded.
    g.s.MouseDown({dbLeft, false, false, true, 2, 2});
    EXPECT_TRUE(g.s.PendingClass().isEmpty());
    EXPECT_EQ(g.r.Components().size(), before);
    EXPECT_TRUE(Port->Records().isEmpty());
}

TEST_F(printing_Designer, ActiveTogglesAndGroupFooterLinkAndStatus)
{
    GestureReport g;
    g.s.SelectedList.Add(g.a);
    g.s.SelectedList.Add(g.b);
    g.b->Enabled = false;
    EXPECT_TRUE(g.s.ActiveChecked());
    // With one object enabled and the other disabled the mark counts as set, and the toggle gives
    // both the opposite state. It does not flip each one, so the second label stays disabled.
    g.s.ToggleActive();
    EXPECT_FALSE(g.a->Enabled);
    EXPECT_FALSE(g.b->Enabled);
    // Disabled printables are hidden from the hit test until they are shown.
    const QRect ra = g.rect(g.a);
    g.s.SelectedList.Clear();
    // The disabled label lets the hit through to the band beneath it.
    EXPECT_EQ(g.s.HitTest(ra.x() + 6, ra.y() + 6).Object, g.detail);
    g.s.ShowDisabled = true;
    EXPECT_EQ(g.s.HitTest(ra.x() + 6, ra.y() + 6).Object, g.a);

    auto *group = g.r.Add<TQRGroup>("QRGroup1");
    auto *footer = g.r.Add<TQRBand>("FooterBand1");
    footer->BandType = rbGroupFooter;
    // The group and its footer were added straight to the report, so the session has to go over
    // the bands again before GroupFooterOf can pair them.
    g.s.SetEvents();
    EXPECT_EQ(g.s.GroupFooterOf(group), footer);
    footer->BandType = rbSummary;
    // A null group takes the footer out of its pairing, which a band that is no longer a group
    // footer needs.
    g.s.GroupFooterLink(nullptr, footer);
    EXPECT_EQ(g.s.GroupFooterOf(group), nullptr);

    // The first panel shows the mouse position as given. The last one names the label under it
    // with the label's own Left and Top, so it reads 50:10 wherever in the label the mouse is.
    g.s.UpdateStatusBar(ra.x() + 2, ra.y() + 3);
    EXPECT_EQ(g.s.StatusPanels[0], QString("%1:%2").arg(ra.x() + 2).arg(ra.y() + 3));
    EXPECT_EQ(g.s.StatusPanels[1], "  100%");
    EXPECT_EQ(g.s.StatusPanels[2], "  Текст : QRLabel1 : 50:10");
}

namespace {

// The panel over a report with a label, a shape, a data field and two bands.
struct PanelReport
{
    TQuickRep r;
    TQRBand *detail, *summary;
    TQRGroup *group;
    TQRLabel *label;
    TQRShape *shape;
    TQRDBText *field;
    TLayoutEditSession s{r};
    // The model refers to the session and the session to the report, so these three members have
    // to keep this order.
    TQREditPanelModel m{s};
    PanelReport()
    {
        detail = r.Add<TQRBand>("DetailBand1");
        summary = r.Add<TQRBand>("SummaryBand1");
        summary->BandType = rbSummary;
        group = r.Add<TQRGroup>("QRGroup1");
        label = r.Add<TQRLabel>("QRLabel1", detail);
        label->Caption = "Итого";
        shape = r.Add<TQRShape>("QRShape1", detail);
        shape->Frame.DrawLeft = true;
        shape->Frame.Width = 4;
        field = r.Add<TQRDBText>("QRDBText1", detail);
        field->Field = "NAME";
        field->Font.Name = "Courier";
        // A refresh never changes the model.
        m.OnButtonsSet = [this] {
            // FBefore is filled only while select() refreshes the panel. Outside it the comparison
            // is skipped, since the tests change the report on purpose there.
            if (!FBefore.isEmpty()) {
                EXPECT_EQ(LayoutToText(r), FBefore);
            }
        };
    }
    void select(std::initializer_list<TQRComponent *> objs)
    {
        // The order of the arguments matters: the first object becomes the lead, whose values the
        // panel shows and which alignment takes as its reference.
        s.SelectedList.Clear();
        for (TQRComponent *o : objs)
            s.SelectedList.Add(o);
        FBefore = LayoutToText(r);
        m.SetEditorButtons();
        FBefore.clear();
    }
    const TPanelControl &c(const char *name) const { return m.Control(name); }
    QString FBefore;
};

} // namespace

TEST_F(printing_Designer, PanelControlsFitTheWholeSelection)
{
    PanelReport p;
    p.select({});
    for (const QString &n : TQREditPanelModel::SelectionControls())
        EXPECT_FALSE(p.m.Control(n).Enabled) << n.toStdString();

    // A control is enabled only if it fits every selected object. The shape rules out the font and
    // the caption, while both objects have a frame.
    p.select({p.label, p.shape});
    for (const char *n : {"BtnFont", "EditFont", "EditFontSize", "BtnFontBold", "EditCaption"})
        EXPECT_FALSE(p.c(n).Enabled) << n;
    EXPECT_TRUE(p.c("BtnFrameLeft").Enabled);
    EXPECT_FALSE(p.c("BtnFrameLeft").Down); // the lead (the label) has no left line
    // The same two objects in the other order: the lead is now the shape, so its left line and its
    // frame width of 4 are shown.
    p.select({p.shape, p.label});
    EXPECT_TRUE(p.c("BtnFrameLeft").Down);
    EXPECT_EQ(p.c("EditFrameWidth").Text, "4");
    EXPECT_FALSE(p.c("BtnMinus").Enabled);

    p.select({p.field});
    // For a data field the caption box holds the field name, which is why EditCaptionChange writes
    // to Field in the next test.
    EXPECT_EQ(p.c("EditCaption").Text, "NAME");
    EXPECT_EQ(p.c("EditFont").Text, "Courier");
    EXPECT_TRUE(p.c("EditMask").Enabled);
    p.select({p.detail});
    EXPECT_FALSE(p.c("EditCaption").Enabled);
    EXPECT_EQ(p.c("EditBandType").ItemIndex, rbDetail);
    EXPECT_FALSE(p.c("BtnAlLeft").Enabled);
}

TEST_F(printing_Designer, PanelChangesReachTheObjectsThatTakeThem)
{
    PanelReport p;
    // The caption box goes to objects of exactly the lead's class.
    auto *field2 = p.r.Add<TQRDBText>("QRDBText2", p.detail);
    p.select({p.field, p.label, field2});
    p.m.EditCaptionChange("PRICE");
    EXPECT_EQ(p.field->Field, "PRICE");
    EXPECT_EQ(field2->Field, "PRICE");
    EXPECT_EQ(p.label->Caption, "Итого");
    // Guarded handlers do nothing during a refresh.
    p.m.InButtonsSetting = 1;
    p.m.EditCaptionChange("COST");
    EXPECT_EQ(p.field->Field, "PRICE");
    // Has to return to 0, or the guarded handlers called further down would do nothing.
    p.m.InButtonsSetting = 0;

    // A font size that is no whole number changes nobody.
    p.select({p.label, p.field});
    // The comma is a valid decimal separator here, yet the size must be whole. The conversion
    // fails before any object is changed, so even the first one keeps its 10.
    EXPECT_THROW(p.m.EditFontSizeChange("10,5"), EConvertError);
    EXPECT_EQ(p.label->Font.Size, 10);
    p.m.EditFontSizeChange("14");
    EXPECT_EQ(p.field->Font.Size, 14);

    // Band types: each refusal shows its message, the others change.
    p.select({p.detail, p.group, p.summary});
    // Two messages for three bands: the detail and the summary band cannot become a group, while
    // the group already has this type and passes. Asking for a title turns this round, so only the
    // group is refused.
    p.m.EditBandTypeChange(rbGroupHeader);
    const auto errors = Port->Records(UiRecord::Message);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].Text, "Нельзя присвоить тип \"Группа\" панели не типа \"Группа\"!");
    EXPECT_EQ(p.detail->BandType, rbDetail);
    EXPECT_EQ(p.group->BandType, rbGroupHeader);
    // Emptied so that the next count covers only the second change.
    Port->Clear();
    p.m.EditBandTypeChange(rbTitle);
    ASSERT_EQ(Port->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(Port->Records(UiRecord::Message)[0].Text, "Нельзя панели \"Группа\" присвоить другой тип!");
    EXPECT_EQ(p.detail->BandType, rbTitle);
    EXPECT_EQ(p.summary->BandType, rbTitle);

    // A memo's file is stored as its parameter and loaded only through the loader.
    auto *memo = p.r.Add<TQRMemo>("QRMemo1", p.detail);
    QStringList asked;
    p.m.LoadFile = [&asked](const QString &name) -> std::optional<QByteArray> {
        asked << name;
        // The loader returns raw ANSI bytes, which the memo has to decode. The line break at the
        // end must not add a third, empty line.
        return Codepage::toAnsi("строка 1\r\nстрока 2\r\n");
    };
    p.select({memo});
    // A name with a directory is stored as the parameter but is not passed to the loader: the list
    // of requested names holds only notes.txt at the end.
    p.m.EditCaptionChange("/etc/passwd");
    EXPECT_EQ(GetDopParam(memo, "LINES"), "/etc/passwd");
    EXPECT_TRUE(memo->Lines.isEmpty());
    p.m.EditCaptionChange("notes.txt");
    EXPECT_EQ(asked, QStringList{"notes.txt"});
    EXPECT_EQ(memo->Lines, (QStringList{"строка 1", "строка 2"}));
}

TEST_F(printing_Designer, AlignmentCommandsFollowTheSelectionOrder)
{
    PanelReport p;
    auto *l2 = p.r.Add<TQRLabel>("QRLabel2", p.detail);
    auto *l3 = p.r.Add<TQRLabel>("QRLabel3", p.detail);
    p.label->Left = 300;
    l2->Left = 170;
    l3->Left = 10;
    // Two objects are too few to space.
    p.select({p.label, l3});
    EXPECT_FALSE(AlignSelected(p.s, acHorSpace));
    EXPECT_EQ(p.label->Left, 300);
    // Three selected right to left: the middle one goes between the first and the last.
    p.select({p.label, l2, l3});
    // The first and the last object stay put and the middle one goes halfway between them: (300 +
    // 10) / 2 = 155. The selection order decides which is which, so a run from right to left works
    // too.
    EXPECT_TRUE(AlignSelected(p.s, acHorSpace));
    EXPECT_EQ(l2->Left, 155);
    EXPECT_EQ(p.label->Left, 300);
    EXPECT_EQ(l3->Left, 10);
    // One object: nothing runs, so nothing repaints.
    p.select({p.label});
    EXPECT_FALSE(AlignSelected(p.s, acRight));

    struct Case
    {
        TAlignCommand cmd;
        int left, top;
    };
    p.label->Left = 20;
    p.label->Top = 7;
    p.label->Width = 65;
    p.label->Height = 21;
    l2->Width = 30;
    l2->Height = 10;
    // The label is the reference with left 20, top 7 and size 65 x 21; the other object is 30 x
    // 10. Right gives 20 + 65 - 30 = 55 and bottom 7 + 21 - 10 = 18. The centres come to 37.5 and
    // 12.5 and lose the half.
    for (const Case &c : {Case{acLeft, 20, 0}, Case{acRight, 55, 0}, Case{acTop, 0, 7}, Case{acBottom, 0, 18},
                          Case{acHorCenter, 37, 0}, Case{acVertCenter, 0, 12}}) {
        // Both coordinates start at 0 each time, so the zeros in the table show that a command
        // leaves the other axis alone.
        l2->Left = 0;
        l2->Top = 0;
        p.select({p.label, l2});
        ASSERT_TRUE(AlignSelected(p.s, c.cmd));
        EXPECT_EQ(l2->Left, c.left) << c.cmd;
        EXPECT_EQ(l2->Top, c.top) << c.cmd;
    }

    // The window centre: the run is centred in its band, and a second click changes nothing.
    p.select({p.label, l2});
    ASSERT_TRUE(AlignSelected(p.s, acHorWindCenter));
    const int place = p.s.BandPlace(p.detail).width();
    const int lo = std::min(p.label->Left, l2->Left), hi = std::max(p.label->Left + 65, l2->Left + 30);
    // lo is the free space on the left and place - hi that on the right; they are equal when lo +
    // hi equals the band's width. One pixel is allowed for an odd remainder.
    EXPECT_LE(std::abs((lo + hi) - place), 1);
    const int once = p.label->Left;
    AlignSelected(p.s, acHorWindCenter);
    EXPECT_EQ(p.label->Left, once);
}

TEST_F(printing_Designer, SelectAllTakesBandsOrTheObjectsOfABand)
{
    PanelReport p;
    p.select({});
    // With nothing selected the bands are taken: detail, summary and group, but not the report
    // itself.
    SelectAll(p.s);
    EXPECT_EQ(p.s.SelectedList.Count(), 3);
    EXPECT_FALSE(p.s.SelectedList.Contains(&p.r));
    for (TQRBand *b : p.r.Bands())
        EXPECT_TRUE(p.s.SelectedList.Contains(b));
    p.s.SelectedList.Clear();
    SelectAll(p.s);
    SelectAll(p.s);
    EXPECT_EQ(p.s.SelectedList.Count(), 6); // the second pass adds the bands' objects, once each

    // An object selected: the visible objects of its band join it.
    p.shape->Enabled = false;
    // The shape has just been disabled and disabled objects are not shown, so only the data field
    // joins the label, which stays the lead.
    p.select({p.label});
    SelectAll(p.s);
    EXPECT_EQ(p.s.SelectedList.Count(), 2);
    EXPECT_EQ(p.s.SelectedList.First(), p.label);
    EXPECT_FALSE(p.s.SelectedList.Contains(p.shape));
}
