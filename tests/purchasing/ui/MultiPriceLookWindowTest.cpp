// The summary price list's look offscreen: the page "Цвета" and its keys, the grid rules made
// from it (the missing-offer rules only when "Данные" is shown again), the separator lines drawn
// on the grid, the tree colours, the picture column, the grids' type-ahead and the scan's
// findings dropped by the next collection.
#include "../PriceFixture.h"

#include "AppIniFile.h"
#include "Codepage.h"
#include "GridColumnHelpers.h"
#include "zvDBGridColumns.h"
#include "zvdbGridSaver.h"
#include "CheckTreeView.h"
#include "ColorBox.h"
#include "Formatting.h"
#include "GridTypeAhead.h"
#include "IniFile.h"
#include "LayoutFormat.h"
#include "KnownForms.h"
#include "MultiPriceUIUnit.h"
#include "OfferScreenshots.h"
#include "PrivateProgramFolder.h"
#include "QtColors.h"
#include "RegisterPurchasing.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "RightsGate.h"
#include "ShortageList.h"
#include "StringList.h"
#include "TestDirs.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QSet>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Encodes a solid 40 by 30 picture as PNG bytes, ready to be stored as a goods image. PNG is
// lossless and the image has one colour, so a test can read a single pixel back and compare it
// exactly, wherever that pixel lies.
QByteArray pngOf(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

// Opens the summary price list over five offers from two suppliers: three names, two of which both
// suppliers offer. Each test gets its own form in Form and may delete and reopen it to see what is
// kept between openings. Form may be null for a while, but no helper that reads the list may be
// called then.
class purchasing_MultiPriceLook : public PriceTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        PriceTest::SetUp();
        A = Supplier(QStringLiteral("ЗАО Протек"));
        B = Supplier(QStringLiteral("ООО Катрен"));
        // The series column is named on the loader before the load, because LoadFromTXT reads the
        // file at once.
        auto load = [&](qint64 org, const QStringList &lines) {
            auto l = Loader(Header(org, QStringLiteral("ОСН")));
            l->Field_Seria = QStringLiteral("seria");
            l->LoadFromTXT(File(QStringLiteral("p%1.csv").arg(org), lines), QStringLiteral(";"));
        };
        const QString head = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount;seria");
        // Only the lots of "Анальгин" share series S1 between the suppliers. П2 has an empty
        // series, and the bad-series test counts on these values.
        load(A, {head, QStringLiteral("П1;Анальгин таб. 500мг №10;Фармстандарт;18,40;15,00;10;120;S1"),
                 QStringLiteral("П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;10;45;"),
                 QStringLiteral("П3;Баралгин М таб. №20;Санофи;240,00;200,00;10;12;B7")});
        load(B, {head, QStringLiteral("К1;Анальгин таб. 500мг №10;Фармстандарт;19,00;15,00;10;300;S1"),
                 QStringLiteral("К2;Нурофен таб. 200мг №10;Рекитт;99,50;80,00;10;10;N5")});
        G = Id(QStringLiteral("insert into goods (name) values ('Анальгин таб. 500мг №10') returning id"));
        // Links the "Анальгин" offers of both suppliers, П1 and К1, to the goods G. The other
        // three offers are left alone, so tests that need linked goods look for G.
        Exec(QStringLiteral("update prices_rows set id_goods = :g where name_original starting 'Анальгин'"), {G});
        RegisterPurchasingWindows();
        Open();
    }
    // The form goes first, while the database and the settings it uses are still there. Deleting a
    // null Form is harmless, so a test that stopped between closing and reopening is cleaned up
    // too. The action handler and the known forms are process-wide and would otherwise reach the
    // next test.
    void TearDown() override
    {
        delete Form;
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PriceTest::TearDown();
    }
    // Creates a form without deleting the former one, so a caller deletes Form first. The
    // collection is waited for here, and the rows can be read as soon as this returns. The
    // assertion leaves only this helper; the calling test goes on after a failure.
    void Open()
    {
        Form = new TMultiPriceUIForm;
        Form->resize(1100, 600);
        Form->OpenMultiPrice(false, false);
        ASSERT_TRUE(Form->WaitCollected());
    }
    DataSet &Main() { return Form->Model()->MainDS; }
    QString Name() { return Main().FieldByName(QStringLiteral("NAME"))->AsString(); }
    // Zero on the first row of a name group and above zero on its repeats; the tests use it to
    // find both kinds of row.
    int Tag() { return Main().FieldByName(QStringLiteral("GOODSCOLORTAG"))->AsInteger(); }
    // Delivers a press and a release straight to the widget, without the event queue. The handlers
    // have run when this returns, so the effect can be checked at once. sendEvent does not take
    // ownership, which is why the events can live on the stack.
    void Key(QWidget *w, int key, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }
    // Sends one key press per character. The key code is unknown on purpose: the character is
    // carried by the event's text alone, so Cyrillic letters need no keyboard layout.
    void Type(QWidget *w, const QString &text)
    {
        for (QChar c : text)
            Key(w, Qt::Key_unknown, QString(c));
    }
    // The grid's cell (row, field) on a fresh picture of the grid.
    QRect Cell(int row, const QString &field)
    {
        // The row is the record's position counted from First(), starting at 0. The rectangle is
        // in viewport coordinates, so it fits a grab of the viewport but not one of the whole
        // form. A field without a column gives an empty rectangle, which the callers catch with
        // isValid().
        TzvDBGrid *g = Form->GridMain3;
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()[c]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return g->visualRect(g->model()->index(row, c));
        return {};
    }
    // A fresh picture of the grid with the cell (row, field) scrolled into view, and the cell.
    QImage Shot(int row, const QString &field, QRect &cell)
    {
        // Scrolling comes first, then the painting, and the rectangle is asked for last, because
        // scrolling moves the cell. A rectangle taken earlier would point at another place in the
        // returned picture.
        TzvDBGrid *g = Form->GridMain3;
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()[c]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                g->scrollTo(g->model()->index(row, c));
        g->viewport()->update();
        QApplication::processEvents();
        cell = Cell(row, field);
        return g->viewport()->grab().toImage();
    }
    qint64 A = 0, B = 0, G = 0;
    TMultiPriceUIForm *Form = nullptr;
};

} // namespace

// Follows the colour settings through a whole round: defaults in the editors, changes taken up by
// ColourSettings(), storage when the form is deleted, and the same values in a new form.
TEST_F(purchasing_MultiPriceLook, ColoursPageKeepsItsKeysAndFeedsTheGridRules)
{
    ASSERT_NE(Form->TabColors, nullptr);
    Form->show();
    Form->PageControl->setCurrentWidget(Form->TabColors);
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_colours.png"))));
    // The switch back to the data page matters for the later steps: the missing-offer rules are
    // read on showing that page, so the defaults are in force from here on.
    Form->PageControl->setCurrentWidget(Form->TabData);
    EXPECT_EQ(Form->PageControl->tabText(Form->PageControl->indexOf(Form->TabColors)), QStringLiteral("Цвета"));
    // Defaults when nothing is stored.
    EXPECT_EQ(Form->EditLineColor->Selected(), clSilver);
    EXPECT_EQ(Form->EditLineFormColor->Selected(), clNone);
    EXPECT_EQ(Form->EditDiscountPriceColor->Selected(), clNavy);
    EXPECT_EQ(Form->EditIsMarkingColorBG->Selected(), clYellow);
    EXPECT_EQ(Form->EditNoAutoPreqDefecturaColor->Selected(), TColor(16488435));
    EXPECT_EQ(Form->EditGroupOrgNoPricesFields->text(), QStringLiteral("min_price_group;percent_price_group"));
    EXPECT_TRUE(Form->CheckLineFormColor->isChecked());
    EXPECT_EQ(Form->ColourSettings().IsMarking.Background, clYellow) << "ISMARKING is defined at creation";

    // The missing-offer rules are read again only when "Данные" is shown.
    Form->PageControl->setCurrentWidget(Form->TabColors);
    Form->EditGroupOrgNoPricesColorBG->SetSelected(clAqua);
    Form->EditGroupOrgNoPricesOtherFields->setText(QStringLiteral("NAME"));
    // The editor already holds clAqua, but the rule still has the colour read at the last showing
    // of the data page. The next line shows that page again, and only then do the colour and the
    // field list arrive.
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clNone);
    Form->PageControl->setCurrentWidget(Form->TabData);
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clAqua);
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPricesOther.Fields, QStringList{QStringLiteral("NAME")});

    // These editors are changed while the data page stays in front. No page switch follows, so the
    // check of LineColor below proves that this one is read directly from its editor.
    Form->EditLineColor->SetSelected(clRed);
    Form->EditPreqBadPlaceCapColorBG->SetSelected(clLime);
    Form->CheckLineProducerColor->setChecked(false);
    Form->EditIsMarkingColorFields->setText(QStringLiteral("ISMARKING;NAME"));
    EXPECT_EQ(Form->ColourSettings().LineColor, clRed) << "a change acts at the next painting";
    // Deleting the form is what writes the settings, so the ini file is read only afterwards.
    delete Form;
    Form = nullptr;
    const auto ini = GetAppIniFile();
    const QString section = QStringLiteral("TMultiPriceUIForm");
    // Each fallback differs from the expected value, such as 0 against clRed or true against an
    // unticked box. A key that was not written therefore fails the check instead of passing by its
    // default.
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("linecolor"), 0), int(clRed));
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("PreqBadPlaceCapColorBG"), 0), int(clLime));
    EXPECT_FALSE(ini->ReadBool(section, QStringLiteral("checklineproducercolor"), true));
    EXPECT_EQ(ini->ReadString(section, QStringLiteral("IsMarkingColorFields"), QString()), QStringLiteral("ISMARKING;NAME"));
    // Some keys carry the "Edit" prefix and others, such as PreqBadPlaceCapColorBG, do not. The
    // spelling is part of the stored format: changing one would lose the value users have saved
    // under it.
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("EditGroupOrgNoPricesColorBG"), 0), int(clAqua));

    Open();
    EXPECT_EQ(Form->EditLineColor->Selected(), clRed);
    EXPECT_EQ(Form->EditPreqBadPlaceCapColorBG->Selected(), clLime);
    EXPECT_FALSE(Form->CheckLineProducerColor->isChecked());
    // The new form has the missing-offer rule from the ini file without any page being switched by
    // the test.
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clAqua);
    // The stored text is split at the semicolons, so "ISMARKING;NAME" becomes two fields.
    EXPECT_EQ(Form->ColourSettings().IsMarking.Fields, (QStringList{QStringLiteral("ISMARKING"), QStringLiteral("NAME")}));
}

// Checks colours in two ways: by asking the form for its rule and by reading pixels of the painted
// grid. The second catches a rule that is right but never reaches the painting.
TEST_F(purchasing_MultiPriceLook, SeparatorLinesAreDrawnOnTheGridAndTreesColourTheRows)
{
    Form->show();
    Form->CheckHideNames->setChecked(false);
    Form->EditLineColor->SetSelected(clRed);
    // With the producer's line set to none, and the form's line none by default, red at the top
    // edge of a name cell comes from the name group's line.
    Form->EditLineProducerColor->SetSelected(clNone);
    QApplication::processEvents();
    // Rows: the first of a name group carries the red line, a repeat none.
    int first = -1, repeat = -1;
    int row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row) {
        if (Tag() == 0 && first < 0)
            first = row;
        if (Tag() > 0 && repeat < 0)
            repeat = row;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(repeat, 0) << "two suppliers offer the same name";
    Main().First();
    // SeparatorLine() answers for the current record, so the cursor is put on the row first.
    // MoveBy counts from the first record, which makes row 0 a move by nothing.
    Main().MoveBy(first);
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("NAME")), std::optional<TColor>(clRed));
    Main().First();
    Main().MoveBy(repeat);
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("NAME")), std::nullopt);
    Main().First();

    const QImage shot = Form->GridMain3->viewport()->grab().toImage();
    const QRect a = Cell(first, QStringLiteral("NAME")), b = Cell(repeat, QStringLiteral("NAME"));
    ASSERT_TRUE(a.isValid() && b.isValid());
    // The line is the top pixel row of the cell. The sample is taken at half the width, away from
    // the vertical grid lines at the sides.
    EXPECT_EQ(shot.pixelColor(a.center().x(), a.top()), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(b.center().x(), b.top()), QColor(Qt::red));

    // Step 8: a price list's colour in TreeOrg, its font taken from the city node above it.
    TTreeViewHelper *orgs = Form->TreeOrgHelper;
    ASSERT_NE(orgs, nullptr);
    // The cursor was put on the first record above, so this is the price list of row 0. The search
    // for another row further down relies on that.
    const qint64 header = Main().FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->AsLargeInt();
    TTreeNode *node = orgs->FindNode(header, false);
    ASSERT_NE(node, nullptr);
    node->Data.BGColor = clAqua;
    ASSERT_NE(node->Parent, nullptr);
    node->Parent->Data.FontColor = clMaroon;
    // Background and font are looked up separately: the background comes from the price list's own
    // node, while the font, not set there, is taken from the parent.
    const TTreeColours c = Form->ColourSettings().PriceListColours(header);
    EXPECT_EQ(c.Background, clAqua);
    EXPECT_EQ(c.Font, clMaroon);
    // The colours were written straight into the tree nodes, so the test asks for the repaint
    // itself before it takes a new picture.
    Form->GridMain3->viewport()->update();
    QApplication::processEvents();
    const QImage coloured = Form->GridMain3->viewport()->grab().toImage();
    // Another row of the same price list (the current row keeps the grid's own highlight).
    int same = -1;
    row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row)
        if (row > 0 && same < 0 && Main().FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->AsLargeInt() == header)
            same = row;
    Main().First();
    // Row 0 is current and highlighted, so the match has to lie below it. One price list has three
    // offers and the other two, so a second row exists whichever of them comes first.
    ASSERT_GT(same, 0);
    const QRect price = Cell(same, QStringLiteral("NAME"));
    // Sampled close to the left edge, where the background is expected rather than a letter of the
    // name.
    EXPECT_EQ(coloured.pixelColor(price.left() + 3, price.center().y()), ColorToQColor(clAqua));
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_look.png"))));

    // Step 9: the goods group of a code in the main tree, then its parents up to the category.
    Id(QStringLiteral("insert into goods_groups (name, code) values ('Анальгетики', '01') returning id"));
    TTreeViewHelperGoodsGroups *groups = Form->TreeCodeGroupHelper;
    ASSERT_NE(groups, nullptr);
    // The list is generated after the insert, so the new group can be in it.
    groups->GenerateList();
    TTreeNode *group = groups->FindNode(0, 0, QStringLiteral("01.02"));
    ASSERT_NE(group, nullptr);
    group->Data.FontColor = clGreen;
    ASSERT_NE(group->Parent, nullptr);
    group->Parent->Data.BGColor = clYellow;
    const std::vector<TTreeColours> walk = Form->ColourSettings().GoodsGroupColours(0, QStringLiteral("01.02"));
    // The walk starts at the code's own node and goes up: index 0 is "01.02" and index 1 its
    // parent. The size is asserted first because the two lines below index the vector. An unknown
    // code such as "99" gives an empty walk, not an error.
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[0].Font, clGreen);
    EXPECT_EQ(walk[1].Background, clYellow);
    EXPECT_TRUE(Form->ColourSettings().GoodsGroupColours(0, QStringLiteral("99")).empty());
}

// Covers the picture column for goods with several pictures, one picture, bytes that cannot be
// decoded and no picture, and then its loading as the cursor moves in the list.
TEST_F(purchasing_MultiPriceLook, PicturesStackAsSquaresAndSayWhatIsWrong)
{
    const qint64 one = Id(QStringLiteral("insert into goods (name) values ('Нурофен') returning id"));
    const qint64 broken = Id(QStringLiteral("insert into goods (name) values ('Баралгин') returning id"));
    const QString insert = QStringLiteral(
        "insert into goods_images (id_goods, image, filename, packed_type, is_main) values (:g, :i, :f, 0, :m) returning id");
    // The insertion order is chosen so that it differs from the display order. Red, green (main)
    // and the null image go in; shown are green because it is main, then the null image as the
    // newest, then red.
    Id(insert, {G, Variant(pngOf(Qt::red)), QStringLiteral("a.png"), 0});
    Id(insert, {G, Variant(pngOf(Qt::green)), QStringLiteral("b.png"), 1});
    Id(insert, {G, Variant::null(), QStringLiteral("c.png"), 0});
    Id(insert, {one, Variant(pngOf(Qt::blue)), QStringLiteral("d.png"), 0});
    // These bytes are not null but are no image either, so they must lead to the error text and
    // not to "Нет фото".
    Id(insert, {broken, Variant(QByteArray("not a picture")), QStringLiteral("e.png"), 0});

    Form->show();
    // The column needs a width before the pictures are loaded, because the size of the squares
    // comes from it and a closed column loads nothing.
    Form->SplitterRight->setSizes({800, 122});
    QApplication::processEvents();
    ASSERT_GT(Form->PanelRight->width(), 0);
    Form->LoadImages(G);
    QList<QLabel *> panels = Form->ImagePanels();
    ASSERT_EQ(panels.size(), 3);
    // A square is as wide as the panel's contents less two pixels, and the squares are two pixels
    // apart. With contents 102 wide the side is 100, and the three panels start at y = 2, 104 and
    // 206.
    const int side = Form->PanelRight->contentsRect().width() - 2;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(panels[n]->geometry(), QRect(2, 2 + n * (side + 2), side, side));
        EXPECT_TRUE(panels[n]->isVisible());
    }
    // The main picture first, then the newest; the null image says so.
    EXPECT_EQ(panels[0]->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(panels[1]->text(), QStringLiteral("Нет фото"));
    EXPECT_EQ(panels[1]->toolTip(), QStringLiteral("Нет фото"));
    EXPECT_EQ(panels[2]->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_pictures.png"))));

    Form->LoadImages(one);
    EXPECT_EQ(Form->ImagePanels().size(), 1) << "the two extra panels are freed";
    // PanelImage is the panel that stays when the extra ones are freed, so the single picture is
    // found there.
    EXPECT_EQ(Form->PanelImage->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::blue));
    Form->LoadImages(broken);
    // Only the beginning is compared, because what follows the colon is the reason for the
    // failure.
    EXPECT_TRUE(Form->PanelImage->text().startsWith(QStringLiteral("Фото не загружено! Ошибка: "))) << Form->PanelImage->text().toStdString();
    const qint64 none = Id(QStringLiteral("insert into goods (name) values ('Без фото') returning id"));
    Form->LoadImages(none);
    EXPECT_EQ(Form->PanelImage->text(), QStringLiteral("Нет фото"));

    // Moving in the list loads the row's goods; a closed column loads nothing.
    Main().Last();
    Main().Locate(QStringLiteral("ID_GOODS"), Variant(G));
    EXPECT_EQ(Form->ImagePanels().size(), 3);
    Form->SplitterRight->setSizes({922, 0});
    QApplication::processEvents();
    Form->LoadImages(one);
    // The goods asked for have one picture. Three panels still standing mean that the call
    // returned before it changed anything.
    EXPECT_EQ(Form->ImagePanels().size(), 3);
}

// Follows the typed search text through both grids. The text belongs to the form and not to a
// grid, so what one step leaves in it is the starting point of the next.
TEST_F(purchasing_MultiPriceLook, TypeAheadFindsTheNameGroupAndClears)
{
    Form->show();
    TzvDBGrid *grid = Form->GridMain3;
    grid->setFocus();
    Main().First();
    Type(grid, QStringLiteral("ну"));
    // The text is kept in capitals whatever case was typed, and it still finds "Нурофен", so the
    // search ignores case.
    EXPECT_EQ(Form->GridInPlaceSearchText(), QStringLiteral("НУ"));
    EXPECT_TRUE(Form->lbl_BufferText->isVisible());
    EXPECT_EQ(Form->lbl_BufferText->text(), QStringLiteral("НУ"));
    EXPECT_TRUE(Form->TimerHideLblBuffer->isActive());
    EXPECT_TRUE(Name().startsWith(QStringLiteral("Нурофен")));
    EXPECT_EQ(Tag(), 0) << "the first row of the name group";
    // Remembers the first "Нурофен" row, then steps to the second offer of that name. Typing "Р"
    // makes the text "НУР", which the current name still matches, so the cursor stays at at + 1
    // and does not jump back to the start of the group.
    const int at = Main().RecNo();
    Main().Next();
    ASSERT_TRUE(Name().startsWith(QStringLiteral("Нурофен")));
    Type(grid, QStringLiteral("Р"));
    EXPECT_EQ(Main().RecNo(), at + 1) << "the current name begins with the text: nothing moves";

    // Each of these keys drops the whole text. Backspace too clears it at once and does not take
    // off one letter: in the first round "НУР" has grown by "БА" and is then empty.
    for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Tab), int(Qt::Key_Escape), int(Qt::Key_Down)}) {
        SCOPED_TRACE(key);
        Type(grid, QStringLiteral("ба"));
        ASSERT_FALSE(Form->GridInPlaceSearchText().isEmpty());
        // Backspace and Tab carry a control character as their text, as they do from a real
        // keyboard. It must not be added to the search text as if it were a letter.
        Key(grid, key, key == Qt::Key_Backspace ? QStringLiteral("\b") : key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        EXPECT_TRUE(Form->GridInPlaceSearchText().isEmpty());
        EXPECT_FALSE(Form->lbl_BufferText->isVisible());
        // Tab can hand the focus to another widget, so the grid gets it back before the next
        // round.
        grid->setFocus();
    }
    // The clearing timer.
    Type(grid, QStringLiteral("а"));
    // Restarts the form's own timer with 5 ms, so the test does not wait for the usual delay.
    Form->TimerHideLblBuffer->start(5);
    // The elapsed timer is not valid until the first pass starts it, which makes the loop run at
    // least once. It ends when the text is cleared or after two seconds; the check below tells the
    // two apart.
    for (QElapsedTimer t; !t.isValid() || (t.elapsed() < 2000 && !Form->GridInPlaceSearchText().isEmpty());) {
        if (!t.isValid())
            t.start();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(Form->GridInPlaceSearchText().isEmpty());

    // Filtered: the first row beginning with the text.
    Form->EditSubText->setText(QStringLiteral("таб"));
    Form->btnFilter2->setChecked(true);
    Form->ApplyNameFilter();
    ASSERT_TRUE(Form->WaitCollected());
    ASSERT_TRUE(Main().Filtered());
    // Starts from the last row, so the match has to be reached by a real move. The timer emptied
    // the text above, and "ан" therefore starts a new one.
    Main().Last();
    Type(grid, QStringLiteral("ан"));
    EXPECT_TRUE(Name().startsWith(QStringLiteral("Анальгин")));

    // The shortage grid shares the text: the first line whose name begins with it.
    Form->ActionExtDefectura->trigger();
    ASSERT_TRUE(Form->Shortage() && Form->Shortage()->Active());
    MemDataSet &lines = Form->Shortage()->CDSExtDefect;
    // The lines are put straight into the shortage data set, with three different first letters,
    // so each search has one possible answer.
    for (const char *n : {"Аспирин таб 500мг", "Бинт стерильный 7x14", "Вата хирургическая"}) {
        lines.Append();
        lines.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(n));
        lines.Post();
    }
    lines.First();
    Form->GridExtDefect->setFocus();
    Type(Form->GridExtDefect, QStringLiteral("би"));
    // "АН" is left over from the merged list, so "би" gives "АНБИ". No line begins with that, and
    // the cursor stays on the first line although "Бинт" would match "БИ" alone.
    EXPECT_EQ(Form->GridInPlaceSearchText(), QStringLiteral("АНБИ")) << "the text typed in the merged list goes on";
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аспирин таб 500мг"));
    // Escape empties the shared text. "ва" then stands alone and finds the third line.
    Key(Form->GridExtDefect, Qt::Key_Escape);
    Type(Form->GridExtDefect, QStringLiteral("ва"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Вата хирургическая"));
}

// The scan's result belongs to the collected rows, so a new collection in the same form has to
// close it.
TEST_F(purchasing_MultiPriceLook, ScanFindingsAreDroppedByTheNextCollection)
{
    // The letter names series S1 of "Анальгин", which both suppliers offer (П1 and К1). That makes
    // the two findings expected below.
    const qint64 l = Id(QStringLiteral("insert into bad_s_letters (name, date_doc) values ('02И-1234/24', '2024-02-10') returning id"));
    Exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria) values (:l, 'Анальгин', 'S1')"), {l});
    // The answer is queued before the scan, because the scan asks its question while it runs and
    // there is no user to reply.
    FPort->PushAnswer(0); // no filter
    EXPECT_EQ(Form->ScanBadSeries(false), 2);
    ASSERT_NE(Form->BadSeriesScan(), nullptr);
    EXPECT_TRUE(Form->BadSeriesScan()->CDSBadSeries.Active());
    Form->OpenMultiPrice(true, false);
    ASSERT_TRUE(Form->WaitCollected());
    // The scan object survives the new collection; only its data set is closed. Code that holds
    // the object must look at Active() before it reads findings.
    EXPECT_FALSE(Form->BadSeriesScan()->CDSBadSeries.Active());
}

namespace {
// The designed columns of the merged list after the order columns: field, title.
const std::pair<const char *, const char *> kDesignedColumns[] = {
    {"NAME", "Наименование"},
    {"FORM", "Форма выпуска"},
    {"NAME_ORIGINAL", "Ориг. наименование"},
    {"NAME_PRODUCER", "Производитель"},
    {"NAME_PRODUCER_ORIGINAL", "Ориг. производитель"},
    {"NAME_COUNTRY", "Страна"},
    {"NAME_COUNTRY_ORIGINAL", "Ориг. страна"},
    {"BADSERIES", "Письма с браком в этом коде"},
    {"PRICE", "Цена с НДС"},
    {"PRICE_DISCOUNT", "Цена со скидкой"},
    {"PERCENT_PLUS", "% от первой"},
    {"PERCENT_ONE_PLUS", "% от выбр. пост."},
    {"PRICE_FIRST", "Цена произв."},
    {"NAME_ORG", "Поставщик"},
    {"CODE_PRICES_HEADERS", "Код прайс-листа"},
    {"BALANCE_STR", "Остаток"},
    {"NAME_ORG_CITY", "Город"},
    {"ISLIVENEED", "ЖНВЛС (справ)"},
    {"SHELF_LIFE", "Срок годности"},
    {"SHELF_LIFE_DAYS", "Срок - дней"},
    {"ISRECEPTED", "R"},
    {"MAXPERCENT", "Max %"},
    {"PERCENT", "% наценки"},
    {"PERCENT_ENDS", "Остаточный % нац."},
    {"GOODS_NDS", "Quelt НДС"},
    {"PRICE_NDS", "НДС в прайсе"},
    {"MAXPRICE", "Макс. цена"},
    {"ID", "ID"},
    {"SUMM", "Сумма"},
    {"SUMM_DISCOUNT", "Сумма со скидкой"},
    {"CODE", "Код партии"},
    {"CODE_ORIGINAL", "Оригинальный код товара"},
    {"CODE_GROUP", "Группа"},
    {"REGDT_UPDATE_ORG", "Прайс-лист сформирован"},
    {"REGDT_UPDATE_INTERNAL", "Прайс-лист принят"},
    {"PRICE_RTL", "Рекоменд. розн. цена"},
    {"DISCOUNT", "Надб/Ск. %"},
    {"MNN", "МНН|Наш справочник"},
    {"MNN_RP", "МНН|Реестр цен"},
    {"MNN_P", "МНН|Прайс-лист"},
    {"UNITS", "Ед.изм.ориг."},
    {"PLACE_CAP", "Емкость места"},
    {"PRICE_REGISTRY", "Цена реестра"},
    {"PRICE_REGISTRY_REF", "Цена реестра справочная"},
    {"BARCODE", "Штрихкод"},
    {"ISLIVENEED_ORIGINAL", "ЖНВЛС ориг"},
    {"SERIA", "Серия"},
    {"MIN_AMOUNT", "Минимум"},
    {"PRICE_CURRENT", "Текущая прод.цена"},
    {"PRICE_LAST_PREQ", "Цена в последнем заказе (по коду)"},
    {"DATE_LAST_PREQ", "Дата последней заявки"},
    {"MIN_PRICE_GROUP", "Мин.цена в группе поставщиков"},
    {"MIN_PRICE_GROUP_OTHER", "Мин.цена в остальных группах поставщиков"},
    {"PERCENT_PRICE_GROUP", "Разница в % межу мин.ценами в группе и остальными"},
    {"PRICE_DIV_GROUP", "Разница в сумме между мин.ценами в группе поставщиков и остальными"},
    {"ISMARKING", "Маркируется"},
    {"GTIN", "GTIN"},
    {"COMMENTS", "Комментарии"},
};

// "FIELD|title" of the grid's columns after the order columns.
QStringList designedTitles(TzvDBGrid *g)
{
    // The columns named PREQ_FLD... are left out, since their number depends on the branches.
    // Field and title are joined by '#': some titles, such as "МНН|Наш справочник", contain '|'
    // themselves.
    QStringList out;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        const TzvColumn *c = g->Columns()[i];
        if (!c->FieldName().startsWith(QLatin1String("PREQ_FLD"), Qt::CaseInsensitive))
            out << c->FieldName().toUpper() + QLatin1Char('#') + c->Title().Caption;
    }
    return out;
}

QStringList expectedTitles()
{
    // Built in the same "FIELD#title" form and in the table's order, so one comparison of the two
    // lists checks fields, titles and order together.
    QStringList out;
    for (const auto &[field, title] : kDesignedColumns)
        out << QString::fromLatin1(field) + QLatin1Char('#') + QString::fromUtf8(title);
    return out;
}

// Pixels of a cell that differ from its background: the text drawn on it.
int textPixels(const QImage &shot, const QRect &cell, const QColor &background)
{
    // Leaves out two pixels on each side, where grid and separator lines are drawn. QRect's
    // right() is the last pixel inside: for a cell from 0 to 9 the columns 2 to 7 are counted. An
    // empty rectangle gives 0.
    int n = 0;
    for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            if (shot.pixelColor(x, y) != background)
                ++n;
    return n;
}
} // namespace

// Compares the grid of a fresh program folder with the table above, then the looks that differ
// between columns: bold prices and columns hidden at the start.
TEST_F(purchasing_MultiPriceLook, DesignedColumnsWithTheirTitlesAndLooks)
{
    TzvDBGrid *g = Form->GridMain3;
    EXPECT_EQ(designedTitles(g), expectedTitles());
    for (const char *bold : {"PRICE", "PRICE_DISCOUNT"}) {
        const TzvColumn *c = FindGridColumn(g, QLatin1String(bold));
        ASSERT_NE(c, nullptr);
        // A column may have no font of its own, so the optional is tested before it is read. For
        // NAME below, a missing font counts as not bold.
        EXPECT_TRUE(c->Font() && c->Font()->bold()) << bold;
    }
    EXPECT_FALSE(FindGridColumn(g, QStringLiteral("NAME"))->Font().value_or(QFont()).bold());
    for (const char *hidden : {"ISLIVENEED", "ISRECEPTED"})
        EXPECT_FALSE(FindGridColumn(g, QLatin1String(hidden))->Visible()) << hidden;
    EXPECT_TRUE(FindGridColumn(g, QStringLiteral("MNN_P"))->Visible());
}

// Starts from a stored layout without a version line and checks what the upgrade keeps (widths and
// the stored order) and what it replaces (titles). A second opening must then leave the layout
// alone.
TEST_F(purchasing_MultiPriceLook, FormerNineColumnLayoutIsBroughtUpToTheDesignOnce)
{
    // The name is asked for while the grid exists. The form is deleted before the file is written,
    // so closing it cannot overwrite the prepared layout.
    const QString file = Form->GridMain3->Saver()->GetLayoutFileName();
    delete Form;
    Form = nullptr;
    // the layout of the former nine columns, one title changed by the user
    const char *former[][3] = {{"NAME", "Наименование", "301"},       {"NAME_PRODUCER", "Производитель", "141"},
                               {"NAME_ORG", "Мой поставщик", "131"},  {"PRICE", "Цена", "71"},
                               {"PRICE_DISCOUNT", "Цена со скидкой", "81"}, {"PERCENT_PLUS", "% к первой", "61"},
                               {"PRICE_CURRENT", "Наша цена", "72"},  {"SHELF_LIFE", "Срок годности", "82"},
                               {"SUMM", "Сумма", "83"}};
    // Writes the layout in the ANSI code page, one line per column. The second entry becomes
    // "Column001= Field=NAME_PRODUCER,ID=1,Column=Производитель,Width=141,Visible=1". There is no
    // LayoutVersion line, which marks the file as the old kind.
    QByteArray text;
    for (int i = 0; i < 9; ++i)
        text += Codepage::toAnsi(QStringLiteral("Column%1= Field=%2,ID=%3,Column=%4,Width=%5,Visible=1\r\n")
                                     .arg(i, 3, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(former[i][0]))
                                     .arg(i)
                                     .arg(QString::fromUtf8(former[i][1]), QLatin1String(former[i][2])));
    {
        // The inner block closes the file, so its bytes are on disk before the form opens and
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    Open();
    TzvDBGrid *g = Form->GridMain3;
    const QStringList got = designedTitles(g), want = expectedTitles();
    EXPECT_EQ(got.size(), want.size());
    // The sets compare fields and titles without regard to order, which is checked further down. A
    // set hides duplicates, so the sizes of the lists are compared as well.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(want.begin(), want.end()));
    EXPECT_EQ(FindGridColumn(g, QStringLiteral("PRICE"))->Title().Caption, QStringLiteral("Цена с НДС"));
    // The title changed by the user, "Мой поставщик", gives way to the designed one. The width
    // stored with it, 131, is kept, as the loop below checks for all nine columns.
    EXPECT_EQ(FindGridColumn(g, QStringLiteral("NAME_ORG"))->Title().Caption, QStringLiteral("Поставщик"));
    EXPECT_EQ(FindGridColumn(g, QStringLiteral("PRICE_CURRENT"))->Title().Caption, QStringLiteral("Текущая прод.цена"));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(FindGridColumn(g, QLatin1String(former[i][0]))->Width(), QByteArray(former[i][2]).toInt()) << former[i][0];
    // the stored order leads; a designed column comes after the designed one before it
    const QStringList order = designedTitles(g);
    // Searches for the field with its '#', because "NAME" alone would also match NAME_PRODUCER.
    // Returns -1 for a missing column.
    auto at = [&](const char *field) {
        for (int i = 0; i < order.size(); ++i)
            if (order[i].startsWith(QLatin1String(field) + QLatin1Char('#')))
                return i;
        return -1;
    };
    // NAME and NAME_PRODUCER stood side by side in the stored layout. FORM and NAME_ORIGINAL
    // follow NAME in the design, so they are placed between the two and push the producer to
    // position 3.
    EXPECT_EQ(at("NAME"), 0);
    EXPECT_EQ(at("FORM"), 1);
    EXPECT_EQ(at("NAME_ORIGINAL"), 2);
    EXPECT_EQ(at("NAME_PRODUCER"), 3);
    EXPECT_LT(at("NAME_ORG"), at("CODE_PRICES_HEADERS"));
    // The supplier stays where the stored layout had it, and the price list's code, its next
    // neighbour in the design, goes right behind it.
    EXPECT_EQ(at("CODE_PRICES_HEADERS"), at("NAME_ORG") + 1);
    EXPECT_FALSE(FindGridColumn(g, QStringLiteral("ISLIVENEED"))->Visible());
    EXPECT_TRUE(FindGridColumn(g, QStringLiteral("FORM"))->Visible());
    // Read while the form is still open, so the version must have been written by the opening
    // itself. A file that cannot be read gives empty bytes and fails the check.
    const QByteArray upgraded = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(upgraded.contains("\r\nLayoutVersion=1\r\n"));

    // the second opening changes nothing
    delete Form;
    Form = nullptr;
    // The state to compare with is taken after the form is closed, so anything the closing writes
    // is already in it.
    const QByteArray closed = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Open();
    EXPECT_EQ(designedTitles(Form->GridMain3), order);
    delete Form;
    Form = nullptr;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One more opening and closing has to leave the file the same byte for byte, not just the same
    // columns on the screen.
    EXPECT_EQ(f.readAll(), closed);
    Open();
}

// Looks at the warning colours in painted cells: the background must be the one from the settings,
// and the value must still stand out on it. The form's separator line within a name group is
// checked at the end.
TEST_F(purchasing_MultiPriceLook, DefaultColoursKeepVatDifferencesAndExpiredLotsReadable)
{
    // the own goods of "Анальгин" has VAT 20, its offers VAT 10; a third supplier's lot has expired
    Exec(QStringLiteral("update goods set nds = 20 where id = :g"), {G});
    {
        auto l = Loader(Header(Supplier(QStringLiteral("ООО Пульс")), QStringLiteral("ОСН")));
        // The shelf life in the file is the database's current date less ten days. Both the date
        // and the day count thus rest on the server's day, and a different clock on the test
        // machine does no harm.
        l->Field_SHELF_LIFE = QStringLiteral("shelf_life");
        l->LoadFromTXT(File(QStringLiteral("expired.csv"),
                            {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount;shelf_life"),
                             QStringLiteral("Е1;Валидол таб. №10;Татхимфарм;31,00;25,00;10;40;")
                                 + FormatDateTime(QStringLiteral("dd.mm.yyyy"),
                                                  Exec(QStringLiteral("select current_date - 10 from rdb$database")).toDateTime())}),
                       QStringLiteral(";"));
    }
    // The collection was made before the new price list and the changed VAT, so the form is opened
    // again to pick them up.
    delete Form;
    Form = nullptr;
    Open();
    Form->show();
    Form->CheckHideNames->setChecked(false);
    QApplication::processEvents();
    int vat = -1, expired = -1, row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row) {
        if (vat < 0 && Main().FieldByName(QStringLiteral("GOODS_NDS"))->AsInteger() == 20)
            vat = row;
        // The offers loaded by the fixture have no shelf life. A null is therefore ruled out
        // before the number is compared, and only a real negative count of days means expired.
        const Field *days = Main().FieldByName(QStringLiteral("SHELF_LIFE_DAYS"));
        if (expired < 0 && !days->IsNull() && days->AsInteger() < 0)
            expired = row;
    }
    ASSERT_GE(vat, 0);
    ASSERT_GE(expired, 0);
    // the current row keeps the grid's highlight: the cursor stands on another one
    int other = 0;
    while (other == vat || other == expired)
        ++other;
    Main().First();
    Main().MoveBy(other);
    QApplication::processEvents();
    // The expected colour is read from the same settings the program uses, so the check holds for
    // another default too.
    const QColor tint = ColorToQColor(TColor(GetAppIniFile()->ColorNDSDifferBG()));
    for (const char *field : {"PRICE_NDS", "PERCENT", "PERCENT_ENDS", "MAXPRICE"}) {
        QRect cell;
        const QImage shot = Shot(vat, QLatin1String(field), cell);
        ASSERT_TRUE(cell.isValid()) << field;
        // Sampled two pixels from the left edge at half height, past the grid line and ahead of
        // the text.
        EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.center().y()), tint) << field;
        // a cell with a value on the tint shows its text
        if (QLatin1String(field) == QLatin1String("PRICE_NDS"))
            EXPECT_GT(textPixels(shot, cell, tint), 0);
    }
    const QColor shelfBG = ColorToQColor(TColor(GetAppIniFile()->ColorShelfLifeBG()));
    for (const char *field : {"FORM", "SHELF_LIFE_DAYS"}) {
        QRect cell;
        // The day count is a value of its own on the expired row, so its text can be checked; for
        // FORM only the background is.
        const QImage shot = Shot(expired, QLatin1String(field), cell);
        ASSERT_TRUE(cell.isValid()) << field;
        EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.center().y()), shelfBG) << field;
        if (QLatin1String(field) == QLatin1String("SHELF_LIFE_DAYS"))
            EXPECT_GT(textPixels(shot, cell, shelfBG), 0);
    }

    // the form's separator line at a change of form within a name group
    Form->EditLineFormColor->SetSelected(clRed);
    Form->CheckLineFormColor->setChecked(true);
    int repeat = -1;
    row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row)
        if (row > 0 && Tag() > 0) {
            // Offers of one name here do not differ in form, so the change of form is made by
            // hand: FORMCOLORTAG is set to 0 on a repeat row. Leaving the loop keeps the cursor
            // there, and SeparatorLine() below answers for this row.
            repeat = row;
            Main().Edit();
            Main().FieldByName(QStringLiteral("FORMCOLORTAG"))->SetAsInteger(0);
            Main().Post();
            break;
        }
    ASSERT_GT(repeat, 0);
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("FORM")), std::optional<TColor>(clRed));
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("NAME")), std::nullopt);
    // The repeat row is below row 0, so moving to the first record takes the highlight off it
    // before the picture is taken.
    Main().First();
    QRect form;
    const QImage lined = Shot(repeat, QStringLiteral("FORM"), form);
    EXPECT_EQ(lined.pixelColor(form.center().x(), form.top()), QColor(Qt::red));
}

// Follows the print from ordered amounts to paper: the rows built for the report first, then the
// shipped layout printed to a PDF whose text is read back.
TEST_F(purchasing_MultiPriceLook, PrintOfThePreliminaryListPerBranch)
{
    EXPECT_EQ(Form->ActionPrint->text(), QStringLiteral("Печать"));
    EXPECT_EQ(Form->ActionPrint->toolTip(), QStringLiteral("Печать предварительного списка"));
    EXPECT_EQ(Form->RepoManager->GroupName, QStringLiteral("ПредварительныйСводник"));
    EXPECT_EQ(Form->RepoManager->DataSet(), &Form->CDSPrint);

    // two offers ordered, one for two branches
    delete Form;
    Form = nullptr;
    // Written after the form is deleted, since a closing form stores its own settings and could
    // replace the list. The next opening then has the branches 0 and 12.
    GetAppIniFile()->WriteString(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("brancheslist"), QStringLiteral("0,12"));
    Open();
    std::vector<qint64> ids;
    for (Main().First(); !Main().Eof(); Main().Next())
        ids.push_back(Main().FieldByName(QStringLiteral("ID"))->AsLargeInt());
    ASSERT_GE(ids.size(), 2u);
    Main().First();
    // The arguments after the offer's ID are the amount and the branch. The first offer gets 2 for
    // branch 0 and 3 for branch 12, the second gets 1 for branch 12: three amounts, hence three
    // rows to print.
    Form->Model()->AddPReqToCDS(true, ids[0], 2, 0);
    Form->Model()->AddPReqToCDS(true, ids[0], 3, 12);
    Form->Model()->AddPReqToCDS(true, ids[1], 1, 12);
    int scrolls = 0;
    // The form's handler is kept and still called, so the list behaves as usual while the moves
    // are counted. Only moves with the controls switched on count, as those would be seen in the
    // grid.
    auto scrolled = Main().AfterScroll;
    Main().AfterScroll = [&](DataSet &ds) {
        if (!ds.ControlsDisabled())
            ++scrolls;
        scrolled(ds);
    };
    // Calls the handler as a report would when it needs its data; it fills CDSPrint from the
    // merged list.
    Form->RepoManager->OnNeedData(Form->RepoManager);
    // Put back at once, because the temporary handler refers to local variables of this test.
    Main().AfterScroll = scrolled;
    EXPECT_EQ(scrolls, 0) << "the merged list's controls are off meanwhile";
    MemDataSet &p = Form->CDSPrint;
    EXPECT_EQ(p.RecordCount(), 3);
    // The merged list has a column per branch, the print data a row per branch: the amount is
    // always in PREQ_FLD and the branch in ID_BRANCH.
    EXPECT_EQ(p.FindField(QStringLiteral("PREQ_FLD_12")), nullptr);
    QStringList rows;
    for (p.First(); !p.Eof(); p.Next())
        rows << p.FieldByName(QStringLiteral("ID_BRANCH"))->AsString() + QLatin1Char(' ') + p.FieldByName(QStringLiteral("PREQ_FLD"))->AsString();
    EXPECT_EQ(rows.first(), QStringLiteral("0 2"));
    // The rows of branch 12 may come in either order, so they are only counted. Joined they read
    // like "12 3,12 1", which contains "12 " twice.
    EXPECT_EQ(rows.mid(1).join(QLatin1Char(',')).count(QStringLiteral("12 ")), 2);

    // the shipped layout prints the rows to PDF
    QTemporaryDir dir;
    SetReportSharedDir(dir.path());
    MemIniFile settings;
    SetRepoEditSettings(&settings);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // Registers a printer under a test name that writes a PDF file. The path is captured by value,
    // so the function does not depend on the local variable.
    RegisterReportPrinter(QStringLiteral("TestPDF"), [pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    InstallRepoEditUi();
    const QString name = QStringLiteral("ПредварительныйСводник[Основной]");
    QFile src(vex::test::SourceDir(u"/src/printing/layouts/") + name + QStringLiteral(".ini"));
    // The layout is kept as plain text in the sources, while the report reads a packed .qrsa file.
    // It is packed here under the name made of the report and its variant, the same two names
    // given to the report below.
    QFile dst(GetRepoEditDir() + name + QStringLiteral(".qrsa"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    ASSERT_TRUE(dst.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(dst.write(PackLayoutText(QString::fromUtf8(src.readAll()))), 0);
    // Closed by hand, so the whole layout is on disk before the report loads it.
    dst.close();
    StringList vars;
    TRepoEdit edit;
    edit.ReportName = QStringLiteral("ПредварительныйСводник");
    edit.CurrVariant = QStringLiteral("Основной");
    edit.CurrPrinterName = QStringLiteral("TestPDF");
    edit.RepoButton = 1;
    edit.VarList = &vars;
    edit.DataSet_ = &p;
    EXPECT_EQ(edit.DoReportWTDialog(false), 1);
    QProcess text;
    // The "-" sends the text to standard output. If the tool cannot be started or gives nothing,
    // the text is empty and the checks on it fail.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    // Runs of spaces and line breaks become single spaces, so a heading broken over two lines is
    // still found.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // The printer, settings and directory were set for the whole process. The settings object and
    // the folder are local to this test, so the references to them are withdrawn before it ends.
    UnregisterReportPrinter(QStringLiteral("TestPDF"));
    SetRepoEditSettings(nullptr);
    SetReportSharedDir(QString());
    EXPECT_TRUE(printed.contains(QStringLiteral("Предварительный список заказа"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Анальгин"))) << printed.toStdString();
    EXPECT_EQ(printed.count(QStringLiteral("Филиал:")), 2) << "a group per branch: " << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("ЗАО Протек")) || printed.contains(QStringLiteral("ООО Катрен"))) << printed.toStdString();
}

// Fills the list with 200 rows of mixed prices, VAT rates and shelf lives and saves two pictures
// of it for viewing. The checks only make sure that the data are complete; the look itself is not
// compared.
TEST_F(purchasing_MultiPriceLook, PictureOfTwoHundredRowsFromFourSuppliers)
{
    const qint64 c = Supplier(QStringLiteral("ООО Пульс"));
    const qint64 d = Supplier(QStringLiteral("АО Р-Фарм"));
    const QStringList goods{QStringLiteral("Амоксициллин капс. 500мг №16"), QStringLiteral("Аспирин таб. 500мг №20"),
                            QStringLiteral("Валидол таб. 60мг №10"), QStringLiteral("Глицин таб. 100мг №50"),
                            QStringLiteral("Зодак таб. 10мг №10"), QStringLiteral("Ибупрофен таб. 200мг №50"),
                            QStringLiteral("Йодомарин таб. 100мкг №100"), QStringLiteral("Кагоцел таб. 12мг №10"),
                            QStringLiteral("Лоратадин таб. 10мг №10"), QStringLiteral("Мезим форте таб. №20"),
                            QStringLiteral("Но-шпа таб. 40мг №24"), QStringLiteral("Омепразол капс. 20мг №30"),
                            QStringLiteral("Парацетамол таб. 500мг №10"), QStringLiteral("Ренни таб. жев. №24"),
                            QStringLiteral("Смекта пор. 3г №10"), QStringLiteral("Терафлю пор. №10"),
                            QStringLiteral("Ундевит драже №50"), QStringLiteral("Фестал драже №20"),
                            QStringLiteral("Цитрамон П таб. №20"), QStringLiteral("Энтеросгель паста 225г")};
    const QStringList makers{QStringLiteral("Фармстандарт"), QStringLiteral("Озон"), QStringLiteral("Вертекс"), QStringLiteral("Татхимфарм")};
    const qint64 orgs[] = {A, B, c, d};
    const QString head = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount;seria;shelf_life");
    // the database's day decides what is expired
    const DateTime today = Exec(QStringLiteral("select current_date from rdb$database")).toDateTime();
    const QString expiredDate = FormatDateTime(QStringLiteral("dd.mm.yyyy"), today - 20);
    const QString goodDate = FormatDateTime(QStringLiteral("dd.mm.yyyy"), today + 400);
    int rows = 5; // the fixture's own
    for (int s = 0; s < 4; ++s) {
        QStringList lines{head};
        // Three suppliers give 49 offers each. The last gives the rest, 200 - 5 - 147 = 48.
        const int count = s < 3 ? 49 : 200 - 5 - 3 * 49;
        for (int i = 0; i < count; ++i) {
            // Steps of 3 through 20 names meet every name once in 20 offers, shifted by one for
            // each supplier. From the 41st offer on a pack number is added, so a third pass makes
            // new names: i = 45 for supplier 0 gives name 15 with " (уп.2)".
            const QString name = goods[(i * 3 + s) % goods.size()] + (i >= goods.size() * 2 ? QStringLiteral(" (уп.%1)").arg(i / 20) : QString());
            // All values follow from s and i, so each run loads the same rows. For s = 0 and i = 3
            // the price is 61,11, the first price 45,00, the VAT 10 and the amount 38, and the
            // date is the expired one because 3 % 11 is 3. The double arg() fills name and
            // producer in one go, so neither is searched for place markers.
            lines << QStringLiteral("S%1-%2;%3;%4;%5,%6;%7,00;%8;%9;SR%10;%11")
                         .arg(s)
                         .arg(i)
                         .arg(name, makers[(i + s) % makers.size()])
                         .arg(40 + (i * 7 + s * 13) % 260)
                         .arg((i * 37) % 100, 2, 10, QLatin1Char('0'))
                         .arg(30 + (i * 5) % 200)
                         .arg(i % 9 == 0 ? 20 : 10)
                         .arg(5 + (i * 11) % 300)
                         .arg(i)
                         .arg(i % 11 == 3 ? expiredDate : goodDate);
        }
        auto l = Loader(Header(orgs[s], QStringLiteral("ОСН")));
        l->Field_Seria = QStringLiteral("seria");
        l->Field_SHELF_LIFE = QStringLiteral("shelf_life");
        l->LoadFromTXT(File(QStringLiteral("big%1.csv").arg(s), lines), QStringLiteral(";"));
        rows += count;
    }
    // Guards the arithmetic above, so a wrong count shows up here and not as a missing row in the
    // list.
    ASSERT_EQ(rows, 200);
    // own goods (VAT 10) for a few names: the offers at VAT 20 differ
    for (int g = 0; g < 6; ++g) {
        // Takes every third name, from 0 to 15. The update matches by the beginning of the name,
        // so the offers with a pack number are linked to the same goods.
        const qint64 id = Id(QStringLiteral("insert into goods (name, nds) values (:n, 10) returning id"), {goods[g * 3]});
        Exec(QStringLiteral("update prices_rows set id_goods = :g where name_original starting :n"), {id, goods[g * 3]});
    }
    delete Form;
    Form = nullptr;
    Open();
    // All offers are in the list, repeats of a name included: nothing is merged away or left out.
    EXPECT_EQ(Main().RecordCount(), 200);
    Form->resize(1600, 900);
    Form->show();
    Main().First();
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_200.png"))));
    // the VAT columns further right
    QRect cell;
    // Only the scrolling is wanted here. The returned picture shows the grid alone and is dropped,
    // and the next line saves the whole form.
    Shot(0, QStringLiteral("MAXPRICE"), cell);
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_200_vat.png"))));
}
